// Processor time used by the wait windows while they are open: the wait screen waiting for its
// reader (TerminerEtAttendre) and the wait window with its indeterminate gauge moving, each for 5 s,
// beside a floor measured in the same run: an idle event loop for the same 5 s. Prints the share of
// one core each takes and its difference from the floor; the aim is under 2 % of a core.
//
// Then what keeping the gauge moving costs a task of the main thread: the same fixed work (a loop
// that asks its window whether to stop every 0.1 us, then every 10 us, as an import asks per
// line) without window (the floor), then under a wait window whose hooks move and paint the gauge:
// processor times, their ratio to the floor and the gauge's frames per second. On a busy machine
// the other processes move these ratios by tens of percent either way; the last two lines measure
// the same costs one by one on the main thread's own clock: one frame (the gauge moved and
// painted, the window system answered) and one call that does not animate.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_attente_cpu [secondes]

#include "attente_fiche.h"
#include "attente_patience.h"
#include "jauge_infinie.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"
#include "module_ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double TempsProcesseur() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of the calling thread, to the nanosecond.
double TempsFil() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The share of one core used while AAttente runs for ASecondes of wall time.
double PartCoeur(double ASecondes, const std::function<void(int AMillisecondes)>& AAttente) {
  const auto debut = std::chrono::steady_clock::now();
  const double cpu = TempsProcesseur();
  AAttente(int(ASecondes * 1000));
  const double mur = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  return (TempsProcesseur() - cpu) / mur;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleGraphique();
  EnregistrerModuleUI();
  const double secondes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 5.0;

  const double plancher = PartCoeur(secondes, [](int AMs) {
    QEventLoop boucle;
    QTimer::singleShot(AMs, &boucle, &QEventLoop::quit);
    boucle.exec();
  });

  const double fiche = PartCoeur(secondes, [](int AMs) {
    TVmFichePatience* f = CreerFichePatienceFenetre(nullptr, QStringLiteral("Patientez"), QStringLiteral("Traitement"),
                                                    false, false, true, false);
    f->show();
    f->AjouterTrace(QStringLiteral("Résultat\r\n"));
    QTimer::singleShot(AMs, f, [f] { f->close(); });
    f->TerminerEtAttendre();
    delete f;
  });

  const double jauge = PartCoeur(secondes, [](int AMs) {
    TRef<IProgression> p = CreerFenetreAttente(QStringLiteral("Traitement en cours ..."), opJaugeInfinie, true);
    QEventLoop boucle;
    QTimer::singleShot(AMs, &boucle, &QEventLoop::quit);
    boucle.exec();
    p = nullptr;
  });

  // The task's work, fixed: about a third of the given seconds of busy work, split in steps that each ask
  // the window whether to stop (through IProgression, as the tasks do): a step of about 0.1 us
  // (far more often than any task asks) and one of about 10 us (an import asks once per line).
  struct TMesureTache {
    int Iterations = 0;
    int Repetitions = 1;
    double Seul = 0, AvecFenetre = 0;  // processor seconds
    double Mur = 0;                     // wall seconds under the window, all rounds
    int Images = 0;                     // frames of the gauge, all rounds
  };
  std::vector<TMesureTache> mesures(2);
  mesures[0].Iterations = 200;
  mesures[1].Iterations = 20000;
  constexpr int Etapes = 200000;
  volatile uint64_t somme = 0;
  for (TMesureTache& m : mesures) {
    const int iterations = m.Iterations;
    const auto etape = [&somme, iterations] {
      for (int i = 0; i < iterations; ++i) somme = somme + uint64_t(i) * 2654435761u;
    };
    const int etapes = Etapes * 200 / iterations;
    // Calibrated so that the work alone lasts about the given time.
    {
      const auto debut = std::chrono::steady_clock::now();
      for (int e = 0; e < etapes; ++e) etape();
      const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
      m.Repetitions = std::max(1, int(secondes / 3 / std::max(duree, 1e-3)));
    }
    // Processor time, less sensitive than wall time to the other processes of the machine; the
    // least of three rounds, each alternating the two.
    const auto travail = [&](IProgression* AProgression) {
      const double debut = TempsProcesseur();
      for (int r = 0; r < m.Repetitions; ++r)
        for (int e = 0; e < etapes; ++e) {
          etape();
          if (AProgression) (void)AProgression->GetInterrompu();
        }
      return TempsProcesseur() - debut;
    };
    m.Seul = m.AvecFenetre = 1e9;
    for (int tour = 0; tour < 3; ++tour) {
      m.Seul = std::min(m.Seul, travail(nullptr));
      TRef<IProgression> p = CreerFenetreAttente(QStringLiteral("Import en cours ..."), opJaugeInfinie, true);
      struct TCompteur : QObject {
        int* N;
        explicit TCompteur(int* AN) : N(AN) {}
        bool eventFilter(QObject*, QEvent* AEvenement) override {
          if (AEvenement->type() == QEvent::Paint) ++*N;
          return false;
        }
      } compteur(&m.Images);
      TVmGaugeInfinie* jauge = FenetreDeProgression(p.get())->Jauge();
      jauge->installEventFilter(&compteur);
      const auto debut = std::chrono::steady_clock::now();
      m.AvecFenetre = std::min(m.AvecFenetre, travail(p.get()));
      m.Mur += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
      jauge->removeEventFilter(&compteur);
      p = nullptr;
    }
  }

  // The same costs measured one by one on the main thread's own clock, which the other processes of
  // the machine disturb far less: a call that moves and paints the gauge (one every 40 ms of the
  // task), and a call that does not (every other call).
  double parImage = 0, parAppel = 0;
  {
    TRef<IProgression> p = CreerFenetreAttente(QStringLiteral("Import en cours ..."), opJaugeInfinie, true);
    constexpr int Images = 100;
    double total = 0;
    for (int i = 0; i < Images; ++i) {
      QThread::msleep(IntervalleAnimationAttente + 5);
      const double debut = TempsFil();
      (void)p->GetInterrompu();
      total += TempsFil() - debut;
    }
    parImage = total / Images;
    constexpr int Appels = 10000000;
    int images = 0;
    struct TCompteur : QObject {
      int* N;
      explicit TCompteur(int* AN) : N(AN) {}
      bool eventFilter(QObject*, QEvent* AEvenement) override {
        if (AEvenement->type() == QEvent::Paint) ++*N;
        return false;
      }
    } compteur(&images);
    TVmGaugeInfinie* jauge = FenetreDeProgression(p.get())->Jauge();
    jauge->installEventFilter(&compteur);
    const double debut = TempsFil();
    for (int i = 0; i < Appels; ++i) (void)p->GetInterrompu();
    const double duree = TempsFil() - debut;
    jauge->removeEventFilter(&compteur);
    parAppel = std::max(0.0, duree - images * parImage) / Appels;
    p = nullptr;
  }

  std::printf("plancher (boucle d'évènements au repos) : %6.2f %% d'un coeur\n", plancher * 100);
  std::printf("fiche de patience ouverte, en attente  : %6.2f %% (plancher + %.2f)\n", fiche * 100, (fiche - plancher) * 100);
  std::printf("fenêtre d'attente, jauge en mouvement : %6.2f %% (plancher + %.2f)\n", jauge * 100, (jauge - plancher) * 100);
  for (const TMesureTache& m : mesures) {
    std::printf("tâche occupée, un appel toutes les %d itérations, sans fenêtre (plancher) : %7.3f s de processeur\n",
                m.Iterations, m.Seul);
    std::printf("  la même sous une fenêtre d'attente, jauge animée : %7.3f s (x %.3f du plancher), "
                "%.1f images de la jauge par seconde\n",
                m.AvecFenetre, m.AvecFenetre / std::max(m.Seul, 1e-9), m.Images / std::max(m.Mur, 1e-9));
  }
  std::printf("une image de la jauge pendant une tâche : %.3f ms de processeur, soit %.2f %% d'un coeur à %d images "
              "par seconde\n",
              parImage * 1000, parImage * (1000.0 / IntervalleAnimationAttente) * 100, 1000 / IntervalleAnimationAttente);
  std::printf("un appel de la tâche qui n'anime pas : %.1f ns\n", parAppel * 1e9);
  TerminerModules();
  return 0;
}
