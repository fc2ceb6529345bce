#include "module_application.h"

#include "application_commune.h"
#include "application_ob.h"
#include "application_velmora.h"
#include "assertion.h"
#include "attente_retour.h"
#include "classe_finalisable.h"
#include "index_xi.h"
#include "interlocuteur.h"
#include "net_base.h"
#include "options_librairies.h"
#include "persistance_parametres.h"
#include "resultat.h"
#include "service_nt.h"
#include "service_verification.h"
#include "services_application.h"
#include "services_interface_utilisateur.h"
#include "table_courante.h"
#include "transaction_base.h"

void EnregistrerModuleApplication() {
  TCatalogueChaines::Declarer({
      &RS_AssertionNonValide,
      &RS_AucunMessageAssertion,
      &RS_LigneAssertion,
      &RS_EchecAssertion,
      &RS_QuestionDesactiverAssertion,
      &RS_LigneNumeroAssertion,
      &ServiceControlManager_RS_NTServiceEstSupprime,
      &ServiceControlManager_RS_NTServiceEstArrete,
      &ServiceControlManager_RS_NTServiceDemarre,
      &ServiceControlManager_RS_NTServiceSArrete,
      &ServiceControlManager_RS_NTServiceEstDemarre,
      &ServiceControlManager_RS_NTServiceReDemarre,
      &ServiceControlManager_RS_NTServiceVaEtreSuspendu,
      &ServiceControlManager_RS_NTServiceEstSuspendu,
      &ServiceControlManager_RS_NTServiceEtatInconnu,
      &ApplicationVelmora_RS_ApplicationNonInitialisee,
      &ApplicationVelmora_RS_ServiceInstalle,
      &ApplicationVelmora_RS_ServiceDesinstalle,
      &ApplicationVelmora_RS_RenouvelerOperation,
      &ApplicationVelmora_RS_ErreurInconnue,
      &ApplicationCommuneVelmora_RS_VersionMinimaleXP32,
      &ApplicationCommuneVelmora_RS_VersionMinimaleXP64,
      &ApplicationCommuneVelmora_RS_VersionMinimaleWin2003,
      &ApplicationCommuneVelmora_RS_VersionMinimaleQt,
      &ApplicationCommuneVelmora_RS_VersionMinimaleOpenSSL,
      &ApplicationCommuneVelmora_RS_CapacitesMsXmlInsuffisantes,
      &ApplicationCommuneVelmora_RS_InstallerMisesAJour,
      &ApplicationCommuneVelmora_RS_ParametreManquant,
      &ApplicationCommuneVelmora_RS_ErreurBaseDeDonnees,
      &ApplicationCommuneVelmora_RS_LancementUnique,
      &ApplicationCommuneVelmora_RS_LancementMultiple,
      &ApplicationCommuneVelmora_RS_ExtensionNonTrouvee,
      &ApplicationCommuneVelmora_RS_ActivationDemandee,
      &ApplicationCommuneVelmora_RS_VerrouInutilisable,
      &ApplicationVelmora_RS_DossierTemporaireRefuse,
      &ApplicationVelmora_RS_DossierTemporaireInutilisable,
      &RS_FinDeTraitement,
  });
  DeclarerChainesApplicationOb();
  // The country version of the product.
  DefinirVersionPays(1);
  // The events of the application services, and the process's service object (its "started as
  // a service" flag comes from the command line).
  CreerGestionnaireEvenementsApplication();
  CreerServiceNTVelmora();
  // The data layer reads the libraries' debug option here.
  DefinirLectureOptionDebug([] { return OptionsLibrairies().debug; });
  DefinirLectureOptionVerifIndexes([] { return OptionsLibrairies().xi.verifindexes; });
  DefinirLectureOptionVerifXiModifie([] { return OptionsLibrairies().xi.verifximodifie; });
  // The interlocutor manager of the data layer is registered when the common application starts.
  DefinirFabriqueGestionnaireInterlocuteurs(&CreerGestionnaireInterlocuteurs);
  // Waits for a peer's answer end when the application is closing.
  DefinirTestFermetureApplication([] { return TApplicationPlateforme::Terminated(); });
  // The bases opened are remembered in the list of recent bases.
  TNetBase::DefinirMemorisationBases(&MemoriserBase);
  // A destroyed base takes its verification object out of the verification service, which would
  // otherwise keep it alive and go on asking it to check a base that is gone.
  TNetBase::DefinirRetraitVerification([](IInterface* AVerification) {
    if (AVerification) TSingletonVerifiables::Enlever(TRef<IInterface>(AVerification));
  });
  // Whether committed changes skip their commands comes from the application's commit mode.
  TTransactionsNetBase::DefinirModeCommitSansCommandes([] {
    const TRef<IModeCommit> mode = GetModeCommit();
    return mode && mode->GetSansCommandes();
  });
  // The libraries' own checks go to the assertion handler of the application, so that the
  // interceptor's mode applies to them; the default comes back when the statics are finalised.
  DefinirGestionnaireVerification(&EchecAssertion);
  TClasseFinalisable::InscrireFinalisation(
      {"GestionnaireVerification", [] { DefinirGestionnaireVerification(nullptr); }});
  EnregistrerPersistanceParametres();
  // The developer option sets keep their defaults until the product application starts: their
  // files are read then (TApplicationOb::Demarrer), when a release build can ask whether to.
}
