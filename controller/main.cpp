// The controller program.

#include "ligne_commande.h"
#include "module_fondation.h"
#include "parametres_processus.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  int resultat = 0;
  {
    QCoreApplication application(argc, argv);
    EnregistrerModuleFondation();
    // The command line is read here; the run loop and the service commands build on it.
    (void)TCmdLine::ParamCount();
    TerminerModules();
  }
  return resultat;
}
