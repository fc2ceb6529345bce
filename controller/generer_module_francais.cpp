// Writes the controller's French language module and its Config.lng into a folder (the program's
// folder in a build or an installation): the module is made from the texts compiled into the
// program, so it is always complete.
//   orbalis-module-francais <folder>

#include "chaines_controleur.h"
#include "fenetre_application.h"
#include "changement_de_langue.h"
#include "module_fondation.h"
#include "parametres_processus.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage : %s <dossier>\n", argv[0]);
    return 2;
  }
  int resultat;
  {
    QCoreApplication application(argc, argv);
    EnregistrerModulesControleur();
    EnregistrerModulesFenetreControleur();
    resultat = InstallerModuleFrancais(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    TerminerModules();
  }
  if (resultat != 0) std::fprintf(stderr, "%s : impossible d'écrire le module de langue dans %s\n", argv[0], argv[1]);
  return resultat;
}
