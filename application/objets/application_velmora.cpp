/*
 * Runs the product's programs without a screen. The platform part keeps the process-wide stop
 * request, failure code, running flag and idle handler. TApplicationVelmora drives a run in this
 * order: service commands, Initialiser, Demarrer, the message loop, then Terminer. It shows errors
 * in a dialog when a message stack exists and logs them otherwise. It installs and removes the
 * system service, and picks the data and temporary folders. TApplicationDBVelmora relays two
 * application events. TInstanceApplicationVelmora holds the single global instance until
 * finalisation.
 */
#include "application_velmora.h"

#include "chemins.h"
#include "exceptions.h"
#include "format.h"
#include "information_application.h"
#include "initialisation_application.h"
#include "instance_unique.h"
#include "ligne_commande.h"
#include "options_librairies.h"
#include "pile_gestion_message_simple.h"
#include "service_nt.h"
#include "signaux.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>


// --- TApplicationPlateforme ---

namespace {
// The stop request and failure code, checked by the message loop on each pass; Reinitialiser
// clears both before a run.
std::atomic<bool> GTermine{false};
std::atomic<int> GCodeEchec{0};
// Set only for the duration of BoucleMessages.
bool GEnCours = false;
TApplicationPlateforme::TypeGestionnaireInactivite GSurInactivite;
}  // namespace

// The wake-up makes a loop blocked in WaitForMoreEvents return, so that it sees the flag without
// waiting for another event.
void TApplicationPlateforme::Terminate() {
  GTermine.store(true);
  if (QCoreApplication* a = QCoreApplication::instance())
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(a->thread())) d->wakeUp();
}
bool TApplicationPlateforme::Terminated() { return GTermine.load(); }
// The code is stored before the stop is requested, so a reader that sees Terminated finds the code
// already set.
void TApplicationPlateforme::TerminerEnEchec(int ACode) {
  GCodeEchec.store(ACode);
  Terminate();
}
int TApplicationPlateforme::CodeEchecDemande() { return GCodeEchec.load(); }
void TApplicationPlateforme::Reinitialiser() {
  GTermine.store(false);
  GCodeEchec.store(0);
}
bool TApplicationPlateforme::EnCours() { return GEnCours; }
void TApplicationPlateforme::SetEnCours(bool AValeur) { GEnCours = AValeur; }
TApplicationPlateforme::TypeGestionnaireInactivite TApplicationPlateforme::SurInactivite() { return GSurInactivite; }
void TApplicationPlateforme::DefinirSurInactivite(TypeGestionnaireInactivite AGestionnaire) {
  GSurInactivite = std::move(AGestionnaire);
}
// The handler is copied before the call, so a handler that replaces itself through
// DefinirSurInactivite does not destroy the function that is running.
void TApplicationPlateforme::DeclencherInactivite() {
  TypeGestionnaireInactivite g = GSurInactivite;
  if (g) g();
}

// --- TApplicationVelmora ---

namespace {

// Rethrows the exception to learn its type: an Exception gives its Message and a std::exception
// gives its what() read as UTF-8. A null pointer or any other type gives the unknown-error
// resource string.
QString MessageException(std::exception_ptr AException) {
  try {
    if (AException) std::rethrow_exception(AException);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return LireChaine(ApplicationVelmora_RS_ErreurInconnue);
}

}  // namespace

// Only the presence of the switch counts; its value is discarded.
bool TApplicationVelmora::CommutateurPresent(const QString& ANom) {
  QString valeur;
  return TCmdLine::ValeurParam(ANom, valeur);
}

// The name is the executable's name without its last suffix, so "/opt/x/serveur.bin" gives
// "serveur".
TApplicationVelmora::TApplicationVelmora() : TObjetInterfacable(false) {
  const QFileInfo programme(CheminExecutable());
  FNomApplication = programme.completeBaseName();
  FSurDisqueDistant = !programme.absolutePath().isEmpty() && TVmPartition::EstDisqueDistant(programme.absolutePath());
}

TApplicationVelmora::~TApplicationVelmora() = default;

// Declares the service once the object is fully built.
void TApplicationVelmora::AfterConstruction() {
  TObjetInterfacable::AfterConstruction();
  DeclarerServiceNT();
}

// With a message stack the error becomes a dialog; without one it goes to the critical log.
void TApplicationVelmora::AfficherErreur(const QString& AMessage) {
  // A failure raised without a message (a refusal asked to stay silent) shows nothing.
  if (AMessage.isEmpty()) return;
  if (GetPileGestionMessageSimple())
    AfficherMessageSimple(true, AMessage, QString(), GMS_InformationOk, GMS_BoutonFermer);
  else
    qCritical("%s", qUtf8Printable(AMessage));
}

// The same choice as AfficherErreur, but the fallback is the information log.
void TApplicationVelmora::AfficherInformation(const QString& AMessage) {
  if (GetPileGestionMessageSimple())
    AfficherMessageSimple(true, AMessage, QString(), GMS_InformationOk, GMS_BoutonFermer);
  else
    qInfo("%s", qUtf8Printable(AMessage));
}

// The title is not used; only the text is shown, as an information.
void TApplicationVelmora::AfficherPatience(const QString& ATitre, const QString& ATexte) {
  (void)ATitre;
  AfficherInformation(ATexte);
}

// EAbort is silent. Any other exception, including a null pointer, becomes a message, and an empty
// message is then dropped by AfficherErreur.
void TApplicationVelmora::GererException(std::exception_ptr AException) {
  try {
    if (AException) std::rethrow_exception(AException);
  } catch (const EAbort&) {
    return;  // silent
  } catch (...) {
  }
  AfficherErreur(MessageException(AException));
}

void TApplicationVelmora::DemanderTerminaison() { TApplicationPlateforme::Terminate(); }

// The signal number is ignored. In service mode the stop goes through the service; otherwise the
// loop is asked to end.
void TApplicationVelmora::ArretDemandeParSignal(int) {
  if (EstLanceCommeServiceNT())
    ServiceNTVelmora()->Arreter();
  else
    DemanderTerminaison();
}

// Executer never throws. When a service command was handled, or failed (exit code 1), the program
// does not run. A failing Initialiser or Demarrer sets exit code 1 and requests the stop, so the
// loop makes one non-blocking pass and Terminer still runs. Other exception types skip the loop
// but not Terminer.
void TApplicationVelmora::Executer() {
  try {
    try {
      if (TraiterCommandesService()) return;
    } catch (...) {
      DefinirCodeSortie(1);
      return;
    }
    // Clears a stop or failure code left over from an earlier run.
    TApplicationPlateforme::Reinitialiser();
    bool terminer = false;
    try {
      terminer = true;
      try {
        Initialiser();
        Demarrer();
      } catch (const EAbort&) {
        DefinirCodeSortie(1);
        TApplicationPlateforme::Terminate();
      } catch (const std::exception&) {
        DefinirCodeSortie(1);
        AfficherErreur(MessageException(std::current_exception()));
        TApplicationPlateforme::Terminate();
      }
      BoucleMessages();
    } catch (...) {
    }
    if (terminer) {
      try {
        Terminer();
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

// Only the outermost call does the work, and only when a Qt application exists; nested calls just
// count, and Terminer undoes the work at count 1. The counter is raised before any step that can
// throw, so a failed start still stays balanced with Terminer.
void TApplicationVelmora::Initialiser() {
  const int avant = FCompteurInitialisation++;
  if (avant != 0 || !QCoreApplication::instance()) return;
  InstallerIntercepteurAssertion();
  // The previous idle handler is kept so that SurInactivite chains to it.
  FGestionnaireInactivitePrecedent = TApplicationPlateforme::SurInactivite();
  TApplicationPlateforme::DefinirSurInactivite([this] { SurInactivite(); });
  TServiceNTVelmora* service = ServiceNTVelmora();
  service->DefinirDemandeArret([this] { DemanderTerminaison(); });
  if (EstLanceCommeServiceNT()) service->Demarrer();
  // The end of the session (SIGTERM, SIGINT, SIGHUP) is never left to the platform: it becomes
  // the orderly stop, as the service manager's stop request does.
  plateforme::SurveillerSignauxArret([this](int ASignal) { ArretDemandeParSignal(ASignal); });
  // The platform application's initialisation: the steps the modules chained (the cryptographic
  // provider, ...); one that raises stops the start.
  plateforme::InitialiserApplication();
}

// When idle handling is active, calls the previous handler, then the extra handler, then the
// services registered for idle.
void TApplicationVelmora::SurInactivite() {
  if (!FGestionInactiviteActive) return;
  if (FGestionnaireInactivitePrecedent) FGestionnaireInactivitePrecedent();
  if (FGestionnaireInactiviteSupplementaire) FGestionnaireInactiviteSupplementaire();
  TServicesApplication::Invoquer(S_OnIdle);
}

// Runs each time the dispatcher is about to block. Each part is guarded on its own, so a failing
// service never skips the idle handlers, and the reentry flag is always cleared.
void TApplicationVelmora::SurAttente() {
  // Nested waits (a synchronous request pumping messages) never run the services a second time.
  if (FDansAttente) return;
  FDansAttente = true;
  try {
    TServicesApplication::Invoquer(S_Defaut);
  } catch (...) {
    GererException(std::current_exception());
  }
  try {
    TApplicationPlateforme::DeclencherInactivite();
  } catch (...) {
    GererException(std::current_exception());
  }
  FDansAttente = false;
}

// The guard resets the running flag on every exit, including an exception.
void TApplicationVelmora::BoucleMessages() {
  TApplicationPlateforme::SetEnCours(true);
  struct TFin {
    ~TFin() { TApplicationPlateforme::SetEnCours(false); }
  } fin;
  QAbstractEventDispatcher* distributeur = QAbstractEventDispatcher::instance();
  QMetaObject::Connection attente;
  if (distributeur)
    attente = QObject::connect(distributeur, &QAbstractEventDispatcher::aboutToBlock, [this] { SurAttente(); });
  // The first message of the loop.
  QTimer::singleShot(0, [] {});
  do {
    try {
      // Blocks until an event arrives. Once a stop is requested it does not block, so the last
      // pass handles what is queued and returns.
      QCoreApplication::processEvents(TApplicationPlateforme::Terminated() ? QEventLoop::AllEvents
                                                                           : QEventLoop::WaitForMoreEvents);
      // Deletes, on each pass, the objects posted for deferred deletion.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (!FDemarrageDiffuse) {
        // Marked before it fires: it fires once even when a handler raises.
        FDemarrageDiffuse = true;
        FEvenementDemarrage.Invoke(this);
      }
    } catch (...) {
      // An exception from one pass is reported and the loop goes on.
      GererException(std::current_exception());
    }
  } while (!TApplicationPlateforme::Terminated());
  // After the loop the waiting hook is removed, the default services run a last time, and the
  // services are stopped.
  QObject::disconnect(attente);
  try {
    TServicesApplication::Invoquer(S_Defaut);
  } catch (...) {
    GererException(std::current_exception());
  }
  TServicesApplication::Arreter();
}

// Undoes Initialiser only at the outermost level: the closing notification is sent first, then the
// service, the idle handler, the signal watch, the stop hook and the assertion interceptor are
// taken down. The service thread is stopped on every call.
void TApplicationVelmora::Terminer() {
  if (FCompteurInitialisation == 1 && QCoreApplication::instance()) {
    FEvenements.Event<TNotifFermetureApplication>().Invoke();
    if (EstLanceCommeServiceNT()) ServiceNTVelmora()->Arreter();
    TApplicationPlateforme::DefinirSurInactivite(nullptr);
    plateforme::ArreterSurveillanceSignaux();
    ServiceNTVelmora()->DefinirDemandeArret(nullptr);
    RetirerIntercepteurAssertion();
  }
  --FCompteurInitialisation;
  ServiceNTVelmora()->ArreterThreadService();
}

// Uses the application information's name when it exists, and the executable's name otherwise.
bool TApplicationVelmora::InstallerServiceNT() {
  TRef<IInformationApplication> info = GetInformationApplication();
  return InstallerServiceNT(info ? info->GetNomApplication() : FNomApplication);
}

// Outside service mode, the preparation must succeed first, and its text is the error when it
// fails. On success the text is appended to the warning, so a warning "A" and a preparation "B"
// give "A\nB". Messages are shown only without the install switch; with it, only the result is
// returned.
bool TApplicationVelmora::InstallerServiceNT(const QString& ANom) {
  QString erreur, avertissement, preparation;
  // A service that runs as root is not installed from a service; the manager refuses it below.
  const bool pret = EstLanceCommeServiceNT() || AvantInstallationServiceNT(preparation);
  if (!pret) erreur = preparation;
  const bool ok = pret && TServiceControlManager::InstallerServiceNT(*ServiceNTVelmora(), &erreur, &avertissement);
  if (ok && !preparation.isEmpty()) avertissement = avertissement.isEmpty() ? preparation : avertissement + QLatin1Char('\n') + preparation;
  if (!CommutateurPresent(QStringLiteral("install"))) {
    // The reason of a refusal is given with the request to try again (it is in the log too).
    if (ok)
      AfficherInformation(Format(LireChaine(ApplicationVelmora_RS_ServiceInstalle), ANom) +
                          (avertissement.isEmpty() ? QString() : QLatin1Char('\n') + avertissement));
    else
      AfficherInformation(erreur + QLatin1Char('\n') + LireChaine(ApplicationVelmora_RS_RenouvelerOperation));
  }
  return ok;
}

bool TApplicationVelmora::DesinstallerServiceNT() {
  TRef<IInformationApplication> info = GetInformationApplication();
  return DesinstallerServiceNT(info ? info->GetNomApplication() : FNomApplication);
}

// As with installation, the outcome is shown only when the uninstall switch is absent.
bool TApplicationVelmora::DesinstallerServiceNT(const QString& ANom) {
  QString erreur;
  const bool ok = TServiceControlManager::DesinstallerServiceNT(*ServiceNTVelmora(), &erreur);
  if (!CommutateurPresent(QStringLiteral("uninstall"))) {
    if (ok)
      AfficherInformation(Format(LireChaine(ApplicationVelmora_RS_ServiceDesinstalle), ANom));
    else
      AfficherInformation(erreur + QLatin1Char('\n') + LireChaine(ApplicationVelmora_RS_RenouvelerOperation));
  }
  return ok;
}

// These properties live on the service object, which the service control manager reads.
bool TApplicationVelmora::EstLanceCommeServiceNT() { return ServiceNTVelmora()->EstLance(); }
QString TApplicationVelmora::GetIdentifiantServiceNT() { return ServiceNTVelmora()->FIdentifiant; }
void TApplicationVelmora::SetIdentifiantServiceNT(const QString& AValeur) { ServiceNTVelmora()->FIdentifiant = AValeur; }
QString TApplicationVelmora::GetTitreServiceNT() { return ServiceNTVelmora()->FTitre; }
void TApplicationVelmora::SetTitreServiceNT(const QString& AValeur) { ServiceNTVelmora()->FTitre = AValeur; }
QString TApplicationVelmora::GetDescriptionServiceNT() { return ServiceNTVelmora()->FDescription; }
void TApplicationVelmora::SetDescriptionServiceNT(const QString& AValeur) { ServiceNTVelmora()->FDescription = AValeur; }
QString TApplicationVelmora::GetParametresLigneDeCommandeServiceNT() {
  return ServiceNTVelmora()->GetParametresLigneDeCommande();
}
void TApplicationVelmora::SetParametresLigneDeCommandeServiceNT(const QString& AValeur) {
  ServiceNTVelmora()->SetParametresLigneDeCommande(AValeur);
}
QString TApplicationVelmora::GetNomGroupeServiceNT() { return ServiceNTVelmora()->FNomGroupe; }
void TApplicationVelmora::SetNomGroupeServiceNT(const QString& AValeur) { ServiceNTVelmora()->FNomGroupe = AValeur; }
int TApplicationVelmora::EtatServiceNT() { return TServiceControlManager::EtatDuServiceNT(*ServiceNTVelmora()); }

// 0 when no application information is registered.
int TApplicationVelmora::VersionMajeureApplication() {
  TRef<IInformationApplication> info = GetInformationApplication();
  return info ? info->GetVersion().VersionMajeure() : 0;
}

// Builds <root>/Velmora/<name>-<major>-<class>/, so a root of "/var/lib", the name "serveur",
// major 3 and TApplicationOb give "/var/lib/Velmora/serveur-3-TApplicationOb/". Owner-only
// permissions are set only when this call creates the last folder. The path is returned even if it
// could not be created.
QString TApplicationVelmora::DossierSous(const QString& ARacine) const {
  const int majeure = VersionMajeureApplication();
  QDir racine(ARacine);
  const QString velmora = racine.absoluteFilePath(QStringLiteral("Velmora"));
  QDir().mkdir(velmora);
  const QString dossier =
      velmora + QLatin1Char('/') + FNomApplication + QLatin1Char('-') + QString::number(majeure) + QLatin1Char('-') + NomClasse();
  if (QDir().mkdir(dossier)) QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return dossier + QLatin1Char('/');
}

// Tries, in order: APPDATA, the program's own writable folder (with no subfolder), the first entry
// of STATE_DIRECTORY, then the generic data location, which is created if needed.
QString TApplicationVelmora::DossierDonneesApplication() const {
  const QString appdata = qEnvironmentVariable("APPDATA");
  if (!appdata.isEmpty()) return DossierSous(appdata);
  // The program's folder when it can be written to; never the root of the file system.
  const QString programme = QFileInfo(CheminExecutable()).absolutePath();
  if (!programme.isEmpty() && programme != QLatin1String("/") && QFileInfo(programme).isWritable())
    return programme + QLatin1Char('/');
  // The variable may hold several paths separated by ':'; only the first is used.
  const QString etat = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
  if (!etat.isEmpty()) return DossierSous(etat);
  const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QDir().mkpath(donnees);
  return DossierSous(donnees);
}

QString TApplicationVelmora::DossierTemporaire() const {
  const QString temp = qEnvironmentVariable("TEMP");
  // Without the variable, the system's temporary folder (never a lone "/").
  const QString racine = QDir(temp.isEmpty() ? TPath::RepertoireTemporaire() : temp).absolutePath();
  // The temporary folder may sit in a folder every user writes to (/tmp): each level must be a
  // real folder of ours that nobody else can enter. A level taken by another user, or a link,
  // is never used: a new private folder with an unpredictable name stands in for the process.
  const QString velmora = racine + QStringLiteral("/Velmora");
  const QString dossier = velmora + QLatin1Char('/') + FNomApplication + QLatin1Char('-') +
                          QString::number(VersionMajeureApplication()) + QLatin1Char('-') + NomClasse();
  QString raison;
  if (plateforme::VerifierDossierPrive(velmora, true, &raison) && plateforme::VerifierDossierPrive(dossier, true, &raison))
    return dossier + QLatin1Char('/');
  // The replacement folder is made once per object and reused. mkdtemp creates it with owner-only
  // access, and the reason of the failed check goes into both the error and the warning.
  if (FDossierTemporaireRemplacant.isEmpty()) {
    QByteArray modele = QFile::encodeName(racine + QStringLiteral("/Velmora-XXXXXX"));
    if (!::mkdtemp(modele.data())) throw Exception(Format(LireChaine(ApplicationVelmora_RS_DossierTemporaireInutilisable), raison));
    FDossierTemporaireRemplacant = QFile::decodeName(modele);
    qWarning("%s", qUtf8Printable(Format(LireChaine(ApplicationVelmora_RS_DossierTemporaireRefuse), raison,
                                         FDossierTemporaireRemplacant)));
  }
  return FDossierTemporaireRemplacant + QLatin1Char('/');
}

// --- TApplicationDBVelmora ---

TApplicationDBVelmora::TApplicationDBVelmora() {
  // The relays are subscribed only when the events manager exists. FAbonne records this, so the
  // destructor removes only what was added.
  if (TMulticastEventsManager* e = GestionnaireEvenementsApplication()) {
    e->Event<TErreurVerificationEvent>().Add(this, &TApplicationDBVelmora::RelaisErreurVerification);
    e->Event<TActivationServiceEvent>().Add(this, &TApplicationDBVelmora::RelaisActivationService);
    FAbonne = true;
  }
}

TApplicationDBVelmora::~TApplicationDBVelmora() {
  if (!FAbonne) return;
  if (TMulticastEventsManager* e = GestionnaireEvenementsApplication()) {
    e->Event<TErreurVerificationEvent>().Remove(this, &TApplicationDBVelmora::RelaisErreurVerification);
    e->Event<TActivationServiceEvent>().Remove(this, &TApplicationDBVelmora::RelaisActivationService);
  }
}

// --- TInstanceApplicationVelmora ---

namespace {
TApplicationVelmora* GApplication = nullptr;
}

// The first non-null instance wins; later declarations are ignored. The class is registered so
// that Finaliser runs.
void TInstanceApplicationVelmora::DeclarerInstance(TApplicationVelmora* AApplication) {
  if (GApplication || !AApplication) return;
  GApplication = AApplication;
  TClasseFinalisable::InscrireFinalisation(Classe);
}

// Raises when no instance is declared.
TApplicationVelmora* TInstanceApplicationVelmora::Instance() {
  if (!GApplication) throw Exception(LireChaine(ApplicationVelmora_RS_ApplicationNonInitialisee));
  return GApplication;
}

bool TInstanceApplicationVelmora::Existe() { return GApplication != nullptr; }

// The global is cleared before Liberer, so Existe is false during the release, and a second call
// does nothing.
void TInstanceApplicationVelmora::Finaliser() {
  if (TApplicationVelmora* a = std::exchange(GApplication, nullptr)) a->Liberer();
}
