// The user and online-service account services through the path of a peer's call (request bytes,
// transaction, dispatch, result bytes): their rules, the refusals for nobody, the guest and a
// non-administrator, the password rule, and rollback and simulation leaving nothing written and
// nothing announced. The scope of the acting user restores it whatever happens.

#include "aide_services_utilisateurs.h"
#include "brouilleur.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ServicesUtilisateurs : public EnvironnementServicesUtilisateurs {};

// ---- the acting user's scope

TEST(PorteeUtilisateurActif, RestaureApresExceptionEtImbrication) {
  // The state with no scope open, which must come back once every scope is closed.
  const TypeUtilisateurActif avant = LireUtilisateurActif();
  // Two distinct states, so each check shows which scope is in force.
  const TypeUtilisateurActif a{AutoriseModif, 0, 11, 0}, b{AutoriseConsult, 2, 0, 77};
  try {
    TPorteeUtilisateurActif pa(a);
    EXPECT_EQ(LireUtilisateurActif(), a);
    {
      TPorteeUtilisateurActif pb(b);
      EXPECT_EQ(LireUtilisateurActif(), b);
      EXPECT_EQ(NombrePorteesUtilisateurActif(), 2);
    }
    EXPECT_EQ(LireUtilisateurActif(), a);
    // A second scope opened just before the throw: unwinding must close it and the outer one, in
    // that order.
    TPorteeUtilisateurActif pb(b);
    throw std::runtime_error("echec de l'ordre");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(LireUtilisateurActif(), avant);
  EXPECT_EQ(NombrePorteesUtilisateurActif(), 0);
}

// Heap scopes closed out of order: the state from before the outermost open scope is set at once,
// and the chain stays whole, so nobody is left acting once all are closed.
TEST(PorteeUtilisateurActif, FermeesDansLeDesordre) {
  // Scopes on the heap, so they can be closed in any order with reset.
  const TypeUtilisateurActif avant = LireUtilisateurActif();
  const TypeUtilisateurActif a{AutoriseModif, 0, 11, 0}, b{AutoriseModif, 0, 12, 0}, c{AutoriseModif, 0, 13, 0};
  {
    auto pa = std::make_unique<TPorteeUtilisateurActif>(a);
    auto pb = std::make_unique<TPorteeUtilisateurActif>(b);
    // Closing the outer scope first restores the state from before it at once, although B is still
    // open.
    pa.reset();
    EXPECT_EQ(LireUtilisateurActif(), avant);
    EXPECT_EQ(NombrePorteesUtilisateurActif(), 1);
    // Closing B afterwards leaves that state unchanged rather than bringing A's user back.
    pb.reset();
    EXPECT_EQ(LireUtilisateurActif(), avant);
  }
  {
    auto pa = std::make_unique<TPorteeUtilisateurActif>(a);
    auto pb = std::make_unique<TPorteeUtilisateurActif>(b);
    auto pc = std::make_unique<TPorteeUtilisateurActif>(c);
    // Closing the middle scope also restores the state from before the outermost open scope, here
    // the one from before A.
    pb.reset();  // the middle one
    EXPECT_EQ(LireUtilisateurActif(), avant);
    pc.reset();  // back to A's user while A is still open, never B's
    EXPECT_EQ(LireUtilisateurActif(), a);
    pa.reset();
    EXPECT_EQ(LireUtilisateurActif(), avant);
  }
  EXPECT_EQ(NombrePorteesUtilisateurActif(), 0);
}

// ---- who may change the base

TEST_F(ServicesUtilisateurs, AutorisationSelonUtilisateurActif) {
  struct Cas {
    const char* Nom;
    uint32_t Acteur;
    TypeStatutConnection Statut;
    bool Accepte;
  };
  // The administrator appears twice: refused while his connection is only DemandeModif, accepted
  // once it is AutoriseModif.
  const Cas cas[] = {
      {"personne", 0, NonAutorise, false},
      {"invite", FInvite, AutoriseModif, false},
      {"standard", FStandard, AutoriseModif, false},
      {"administrateur non encore autorise", FAdmin, DemandeModif, false},
      {"administrateur", FAdmin, AutoriseModif, true},
      {"super utilisateur", FSuper, AutoriseModif, true},
  };
  TRef<IServiceUtilisateur> service = Utilisateurs();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Cleared for each case, so a refusal that announced something would be seen.
    FAnnonces.clear();
    TPorteeUtilisateurActif portee(Acteur(c.Acteur, c.Statut));
    // The e-mail holds the case name, so each accepted write differs from the one before.
    const QString refus = Refus([&] { service->ModifierEmail(FStandard, QStringLiteral("%1@exemple.fr").arg(c.Nom)); });
    if (c.Accepte) {
      EXPECT_EQ(refus, QStringLiteral("<aucune>"));
      EXPECT_EQ(LireUtilisateur(FStandard).Email, QStringLiteral("%1@exemple.fr").arg(c.Nom));
      EXPECT_EQ(FAnnonces, QStringList{QStringLiteral("U~%1").arg(IdentUtilisateur(FStandard))});
    } else {
      EXPECT_EQ(refus, TexteModificationBaseRefusee);
      EXPECT_TRUE(FAnnonces.isEmpty());
    }
    uint32_t n = 0;
    // The login holds the actor's number. The refused DemandeModif case leaves "nouveau" followed
    // by FAdmin's number free for the accepted administrator case after it.
    EXPECT_EQ(Refus([&] { service->Creer("", c.Nom, "", Login(QStringLiteral("nouveau%1").arg(c.Acteur)), GU_Standard, n); }) ==
                  QStringLiteral("<aucune>"),
              c.Accepte);
  }
}

// The proxy's client mask decides no call: with a mask that names no kind of peer at all, the
// service still runs, and its own rule on the acting user is what refuses.
TEST_F(ServicesUtilisateurs, LeMasqueDuProxyNeDecidePasDUnAppel) {
  // 0 names no kind of peer; the calls below still reach the service, which decides on the acting
  // user alone.
  FListe.GetProxy(IServiceUtilisateur::IID)->SetTypesClients(0);
  {
    TPorteeUtilisateurActif portee(Acteur(FStandard));
    EXPECT_EQ(Refus([&] { Utilisateurs()->ModifierNom(FStandard, QStringLiteral("X")); }), TexteModificationBaseRefusee);
    EXPECT_EQ(LireUtilisateur(FStandard).Nom, QStringLiteral("Standard"));
  }
  TPorteeUtilisateurActif portee(Acteur(FSuper));
  EXPECT_EQ(Refus([&] { Utilisateurs()->ModifierNom(FStandard, QStringLiteral("X")); }), QStringLiteral("<aucune>"));
  EXPECT_EQ(LireUtilisateur(FStandard).Nom, QStringLiteral("X"));
}

// ---- Creer

TEST_F(ServicesUtilisateurs, CreerRegles) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  struct Cas {
    const char* Nom;
    QString NomUtilisateur, Login;
    TypeGenreUtilisateur Genre;
    QString Refus;
  };
  // The guest and super user already exist in the environment, so a second of either kind is
  // refused. A login of spaces is trimmed to blank, and "dupont" is stored as "DUPONT".
  const Cas cas[] = {
      {"invite unique", "Autre invité", "INV2", GU_Invite, TexteGenreUniqueExistant},
      {"super unique", "Autre super", "SPR2", GU_SuperUtilisateur, TexteGenreUniqueExistant},
      {"sans nom", "", "SANSNOM", GU_Standard, TexteUtilisateurSansNom},
      {"login vide", "Vide", "   ", GU_Standard, TexteLoginVide},
      {"standard 1", "Dupont", "dupont", GU_Standard, QStringLiteral("<aucune>")},
      {"standard 2", "Durand", "durand", GU_Standard, QStringLiteral("<aucune>")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FAnnonces.clear();
    uint32_t n = 0;
    EXPECT_EQ(Refus([&] { service->Creer("M.", c.NomUtilisateur, "Jean", Login(c.Login), c.Genre, n); }), c.Refus);
    // Only accepted cases create a user, and only those announce "U+" with its Ident.
    if (c.Refus == QStringLiteral("<aucune>")) {
      const TypeUtilisateur u = LireUtilisateur(n);
      EXPECT_EQ(u.Nom, c.NomUtilisateur);
      EXPECT_EQ(u.LoginUtilisateur.GetValeur(), c.Login.toUpper());
      EXPECT_EQ(FAnnonces, QStringList{QStringLiteral("U+%1").arg(u.Ident)});
    } else {
      EXPECT_TRUE(FAnnonces.isEmpty());
    }
  }
  // A login in use is refused by the table's unique key.
  uint32_t n = 0;
  // "DUPONT" was stored by "standard 1" above, so this creation breaks the unique key.
  EXPECT_NE(Refus([&] { service->Creer("", "Autre", "", Login("DUPONT"), GU_Standard, n); }), QStringLiteral("<aucune>"));
}

// A peer's login carrier holds whatever its sender scrambled: the services store it trimmed and
// upper-cased, as the users type it, and refuse one that is blank.
TEST_F(ServicesUtilisateurs, LoginDUnPairNormalise) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  // Enciphers the text exactly as given, with no trimming or case change, the way a peer's carrier
  // may arrive.
  const auto brut = [](const QString& AClair) {
    TypeLoginCrypte l;
    CrypterChaineDansTampon(AClair, l.FValeurCryptee, TypeLoginCrypte::Taille);
    return l;
  };
  struct Cas {
    const char* Nom;
    QString Envoye;
    QString Stocke;  // empty: refused as blank
  };
  const Cas cas[] = {{"blancs et minuscules", QStringLiteral("  abc\t"), QStringLiteral("ABC")},
                     {"accents", QStringLiteral(" élodie "), QStringLiteral("ÉLODIE")},
                     {"tout blanc", QStringLiteral(" \t  "), QString()},
                     {"vide", QString(), QString()}};
  // Numbers each user's name so the accepted cases do not clash on it.
  int i = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // The carrier must decipher back to what was sent, or the checks below would test nothing.
    ASSERT_EQ(brut(c.Envoye).GetValeur(), c.Envoye);
    uint32_t n = 0;
    const QString refus = Refus([&] {
      service->Creer("", QStringLiteral("Nom %1").arg(++i), "", brut(c.Envoye), GU_Standard, n);
    });
    // A blank login is refused both at creation and when FStandard's login is changed.
    if (c.Stocke.isEmpty()) {
      EXPECT_EQ(refus, TexteLoginVide);
      EXPECT_EQ(Refus([&] { service->ModifierLogin(FStandard, brut(c.Envoye)); }), TexteLoginVide);
      continue;
    }
    ASSERT_EQ(refus, QStringLiteral("<aucune>"));
    EXPECT_EQ(LireUtilisateur(n).LoginUtilisateur.GetValeur(), c.Stocke);
    // Found again by the login as typed.
    EXPECT_EQ(FBase->GetTableUtilisateur()->RechercherParLogin(Login(c.Stocke.toLower())), n);
    // A tab before and a space after, in lower case: stored as the stored login with "2" added,
    // e.g. "ABC2".
    EXPECT_EQ(Refus([&] { service->ModifierLogin(n, brut(QStringLiteral("\t") + c.Stocke.toLower() + QStringLiteral("2 "))); }),
              QStringLiteral("<aucune>"));
    EXPECT_EQ(LireUtilisateur(n).LoginUtilisateur.GetValeur(), c.Stocke + QStringLiteral("2"));
  }
}

// Whoever calls the service (a peer, the screens, the import), a login that shows nothing, holds
// a blank other than U+0020 or looks like another user's login is refused, naming the character
// or that login; a user keeps his own login and may take one that only looks like it.
TEST_F(ServicesUtilisateurs, UnLoginQuiPasseraitPourUnAutreEstRefuse) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  uint32_t bernard = 0;
  ASSERT_EQ(Refus([&] { service->Creer("", "Bernard", "Luc", Login("LBERNARD"), GU_Standard, bernard); }), QStringLiteral("<aucune>"));
  // "LBERNARD" with one letter replaced by U+0410, which is why that character is named in the
  // refusal.
  const QString cyrillique = QStringLiteral("LBERN\u0410RD");
  const QString confondu = QStringLiteral("L'identifiant de connexion \"%1\" se confond à l'écran avec l'identifiant existant "
                                          "\"LBERNARD\" (caractères qui diffèrent : U+0410)")
                               .arg(cyrillique);
  const QString invisible = QStringLiteral("L'identifiant de connexion \"LBER\u00ADNARD2\" contient le caractère U+00AD, invisible "
                                           "ou espace autre que l'espace ordinaire : il passerait pour un autre");
  // No refused creation may add an article.
  const int32_t avant = FBase->GetTableUtilisateur()->NombreArticles();
  uint32_t n = 0;
  EXPECT_EQ(Refus([&] { service->Creer("", "Autre", "", Login(cyrillique), GU_Standard, n); }), confondu);
  EXPECT_EQ(Refus([&] { service->Creer("", "Autre", "", Login(QStringLiteral("lber\u00ADnard2")), GU_Standard, n); }), invisible);
  EXPECT_EQ(Refus([&] { service->ModifierLogin(FStandard, Login(cyrillique)); }), confondu);
  EXPECT_EQ(FBase->GetTableUtilisateur()->NombreArticles(), avant);
  // His own login again: his. One that looks like it, but mixes two scripts: nobody's.
  EXPECT_EQ(Refus([&] { service->ModifierLogin(bernard, Login("lbernard")); }), QStringLiteral("<aucune>"));
  // Even for him, the lookalike is refused, this time because it mixes scripts.
  EXPECT_EQ(Refus([&] { service->ModifierLogin(bernard, Login(cyrillique)); }),
            QStringLiteral("L'identifiant de connexion \"%1\" mêle des écritures qu'aucune langue n'écrit ensemble (à "
                           "partir du caractère U+0410) : il passerait pour un autre")
                .arg(cyrillique));
  EXPECT_EQ(LireUtilisateur(bernard).LoginUtilisateur.GetValeur(), QStringLiteral("LBERNARD"));
  // A base an earlier program wrote may hold it: it stays his, and the Latin login that looks like
  // it is refused the same way, naming his.
  TRef<ITransactionBase> t;
  FBase->CreerTransaction(false, t);
  // Written straight into the table inside a transaction, bypassing the service, so the lookalike
  // becomes his stored login.
  TypeUtilisateur ancien = LireUtilisateur(bernard);
  ancien.LoginUtilisateur.SetValeur(cyrillique);
  ASSERT_TRUE(FBase->GetTableUtilisateur()->ModifierArticle(bernard, &ancien));
  // Now the Latin login is the lookalike: refused, naming his stored login and U+0041.
  EXPECT_EQ(Refus([&] { service->Creer("", "Autre", "", Login("LBERNARD"), GU_Standard, n); }),
            QStringLiteral("L'identifiant de connexion \"LBERNARD\" se confond à l'écran avec l'identifiant existant \"%1\" "
                           "(caractères qui diffèrent : U+0041)")
                .arg(cyrillique));
  // Undoes the direct write, leaving the base as it was.
  t->Annuler();
}

TEST_F(ServicesUtilisateurs, UnLoginDontLesLettresNeSontDAucuneLangueEstRefuse) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  uint32_t walter = 0, alice = 0, n = 0;
  // WALTER and ALICE are the existing logins that "vvalter" and the last case are said to look
  // like.
  ASSERT_EQ(Refus([&] { service->Creer("", "Walter", "", Login("WALTER"), GU_Standard, walter); }), QStringLiteral("<aucune>"));
  ASSERT_EQ(Refus([&] { service->Creer("", "Alice", "", Login("ALICE"), GU_Standard, alice); }), QStringLiteral("<aucune>"));
  const struct {
    QString Login;
    const char* Motif;
  } refuses[] = {
      {QStringLiteral("martin\u0E31"), "contient le signe U+0E31 sur une lettre d'une autre écriture"},
      {QStringLiteral("BERNARD\u0F84"), "contient le signe U+0F84 sur une lettre d'une autre écriture"},
      {QStringLiteral("\u1D00dmin"), "contient le caractère U+1D00, qu'aucune langue n'écrit"},
      {QStringLiteral("vvalter"), "se confond à l'écran avec l'identifiant existant \"WALTER\""},
      {QString::fromUcs4(U"ALI\U00016FE4CE"), "contient le caractère U+16FE4, invisible"},
      {QString::fromUcs4(U"ALI\U0001D159CE"), "contient le caractère U+1D159, invisible"},
      {QStringLiteral("DUPONT\u0E01"), "mêle des écritures qu'aucune langue n'écrit ensemble (à partir du caractère U+0E01)"},
      // Checked as stored: trimmed and upper-cased.
      {QStringLiteral("  \u1D00lice "), "se confond à l'écran avec l'identifiant existant \"ALICE\""},
  };
  const int32_t avant = FBase->GetTableUtilisateur()->NombreArticles();
  for (const auto& r : refuses) {
    SCOPED_TRACE(r.Login.toStdString());
    // Only the motif is required in the refusal text, for the creation and for FStandard's change
    // alike.
    EXPECT_TRUE(Refus([&] { service->Creer("", "Autre", "", Login(r.Login), GU_Standard, n); }).contains(QString::fromUtf8(r.Motif)));
    EXPECT_TRUE(Refus([&] { service->ModifierLogin(FStandard, Login(r.Login)); }).contains(QString::fromUtf8(r.Motif)));
  }
  EXPECT_EQ(FBase->GetTableUtilisateur()->NombreArticles(), avant);
  // Every refused change left FStandard's login as it was.
  EXPECT_EQ(LireUtilisateur(FStandard).LoginUtilisateur.GetValeur(), QStringLiteral("STD"));
  // Plain French logins pass.
  for (const QString& login : {QStringLiteral("élodie"), QStringLiteral("d'artagnan"), QStringLiteral("Jean-Pierre2"),
                               QStringLiteral("françoise.œuvre")}) {
    SCOPED_TRACE(login.toStdString());
    // The user's name is the login, so each accepted creation has a name of its own.
    EXPECT_EQ(Refus([&] { service->Creer("", login, "", Login(login), GU_Standard, n); }), QStringLiteral("<aucune>"));
  }
  EXPECT_EQ(Refus([&] { service->ModifierLogin(alice, Login(QStringLiteral("ALICE-AIMÉE"))); }), QStringLiteral("<aucune>"));
}

TEST_F(ServicesUtilisateurs, CreerSuperUtilisateurEnMinuscules) {
  TPorteeUtilisateurActif portee(Acteur(FSuper));
  // Without a super user, his login typed in lower case gives "SPR" with MDPModifiable.
  TRef<ITransactionBase> t;
  FBase->CreerTransaction(false, t);
  // Inside a transaction: with no super user number set and FSuper demoted under another login, no
  // super user exists and "SPR" is free.
  FBase->GetTableUtilisateur()->SetNumeroSuperUtilisateur(0);
  TypeUtilisateur spr = LireUtilisateur(FSuper);
  spr.GenreUtilisateur = GU_Standard;
  spr.LoginUtilisateur.SetValeur(u"ANCIEN");
  FBase->GetTableUtilisateur()->ModifierArticle(FSuper, &spr);
  // Nested inside the super user's scope; it is the administrator who creates the new super user.
  TPorteeUtilisateurActif admin(Acteur(FAdmin));
  uint32_t n = 0;
  Utilisateurs()->Creer("", "Nouveau superviseur", "", Login("spr"), GU_SuperUtilisateur, n);
  const TypeUtilisateur u = LireUtilisateur(n);
  EXPECT_EQ(u.LoginUtilisateur.GetValeur(), QStringLiteral("SPR"));
  EXPECT_TRUE(u.MDPModifiable);
  // Undoes the demotion and the creation.
  t->Annuler();
}

// ---- passwords

TEST_F(ServicesUtilisateurs, ModifierMotDePasseMatrice) {
  struct Cas {
    const char* Nom;
    uint32_t Acteur;
    uint32_t Cible;
    bool MDPModifiable;
    bool Accepte;
  };
  // Only two cases pass: a user changing his own password while MDPModifiable is set, and the
  // super user changing another's even when it is not set.
  const Cas cas[] = {
      {"lui-meme modifiable", FStandard, FStandard, true, true},
      {"lui-meme non modifiable", FStandard, FStandard, false, false},
      {"un autre", FStandard, FAdmin, true, false},
      {"administrateur sur un autre", FAdmin, FStandard, true, false},
      {"super sur un autre", FSuper, FStandard, false, true},
      {"invite sur lui-meme", FInvite, FInvite, true, false},
      {"personne", 0, FStandard, true, false},
  };
  TRef<IServiceUtilisateur> service = Utilisateurs();
  int essai = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // A new password for each case, so an accepted change can be told from an earlier one.
    const QString nouveau = QStringLiteral("secret%1").arg(++essai);
    TypeUtilisateur cible = LireUtilisateur(c.Cible);
    cible.MDPModifiable = c.MDPModifiable;
    // MDPModifiable is written straight into the table before the actor's scope opens.
    FBase->GetTableUtilisateur()->ModifierArticle(c.Cible, &cible);
    const TypeMotDePasseCrypte avant = LireUtilisateur(c.Cible).MotDePasse;
    TPorteeUtilisateurActif portee(Acteur(c.Acteur));
    const QString refus = Refus([&] { service->ModifierMotDePasse(c.Cible, MotDePasse(nouveau)); });
    EXPECT_EQ(refus, c.Accepte ? QStringLiteral("<aucune>") : TexteModificationMotDePasseRefusee);
    EXPECT_EQ(MotsDePasseEgaux(LireUtilisateur(c.Cible).MotDePasse, MotDePasse(nouveau)), c.Accepte);
    if (!c.Accepte) {
      // A refusal leaves the stored password untouched.
      EXPECT_TRUE(MotsDePasseEgaux(LireUtilisateur(c.Cible).MotDePasse, avant));
    }
  }
}

// ---- CAS identifiers

TEST_F(ServicesUtilisateurs, IdentifiantCASSequence) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  struct Etape {
    uint32_t Utilisateur;
    QString Valeur;
    QString Refus;
  };
  const QString ok = QStringLiteral("<aucune>");
  // In order: "cas-1" is taken; setting it again on the same user or on another is refused; a user
  // who already has one cannot take "cas-2"; clearing with an empty value is accepted, even when
  // already empty; after that "cas-2" is accepted.
  const Etape etapes[] = {
      {FStandard, "cas-1", ok},
      {FStandard, "cas-1", TexteIdentifiantCASDejaAffecte},
      {FAdmin, "cas-1", TexteIdentifiantCASDejaAffecte},
      {FStandard, "cas-2", TexteIdentifiantCASDejaRenseigne},
      {FStandard, "", ok},
      {FStandard, "", ok},
      {FStandard, "cas-2", ok},
  };
  for (const Etape& e : etapes) {
    SCOPED_TRACE(e.Valeur.toStdString());
    EXPECT_EQ(Refus([&] { service->ModifierIdentifiantCAS(e.Utilisateur, e.Valeur); }), e.Refus);
  }
  EXPECT_EQ(LireUtilisateur(FStandard).IdentifiantCAS, QStringLiteral("cas-2"));
  service->ModifierIdentifiantCAS(FAdmin, QStringLiteral("cas-3"));
  // An unknown number in the middle is refused on the way (its Ident does not exist) before the
  // service runs; cleared within the service, a failing element does not stop the others.
  service->EffacerIdentifiantCASTableau({FStandard, FAdmin});
  EXPECT_TRUE(LireUtilisateur(FStandard).IdentifiantCAS.isEmpty());
  EXPECT_TRUE(LireUtilisateur(FAdmin).IdentifiantCAS.isEmpty());
  service->ModifierIdentifiantCAS(FAdmin, QStringLiteral("cas-4"));
  // Called on the service itself, not through the proxy, with an unknown number between the two:
  // FAdmin is still cleared.
  FServiceUtilisateurs->EffacerIdentifiantCASTableau({FStandard, 9999, FAdmin});
  EXPECT_TRUE(LireUtilisateur(FAdmin).IdentifiantCAS.isEmpty());
  // Through the proxy the unknown number causes a refusal.
  EXPECT_NE(Refus([&] { service->EffacerIdentifiantCASTableau({FStandard, 9999}); }), ok);
}

// ---- deletion

TEST_F(ServicesUtilisateurs, SupprimerAnnonceLesAffectationsPuisLUtilisateur) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  const uint32_t profil2 = CreerProfil(FBase, QStringLiteral("Planning 2"), QStringLiteral("49401"));
  const uint32_t a2 = AffecterTable(FStandard, FGroupeModif, profil2);
  const std::vector<uint32_t> affectations = FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FStandard);
  ASSERT_EQ(affectations.size(), 2u);
  QStringList attendues;
  // The expected announcements are built before the deletion: each assignment's "A-", in the
  // table's order, then the user's "U-".
  for (uint32_t a : affectations)
    attendues << QStringLiteral("A-%1").arg(FBase->GetTableAffectationUtilisateur()->IdentParNumero(a));
  attendues << QStringLiteral("U-%1").arg(IdentUtilisateur(FStandard));
  TRef<IServiceUtilisateur> service = Utilisateurs();
  // The guest is a default article.
  EXPECT_EQ(Refus([&] { service->Supprimer(FInvite); }),
            QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut"));
  service->Supprimer(FStandard);
  EXPECT_EQ(FAnnonces, attendues);
  EXPECT_FALSE(FBase->GetTableUtilisateur()->ArticleExiste(FStandard));
  EXPECT_FALSE(FBase->GetTableAffectationUtilisateur()->ArticleExiste(a2));
}

// ---- rollback and simulation

TEST_F(ServicesUtilisateurs, AnnulationEtSimulationNeLaissentRien) {
  TPorteeUtilisateurActif portee(Acteur(FSuper));
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    AffecterTable(FStandard, FGroupeModif, CreerProfil(FBase, QStringLiteral("Planning 2"), QStringLiteral("49401")));
    // The second assignment is committed, so FStandard has two when the failing deletion runs.
    t->Valider();
  }
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  // The file bytes and the rewrite count before the simulated and failed calls must both be the
  // same afterwards.
  const int32_t reecritures = FGestion->GetNetBase()->NombreReecritures();
  TRef<IServiceUtilisateur> service = Utilisateurs();
  // A simulated deletion succeeds and keeps nothing.
  FInvocateur->FDonneesAnnexes = QByteArrayLiteral("SIMULATION");
  service->Supprimer(FStandard);
  service->ModifierNom(FAdmin, QStringLiteral("Simulé"));
  FInvocateur->FDonneesAnnexes.clear();
  // A deletion that fails half-way (the second assignment deletion fails after the first
  // succeeded) leaves everything in place.
  const std::vector<uint32_t> affectationsAvant =
      FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FStandard);
  ASSERT_EQ(affectationsAvant.size(), 2u);
  {
    TPorteeUtilisateurActif standard(Acteur(FAdmin));
    TListeProxiesServicesInvocables autre;
    autre.SetGestionDonneesAnnexes(FListe.GetGestionDonneesAnnexes().get());
    // Built with 2: the second assignment deletion fails after the first succeeded, so the user
    // deletion fails half-way.
    TRef<TAffectationsQuiEchouent> affectations(Creer<TAffectationsQuiEchouent>(&autre, FBase, 2));
    TRef<TServiceUtilisateur> utilisateurs(Creer<TServiceUtilisateur>(&autre, FBase));
    EXPECT_EQ(Refus([&] { utilisateurs->Supprimer(FStandard); }), TexteEchecProvoque);
    EXPECT_EQ(affectations->FReussies, 1);
    // The list is emptied before it leaves the block.
    autre.Vider();
  }
  EXPECT_TRUE(FBase->GetTableUtilisateur()->ArticleExiste(FStandard));
  EXPECT_EQ(FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FStandard), affectationsAvant);
  // The simulated rename was not kept.
  EXPECT_EQ(LireUtilisateur(FAdmin).Nom, QStringLiteral("Admin"));
  EXPECT_TRUE(FAnnonces.isEmpty());
  EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), reecritures);
  EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
  // A real call is written and announced.
  service->ModifierNom(FAdmin, QStringLiteral("Réel"));
  EXPECT_EQ(FAnnonces.size(), 1);
  EXPECT_NE(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
}

// ---- online-service accounts

TEST_F(ServicesUtilisateurs, ComptesTessaly) {
  TRef<IServiceUtilisateur> service = Utilisateurs();
  TRef<IServiceTessaly> tessaly = Tessaly();
  {
    // The guest is refused before any account is made.
    TPorteeUtilisateurActif invite(Acteur(FInvite));
    EXPECT_EQ(Refus([&] { service->CreerTessalyUtilisateur(FStandard, "a@b.fr", "MotDePasse"); }),
              TexteModificationBaseRefusee);
  }
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  service->CreerTessalyUtilisateur(FStandard, QStringLiteral("jean@exemple.fr"), QStringLiteral("MdpCasse"));
  const uint32_t compte = LireUtilisateur(FStandard).NumeroTessaly;
  ASSERT_NE(compte, 0u);
  TypeTessaly t;
  FBase->GetTableTessaly()->Lire(compte, t);
  EXPECT_EQ(t.Email, QStringLiteral("jean@exemple.fr"));
  // A new account starts in ETS_DemandeCreation and is announced as a change to its user.
  EXPECT_EQ(t.Etat, ETS_DemandeCreation);
  // The password is upper-cased before enciphering, as every stored password.
  EXPECT_EQ(t.MotDePasse.GetValeur(), QStringLiteral("MDPCASSE"));
  EXPECT_EQ(FAnnonces, QStringList{QStringLiteral("U~%1").arg(IdentUtilisateur(FStandard))});

  // Success stores the guid and sets ETS_Normal; the test expects false back.
  EXPECT_FALSE(tessaly->ModifierSurSuccesCreation(compte, QStringLiteral("{guid}")));
  FBase->GetTableTessaly()->Lire(compte, t);
  EXPECT_EQ(t.Guid, QStringLiteral("{guid}"));
  EXPECT_EQ(t.Etat, ETS_Normal);
  // Failure keeps the guid, stores the details and sets ETS_EchecCreation.
  EXPECT_FALSE(tessaly->ModifierSurEchecCreation(compte, QStringLiteral("refusé")));
  FBase->GetTableTessaly()->Lire(compte, t);
  EXPECT_EQ(t.Guid, QStringLiteral("{guid}"));
  EXPECT_EQ(t.Details, QStringLiteral("refusé"));
  EXPECT_EQ(t.Etat, ETS_EchecCreation);
  {
    // With an empty acting user, even these calls are refused as an unauthenticated session.
    TPorteeUtilisateurActif personne(TypeUtilisateurActif{});
    EXPECT_EQ(Refus([&] { tessaly->ModifierSurSuccesCreation(compte, QStringLiteral("x")); }), TexteSessionNonAuthentifiee);
  }
}

}  // namespace
