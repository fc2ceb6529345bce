#pragma once
// The service mode of the program and the service manager. The same program runs either as a
// desktop program or as a service of the system's service manager (systemd here): started with the
// switch "svc", it reports its state to the manager, and a stop request (SIGTERM) ends its message
// loop with the orderly stop. TServiceControlManager installs, removes, lists, queries and stops
// the services; it only ever touches the units this program created.

#include "chaines_ressources.h"
#include "objet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The states of a service, numbered as the service manager reports them.
inline constexpr int SERVICE_STOPPED = 1;
inline constexpr int SERVICE_START_PENDING = 2;
inline constexpr int SERVICE_STOP_PENDING = 3;
inline constexpr int SERVICE_RUNNING = 4;
inline constexpr int SERVICE_CONTINUE_PENDING = 5;
inline constexpr int SERVICE_PAUSE_PENDING = 6;
inline constexpr int SERVICE_PAUSED = 7;
inline constexpr int SERVICE_CONTROL_STOP = 1;

// The display name of every service of the maker begins with it.
inline constexpr char PrefixeTitreServiceVelmora[] = "Velmora - ";

class TServiceNTVelmora : public TObject {
 public:
  TServiceNTVelmora();

  // The service identity, filled by the application object.
  QString FIdentifiant;
  QString FTitre;
  QString FDescription;
  QString FNomGroupe;

  // The extra parameters of the service's command line, one argument each.
  QStringList ArgumentsLigneDeCommande() const { return FArguments; }
  void SetArgumentsLigneDeCommande(const QStringList& AArguments) { FArguments = AArguments; }
  void AjouterArgumentLigneDeCommande(const QString& AArgument) { FArguments << AArgument; }
  // The same as one text, each argument between double quotes after a blank; reading a text
  // back splits it with the same quoting.
  QString GetParametresLigneDeCommande() const;
  void SetParametresLigneDeCommande(const QString& AParametres);

  // The process was started as a service: "-svc" or "/svc", any case.
  bool EstLance() const { return FEstLance; }
  void SetEstLance(bool AValeur) { FEstLance = AValeur; }
  bool ArretEnCours() const { return FArretEnCours; }
  // The state last reported (0 before any).
  int EtatRapporte() const { return FEtat; }
  bool Demarre() const { return FDemarre; }

  // Connects the process to the service manager: the running state is reported as soon as the
  // message loop runs.
  void Demarrer();
  // Reports the running state.
  void Main();
  // A control of the service manager; only the stop is acted on: stop pending is reported, then
  // the main thread is asked to end its loop.
  void CtrlHandler(int ACode);
  // A stop request, once.
  void Arreter();
  // Reports the stopped state when the service part was started.
  void ArreterThreadService();

  // How the main thread is asked to end its loop (the application object sets it); by default
  // the Qt application quits.
  void DefinirDemandeArret(std::function<void()> ADemande) { FDemandeArret = std::move(ADemande); }

 private:
  void Rapporter(int AEtat);

  QStringList FArguments;
  bool FArretEnCours = false;
  bool FEstLance = false;
  bool FDemarre = false;
  int FEtat = 0;
  std::function<void()> FDemandeArret;
};

// The process-wide service object: made by the module's registration, freed at shutdown.
TServiceNTVelmora* ServiceNTVelmora();
void CreerServiceNTVelmora();

// One service as the manager lists it.
struct TypeEntreeService {
  QString Nom;
  QString Titre;
  int Etat = 0;
};

class TListeServices : public TObject {
 public:
  // True when the enumeration succeeded; otherwise the list is empty.
  bool Charger();
  int Nombre() const { return int(FServices.size()); }
  // Entry i, 1-based; nil outside 1..Nombre.
  const TypeEntreeService* GetService(int i) const;

 private:
  std::vector<TypeEntreeService> FServices;
};

class TServiceControlManager : public TClasseNonInstanciable {
 public:
  // Creates and enables the unit of the service: true only when it was created. False when the
  // process itself runs as a service, when the service is installed already, when a name is one
  // of the system's units, when its program could be replaced by another user than root, when a
  // field is refused, or when the manager fails; AErreur then says why (also written to the log).
  // The group step stays apart from the result: when it fails the service is installed without
  // its group, and AAvertissement says why.
  static bool InstallerServiceNT(const TServiceNTVelmora& AService, QString* AErreur = nullptr,
                                 QString* AAvertissement = nullptr);
  // Removes a unit of ours, then the target of its group when no unit of ours uses it any more.
  static bool DesinstallerServiceNT(const TServiceNTVelmora& AService, QString* AErreur = nullptr);
  static bool DesinstallerServiceNT(const QString& ANom, QString* AErreur = nullptr);
  // True when a unit of the maker exists.
  static bool IlExisteUnServiceVelmora();
  static bool IlExisteUnServiceVelmora(const QString& ACritere, const QString& AExecutable);
  // The services of the maker whose title contains the criterion (case-sensitive; empty: all)
  // and, with an executable, whose program path begins with it (ignoring case).
  static bool ChercherServicesVelmora(QStringList& ANoms, QStringList& ATitres, const QString& AExecutable,
                                      const QString& ACritere);
  // Removes the services of the maker whose title contains the criterion (which may not be
  // empty) and reports each one's state afterwards, one line each (CR LF between lines).
  static bool DesinstallerServicesVelmora(const QString& ACritere, QString& ARapport);
  static bool ServiceNTEstInstalle(const QString& ANom);
  static bool ServiceNTEstInstalle(const TServiceNTVelmora& AService) { return ServiceNTEstInstalle(AService.FIdentifiant); }
  static int EtatDuServiceNT(const QString& ANom);
  static int EtatDuServiceNT(const TServiceNTVelmora& AService) { return EtatDuServiceNT(AService.FIdentifiant); }
  static bool StopperServiceNT(const QString& ANom);

  // The line of the removal report for a state.
  static QString LigneRapport(int AEtat, const QString& ATitre);
  // The wait between a removal and the reading of the state (ms).
  static int DelaiApresSuppression;
};

ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceEstSupprime, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceEstSupprime",
                     "Le service %s a été supprimé, il n'est plus enregistré comme service Windows ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceEstArrete, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceEstArrete",
                     "Le service %s est arrêté, vous devez fermer le gestionnaire des services Windows et recommencer "
                     "l'opération ou redémarrer Windows.");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceDemarre, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceDemarre", "Le service %s est en cours de démarrage ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceSArrete, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceSArrete", "Le service %s est en cours d'arrêt ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceEstDemarre, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceEstDemarre", "Le service %s est lancé ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceReDemarre, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceReDemarre", "Le service %s est en cours de redémarrage ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceVaEtreSuspendu, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceVaEtreSuspendu", "Le service %s va être suspendu ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceEstSuspendu, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceEstSuspendu", "Le service %s est suspendu ...");
ORB_CHAINE_RESSOURCE(ServiceControlManager_RS_NTServiceEtatInconnu, "ServiceControlManager",
                     "ServiceControlManager_RS_NTServiceEtatInconnu", "Le service %s est dans un état inconnu (%d).");
