/*
 * Checks the process-wide finaliser registry, each scenario in a child process. A scenario first
 * runs whatever is already registered so that the registry is empty, then registers its own
 * finalisers and runs them. It then prints the call order and the remaining count to stderr for
 * the exit matcher. Each finaliser appends one letter to a shared string, so the printed order
 * shows the run sequence.
 */
#include "classe_finalisable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The finaliser registry is process-wide: each scenario runs in a child process.
namespace {
std::string GOrdre;
int GAppels = 0;

void FinaliserA() { GOrdre += 'A'; }
void FinaliserB() { GOrdre += 'B'; }
void FinaliserQuiLeve() {
  GOrdre += 'X';
  throw 1;
}
// Registers itself again each time it runs, so the registry never empties by itself; GAppels
// counts the runs.
void FinaliserQuiSeReinscrit() {
  ++GAppels;
  TClasseFinalisable::InscrireFinalisation({"Reinscrite", &FinaliserQuiSeReinscrit});
}
}  // namespace

// A, X, B registered in that order run as B, X, A: the newest runs first, and the throw from X is
// swallowed, so A still runs and nothing stays registered.
TEST(TClasseFinalisable, OrdreInverseEtExceptionsAvalees) {
  EXPECT_EXIT(
      {
        TClasseFinalisable::ExecuterFinalisations();  // whatever the test main registered
        GOrdre.clear();
        TClasseFinalisable::InscrireFinalisation({"A", &FinaliserA});
        TClasseFinalisable::InscrireFinalisation({"X", &FinaliserQuiLeve});
        TClasseFinalisable::InscrireFinalisation({"B", &FinaliserB});
        TClasseFinalisable::ExecuterFinalisations();
        std::fprintf(stderr, "ordre=%s restantes=%zu\n", GOrdre.c_str(), TClasseFinalisable::NombreInscrites());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "ordre=BXA restantes=0");
}

// Only the self-registering finaliser keeps running; the empty order shows A is never called
// before the run gives up.
TEST(TClasseFinalisable, CroissanceArreteeApresCentFois) {
  EXPECT_EXIT(
      {
        TClasseFinalisable::ExecuterFinalisations();
        GOrdre.clear();
        TClasseFinalisable::InscrireFinalisation({"A", &FinaliserA});
        TClasseFinalisable::InscrireFinalisation({"Reinscrite", &FinaliserQuiSeReinscrit});
        TClasseFinalisable::ExecuterFinalisations();
        // 101 growths: the run stops there and "A", still waiting, is dropped unfinalised.
        std::fprintf(stderr, "appels=%d ordre=[%s] restantes=%zu\n", GAppels, GOrdre.c_str(),
                     TClasseFinalisable::NombreInscrites());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "appels=101 ordre=\\[\\] restantes=0");
}
