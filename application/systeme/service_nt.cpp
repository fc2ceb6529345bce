/*
 * Runs the process as a systemd service and manages the units this program writes.
 * TServiceNTVelmora holds the service identity and a small state machine: Demarrer queues Main on
 * the Qt event loop (or runs it at once without an application), and Main reports running.
 * CtrlHandler, on a stop, reports stop pending, sets the stop flag and queues the stop request;
 * ArreterThreadService records the stopped state at the end. One instance lives in GServiceNT,
 * created on first use and freed by the finalization registry. TListeServices parses systemctl's
 * unit listing, and the static methods of TServiceControlManager install, remove, search and stop
 * units through systemctl and the plateforme helpers.
 */
#include "service_nt.h"

#include "chemins.h"
#include "classe_finalisable.h"
#include "format.h"
#include "parametres_processus.h"
#include "service_systemd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QThread>

#include <memory>

// --- TServiceNTVelmora ---

TServiceNTVelmora::TServiceNTVelmora() : FEstLance(plateforme::ChercherCommutateur(QStringLiteral("svc"), true)) {}

// Each argument gets a leading blank and double quotes, so the arguments a and "b c" give ` "a" "b
// c"`, and the setter splits that back into the same two arguments.
QString TServiceNTVelmora::GetParametresLigneDeCommande() const {
  QString r;
  for (const QString& a : FArguments) r += QStringLiteral(" \"") + a + QLatin1Char('"');
  return r;
}

// QProcess::splitCommand honours double quotes, so a text from the getter reads back unchanged; an
// empty text leaves no arguments.
void TServiceNTVelmora::SetParametresLigneDeCommande(const QString& AParametres) {
  FArguments = QProcess::splitCommand(AParametres);
}

// Every state is stored for EtatRapporte, but only running and stop pending are sent to the
// manager, as the READY=1 and STOPPING=1 notifications of systemd's notify protocol; the other
// states stay local.
void TServiceNTVelmora::Rapporter(int AEtat) {
  FEtat = AEtat;
  switch (AEtat) {
    case SERVICE_RUNNING:
      plateforme::NotifierGestionnaireServices("READY=1");
      break;
    case SERVICE_STOP_PENDING:
      plateforme::NotifierGestionnaireServices("STOPPING=1");
      break;
    default:
      break;
  }
}

// FDemarre is set before the post so that ArreterThreadService reports stopped even if Main never
// ran; the queued lambda checks both flags again because a stop or ArreterThreadService may arrive
// first, and then READY=1 is never sent.
void TServiceNTVelmora::Demarrer() {
  FDemarre = true;
  // The manager learns that the service runs once the message loop handles its first message.
  if (QCoreApplication* a = QCoreApplication::instance())
    QMetaObject::invokeMethod(a, [this] { if (FDemarre && !FArretEnCours) Main(); }, Qt::QueuedConnection);
  else
    Main();
}

void TServiceNTVelmora::Main() { Rapporter(SERVICE_RUNNING); }

// Any control other than stop is ignored. Stop pending is reported before FArretEnCours is set,
// and the request is copied so the queued lambda does not read this object. Without a
// QCoreApplication nothing is queued, so only the state and the flag change.
void TServiceNTVelmora::CtrlHandler(int ACode) {
  if (ACode != SERVICE_CONTROL_STOP) return;
  Rapporter(SERVICE_STOP_PENDING);
  FArretEnCours = true;
  std::function<void()> demande = FDemandeArret;
  QCoreApplication* a = QCoreApplication::instance();
  if (!a) return;
  // Posted, as the quit message of the manager is: the loop ends after the current message.
  QMetaObject::invokeMethod(
      a,
      [demande] {
        // A request set through DefinirDemandeArret replaces the default quit; it runs on the
        // application's thread once the loop reaches it.
        if (demande)
          demande();
        else
          QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

// FArretEnCours makes a second call do nothing, and a stop already received through CtrlHandler
// blocks it as well.
void TServiceNTVelmora::Arreter() {
  if (!FArretEnCours) CtrlHandler(SERVICE_CONTROL_STOP);
}

// Without a prior Demarrer nothing is reported; clearing FDemarre makes a second call silent and
// cancels a Main that is still queued.
void TServiceNTVelmora::ArreterThreadService() {
  if (!FDemarre) return;
  Rapporter(SERVICE_STOPPED);
  FDemarre = false;
}

namespace {
// Owns the single service object; apart from the finalizer, only CreerServiceNTVelmora sets it.
std::unique_ptr<TServiceNTVelmora> GServiceNT;
void FinaliserServiceNT() { GServiceNT.reset(); }
// The finalization entry, registered once by CreerServiceNTVelmora, frees the object at shutdown;
// pointers returned earlier must not be used after that.
constexpr TypeClasseFinalisable ClasseServiceNT{"TServiceNTVelmora", &FinaliserServiceNT};
}  // namespace

// Creates the object on first use, so the result is never null.
TServiceNTVelmora* ServiceNTVelmora() {
  if (!GServiceNT) CreerServiceNTVelmora();
  return GServiceNT.get();
}

// A second call neither replaces the object nor registers the finalization again.
void CreerServiceNTVelmora() {
  if (GServiceNT) return;
  GServiceNT = std::make_unique<TServiceNTVelmora>();
  TClasseFinalisable::InscrireFinalisation(ClasseServiceNT);
}

// --- TListeServices ---

bool TListeServices::Charger() {
  // Cleared first, so a failed call leaves the list empty.
  FServices.clear();
  QString sortie;
  if (plateforme::ExecuterSystemctl({QStringLiteral("list-units"), QStringLiteral("--all"),
                                     QStringLiteral("--type=service"), QStringLiteral("--plain"),
                                     QStringLiteral("--no-legend"), QStringLiteral("--no-pager")},
                                    &sortie) != 0)
    return false;
  // With --plain and --no-legend, each non-empty line is one unit, with no tree marks and no
  // header or footer.
  for (const QString& ligne : sortie.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // UNIT LOAD ACTIVE SUB DESCRIPTION...
    const QStringList champs = ligne.simplified().split(QLatin1Char(' '));
    // Lines with fewer than four fields, or of another unit type, are skipped; the description is
    // optional, so a four-field line gives an empty title.
    if (champs.size() < 4 || !champs[0].endsWith(QLatin1String(".service"))) continue;
    TypeEntreeService e;
    // chopped(8) drops the 8 characters of ".service": "cron.service" gives "cron".
    e.Nom = champs[0].chopped(8);
    e.Titre = champs.mid(4).join(QLatin1Char(' '));
    const QString& actif = champs[2];
    // Only the ACTIVE column (the third field) sets the state: "activating" maps to
    // SERVICE_START_PENDING, while "inactive", "failed" or any other value falls back to
    // SERVICE_STOPPED.
    e.Etat = actif == QLatin1String("active")         ? SERVICE_RUNNING
             : actif == QLatin1String("activating")   ? SERVICE_START_PENDING
             : actif == QLatin1String("deactivating") ? SERVICE_STOP_PENDING
             : actif == QLatin1String("reloading")    ? SERVICE_CONTINUE_PENDING
                                                      : SERVICE_STOPPED;
    FServices.push_back(e);
  }
  return true;
}

const TypeEntreeService* TListeServices::GetService(int i) const {
  // Index 1 is FServices[0]; 0, negative values and anything past Nombre give nullptr.
  if (i < 1 || i > Nombre()) return nullptr;
  return &FServices[std::size_t(i - 1)];
}

// --- TServiceControlManager ---

int TServiceControlManager::DelaiApresSuppression = 1000;

namespace {

const QString& Suffixe() {
  static const QString s = QStringLiteral(".service");
  return s;
}

// Success means exit code 0; any output is discarded.
bool Systemctl(const QStringList& AArguments) { return plateforme::ExecuterSystemctl(AArguments) == 0; }

// The program path of a unit: the first argument of ExecStart, unquoted.
QString ProgrammeUnite(const QString& ANom) {
  const QString exec = plateforme::LireCleUnite(ANom, QStringLiteral("ExecStart"));
  // splitCommand removes the quotes, so ExecStart="/opt/a b/prog" -svc gives /opt/a b/prog; an
  // empty or missing key gives an empty string.
  const QStringList mots = QProcess::splitCommand(exec);
  return mots.isEmpty() ? QString() : mots.first();
}

}  // namespace

namespace {

// Writes the reason to the log, and to AErreur when one is given, then returns false so callers
// can return its result directly.
bool Echouer(const QString& ANom, const QString& ARaison, QString* AErreur) {
  qWarning("Service %s : %s", qUtf8Printable(ANom), qUtf8Printable(ARaison));
  if (AErreur) *AErreur = ARaison;
  return false;
}

// Removes the unit of ours and, when no other unit of ours uses it, the target of its group.
bool SupprimerUniteEtGroupe(const QString& ANom) {
  // The group is read first, while the unit still exists.
  const QString groupe = plateforme::GroupeUnite(ANom);
  // The result of disable is not checked; only the removal of the unit decides the return value.
  Systemctl({QStringLiteral("disable"), ANom + Suffixe()});
  const bool supprime = plateforme::SupprimerUnite(ANom);
  if (!groupe.isEmpty()) plateforme::SupprimerCibleGroupeInutilisee(groupe);
  // daemon-reload runs whatever the removal gave, so the manager rereads its unit files.
  Systemctl({QStringLiteral("daemon-reload")});
  return supprime;
}

}  // namespace

bool TServiceControlManager::InstallerServiceNT(const TServiceNTVelmora& AService, QString* AErreur,
                                                QString* AAvertissement) {
  // Both outputs are cleared first, so a success leaves them empty and a failure holds only this
  // call's reason.
  if (AErreur) AErreur->clear();
  if (AAvertissement) AAvertissement->clear();
  const QString& nom = AService.FIdentifiant;
  if (AService.EstLance())
    return Echouer(nom, QStringLiteral("un programme lancé comme service n'installe pas de service"), AErreur);
  if (!plateforme::NomNouvelleUniteValide(nom)) return Echouer(nom, QStringLiteral("nom de service refusé"), AErreur);
  QString raison;
  plateforme::TypeDefinitionUnite d;
  d.Nom = nom;
  d.Titre = QLatin1String(PrefixeTitreServiceVelmora) + AService.FTitre;
  d.Descriptif = AService.FDescription;
  // An empty result means the executable was refused, and raison says why; nothing has been
  // written yet.
  d.Programme = plateforme::ProgrammeServiceAdmis(CheminExecutable(), &raison);
  if (d.Programme.isEmpty()) return Echouer(nom, raison, AErreur);
  d.Arguments = AService.ArgumentsLigneDeCommande();
  // -svc comes last, so the installed unit starts the program in service mode, where EstLance is
  // true.
  d.Arguments << QStringLiteral("-svc");
  // Everything is checked before anything is written: the text, and a name free of any unit.
  if (!plateforme::TexteUnite(d, &raison)) return Echouer(nom, raison, AErreur);
  QString trouve;
  // The name is checked with the .service suffix; trouve receives where the existing unit was
  // found and goes into the message.
  switch (plateforme::EtatNomUnite(nom + Suffixe(), &trouve)) {
    case plateforme::TypeNomUnite::Notre:
      return Echouer(nom, QStringLiteral("le service %1 est déjà installé (%2)").arg(nom, trouve), AErreur);
    case plateforme::TypeNomUnite::Systeme:
      return Echouer(nom, QStringLiteral("le nom %1 est déjà celui d'une unité du système (%2)").arg(nom, trouve), AErreur);
    case plateforme::TypeNomUnite::Libre:
      break;
  }
  // The group does not decide the result: without its target the service is installed alone.
  if (!AService.FNomGroupe.isEmpty()) {
    if (plateforme::AssurerCibleGroupe(AService.FNomGroupe, &raison)) {
      d.Groupe = AService.FNomGroupe;
    } else {
      const QString avertissement = QStringLiteral("groupe %1 non utilisé : %2").arg(AService.FNomGroupe, raison);
      qWarning("Service %s : %s", qUtf8Printable(nom), qUtf8Printable(avertissement));
      if (AAvertissement) *AAvertissement = avertissement;
    }
  }
  // A failed write also removes the group target made above, unless another unit uses it.
  if (!plateforme::EcrireUnite(d, &raison)) {
    if (!d.Groupe.isEmpty()) plateforme::SupprimerCibleGroupeInutilisee(d.Groupe);
    return Echouer(nom, raison, AErreur);
  }
  // Started automatically with the system, from the next start on.
  if (!Systemctl({QStringLiteral("daemon-reload")}) || !Systemctl({QStringLiteral("enable"), d.Nom + Suffixe()})) {
    // If reload or enable fails, the unit just written and its group target are removed again, so
    // a failed install leaves no unit of ours.
    SupprimerUniteEtGroupe(d.Nom);
    return Echouer(nom, QStringLiteral("systemctl n'a pas pu activer le service"), AErreur);
  }
  return true;
}

bool TServiceControlManager::DesinstallerServiceNT(const TServiceNTVelmora& AService, QString* AErreur) {
  return DesinstallerServiceNT(AService.FIdentifiant, AErreur);
}

bool TServiceControlManager::DesinstallerServiceNT(const QString& ANom, QString* AErreur) {
  if (AErreur) AErreur->clear();
  // Only a unit this program created is removed.
  if (!plateforme::UniteMarquee(ANom))
    return Echouer(ANom, QStringLiteral("aucun service %1 créé par ce programme n'est installé").arg(ANom), AErreur);
  // The failure message names the unit file's path, taken from CheminUnite.
  if (!SupprimerUniteEtGroupe(ANom))
    return Echouer(ANom, QStringLiteral("l'unité %1 n'a pas pu être supprimée").arg(plateforme::CheminUnite(ANom)), AErreur);
  return true;
}

// With an empty criterion and executable, any marked unit whose title carries the maker's prefix
// counts.
bool TServiceControlManager::IlExisteUnServiceVelmora() { return IlExisteUnServiceVelmora(QString(), QString()); }

bool TServiceControlManager::IlExisteUnServiceVelmora(const QString& ACritere, const QString& AExecutable) {
  QStringList noms, titres;
  // The lists are filled only to satisfy the signature; the result is whether anything matched.
  return ChercherServicesVelmora(noms, titres, AExecutable, ACritere);
}

bool TServiceControlManager::ChercherServicesVelmora(QStringList& ANoms, QStringList& ATitres,
                                                     const QString& AExecutable, const QString& ACritere) {
  bool trouve = false;
  const QString exe = AExecutable.toLower();
  // Only units marked as created by this program are candidates, and their Description key must
  // also begin with PrefixeTitreServiceVelmora.
  for (const QString& nom : plateforme::UnitesMarquees()) {
    const QString titre = plateforme::LireCleUnite(nom, QStringLiteral("Description"));
    if (!titre.startsWith(QLatin1String(PrefixeTitreServiceVelmora))) continue;
    if (!ACritere.isEmpty() && !titre.contains(ACritere, Qt::CaseSensitive)) continue;
    if (!exe.isEmpty()) {
      const QString programme = ProgrammeUnite(nom).toLower();
      // Both sides are lower-cased, so exe "/Opt/App" matches the program "/opt/app/bin/serveur";
      // the second test also accepts a program that begins with the executable in double quotes.
      if (!programme.startsWith(exe) && !programme.startsWith(QLatin1Char('"') + exe + QLatin1Char('"'))) continue;
    }
    ANoms << nom;
    ATitres << titre;
    trouve = true;
  }
  return trouve;
}

QString TServiceControlManager::LigneRapport(int AEtat, const QString& ATitre) {
  static const TypeChaineRessource* const Lignes[] = {
      &ServiceControlManager_RS_NTServiceEstSupprime,   &ServiceControlManager_RS_NTServiceEstArrete,
      &ServiceControlManager_RS_NTServiceDemarre,       &ServiceControlManager_RS_NTServiceSArrete,
      &ServiceControlManager_RS_NTServiceEstDemarre,    &ServiceControlManager_RS_NTServiceReDemarre,
      &ServiceControlManager_RS_NTServiceVaEtreSuspendu, &ServiceControlManager_RS_NTServiceEstSuspendu,
  };
  // The state is the index: 0 (not installed) gives the removed line, 1 the stopped line, 4 the
  // started line, up to 7 for paused; any other value, such as 9, uses the unknown-state line with
  // that number.
  if (AEtat < 0 || AEtat > 7) return Format(LireChaine(ServiceControlManager_RS_NTServiceEtatInconnu), ATitre, AEtat);
  return Format(LireChaine(*Lignes[AEtat]), ATitre);
}

bool TServiceControlManager::DesinstallerServicesVelmora(const QString& ACritere, QString& ARapport) {
  ARapport.clear();
  // Without a criterion every service of the maker would go: refused.
  if (ACritere.isEmpty()) return false;
  QStringList noms, titres, lignes;
  // When nothing is found, the result is false and the report stays empty.
  if (!ChercherServicesVelmora(noms, titres, QString(), ACritere)) return false;
  bool supprime = false;
  for (int i = 0; i < noms.size(); ++i) {
    // One successful removal is enough for true; services whose removal failed still get a report
    // line.
    if (SupprimerUniteEtGroupe(noms[i])) supprime = true;
    // The wait comes before the state is read; three services cost about three seconds at the
    // default of 1000 ms, and 0 skips the wait.
    if (DelaiApresSuppression > 0) QThread::msleep(ulong(DelaiApresSuppression));
    // A state of 0 gives the removed line; any other state shows that the manager still knows the
    // unit.
    lignes << LigneRapport(EtatDuServiceNT(noms[i]), titres[i]);
  }
  // Lines are joined with CR LF and no trailing separator, so one service gives a single line.
  ARapport = lignes.join(QStringLiteral("\r\n"));
  return supprime;
}

// State 0 means the manager does not know the unit; any other state, stopped included, counts as
// installed.
bool TServiceControlManager::ServiceNTEstInstalle(const QString& ANom) { return EtatDuServiceNT(ANom) != 0; }

int TServiceControlManager::EtatDuServiceNT(const QString& ANom) { return plateforme::EtatService(ANom); }

bool TServiceControlManager::StopperServiceNT(const QString& ANom) {
  // An invalid name is refused without calling systemctl.
  if (!plateforme::NomUniteValide(ANom)) return false;
  // --no-block returns once the stop job is queued, not once the service has stopped.
  return Systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), ANom + Suffixe()});
}
