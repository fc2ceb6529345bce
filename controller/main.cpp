// The controller program: it starts, runs its message loop with the idle-time services (headless),
// stops in order on SIGTERM or SIGINT, and refuses a second copy on the same machine. Its product
// start opens the user base "ZevUdaOb2012.profils" in the data folder ($ORB_DOSSIER_DONNEES, else
// the program's folder when writable), creating it with its initial articles when missing, and
// registers the connected-user service; a base that cannot be opened, or that has no super user or
// no administration group, stops the start with a failure status and a journal entry. At stop the
// base is closed without writing.

#include "application_ob.h"
#include "application_qt.h"
#include "articles_initiaux.h"
#include "chaines_controleur.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "gestionnaire_utilisateurs.h"
#include "hooks_traduction.h"
#include "information_application.h"
#include "initialisation_application.h"
#include "journal_application.h"
#include "module_fondation.h"
#include "parametres_processus.h"
#include "services_controleur.h"
#include "services_partages.h"
#include "traduction.h"
#include "utilisateur_connecte.h"

namespace {

class TApplicationControleur : public TApplicationOb {
 public:
  QString NomClasse() const override { return QStringLiteral("TApplicationControleur"); }
  QString GetNomCommercial() override { return LireChaine(ApplicationOb_RS_NomCommercialControleur); }

  void DeclarerServiceNT() override {
    SetIdentifiantServiceNT(QStringLiteral("CTRLOb100Service"));
    SetTitreServiceNT(QStringLiteral("Ctrl Ob100"));
    SetDescriptionServiceNT(LireChaine(ApplicationControleur_RS_ServiceDescription));
    SetNomGroupeServiceNT(QStringLiteral("ORBALIS"));
  }

  TRef<IInformationApplication> CreerInformationApplication() override {
    return TRef<IInformationApplication>(Creer<TInformationApplication>(
        TypeVersion{10, 0, 5, 3}, LireChaine(ApplicationOb_RS_NomCommercialControleur), QStringLiteral("ORBALIS"),
        QStringLiteral("CONTROLEUR")));
  }

  void Demarrer() override {
    TApplicationOb::Demarrer();
    qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Lancement)));
    JournaliserEvenementApplication(LireChaine(PrioriteInfo), LireChaine(ApplicationControleur_RS_Lancement));
    try {
      VerifierLancementUnique(!EstLanceCommeServiceNT(), QStringLiteral("Contrôleur Ob"), 1);
    } catch (const Exception& e) {
      // The service shows nothing, but its refusal is written to the journal.
      const QString raison = e.Message().isEmpty() ? LireChaine(ApplicationCommuneVelmora_RS_LancementUnique) : e.Message();
      if (e.Message().isEmpty()) qWarning("%s", qUtf8Printable(raison));
      JournaliserErreurApplication(raison);
      throw;
    }
    DemarrerProduit();
    // Only a copy that holds the guard says that it started.
    EvenementDemarrage().Add(this, &TApplicationControleur::SurDemarrage);
  }

  void Terminer() override {
    if (CompteurInitialisation() == 1) {
      EvenementDemarrage().Remove(this, &TApplicationControleur::SurDemarrage);
      qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Arret)));
      JournaliserEvenementApplication(LireChaine(PrioriteInfo), LireChaine(ApplicationControleur_RS_Arret));
    }
    ArreterProduit();
    TApplicationOb::Terminer();
  }

 protected:
  ~TApplicationControleur() override = default;

  void GererException(std::exception_ptr AException) override {
    try {
      if (AException) std::rethrow_exception(AException);
    } catch (const std::exception& e) {
      JournaliserErreurApplication(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    TApplicationOb::GererException(AException);
  }

 private:
  void SurDemarrage(TObject*) { qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Demarree))); }

  // The user base, opened or created with its initial articles, then the connected-user service.
  void DemarrerProduit() {
    FInstanciateur = Creer<TInstanciateurBaseUTIObControleur>(&Evenements());
    FBaseDemarree = true;
    if (!DemarrerBaseUtilisateurs(FInstanciateur.get(), &Evenements()))
      throw Exception(LireChaine(ApplicationControleur_RS_ProblemeFichierProfils));
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    QString erreur;
    // A base that nobody could administer is not opened (the reason is journalled).
    if (!gestion || !VerifierArticlesInitiaux(gestion->GetBaseXi(), erreur))
      throw Exception(erreur.isEmpty() ? LireChaine(ApplicationControleur_RS_ProblemeFichierProfils) : erreur);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID,
        TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(Creer<TGestionUtilisateurConnecte>(gestion.get()))));
    FUtilisateurConnecteEnregistre = true;
  }

  // The connected-user service goes first (it holds the manager), then the base closes unwritten.
  void ArreterProduit() {
    if (FUtilisateurConnecteEnregistre) {
      FUtilisateurConnecteEnregistre = false;
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    }
    if (FBaseDemarree) {
      FBaseDemarree = false;
      ArreterBaseUtilisateurs();
    }
    FInstanciateur = nullptr;
  }

  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  bool FBaseDemarree = false;
  bool FUtilisateurConnecteEnregistre = false;
};

}  // namespace

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  int resultat = 0;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModulesControleur();
    // Every text comes from the language module; without one the program does not start.
    InitialiserTraduction();
    ChainerVerificationTraduction(plateforme::CrochetInitialisationApplication());
    TApplicationControleur* controleur = Creer<TApplicationControleur>();
    TInstanceApplicationVelmora::DeclarerInstance(controleur);
    controleur->Executer();
    resultat = controleur->CodeSortie();
    TerminerModules();
  }
  return resultat;
}
