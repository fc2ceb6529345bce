// The controller program: it starts the controller's application object headless (the service),
// runs its message loop with the idle-time services, stops in order on SIGTERM, SIGINT or SIGHUP, and
// refuses a second copy on the same machine.

#include <sys/resource.h>

#include "application_qt.h"
#include "boite_assertion.h"
#include "chaines_controleur.h"
#include "distributeur_evenements.h"
#include "fenetre_application.h"
#include "hooks_traduction.h"
#include "initialisation_application.h"
#include "memoire_processus.h"
#include "module_fondation.h"
#include "noyau_application.h"
#include "parametres_processus.h"
#include "trace_simple.h"
#include "traduction.h"

#include <QApplication>
#include <QStringList>

namespace {

// Every peer costs a descriptor: the soft limit is raised to the hard one before anything listens.
void LeverLimiteDescripteurs() {
  rlimit limite{};
  if (getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limite);
}

// The run of one application object under the Qt application object of its kind.
template <class TQt, class TApplication>
int ExecuterControleur(int& argc, char** argv, bool AAvecFenetre) {
  int resultat = 0;
  TQt application(argc, argv);
  EnregistrerModulesControleur();
  if (AAvecFenetre) EnregistrerModulesFenetreControleur();
  // A failed assertion asks in a box with a window; the service writes it to the journal.
  InstallerBoiteAssertion(AAvecFenetre);
  // Every text comes from the language module; without one the program does not start.
  InitialiserTraduction();
  ChainerVerificationTraduction(plateforme::CrochetInitialisationApplication());
  TApplication* controleur = Creer<TApplication>();
  TInstanceApplicationVelmora::DeclarerInstance(controleur);
  controleur->Executer();
  resultat = controleur->CodeSortie();
  TerminerModules();
  return resultat;
}

}  // namespace

int main(int argc, char** argv) {
  // Names, paths and peers' texts reach standard error in many messages: none of their control
  // characters goes to the terminal as it is.
  EchapperMessagesProcessus();
  plateforme::RecyclerGrandsBlocs();
  LeverLimiteDescripteurs();
  plateforme::DefinirParametres(argc, argv);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // As a service, or with no display, no widget is ever made: the core runs under a
  // QCoreApplication, on the epoll loop, which holds thousands of connections at the cost of the
  // ready ones only. The window runs over the same core on the display platform's own loop: only
  // that loop reads the display's events, without which no window is ever mapped.
  if (TApplicationControleur::SansFenetre(arguments, qEnvironmentVariable("DISPLAY"),
                                          qEnvironmentVariable("WAYLAND_DISPLAY"),
                                          qEnvironmentVariable("QT_QPA_PLATFORM"))) {
    plateforme::InstallerDistributeurEvenements();
    return ExecuterControleur<TApplicationQt, TApplicationControleur>(argc, argv, false);
  }
  return ExecuterControleur<QApplication, TApplicationControleurFenetre>(argc, argv, true);
}
