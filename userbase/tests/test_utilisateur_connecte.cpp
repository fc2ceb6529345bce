/*
 * Tests TGestionUtilisateurConnecte over a user base built in the fixture. It covers
 * identification by login and password, connection states, the access level on a server profile
 * and registration in the extension dictionary. The fixture creates five users, two groups, two
 * profiles and one assignment, then wraps the base in a minimal manager. The handler under test
 * reads the base only through that manager. ResultatLoginPourPair is tested on its own, with no
 * fixture.
 */
#include "utilisateur_connecte.h"

#include "brouilleur.h"
#include "dictionnaire_extensions.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// A manager that only hands out a table container.
class TGestionBaseEssai : public TObjetInterfacable, public IGestionBaseUtilisateurs {
  ORB_INTERFACES(TObjetInterfacable, IGestionBaseUtilisateurs)
 public:
  // The manager does not own the base: the fixture's unique_ptr does. FBase may be null, which is
  // how SansTableAucuneIdentification gets a handler with no tables.
  explicit TGestionBaseEssai(TBaseXiUtilisateurs* ABase) : TObjetInterfacable(true), FBase(ABase) {}
  TBaseXiUtilisateurs* GetBaseXi() override { return FBase; }
  TBaseXiUtilisateurs* FBase;
};

TypeLoginCrypte Login(const QString& ATexte) {
  TypeLoginCrypte l;
  l.SetValeur(ATexte);
  return l;
}

// The cases below show that a password set this way matches whatever its case ("secret1" and
// "SECRET1" both match a stored "Secret1").
TypeMotDePasseCrypte MotDePasse(const QString& ATexte) {
  TypeMotDePasseCrypte m;
  m.SetValeur(ATexte);
  return m;
}

// A password set this way keeps its case: a stored "AbC" matches only "AbC", not
// MotDePasse("abc").
TypeMotDePasseCrypte MotDePasseAvecCase(const QString& ATexte) {
  TypeMotDePasseCrypte m;
  m.SetValeurAvecCase(ATexte);
  return m;
}

class UtilisateurConnecte : public ::testing::Test {
 protected:
  void SetUp() override {
    FBase = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1));
    FUtilisateurs = FBase->GetTableUtilisateur();
    FGroupes = FBase->GetTableGroupeUtilisateurs();
    FProfils = FBase->GetTableProfilServeur();
    FAffectations = FBase->GetTableAffectationUtilisateur();
    // The record numbers are kept in fields because every later check compares against them.
    // ControlerIdentification maps its indices 1 to 5 onto these fields through an array.
    FSpr = CreerUtilisateur("Superviseur", "SPR", GU_SuperUtilisateur, MotDePasse(""));
    FInv = CreerUtilisateur("Invité", "INV", GU_Invite, MotDePasse(""));
    FDupont = CreerUtilisateur("Dupont", "Dupont", GU_Standard, MotDePasse("Secret1"));
    FMartin = CreerUtilisateur("Martin", "martin", GU_Standard, MotDePasseAvecCase("AbC"));
    FVide = CreerUtilisateur("Vide", "vide", GU_Standard, MotDePasse(""));
    // The table is told which records are the super user and the guest. ConnecterSuperUtilisateur
    // follows this number, and EtatsDeConnexion later sets it to 0.
    FUtilisateurs->SetNumeroSuperUtilisateur(FSpr);
    FUtilisateurs->SetNumeroInvite(FInv);

    FGroupeAdmin = CreerGroupe("Administration", GA_Admin);
    FGroupeModif = CreerGroupe("Modification", GA_Modif);
    // The administration group gets no assignment here. The super user's GA_Admin level on P2
    // comes without one.
    FGroupes->SetNumeroGroupeAdministration(FGroupeAdmin);
    FProfil1 = CreerProfil("P1", "5001");
    FProfil2 = CreerProfil("P2", "5002");
    // The only assignment: Dupont in the modification group on P1. Dupont therefore gets GA_Modif
    // on P1 and nothing on P2.
    TypeAffectationUtilisateur a;
    FAffectations->InitialiserArticle(a);
    a.NumeroProfilServeur = FProfil1;
    a.NumeroGroupeUtilisateurs = FGroupeModif;
    a.NumeroUtilisateur = FDupont;
    FAffectations->Creer(a);

    FGestion = TRef<IGestionBaseUtilisateurs>(Creer<TGestionBaseEssai>(FBase.get()));
    // FConnecte is a raw pointer, used for GetNiveauAccesSurProfil, which the tests call on the
    // class rather than on the interface. FRefConnecte is the reference that keeps the object
    // alive.
    FConnecte = Creer<TGestionUtilisateurConnecte>(FGestion.get());
    FRefConnecte = TRef<IOperationsUtilisateurConnecte>(FConnecte);
  }
  void TearDown() override {
    // The references are dropped here, before the fixture's unique_ptr frees the base they were
    // built over.
    FRefConnecte = nullptr;
    FGestion = nullptr;
  }

  uint32_t CreerUtilisateur(const QString& ANom, const QString& ALogin, TypeGenreUtilisateur AGenre,
                            const TypeMotDePasseCrypte& AMotDePasse) {
    TypeUtilisateur u;
    FUtilisateurs->InitialiserArticle(u);
    u.Nom = ANom;
    u.GenreUtilisateur = AGenre;
    u.LoginUtilisateur.SetValeur(ALogin);
    u.MotDePasse = AMotDePasse;
    return FUtilisateurs->Creer(u);
  }
  uint32_t CreerGroupe(const QString& ANom, TypeGenreAutorisation AAutorisation) {
    TypeGroupeUtilisateurs g;
    FGroupes->InitialiserArticle(g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    return FGroupes->Creer(g);
  }
  uint32_t CreerProfil(const QString& ANom, const QString& APort) {
    TypeProfilServeur p;
    FProfils->InitialiserArticle(p);
    p.Nom = ANom;
    p.PortTcpEcoute = APort;
    return FProfils->Creer(p);
  }
  // Connecter takes a user's Ident, not its record number, so tests convert with this helper.
  uint32_t Ident(uint32_t ANumero) { return FUtilisateurs->IdentParNumero(ANumero); }

  std::unique_ptr<TBaseXiUtilisateurs> FBase;
  TXiUtilisateur* FUtilisateurs = nullptr;
  TXiGroupeUtilisateurs* FGroupes = nullptr;
  TXiProfilServeur* FProfils = nullptr;
  TXiAffectationUtilisateur* FAffectations = nullptr;
  uint32_t FSpr = 0, FInv = 0, FDupont = 0, FMartin = 0, FVide = 0;
  uint32_t FGroupeAdmin = 0, FGroupeModif = 0, FProfil1 = 0, FProfil2 = 0;
  TRef<IGestionBaseUtilisateurs> FGestion;
  TGestionUtilisateurConnecte* FConnecte = nullptr;
  TRef<IOperationsUtilisateurConnecte> FRefConnecte;
};

}  // namespace

TEST_F(UtilisateurConnecte, ControlerIdentification) {
  // A carrier whose payload holds bytes after the end of its text ("A", then a stray "X").
  TypeMotDePasseCrypte aAvecResidu;
  // The payload is 24 bytes: 'A', three zero bytes, 'X', then zeros. Its text ends after 'A', but
  // a stray byte remains in the carrier.
  const std::array<uint8_t, 24> charge{'A', 0, 0, 0, 'X', 0};
  CrypterTampon(charge.data(), int(charge.size()), aAvecResidu.FValeurCryptee, false, TypeMotDePasseCrypte::Taille);
  // These are indices into numeros below, not record numbers.
  const uint32_t spr = 1, inv = 2, dupont = 3, martin = 4, vide = 5;

  struct Cas {
    const char* Description;
    TypeLoginCrypte Login;
    TypeMotDePasseCrypte MotDePasse;
    bool Reponse;
    TypeResultatReponseLogin Resultat;
    uint32_t Utilisateur;  // 0: none, else 1 SPR, 2 INV, 3 Dupont, 4 Martin, 5 Vide
  };
  const Cas cas[] = {
      {"login en minuscules", Login("dupont"), MotDePasse("secret1"), true, LoginOk, dupont},
      {"login entouré de blancs", Login("  Dupont "), MotDePasse("SECRET1"), true, LoginOk, dupont},
      {"mot de passe faux", Login("DUPONT"), MotDePasse("secret2"), false, MotDePasseIncorrect, dupont},
      {"mot de passe plus long", Login("DUPONT"), MotDePasse("secret12"), false, MotDePasseIncorrect, dupont},
      {"mot de passe préfixe", Login("DUPONT"), MotDePasse("secret"), false, MotDePasseIncorrect, dupont},
      {"mot de passe vide", Login("DUPONT"), MotDePasse(""), false, MotDePasseIncorrect, dupont},
      // A password stored with its case compares exactly.
      {"casse exacte", Login("MARTIN"), MotDePasseAvecCase("AbC"), true, LoginOk, martin},
      {"casse différente", Login("MARTIN"), MotDePasse("abc"), false, MotDePasseIncorrect, martin},
      // The initial accounts keep the empty passwords the stored format gives them.
      {"super utilisateur", Login("spr"), MotDePasse(""), true, LoginOk, spr},
      {"super utilisateur, mot de passe", Login("SPR"), MotDePasse("x"), false, MotDePasseIncorrect, spr},
      {"invité", Login("INV"), MotDePasse(""), true, LoginOk, inv},
      {"invité, mot de passe", Login("inv"), MotDePasse("INV"), false, MotDePasseIncorrect, inv},
      {"mot de passe vide stocké", Login("vide"), MotDePasse(""), true, LoginOk, vide},
      {"mot de passe donné à un compte vide", Login("vide"), aAvecResidu, false, MotDePasseIncorrect, vide},
      {"login inconnu", Login("inconnu"), MotDePasse(""), false, LoginInconnu, 0},
      {"login vide", Login(""), MotDePasse(""), false, LoginInconnu, 0},
  };
  const uint32_t numeros[] = {0, FSpr, FInv, FDupont, FMartin, FVide};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Description);
    // Both outputs are preset to values no case expects: 12345 and GroupeInconnu. Every case
    // therefore proves that the call wrote both of them.
    uint32_t numero = 12345;
    TypeResultatReponseLogin resultat = GroupeInconnu;
    EXPECT_EQ(FRefConnecte->ControlerIdentification(c.Login, c.MotDePasse, numero, resultat), c.Reponse);
    EXPECT_EQ(resultat, c.Resultat);
    // An unknown or empty login gives index 0, so the number written back is 0. A wrong password
    // still reports the user found.
    EXPECT_EQ(numero, numeros[c.Utilisateur]);
  }
  // The comparison stops at the end of the text, whatever the carrier holds after it.
  TypeUtilisateur u;
  // Vide's stored password becomes "A", with case. The carrier holding "A" and a stray 'X' must
  // now match it.
  FUtilisateurs->Lire(FVide, u);
  u.MotDePasse.SetValeurAvecCase(u"A");
  FUtilisateurs->Modifier(FVide, u);
  uint32_t numero = 0;
  TypeResultatReponseLogin resultat = GroupeInconnu;
  EXPECT_TRUE(FRefConnecte->ControlerIdentification(Login("VIDE"), aAvecResidu, numero, resultat));
  EXPECT_EQ(resultat, LoginOk);
}

TEST_F(UtilisateurConnecte, SansTableAucuneIdentification) {
  // With no table, identification fails as an unknown login and writes 0 as the number.
  // ConnecterSuperUtilisateur connects nobody.
  const TRef<IGestionBaseUtilisateurs> sansBase(Creer<TGestionBaseEssai>(nullptr));
  const TRef<IOperationsUtilisateurConnecte> connecte(Creer<TGestionUtilisateurConnecte>(sansBase.get()));
  uint32_t numero = 7;
  TypeResultatReponseLogin resultat = LoginOk;
  EXPECT_FALSE(connecte->ControlerIdentification(Login("SPR"), MotDePasse(""), numero, resultat));
  EXPECT_EQ(resultat, LoginInconnu);
  EXPECT_EQ(numero, 0u);
  connecte->ConnecterSuperUtilisateur();
  EXPECT_EQ(connecte->GetIdentUtilisateur(), 0u);
  EXPECT_FALSE(connecte->EstSuperUtilisateurConnecte());
}

TEST(ResultatLogin, PourUnPair) {
  // Unknown login and wrong password look the same to a peer; the other codes pass unchanged.
  const std::pair<TypeResultatReponseLogin, TypeResultatReponseLogin> cas[] = {
      {LoginOk, LoginOk},
      {UtilisateurDejaLogue, UtilisateurDejaLogue},
      {LoginDejaConnecte, LoginDejaConnecte},
      {MotDePasseIncorrect, MotDePasseIncorrect},
      {LoginInconnu, MotDePasseIncorrect},
      {GroupeInconnu, GroupeInconnu},
      {ConnexionInternetInterdite, ConnexionInternetInterdite},
      {ConnexionRefusee, ConnexionRefusee},
  };
  // Only LoginInconnu changes, becoming MotDePasseIncorrect. Every other code in the list comes
  // out as it went in.
  for (auto [entree, sortie] : cas) EXPECT_EQ(ResultatLoginPourPair(entree), sortie) << int(entree);
}

TEST_F(UtilisateurConnecte, EtatsDeConnexion) {
  IOperationsUtilisateurConnecte& c = *FRefConnecte;
  // Disconnected at construction.
  EXPECT_EQ(c.GetStatut(), NonAutorise);
  EXPECT_EQ(c.GetGenreUtilisateur(), 0);
  EXPECT_EQ(c.GetIdentUtilisateur(), 0u);
  EXPECT_EQ(c.GetIdentEtendu(), 0u);
  EXPECT_EQ(c.GetNumeroUtilisateur(), 0u);
  EXPECT_TRUE(c.GetLogin().GetValeur().isEmpty());
  EXPECT_TRUE(c.EstOperationnel());

  // The arguments are status, genre, ident and extended ident, in the order GetEtat returns them.
  // With genre 1 and ident 0, the effective ident is the extended one, 77.
  c.Connecter(AutoriseConsult, 1, 0, 77);
  EXPECT_EQ(c.GetIdentEffectif(), 77u);
  EXPECT_EQ(c.GetStatut(), AutoriseConsult);

  // With genre 0 and Dupont's ident, the effective ident is that ident. The record is found from
  // it, and its login reads back in capitals, "DUPONT".
  c.Connecter(AutoriseConsult, 0, Ident(FDupont), 77);
  EXPECT_EQ(c.GetIdentEffectif(), Ident(FDupont));
  EXPECT_EQ(c.GetNumeroUtilisateur(), FDupont);
  EXPECT_EQ(c.GetLogin().GetValeur(), "DUPONT");
  EXPECT_FALSE(c.EstSuperUtilisateurConnecte());

  TypeStatutConnection statut;
  uint8_t genre;
  uint32_t ident, identEtendu;
  c.GetEtat(statut, genre, ident, identEtendu);
  EXPECT_EQ(statut, AutoriseConsult);
  EXPECT_EQ(genre, 0);
  EXPECT_EQ(ident, Ident(FDupont));
  EXPECT_EQ(identEtendu, 77u);

  // An Ident that names no user keeps the values given, with an empty login.
  c.Connecter(AutoriseModif, 0, 99999, 3);
  EXPECT_EQ(c.GetStatut(), AutoriseModif);
  EXPECT_EQ(c.GetIdentUtilisateur(), 99999u);
  EXPECT_EQ(c.GetNumeroUtilisateur(), 0u);
  EXPECT_TRUE(c.GetLogin().GetValeur().isEmpty());
  EXPECT_FALSE(c.EstSuperUtilisateurConnecte());

  // The super user is connected with status AutoriseModif and extended ident 0. The extended ident
  // 3 given before is dropped.
  c.ConnecterSuperUtilisateur();
  EXPECT_EQ(c.GetStatut(), AutoriseModif);
  EXPECT_EQ(c.GetIdentUtilisateur(), Ident(FSpr));
  EXPECT_EQ(c.GetIdentEtendu(), 0u);
  EXPECT_EQ(c.GetLogin().GetValeur(), "SPR");
  EXPECT_TRUE(c.EstSuperUtilisateurConnecte());

  // Restoring a saved state, as the server does after an order.
  c.Connecter(statut, genre, ident, identEtendu);
  EXPECT_EQ(c.GetNumeroUtilisateur(), FDupont);

  c.Deconnecter();
  EXPECT_EQ(c.GetStatut(), NonAutorise);
  EXPECT_EQ(c.GetNumeroUtilisateur(), 0u);
  EXPECT_EQ(c.GetIdentEffectif(), 0u);
  EXPECT_FALSE(c.EstSuperUtilisateurConnecte());

  // Without a super user in the table.
  FUtilisateurs->SetNumeroSuperUtilisateur(0);
  c.ConnecterSuperUtilisateur();
  EXPECT_EQ(c.GetIdentUtilisateur(), 0u);
  EXPECT_EQ(c.GetStatut(), AutoriseModif);
  EXPECT_FALSE(c.EstSuperUtilisateurConnecte());
}

TEST_F(UtilisateurConnecte, AccesRefuseSansUtilisateurNiAffectation) {
  IOperationsUtilisateurConnecte& c = *FRefConnecte;
  using Niveau = std::optional<TypeGenreAutorisation>;
  // The level is nullopt when nobody is connected, the profile is unassigned, the ident is unknown
  // or the genre is 1, even with Dupont's ident.
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), Niveau());  // nobody
  c.Connecter(AutoriseModif, 0, Ident(FDupont), 0);
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), Niveau(GA_Modif));
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil2), Niveau());  // not assigned there
  c.Connecter(AutoriseModif, 0, 99999, 0);
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), Niveau());  // unknown user
  c.Connecter(AutoriseModif, 1, Ident(FDupont), 5);
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), Niveau());  // not a user of the table
  c.ConnecterSuperUtilisateur();
  // The super user gets GA_Admin on P2 with no assignment there.
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil2), Niveau(GA_Admin));
  // The guest has no assignment, and a null table gives no level for anyone.
  EXPECT_EQ(NiveauAccesUtilisateur(FAffectations, FInv, FProfil1), Niveau());
  EXPECT_EQ(NiveauAccesUtilisateur(nullptr, FDupont, FProfil1), Niveau());
}

// Ident 0 is nobody, even when an article of the table carries it (the plain create keeps it).
TEST_F(UtilisateurConnecte, IdentZeroNEstPersonne) {
  TypeUtilisateur u;
  FUtilisateurs->InitialiserArticle(u);
  u.Nom = QStringLiteral("Zero");
  u.LoginUtilisateur.SetValeur(u"zero");
  u.Ident = 0;
  // CreerArticle keeps the Ident 0 given, and an administration assignment on P1 is added for that
  // record. Even so, ident 0 must resolve to no user and no access.
  const uint32_t zero = FUtilisateurs->CreerArticle(&u);
  ASSERT_NE(zero, 0u);
  TypeAffectationUtilisateur a;
  FAffectations->InitialiserArticle(a);
  a.NumeroProfilServeur = FProfil1;
  a.NumeroGroupeUtilisateurs = FGroupeAdmin;
  a.NumeroUtilisateur = zero;
  ASSERT_NE(FAffectations->CreerArticle(&a), 0u);

  IOperationsUtilisateurConnecte& c = *FRefConnecte;
  c.Deconnecter();
  EXPECT_EQ(c.GetNumeroUtilisateur(), 0u);
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), std::nullopt);
  c.Connecter(AutoriseModif, 0, 0, 0);
  EXPECT_EQ(c.GetNumeroUtilisateur(), 0u);
  EXPECT_TRUE(c.GetLogin().GetValeur().isEmpty());
  EXPECT_EQ(FConnecte->GetNiveauAccesSurProfil(FProfil1), std::nullopt);
  // A connection with genre 1 and ident 0 gives no login and no super user either.
  c.Connecter(AutoriseConsult, 1, 0, 5);
  EXPECT_TRUE(c.GetLogin().GetValeur().isEmpty());
  EXPECT_FALSE(c.EstSuperUtilisateurConnecte());
}

TEST_F(UtilisateurConnecte, EnregistrementDansLeLocalisateur) {
  EXPECT_FALSE(GetOperationsUtilisateurConnecte());
  // The handler is registered under IGestionUtilisateurConnecte::IID, and both getters then find
  // the same object.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionUtilisateurConnecte::IID,
                                                     TRef<IGestionUtilisateurConnecte>(FRefConnecte));
  EXPECT_EQ(GetOperationsUtilisateurConnecte().get(), FRefConnecte.get());
  EXPECT_TRUE(GetGestionUtilisateurConnecte());
  // Removal brings back the empty state checked at the start. The dictionary is a process-wide
  // singleton that other tests also read.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
  EXPECT_FALSE(GetOperationsUtilisateurConnecte());
}
