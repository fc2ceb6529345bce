// Processor time used by the wait windows while they are open: the wait screen waiting for its
// reader (TerminerEtAttendre) and the wait window with its indeterminate gauge moving, each for 5 s,
// beside a floor measured in the same run: an idle event loop for the same 5 s. Prints the share of
// one core each takes and its difference from the floor; the aim is under 2 % of a core.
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
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double TempsProcesseur() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

  std::printf("plancher (boucle d'évènements au repos) : %6.2f %% d'un coeur\n", plancher * 100);
  std::printf("fiche de patience ouverte, en attente  : %6.2f %% (plancher + %.2f)\n", fiche * 100, (fiche - plancher) * 100);
  std::printf("fenêtre d'attente, jauge en mouvement : %6.2f %% (plancher + %.2f)\n", jauge * 100, (jauge - plancher) * 100);
  TerminerModules();
  return 0;
}
