// The controller program: it starts the controller's application object headless (the service),
// runs its message loop with the idle-time services, stops in order on SIGTERM or SIGINT, and
// refuses a second copy on the same machine.

#include <sys/resource.h>

#include "application_qt.h"
#include "chaines_controleur.h"
#include "distributeur_evenements.h"
#include "hooks_traduction.h"
#include "initialisation_application.h"
#include "module_fondation.h"
#include "noyau_application.h"
#include "parametres_processus.h"
#include "traduction.h"

namespace {

// Every peer costs a descriptor: the soft limit is raised to the hard one before anything listens.
void LeverLimiteDescripteurs() {
  rlimit limite{};
  if (getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limite);
}

}  // namespace

int main(int argc, char** argv) {
  LeverLimiteDescripteurs();
  plateforme::DefinirParametres(argc, argv);
  // The epoll loop, which holds thousands of connections at the cost of the ready ones only.
  plateforme::InstallerDistributeurEvenements();
  int resultat = 0;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModulesControleur();
    // Every text comes from the language module; without one the program does not start.
    InitialiserTraduction();
    ChainerVerificationTraduction(plateforme::CrochetInitialisationApplication());
    TApplicationControleur* controleur = Creer<TApplicationControleur>();
    TInstanceApplicationVelmora::DeclarerInstance(controleur);
    controleur->Executer();
    resultat = controleur->CodeSortie();
    TerminerModules();
  }
  return resultat;
}
