// The epoll event dispatcher, installed by the tests' main as the application's: socket readiness,
// timers, posted events, nested loops and wake-ups, as the rest of the program relies on them.

#include "attente_essai.h"
#include "distributeur_evenements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using plateforme::TDistributeurEvenementsEpoll;

namespace {

TDistributeurEvenementsEpoll* Distributeur() {
  return dynamic_cast<TDistributeurEvenementsEpoll*>(QAbstractEventDispatcher::instance());
}

void Patienter(int ADelai) {
  QEventLoop boucle;
  QTimer::singleShot(ADelai, &boucle, &QEventLoop::quit);
  boucle.exec();
}

// Two connected descriptors, closed at the end.
struct TPaire {
  int Fd[2] = {-1, -1};
  explicit TPaire(bool ATcp = false) {
    if (!ATcp) {
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, Fd), 0);
      return;
    }
    // A TCP pair on loopback, for out-of-band data.
    const int ecoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t longueur = sizeof adresse;
    EXPECT_EQ(bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    EXPECT_EQ(listen(ecoute, 1), 0);
    EXPECT_EQ(getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &longueur), 0);
    Fd[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(Fd[0], reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    Fd[1] = accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    close(ecoute);
  }
  ~TPaire() {
    for (int fd : Fd)
      if (fd >= 0) close(fd);
  }
};

TEST(DistributeurEvenements, EstCeluiDeLApplication) { ASSERT_NE(Distributeur(), nullptr); }

TEST(DistributeurEvenements, LectureSignaleeQuandDesOctetsArriventEtPlusApresDesactivation) {
  TPaire paire;
  QSocketNotifier lecture(paire.Fd[1], QSocketNotifier::Read);
  int activations = 0;
  QByteArray lu;
  QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
    ++activations;
    char tampon[64];
    const ssize_t n = read(paire.Fd[1], tampon, sizeof tampon);
    if (n > 0) lu.append(tampon, static_cast<int>(n));
  });
  Patienter(20);
  EXPECT_EQ(activations, 0) << "nothing to read yet";
  ASSERT_EQ(write(paire.Fd[0], "abc", 3), 3);
  ASSERT_TRUE(Attendre([&] { return lu == "abc"; }));
  // Disabled: the bytes stay unread and nothing is signalled; enabled again: signalled.
  lecture.setEnabled(false);
  const int avant = activations;
  ASSERT_EQ(write(paire.Fd[0], "de", 2), 2);
  Patienter(30);
  EXPECT_EQ(activations, avant);
  lecture.setEnabled(true);
  ASSERT_TRUE(Attendre([&] { return lu == "abcde"; }));
}

TEST(DistributeurEvenements, EcritureLectureEtExceptionSurLeMemeDescripteur) {
  TPaire paire(true);
  ASSERT_GE(paire.Fd[1], 0);
  // Three notifiers on one descriptor: each is told of its own readiness only.
  QSocketNotifier lecture(paire.Fd[1], QSocketNotifier::Read);
  QSocketNotifier ecriture(paire.Fd[1], QSocketNotifier::Write);
  QSocketNotifier exception(paire.Fd[1], QSocketNotifier::Exception);
  int lectures = 0, ecritures = 0, exceptions = 0;
  QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
    ++lectures;
    lecture.setEnabled(false);
  });
  QObject::connect(&ecriture, &QSocketNotifier::activated, [&] {
    ++ecritures;
    ecriture.setEnabled(false);
  });
  QObject::connect(&exception, &QSocketNotifier::activated, [&] {
    ++exceptions;
    exception.setEnabled(false);
  });
  ASSERT_TRUE(Attendre([&] { return ecritures == 1; }));
  EXPECT_EQ(lectures, 0);
  EXPECT_EQ(exceptions, 0);
  // "a" in the stream, "b" urgent (out of band): both readiness kinds at once.
  ASSERT_EQ(send(paire.Fd[0], "ab", 2, MSG_OOB), 2);
  ASSERT_TRUE(Attendre([&] { return exceptions == 1 && lectures == 1; })) << exceptions << " " << lectures;
}

TEST(DistributeurEvenements, NotificateurDetruitParLeTraitementDUnAutre) {
  // Both descriptors ready in the same pass; the first handler destroys the other notifier and
  // closes its descriptor, whose number the next socket takes: no event reaches the new one.
  TPaire a, b;
  auto lectureA = std::make_unique<QSocketNotifier>(a.Fd[1], QSocketNotifier::Read);
  auto lectureB = std::make_unique<QSocketNotifier>(b.Fd[1], QSocketNotifier::Read);
  int activationsNouveau = 0, activations = 0;
  std::unique_ptr<TPaire> nouvelle;
  std::unique_ptr<QSocketNotifier> lectureNouvelle;
  auto traiter = [&] {
    ++activations;
    lectureA.reset();
    lectureB.reset();
    close(a.Fd[1]);
    close(b.Fd[1]);
    a.Fd[1] = b.Fd[1] = -1;
    nouvelle = std::make_unique<TPaire>();
    lectureNouvelle = std::make_unique<QSocketNotifier>(nouvelle->Fd[1], QSocketNotifier::Read);
    QObject::connect(lectureNouvelle.get(), &QSocketNotifier::activated, [&] { ++activationsNouveau; });
  };
  QObject::connect(lectureA.get(), &QSocketNotifier::activated, traiter);
  QObject::connect(lectureB.get(), &QSocketNotifier::activated, traiter);
  ASSERT_EQ(write(a.Fd[0], "x", 1), 1);
  ASSERT_EQ(write(b.Fd[0], "y", 1), 1);
  ASSERT_TRUE(Attendre([&] { return activations > 0; }));
  Patienter(30);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(activationsNouveau, 0);
  ASSERT_EQ(write(nouvelle->Fd[0], "z", 1), 1);
  EXPECT_TRUE(Attendre([&] { return activationsNouveau > 0; }));
}

TEST(DistributeurEvenements, Minuteurs) {
  struct Cas {
    const char* Nom;
    int Intervalle;
    bool UneFois;
    bool ArreteDansSonTraitement;
    int ActivationsAttendues;  // -1: at least 3 before it is stopped from outside
  };
  const Cas cas[] = {
      {"single shot", 20, true, false, 1},
      {"repeating", 10, false, false, -1},
      {"zero", 0, false, false, -1},
      {"zero single shot", 0, true, false, 1},
      {"stopped in its own handler", 10, false, true, 1},
      {"zero stopped in its own handler", 0, false, true, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    QTimer minuteur;
    minuteur.setInterval(c.Intervalle);
    minuteur.setSingleShot(c.UneFois);
    int activations = 0;
    QObject::connect(&minuteur, &QTimer::timeout, [&] {
      ++activations;
      if (c.ArreteDansSonTraitement) minuteur.stop();
    });
    QElapsedTimer chrono;
    chrono.start();
    minuteur.start();
    if (c.ActivationsAttendues < 0) {
      ASSERT_TRUE(Attendre([&] { return activations >= 3; }));
      EXPECT_GE(chrono.elapsed(), 2 * c.Intervalle);
      minuteur.stop();
      const int arrete = activations;
      Patienter(c.Intervalle + 30);
      EXPECT_EQ(activations, arrete);
    } else {
      ASSERT_TRUE(Attendre([&] { return activations >= 1; }));
      EXPECT_GE(chrono.elapsed(), c.Intervalle);
      Patienter(3 * c.Intervalle + 30);
      EXPECT_EQ(activations, c.ActivationsAttendues);
      EXPECT_FALSE(minuteur.isActive());
    }
  }
}

TEST(DistributeurEvenements, MinuteurZeroNAffamePasLesSockets) {
  // A zero timer fires once per pass: the loop still waits for nothing, but sockets get through.
  TPaire paire;
  QSocketNotifier lecture(paire.Fd[1], QSocketNotifier::Read);
  bool lu = false;
  QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
    char c;
    lu = read(paire.Fd[1], &c, 1) == 1;
  });
  QTimer zero;
  int tours = 0;
  QObject::connect(&zero, &QTimer::timeout, [&] { ++tours; });
  zero.start(0);
  ASSERT_EQ(write(paire.Fd[0], "x", 1), 1);
  ASSERT_TRUE(Attendre([&] { return lu && tours > 10; }));
}

TEST(DistributeurEvenements, MinuteursDeMemeEcheanceDansLOrdreEtUnArretParUnAutre) {
  // Many timers due together fire in the order they were started, each once; one of them stops a
  // later one of the same pass, which then does not fire.
  constexpr int Nombre = 2000;
  std::vector<int> ordre;
  std::vector<std::unique_ptr<QTimer>> minuteurs;
  for (int i = 0; i < Nombre; ++i) {
    auto minuteur = std::make_unique<QTimer>();
    minuteur->setSingleShot(true);
    minuteur->setTimerType(Qt::PreciseTimer);
    QTimer* brut = minuteur.get();
    QObject::connect(brut, &QTimer::timeout, [&ordre, &minuteurs, i] {
      ordre.push_back(i);
      if (i == 10) minuteurs[Nombre - 1]->stop();
    });
    minuteurs.push_back(std::move(minuteur));
  }
  for (auto& minuteur : minuteurs) minuteur->start(30);
  ASSERT_TRUE(Attendre([&] { return static_cast<int>(ordre.size()) >= Nombre - 1; }));
  Patienter(50);
  ASSERT_EQ(static_cast<int>(ordre.size()), Nombre - 1);
  for (int i = 0; i < Nombre - 1; ++i) ASSERT_EQ(ordre[i], i);
}

TEST(DistributeurEvenements, PrecisEtGrossier) {
  for (const Qt::TimerType type : {Qt::PreciseTimer, Qt::CoarseTimer}) {
    QElapsedTimer chrono;
    chrono.start();
    qint64 ecoule = -1;
    QTimer::singleShot(60, type, [&] { ecoule = chrono.elapsed(); });
    ASSERT_TRUE(Attendre([&] { return ecoule >= 0; }));
    // A precise timer never fires early; a coarse one at most 5 % early.
    EXPECT_GE(ecoule, type == Qt::PreciseTimer ? 60 : 57) << type;
  }
}

TEST(DistributeurEvenements, TempsRestantEtMinuteursDUnObjet) {
  QObject objet;
  const int id = objet.startTimer(1000, Qt::PreciseTimer);
  const int autre = objet.startTimer(5000, Qt::CoarseTimer);
  ASSERT_GT(id, 0);
  const int reste = Distributeur()->remainingTime(id);
  EXPECT_GT(reste, 900);
  EXPECT_LE(reste, 1000);
  const QList<QAbstractEventDispatcher::TimerInfo> infos = Distributeur()->registeredTimers(&objet);
  ASSERT_EQ(infos.size(), 2);
  objet.killTimer(id);
  EXPECT_EQ(Distributeur()->remainingTime(id), -1);
  ASSERT_EQ(Distributeur()->registeredTimers(&objet).size(), 1);
  EXPECT_EQ(Distributeur()->registeredTimers(&objet).front().timerId, autre);
  EXPECT_EQ(Distributeur()->registeredTimers(&objet).front().interval, 5000);
}

class TRecepteur : public QObject {
 public:
  std::vector<int> Recus;
  std::function<void(int)> Reaction;

 protected:
  bool event(QEvent* AEvenement) override {
    if (AEvenement->type() >= QEvent::User) {
      const int valeur = AEvenement->type() - QEvent::User;
      Recus.push_back(valeur);
      if (Reaction) Reaction(valeur);
      return true;
    }
    return QObject::event(AEvenement);
  }
};

TEST(DistributeurEvenements, EvenementsPostesEtDeleteLater) {
  TRecepteur recepteur;
  recepteur.Reaction = [&](int AValeur) {
    // An event posted by a handler arrives too, in a later pass.
    if (AValeur == 1) QCoreApplication::postEvent(&recepteur, new QEvent(QEvent::Type(QEvent::User + 3)));
  };
  QCoreApplication::postEvent(&recepteur, new QEvent(QEvent::Type(QEvent::User + 1)));
  QCoreApplication::postEvent(&recepteur, new QEvent(QEvent::Type(QEvent::User + 2)));
  EXPECT_TRUE(recepteur.Recus.empty());
  ASSERT_TRUE(Attendre([&] { return recepteur.Recus.size() == 3; }));
  EXPECT_EQ(recepteur.Recus, (std::vector<int>{1, 2, 3}));

  QPointer<QObject> condamne = new QObject;
  condamne->deleteLater();
  EXPECT_FALSE(condamne.isNull());
  // Run from the loop, as the program does.
  QEventLoop boucle;
  QTimer::singleShot(20, &boucle, &QEventLoop::quit);
  boucle.exec();
  EXPECT_TRUE(condamne.isNull());
}

TEST(DistributeurEvenements, UnPassageQuiAttendRendLaMainApresLesEvenementsPostesQuiLOntReveille) {
  // A caller that turns the loop one pass at a time (processEvents with WaitForMoreEvents) until
  // an answer comes from another thread: the pass woken by the post delivers it and returns, and
  // the next pass does not block for ever. Only the guard timer would end a blocked wait.
  TRecepteur recepteur;
  bool gardeFouDeclenche = false;
  QTimer gardeFou;
  gardeFou.setSingleShot(true);
  QObject::connect(&gardeFou, &QTimer::timeout, [&] { gardeFouDeclenche = true; });
  gardeFou.start(20000);
  std::thread autre([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QCoreApplication::postEvent(&recepteur, new QEvent(QEvent::Type(QEvent::User + 9)));
  });
  while (recepteur.Recus.empty() && !gardeFouDeclenche) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  autre.join();
  EXPECT_FALSE(gardeFouDeclenche);
  EXPECT_EQ(recepteur.Recus, std::vector<int>{9});
}

TEST(DistributeurEvenements, BoucleImbriqueeAvecDelai) {
  // From a timer's handler, a nested loop limited in time: the outer timers keep firing in it, and
  // it returns at its time limit.
  QTimer exterieur;
  int tours = 0;
  QObject::connect(&exterieur, &QTimer::timeout, [&] { ++tours; });
  exterieur.start(5);
  qint64 duree = -1;
  int toursDansLaBoucle = 0;
  QTimer::singleShot(0, [&] {
    QElapsedTimer chrono;
    chrono.start();
    const int avant = tours;
    QEventLoop imbriquee;
    QTimer::singleShot(100, &imbriquee, &QEventLoop::quit);
    imbriquee.exec();
    duree = chrono.elapsed();
    toursDansLaBoucle = tours - avant;
  });
  ASSERT_TRUE(Attendre([&] { return duree >= 0; }));
  EXPECT_GE(duree, 100);
  EXPECT_LT(duree, 5000);
  EXPECT_GE(toursDansLaBoucle, 3);
}

TEST(DistributeurEvenements, ReveilDepuisUnAutreThread) {
  // The loop waits with nothing due for a long time; another thread posts an event to it, then
  // stops it (QEventLoop::exit interrupts the wait). The pauses of the other thread only make it
  // likely that the loop is blocked when it is called; the outcome does not depend on them.
  QEventLoop boucle;
  QTimer gardeFou;
  bool gardeFouDeclenche = false;
  QObject::connect(&gardeFou, &QTimer::timeout, [&] {
    gardeFouDeclenche = true;
    boucle.quit();
  });
  gardeFou.start(20000);
  TRecepteur recepteur;
  std::atomic<bool> partir{false}, recu{false};
  recepteur.Reaction = [&](int) { recu = true; };
  std::thread autre([&] {
    while (!partir.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::postEvent(&recepteur, new QEvent(QEvent::Type(QEvent::User + 7)));
    while (!recu.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    boucle.exit(0);
  });
  QTimer::singleShot(0, [&] { partir = true; });
  boucle.exec();
  autre.join();
  EXPECT_FALSE(gardeFouDeclenche);
  EXPECT_EQ(recepteur.Recus, std::vector<int>{7});
}

}  // namespace
