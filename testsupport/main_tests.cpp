// The main of every test binary that needs no widgets. The program's epoll event dispatcher is
// installed first, so that every test (the servers' among them) runs on the loop the headless
// program runs on.

#include "distributeur_evenements.h"
#include "executer_tests.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  plateforme::InstallerDistributeurEvenements();
  return ExecuterTests<QCoreApplication>(argc, argv);
}
