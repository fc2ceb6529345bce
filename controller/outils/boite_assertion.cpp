#include "boite_assertion.h"

#include "journal_evenements.h"
#include "options_librairies.h"
#include "trace_simple.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

TypeAfficheurBoiteMessage& AfficheurBoiteAssertion() {
  static TypeAfficheurBoiteMessage a;
  return a;
}
std::function<bool()>& DetectionDebogueurAssertion() {
  static std::function<bool()> d;
  return d;
}
int GImbricationBoitesAssertion = 0;

bool DebogueurAttacheAssertion() {
  return DetectionDebogueurAssertion() ? DetectionDebogueurAssertion()() : DebogueurPresent();
}

int BoiteQtAssertion(const QString& ACaption, const QString& AText, uint32_t AFlags, const TypeNomsBoutons& ANoms) {
  QMessageBox boite;
  boite.setWindowTitle(ACaption);
  boite.setText(AText);
  switch (AFlags & 0xF0) {
    case 0x10: boite.setIcon(QMessageBox::Critical); break;
    case 0x20: boite.setIcon(QMessageBox::Question); break;
    case 0x30: boite.setIcon(QMessageBox::Warning); break;
    case 0x40: boite.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Bouton {
    int Id;
    QMessageBox::StandardButton Qt;
  };
  std::vector<Bouton> boutons;
  switch (AFlags & 0x0F) {
    case 1: boutons = {{IDOK_Boite, QMessageBox::Ok}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 2: boutons = {{IDABORT_Boite, QMessageBox::Abort}, {IDRETRY_Boite, QMessageBox::Retry}, {IDIGNORE_Boite, QMessageBox::Ignore}}; break;
    case 3: boutons = {{IDYES_Boite, QMessageBox::Yes}, {IDNO_Boite, QMessageBox::No}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 4: boutons = {{IDYES_Boite, QMessageBox::Yes}, {IDNO_Boite, QMessageBox::No}}; break;
    case 5: boutons = {{IDRETRY_Boite, QMessageBox::Retry}, {IDCANCEL_Boite, QMessageBox::Cancel}}; break;
    case 6: boutons = {{IDCANCEL_Boite, QMessageBox::Cancel}, {IDTRYAGAIN_Boite, QMessageBox::Retry}, {IDCONTINUE_Boite, QMessageBox::Ignore}}; break;
    default: boutons = {{IDOK_Boite, QMessageBox::Ok}}; break;
  }
  for (const Bouton& b : boutons) {
    QAbstractButton* bouton = boite.addButton(b.Qt);
    // Identifiers the box does not have are skipped; an empty text keeps the standard caption.
    if (!ANoms.Nom[std::size_t(b.Id - 1)].isEmpty()) bouton->setText(ANoms.Nom[std::size_t(b.Id - 1)]);
  }
  boite.exec();
  QAbstractButton* presse = boite.clickedButton();
  for (const Bouton& b : boutons)
    if (presse == boite.button(b.Qt)) return b.Id;
  return IDCANCEL_Boite;
}

}  // namespace

std::vector<int64_t> ListerThreadsProcessus(bool AInclureCourant) {
  std::vector<int64_t> r;
  const int64_t courant = int64_t(::syscall(SYS_gettid));
  const QStringList taches = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& t : taches) {
    bool ok = false;
    const int64_t id = t.toLongLong(&ok);
    if (ok && (AInclureCourant || id != courant)) r.push_back(id);
  }
  return r;
}

namespace {

// The suspension of the other threads. Everything the signal handler touches is a lock-free atomic
// word and the futex and gettid system calls: nothing else is safe in a handler that may interrupt
// a thread anywhere (inside malloc, holding a lock).
static_assert(std::atomic<int32_t>::is_always_lock_free);
// 1 while the threads are to stay stopped: the futex they wait on.
std::atomic<int32_t> GSuspensionDemandee{0};
// The slots the handlers took since the suspension began, how many of them are written (the futex
// the suspending thread waits on), and how many handlers are still running.
std::atomic<int32_t> GRangsPris{0};
std::atomic<int32_t> GThreadsArretes{0};
std::atomic<int32_t> GThreadsDansAttente{0};
// The threads that stopped, each written by its own handler into the slot it took.
constexpr int32_t NombreMaxThreadsSuspendus = 4096;
std::atomic<int64_t> GIdentsArretes[NombreMaxThreadsSuspendus];
// The limit of every wait for the other threads (a thread that blocks the signal never answers).
constexpr auto DelaiMaxSuspension = std::chrono::seconds(5);

int SignalSuspension() { return SIGRTMIN + 4; }

long Futex(std::atomic<int32_t>* AMot, int AOperation, int32_t AValeur, const timespec* ADelai) {
  return ::syscall(SYS_futex, reinterpret_cast<int32_t*>(AMot), AOperation, AValeur, ADelai, nullptr, 0);
}

void GestionnaireSuspension(int) {
  const int erreur = errno;
  GThreadsDansAttente.fetch_add(1);
  const int32_t rang = GRangsPris.fetch_add(1);
  if (rang < NombreMaxThreadsSuspendus) GIdentsArretes[rang].store(int64_t(::syscall(SYS_gettid)));
  GThreadsArretes.fetch_add(1);
  Futex(&GThreadsArretes, FUTEX_WAKE_PRIVATE, 1, nullptr);
  while (GSuspensionDemandee.load() != 0) Futex(&GSuspensionDemandee, FUTEX_WAIT_PRIVATE, 1, nullptr);
  GThreadsDansAttente.fetch_sub(1);
  Futex(&GThreadsDansAttente, FUTEX_WAKE_PRIVATE, 1, nullptr);
  errno = erreur;
}

bool InstallerGestionnaireSuspension() {
  static const bool installe = [] {
    struct sigaction action {};
    action.sa_handler = &GestionnaireSuspension;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SignalSuspension(), &action, nullptr) == 0;
  }();
  return installe;
}

// Waits, within the limit, until APret answers true; the futex word is watched for changes.
template <class Pret>
bool AttendreMot(std::atomic<int32_t>& AMot, Pret APret) {
  const auto fin = std::chrono::steady_clock::now() + DelaiMaxSuspension;
  for (;;) {
    const int32_t valeur = AMot.load();
    if (APret()) return true;
    const auto reste = fin - std::chrono::steady_clock::now();
    if (reste <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(reste).count();
    timespec delai{time_t(ns / 1000000000), long(ns % 1000000000)};
    Futex(&AMot, FUTEX_WAIT_PRIVATE, valeur, &delai);
  }
}

QByteArray NomThread(int64_t AIdent) {
  QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(AIdent));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed();
}

// The watch over the thread that suspended the others. A thread may have been stopped while it held
// a lock the box's thread needs next (the posted events of the main thread, the memory allocator,
// the journal): the box's thread then waits on it for ever, and the whole program with it. The
// watch sees it waiting in a futex for a whole second while the others are stopped and lets them
// all go on (the box then runs beside them). It runs on a thread of its own, made before the
// suspension and never suspended, and touches only atomics and system calls while it watches.
class TSurveillanceSuspension {
 public:
  explicit TSurveillanceSuspension(int64_t ASuspendeur) {
    std::snprintf(FChemin, sizeof FChemin, "/proc/self/task/%lld/syscall", static_cast<long long>(ASuspendeur));
    FFil = std::thread([this] {
      FIdent.store(int64_t(::syscall(SYS_gettid)));
      FPret.store(1);
      Futex(&FPret, FUTEX_WAKE_PRIVATE, 1, nullptr);
      Surveiller();
    });
    while (FPret.load() == 0) Futex(&FPret, FUTEX_WAIT_PRIVATE, 0, nullptr);
  }
  ~TSurveillanceSuspension() {
    FEtat.store(Fin);
    Futex(&FEtat, FUTEX_WAKE_PRIVATE, 1, nullptr);
    FFil.join();
  }
  int64_t Ident() const { return FIdent.load(); }
  // From now on, a wait on a lock is watched (the suspension's own waits are over).
  void Armer() {
    FEtat.store(Arme);
    Futex(&FEtat, FUTEX_WAKE_PRIVATE, 1, nullptr);
  }

 private:
  static constexpr int32_t Attente = 0, Arme = 1, Fin = 2;
  // Samples every 50 ms; 20 in a row in a futex make the second.
  static constexpr long PeriodeNs = 50'000'000;
  static constexpr int EchantillonsBloque = 20;

  // Whether the watched thread waits in a futex now (a stack buffer: no allocation here).
  bool DansUnFutex() const {
    const int fd = ::open(FChemin, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char texte[32] = {};
    const ssize_t n = ::read(fd, texte, sizeof texte - 1);
    ::close(fd);
    if (n <= 0 || texte[0] < '0' || texte[0] > '9') return false;
    long numero = 0;
    for (ssize_t i = 0; i < n && texte[i] >= '0' && texte[i] <= '9'; ++i) numero = numero * 10 + (texte[i] - '0');
    return numero == long(SYS_futex);
  }
  void Surveiller() {
    int bloque = 0;
    for (;;) {
      const int32_t etat = FEtat.load();
      if (etat == Fin) return;
      timespec periode{0, PeriodeNs};
      Futex(&FEtat, FUTEX_WAIT_PRIVATE, etat, etat == Arme ? &periode : nullptr);
      if (FEtat.load() != Arme) continue;
      bloque = DansUnFutex() ? bloque + 1 : 0;
      if (bloque < EchantillonsBloque || GSuspensionDemandee.load() == 0) continue;
      GSuspensionDemandee.store(0);
      Futex(&GSuspensionDemandee, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr);
      return;
    }
  }

  char FChemin[64] = {};
  std::thread FFil;
  std::atomic<int64_t> FIdent{0};
  std::atomic<int32_t> FPret{0};
  std::atomic<int32_t> FEtat{Attente};
};

// The watch of the suspension in force (the suspending thread's only).
std::unique_ptr<TSurveillanceSuspension> GSurveillance;

}  // namespace

std::vector<int64_t> SuspendreAutresThreads() {
  if (GImbricationBoitesAssertion > 0 || GSurveillance || GSuspensionDemandee.load() != 0 ||
      GThreadsDansAttente.load() != 0)
    return {};
  if (!InstallerGestionnaireSuspension()) return {};
  try {
    GSurveillance = std::make_unique<TSurveillanceSuspension>(int64_t(::syscall(SYS_gettid)));
  } catch (const std::exception&) {
    // No thread for the watch: no suspension either.
    return {};
  }
  GRangsPris.store(0);
  GThreadsArretes.store(0);
  GSuspensionDemandee.store(1);
  const pid_t processus = ::getpid();
  int32_t envoyes = 0;
  for (const int64_t ident : ListerThreadsProcessus(false)) {
    if (ident == GSurveillance->Ident() || NomThread(ident) == NomThreadEvenementsFenetres) continue;
    if (envoyes >= NombreMaxThreadsSuspendus) break;
    if (::syscall(SYS_tgkill, processus, pid_t(ident), SignalSuspension()) == 0) ++envoyes;
  }
  // Every thread signalled has stopped, and every slot taken is written.
  AttendreMot(GThreadsArretes, [&] {
    const int32_t arretes = GThreadsArretes.load();
    return arretes >= envoyes && arretes == GRangsPris.load();
  });
  std::vector<int64_t> arretes;
  const int32_t n = std::min(GThreadsArretes.load(), NombreMaxThreadsSuspendus);
  for (int32_t i = 0; i < n; ++i) arretes.push_back(GIdentsArretes[i].load());
  if (arretes.empty()) {
    ReprendreThreads({0});
    return arretes;
  }
  GSurveillance->Armer();
  return arretes;
}

void ReprendreThreads(const std::vector<int64_t>& AThreads) {
  if (AThreads.empty() || !GSurveillance) return;
  // The watch ends first: the waits below are the suspension's own.
  GSurveillance.reset();
  GSuspensionDemandee.store(0);
  Futex(&GSuspensionDemandee, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr);
  // Every handler has left before another suspension may begin (a signal still on its way is
  // caught too: it finds nothing to wait for).
  AttendreMot(GThreadsDansAttente, [] { return GThreadsDansAttente.load() == 0; });
}

void DefinirAfficheurBoiteMessage(TypeAfficheurBoiteMessage AAfficheur) { AfficheurBoiteAssertion() = std::move(AAfficheur); }
void DefinirDetectionDebogueur(std::function<bool()> ADetection) { DetectionDebogueurAssertion() = std::move(ADetection); }

int MessageBoxBoutonsRenommes(const QString& ACaption, const QString& AText, uint32_t AFlags,
                              const TypeNomsBoutons& ANoms) {
  const std::vector<int64_t> threads = SuspendreAutresThreads();
  struct Reprise {
    const std::vector<int64_t>& T;
    ~Reprise() { ReprendreThreads(T); }
  } reprise{threads};
  if (AfficheurBoiteAssertion()) return AfficheurBoiteAssertion()(ACaption, AText, AFlags, ANoms);
  return BoiteQtAssertion(ACaption, AText, AFlags, ANoms);
}

int MessageBoxSuspendue(const QString& ACaption, const QString& AText, uint32_t AFlags) {
  return MessageBoxBoutonsRenommes(ACaption, AText, AFlags, TypeNomsBoutons());
}

int AfficherBoiteAssertion(const QString& ACaption, const QString& AText, const QString& AConfirmation) {
  const std::vector<int64_t> threads = GImbricationBoitesAssertion > 0 ? std::vector<int64_t>() : SuspendreAutresThreads();
  ++GImbricationBoitesAssertion;
  struct Fin {
    const std::vector<int64_t>& T;
    ~Fin() {
      --GImbricationBoitesAssertion;
      ReprendreThreads(T);
    }
  } fin{threads};
  TypeNomsBoutons noms;
  noms.Nom[IDYES_Boite - 1] = QStringLiteral("Arrêter (INT3)");
  noms.Nom[IDNO_Boite - 1] = QStringLiteral("Continuer");
  noms.Nom[IDCANCEL_Boite - 1] = QStringLiteral("Tjs ignorer");
  for (;;) {
    const int reponse = MessageBoxBoutonsRenommes(ACaption, AText, 19, noms);
    if (reponse == IDNO_Boite) return 0;
    if (reponse == IDYES_Boite) {
      if (DebogueurAttacheAssertion()) return 1;
      MessageBoxSuspendue(QStringLiteral("Opération impossible"),
                          QStringLiteral("Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus "
                                         "actuel.\r\n\r\n") +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" (") +
                              QString::number(QCoreApplication::applicationPid()) + QLatin1Char(')'),
                          16);
      continue;
    }
    // Cancel (or the box closed): confirm ignoring the assertion.
    const int confirmation = MessageBoxSuspendue(
        QStringLiteral("Confirmation"),
        AConfirmation + QStringLiteral("\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"), 36);
    if (confirmation == IDYES_Boite) return 2;
  }
}

namespace {
int AssertionSansBoite(const QString& ATitre, const QString& ATexte) {
  // What the assertion says may hold a name or a peer's text: no control character of it reaches
  // the terminal.
  std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(TexteSortieErreur(ATitre)), qUtf8Printable(TexteSortieErreur(ATexte)));
  // The journal belongs to the main thread; elsewhere the standard error alone carries it. It goes
  // to a category the journal declares (it would drop the event of another).
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
    JournaliserDesQuePossible(CategorieJournal::Application(), LireChaine(PrioriteErreur), ATitre, ATexte);
  return 0;
}
}  // namespace

void InstallerBoiteAssertion(bool AModeGraphique) {
  DefinirBoiteAssertion([AModeGraphique](const QString& ATitre, const QString& ATexte, const QString& AQuestion) {
    const bool filPrincipal = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (AModeGraphique && filPrincipal && qobject_cast<QApplication*>(QCoreApplication::instance()))
      return AfficherBoiteAssertion(ATitre, ATexte, AQuestion);
    return AssertionSansBoite(ATitre, ATexte);
  });
}
