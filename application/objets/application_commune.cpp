/*
 * Implements the application object shared by the family's programs on top of
 * TApplicationDBVelmora, plus locator helpers for the commit-mode and exclusive-mode services.
 * Initialiser runs the Qt, OpenSSL and XML checks and registers the interlocutor manager made by
 * the factory given to DefinirFabriqueGestionnaireInterlocuteurs. Demarrer adds the default commit
 * mode, and Terminer removes both entries before the inherited termination. Service switches read
 * by TraiterCommandesService fill the service object and go to the inherited installers. When the
 * unit folder is read-only, this executable is relaunched through LancerEnAdministrateur with the
 * same switches. The single-instance guard keeps every lock it holds in FInstances for the
 * object's lifetime.
 */
#include "application_commune.h"

#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "format.h"
#include "information_application.h"
#include "ligne_commande.h"
#include "service_nt.h"
#include "service_systemd.h"
#include "verification_xml.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QVersionNumber>

#include <openssl/crypto.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Passed to posix_spawnp so that the started program inherits this process's environment.
extern char** environ;

// --- Services of the locator ---

namespace {
// Empty until DefinirFabriqueGestionnaireInterlocuteurs is called; Initialiser then registers no
// interlocutor manager.
TypeFabriqueGestionnaireInterlocuteurs GFabriqueInterlocuteurs;
}  // namespace

// Takes effect only if called before Initialiser reaches count 1, since the factory is read only
// there.
void DefinirFabriqueGestionnaireInterlocuteurs(TypeFabriqueGestionnaireInterlocuteurs AFabrique) {
  GFabriqueInterlocuteurs = std::move(AFabrique);
}

// Null when no IModeCommit is registered; Demarrer relies on that to add the default only when
// none exists.
TRef<IModeCommit> GetModeCommit() { return GetService<IModeCommit>(); }

TRef<IConsultationEtatModeExclusif> GetConsultationEtatModeExclusif() {
  TRef<IConsultationEtatModeExclusif> s = GetService<IConsultationEtatModeExclusif>();
  if (!s)
    throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_ExtensionNonTrouvee),
                           QStringLiteral("IConsultationEtatModeExclusif")));
  return s;
}

// Non-throwing variant: it fills AService, null when absent, and reports presence, so
// EstEnModeExclusif reads a missing service as false.
bool GetConsultationEtatModeExclusif(TRef<IConsultationEtatModeExclusif>& AService) {
  AService = GetService<IConsultationEtatModeExclusif>();
  return bool(AService);
}

// Folds major and minor into one number: 5 and 1 give 51. Up to 50, or 51 with a service-pack
// string below "Service Pack 3", returns the 32-bit refusal. For 52 below "Service Pack 2", the
// message depends on APosteDeTravail.
QString RefusVersionWindows(int AMajeure, int AMineure, const QString& AServicePack, bool APosteDeTravail) {
  const int v = AMajeure * 10 + AMineure;
  if (v <= 50 || (v == 51 && AServicePack < QLatin1String("Service Pack 3")))
    return LireChaine(ApplicationCommuneVelmora_RS_VersionMinimaleXP32);
  if (v == 52 && AServicePack < QLatin1String("Service Pack 2"))
    return LireChaine(APosteDeTravail ? ApplicationCommuneVelmora_RS_VersionMinimaleXP64
                                      : ApplicationCommuneVelmora_RS_VersionMinimaleWin2003);
  // Empty means accepted: 51 from Service Pack 3, 52 from Service Pack 2, and anything from 53 up.
  return QString();
}

// --- TApplicationCommuneVelmora ---

void TApplicationCommuneVelmora::VerifierVersionWindows() {
  // The run-time Qt version from qVersion, not the one built against, is compared with 6.4; the
  // message receives the required and the present version.
  const QVersionNumber qt = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
  if (qt < QVersionNumber(6, 4))
    throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_VersionMinimaleQt), QStringLiteral("6.4"),
                           QString::fromLatin1(qVersion())));
  // The OpenSSL library's number below the threshold refuses; the message quotes "3.0" and the
  // present version text.
  if (OpenSSL_version_num() < 0x30000000UL)
    throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_VersionMinimaleOpenSSL), QStringLiteral("3.0"),
                           QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))));
}

void TApplicationCommuneVelmora::VerifierMSXML() {
  // The two resource texts, joined by a newline, are the failure message handed to
  // VerifierCapacitesXML.
  VerifierCapacitesXML(LireChaine(ApplicationCommuneVelmora_RS_CapacitesMsXmlInsuffisantes) + QLatin1Char('\n') +
                       LireChaine(ApplicationCommuneVelmora_RS_InstallerMisesAJour));
}

// AGenre 0 asks whether the service exists, 1 whether exclusive mode is active, and 2 whether it
// is requested but not yet active. Any other value, or a missing service, gives false.
bool TApplicationCommuneVelmora::EstEnModeExclusif(int AGenre) {
  TRef<IConsultationEtatModeExclusif> s;
  switch (AGenre) {
    case 0:
      return GetConsultationEtatModeExclusif(s);
    case 1:
      return GetConsultationEtatModeExclusif(s) && s->GetModeExclusifActif();
    case 2:
      return GetConsultationEtatModeExclusif(s) && s->GetModeExclusifDemande() && !s->GetModeExclusifActif();
    default:
      return false;
  }
}

bool TApplicationCommuneVelmora::TraiterCommandesService() {
  // The inherited commands take precedence: when the base handled one, none of the switches below
  // is examined.
  if (TApplicationDBVelmora::TraiterCommandesService()) return true;
  int operation = 0;
  // With several switches present, the bulk uninstall wins over the single uninstall, which wins
  // over install. Operation 0 means no service switch, so false is returned and the caller goes
  // on.
  if (CommutateurPresent(QStringLiteral("DesinstallerServicesNTVelmora")))
    operation = 3;
  else if (CommutateurPresent(QStringLiteral("DesinstallerServiceNT")))
    operation = 2;
  else if (CommutateurPresent(QStringLiteral("InstallerServiceNT")))
    operation = 1;
  if (operation == 0) return false;

  try {
    struct TParametre {
      const char* Nom;
      bool Requis[4];  // by operation 1 to 3 (index 0 unused)
    };
    // Requis is indexed by operation. Installing (1) needs Identifiant, Titre, Descriptif and
    // NomApplication; uninstalling one service (2) needs Identifiant and NomApplication; the bulk
    // uninstall (3) needs Critere only. Groupe is never required.
    static const TParametre Parametres[] = {
        {"Identifiant", {false, true, true, false}}, {"Titre", {false, true, false, false}},
        {"Descriptif", {false, true, false, false}}, {"Groupe", {false, false, false, false}},
        {"NomApplication", {false, true, true, false}}, {"Critere", {false, false, false, true}},
    };
    // Follows the table's order; an absent optional parameter stays empty.
    QString valeurs[6];
    for (int p = 0; p < 6; ++p) {
      const QString nom = QString::fromLatin1(Parametres[p].Nom);
      // A missing required parameter raises, and the catch below turns that into exit code 1.
      if (!TCmdLine::ValeurParam(nom, valeurs[p]) && Parametres[p].Requis[operation])
        throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_ParametreManquant), nom));
    }
    TServiceNTVelmora* service = ServiceNTVelmora();
    service->FIdentifiant = valeurs[0];
    service->FTitre = valeurs[1];
    service->FDescription = valeurs[2];
    service->FNomGroupe = valeurs[3];
    const QString& nomApplication = valeurs[4];
    const QString& critere = valeurs[5];

    // Every other parameter goes to the service's command line, one argument each.
    QStringList autres;
    for (int i = 1; i <= TCmdLine::ParamCount(); ++i) {
      if (TCmdLine::IemeParametreEst(i, QStringLiteral("InstallerServiceNT")) ||
          TCmdLine::IemeParametreEst(i, QStringLiteral("DesinstallerServiceNT")))
        continue;
      // A token recognised as one of the six named parameters is dropped together with the token
      // after it, its value. The install and single-uninstall switches are dropped alone, and
      // every other token is kept in order.
      bool avecValeur = false;
      for (const TParametre& p : Parametres)
        if (TCmdLine::IemeParametreEst(i, QString::fromLatin1(p.Nom))) avecValeur = true;
      if (avecValeur) {
        ++i;
        continue;
      }
      autres << TCmdLine::ParamStr(i);
    }
    // Stored on the service object so that the installed service, or the elevated relaunch built
    // in InstallerServiceNT, receives them.
    service->SetArgumentsLigneDeCommande(autres);

    switch (operation) {
      case 1:
        // The overloads taking the application name come from the base class. A failure only sets
        // exit code 1; the command still counts as handled.
        if (!InstallerServiceNT(nomApplication)) DefinirCodeSortie(1);
        break;
      case 2:
        if (!DesinstallerServiceNT(nomApplication)) DefinirCodeSortie(1);
        break;
      default: {
        // An empty criterion would take every service of the maker.
        if (critere.isEmpty())
          throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_ParametreManquant), QStringLiteral("Critere")));
        QString rapport;
        // rapport is filled by the service control manager and shown only when non-empty.
        TServiceControlManager::DesinstallerServicesVelmora(critere, rapport);
        if (!rapport.isEmpty()) AfficherInformation(rapport);
        break;
      }
    }
  } catch (const std::exception&) {
    // Any std::exception, a missing parameter included, sets exit code 1 and goes to the
    // application's exception handler. True is still returned, so the command counts as done.
    DefinirCodeSortie(1);
    GererException(std::current_exception());
  }
  return true;
}

void TApplicationCommuneVelmora::Initialiser() {
  TApplicationDBVelmora::Initialiser();
  // The checks and the registration run only when the counter reads 1 after the inherited
  // initialisation; any other count skips them. A refused check raises out of Initialiser.
  if (CompteurInitialisation() != 1) return;
  VerifierVersionWindows();
  VerifierMSXML();
  // The interlocutor manager comes from the network layer, when it is linked in.
  if (GFabriqueInterlocuteurs)
    if (TRef<IInterface> g = GFabriqueInterlocuteurs())
      TSingletonDictionnaireExtensions::AjouterExtension(IID_IGestionnaireInterlocuteurs, g);
}

void TApplicationCommuneVelmora::Demarrer() {
  TApplicationDBVelmora::Demarrer();
  // A commit mode already registered is kept; the default, whose GetSansCommandes is always false,
  // is added only when none exists.
  if (!GetModeCommit())
    TSingletonDictionnaireExtensions::AjouterExtension(IModeCommit::IID,
                                                       TRef<IModeCommit>(Creer<TModeCommitApplication>()));
}

void TApplicationCommuneVelmora::Terminer() {
  // Removal happens only at count 1, as in Initialiser, and before the inherited termination.
  if (CompteurInitialisation() == 1) {
    TSingletonDictionnaireExtensions::SupprimerExtension(IID_IGestionnaireInterlocuteurs);
    // The entry under IModeCommit::IID is removed whoever registered it.
    TSingletonDictionnaireExtensions::SupprimerExtension(IModeCommit::IID);
  }
  TApplicationDBVelmora::Terminer();
}

void TApplicationCommuneVelmora::SurErreurVerification(const TRef<IErreur>& AErreur) {
  if (!AErreur) return;
  // Goes through the virtual AfficherPatience, with the database-error text as title and the
  // formatted error as body; a null error shows nothing.
  AfficherPatience(LireChaine(ApplicationCommuneVelmora_RS_ErreurBaseDeDonnees), FormaterResultat(AErreur.get()));
}

bool TApplicationCommuneVelmora::DroitsAdministrateurRequis() {
  // Elevation is needed when this process cannot write the unit folder given by
  // plateforme::DossierUnites.
  return !QFileInfo(plateforme::DossierUnites()).isWritable();
}

bool TApplicationCommuneVelmora::InstallerServiceNT() {
  // With write access, the inherited installer works in this process. Otherwise this executable is
  // relaunched with elevation and the switches TraiterCommandesService reads, so the relaunched
  // copy takes the same path.
  if (!DroitsAdministrateurRequis()) return TApplicationDBVelmora::InstallerServiceNT();
  TRef<IInformationApplication> info = GetInformationApplication();
  TServiceNTVelmora* s = ServiceNTVelmora();
  QStringList p{QStringLiteral("-InstallerServiceNT"), QStringLiteral("-Identifiant"), s->FIdentifiant,
                QStringLiteral("-Titre"), s->FTitre, QStringLiteral("-Descriptif"), s->FDescription,
                QStringLiteral("-Groupe"), s->FNomGroupe};
  p << s->ArgumentsLigneDeCommande();
  // The application name comes from IInformationApplication when registered, else from
  // NomApplication(). The wait is 120000 ms, two minutes.
  p << QStringLiteral("-NomApplication") << (info ? info->GetNomApplication() : NomApplication());
  return LancerEnAdministrateur(CheminExecutable(), p, 120000);
}

bool TApplicationCommuneVelmora::DesinstallerServiceNT() {
  // Same route as InstallerServiceNT, with only the identifier and the application name passed on.
  if (!DroitsAdministrateurRequis()) return TApplicationDBVelmora::DesinstallerServiceNT();
  TRef<IInformationApplication> info = GetInformationApplication();
  const QStringList p{QStringLiteral("-DesinstallerServiceNT"), QStringLiteral("-Identifiant"),
                      ServiceNTVelmora()->FIdentifiant, QStringLiteral("-NomApplication"),
                      info ? info->GetNomApplication() : NomApplication()};
  return LancerEnAdministrateur(CheminExecutable(), p, 120000);
}

void TApplicationCommuneVelmora::LancerDesinstallationServicesNT(const QString& ACritere) {
  // When elevation is needed, the relaunch's result is not read, and any report is shown by the
  // relaunched copy, not here.
  if (DroitsAdministrateurRequis()) {
    LancerEnAdministrateur(CheminExecutable(),
                           {QStringLiteral("-DesinstallerServicesNTVelmora"), QStringLiteral("-Critere"), ACritere}, 120000);
    return;
  }
  QString rapport;
  TServiceControlManager::DesinstallerServicesVelmora(ACritere, rapport);
  if (!rapport.isEmpty()) AfficherInformation(rapport);
}

bool TApplicationCommuneVelmora::LancerEnAdministrateur(const QString& AProgramme, const QStringList& AParametres,
                                                        int AAttenteMs) {
  QStringList ligne = AParametres;
  ligne.prepend(AProgramme);
  // Without root rights, the elevator command goes first: ORB_ELEVATION if set, else pkexec. Not
  // root, with AProgramme /opt/p and parameters -A B, the line is pkexec /opt/p -A B; as root it
  // is /opt/p -A B.
  if (::geteuid() != 0) ligne.prepend(qEnvironmentVariable("ORB_ELEVATION", QStringLiteral("pkexec")));
  // Started with an argument list (no shell), and never killed: a child still running when the
  // wait ends finishes its work on its own.
  std::vector<QByteArray> octets;
  // octets holds the encoded bytes for the whole call; argv only points into them and ends with
  // the null that posix_spawnp needs.
  for (const QString& a : ligne) octets.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& a : octets) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up in PATH; a failure to start returns false at once.
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The outcome is the operation's, not only the start's.
  QElapsedTimer chrono;
  chrono.start();
  for (;;) {
    int statut = 0;
    const pid_t r = ::waitpid(pid, &statut, WNOHANG);
    // Only a normal exit with status 0 counts; a signal or a non-zero status gives false. With an
    // elevator prepended, the status read is the elevator's.
    if (r == pid) return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
    // A waitpid error, or reaching AAttenteMs, ends the wait with false; between polls the thread
    // sleeps 20 ms.
    if (r < 0 || chrono.elapsed() >= AAttenteMs) return false;
    QThread::msleep(20);
  }
}

bool TApplicationCommuneVelmora::ExisteAutreInstance(const QString& ANom, const QString& AClasseFenetre) {
  (void)AClasseFenetre;
  // An empty ANom falls back to NomApplication(), and every lock name carries the "Global\\"
  // prefix.
  const QString nom = QStringLiteral("Global\\") + (ANom.isEmpty() ? NomApplication() : ANom);
  // Recorded before acquiring, so refused names also appear in NomsInstancesTestes.
  FNomsTestes << nom;
  auto instance = std::make_unique<plateforme::TInstanceUnique>(nom);
  switch (instance->Acquerir()) {
    case plateforme::TypeEtatInstance::AutreInstance:
      // Only the owner of the last refused name is kept; the lock object itself is dropped on
      // return.
      FPidAutreInstance = instance->PidAutreInstance();
      FUidAutreInstance = instance->UidAutreInstance();
      return true;
    case plateforme::TypeEtatInstance::Erreur:
      // Not "already running": the folder is named, so that it can be put right.
      throw Exception(Format(LireChaine(ApplicationCommuneVelmora_RS_VerrouInutilisable), instance->Erreur()));
    case plateforme::TypeEtatInstance::Detenu:
      break;
  }
  // A held lock stays in FInstances until this object is destroyed, so the name stays taken; the
  // callback may use this because the lock cannot outlive it.
  instance->DefinirSurActivation([this] { AmenerAuPremierPlan(); });
  FInstances.push_back(std::move(instance));
  return false;
}

void TApplicationCommuneVelmora::VerifierLancementUnique(bool AAfficherMessage, const QString& ANom,
                                                         int ANombreInstances, const QString& AClasseFenetre) {
  for (int i = 1; i <= ANombreInstances; ++i) {
    // Slot 1 uses ANom as given, and later slots append their number: "Prog" with 3 slots tries
    // "Prog", "Prog2", "Prog3". An empty ANom leaves slot 1 empty for ExisteAutreInstance to
    // replace and numbers NomApplication() for the rest.
    const QString nom = i == 1 ? ANom : (ANom.isEmpty() ? NomApplication() : ANom) + QString::number(i);
    // The first free slot is kept and the check succeeds; refused slots hold nothing.
    if (!ExisteAutreInstance(nom, AClasseFenetre)) return;
  }
  QString message;
  if (AAfficherMessage)
    message = ANombreInstances == 1 ? LireChaine(ApplicationCommuneVelmora_RS_LancementUnique)
                                    : Format(LireChaine(ApplicationCommuneVelmora_RS_LancementMultiple), ANombreInstances);
  // Reached when every slot is taken, or at once when ANombreInstances is 0 or less.
  throw Exception(message);
}

void TApplicationCommuneVelmora::AmenerAuPremierPlan() {
  // Written through qInfo, so it reaches Qt's message handler.
  qInfo("%s", qUtf8Printable(LireChaine(ApplicationCommuneVelmora_RS_ActivationDemandee)));
}
