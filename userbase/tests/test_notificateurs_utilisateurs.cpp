// The change notifiers (subscription by object and method, announcements only after the outermost
// commit, a failing subscriber that stops nothing) and the change orders (bytes -> order -> applied,
// on the controller's base through the application hook only, on a follower copy as they are).

#include "aide_gestionnaire_utilisateurs.h"
#include "autorisation_utilisateur_actif.h"
#include "notificateurs_utilisateurs.h"

#include "classe_finalisable.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "reception_ordres.h"
#include "transaction_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Records one announcement a subscriber received: the kind of change and the article's Ident. The
// defaulted == lets a test compare a whole vector of them against the expected sequence in a
// single EXPECT_EQ.
struct Annonce {
  TypeGenreModif Genre;
  uint32_t Ident;
  bool operator==(const Annonce&) const = default;
};

// A test subscriber with two methods of the notifier signature, so a subscription is told apart by
// object and by method. Utilisateurs records its number and Autre records the negated number, both
// in the shared vector. A call order such as {1, 3, -2} therefore shows which object ran and
// through which method. With no vector given, it records nothing.
class Abonne {
 public:
  explicit Abonne(int ANumero, std::vector<int>* AAppels = nullptr) : FNumero(ANumero), FAppels(AAppels) {}
  void Utilisateurs(TypeGenreModif, uint32_t, TXiUtilisateur*) {
    if (FAppels) FAppels->push_back(FNumero);
  }
  void Autre(TypeGenreModif, uint32_t, TXiUtilisateur*) {
    if (FAppels) FAppels->push_back(-FNumero);
  }

 private:
  int FNumero;
  std::vector<int>* FAppels;
};

// a, b and c subscribe through Utilisateurs, and b also through Autre, so the list holds four
// entries in that order. Removing b/Utilisateurs must take only that pair and leave b/Autre in
// place.
TEST(ListeNotificateurs, DesabonnementParObjetEtMethode) {
  // The notifier lists outlive any one test, so they are emptied at the start and again at the
  // end. This keeps subscriptions from other tests out of appels.
  ViderNotificateursUtilisateurs();
  std::vector<int> appels;
  Abonne a(1, &appels), b(2, &appels), c(3, &appels);
  AbonnerChangementUtilisateurs(&a, &Abonne::Utilisateurs);
  AbonnerChangementUtilisateurs(&b, &Abonne::Utilisateurs);
  AbonnerChangementUtilisateurs(&c, &Abonne::Utilisateurs);
  AbonnerChangementUtilisateurs(&b, &Abonne::Autre);

  // The middle one of the same method goes; the others keep their order.
  DesabonnerChangementUtilisateurs(&b, &Abonne::Utilisateurs);
  // Not subscribed: nothing changes.
  Abonne inconnu(9, &appels);
  // Neither inconnu nor a/Autre was ever subscribed, so these two calls must leave the list
  // untouched.
  DesabonnerChangementUtilisateurs(&inconnu, &Abonne::Utilisateurs);
  DesabonnerChangementUtilisateurs(&a, &Abonne::Autre);

  // The table is null and the Ident is 5. Each remaining subscriber runs in subscription order: a
  // gives 1, c gives 3, b/Autre gives -2.
  ListeChangementUtilisateurs().Appeler(nullptr, GM_Creation, 5);
  EXPECT_EQ(appels, (std::vector<int>{1, 3, -2}));

  // A subscription token unsubscribes itself.
  appels.clear();
  {
    // The token lives only inside the braces. The call with Ident 7 reaches the lambda, which
    // records 7 * 100 = 700. After the closing brace the token is gone, so the call with Ident 8
    // reaches only the three object subscriptions.
    TAbonnementChangement jeton = AbonnerChangementUtilisateurs(
        [&](TypeGenreModif, uint32_t AIdent, TXiUtilisateur*) { appels.push_back(int(AIdent) * 100); });
    ListeChangementUtilisateurs().Appeler(nullptr, GM_Creation, 7);
  }
  ListeChangementUtilisateurs().Appeler(nullptr, GM_Creation, 8);
  // The first three entries come from the earlier call. Then comes 700 from inside the scope, then
  // 1, 3, -2 again, with no 800, which proves the token unsubscribed itself.
  EXPECT_EQ(appels, (std::vector<int>{1, 3, -2, 700, 1, 3, -2}));
  ViderNotificateursUtilisateurs();
}

// A user base registered as the controller's, with one subscriber on each list.
class NotificateursBase : public EnvironnementBaseUtilisateurs {
 protected:
  // The manager is registered in the extension dictionary under both interface IDs, which makes
  // its base the one the receiving code finds. One recording lambda is subscribed to the users
  // list and one to the groups list, and their tokens are kept in FAbonnements.
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    ViderNotificateursUtilisateurs();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    TSingletonDictionnaireExtensions::AjouterExtension(
        {IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID}, TRef<IInterface>(FGestion.get()));
    FAbonnements.push_back(AbonnerChangementUtilisateurs(
        [this](TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur*) { FUtilisateurs.push_back({AGenre, AIdent}); }));
    FAbonnements.push_back(AbonnerChangementGroupesUtilisateurs(
        [this](TypeGenreModif AGenre, uint32_t AIdent, TXiGroupeUtilisateurs*) { FGroupes.push_back({AGenre, AIdent}); }));
  }
  // Teardown runs in reverse order. The tokens are dropped first, so their subscriptions end while
  // the lists still exist. Then the change-order hook is cleared, so no test inherits a hook
  // another test installed. Then the extension is removed, the manager released, and the lists
  // emptied.
  void TearDown() override {
    FAbonnements.clear();
    DefinirApplicationOrdresModification(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    FGestion = nullptr;
    ViderNotificateursUtilisateurs();
    EnvironnementBaseUtilisateurs::TearDown();
  }
  TBaseXiUtilisateurs* Base() { return FGestion->GetBaseXi(); }
  // Opens a transaction on the base and returns it. ASimulation passes straight to
  // CreerTransaction, and a simulated transaction still ends through Valider or Annuler.
  TRef<ITransactionBase> Transaction(bool ASimulation = false) {
    TRef<ITransactionBase> t;
    Base()->CreerTransaction(ASimulation, t);
    return t;
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  std::vector<TAbonnementChangement> FAbonnements;
  std::vector<Annonce> FUtilisateurs;
  std::vector<Annonce> FGroupes;
};

// Each case notifies Ident 12 inside a transaction and checks that nothing has arrived before the
// transaction ends. Only a real outermost commit may deliver the announcement. A simulated commit
// delivers nothing. So does a nested commit whose outer transaction is then rolled back.
TEST_F(NotificateursBase, AnnoncesApresLaValidationExterieureSeulement) {
  enum Fin { Valider, Annuler, Simuler, ImbriqueeValideeExterieureAnnulee };
  struct Cas {
    const char* Nom;
    Fin FinTransaction;
    bool Annonce;
  };
  const Cas cas[] = {{"validation", Valider, true},
                     {"annulation", Annuler, false},
                     {"simulation", Simuler, false},
                     {"imbriquée puis annulation extérieure", ImbriqueeValideeExterieureAnnulee, false}};
  TXiUtilisateur* table = Base()->GetTableUtilisateur();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FUtilisateurs.clear();
    TRef<ITransactionBase> t = Transaction(c.FinTransaction == Simuler);
    if (c.FinTransaction == ImbriqueeValideeExterieureAnnulee) {
      TRef<ITransactionBase> interieure;
      // The announcement is made inside the nested level and rises to the outer one when that
      // level commits. The outer rollback in the else branch below then discards it.
      t->CreerTransactionImbriquee(false, interieure);
      NotifierChangementUtilisateurs(table, GM_Modification, 12);
      interieure->Valider();
    } else {
      NotifierChangementUtilisateurs(table, GM_Modification, 12);
    }
    EXPECT_TRUE(FUtilisateurs.empty()) << "announced before the commit";
    // Simuler is ended with Valider and not Annuler, yet its expected count is 0. Committing a
    // simulated transaction therefore announces nothing.
    if (c.FinTransaction == Valider || c.FinTransaction == Simuler)
      t->Valider();
    else
      t->Annuler();
    EXPECT_EQ(FUtilisateurs.size(), c.Annonce ? 1u : 0u);
  }
  // Without transaction: at once.
  FUtilisateurs.clear();
  // No transaction is open at this point, so the announcement reaches the subscriber immediately,
  // with its kind and Ident unchanged.
  NotifierChangementUtilisateurs(table, GM_Suppression, 3);
  EXPECT_EQ(FUtilisateurs, (std::vector<Annonce>{{GM_Suppression, 3}}));
}

// The handlers read an article as it stands after the commit: within one outermost transaction an
// article modified after its creation, or modified again, is announced once, by the first of these
// announcements; a deletion between starts over; each list, and each article, on its own; and an
// announcement a nested rollback dropped never counts.
TEST_F(NotificateursBase, UneAnnonceParArticleEtParTransaction) {
  // Trace of the expected result. Creation 12 is announced, and the Modification 12 after it
  // merges into that creation. Modification 13 is announced. The group announcement goes to the
  // other list. The nested Modification 12 is already known. The rolled-back Modification 20 is
  // dropped, so the later Modification 20 is announced. The repeated Modification 13 merges.
  // Suppression 13 is announced, and the Modification 13 after that deletion is announced afresh.
  // The second group Modification 12 merges.
  TXiUtilisateur* table = Base()->GetTableUtilisateur();
  TXiGroupeUtilisateurs* groupes = Base()->GetTableGroupeUtilisateurs();
  TRef<ITransactionBase> t = Transaction();
  NotifierChangementUtilisateurs(table, GM_Creation, 12);
  NotifierChangementUtilisateurs(table, GM_Modification, 12);
  NotifierChangementUtilisateurs(table, GM_Modification, 13);
  NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, 12);
  {
    // A nested level: its announcement goes up with its commit, and is the one already made.
    TRef<ITransactionBase> interieure;
    t->CreerTransactionImbriquee(false, interieure);
    NotifierChangementUtilisateurs(table, GM_Modification, 12);
    interieure->Valider();
  }
  {
    // Rolled back: dropped, and the next announcement of the same article is made.
    TRef<ITransactionBase> interieure;
    t->CreerTransactionImbriquee(false, interieure);
    NotifierChangementUtilisateurs(table, GM_Modification, 20);
    interieure->Annuler();
  }
  NotifierChangementUtilisateurs(table, GM_Modification, 20);
  NotifierChangementUtilisateurs(table, GM_Modification, 13);
  NotifierChangementUtilisateurs(table, GM_Suppression, 13);
  NotifierChangementUtilisateurs(table, GM_Modification, 13);
  NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, 12);
  EXPECT_TRUE(FUtilisateurs.empty());
  t->Valider();
  // The announcements arrive in the order in which each one was first kept. That is why 20 comes
  // between the first Modification 13 and the Suppression 13.
  EXPECT_EQ(FUtilisateurs, (std::vector<Annonce>{{GM_Creation, 12}, {GM_Modification, 13}, {GM_Modification, 20},
                                                 {GM_Suppression, 13}, {GM_Modification, 13}}));
  EXPECT_EQ(FGroupes, (std::vector<Annonce>{{GM_Modification, 12}}));

  // The next transaction announces again.
  FUtilisateurs.clear();
  // Assigning t replaces the committed transaction with a new one. The merge state starts over, so
  // the two Modification 12 calls yield a single announcement.
  t = Transaction();
  NotifierChangementUtilisateurs(table, GM_Modification, 12);
  NotifierChangementUtilisateurs(table, GM_Modification, 12);
  t->Valider();
  EXPECT_EQ(FUtilisateurs, (std::vector<Annonce>{{GM_Modification, 12}}));
}

// The first test subscriber records 1 and then throws. The second must still run and record 2. The
// fixture's own subscriber, registered earlier in SetUp, must still get its single announcement.
TEST_F(NotificateursBase, UnAbonneQuiEchoueNArreteRien) {
  std::vector<int> appels;
  TAbonnementChangement echec = AbonnerChangementUtilisateurs([&](TypeGenreModif, uint32_t, TXiUtilisateur*) {
    appels.push_back(1);
    throw Exception(QStringLiteral("abonné en panne"));
  });
  TAbonnementChangement suivant =
      AbonnerChangementUtilisateurs([&](TypeGenreModif, uint32_t, TXiUtilisateur*) { appels.push_back(2); });
  // avant is the number of server profiles before the transaction. The profile created inside it
  // must still be there after the failing announcement, proving the commit was kept.
  const int avant = Base()->GetTableProfilServeur()->NombreArticles();
  TRef<ITransactionBase> t = Transaction();
  CreerProfil(Base(), QStringLiteral("Planning"), QStringLiteral("49400"));
  NotifierChangementUtilisateurs(Base()->GetTableUtilisateur(), GM_Creation, 40);
  // The exception from the subscriber must not escape Valider. Instead, its message must appear in
  // the log, which Journalise checks below.
  EXPECT_NO_THROW(t->Valider());
  EXPECT_EQ(appels, (std::vector<int>{1, 2}));
  EXPECT_EQ(FUtilisateurs.size(), 1u);
  // The commit stands.
  EXPECT_EQ(Base()->GetTableProfilServeur()->NombreArticles(), avant + 1);
  EXPECT_TRUE(Journalise(QStringLiteral("abonné en panne")));
}

// ---------------------------------------------------------------------------------------------
// Change orders

TypeUtilisateur UnUtilisateur(uint32_t AIdent) {
  // Builds a user with every field filled and the given Ident. The value-initialisation leaves the
  // other fields zero or empty. The follower test reads the login "edurand" back as "EDURAND".
  TypeUtilisateur u{};
  u.Ident = AIdent;
  u.GenreUtilisateur = GU_Standard;
  u.Civilite = QStringLiteral("Mme");
  u.Nom = QStringLiteral("Durand");
  u.Prenom = QStringLiteral("Élise");
  u.LoginUtilisateur.SetValeur(u"edurand");
  u.MotDePasse.SetValeur(u"secret");
  u.MDPModifiable = true;
  u.AdminPotentiel = false;
  u.Email = QStringLiteral("e@x.fr");
  u.IdentifiantCAS = QStringLiteral("cas-1");
  return u;
}

// The same creation kind and Ident are used for both orders. Only the class differs, and only the
// user order must demand an encrypted connection.
TEST(OrdresModification, ChiffrementRequisPourLesUtilisateursSeulement) {
  auto utilisateur = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Creation, 1u, UnUtilisateur(1));
  auto groupe = CreerOrdre<TOrdreModificationGroupeUtilisateurs>(nullptr, GM_Creation, 1u, TypeGroupeUtilisateurs{});
  EXPECT_TRUE(ConnexionChiffreeRequise(utilisateur.get()));
  EXPECT_FALSE(ConnexionChiffreeRequise(groupe.get()));
}

TEST_F(NotificateursBase, AllerRetourDesQuatreOrdres) {
  // NumeroTessaly is set to a nonzero value so the check below can see it come back as 0. The
  // profile's address likewise comes back with Famille 0.
  TypeGroupeUtilisateurs g{};
  g.Ident = 77;
  g.Nom = QStringLiteral("Lecteurs");
  g.Autorisations = GA_Consult;
  g.Droits = QByteArray(32, '\x05');
  g.DroitsKRV = QByteArrayLiteral("\x01\x02\x03");
  g.DeconnexionAuto = true;
  g.DelaiDeconnexion = 600;
  g.NumeroTessaly = 9;  // does not travel
  TypeProfilServeur p{};
  p.Ident = 55;
  p.Nom = QStringLiteral("Planning");
  p.PortTcpEcoute = QStringLiteral("49400");
  p.AdresseHote = TypeAdresseSocketIPv4::Depuis(0x0A000001u, 49400);
  p.Charge = true;
  p.HeureActivation = 45000.5;
  TypeAffectationUtilisateur a{};
  a.Ident = 31;

  const TypeUtilisateur u = UnUtilisateur(12);
  std::vector<TOrdrePossede> ordres;
  // release() hands each order's ownership to the TOrdrePossede slots. The fifth order is a user
  // deletion.
  ordres.emplace_back(CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Modification, 12u, u).release());
  ordres.emplace_back(CreerOrdre<TOrdreModificationGroupeUtilisateurs>(nullptr, GM_Creation, 77u, g).release());
  ordres.emplace_back(CreerOrdre<TOrdreModificationProfilServeur>(nullptr, GM_Modification, 55u, p).release());
  auto affectation = CreerOrdre<TOrdreModificationAffectationUtilisateur>(nullptr, GM_Creation, 31u, a);
  // The three reference Idents (4, 5, 6) are sent with the assignment. The read-back check later
  // looks at the group one, 5.
  affectation->SetIdentsReferences(4, 5, 6);
  ordres.emplace_back(affectation.release());
  ordres.emplace_back(CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Suppression, 12u, UnUtilisateur(12)).release());

  // The hook sees each order as the receiving side read it from the bytes.
  std::vector<TOrdrePossede> lus;
  // The hook first pushes a null slot, so an order of an unmatched class still adds an entry and
  // the size check below still counts it. The hook then rebuilds each order from its accessors
  // into lus. The user copy also keeps the Tessaly Ident, and the assignment copy keeps its three
  // reference Idents.
  DefinirApplicationOrdresModification([&](TOrdreModificationBaseUtilisateurs* AOrdre) {
    lus.emplace_back(nullptr);
    if (auto* u = dynamic_cast<TOrdreModificationUtilisateur*>(AOrdre)) {
      auto copie = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, u->GenreModif(), u->IdentArticle(), u->Utilisateur());
      copie->SetIdentTessaly(u->IdentTessaly());
      lus.back().reset(copie.release());
    } else if (auto* g = dynamic_cast<TOrdreModificationGroupeUtilisateurs*>(AOrdre)) {
      lus.back().reset(CreerOrdre<TOrdreModificationGroupeUtilisateurs>(nullptr, g->GenreModif(), g->IdentArticle(), g->Groupe()).release());
    } else if (auto* pr = dynamic_cast<TOrdreModificationProfilServeur*>(AOrdre)) {
      lus.back().reset(CreerOrdre<TOrdreModificationProfilServeur>(nullptr, pr->GenreModif(), pr->IdentArticle(), pr->Profil()).release());
    } else if (auto* af = dynamic_cast<TOrdreModificationAffectationUtilisateur*>(AOrdre)) {
      auto copie = CreerOrdre<TOrdreModificationAffectationUtilisateur>(nullptr, af->GenreModif(), af->IdentArticle(), af->Affectation());
      copie->SetIdentsReferences(af->IdentProfilServeur(), af->IdentGroupeUtilisateurs(), af->IdentUtilisateur());
      lus.back().reset(copie.release());
    }
  });
  // All four classes are authorised for every client type before receiving. They are withdrawn
  // after the loop, because the authorisations are held outside this test.
  for (auto* classe : {&TOrdreModificationUtilisateur::DescripteurClasse,
                       &TOrdreModificationGroupeUtilisateurs::DescripteurClasse,
                       &TOrdreModificationProfilServeur::DescripteurClasse,
                       &TOrdreModificationAffectationUtilisateur::DescripteurClasse})
    TOrdresAutorises::Autoriser(classe, TousTypesClients);
  for (auto& ordre : ordres) {
    SCOPED_TRACE(ordre->ClassType()->NomClasse().toStdString());
    // Each order is written to request bytes and then received from them. The hook sees what the
    // reading side rebuilt, and any reception error is printed with the failure.
    const TReceptionOrdre reception = RecevoirOrdre(EcrireRequeteOrdre(ordre.get()), 1, nullptr, 1);
    EXPECT_TRUE(reception.Execute) << reception.Erreur.toStdString();
  }
  for (auto* classe : {&TOrdreModificationUtilisateur::DescripteurClasse,
                       &TOrdreModificationGroupeUtilisateurs::DescripteurClasse,
                       &TOrdreModificationProfilServeur::DescripteurClasse,
                       &TOrdreModificationAffectationUtilisateur::DescripteurClasse})
    TOrdresAutorises::Retirer(classe);
  // The hook must have been called once per order, five times in all, in sending order. That fixed
  // order is what the indexes below rely on.
  ASSERT_EQ(lus.size(), ordres.size());
  EXPECT_TRUE(MemesValeurs(dynamic_cast<TOrdreModificationUtilisateur*>(lus[0].get())->Utilisateur(), u));
  // The group must come back equal to what was sent except NumeroTessaly, which reads back as 0.
  TypeGroupeUtilisateurs gAttendu = g;
  gAttendu.NumeroTessaly = 0;
  EXPECT_TRUE(MemesValeurs(dynamic_cast<TOrdreModificationGroupeUtilisateurs*>(lus[1].get())->Groupe(), gAttendu));
  TypeProfilServeur pAttendu = p;
  // The profile must come back equal to what was sent except the address family, which reads back
  // as 0.
  pAttendu.AdresseHote.Famille = 0;
  EXPECT_TRUE(MemesValeurs(dynamic_cast<TOrdreModificationProfilServeur*>(lus[2].get())->Profil(), pAttendu));
  auto* afLu = dynamic_cast<TOrdreModificationAffectationUtilisateur*>(lus[3].get());
  EXPECT_EQ(afLu->Affectation().Ident, 31u);
  EXPECT_EQ(afLu->Affectation().NumeroUtilisateur, 0u);  // unknown here
  EXPECT_EQ(afLu->IdentGroupeUtilisateurs(), 5u);
  // The deletion's read-back checks only its class and its kind. The user values are not compared
  // for it.
  EXPECT_EQ(lus[4]->ClassType(), &TOrdreModificationUtilisateur::DescripteurClasse);
  EXPECT_EQ(dynamic_cast<TOrdreModificationBaseUtilisateurs*>(lus[4].get())->GenreModif(), GM_Suppression);
}

// Without the application hook, the controller's base refuses every change order.
TEST_F(NotificateursBase, SansServicesLOrdreEstRefuse) {
  // The class is authorised, so the refusal can only come from the missing hook. The fixture's
  // TearDown clears the hook, and this test installs none. The refusal must leave the user count
  // unchanged and announce nothing.
  TOrdresAutorises::Autoriser(&TOrdreModificationUtilisateur::DescripteurClasse, TousTypesClients);
  auto ordre = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Creation, 900u, UnUtilisateur(900));
  const int avant = Base()->GetTableUtilisateur()->NombreArticles();
  const TReceptionOrdre reception = RecevoirOrdre(EcrireRequeteOrdre(ordre.get()), 1, nullptr, 1);
  TOrdresAutorises::Retirer(&TOrdreModificationUtilisateur::DescripteurClasse);
  EXPECT_FALSE(reception.Execute);
  EXPECT_TRUE(reception.Erreur.contains(QStringLiteral("refusé"))) << reception.Erreur.toStdString();
  EXPECT_EQ(Base()->GetTableUtilisateur()->NombreArticles(), avant);
  EXPECT_TRUE(FUtilisateurs.empty());
}

// The hook machinery: an installed hook sees the order as read from the bytes and runs under the
// acting user (the controller itself installs none: see SansServicesLOrdreEstRefuse).
TEST_F(NotificateursBase, CrochetInstalleVoitLOrdreLuSousLUtilisateurActif) {
  TXiUtilisateur* utilisateurs = Base()->GetTableUtilisateur();
  std::vector<TypeUtilisateur> recus;
  // What the services do: check the acting user, then change the table and announce.
  DefinirApplicationOrdresModification([&](TOrdreModificationBaseUtilisateurs* AOrdre) {
    VerifierModificationBaseAutorisee(Base());
    auto* ordre = dynamic_cast<TOrdreModificationUtilisateur*>(AOrdre);
    ASSERT_NE(ordre, nullptr);
    recus.push_back(ordre->Utilisateur());
    TypeUtilisateur u = ordre->Utilisateur();
    u.Ident = 0;
    utilisateurs->Creer(u);
    NotifierChangementUtilisateurs(utilisateurs, GM_Creation, u.Ident);
  });
  TOrdresAutorises::Autoriser(&TOrdreModificationUtilisateur::DescripteurClasse, TousTypesClients);
  const TypeUtilisateur envoye = UnUtilisateur(900);
  auto ordre = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Creation, 900u, envoye);
  const QByteArray requete = EcrireRequeteOrdre(ordre.get());

  struct Cas {
    const char* Nom;
    TypeUtilisateurActif Acteur;
    bool Accepte;
  };
  // The super user and the guest of the base (made here when the base has none yet).
  auto compte = [&](TypeGenreUtilisateur AGenre, const QString& ALogin) {
    TypeUtilisateur u = UnUtilisateur(0);
    u.GenreUtilisateur = AGenre;
    u.Nom = ALogin;
    u.IdentifiantCAS.clear();
    u.LoginUtilisateur.SetValeur(ALogin);
    const uint32_t numero = utilisateurs->Creer(u);
    return utilisateurs->IdentParNumero(numero);
  };
  // The base's existing super user is used when one is set. Otherwise SPRX is created, and its
  // number is registered further down. The guest is handled the same way with INVX.
  const uint32_t superUtilisateur = utilisateurs->NumeroSuperUtilisateur() != 0
                                        ? utilisateurs->IdentParNumero(utilisateurs->NumeroSuperUtilisateur())
                                        : compte(GU_SuperUtilisateur, QStringLiteral("SPRX"));
  const uint32_t invite = utilisateurs->NumeroInvite() != 0 ? utilisateurs->IdentParNumero(utilisateurs->NumeroInvite())
                                                            : compte(GU_Invite, QStringLiteral("INVX"));
  if (utilisateurs->NumeroSuperUtilisateur() == 0) utilisateurs->SetNumeroSuperUtilisateur(utilisateurs->NumeroParIdent(superUtilisateur));
  if (utilisateurs->NumeroInvite() == 0) utilisateurs->SetNumeroInvite(utilisateurs->NumeroParIdent(invite));
  // avant is counted after any account creation above, so each case compares against the same
  // starting count.
  const int avant = utilisateurs->NombreArticles();
  // Only the super user may apply the order. The guest is refused even with AutoriseModif, and so
  // is an empty acting user.
  const Cas cas[] = {{"invité", {AutoriseModif, 0, invite, 0}, false},
                     {"personne", {}, false},
                     {"super utilisateur", {AutoriseModif, 0, superUtilisateur, 0}, true}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FUtilisateurs.clear();
    recus.clear();
    // The acting user is set for the loop body only. Each case therefore receives the same request
    // bytes under its own user.
    TPorteeUtilisateurActif portee(c.Acteur);
    const TReceptionOrdre reception = RecevoirOrdre(requete, 1, nullptr, 1);
    EXPECT_EQ(reception.Execute, c.Accepte) << reception.Erreur.toStdString();
    // A refused case must add no user and announce nothing. The accepted case adds exactly one
    // user and one announcement, and the hook must have received the values that were sent.
    EXPECT_EQ(utilisateurs->NombreArticles(), avant + (c.Accepte ? 1 : 0));
    EXPECT_EQ(FUtilisateurs.size(), c.Accepte ? 1u : 0u);
    if (c.Accepte) {
      ASSERT_EQ(recus.size(), 1u);
      EXPECT_TRUE(MemesValeurs(recus[0], envoye));
    }
  }
  TOrdresAutorises::Retirer(&TOrdreModificationUtilisateur::DescripteurClasse);
}

// A copy of the base that follows the controller (mode 0).
class InstanciateurCopie : public TInstanciateurBaseUTI {
 public:
  InstanciateurCopie() : TInstanciateurBaseUTI(false, false) {}
  // Creates a user base in mode 0 plus a net base numbered ANumero on top of it, with this
  // instantiator, and sets the product version. It returns the pair.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TBaseXiUtilisateurs* baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(0)).release();
    auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, nullptr, this, 0u, baseXi);
    netBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
    return {baseXi, netBase};
  }

 protected:
  // The destructor is protected, so an instance can't be deleted directly. The fixture creates it
  // with Creer and holds it through TRef.
  ~InstanciateurCopie() override = default;
};

class CopieSuiveuse : public NotificateursBase {
 protected:
  // The controller's SetUp is skipped on purpose: the grandparent SetUp is called directly. The
  // manager here is built on the follower instantiator with the file "copie.profils". Only the
  // users list gets a recording subscriber. The user order class is authorised for the whole
  // fixture and withdrawn in TearDown before the parent cleanup.
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    ViderNotificateursUtilisateurs();
    FInstanciateurCopie = Creer<InstanciateurCopie>();
    FGestion = TRef<IGestionNetBaseUtilisateurs>(Creer<TGestionBaseUtilisateurs>(
        FInstanciateurCopie.get(), QStringLiteral("copie.profils"), nullptr));
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    TSingletonDictionnaireExtensions::AjouterExtension(
        {IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID}, TRef<IInterface>(FGestion.get()));
    FAbonnements.push_back(AbonnerChangementUtilisateurs(
        [this](TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur*) { FUtilisateurs.push_back({AGenre, AIdent}); }));
    TOrdresAutorises::Autoriser(&TOrdreModificationUtilisateur::DescripteurClasse, TousTypesClients);
  }
  void TearDown() override {
    TOrdresAutorises::Retirer(&TOrdreModificationUtilisateur::DescripteurClasse);
    NotificateursBase::TearDown();
  }
  // Sends an order whose article Ident is the user's own Ident, with an optional Tessaly Ident. It
  // returns the reception result.
  TReceptionOrdre Recevoir(TypeGenreModif AGenre, const TypeUtilisateur& AUtilisateur, uint32_t AIdentTessaly = 0) {
    auto ordre = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, AGenre, AUtilisateur.Ident, AUtilisateur);
    ordre->SetIdentTessaly(AIdentTessaly);
    return RecevoirOrdre(EcrireRequeteOrdre(ordre.get()), 1, nullptr, 1);
  }

  TRef<InstanciateurCopie> FInstanciateurCopie;
};

TEST_F(CopieSuiveuse, AppliqueLeChangementTelQuel) {
  TXiUtilisateur* utilisateurs = Base()->GetTableUtilisateur();
  // A creation keeps the Ident; the missing account gives 0.
  TReceptionOrdre r = Recevoir(GM_Creation, UnUtilisateur(5000), 4242);
  ASSERT_TRUE(r.Execute) << r.Erreur.toStdString();
  const uint32_t numero = utilisateurs->NumeroParIdent(5000);
  ASSERT_NE(numero, 0u);
  TypeUtilisateur lu;
  ASSERT_TRUE(utilisateurs->EssayerLire(numero, lu));
  EXPECT_EQ(lu.NumeroTessaly, 0u);
  EXPECT_EQ(lu.LoginUtilisateur.GetValeur(), QStringLiteral("EDURAND"));
  EXPECT_EQ(FUtilisateurs, (std::vector<Annonce>{{GM_Creation, 5000}}));

  // The same Ident again: refused by the unique keys, nothing announced.
  FUtilisateurs.clear();
  const int nombre = utilisateurs->NombreArticles();
  // The result is ignored here. Only the unchanged count and the absence of any announcement are
  // checked.
  Recevoir(GM_Creation, UnUtilisateur(5000));
  EXPECT_EQ(utilisateurs->NombreArticles(), nombre);
  EXPECT_TRUE(FUtilisateurs.empty());

  // A modification of an unknown Ident is skipped; a known one applies.
  TypeUtilisateur change = UnUtilisateur(5000);
  change.Nom = QStringLiteral("Martin");
  r = Recevoir(GM_Modification, change);
  ASSERT_TRUE(r.Execute) << r.Erreur.toStdString();
  ASSERT_TRUE(utilisateurs->EssayerLire(numero, lu));
  EXPECT_EQ(lu.Nom, QStringLiteral("Martin"));
  // The modification of unknown Ident 6000 still reports success. The final announcement list
  // shows it announced nothing.
  EXPECT_TRUE(Recevoir(GM_Modification, UnUtilisateur(6000)).Execute);

  // A deletion carries only the kind and the Ident.
  r = Recevoir(GM_Suppression, UnUtilisateur(5000));
  ASSERT_TRUE(r.Execute) << r.Erreur.toStdString();
  EXPECT_EQ(utilisateurs->NumeroParIdent(5000), 0u);
  // Only the Modification and the Suppression of 5000 remain, because the list was cleared after
  // the creation.
  EXPECT_EQ(FUtilisateurs, (std::vector<Annonce>{{GM_Modification, 5000}, {GM_Suppression, 5000}}));
}

// An assignment modification for an Ident unknown here is tried on article 0, which the table
// refuses; the table is left as it was and nothing is announced.
TEST_F(CopieSuiveuse, ModificationDAffectationInconnueTenteeEtRefusee) {
  // The assignment class is authorised only for this one reception. The local subscriber records
  // every assignment announcement so the test can check that none was made.
  TOrdresAutorises::Autoriser(&TOrdreModificationAffectationUtilisateur::DescripteurClasse, TousTypesClients);
  std::vector<uint32_t> annonces;
  FAbonnements.push_back(AbonnerChangementAffectationsUtilisateurs(
      [&](TypeGenreModif, uint32_t AIdent, TXiAffectationUtilisateur*) { annonces.push_back(AIdent); }));
  TXiAffectationUtilisateur* table = Base()->GetTableAffectationUtilisateur();
  const int avant = table->NombreArticles();
  TypeAffectationUtilisateur a{};
  a.Ident = 7777;
  auto ordre = CreerOrdre<TOrdreModificationAffectationUtilisateur>(nullptr, GM_Modification, 7777u, a);
  const TReceptionOrdre r = RecevoirOrdre(EcrireRequeteOrdre(ordre.get()), 1, nullptr, 1);
  TOrdresAutorises::Retirer(&TOrdreModificationAffectationUtilisateur::DescripteurClasse);
  // Reception reports success even though the table refused the change. The refusal is visible
  // only through the table's status.
  EXPECT_TRUE(r.Execute) << r.Erreur.toStdString();
  EXPECT_EQ(table->Statut(), KStatutModificationInexistant);
  EXPECT_EQ(table->NombreArticles(), avant);
  EXPECT_TRUE(annonces.empty());
}

// At shut-down the module's finaliser empties the lists and removes the change-order hook (run in
// a child process: the finalisers of the whole process run).
TEST(NotificateursFinalisation, ListesEtCrochetVidesALArret) {
  // Runs in a child process. It registers the module, subscribes once, installs a hook, and runs
  // every finalisation. It then prints the subscriber count and whether a hook remains. The token
  // is ended explicitly, and _Exit skips destructors and exit handlers. So the printed values
  // reflect only what ExecuterFinalisations did, and the parent matches them on stderr with exit
  // code 0.
  EXPECT_EXIT(
      {
        EnregistrerNotificateursUtilisateurs();
        TAbonnementChangement abonnement =
            AbonnerChangementUtilisateurs([](TypeGenreModif, uint32_t, TXiUtilisateur*) {});
        DefinirApplicationOrdresModification([](TOrdreModificationBaseUtilisateurs*) {});
        TClasseFinalisable::ExecuterFinalisations();
        std::fprintf(stderr, "abonnes=%d crochet=%d\n", ListeChangementUtilisateurs().Nombre(),
                     int(ApplicationOrdresModificationDefinie()));
        abonnement.Terminer();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "abonnes=0 crochet=0");
}

TEST(OrdresModification, SuppressionSansArticle) {
  // A creation and a deletion share the kind's position, so their byte streams are compared
  // directly.
  auto creation = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Creation, 12u, UnUtilisateur(12));
  auto suppression = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Suppression, 12u, UnUtilisateur(12));
  const QByteArray octetsSuppression = EcrireRequeteOrdre(suppression.get());
  // The class name and the generic part are the same; the deletion then has its 4 + 4 bytes only.
  const QByteArray octetsCreation = EcrireRequeteOrdre(creation.get());
  ASSERT_GT(octetsCreation.size(), octetsSuppression.size());
  // The deletion's last eight bytes are the kind's four bytes, then 0x0c = 12, the Ident, as a
  // four-byte little-endian value.
  EXPECT_EQ(octetsSuppression.right(8), QByteArray::fromHex("020000000c000000"));
  // Every byte before those eight is identical in both streams. The creation is longer only
  // because the article follows.
  EXPECT_EQ(octetsCreation.left(octetsSuppression.size() - 8), octetsSuppression.left(octetsSuppression.size() - 8));
}

TEST(OrdresModification, GenreInvalideRefuse) {
  auto suppression = CreerOrdre<TOrdreModificationUtilisateur>(nullptr, GM_Suppression, 12u, UnUtilisateur(12));
  QByteArray octets = EcrireRequeteOrdre(suppression.get());
  // Byte size - 8 is the first byte of the kind field. Setting it to 7 must make the receiver
  // reject the order with a message naming 7. The class is authorised, so only the kind check can
  // cause the refusal.
  octets[octets.size() - 8] = 7;
  TOrdresAutorises::Autoriser(&TOrdreModificationUtilisateur::DescripteurClasse, TousTypesClients);
  const TReceptionOrdre r = RecevoirOrdre(octets, 1, nullptr, 1);
  TOrdresAutorises::Retirer(&TOrdreModificationUtilisateur::DescripteurClasse);
  EXPECT_FALSE(r.Execute);
  EXPECT_TRUE(r.Erreur.contains(QStringLiteral("Genre de modification invalide (7)"))) << r.Erreur.toStdString();
}

}  // namespace
