#include "echeancier_inactivite.h"

#include "aide_reseau.h"
#include "attente_essai.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class EcheancierInactivite : public ::testing::Test {
 protected:
  THorlogeManuelle FHorloge{QDateTime(QDate(2026, 1, 5), QTime(8, 0)), 1'000'000};
  std::map<int32_t, int> FVus;
  std::function<void(int32_t)> FReaction;
  TEcheancierInactivite FEcheancier{[this](int32_t AIdent) {
                                      ++FVus[AIdent];
                                      if (FReaction) FReaction(AIdent);
                                    },
                                    &FHorloge};

  void Avancer(int64_t AMillisecondes) {
    FHorloge.Avancer(AMillisecondes);
    FEcheancier.TraiterEcheances();
  }
};

// Thousands of connections admitted in the same millisecond run out together: each once, and, not
// closed, once more a delay later, like the repeating timers they replace.
TEST_F(EcheancierInactivite, MemeEcheancePourTous) {
  constexpr int Nombre = 3000;
  for (int32_t i = 1; i <= Nombre; ++i) FEcheancier.Ajouter(i, 100);
  EXPECT_EQ(FEcheancier.ProchainReveil(), FHorloge.Monotone + 100);
  Avancer(99);
  EXPECT_TRUE(FVus.empty());
  Avancer(1);
  ASSERT_EQ(int(FVus.size()), Nombre);
  for (const auto& [ident, fois] : FVus) EXPECT_EQ(fois, 1) << ident;
  Avancer(99);
  Avancer(1);
  for (const auto& [ident, fois] : FVus) EXPECT_EQ(fois, 2) << ident;
  EXPECT_EQ(int(FEcheancier.Nombre()), Nombre);
}

// The handler closes the connection it is given, and for some also the next one, due at the same
// moment: the closed ones are never handed over again, the others all are.
TEST_F(EcheancierInactivite, FermeeDansSonPropreGestionnaire) {
  for (int32_t i = 1; i <= 100; ++i) FEcheancier.Ajouter(i, 50);
  FReaction = [this](int32_t AIdent) {
    FEcheancier.Retirer(AIdent);
    if (AIdent % 10 == 1) FEcheancier.Retirer(AIdent + 1);
  };
  Avancer(50);
  for (int32_t i = 1; i <= 100; ++i) EXPECT_EQ(FVus.count(i), i % 10 == 2 ? 0u : 1u) << i;
  EXPECT_EQ(FEcheancier.Nombre(), 0u);
  EXPECT_EQ(FEcheancier.ProchainReveil(), -1);
  Avancer(500);
  EXPECT_EQ(FVus.size(), 90u);
}

// Removal on close, restarts, and a connection added from a handler, in one table of steps: each
// step moves the clock, and names who is handed over.
TEST_F(EcheancierInactivite, RetraitEtRelance) {
  FEcheancier.Ajouter(1, 100);
  FEcheancier.Ajouter(2, 100);
  FEcheancier.Ajouter(3, 100);
  FEcheancier.Ajouter(4, 300);
  FEcheancier.Retirer(3);
  EXPECT_FALSE(FEcheancier.Contient(3));
  FReaction = [this](int32_t AIdent) {
    if (AIdent == 2) {
      FEcheancier.Retirer(2);
      FEcheancier.Ajouter(5, 10);
    }
    if (AIdent == 5) FEcheancier.Retirer(5);
  };
  struct Etape {
    int64_t Avance;
    int32_t Relance;  // restarted before the clock moves, 0 for none
    std::vector<int32_t> Attendus;
  };
  const Etape etapes[] = {
      {60, 0, {}},    // t = 60
      {40, 1, {2}},   // t = 100: 1, restarted at 60, runs out at 160; 2 runs out and adds 5 for 110
      {10, 0, {5}},   // t = 110: 5 runs out and goes
      {50, 0, {1}},   // t = 160
      {120, 0, {1}},  // t = 280: 1 again at 260, handed over once however late
      {20, 0, {4}},   // t = 300
  };
  for (const Etape& e : etapes) {
    FVus.clear();
    if (e.Relance) FEcheancier.Relancer(e.Relance);
    Avancer(e.Avance);
    std::vector<int32_t> vus;
    for (const auto& [ident, fois] : FVus) vus.push_back(ident);
    EXPECT_EQ(vus, e.Attendus) << "après " << e.Avance;
  }
  EXPECT_FALSE(FEcheancier.Contient(5));
  FEcheancier.Retirer(1);
  FEcheancier.Retirer(4);
  EXPECT_EQ(FEcheancier.Nombre(), 0u);
  EXPECT_EQ(FEcheancier.ProchainReveil(), -1);
}

// On the system's clock and the real timer: connections run out without anyone calling in, and
// one closed in its handler leaves nothing armed.
TEST(EcheancierInactiviteTimer, LeTimerRameneLesEcheances) {
  std::vector<int32_t> vus;
  TEcheancierInactivite* moi = nullptr;
  TEcheancierInactivite echeancier([&](int32_t AIdent) {
    vus.push_back(AIdent);
    moi->Retirer(AIdent);
  });
  moi = &echeancier;
  for (int32_t i = 1; i <= 3; ++i) echeancier.Ajouter(i, 20 * i);
  ASSERT_TRUE(Attendre([&] { return vus.size() == 3; }, 10000));
  EXPECT_EQ(vus, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(echeancier.Nombre(), 0u);
  EXPECT_EQ(echeancier.ProchainReveil(), -1);
}

}  // namespace
