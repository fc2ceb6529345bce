#pragma once
// The application object: the root of the chain every program of the product family builds on.
// It owns the run of the process: it handles the service commands of the command line, brackets
// the run with an initialisation and a termination, and runs the message loop on the Qt event
// loop, with the idle-time application services run whenever the loop is about to wait.

#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "evenements_multicast.h"
#include "objet_interfacable.h"
#include "resultat.h"
#include "services_application.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

struct TNotifDemarrageApplication {
  using Signature = void(TObject* ASender);
};
// The closing notification of the application.
struct TNotifFermetureApplication {
  using Signature = void();
};

// The stand-in of the platform's application object: the terminated flag of the run, the running
// flag of the loop and the idle handler. One per process.
class TApplicationPlateforme : public TClasseNonInstanciable {
 public:
  using TypeGestionnaireInactivite = std::function<void()>;
  // Asks the loop to end (any thread): it ends after the message being handled.
  static void Terminate();
  static bool Terminated();
  // A new run begins: clears the terminated flag and the code of TerminerEnEchec.
  static void Reinitialiser();
  static bool EnCours();
  static void SetEnCours(bool AValeur);
  static TypeGestionnaireInactivite SurInactivite();
  static void DefinirSurInactivite(TypeGestionnaireInactivite AGestionnaire);
  // Runs the idle handler, when one is set.
  static void DeclencherInactivite();
  // Asks the loop to end because the program cannot go on (a failing disk under the base): the
  // program then ends with ACode (not 0), so that the service manager restarts it.
  static void TerminerEnEchec(int ACode);
  // The code asked by TerminerEnEchec (0 when none).
  static int CodeEchecDemande();
};

class TApplicationVelmora : public TObjetInterfacable {
 public:
  TApplicationVelmora();

  // Calls DeclarerServiceNT once the object is complete.
  void AfterConstruction() override;

  // The run: never raises.
  void Executer();
  // The exit code the program should end with: 0, or 1 after a failed start or service command.
  int CodeSortie() const { return FCodeSortie ? FCodeSortie : TApplicationPlateforme::CodeEchecDemande(); }

  virtual void DeclarerServiceNT() {}
  // Shows the text (the title is not shown here).
  virtual void AfficherPatience(const QString& ATitre, const QString& ATexte);
  // True when the command line asked for a service operation and the program must stop.
  virtual bool TraiterCommandesService() { return false; }
  virtual void Initialiser();
  virtual void Demarrer() {}
  virtual void Terminer();
  virtual void BoucleMessages();
  virtual bool InstallerServiceNT();
  virtual bool InstallerServiceNT(const QString& ANom);
  // Run by the installation in this process before anything is written: what the service will need
  // in place (its data). False refuses the installation, AMessage saying why; otherwise AMessage,
  // when not empty, is added to the installation's report.
  virtual bool AvantInstallationServiceNT(QString& AMessage) {
    AMessage.clear();
    return true;
  }
  virtual bool DesinstallerServiceNT();
  virtual bool DesinstallerServiceNT(const QString& ANom);
  // The exception handler of the loop: the message is shown (or written to the log).
  virtual void GererException(std::exception_ptr AException);
  // The class name, as data (it names the data folders).
  virtual QString NomClasse() const { return QStringLiteral("TApplicationVelmora"); }

  // Asks the loop to end: the orderly stop.
  void DemanderTerminaison();
  // A stop signal of the process (SIGTERM, SIGINT, SIGHUP) received on the main thread: the
  // service manager's stop as a service, the orderly stop otherwise.
  virtual void ArretDemandeParSignal(int ASignal);

  // Service identity and state, on the process's service object.
  static bool EstLanceCommeServiceNT();
  static QString GetIdentifiantServiceNT();
  static void SetIdentifiantServiceNT(const QString& AValeur);
  static QString GetTitreServiceNT();
  static void SetTitreServiceNT(const QString& AValeur);
  static QString GetDescriptionServiceNT();
  static void SetDescriptionServiceNT(const QString& AValeur);
  static QString GetParametresLigneDeCommandeServiceNT();
  static void SetParametresLigneDeCommandeServiceNT(const QString& AValeur);
  static QString GetNomGroupeServiceNT();
  static void SetNomGroupeServiceNT(const QString& AValeur);
  static int EtatServiceNT();

  // The data folders, each ending with "/", created when missing (owner-only rights). The
  // levels of the temporary folder must be real folders of the user with no rights for others;
  // when one is not, a new private folder stands in for it for the life of the process.
  QString DossierDonneesApplication() const;
  QString DossierTemporaire() const;
  // The folder whose "JournalEvenements" holds the event journal: the data folder above unless
  // the program keeps its data elsewhere.
  virtual QString DossierJournal() const { return DossierDonneesApplication(); }
  bool SurDisqueDistant() const { return FSurDisqueDistant; }

  QString NomApplication() const { return FNomApplication; }
  int CompteurInitialisation() const { return FCompteurInitialisation; }
  TMulticastEvent<TNotifDemarrageApplication>& EvenementDemarrage() { return FEvenementDemarrage; }
  TMulticastEventsManager& Evenements() { return FEvenements; }
  bool GestionInactiviteActive() const { return FGestionInactiviteActive; }
  void SetGestionInactiviteActive(bool AValeur) { FGestionInactiviteActive = AValeur; }
  void DefinirGestionnaireInactiviteSupplementaire(std::function<void()> AGestionnaire) {
    FGestionnaireInactiviteSupplementaire = std::move(AGestionnaire);
  }

 protected:
  ~TApplicationVelmora() override;
  // The idle event of the platform.
  void SurInactivite();
  // Shows an error with an OK button (to the log when no screen).
  static void AfficherErreur(const QString& AMessage);
  // Shows an information with an OK button (to the log when no screen).
  static void AfficherInformation(const QString& AMessage);
  void DefinirCodeSortie(int ACode) { FCodeSortie = ACode; }
  // True when the command line holds the switch ("-name" or "/name", exact case).
  static bool CommutateurPresent(const QString& ANom);

 private:
  void SurAttente();
  QString DossierSous(const QString& ARacine) const;
  static int VersionMajeureApplication();

  QString FNomApplication;
  int FCompteurInitialisation = 0;
  bool FSurDisqueDistant = false;
  TMulticastEvent<TNotifDemarrageApplication> FEvenementDemarrage;
  bool FDemarrageDiffuse = false;
  bool FGestionInactiviteActive = true;
  TApplicationPlateforme::TypeGestionnaireInactivite FGestionnaireInactivitePrecedent;
  std::function<void()> FGestionnaireInactiviteSupplementaire;
  TMulticastEventsManager FEvenements;
  bool FDansAttente = false;
  int FCodeSortie = 0;
  mutable QString FDossierTemporaireRemplacant;
};

// Adds the handlers of the services' application events.
class TApplicationDBVelmora : public TApplicationVelmora {
 public:
  TApplicationDBVelmora();
  virtual void SurErreurVerification(const TRef<IErreur>& AErreur) { (void)AErreur; }
  virtual void SurActivationService(const TRef<IServiceVelmora>& AService) { (void)AService; }
  QString NomClasse() const override { return QStringLiteral("TApplicationDBVelmora"); }

 protected:
  ~TApplicationDBVelmora() override;

 private:
  void RelaisErreurVerification(const TRef<IErreur>& AErreur) { SurErreurVerification(AErreur); }
  void RelaisActivationService(const TRef<IServiceVelmora>& AService) { SurActivationService(AService); }
  bool FAbonne = false;
};

// The global application object.
class TInstanceApplicationVelmora : public TClasseFinalisable {
 public:
  // Makes the object global when none is yet (the first declared stays); the global is freed at
  // shutdown.
  static void DeclarerInstance(TApplicationVelmora* AApplication);
  // The global object; raises "Velmora : Application non initialisée" when none is declared.
  static TApplicationVelmora* Instance();
  static bool Existe();
  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TInstanceApplicationVelmora", &Finaliser};
};

ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_ApplicationNonInitialisee, "ApplicationVelmora",
                     "ApplicationVelmora_RS_ApplicationNonInitialisee", "Velmora : Application non initialisée");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_ServiceInstalle, "ApplicationVelmora", "ApplicationVelmora_RS_ServiceInstalle",
                     "Au prochain démarrage de l'ordinateur %s sera exécuté comme un service Windows.");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_ServiceDesinstalle, "ApplicationVelmora",
                     "ApplicationVelmora_RS_ServiceDesinstalle",
                     "Au prochain démarrage de l'ordinateur %s ne sera plus exécuté comme un service Windows.");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_RenouvelerOperation, "ApplicationVelmora",
                     "ApplicationVelmora_RS_RenouvelerOperation", "Veuillez renouveler l'opération plus tard.");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_DossierTemporaireRefuse, "ApplicationVelmora",
                     "ApplicationVelmora_RS_DossierTemporaireRefuse",
                     "Dossier temporaire refusé : %s ; le dossier %s est utilisé à sa place.");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_DossierTemporaireInutilisable, "ApplicationVelmora",
                     "ApplicationVelmora_RS_DossierTemporaireInutilisable", "Aucun dossier temporaire utilisable : %s");
ORB_CHAINE_RESSOURCE(ApplicationVelmora_RS_ErreurInconnue, "ApplicationVelmora", "ApplicationVelmora_RS_ErreurInconnue",
                     "Erreur inconnue");
