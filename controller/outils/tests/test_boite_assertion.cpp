#include "boite_assertion.h"

#include "attente_essai.h"
#include "ui/tests/serveur_x_essai.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TBoitesScriptees {
  std::deque<int> Reponses;
  QStringList Titres;
  QStringList Textes;
  std::vector<uint32_t> Drapeaux;
  TBoitesScriptees() {
    DefinirAfficheurBoiteMessage([this](const QString& c, const QString& t, uint32_t f, const TypeNomsBoutons&) {
      Titres << c;
      Textes << t;
      Drapeaux.push_back(f);
      const int r = Reponses.front();
      Reponses.pop_front();
      return r;
    });
  }
  ~TBoitesScriptees() {
    DefinirAfficheurBoiteMessage({});
    DefinirDetectionDebogueur({});
  }
};

TEST(BoiteAssertion, ParcoursDesReponses) {
  struct Cas {
    std::deque<int> Reponses;
    bool Debogueur;
    int Attendu;
    int Boites;
  } cas[] = {
      {{IDNO_Boite}, false, 0, 1},
      {{IDCANCEL_Boite, IDNO_Boite, IDCANCEL_Boite, IDYES_Boite}, false, 2, 4},
      {{IDYES_Boite}, true, 1, 1},
      {{IDYES_Boite, IDOK_Boite, IDNO_Boite}, false, 0, 3},
  };
  for (const Cas& c : cas) {
    TBoitesScriptees b;
    b.Reponses = c.Reponses;
    DefinirDetectionDebogueur([&] { return c.Debogueur; });
    EXPECT_EQ(AfficherBoiteAssertion(QStringLiteral("Assertion non valide : x"), QStringLiteral("t"), QStringLiteral("q")),
              c.Attendu);
    EXPECT_EQ(b.Titres.size(), c.Boites);
    EXPECT_EQ(b.Drapeaux[0], 19u);
    if (c.Reponses.front() == IDCANCEL_Boite) {
      EXPECT_EQ(b.Titres[1], QStringLiteral("Confirmation"));
      EXPECT_EQ(b.Textes[1], QStringLiteral("q\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"));
      EXPECT_EQ(b.Drapeaux[1], 36u);
    }
    if (c.Attendu == 0 && c.Boites == 3) {
      EXPECT_EQ(b.Titres[1], QStringLiteral("Opération impossible"));
      EXPECT_TRUE(b.Textes[1].endsWith(QStringLiteral(" (") + QString::number(QCoreApplication::applicationPid()) +
                                       QLatin1Char(')')));
      EXPECT_TRUE(b.Textes[1].startsWith(QStringLiteral("Aucun débugger n'a été détecté.\r\n")));
    }
  }
}

// Threads that count as long as they run, under a name of the test's choosing.
struct TOuvriers {
  static constexpr int Nombre = 3;
  std::atomic<bool> Fin{false};
  std::atomic<int64_t> Compteurs[Nombre] = {};
  std::atomic<int64_t> Idents[Nombre] = {};
  std::vector<std::thread> Fils;
  explicit TOuvriers(const char* ANom = "ouvrier") {
    for (int i = 0; i < Nombre; ++i)
      Fils.emplace_back([this, i, ANom] {
        pthread_setname_np(pthread_self(), ANom);
        Idents[i] = int64_t(::syscall(SYS_gettid));
        while (!Fin.load()) Compteurs[i].fetch_add(1);
      });
    EXPECT_TRUE(Attendre([this] {
      return std::all_of(std::begin(Idents), std::end(Idents), [](const auto& AIdent) { return AIdent.load() != 0; });
    }));
  }
  ~TOuvriers() {
    Fin = true;
    for (std::thread& f : Fils) f.join();
  }
  // Whether every one counts on from the values given.
  bool Avancent(const std::vector<int64_t>& ADepuis) const {
    for (int i = 0; i < Nombre; ++i)
      if (Compteurs[i].load() <= ADepuis[std::size_t(i)]) return false;
    return true;
  }
  std::vector<int64_t> Valeurs() const {
    std::vector<int64_t> r;
    for (const auto& c : Compteurs) r.push_back(c.load());
    return r;
  }
};

// The system call a thread of this process waits in, from /proc; -1 when it runs its own code.
long AppelSystemeEnCours(int64_t AIdent) {
  QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(AIdent));
  if (!f.open(QIODevice::ReadOnly)) return -2;
  const QByteArray texte = f.readAll().trimmed();
  if (texte.startsWith("running")) return -1;
  return texte.split(' ').value(0).toLong();
}

// Each worker is among the threads stopped, waits in the suspension's futex (a handler may still
// be on its last instructions before the wait when the suspension answers) and counts no more.
void VerifierArretes(const TOuvriers& AOuvriers, const std::vector<int64_t>& AArretes) {
  const std::vector<int64_t> avant = AOuvriers.Valeurs();
  for (int i = 0; i < TOuvriers::Nombre; ++i) {
    const int64_t ident = AOuvriers.Idents[i].load();
    EXPECT_NE(std::find(AArretes.begin(), AArretes.end(), ident), AArretes.end()) << ident;
    EXPECT_TRUE(Attendre([ident] { return AppelSystemeEnCours(ident) == long(SYS_futex); })) << ident;
  }
  EXPECT_EQ(AOuvriers.Valeurs(), avant);
}

TEST(BoiteAssertion, ThreadsDuProcessus) {
  const auto avec = ListerThreadsProcessus(true);
  const auto sans = ListerThreadsProcessus(false);
  EXPECT_EQ(avec.size(), sans.size() + 1);
  EXPECT_EQ(std::count(avec.begin(), avec.end(), int64_t(::syscall(SYS_gettid))), 1);
  EXPECT_EQ(std::count(sans.begin(), sans.end(), int64_t(::syscall(SYS_gettid))), 0);
}

// Every other thread stops where it is, a second suspension meanwhile does nothing, and all go on
// once resumed.
TEST(BoiteAssertion, AutresThreadsSuspendusPuisRepris) {
  TOuvriers ouvriers;
  const std::vector<int64_t> arretes = SuspendreAutresThreads();
  VerifierArretes(ouvriers, arretes);
  // All but the suspension's own watch.
  EXPECT_EQ(arretes.size() + 1, ListerThreadsProcessus(false).size());
  EXPECT_TRUE(SuspendreAutresThreads().empty());
  const std::vector<int64_t> fige = ouvriers.Valeurs();
  ReprendreThreads(arretes);
  EXPECT_TRUE(Attendre([&] { return ouvriers.Avancent(fige); }));
  // And again: the suspension can be made any number of times.
  const std::vector<int64_t> encore = SuspendreAutresThreads();
  VerifierArretes(ouvriers, encore);
  const std::vector<int64_t> fige2 = ouvriers.Valeurs();
  ReprendreThreads(encore);
  EXPECT_TRUE(Attendre([&] { return ouvriers.Avancent(fige2); }));
}

// The window system's event thread, through which the box is drawn and answered, runs on.
TEST(BoiteAssertion, ThreadDesEvenementsFenetresNonSuspendu) {
  TOuvriers evenements(NomThreadEvenementsFenetres);
  TOuvriers autres;
  const std::vector<int64_t> arretes = SuspendreAutresThreads();
  VerifierArretes(autres, arretes);
  const std::vector<int64_t> depuis = evenements.Valeurs();
  const bool avancent = Attendre([&] { return evenements.Avancent(depuis); });
  ReprendreThreads(arretes);
  EXPECT_TRUE(avancent);
  for (const auto& ident : evenements.Idents)
    EXPECT_EQ(std::find(arretes.begin(), arretes.end(), ident.load()), arretes.end());
}

// While the assertion box and the boxes it opens are shown, the other threads stay stopped; they
// go on once it is closed.
TEST(BoiteAssertion, BoiteOuverteSuspendLesAutresThreads) {
  TOuvriers ouvriers;
  std::vector<int64_t> arretes;
  for (const int64_t t : ListerThreadsProcessus(false)) arretes.push_back(t);
  int boites = 0;
  DefinirAfficheurBoiteMessage([&](const QString&, const QString&, uint32_t, const TypeNomsBoutons&) {
    ++boites;
    VerifierArretes(ouvriers, arretes);
    // The assertion box, then its confirmation, then the box again: continue.
    return boites == 1 ? IDCANCEL_Boite : boites == 2 ? IDNO_Boite : IDNO_Boite;
  });
  EXPECT_EQ(AfficherBoiteAssertion(QStringLiteral("Assertion"), QStringLiteral("x"), QStringLiteral("?")), 0);
  DefinirAfficheurBoiteMessage(nullptr);
  EXPECT_EQ(boites, 3);
  const std::vector<int64_t> fige = ouvriers.Valeurs();
  EXPECT_TRUE(Attendre([&] { return ouvriers.Avancent(fige); }));
}

// A thread may be stopped while it holds a lock that the box's thread needs next (the lock of the
// main thread's posted events, which the box's own loop takes first, the memory allocator's, the
// journal's): the box would wait for ever, and the program with it. The threads are let go
// instead, and every box is answered. The worker spends nearly all its time under its lock, so
// that the suspension finds it there.
TEST(BoiteAssertion, UnThreadArreteSousUnVerrouNeBloqueJamaisLaBoite) {
  std::mutex verrou;
  std::atomic<bool> fin{false};
  std::atomic<int64_t> tours{0};
  std::thread fil([&] {
    while (!fin.load()) {
      {
        std::lock_guard<std::mutex> garde(verrou);
        ++tours;
        const auto jusqua = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (std::chrono::steady_clock::now() < jusqua) {
        }
      }
      std::this_thread::yield();
    }
  });
  int boites = 0;
  DefinirAfficheurBoiteMessage([&](const QString&, const QString&, uint32_t, const TypeNomsBoutons&) {
    ++boites;
    std::lock_guard<std::mutex> garde(verrou);
    return IDNO_Boite;
  });
  constexpr int Essais = 3;
  for (int essai = 0; essai < Essais; ++essai) {
    // The worker is at work again before the next box.
    const int64_t depuis = tours.load();
    while (tours.load() < depuis + 5) std::this_thread::yield();
    EXPECT_EQ(AfficherBoiteAssertion(QStringLiteral("Assertion"), QStringLiteral("x"), QStringLiteral("?")), 0);
  }
  DefinirAfficheurBoiteMessage(nullptr);
  fin = true;
  fil.join();
  EXPECT_EQ(boites, Essais);
}

// With no other thread, nothing is suspended.
TEST(BoiteAssertion, ProcessusAUnSeulThreadNeSuspendRien) {
  if (!ListerThreadsProcessus(false).empty()) {
    // The test process has threads of its own: the rule is checked in a child that has none.
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0) ::_exit(SuspendreAutresThreads().empty() && ListerThreadsProcessus(false).empty() ? 0 : 1);
    int etat = 0;
    ASSERT_EQ(::waitpid(fils, &etat, 0), fils);
    EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);
    return;
  }
  EXPECT_TRUE(SuspendreAutresThreads().empty());
}

TEST(BoiteAssertion, VraieBoiteAvecTextesRenommes) {
  // The real box: renamed buttons, unknown identifiers skipped, the pressed one answered; while it
  // is shown and answered, the other threads wait.
  TOuvriers ouvriers;
  QStringList textes;
  bool vue = false;
  std::function<void()> repondre;
  repondre = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* boite = qobject_cast<QMessageBox*>(w); boite && boite->isVisible()) {
        vue = true;
        VerifierArretes(ouvriers, ListerThreadsProcessus(false));
        for (QAbstractButton* b : boite->buttons()) textes << b->text();
        for (QAbstractButton* b : boite->buttons())
          if (b->text() == QStringLiteral("Continuer")) b->click();
        return;
      }
    QTimer::singleShot(10, repondre);
  };
  QTimer::singleShot(0, repondre);
  TypeNomsBoutons noms;
  noms.Nom[IDYES_Boite - 1] = QStringLiteral("Arrêter (INT3)");
  noms.Nom[IDNO_Boite - 1] = QStringLiteral("Continuer");
  noms.Nom[IDHELP_Boite - 1] = QStringLiteral("absent");
  EXPECT_EQ(MessageBoxBoutonsRenommes(QStringLiteral("t"), QStringLiteral("x"), 19, noms), IDNO_Boite);
  EXPECT_TRUE(vue);
  EXPECT_TRUE(textes.contains(QStringLiteral("Arrêter (INT3)")));
  EXPECT_FALSE(textes.contains(QStringLiteral("absent")));
  EXPECT_EQ(textes.size(), 3);
  const std::vector<int64_t> fige = ouvriers.Valeurs();
  EXPECT_TRUE(Attendre([&] { return ouvriers.Avancent(fige); }));
}

// The same real box on a private X server: the box is drawn and answered through the window
// system's event thread, which runs on while every other thread waits.
TEST(BoiteAssertion, VraieBoiteSurServeurXPrive) {
  ServeurXEssai serveur;
  ASSERT_TRUE(serveur.Pret()) << serveur.Erreur().toStdString();
  QProcessEnvironment env = serveur.Environnement();
  env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
  QProcess enfant;
  enfant.setProcessEnvironment(env);
  enfant.setProcessChannelMode(QProcess::MergedChannels);
  enfant.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BoiteAssertion.VraieBoiteAvecTextesRenommes"),
                                                         QStringLiteral("-platform"), QStringLiteral("xcb")});
  ASSERT_TRUE(enfant.waitForFinished(120000));
  const QString journal = QString::fromUtf8(enfant.readAll());
  ASSERT_EQ(enfant.exitCode(), 0) << journal.toStdString();
  EXPECT_TRUE(journal.contains(QStringLiteral("[  PASSED  ] 1 test"))) << journal.toStdString();
}

}  // namespace

#include "options_librairies.h"

namespace {

TEST(BoiteAssertion, SansBoiteEnModeService) {
  const TypeOptionAssert avant = OptionsLibrairies().assertions.asm_int_3;
  OptionsLibrairies().assertions.asm_int_3 = cAssertDialogue;
  const bool installe = IntercepteurAssertionInstalle();
  if (!installe) InstallerIntercepteurAssertion();
  int boites = 0;
  DefinirAfficheurBoiteMessage([&](const QString&, const QString&, uint32_t, const TypeNomsBoutons&) {
    ++boites;
    return int(IDNO_Boite);
  });
  InstallerBoiteAssertion(false);
  ORB_ASSERT(false, QStringLiteral("mode service"));
  EXPECT_EQ(boites, 0);
  // In the graphical program on its main thread the box shows.
  InstallerBoiteAssertion(true);
  ORB_ASSERT(false, QStringLiteral("mode graphique"));
  EXPECT_EQ(boites, 1);
  // Off the main thread it does not.
  std::thread([] { ORB_ASSERT(false, QStringLiteral("autre fil")); }).join();
  EXPECT_EQ(boites, 1);
  DefinirBoiteAssertion({});
  DefinirAfficheurBoiteMessage({});
  if (!installe) RetirerIntercepteurAssertion();
  OptionsLibrairies().assertions.asm_int_3 = avant;
}

}  // namespace
