#include "verification_detenteurs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t Detenteur = 1;

// The checks with nothing behind them: the holder is never asked for real, the orders run again,
// the connections told that their orders all ran and the holders cut are noted.
class VerificationDetenteurs : public ::testing::Test {
 protected:
  void SetUp() override {
    TVerificationDetenteurs::TypeActions actions;
    actions.Sonder = [](int32_t) { return true; };
    actions.DerniereLecture = [](int32_t) -> int64_t { return -1; };
    actions.Couper = [this](int32_t AIdent) { FCoupes.push_back(AIdent); };
    actions.Rejouer = [this](const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre) {
      FRejoues.push_back(AOrdre.Refuse ? -AOrdre.Origine.IdentConnexion : AOrdre.Origine.IdentConnexion);
    };
    actions.OrdresTermines = [this](int32_t AIdent) { FTermines.push_back(AIdent); };
    FVerification = std::make_unique<TVerificationDetenteurs>(std::move(actions));
    FVerification->SetDelaiReponse(3600 * 1000);
  }
  // An order of a connection, of an account, from an address (each connection its own by default).
  static TVerificationDetenteurs::TypeOrdreDiffere Ordre(int32_t AConnexion, qsizetype ATaille, uint32_t ACompte = 0,
                                                       uint32_t AAdresse = 0) {
    TVerificationDetenteurs::TypeOrdreDiffere o;
    o.Origine.IdentConnexion = AConnexion;
    o.Ordre = QByteArray(ATaille, 'x');
    o.Compte = ACompte ? ACompte : uint32_t(1000 + AConnexion);
    o.AdresseMachine = AAdresse ? AAdresse : uint32_t(0x7F000000 + AConnexion);
    return o;
  }

  std::unique_ptr<TVerificationDetenteurs> FVerification;
  std::vector<int32_t> FRejoues;  // a refusal answered in its turn: minus its connection
  std::vector<int32_t> FTermines;
  std::vector<int32_t> FCoupes;
};

using A = TVerificationDetenteurs::TypeAttente;
using B = TVerificationDetenteurs::TypeBorne;

// Orders held for a check are received bytes that no bound of the transport counts: what all
// connections hold together is bounded too, and each connection's share stays its own. A
// connection's first order may pass the total, up to twice it; an order behind another may not,
// and only its refusal waits, in its turn. The refusal names the connection that holds most. What
// is given back (run again, or gone with its connection) makes room again.
TEST_F(VerificationDetenteurs, CeQueToutesLesConnexionsFontAttendreEstBorne) {
  FVerification->SetMaxOctetsEnAttenteTotal(3000);
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(11, 1000)).Libre());
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(12, 1000)).Libre());
  TVerificationDetenteurs::TypePlace place;
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(11, 1000), place), A::Derriere);
  EXPECT_EQ(FVerification->OctetsEnAttente(), 3000);
  // Full: one more byte behind a connection's own order waits only as its refusal.
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(12, 1), place), A::Refusee);
  EXPECT_EQ(place.Borne, B::Total);
  EXPECT_EQ(place.Occupe, 3001);
  EXPECT_EQ(place.Occupant, 11);
  EXPECT_EQ(place.OctetsOccupant, 2000);
  EXPECT_EQ(FVerification->OctetsEnAttente(), 3000);
  // A connection with nothing waiting gets its turn past the total, up to twice it.
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(13, 1)).Libre());
  const TVerificationDetenteurs::TypePlace refus = FVerification->Differer(Detenteur, Ordre(14, 3000));
  EXPECT_EQ(refus.Borne, B::Total);
  EXPECT_EQ(refus.Occupant, 11);
  EXPECT_EQ(FVerification->NombreOrdresEnAttente(), 5u);
  // A connection that goes gives its share back (its refusal goes too).
  FVerification->ConnexionPartie(12);
  EXPECT_EQ(FVerification->OctetsEnAttente(), 2001);
  EXPECT_EQ(FVerification->OrdresEnAttente(12), 0u);
  // The holder answers: everything runs again, in order, and nothing is held any more; each
  // connection is told once all its orders ran.
  FVerification->SigneDeVie(Detenteur);
  EXPECT_EQ(FRejoues, (std::vector<int32_t>{11, 11, 13}));
  EXPECT_EQ(FTermines, (std::vector<int32_t>{11, 13}));
  EXPECT_EQ(FVerification->OctetsEnAttente(), 0);
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(14, 3000)).Libre());
  FVerification->Vider();
  EXPECT_EQ(FVerification->OctetsEnAttente(), 0);
  EXPECT_EQ(FVerification->NombreOrdresEnAttente(), 0u);
  EXPECT_TRUE(FCoupes.empty());
}

// One account, or one machine, fills only its share: the orders of another account and another
// address still wait for their turn, a first one as any other. A first order is not spared its
// account's share, nor its address's once its account has something waiting from there; but what
// other accounts filled at its address never holds back an account's first order there (a plain
// user's machine, the peers of one relay). A refusal behind a waiting order is answered in its
// turn, after the orders before it.
TEST_F(VerificationDetenteurs, UnePartParCompteEtParAdresse) {
  FVerification->SetMaxOctetsEnAttenteParCompte(2500);
  FVerification->SetMaxOctetsEnAttenteParAdresse(3500);
  constexpr uint32_t Utilisateur = 7, Autre = 8, Poste = 0x0A000001, AutrePoste = 0x0A000002;
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(21, 1000, Utilisateur, Poste)).Libre());
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(22, 1200, Utilisateur, Poste)).Libre());
  TVerificationDetenteurs::TypePlace place;
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(21, 1000, Utilisateur, Poste), place), A::Refusee);
  EXPECT_EQ(place.Borne, B::Compte);
  EXPECT_EQ(place.Occupe, 3200);
  EXPECT_EQ(place.Occupant, 22);
  EXPECT_EQ(place.OctetsOccupant, 1200);
  EXPECT_EQ(FVerification->Differer(Detenteur, Ordre(23, 400, Utilisateur, AutrePoste)).Borne, B::Compte);
  // Another account on the same machine: its address's share, from its second connection on.
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(31, 1000, Autre, Poste)).Libre());
  place = FVerification->Differer(Detenteur, Ordre(32, 400, Autre, Poste));
  EXPECT_EQ(place.Borne, B::Adresse);
  EXPECT_EQ(place.Occupe, 3600);
  EXPECT_EQ(place.Occupant, 22);
  // A third account there: its first order gets its turn past the full share, the next one not.
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(33, 400, Autre + 1, Poste)).Libre());
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(33, 10, Autre + 1, Poste), place), A::Refusee);
  EXPECT_EQ(place.Borne, B::Adresse);
  EXPECT_EQ(FVerification->Differer(Detenteur, Ordre(34, 10, Autre + 1, Poste)).Borne, B::Adresse);
  // Another account on another machine: its turn.
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(41, 1000, Autre + 2, AutrePoste)).Libre());
  // An order of no account counts against its address alone.
  EXPECT_TRUE(FVerification->Differer(Detenteur, Ordre(42, 1000, 0, AutrePoste)).Libre());
  FVerification->SigneDeVie(Detenteur);
  EXPECT_EQ(FRejoues, (std::vector<int32_t>{21, 22, -21, 31, 33, -33, 41, 42}));
}

// A connection that goes on sending while its order waits is cut past what may wait behind it,
// refusals counted; its bytes never reach that far: they are refused, in turn.
TEST_F(VerificationDetenteurs, AuDelaDesOrdresQuiPeuventAttendreLaConnexionEstCoupee) {
  constexpr size_t Max = TVerificationDetenteurs::MaxOrdresEnAttenteParConnexion;
  constexpr qsizetype Part = TVerificationDetenteurs::MaxOctetsEnAttenteParConnexion;
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(51, Part - 10)).Libre());
  TVerificationDetenteurs::TypePlace place;
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(51, 10), place), A::Derriere);
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(51, 1), place), A::Refusee);
  EXPECT_EQ(place.Borne, B::OctetsConnexion);
  EXPECT_EQ(place.Occupant, 51);
  for (size_t i = 3; i < Max; ++i) EXPECT_EQ(FVerification->DiffererDerriere(Ordre(51, 0), place), A::Derriere) << i;
  EXPECT_EQ(FVerification->OrdresEnAttente(51), Max);
  EXPECT_EQ(FVerification->DiffererDerriere(Ordre(51, 0), place), A::Coupee);
  EXPECT_EQ(FVerification->OrdresEnAttente(51), Max);
}

// A check is for the orders that wait for it: once nobody waits (the connections that asked went,
// or the order that started it could not wait), it ends, and its holder is never cut for nobody.
TEST_F(VerificationDetenteurs, UneVerificationQuePersonneNAttendSArreteSansCouper) {
  TVerificationDetenteurs::TypeActions actions;
  actions.Sonder = [](int32_t) { return true; };
  // The holder is alive but silent: at its deadline it would be cut.
  actions.DerniereLecture = [](int32_t) -> int64_t { return 0; };
  actions.Couper = [this](int32_t AIdent) { FCoupes.push_back(AIdent); };
  actions.Rejouer = [this](const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre) {
    FRejoues.push_back(AOrdre.Origine.IdentConnexion);
  };
  FVerification = std::make_unique<TVerificationDetenteurs>(std::move(actions));
  FVerification->SetDelaiReponse(3600 * 1000);
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(61, 10)).Libre());
  ASSERT_TRUE(FVerification->Differer(Detenteur, Ordre(62, 10)).Libre());
  FVerification->ConnexionPartie(61);
  EXPECT_TRUE(FVerification->EnVerification(Detenteur));
  FVerification->ConnexionPartie(62);
  EXPECT_FALSE(FVerification->EnVerification(Detenteur));
  // The order that started a check could not wait: the check ends with it.
  FVerification->SetMaxOctetsEnAttenteParCompte(5);
  FVerification->Verifier(Detenteur);
  EXPECT_FALSE(FVerification->Differer(Detenteur, Ordre(63, 10)).Libre());
  EXPECT_FALSE(FVerification->EnVerification(Detenteur));
  EXPECT_TRUE(FCoupes.empty());
  EXPECT_TRUE(FRejoues.empty());
}

// By default the sum is a few connections' shares, well under the transport's own bounds; each
// account's and each address's share a part of it. Connections of distinct accounts and machines
// each get a first order's place up to twice the sum, never more.
TEST_F(VerificationDetenteurs, LaBorneCommuneVautQuelquesParts) {
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteTotal >= 4 * TVerificationDetenteurs::MaxOctetsEnAttenteParConnexion);
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteTotal <= 64 * 1024 * 1024);
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteParCompte < TVerificationDetenteurs::MaxOctetsEnAttenteTotal);
  static_assert(TVerificationDetenteurs::MaxOctetsEnAttenteParAdresse < TVerificationDetenteurs::MaxOctetsEnAttenteTotal);
  const qsizetype part = TVerificationDetenteurs::MaxOctetsEnAttenteParConnexion;
  int32_t connexion = 100;
  while (connexion < 164 && FVerification->Differer(Detenteur, Ordre(connexion, part)).Libre()) ++connexion;
  EXPECT_EQ(connexion - 100, 2 * TVerificationDetenteurs::MaxOctetsEnAttenteTotal / part);
  EXPECT_LE(FVerification->OctetsEnAttente(), 2 * TVerificationDetenteurs::MaxOctetsEnAttenteTotal);
  // One account on many connections: its share.
  FVerification->Vider();
  connexion = 200;
  while (connexion < 264 && FVerification->Differer(Detenteur, Ordre(connexion, part, 9)).Libre()) ++connexion;
  EXPECT_EQ(connexion - 200, TVerificationDetenteurs::MaxOctetsEnAttenteParCompte / part);
}

}  // namespace
