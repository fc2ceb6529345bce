// Registration of the registry, paths, hashing and trace files.

#include "brouilleur.h"
#include "chemins.h"
#include "crypto.h"
#include "fichiers.h"
#include "initialisation_application.h"
#include "registre.h"
#include "trace_simple.h"

// Declares the registry, system-error, GUID, cryptography, hashing, random, hex and trace resource
// strings to TCatalogueChaines. It then calls InstallerAvisRegistre, which hands the platform the
// notice that is journalled when a registry change's folder could not be synced. Last, it chains
// the cryptographic setup of TSingletonCryptographieMS onto the hook given by
// plateforme::CrochetInitialisationApplication, so that setup runs as part of the application's
// start.
void EnregistrerModuleSysteme() {
  TCatalogueChaines::Declarer({&SRacineRegistreRefusee, &SRegistreLien, &SRegistrePasUnFichier,
                               &SRegistreAutreProprietaire_S, &SRegistreModifiableParAutres, &SRegistreVerrou_SS, &SRegistreRemede_SS, &SRegistreRemedeChmod_S, &SRegistreRemedeChown_SS, &SRegistreRemedeRemplacer_S, &SRegistreCheminLien_SSS, &SRegistreCheminAutreProprietaire_SSS, &SRegistreCheminDossierModifiable_SSS, &SRegistreRemedeDossier_SSS, &SRegistreRemedeLienChemin_SS, &SRegistreRemedeAutreDossier_S, &SRegistreNonDurable, &SEchecOuvertureCle, &SEchecLectureChaine, &SEchecLectureEntier,
                               &SEchecLectureMultiChaine, &SEchecCreationCle, &SEchecEcritureValeur, &SErreurSysteme0,
                               &SErreurSysteme2, &SErreurSysteme5, &SErreurSysteme13, &SErreurSysteme29, &SErreurSysteme33, &SErreurSysteme222, &SErreurSysteme223, &SErreurSysteme1015, &SErreurSysteme234,
                               &SErreurSysteme1450, &SErreurSystemeInconnue, &SEchecCreationGUID,
                               &SFournisseurCryptoIndisponible, &SEchecHachage, &STailleHachageInattendue,
                               &SEchecAleatoire, &STamponCryptageImpair, &SValeurHexaIncorrecte, &STraceActivee,
                               &STraceDesactivee});
  InstallerAvisRegistre();
  // A missing cryptographic provider stops the application's start with its message.
  TSingletonCryptographieMS::ChainerInitialisationCryptographie(plateforme::CrochetInitialisationApplication());
}
