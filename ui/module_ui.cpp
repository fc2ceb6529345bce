/*
 * Registers the user-interface toolkit when EnregistrerModuleUI runs. It initialises the image
 * resource, makes Qt's standard dialogs follow the program's language and declares the resource
 * strings of each component. It also installs the skinned message-box handler and registers the
 * form finder. AssocierHintGrilles hands one hint class to the hint manager for the grid class
 * TKrVStringList.
 */
#include "module_ui.h"

#include "attente_fiche.h"
#include "attente_patience.h"
#include "boite_dialogue.h"
#include "choix_utilisateurs.h"
#include "connexion_dialogue.h"
#include "controles_pack.h"
#include "edit_entier.h"
#include "fichiers_dialogues.h"
#include "forme_arrondie.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "longueur_saisie.h"
#include "memo_barres.h"
#include "messages.h"
#include "messages_service.h"
#include "selec_dialogue.h"
#include "selec_liste.h"
#include "traductions_qt.h"

#include <QtGlobal>

void EnregistrerModuleUI() {
  // The glyph bitmaps live in the library's own resources.
  Q_INIT_RESOURCE(orb_ui_images);
  // Qt's standard dialogs and menus speak the program's language.
  SuivreLangueDuProgrammePourQt();
  DeclarerChainesJeuxCouleurs();
  // The skin-management strings are declared here as a list of the three string objects themselves
  // rather than through a declaring function.
  TCatalogueChaines::Declarer({&ImplGestionSkin_RS_FichierSkinAbsent, &ImplGestionSkin_RS_FichierSkinCherche_SS,
                               &ImplGestionSkin_RS_JeuNonDefini});
  DeclarerChainesControlesPack();
  DeclarerChainesBoiteDeDialogue();
  DeclarerChainesMessages();
  DeclarerChainesEditEntier();
  DeclarerChainesMessagesService();
  // In a widget application the message stack's handler draws skinned boxes.
  InstallerGestionMessageSimpleSkin();
  InscrireChercheurFiches();
  DeclarerChainesChoixUtilisateurs();
  DeclarerChainesFichiersDialogues();
  DeclarerChainesMemoBarres();
  DeclarerChainesListeSelec();
  DeclarerChainesSelec();
  DeclarerChainesConnexion();
  DeclarerChainesAttente();
  DeclarerChainesFichePatience();
  DeclarerChainesSaisies();
  DeclarerChainesLongueurSaisie();
}

void AssocierHintGrilles(TVmHintManager& AGestion, TClasseHint AClasse) {
  // Only TKrVStringList is associated here, and the hint class is moved into the association, so
  // AClasse is consumed.
  AGestion.AjouterAssociationClasseHint<TKrVStringList>(std::move(AClasse));
}
