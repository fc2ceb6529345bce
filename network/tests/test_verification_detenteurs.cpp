#include "verification_detenteurs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t Detenteur = 1;

// The checks with nothing behind them: the holder is never cut, the orders run again are noted.
class VerificationDetenteurs : public ::testing::Test {
 protected:
  void SetUp() override {
    TVerificationDetenteurs::TypeActions actions;
    actions.Sonder = [](int32_t) { return true; };
    actions.DerniereLecture = [](int32_t) -> int64_t { return -1; };
    actions.Couper = [](int32_t) {};
    actions.Rejouer = [this](const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre) {
      FRejoues.push_back(AOrdre.Origine.IdentConnexion);
    };
    FVerification = std::make_unique<TVerificationDetenteurs>(std::move(actions));
    FVerification->SetDelaiReponse(3600 * 1000);
  }
  static TVerificationDetenteurs::TypeOrdreDiffere Ordre(int32_t AConnexion, qsizetype ATaille) {
    TVerificationDetenteurs::TypeOrdreDiffere o;
    o.Origine.IdentConnexion = AConnexion;
    o.Ordre = QByteArray(ATaille, 'x');
    return o;
  }

  std::unique_ptr<TVerificationDetenteurs> FVerification;
  std::vector<int32_t> FRejoues;
};

// Orders held for a check are received bytes that no bound of the transport counts: what all
// connections hold together is bounded too, and each connection's share stays its own. What is
// given back (run again, or gone with its connection) makes room again.
TEST_F(VerificationDetenteurs, CeQueToutesLesConnexionsFontAttendreEstBorne) {
  using A = TVerificationDetenteurs::TypeAttente;
  FVerification->SetMaxOctetsEnAttenteTotal(3000);
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(11, 1000)));
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(12, 1000)));
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(11, 1000)), A::Derriere);
  EXPECT_EQ(FVerification->OctetsEnAttente(), 3000);
  // Full: one more byte, of a connection with nothing waiting or of one behind its own order.
  EXPECT_FALSE(FVerification->Differer(Detenteur, Ordre(13, 1)));
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(12, 1)), A::Refusee);
  EXPECT_EQ(FVerification->NombreOrdresEnAttente(), 3u);
  // A connection that goes gives its share back.
  FVerification->ConnexionPartie(12);
  EXPECT_EQ(FVerification->OctetsEnAttente(), 2000);
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(13, 1000)));
  EXPECT_FALSE(FVerification->Differer(Detenteur, Ordre(14, 1)));
  // The holder answers: everything runs again, in order, and nothing is held any more.
  FVerification->SigneDeVie(Detenteur);
  EXPECT_EQ(FRejoues, (std::vector<int32_t>{11, 11, 13}));
  EXPECT_EQ(FVerification->OctetsEnAttente(), 0);
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(14, 3000)));
  FVerification->Vider();
  EXPECT_EQ(FVerification->OctetsEnAttente(), 0);
  EXPECT_EQ(FVerification->NombreOrdresEnAttente(), 0u);
}

// By default the sum is a few connections' shares, well under the transport's own bounds.
TEST_F(VerificationDetenteurs, LaBorneCommuneVautQuelquesParts) {
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteTotal >= 4 * TVerificationDetenteurs::MaxOctetsEnAttenteParConnexion);
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteTotal <= 64 * 1024 * 1024);
  const qsizetype part = TVerificationDetenteurs::MaxOctetsEnAttenteParConnexion;
  int32_t connexion = 100;
  while (connexion < 124 && FVerification->Differer(Detenteur, Ordre(connexion, part))) ++connexion;
  EXPECT_EQ(connexion - 100, TVerificationDetenteurs::MaxOctetsEnAttenteTotal / part);
  EXPECT_LE(FVerification->OctetsEnAttente(), TVerificationDetenteurs::MaxOctetsEnAttenteTotal);
}

}  // namespace
