// The main of every benchmark program: registers the modules, then runs the benchmarks.

#include "module_donnees.h"
#include "module_fondation.h"
#include "parametres_processus.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  QCoreApplication application(argc, argv);
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TerminerModules();
  return 0;
}
