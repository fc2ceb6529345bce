// Registration of the base files and of the base instantiators: their resource strings.

#include "chaines_ressources.h"
#include "fichier_base.h"
#include "instanciateur_base.h"

// Called at the start of EnregistrerModuleFichiers, so these strings are declared before that
// module's own strings and format meta info.
void EnregistrerFichiersBase() {
  // Besides the base-file read, write, copy and journal messages, this list carries the two
  // instantiator texts. GetNetBasePubliee raises one when nothing is published, and
  // SetNetBasePubliee raises the other for a second base.
  TCatalogueChaines::Declarer({&SNetFichierErreurLecture,
                               &SNetFichierFormatInconnu,
                               &SNetFichierErreurLectureDonnees,
                               &SNetFichierErreurLectureCommande,
                               &SNetFichierErreurEcriture,
                               &SNetFichierAucuneClasseEcriture,
                               &SNetFichierErreurEcritureDonnee,
                               &SNetFichierErreurEcritureCommandes, &SNetFichierDisquePlein_SSSS,
                               &SNetFichierOuvertureImpossible,
                               &SNetFichierInexistant,
                               &SNetFichierOuvertInvalide,
                               &SNetFichierReouvertureImpossible,
                               &SNetFichierCopieImpossible,
                               &SNetFichierCommandesSurConversion,
                               &SNetFichierNomNonDurable,
                               &SNetFichierTemporaireSupprime,
                               &SNetFichierRemplaceSousBase,
                               &SElementIntrouvable,
                               &SInstanciateurBaseDeuxBasesPubliees,
                               &SInstanciateurBaseAucuneBasePubliee});
  // A second Declarer call that adds further base-file strings to the catalogue, passed as its own
  // brace list.
  TCatalogueChaines::Declarer({&SNetFichierNombreDonneesDifferent, &SNetFichierOctetsLibres_D, &SNetFichierFinEcartee,
                               &SNetFichierSectionsEntieres_D, &SNetFichierOctetsSectionCoupee_D,
                               &SNetFichierJournalEndommage});
}
