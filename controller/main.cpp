// The controller program: it starts, runs its message loop with the idle-time services (headless),
// stops in order on SIGTERM or SIGINT, and refuses a second copy on the same machine. The
// controller's own product start (user base, server, windows) builds on this object.

#include "application_commune.h"
#include "application_qt.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "information_application.h"
#include "journal_application.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "parametres_processus.h"
#include "pile_gestion_message_simple.h"

namespace {

ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ServiceDescription, "ApplicationControleur",
                     "ApplicationControleur_RS_ServiceDescription",
                     "Contrôleur ORBALIS. Gestion de plannings annuels pour l'enseignement supérieur et la formation.");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_NomCommercialControleur, "ApplicationOb", "ApplicationOb_RS_NomCommercialControleur",
                     "Contrôleur ORBALIS");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Lancement, "ApplicationControleur", "ApplicationControleur_RS_Lancement",
                     "Lancement de l'application");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Arret, "ApplicationControleur", "ApplicationControleur_RS_Arret",
                     "Arrêt de l'application");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Demarree, "ApplicationControleur", "ApplicationControleur_RS_Demarree",
                     "Application démarrée");

class TApplicationControleur : public TApplicationCommuneVelmora {
 public:
  QString NomClasse() const override { return QStringLiteral("TApplicationControleur"); }
  QString GetNomCommercial() override { return LireChaine(ApplicationOb_RS_NomCommercialControleur); }

  void DeclarerServiceNT() override {
    SetIdentifiantServiceNT(QStringLiteral("CTRLOb100Service"));
    SetTitreServiceNT(QStringLiteral("Ctrl Ob100"));
    SetDescriptionServiceNT(LireChaine(ApplicationControleur_RS_ServiceDescription));
    SetNomGroupeServiceNT(QStringLiteral("ORBALIS"));
  }

  void Initialiser() override {
    const bool premier = CompteurInitialisation() == 0;
    // Without a screen, messages go to the log and questions get their safe answer.
    if (premier)
      TSingletonDictionnaireExtensions::AjouterExtension(
          IPileGestionMessageSimple::IID,
          TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
              TRef<IGestionMessageSimple>(Creer<TGestionMessageSimpleSansInterface>()))));
    TApplicationCommuneVelmora::Initialiser();
    if (!premier) return;
    // From here on, what the controller does is written to its event journal in its data folder.
    EnregistrerJournauxEvenements(*this);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IInformationApplication::IID,
        TRef<IInformationApplication>(Creer<TInformationApplication>(
            TypeVersion{10, 0, 5, 3}, LireChaine(ApplicationOb_RS_NomCommercialControleur), QStringLiteral("ORBALIS"),
            QStringLiteral("CONTROLEUR"))));
  }

  void Demarrer() override {
    TApplicationCommuneVelmora::Demarrer();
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
    // Only a copy that holds the guard says that it started.
    EvenementDemarrage().Add(this, &TApplicationControleur::SurDemarrage);
  }

  void Terminer() override {
    if (CompteurInitialisation() == 1) {
      EvenementDemarrage().Remove(this, &TApplicationControleur::SurDemarrage);
      qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Arret)));
      JournaliserEvenementApplication(LireChaine(PrioriteInfo), LireChaine(ApplicationControleur_RS_Arret));
      SupprimerJournauxEvenements();
      TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    }
    TApplicationCommuneVelmora::Terminer();
    if (CompteurInitialisation() == 0) TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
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
    TApplicationCommuneVelmora::GererException(AException);
  }

 private:
  void SurDemarrage(TObject*) { qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Demarree))); }
};

}  // namespace

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  int resultat = 0;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModuleFondation();
    EnregistrerModuleDonnees();
    EnregistrerModuleApplication();
    TCatalogueChaines::Declarer({&ApplicationControleur_RS_ServiceDescription, &ApplicationOb_RS_NomCommercialControleur,
                                 &ApplicationControleur_RS_Lancement, &ApplicationControleur_RS_Arret,
                                 &ApplicationControleur_RS_Demarree});
    TApplicationControleur* controleur = Creer<TApplicationControleur>();
    TInstanceApplicationVelmora::DeclarerInstance(controleur);
    controleur->Executer();
    resultat = controleur->CodeSortie();
    TerminerModules();
  }
  return resultat;
}
