// The deletion of many users at once over a real user base (the controller's manager, its file in
// a temporary folder): one commit of the journal per batch, none open while the peers are served,
// users found again by their Ident at their turn (a peer's deletion and creation meanwhile), a stop
// between two users or two batches, a refusal, and a disk that fills up half way; each checked in
// the base read back from its file.

#include "aide_gestionnaire_utilisateurs.h"
#include "disque_plein_essai.h"
#include "flux_fichier.h"
#include "suppression_utilisateurs.h"
#include "transaction_base.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

namespace {

class SuppressionUtilisateurs : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    TXiUtilisateur* t = B->GetTableUtilisateur();
    // The pupils, in one transaction.
    TRef<ITransactionBase> transaction;
    B->CreerTransaction(false, transaction);
    for (int i = 0; i < KEleves; ++i) {
      const uint32_t n = CreerUtilisateurTable(QStringLiteral("ELV%1").arg(i, 4, 10, QLatin1Char('0')), [i](TypeUtilisateur& u) {
        u.Nom = QStringLiteral("Eleve%1").arg(i);
      });
      Idents.push_back(t->IdentParNumero(n));
    }
    transaction->Valider();
    Agir(t->NumeroSuperUtilisateur());
  }
  void TearDown() override {
    EnvironnementBaseControleur::TearDown();
  }
  // The pupils still in the base, read back from its file.
  int ElevesRelus() {
    FActeur.reset();
    EnregistrerEtRouvrir();
    int n = 0;
    TypeUtilisateur u;
    for (const uint32_t numero : B->GetTableUtilisateur()->GetNumerosArticles())
      if (B->GetTableUtilisateur()->EssayerLire(numero, u) && u.LoginUtilisateur.GetValeur().startsWith(u"ELV")) ++n;
    return n;
  }
  int32_t Ecritures() { return FGestion->GetNetBase()->NombreReecritures(); }

  static constexpr int KEleves = 250;
  std::vector<uint32_t> Idents;
};

TEST_F(SuppressionUtilisateurs, OneCommitPerBatchAndNoneOpenWhilePeersAreServed) {
  const int32_t avant = Ecritures();
  TSuiviSuppressionUtilisateurs suivi;
  suivi.MaxUtilisateursLot = 100;
  suivi.DureeMaxLot = std::chrono::hours(1);
  std::vector<int32_t> faits;
  int entreLots = 0;
  suivi.Progression = [&](int32_t AFaits, int32_t ATotal) {
    EXPECT_EQ(ATotal, KEleves);
    faits.push_back(AFaits);
    return true;
  };
  suivi.EntreLots = [&] {
    ++entreLots;
    // No batch open: a peer's change made now is committed alone.
    EXPECT_FALSE(B->GetTableUtilisateur()->EstEnTransaction());
    EXPECT_EQ(Ecritures() - avant, entreLots);
    return true;
  };
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(Idents, suivi);
  EXPECT_EQ(bilan.Supprimes, KEleves);
  EXPECT_EQ(bilan.Restants(), 0);
  EXPECT_FALSE(bilan.Interrompu);
  EXPECT_TRUE(bilan.Echec.isEmpty());
  EXPECT_EQ(entreLots, 2);  // after 100 and 200, not after the last
  EXPECT_EQ(Ecritures() - avant, 3);
  ASSERT_EQ(faits.size(), std::size_t(KEleves));
  EXPECT_EQ(faits.back(), KEleves);
  EXPECT_EQ(ElevesRelus(), 0);

  // Inside a transaction of its caller, nothing is committed before the caller's commit: no pause
  // for the peers.
  Idents.clear();
  for (int i = 0; i < 250; ++i)
    Idents.push_back(B->GetTableUtilisateur()->IdentParNumero(CreerUtilisateurTable(
        QStringLiteral("AUTRE%1").arg(i), [i](TypeUtilisateur& u) { u.Nom = QStringLiteral("Autre%1").arg(i); })));
  Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  entreLots = 0;
  suivi.EntreLots = [&] {
    ++entreLots;
    return true;
  };
  TRef<ITransactionBase> appelant;
  B->CreerTransaction(false, appelant);
  EXPECT_EQ(SupprimerUtilisateursParLots(Idents, suivi).Supprimes, 250);
  appelant->Valider();
  EXPECT_EQ(entreLots, 0);
}

// Between two batches a peer deletes a pupil still to come and creates users, the last of whom
// takes that pupil's number (free numbers are given lowest first): the pupil counts as gone, the
// newcomers stay.
TEST_F(SuppressionUtilisateurs, AUserIsFoundAgainByHisIdentAtHisTurn) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  TSuiviSuppressionUtilisateurs suivi;
  suivi.MaxUtilisateursLot = 100;
  suivi.DureeMaxLot = std::chrono::hours(1);
  uint32_t nouveau = 0;
  suivi.EntreLots = [&] {
    if (nouveau != 0) return true;
    const uint32_t cible = t->NumeroParIdent(Idents[200]);
    TRef<ITransactionBase> pair;
    B->CreerTransaction(false, pair);
    t->Supprimer(cible);
    for (int i = 0; i <= 100; ++i)
      nouveau = CreerUtilisateurTable(QStringLiteral("NOUVEAU%1").arg(i), [i](TypeUtilisateur& u) { u.Nom = QStringLiteral("Nouveau%1").arg(i); });
    pair->Valider();
    EXPECT_EQ(nouveau, cible);
    return true;
  };
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(Idents, suivi);
  EXPECT_EQ(bilan.Supprimes, KEleves - 1);
  EXPECT_EQ(bilan.Disparus, 1);
  TypeUtilisateur u;
  ASSERT_TRUE(t->EssayerLire(nouveau, u));
  EXPECT_EQ(u.LoginUtilisateur.GetValeur(), QStringLiteral("NOUVEAU100"));
  EXPECT_EQ(t->NombreArticles(), 2 + 101);
  EXPECT_EQ(ElevesRelus(), 0);
}

// Stopped from the progress (between two users) or between two batches: what was done is
// committed and stays, the others stay; a user the service refuses rolls back alone.
TEST_F(SuppressionUtilisateurs, AStopKeepsWhatWasDoneAndARefusalOnlyItsUser) {
  struct Cas {
    const char* Nom;
    int32_t ArretApres;  // users, from the progress
    int ArretEntreLots;  // the n-th pause between batches answers false
    int32_t Supprimes;
  };
  const Cas cas[] = {{"au 130e utilisateur", 130, 0, 130}, {"au premier entre-lots", 0, 1, 100}, {"au second", 0, 2, 200}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TearDown();
    QDir(FDossier.path()).removeRecursively();
    QDir().mkpath(FDossier.path());
    Idents.clear();
    SetUp();
    TSuiviSuppressionUtilisateurs suivi;
    suivi.MaxUtilisateursLot = 100;
    suivi.DureeMaxLot = std::chrono::hours(1);
    suivi.Progression = [&](int32_t AFaits, int32_t) { return c.ArretApres == 0 || AFaits < c.ArretApres; };
    int pauses = 0;
    suivi.EntreLots = [&] { return ++pauses != c.ArretEntreLots; };
    const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(Idents, suivi);
    EXPECT_TRUE(bilan.Interrompu);
    EXPECT_EQ(bilan.Supprimes, c.Supprimes);
    EXPECT_EQ(bilan.Restants(), KEleves - c.Supprimes);
    EXPECT_EQ(ElevesRelus(), KEleves - c.Supprimes);
  }
  // The super user among the pupils: refused, alone.
  std::vector<uint32_t> avecSpr = {Idents[0], B->GetTableUtilisateur()->IdentParNumero(B->GetTableUtilisateur()->NumeroSuperUtilisateur())};
  Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  const int avant = ElevesRelus();
  Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  avecSpr[0] = B->GetTableUtilisateur()->IdentParNumero(B->GetTableUtilisateur()->RechercherParLogin(u"ELV0249"));
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(avecSpr, TSuiviSuppressionUtilisateurs());
  EXPECT_EQ(bilan.Supprimes, 1);
  EXPECT_EQ(bilan.Refuses, 1);
  EXPECT_FALSE(bilan.PremierRefus.isEmpty());
  EXPECT_EQ(ElevesRelus(), avant - 1);
  EXPECT_NE(B->GetTableUtilisateur()->NumeroSuperUtilisateur(), 0u);
}

// The disk fills up after the first batch: the run stops with the reason; the first batch stays
// deleted, the batch that failed is whole in the base read back, with every other pupil.
TEST_F(SuppressionUtilisateurs, ADiskThatFillsUpStopsTheRunAndLosesNothing) {
  TDisquePleinEssai disque;
  TSuiviSuppressionUtilisateurs suivi;
  suivi.MaxUtilisateursLot = 100;
  suivi.DureeMaxLot = std::chrono::hours(1);
  suivi.EntreLots = [&] {
    disque.Remplir();
    return true;
  };
  const TypeBilanSuppressionUtilisateurs bilan = SupprimerUtilisateursParLots(Idents, suivi);
  disque.Vider();
  EXPECT_FALSE(bilan.Echec.isEmpty());
  EXPECT_FALSE(bilan.Interrompu);
  EXPECT_EQ(bilan.Supprimes, 100);
  EXPECT_EQ(bilan.Restants(), KEleves - 100);
  EXPECT_EQ(B->GetTableUtilisateur()->NombreArticles(), 2 + KEleves - 100);
  EXPECT_EQ(ElevesRelus(), KEleves - 100);
}

}  // namespace
