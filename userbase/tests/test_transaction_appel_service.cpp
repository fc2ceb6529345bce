// The transaction of a service call: annex data, commit, rollback and simulation over a real user
// base on its file; the local service proxy refusing remote calls.

#include "aide_gestionnaire_utilisateurs.h"
#include "transaction_appel_service.h"

#include "exceptions.h"

#include <gtest/gtest.h>

namespace {

// Each test runs over a user base that a fresh manager opens from its file. An annex-data handler
// is built over that manager's base.
class TransactionAppelService : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    // The environment is set up first. The manager is then instantiated and opened before its base
    // is handed to the handler, and a failed Ouvrir(true) stops the test.
    EnvironnementBaseUtilisateurs::SetUp();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    FAnnexes = Creer<TGestionDonneesAnnexesBaseXi>(static_cast<TBaseXi*>(FGestion->GetBaseXi()));
  }
  void TearDown() override {
    // The handler goes first, since it was created over the base the manager gives out. The
    // environment is torn down last.
    FAnnexes = nullptr;
    FGestion = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }
  // Tests use this to check that every frame has been closed. The pointer is only compared,
  // because the local reference t is released when this returns.
  ITransactionBase* Courante() {
    TRef<ITransactionBase> t;
    FGestion->GetBaseXi()->BaseTrans()->GetTransactionCourante(t);
    return t.get();
  }
  // One call: opens the frame from the annex data, creates a profile, queues an effect as the
  // announcements are queued, and ends the frame with ASucces.
  void Appel(const QByteArray& AAnnexes, bool ASucces) {
    // The frame is opened before anything is written, so the profile and the queued effect belong
    // to its transaction.
    TRef<IInterface> transaction = FAnnexes->DebuterInvocation(AAnnexes);
    ASSERT_TRUE(transaction);
    CreerProfil(FGestion->GetBaseXi(), QStringLiteral("Planning"), QStringLiteral("49400"));
    // FAnnonces counts the effects actually run: 1 after a commit, 0 after a rollback or a
    // simulation.
    FGestion->GetNetBase()->AjouterEffetApresCommit([this] { ++FAnnonces; });
    FAnnexes->TerminerInvocation(transaction.get(), ASucces);
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TRef<TGestionDonneesAnnexesBaseXi> FAnnexes;
  int FAnnonces = 0;
};

TEST_F(TransactionAppelService, DonneesAnnexes) {
  struct Cas {
    QByteArray Annexes;
    bool Accepte;
    bool Simulation;
  };
  // Only empty data and the exact bytes "SIMULATION" are accepted. The last case is 11 bytes:
  // "SIMULATION" plus a zero byte, so a comparison that stopped at the NUL would wrongly accept
  // it.
  const Cas cas[] = {
      {QByteArray(), true, false},
      {QByteArrayLiteral("SIMULATION"), true, true},
      {QByteArrayLiteral("simulation"), false, false},
      {QByteArrayLiteral("SIMULATION!"), false, false},
      {QByteArrayLiteral("SIMULATIO"), false, false},
      {QByteArray("SIMULATION\0", 11), false, false},
  };
  for (const Cas& c : cas) {
    // The trace is written in hex because the data may hold a zero byte that would not print.
    SCOPED_TRACE(c.Annexes.toHex().toStdString());
    if (!c.Accepte) {
      try {
        FAnnexes->DebuterInvocation(c.Annexes);
        // This is reached only if DebuterInvocation did not throw.
        FAIL() << "accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le serveur a reçu des données dans un format inconnu"));
      }
      // A refused start must leave no transaction open.
      EXPECT_EQ(Courante(), nullptr);
      continue;
    }
    TRef<IInterface> t = FAnnexes->DebuterInvocation(c.Annexes);
    // The frame comes back as a generic interface. Supports asks it for the transaction interface.
    TRef<ITransactionBase> transaction = Supports<ITransactionBase>(t.get());
    ASSERT_TRUE(transaction);
    EXPECT_EQ(Courante(), transaction.get());
    EXPECT_EQ(transaction->EstSimulation(), c.Simulation);
    // The calling side passes the simulation on.
    EXPECT_EQ(FAnnexes->GetDonneesAnnexes(), c.Simulation ? QByteArrayLiteral("SIMULATION") : QByteArray());
    // Ending with false rolls back, so each case starts with no transaction and no annex data.
    FAnnexes->TerminerInvocation(t.get(), false);
    EXPECT_EQ(Courante(), nullptr);
  }
  // Once the last frame has ended, the handler passes no annex data on.
  EXPECT_TRUE(FAnnexes->GetDonneesAnnexes().isEmpty());
}

TEST_F(TransactionAppelService, ValidationEcritEtAnnonce) {
  // The file's bytes are read before the call, to prove that the commit rewrote it.
  const QByteArray avant = Lire(Chemin("ZevUdaOb2012.profils"));
  Appel(QByteArray(), true);
  EXPECT_EQ(Courante(), nullptr);
  EXPECT_TRUE(ProfilExiste(FGestion->GetBaseXi(), QStringLiteral("Planning")));
  EXPECT_EQ(FAnnonces, 1);
  EXPECT_NE(Lire(Chemin("ZevUdaOb2012.profils")), avant);
  // The file holds the change: a new manager reads it back.
  FGestion->Fermer();
  TRef<IGestionNetBaseUtilisateurs> autre = NouveauGestionnaire();
  autre->Instancier();
  ASSERT_TRUE(autre->Ouvrir(false));
  EXPECT_TRUE(ProfilExiste(autre->GetBaseXi(), QStringLiteral("Planning")));
}

// A failed call and a simulated one, successful or not: nothing kept, written or announced.
TEST_F(TransactionAppelService, AnnulationEtSimulationNeLaissentRien) {
  struct Cas {
    QByteArray Annexes;
    bool Succes;
  };
  const Cas cas[] = {{QByteArray(), false}, {QByteArrayLiteral("SIMULATION"), true}, {QByteArrayLiteral("SIMULATION"), false}};
  const QByteArray avant = Lire(Chemin("ZevUdaOb2012.profils"));
  // The rewrite count is taken once, before the loop, and must be unchanged after all three calls.
  const int32_t reecritures = FGestion->GetNetBase()->NombreReecritures();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Annexes.toStdString() + (c.Succes ? " succes" : " echec"));
    // Every call creates the same profile name. Its absence after each call shows that neither
    // this call nor an earlier one left anything behind.
    Appel(c.Annexes, c.Succes);
    EXPECT_EQ(Courante(), nullptr);
    EXPECT_FALSE(ProfilExiste(FGestion->GetBaseXi(), QStringLiteral("Planning")));
    EXPECT_EQ(FAnnonces, 0);
    EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), reecritures);
    EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), avant);
  }
}

// A call nested in a simulation of the caller's own is a simulation too.
TEST_F(TransactionAppelService, SimulationEnglobantePropagee) {
  TRef<ITransactionBase> englobante;
  // While this simulation is open, the handler's outgoing annex data is "SIMULATION".
  FGestion->GetBaseXi()->CreerTransaction(true, englobante);
  EXPECT_EQ(FAnnexes->GetDonneesAnnexes(), QByteArrayLiteral("SIMULATION"));
  // Empty annex data alone gives a plain transaction, as DonneesAnnexes shows. Here the enclosing
  // simulation makes the nested frame a simulation too.
  TRef<IInterface> t = FAnnexes->DebuterInvocation(QByteArray());
  EXPECT_TRUE(Supports<ITransactionBase>(t.get())->EstSimulation());
  FAnnexes->TerminerInvocation(t.get(), true);
  // The enclosing transaction is cancelled after the inner frame ends. After that, the outgoing
  // data is empty again.
  englobante->Annuler();
  EXPECT_TRUE(FAnnexes->GetDonneesAnnexes().isEmpty());
}

// The whole path of an incoming call: a refused call never reaches the service.
TEST_F(TransactionAppelService, ProxyLocalRefuseLesAppelsDistants) {
  const QString attendu = QStringLiteral("L'invocation à distance n'est pas autorisée pour ce type de service");
  TRef<TProxyServiceLocal> proxy(Creer<TProxyServiceLocal>(true));
  const TGUID service = TGUID::Depuis("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  proxy->SetService(service);
  TListeProxiesServicesInvocables liste;
  liste.SetGestionDonneesAnnexes(FAnnexes.get());
  liste.SetProxy(service, proxy.get());
  QByteArray resultats;
  try {
    // This is the full path through the list and the annex handler. The refusal must come before
    // any frame opens, which Courante checks just after.
    liste.InvoquerViaProxy(service, 3, resultats, nullptr, QByteArray(), QByteArray(), TousTypesClients);
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), attendu);
  }
  EXPECT_EQ(Courante(), nullptr);
  TBlocArguments bloc;
  try {
    // Calling the proxy directly is refused with the same message.
    proxy->InvoquerADistance(3, bloc);
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), attendu);
  }
}

TEST_F(TransactionAppelService, ModificationEtSuppressionAutorisees) {
  TXiProfilServeur* table = FGestion->GetBaseXi()->GetTableProfilServeur();
  const uint32_t n = CreerProfil(FGestion->GetBaseXi(), QStringLiteral("P"), QStringLiteral("1"));
  EXPECT_NO_THROW(VerifierModificationAutorisee(table, n));
  EXPECT_NO_THROW(VerifierSuppressionAutorisee(table, n));
  // For example, if n is 1, the numbers tried are 0 and 101. Neither exists, so both checks throw
  // EResultat, and the deletion check carries the default-article message.
  for (uint32_t absent : {0u, n + 100}) {
    EXPECT_THROW(VerifierModificationAutorisee(table, absent), EResultat);
    try {
      VerifierSuppressionAutorisee(table, absent);
      FAIL();
    } catch (const EResultat& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut"));
    }
  }
}

}  // namespace
