// The user-base tables: defaults of new records, unique keys and references refused by the
// generic layer, the login lookup (kept in step with every change, level and emptying), protected
// articles, the authorisation queries (as a table of cases) and the synchronisation of one copy of
// the base with another.

#include "identites_textes.h"
#include "tables_utilisateurs.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

class TablesUtilisateurs : public ::testing::Test {
 protected:
  void SetUp() override { Base = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1)); }

  TXiUtilisateur& Utilisateurs() { return *Base->GetTableUtilisateur(); }
  TXiGroupeUtilisateurs& Groupes() { return *Base->GetTableGroupeUtilisateurs(); }
  TXiProfilServeur& Profils() { return *Base->GetTableProfilServeur(); }
  TXiAffectationUtilisateur& Affectations() { return *Base->GetTableAffectationUtilisateur(); }
  TXiTessaly& Tessaly() { return *Base->GetTableTessaly(); }

  static uint32_t Utilisateur(TBaseXiUtilisateurs& ABase, const QString& ALogin, const QString& ANom,
                              const QString& APrenom = {}, uint32_t ATessaly = 0) {
    TypeUtilisateur u;
    ABase.GetTableUtilisateur()->InitialiserArticle(u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ANom;
    u.Prenom = APrenom;
    u.NumeroTessaly = ATessaly;
    return ABase.GetTableUtilisateur()->Creer(u);
  }
  uint32_t Utilisateur(const QString& ALogin, const QString& ANom, const QString& APrenom = {}) {
    return Utilisateur(*Base, ALogin, ANom, APrenom);
  }
  static uint32_t Groupe(TBaseXiUtilisateurs& ABase, const QString& ANom, TypeGenreAutorisation AAutorisation) {
    TypeGroupeUtilisateurs g;
    ABase.GetTableGroupeUtilisateurs()->InitialiserArticle(g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    return ABase.GetTableGroupeUtilisateurs()->Creer(g);
  }
  uint32_t Groupe(const QString& ANom, TypeGenreAutorisation AAutorisation) { return Groupe(*Base, ANom, AAutorisation); }
  static uint32_t Profil(TBaseXiUtilisateurs& ABase, const QString& ANom, const QString& APort) {
    TypeProfilServeur p;
    ABase.GetTableProfilServeur()->InitialiserArticle(p);
    p.Nom = ANom;
    p.PortTcpEcoute = APort;
    return ABase.GetTableProfilServeur()->Creer(p);
  }
  uint32_t Profil(const QString& ANom, const QString& APort) { return Profil(*Base, ANom, APort); }
  static uint32_t Affecter(TBaseXiUtilisateurs& ABase, uint32_t AUtilisateur, uint32_t AProfil, uint32_t AGroupe) {
    TypeAffectationUtilisateur a;
    ABase.GetTableAffectationUtilisateur()->InitialiserArticle(a);
    a.NumeroUtilisateur = AUtilisateur;
    a.NumeroProfilServeur = AProfil;
    a.NumeroGroupeUtilisateurs = AGroupe;
    return ABase.GetTableAffectationUtilisateur()->Creer(a);
  }
  uint32_t Affecter(uint32_t AUtilisateur, uint32_t AProfil, uint32_t AGroupe) {
    return Affecter(*Base, AUtilisateur, AProfil, AGroupe);
  }

  std::unique_ptr<TBaseXiUtilisateurs> Base;
};

}  // namespace

TEST_F(TablesUtilisateurs, TablesEtModeDuConteneur) {
  ASSERT_EQ(Base->NombreTables(), 5);
  EXPECT_EQ(Base->GetTableFromIndex(0), Base->GetTableTessaly());
  EXPECT_EQ(Base->GetTableFromIndex(1), Base->GetTableUtilisateur());
  EXPECT_EQ(Base->GetTableFromIndex(2), Base->GetTableGroupeUtilisateurs());
  EXPECT_EQ(Base->GetTableFromIndex(3), Base->GetTableProfilServeur());
  EXPECT_EQ(Base->GetTableFromIndex(4), Base->GetTableAffectationUtilisateur());
  EXPECT_EQ(Base->GetTableFromType<TXiUtilisateur>(), Base->GetTableUtilisateur());
  EXPECT_EQ(Base->Mode(), 1);
  EXPECT_EQ(Utilisateurs().Mode(), 1);
  EXPECT_EQ(Affectations().Mode(), 1);
  // Nothing registered: the accessors answer nil.
  EXPECT_EQ(GetTableUtilisateur(), nullptr);
  EXPECT_EQ(GetTableTessaly(), nullptr);
}

TEST_F(TablesUtilisateurs, ValeursParDefautDesNouveauxArticles) {
  TypeUtilisateur u;
  u.AdminPotentiel = false;
  u.Nom = QStringLiteral("reste");
  Utilisateurs().InitialiserArticle(u);
  EXPECT_EQ(u.GenreUtilisateur, GU_Standard);
  EXPECT_TRUE(u.AdminPotentiel);
  EXPECT_FALSE(u.MDPModifiable);
  EXPECT_TRUE(u.Synchronise);
  EXPECT_TRUE(u.Nom.isEmpty());
  EXPECT_EQ(u.NumeroTessaly, 0u);
  EXPECT_EQ(u.LoginUtilisateur.GetValeur(), QString());
  EXPECT_EQ(u.MotDePasse.GetValeur(), QString());

  TypeGroupeUtilisateurs g;
  g.Droits = QByteArray(32, '\xFF');
  Groupes().InitialiserArticle(g);
  EXPECT_EQ(g.Autorisations, GA_Modif);
  EXPECT_TRUE(g.Droits.isEmpty());
  EXPECT_TRUE(g.DroitsKRV.isEmpty());
  EXPECT_EQ(g.DelaiDeconnexion, 900u);
  EXPECT_FALSE(g.DeconnexionAuto);
  EXPECT_TRUE(g.Synchronise);

  TypeProfilServeur p;
  p.Iconifier = p.DemarrerEnService = true;
  Profils().InitialiserArticle(p);
  EXPECT_FALSE(p.Iconifier);
  EXPECT_FALSE(p.DemarrerEnService);
  EXPECT_TRUE(p.AdresseHote.EstVide());
  EXPECT_TRUE(p.Synchronise);

  TypeTessaly t;
  t.Etat = ETS_Normal;
  Tessaly().InitialiserArticle(t);
  EXPECT_EQ(t.Etat, ETS_DemandeCreation);
  EXPECT_TRUE(t.Synchronise);

  TypeAffectationUtilisateur a;
  a.NumeroUtilisateur = 3;
  Affectations().InitialiserArticle(a);
  EXPECT_EQ(a.NumeroUtilisateur, 0u);
  EXPECT_TRUE(a.Synchronise);
}

TEST_F(TablesUtilisateurs, LoginRangeSansBlancsEnMajusculesEtCherche) {
  const uint32_t n = Utilisateur(QStringLiteral("  dupont\t"), QStringLiteral("Dupont"), QStringLiteral("Jean"));
  TypeUtilisateur lu;
  Utilisateurs().Lire(n, lu);
  EXPECT_EQ(lu.LoginUtilisateur.GetValeur(), QStringLiteral("DUPONT"));
  EXPECT_EQ(lu.Ident, 1u);
  for (const char16_t* saisi : {u"DUPONT", u"dupont", u" Dupont ", u"\tdUpOnT"})
    EXPECT_EQ(Utilisateurs().RechercherParLogin(QStringView(saisi)), n) << QString::fromUtf16(saisi).toStdString();
  EXPECT_EQ(Utilisateurs().RechercherParLogin(QStringView(u"dupon")), 0u);
  EXPECT_EQ(Utilisateurs().GetLoginParIdent(1).GetValeur(), QStringLiteral("DUPONT"));
  EXPECT_EQ(Utilisateurs().GetLoginParIdent(99).GetValeur(), QString());
  EXPECT_EQ(Utilisateurs().GetLoginParNumero(99).GetValeur(), QString());
  EXPECT_EQ(Utilisateurs().GetNomAffichage(n), QStringLiteral("Dupont Jean"));
  EXPECT_EQ(Utilisateurs().GetNomAffichage(99), QString());
  const uint32_t sansNom = Utilisateur(QStringLiteral("anonyme"), QString());
  EXPECT_EQ(Utilisateurs().GetNomAffichage(sansNom), QStringLiteral("ANONYME"));
}

// The display name (window title, assignments, pick lists, peers' identity): civility, name and
// first name, without the blanks an empty civility or first name would leave at either end.
TEST_F(TablesUtilisateurs, NomAffichageSansBlancsAuxExtremites) {
  struct Cas {
    const char16_t* Civilite;
    const char16_t* Nom;
    const char16_t* Prenom;
    const char16_t* Attendu;
  };
  const Cas cas[] = {
      {u"", u"Superviseur", u"", u"Superviseur"},
      {u"M.", u"Martin", u"", u"M. Martin"},
      {u"", u"Martin", u"Bruno", u"Martin Bruno"},
      {u"Mme", u"Durand", u"Chloé", u"Mme Durand Chloé"},
      {u"Mme", u"", u"Chloé", u"LOGIN4"},
  };
  int i = 0;
  for (const Cas& c : cas) {
    TypeUtilisateur u;
    Utilisateurs().InitialiserArticle(u);
    u.LoginUtilisateur.SetValeur(QStringLiteral("login%1").arg(i++));
    u.Civilite = QString::fromUtf16(c.Civilite);
    u.Nom = QString::fromUtf16(c.Nom);
    u.Prenom = QString::fromUtf16(c.Prenom);
    const uint32_t n = Utilisateurs().Creer(u);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(Utilisateurs().GetNomAffichage(n).toStdString(), QString::fromUtf16(c.Attendu).toStdString());
  }
}

TEST_F(TablesUtilisateurs, ClesUniquesRefusees) {
  Utilisateur(QStringLiteral("dupont"), QStringLiteral("Dupont"), QStringLiteral("Jean"));
  // The same login in another case; the same surname and first name with another login.
  EXPECT_THROW(Utilisateur(QStringLiteral("DuPont"), QStringLiteral("Autre")), EExceptionCreationImpossible);
  EXPECT_THROW(Utilisateur(QStringLiteral("jdupont"), QStringLiteral("Dupont"), QStringLiteral("Jean")),
               EExceptionCreationImpossible);
  EXPECT_NE(Utilisateur(QStringLiteral("jdupont"), QStringLiteral("Dupont"), QStringLiteral("Jeanne")), 0u);
  // A modification that would break a key is refused too.
  TypeUtilisateur u;
  Utilisateurs().Lire(2, u);
  u.LoginUtilisateur.SetValeur(u"DUPONT");
  EXPECT_THROW(Utilisateurs().Modifier(2, u), EExceptionModificationImpossible);
  EXPECT_EQ(Utilisateurs().NombreArticles(), 2);

  Groupe(QStringLiteral("Modification"), GA_Modif);
  EXPECT_THROW(Groupe(QStringLiteral("Modification"), GA_Consult), EExceptionCreationImpossible);
  EXPECT_NE(Groupe(QStringLiteral("Lecture"), GA_Modif), 0u);  // Autorisations is not unique
  EXPECT_EQ(Groupes().RechercherParNom(QStringLiteral("Lecture")), 2u);
  EXPECT_EQ(Groupes().RechercherParNom(QStringLiteral("Inconnu")), 0u);

  Profil(QStringLiteral("Lycée"), QStringLiteral("8001"));
  EXPECT_THROW(Profil(QStringLiteral("Collège"), QStringLiteral("8001")), EExceptionCreationImpossible);
  EXPECT_THROW(Profil(QStringLiteral("Lycée"), QStringLiteral("8002")), EExceptionCreationImpossible);
}

TEST_F(TablesUtilisateurs, UneAffectationParUtilisateurEtProfil) {
  const uint32_t u = Utilisateur(QStringLiteral("dupont"), QStringLiteral("Dupont"));
  const uint32_t g1 = Groupe(QStringLiteral("Modification"), GA_Modif);
  const uint32_t g2 = Groupe(QStringLiteral("Consultation"), GA_Consult);
  const uint32_t p1 = Profil(QStringLiteral("Lycée"), QStringLiteral("8001"));
  const uint32_t p2 = Profil(QStringLiteral("Collège"), QStringLiteral("8002"));
  const uint32_t a1 = Affecter(u, p1, g1);
  EXPECT_THROW(Affecter(u, p1, g2), EExceptionCreationImpossible);
  const uint32_t a2 = Affecter(u, p2, g2);
  EXPECT_EQ(Affectations().ListerAffectationsDeLUtilisateur(u), (std::vector<uint32_t>{a1, a2}));
  EXPECT_EQ(Affectations().ListerAffectationsDuProfilServeur(p2), (std::vector<uint32_t>{a2}));
  EXPECT_EQ(Affectations().ListerAffectationsDuGroupe(g1), (std::vector<uint32_t>{a1}));
  EXPECT_FALSE(Affectations().EstGroupeSansAffectation(g2));
  EXPECT_TRUE(Affectations().EstGroupeSansAffectation(Groupe(QStringLiteral("Vide"), GA_Modif)));
  TypeAffectationUtilisateur lu;
  EXPECT_EQ(Affectations().RechercherAffectation(u, p2, lu), a2);
  EXPECT_EQ(lu.NumeroGroupeUtilisateurs, g2);
  EXPECT_EQ(Affectations().RechercherAffectation(u, 99, lu), 0u);
}

TEST_F(TablesUtilisateurs, ReferencesVerifieesEtBloquantLaSuppression) {
  TypeTessaly compte;
  Tessaly().InitialiserArticle(compte);
  compte.Email = QStringLiteral("a@b.fr");
  const uint32_t t = Tessaly().Creer(compte);
  const uint32_t u = Utilisateur(*Base, QStringLiteral("dupont"), QStringLiteral("Dupont"), QString(), t);
  const uint32_t g = Groupe(QStringLiteral("Modification"), GA_Modif);
  const uint32_t p = Profil(QStringLiteral("Lycée"), QStringLiteral("8001"));
  // 0 is not allowed in an assignment, nor a missing target; it is allowed for an account.
  EXPECT_THROW(Affecter(u, p, 0), EExceptionReferencementInvalide);
  EXPECT_THROW(Affecter(u, 7, g), EExceptionReferencementInvalide);
  EXPECT_THROW(Utilisateur(*Base, QStringLiteral("x"), QStringLiteral("X"), QString(), 5), EExceptionReferencementInvalide);
  const uint32_t a = Affecter(u, p, g);
  EXPECT_THROW(Tessaly().Supprimer(t), EExceptionReferencementArticleSurSuppression);
  EXPECT_THROW(Utilisateurs().Supprimer(u), EExceptionReferencementArticleSurSuppression);
  EXPECT_THROW(Groupes().Supprimer(g), EExceptionReferencementArticleSurSuppression);
  EXPECT_THROW(Profils().Supprimer(p), EExceptionReferencementArticleSurSuppression);
  Affectations().Supprimer(a);
  Groupes().Supprimer(g);
  Profils().Supprimer(p);
  Utilisateurs().Supprimer(u);
  Tessaly().Supprimer(t);
  EXPECT_EQ(Tessaly().NombreArticles(), 0);
}

TEST_F(TablesUtilisateurs, ArticlesProtegesEtEtatSuivantLesNiveaux) {
  const uint32_t spr = Utilisateur(QStringLiteral("SPR"), QStringLiteral("Superviseur"));
  const uint32_t autre = Utilisateur(QStringLiteral("dupont"), QStringLiteral("Dupont"));
  const uint32_t admin = Groupe(QStringLiteral("Administration"), GA_Admin);
  Utilisateurs().SetNumeroSuperUtilisateur(spr);
  Utilisateurs().Proteger(spr);
  Groupes().SetNumeroGroupeAdministration(admin);
  Groupes().Proteger(admin);
  EXPECT_FALSE(Utilisateurs().EstModifiable(spr));
  EXPECT_FALSE(Utilisateurs().EstSupprimable(spr));
  EXPECT_TRUE(Utilisateurs().EstSupprimable(autre));
  EXPECT_FALSE(Groupes().EstSupprimable(admin));
  EXPECT_TRUE(Groupes().EstGroupeAdmin(admin));
  EXPECT_THROW(Groupes().EstGroupeAdmin(42), EExceptionArticleInexistant);

  // A rolled-back level gives back the numbers and the protected set of the users.
  Utilisateurs().InitTransaction();
  Utilisateurs().SetNumeroInvite(autre);
  Utilisateurs().Proteger(autre);
  Utilisateurs().Rollback();
  EXPECT_EQ(Utilisateurs().NumeroInvite(), 0u);
  EXPECT_TRUE(Utilisateurs().EstSupprimable(autre));
  EXPECT_EQ(Utilisateurs().NumeroSuperUtilisateur(), spr);

  // Emptying forgets them, for the groups their protected set as well.
  Utilisateurs().Vider();
  Groupes().Vider();
  EXPECT_EQ(Utilisateurs().NumeroSuperUtilisateur(), 0u);
  EXPECT_TRUE(Utilisateurs().ArticlesProteges().Count() == 0);
  EXPECT_EQ(Groupes().NumeroGroupeAdministration(), 0u);
  const uint32_t nouveau = Groupe(QStringLiteral("Nouveau"), GA_Modif);
  EXPECT_EQ(nouveau, admin);
  EXPECT_TRUE(Groupes().EstSupprimable(nouveau));
}

// The article holding an initial role deleted, by the synchronisation's delete or the checked one:
// the next article takes its number (free numbers go first) and must get neither the role nor the
// protection; a rollback brings the article, the role and the protection back.
TEST_F(TablesUtilisateurs, SuppressionDUnArticleInitialOublieSonRole) {
  enum class Chemin { Synchronisation, Supprimer };
  for (const Chemin chemin : {Chemin::Synchronisation, Chemin::Supprimer}) {
    SCOPED_TRACE(int(chemin));
    SetUp();
    const uint32_t spr = Utilisateur(QStringLiteral("SPR"), QStringLiteral("Superviseur"));
    const uint32_t inv = Utilisateur(QStringLiteral("INV"), QStringLiteral("Invité"));
    const uint32_t admin = Groupe(QStringLiteral("Administration"), GA_Admin);
    const uint32_t profil = Profil(QStringLiteral("Planning"), QStringLiteral("49400"));
    Utilisateurs().SetNumeroSuperUtilisateur(spr);
    Utilisateurs().SetNumeroInvite(inv);
    Utilisateurs().Proteger(spr);
    Utilisateurs().Proteger(inv);
    Groupes().SetNumeroGroupeAdministration(admin);
    Groupes().Proteger(admin);

    Utilisateurs().InitTransaction();
    Groupes().InitTransaction();
    if (chemin == Chemin::Synchronisation) {
      Utilisateurs().MarquerNonSynchronises();
      Groupes().MarquerNonSynchronises();
      EXPECT_EQ(Utilisateurs().SupprimerNonSynchronises(), 2);
      EXPECT_EQ(Groupes().SupprimerNonSynchronises(), 1);
    } else {
      Utilisateurs().Supprimer(spr);
      Utilisateurs().Supprimer(inv);
      Groupes().Supprimer(admin);
    }
    EXPECT_EQ(Utilisateurs().NumeroSuperUtilisateur(), 0u);
    EXPECT_EQ(Utilisateurs().NumeroInvite(), 0u);
    EXPECT_EQ(Utilisateurs().ArticlesProteges().Count(), 0);
    EXPECT_EQ(Groupes().NumeroGroupeAdministration(), 0u);
    EXPECT_EQ(Groupes().ArticlesProteges().Count(), 0);

    const uint32_t nouveau = Utilisateur(QStringLiteral("dupont"), QStringLiteral("Dupont"));
    ASSERT_EQ(nouveau, spr);
    EXPECT_TRUE(Utilisateurs().EstModifiable(nouveau));
    EXPECT_TRUE(Utilisateurs().EstSupprimable(nouveau));
    EXPECT_FALSE(Affectations().EstAdministrateurDuProfil(nouveau, profil));
    EXPECT_FALSE(Affectations().EstAdministrateurDUnProfil(nouveau));
    EXPECT_EQ(Affectations().NiveauAutorisationAccorde(nouveau, profil), std::nullopt);
    const uint32_t groupe = Groupe(QStringLiteral("Nouveau"), GA_Modif);
    ASSERT_EQ(groupe, admin);
    EXPECT_TRUE(Groupes().EstSupprimable(groupe));

    Utilisateurs().Rollback();
    Groupes().Rollback();
    EXPECT_EQ(Utilisateurs().NumeroSuperUtilisateur(), spr);
    EXPECT_EQ(Utilisateurs().NumeroInvite(), inv);
    EXPECT_EQ(Utilisateurs().GetLoginParNumero(spr).GetValeur(), QStringLiteral("SPR"));
    EXPECT_FALSE(Utilisateurs().EstSupprimable(spr));
    EXPECT_FALSE(Utilisateurs().EstSupprimable(inv));
    EXPECT_EQ(Groupes().NumeroGroupeAdministration(), admin);
    EXPECT_FALSE(Groupes().EstSupprimable(admin));
    EXPECT_EQ(Affectations().NiveauAutorisationAccorde(spr, profil), std::optional(GA_Admin));
  }
}

// The groups' protected set is part of the level: emptying the table in a level that is rolled back,
// or protecting a group in it, leaves the set as it was before the level.
TEST_F(TablesUtilisateurs, ArticlesProtegesDesGroupesSuiventLesNiveaux) {
  const uint32_t admin = Groupe(QStringLiteral("Administration"), GA_Admin);
  const uint32_t autre = Groupe(QStringLiteral("Autre"), GA_Modif);
  Groupes().SetNumeroGroupeAdministration(admin);
  Groupes().Proteger(admin);

  Groupes().InitTransaction();
  Groupes().Vider();
  EXPECT_TRUE(Groupes().EstSupprimable(admin));
  Groupes().Rollback();
  EXPECT_EQ(Groupes().NumeroGroupeAdministration(), admin);
  EXPECT_FALSE(Groupes().EstSupprimable(admin));
  EXPECT_FALSE(Groupes().EstModifiable(admin));

  Groupes().InitTransaction();
  Groupes().Proteger(autre);
  EXPECT_FALSE(Groupes().EstSupprimable(autre));
  Groupes().Rollback();
  EXPECT_TRUE(Groupes().EstSupprimable(autre));
  EXPECT_FALSE(Groupes().EstSupprimable(admin));
}

// The authorisation queries: super user (number 1, assigned to a read-only group on the planning),
// guest (assigned to an administration group), a user assigned as administrator, one with
// modification rights, one without assignment, and an unknown user.
TEST_F(TablesUtilisateurs, AutorisationsTableDeCas) {
  const uint32_t spr = Utilisateur(QStringLiteral("SPR"), QStringLiteral("Superviseur"));
  const uint32_t inv = Utilisateur(QStringLiteral("INV"), QStringLiteral("Invité"));
  const uint32_t adm = Utilisateur(QStringLiteral("adm"), QStringLiteral("Admin"));
  const uint32_t mod = Utilisateur(QStringLiteral("mod"), QStringLiteral("Modif"));
  const uint32_t sans = Utilisateur(QStringLiteral("sans"), QStringLiteral("Sans"));
  const uint32_t inconnu = 99;
  TypeUtilisateur u;
  Utilisateurs().Lire(spr, u);
  u.GenreUtilisateur = GU_SuperUtilisateur;
  Utilisateurs().Modifier(spr, u);
  Utilisateurs().SetNumeroSuperUtilisateur(spr);
  Utilisateurs().SetNumeroInvite(inv);
  const uint32_t gAdmin = Groupe(QStringLiteral("Administration"), GA_Admin);
  const uint32_t gModif = Groupe(QStringLiteral("Modification"), GA_Modif);
  const uint32_t gConsult = Groupe(QStringLiteral("Consultation"), GA_Consult);
  Groupes().SetNumeroGroupeAdministration(gAdmin);
  const uint32_t p = Profil(QStringLiteral("Lycée"), QStringLiteral("8001"));
  const uint32_t autreProfil = Profil(QStringLiteral("Collège"), QStringLiteral("8002"));
  Affecter(spr, p, gConsult);
  Affecter(inv, p, gAdmin);
  Affecter(adm, p, gAdmin);
  Affecter(mod, p, gModif);

  struct Cas {
    const char* Nom;
    uint32_t Utilisateur;
    uint32_t Profil;
    uint32_t Groupe;
    std::optional<TypeGenreAutorisation> Accorde;
    TypeGenreAutorisation Affiche;
    bool AdminDuProfil;
    bool AdminDUnProfil;
    bool Affecte;
  };
  const Cas cas[] = {
      {"super utilisateur", spr, p, gAdmin, GA_Admin, GA_Admin, true, true, true},
      {"super utilisateur sans affectation", spr, autreProfil, gAdmin, GA_Admin, GA_Admin, true, true, true},
      {"invité dans un groupe Admin", inv, p, gAdmin, GA_Admin, GA_Admin, false, true, true},
      {"administrateur", adm, p, gAdmin, GA_Admin, GA_Admin, true, true, true},
      {"administrateur ailleurs", adm, autreProfil, 0, std::nullopt, GA_Consult, false, true, true},
      {"modification", mod, p, gModif, GA_Modif, GA_Modif, false, false, true},
      {"sans affectation", sans, p, 0, std::nullopt, GA_Consult, false, false, false},
      {"inconnu", inconnu, p, 0, std::nullopt, GA_Consult, false, false, false},
      {"aucun", 0, p, 0, std::nullopt, GA_Consult, false, false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(Affectations().GetNumeroGroupeSurProfil(c.Utilisateur, c.Profil), c.Groupe);
    EXPECT_EQ(Affectations().NiveauAutorisationAccorde(c.Utilisateur, c.Profil), c.Accorde);
    EXPECT_EQ(Affectations().GetNiveauAutorisation(c.Utilisateur, c.Profil), c.Affiche);
    EXPECT_EQ(Affectations().EstAdministrateurDuProfil(c.Utilisateur, c.Profil), c.AdminDuProfil);
    EXPECT_EQ(Affectations().EstAdministrateurDUnProfil(c.Utilisateur), c.AdminDUnProfil);
    EXPECT_EQ(Affectations().EstUtilisateurAffecte(c.Utilisateur), c.Affecte);
    TypeGroupeUtilisateurs g;
    EXPECT_EQ(Affectations().GetGroupeUtilisateurSurProfil(c.Utilisateur, c.Profil, g), c.Groupe);
    if (c.Groupe != 0) {
      EXPECT_EQ(g.Ident, Groupes().IdentParNumero(c.Groupe));
    }
  }
  // Without an administration group the super user has no authorisation either.
  Groupes().SetNumeroGroupeAdministration(0);
  EXPECT_EQ(Affectations().NiveauAutorisationAccorde(spr, p), std::nullopt);
  EXPECT_EQ(Affectations().GetNiveauAutorisation(spr, p), GA_Consult);
  EXPECT_TRUE(Utilisateurs().EstAdminPotentiel(adm));
  EXPECT_FALSE(Utilisateurs().EstAdminPotentiel(inconnu));
}

// The live base (L) is made equal to a copy (C): mark, merge, delete the leftovers. Article
// numbers differ between the two copies; Idents match them.
TEST_F(TablesUtilisateurs, SynchronisationDepuisUneAutreCopie) {
  // Live: an account, a user that the copy no longer has, a user the copy changes.
  TypeTessaly compte;
  Tessaly().InitialiserArticle(compte);
  compte.Email = QStringLiteral("vieux@b.fr");
  Tessaly().Creer(compte);                                                       // ident 1, left over
  // A second one, so that the account taken over gets another number here than in the copy.
  compte.Ident = 5;
  ASSERT_EQ(Tessaly().CreerArticle(&compte), 2u);                                // ident 5, left over
  compte.Ident = 0;
  const uint32_t parti = Utilisateur(QStringLiteral("parti"), QStringLiteral("Parti"));    // ident 1
  Utilisateur(QStringLiteral("reste"), QStringLiteral("Reste"));                            // ident 2
  const uint32_t g = Groupe(QStringLiteral("Modification"), GA_Modif);                   // ident 1
  const uint32_t p = Profil(QStringLiteral("Lycée"), QStringLiteral("8001"));            // ident 1
  Affecter(parti, p, g);

  auto copie = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1));
  TXiTessaly& cTessaly = *copie->GetTableTessaly();
  Tessaly().InitialiserArticle(compte);
  compte.Email = QStringLiteral("vieux@b.fr");
  cTessaly.Creer(compte);  // ident 1: number 1 in both
  compte.Email = QStringLiteral("nouveau@b.fr");
  const uint32_t cCompte = cTessaly.Creer(compte);  // ident 2
  cTessaly.Supprimer(1);  // the copy's account 2 keeps number 2, ident 2
  // The copy's users: ident 2 changed and refers to account ident 2; ident 7 new.
  TXiUtilisateur& cUtil = *copie->GetTableUtilisateur();
  TypeUtilisateur u;
  cUtil.InitialiserArticle(u);
  u.LoginUtilisateur.SetValeur(u"reste");
  u.Nom = QStringLiteral("Reste modifié");
  u.NumeroTessaly = cCompte;
  ASSERT_EQ(cUtil.CreerArticle(&u), 1u);
  TypeUtilisateur lu;
  cUtil.Lire(1, lu);
  lu.Ident = 2;
  ASSERT_TRUE(cUtil.ModifierArticle(1, &lu));
  cUtil.InitialiserArticle(u);
  u.Ident = 7;
  u.LoginUtilisateur.SetValeur(u"nouveau");
  u.Nom = QStringLiteral("Nouveau");
  ASSERT_EQ(cUtil.CreerArticle(&u), 2u);
  cUtil.SetDernierIdent(7);
  const uint32_t cg = Groupe(*copie, QStringLiteral("Modification"), GA_Modif);
  {
    // A group's account reference too: the copy's number would name another account here.
    TypeGroupeUtilisateurs g;
    copie->GetTableGroupeUtilisateurs()->Lire(cg, g);
    g.NumeroTessaly = cCompte;
    ASSERT_TRUE(copie->GetTableGroupeUtilisateurs()->ModifierArticle(cg, &g));
  }
  const uint32_t cp = Profil(*copie, QStringLiteral("Lycée"), QStringLiteral("8001"));
  Affecter(*copie, 2, cp, cg);  // the new user (copy number 2, ident 7) on the profile
  // An assignment whose user has no counterpart once merged: left out.
  TXiAffectationUtilisateur& cAff = *copie->GetTableAffectationUtilisateur();
  TypeAffectationUtilisateur orpheline{};
  orpheline.Ident = 9;
  orpheline.NumeroProfilServeur = cp;
  orpheline.NumeroGroupeUtilisateurs = cg;
  orpheline.NumeroUtilisateur = 42;
  ASSERT_NE(cAff.CreerArticle(&orpheline), 0u);

  Base->MarquerTablesNonSynchronisees();
  TypeUtilisateur marque;
  Utilisateurs().Lire(parti, marque);
  EXPECT_FALSE(marque.Synchronise);
  Base->FusionnerTablesDepuis(*copie);
  Base->SupprimerTablesNonSynchronisees();

  // Accounts: only ident 2, created with its ident kept.
  ASSERT_EQ(Tessaly().NombreArticles(), 1);
  const uint32_t compteLocal = Tessaly().NumeroParIdent(2);
  ASSERT_NE(compteLocal, 0u);
  ASSERT_NE(compteLocal, cCompte);
  // Users: "parti" deleted, ident 2 modified, ident 7 created with its ident.
  EXPECT_EQ(Utilisateurs().NombreArticles(), 2);
  EXPECT_EQ(Utilisateurs().RechercherParLogin(QStringView(u"parti")), 0u);
  const uint32_t reste = Utilisateurs().NumeroParIdent(2);
  Utilisateurs().Lire(reste, lu);
  EXPECT_EQ(lu.Nom, QStringLiteral("Reste modifié"));
  EXPECT_EQ(lu.NumeroTessaly, compteLocal);  // translated through the account's Ident
  EXPECT_TRUE(lu.Synchronise);
  const uint32_t nouveau = Utilisateurs().NumeroParIdent(7);
  ASSERT_NE(nouveau, 0u);
  EXPECT_EQ(Utilisateurs().RechercherParLogin(QStringView(u"NOUVEAU")), nouveau);
  // The counter moved past the Idents taken over: the next creation draws 8.
  EXPECT_EQ(Utilisateurs().DernierIdent(), 7u);
  const uint32_t suivant = Utilisateur(QStringLiteral("suivant"), QStringLiteral("Suivant"));
  EXPECT_EQ(Utilisateurs().IdentParNumero(suivant), 8u);
  // Assignments: the old one deleted, the new one translated, the orphan left out.
  ASSERT_EQ(Affectations().NombreArticles(), 1);
  TypeAffectationUtilisateur a;
  EXPECT_NE(Affectations().RechercherAffectation(nouveau, Profils().NumeroParIdent(1), a), 0u);
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, Groupes().NumeroParIdent(1));
  EXPECT_EQ(Affectations().NumeroParIdent(9), 0u);
  TypeGroupeUtilisateurs groupe;
  Groupes().Lire(Groupes().NumeroParIdent(1), groupe);
  EXPECT_EQ(groupe.NumeroTessaly, compteLocal);
}

namespace {

// The user of a login found by reading every user: what the lookup must answer.
uint32_t LoginParLecture(TXiUtilisateur& ATable, const QString& ALogin) {
  TypeLoginCrypte cherche;
  cherche.SetValeur(ALogin);
  for (const uint32_t n : ATable.GetNumerosArticles()) {
    TypeUtilisateur u;
    if (ATable.EssayerLire(n, u) && u.LoginUtilisateur.MemeValeurQue(cherche)) return n;
  }
  return 0;
}

struct EtapeLogins {
  enum Genre { Creer, Renommer, Supprimer, Ouvrir, Valider, Annuler, Vider } Op;
  const char16_t* Login;  // Creer, Renommer: the login given
  int Cible;              // Renommer, Supprimer: the user created at that step (0-based)
  bool Accepte;
};

// The steps below on the users table, the lookup of every login met so far checked after every
// AVerifierTous-th step; ALecture: all of them inside a read of many articles (DebutChargement ..
// FinChargement), as when a file is read.
void JouerEtapesLogins(TXiUtilisateur& ATable, bool ALecture, int AVerifierTous) {
  using E = EtapeLogins;
  const EtapeLogins etapes[] = {
      {E::Creer, u"dupont", 0, true},
      {E::Creer, u"Martin", 0, true},
      {E::Creer, u"élève", 0, true},
      {E::Creer, u" DUPONT ", 0, false},      // the same login in another case
      {E::Creer, u"ELEVE", 0, true},          // accents count
      {E::Renommer, u"durand", 1, true},      // MARTIN -> DURAND: MARTIN is free again
      {E::Creer, u"martin", 0, true},
      {E::Renommer, u"Dupont", 1, false},     // taken by user 0
      {E::Renommer, u"  durand", 1, true},    // the same login stored again
      {E::Supprimer, nullptr, 0, true},       // DUPONT deleted
      {E::Creer, u"dupont", 0, true},         // and given again
      {E::Ouvrir, nullptr, 0, true},
      {E::Creer, u"bernard", 0, true},
      {E::Renommer, u"petit", 2, true},
      {E::Supprimer, nullptr, 6, true},
      {E::Ouvrir, nullptr, 0, true},
      {E::Renommer, u"élève2", 4, true},
      {E::Creer, u"ÉLÈVE2 ", 0, false},
      {E::Valider, nullptr, 0, true},         // inner level handed to the outer one
      {E::Annuler, nullptr, 0, true},         // all of it undone
      {E::Ouvrir, nullptr, 0, true},
      {E::Vider, nullptr, 0, true},
      {E::Creer, u"dupont", 0, true},
      {E::Annuler, nullptr, 0, true},         // the emptying undone
      {E::Ouvrir, nullptr, 0, true},
      {E::Renommer, u"robert", 0, true},
      {E::Valider, nullptr, 0, true},
  };
  if (ALecture) {
    // A file announces its count before the read; the read looked up only now and then is given
    // one, the other none.
    if (AVerifierTous > 1) ATable.ReserverArticles(8);
    ATable.DebutChargement();
  }
  std::vector<uint32_t> crees;
  QStringList vus;
  int numeroEtape = 0;
  for (const EtapeLogins& e : etapes) {
    const QString login = e.Login ? QString::fromUtf16(e.Login) : QString();
    if (e.Login) vus << login;
    SCOPED_TRACE(numeroEtape++);
    switch (e.Op) {
      case E::Creer: {
        TypeUtilisateur u;
        ATable.InitialiserArticle(u);
        u.LoginUtilisateur.SetValeur(login);
        u.Nom = QStringLiteral("Nom %1").arg(numeroEtape);
        uint32_t n = 0;
        try {
          n = ATable.Creer(u);
        } catch (const EExceptionCreationImpossible&) {
        }
        EXPECT_EQ(n != 0, e.Accepte);
        crees.push_back(n);
        break;
      }
      case E::Renommer: {
        TypeUtilisateur u;
        ASSERT_TRUE(ATable.EssayerLire(crees[std::size_t(e.Cible)], u));
        u.LoginUtilisateur.SetValeur(login);
        bool modifie = true;
        try {
          ATable.Modifier(crees[std::size_t(e.Cible)], u);
        } catch (const EExceptionModificationImpossible&) {
          modifie = false;
        }
        EXPECT_EQ(modifie, e.Accepte);
        break;
      }
      case E::Supprimer: EXPECT_EQ(ATable.SupprimerArticle(crees[std::size_t(e.Cible)]), e.Accepte); break;
      case E::Ouvrir: ATable.InitTransaction(); break;
      case E::Valider: ATable.Commit(); break;
      case E::Annuler: ATable.Rollback(); break;
      case E::Vider: ATable.Vider(); break;
    }
    if (numeroEtape % AVerifierTous != 0) continue;
    for (const QString& v : vus)
      for (const QString& saisi : {v, v.toLower(), QStringLiteral(" %1\t").arg(v.toUpper())})
        EXPECT_EQ(ATable.RechercherParLogin(saisi), LoginParLecture(ATable, saisi))
            << saisi.toStdString();
  }
  if (ALecture) ATable.FinChargement();
  // After the last step: ROBERT (was DUPONT), DURAND, ÉLÈVE, ELEVE, MARTIN; what the rolled-back
  // level did is gone.
  EXPECT_EQ(ATable.NombreArticles(), 5);
  EXPECT_NE(ATable.RechercherParLogin(u"robert"), 0u);
  EXPECT_EQ(ATable.RechercherParLogin(u"dupont"), 0u);
  EXPECT_EQ(ATable.RechercherParLogin(u"petit"), 0u);
  EXPECT_EQ(ATable.RechercherParLogin(u"bernard"), 0u);
}

}  // namespace

// Every step of the table (creations, renamings, deletions, in and out of levels, rolled back or
// committed, an emptying) is followed by the lookup of every login met so far, in other cases and
// with blanks, checked against a reading of the whole table.
TEST_F(TablesUtilisateurs, RechercheParLoginSuitChaqueChangement) { JouerEtapesLogins(Utilisateurs(), false, 1); }

// The same steps inside a read, where the logins' keys wait to be placed together: looked up after
// every step, and only now and then.
TEST_F(TablesUtilisateurs, RechercheParLoginSuitChaqueChangementEnLecture) {
  JouerEtapesLogins(Utilisateurs(), true, 1);
}
TEST_F(TablesUtilisateurs, RechercheParLoginApresUneLectureInterrompue) {
  JouerEtapesLogins(Utilisateurs(), true, 5);
}

namespace {

// What the indexes of names and logins by their look should answer, read from the whole table.
std::vector<uint32_t> IdentitesParLecture(TXiUtilisateur& ATable, const QString& ANom) {
  std::vector<uint32_t> numeros;
  TypeUtilisateur u;
  for (const uint32_t n : ATable.GetNumerosArticles())
    if (ATable.EssayerLire(n, u) && !CleIdentiteNom(ANom).isEmpty() && MemeIdentiteNom(u.Nom, ANom)) numeros.push_back(n);
  return numeros;
}
std::vector<uint32_t> IdentitesParLecture(TXiUtilisateur& ATable, const QString& ANom, const QString& APrenom) {
  std::vector<uint32_t> numeros;
  TypeUtilisateur u;
  for (const uint32_t n : IdentitesParLecture(ATable, ANom))
    if (ATable.EssayerLire(n, u) && MemeIdentiteNom(u.Prenom, APrenom)) numeros.push_back(n);
  return numeros;
}
std::vector<uint32_t> SosiesParLecture(TXiUtilisateur& ATable, const QString& ALogin) {
  TypeLoginCrypte login;
  login.SetValeur(ALogin);
  const QString squelette = SqueletteConfusion(login.GetValeur());
  std::vector<uint32_t> numeros;
  TypeUtilisateur u;
  for (const uint32_t n : ATable.GetNumerosArticles())
    if (ATable.EssayerLire(n, u) && !u.LoginUtilisateur.GetValeur().isEmpty() &&
        SqueletteConfusion(u.LoginUtilisateur.GetValeur()) == squelette)
      numeros.push_back(n);
  return numeros;
}

}  // namespace

// The users by the identity of their name (alone, and with their first name) and by the look of
// their login follow every change of
// the table, in and out of levels, rolled back or committed, an emptying, a read of many articles;
// whether they are first asked early, late, during a read or never before the end. Checked after
// every step against a reading of the whole table, on a fixed sequence of random steps.
TEST_F(TablesUtilisateurs, IdentitesDesNomsEtSosiesDesLoginsSuiventChaqueChangement) {
  const QStringList noms = {"Guyot", "GUYOT", " guyöt ", "Bœuf", "BOEUF", "Martin", "Dupré", "DUPRE", "Le Bon", "Lebon"};
  const QStringList prenoms = {"0", "1", QStringLiteral("Élodie"), " ELODIE", ""};
  const QStringList logins = {"LBERNARD", QStringLiteral("LBERN\u0410RD"), "JEAN0", "JEANO", "U1", "UI", "MARTIN",
                              QStringLiteral("MART\u0130N"), "DUPRE", "dupre2"};
  for (const bool lecture : {false, true})
    for (const int premiere : {0, 7, 60, 1000}) {
      SCOPED_TRACE(QStringLiteral("lecture %1, première recherche à l'étape %2").arg(lecture).arg(premiere).toStdString());
      SetUp();
      TXiUtilisateur& t = Utilisateurs();
      std::mt19937 hasard(20240601u + uint32_t(premiere));
      const auto au_hasard = [&](int ANombre) { return int(hasard() % uint32_t(ANombre)); };
      if (lecture) t.DebutChargement();
      int niveaux = 0;
      for (int etape = 0; etape < 300; ++etape) {
        SCOPED_TRACE(etape);
        if (lecture && etape == 80) t.FinChargement();
        const std::vector<uint32_t> presents = t.GetNumerosArticles();
        const int choix = au_hasard(100);
        TypeUtilisateur u;
        try {
          if (choix < 35 || presents.empty()) {
            t.InitialiserArticle(u);
            u.Nom = noms[au_hasard(int(noms.size()))];
            u.Prenom = prenoms[au_hasard(int(prenoms.size()))];
            u.LoginUtilisateur.SetValeur(logins[au_hasard(int(logins.size()))] + QString::number(au_hasard(4)));
            t.Creer(u);
          } else if (choix < 50) {
            const uint32_t n = presents[std::size_t(au_hasard(int(presents.size())))];
            t.Lire(n, u);
            u.Nom = noms[au_hasard(int(noms.size()))];
            if (au_hasard(2) == 0) u.Prenom = prenoms[au_hasard(int(prenoms.size()))];
            t.Modifier(n, u);
          } else if (choix < 65) {
            const uint32_t n = presents[std::size_t(au_hasard(int(presents.size())))];
            t.Lire(n, u);
            u.LoginUtilisateur.SetValeur(logins[au_hasard(int(logins.size()))] + QString::number(au_hasard(4)));
            t.Modifier(n, u);
          } else if (choix < 70) {
            const uint32_t n = presents[std::size_t(au_hasard(int(presents.size())))];
            t.Lire(n, u);
            u.Email = QStringLiteral("e%1").arg(etape);  // neither the name nor the login
            t.Modifier(n, u);
          } else if (choix < 80) {
            t.SupprimerArticle(presents[std::size_t(au_hasard(int(presents.size())))]);
          } else if (choix < 88) {
            if (niveaux < 3) {
              t.InitTransaction();
              ++niveaux;
            }
          } else if (choix < 93) {
            if (niveaux > 0) {
              t.Commit();
              --niveaux;
            }
          } else if (choix < 99) {
            if (niveaux > 0) {
              t.Rollback();
              --niveaux;
            }
          } else {
            t.Vider();
          }
        } catch (const EExceptionCreationImpossible&) {
        } catch (const EExceptionModificationImpossible&) {
        }
        if (etape < premiere) continue;
        for (const QString& nom : noms) EXPECT_EQ(t.RechercherParIdentiteNom(nom), IdentitesParLecture(t, nom)) << nom.toStdString();
        for (const QString& prenom : prenoms) {
          const QString& nom = noms[etape % noms.size()];
          EXPECT_EQ(t.RechercherParIdentiteNomPrenom(nom, prenom), IdentitesParLecture(t, nom, prenom))
              << nom.toStdString() << " " << prenom.toStdString();
        }
        for (const QString& login : logins)
          for (int i = 0; i < 4; ++i) {
            const QString l = login + QString::number(i);
            EXPECT_EQ(t.RechercherLoginsConfondus(l), SosiesParLecture(t, l)) << l.toStdString();
          }
      }
      while (niveaux-- > 0) t.Rollback();
      for (const QString& nom : noms) {
        EXPECT_EQ(t.RechercherParIdentiteNom(nom), IdentitesParLecture(t, nom)) << nom.toStdString();
        for (const QString& prenom : prenoms)
          EXPECT_EQ(t.RechercherParIdentiteNomPrenom(nom, prenom), IdentitesParLecture(t, nom, prenom))
              << nom.toStdString() << " " << prenom.toStdString();
      }
    }
}

// A base read from its file works the keys out on first use only: opening costs nothing more.
TEST_F(TablesUtilisateurs, LesClesDesNomsEtDesLoginsAttendentLeurPremierUsage) {
  TXiUtilisateur& t = Utilisateurs();
  t.DebutChargement();
  for (int i = 0; i < 50; ++i)
    Utilisateur(QStringLiteral("L%1").arg(i), i % 2 ? QStringLiteral("Noël") : QStringLiteral("Zoé"), QString::number(i));
  t.FinChargement();
  EXPECT_FALSE(t.IdentitesNoms->Construit());
  EXPECT_FALSE(t.SquelettesLogins->Construit());
  EXPECT_EQ(t.RechercherParIdentiteNom(u"NOEL").size(), 25u);
  EXPECT_TRUE(t.IdentitesNoms->Construit());
  EXPECT_FALSE(t.SquelettesLogins->Construit());
  EXPECT_EQ(t.RechercherLoginsConfondus(u"l1O").size(), 1u);  // L10 by its look
  EXPECT_TRUE(t.SquelettesLogins->Construit());
}
