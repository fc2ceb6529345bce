// Opening a user-base file gives the tables that wrote it: every article, and every index of every
// table in the same order (compared by Ident, since a file read numbers its articles afresh), the
// indexes built while reading as well as the one built on first use; and the controller's own open
// leaves the surname and first-name index waiting for its first use; a base read, changed, the
// change cancelled, saved and read again is still the one that wrote it.

#include "aide_gestionnaire_utilisateurs.h"
#include "brouilleur.h"

#include "index_xi.h"
#include "transaction_base.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Idents of a table's index, in its order.
std::vector<uint32_t> IdentsDansLOrdre(TXiClientServeur_* ATable, TIndexComparaison_* AIndex) {
  std::vector<uint32_t> r;
  for (const uint32_t numero : AIndex->TousLesNumeros()) r.push_back(ATable->IdentParNumero(numero));
  return r;
}

std::vector<TIndexComparaison_*> Index(TXiClientServeur_* ATable) {
  std::vector<TIndexComparaison_*> r;
  for (const auto& hook : ATable->Hooks())
    if (auto* index = dynamic_cast<TIndexComparaison_*>(hook.get())) r.push_back(index);
  return r;
}

// What a record holds, its references as the Idents of their targets (numbers differ between
// copies), its carriers as their stored bytes.
QString Ident(TXiClientServeur_* ATable, uint32_t ANumero) { return QString::number(ANumero ? ATable->IdentParNumero(ANumero) : 0); }
QStringList Empreinte(TBaseXiUtilisateurs*, const TypeTessaly& A) {
  return {QString::number(A.Ident), A.Email, A.MotDePasse.GetValeurHexa(), A.Guid, QString::number(A.Etat), A.Details,
          QString::number(A.Synchronise)};
}
QStringList Empreinte(TBaseXiUtilisateurs*, const TypeProfilServeur& A) {
  return {QString::number(A.Ident), A.Nom, A.PortTcpEcoute, A.BaseAssociee, A.PosteHote,
          QString::number(A.AdresseHote.Adresse), QString::number(A.Iconifier), QString::number(A.DemarrerEnService),
          QString::number(A.Synchronise)};
}
QStringList Empreinte(TBaseXiUtilisateurs* B, const TypeGroupeUtilisateurs& A) {
  return {QString::number(A.Ident), A.Nom, QString::number(A.Autorisations), QString::fromLatin1(A.Droits.toHex()),
          QString::number(A.DeconnexionAuto), QString::number(A.DelaiDeconnexion), Ident(B->GetTableTessaly(), A.NumeroTessaly),
          QString::fromLatin1(A.DroitsKRV.toHex()), QString::number(A.Synchronise)};
}
QStringList Empreinte(TBaseXiUtilisateurs* B, const TypeUtilisateur& A) {
  return {QString::number(A.Ident), QString::number(A.GenreUtilisateur), A.Civilite, A.Nom, A.Prenom,
          A.LoginUtilisateur.GetValeurHexa(), A.MotDePasse.GetValeurHexa(), QString::number(A.MDPModifiable),
          QString::number(A.AdminPotentiel), A.Email, A.NumTelephoneFixe, A.NumTelephonePortable, A.IdentifiantLDAP,
          A.IdentifiantCAS, Ident(B->GetTableTessaly(), A.NumeroTessaly), QString::number(A.Synchronise)};
}
QStringList Empreinte(TBaseXiUtilisateurs* B, const TypeAffectationUtilisateur& A) {
  return {QString::number(A.Ident), Ident(B->GetTableProfilServeur(), A.NumeroProfilServeur),
          Ident(B->GetTableGroupeUtilisateurs(), A.NumeroGroupeUtilisateurs),
          Ident(B->GetTableUtilisateur(), A.NumeroUtilisateur), QString::number(A.Synchronise)};
}

template <class T>
void ComparerTables(TBaseXiUtilisateurs* ABaseEcrite, TXiSynchronisable<T>* AEcrite, TBaseXiUtilisateurs* ABaseLue,
                    TXiSynchronisable<T>* ALue) {
  ASSERT_EQ(AEcrite->NombreArticles(), ALue->NombreArticles());
  for (const uint32_t numero : AEcrite->GetNumerosArticles()) {
    T e{}, l{};
    ASSERT_TRUE(AEcrite->EssayerLire(numero, e));
    const uint32_t lu = ALue->NumeroParIdent(e.Ident);
    ASSERT_NE(lu, 0u) << e.Ident;
    ASSERT_TRUE(ALue->EssayerLire(lu, l));
    EXPECT_EQ(Empreinte(ABaseEcrite, e), Empreinte(ABaseLue, l));
  }
  const std::vector<TIndexComparaison_*> ecrits = Index(AEcrite), lus = Index(ALue);
  ASSERT_EQ(ecrits.size(), lus.size());
  for (std::size_t k = 0; k < ecrits.size(); ++k)
    EXPECT_EQ(IdentsDansLOrdre(AEcrite, ecrits[k]), IdentsDansLOrdre(ALue, lus[k])) << ecrits[k]->ToString().toStdString();
}

void ComparerBases(TBaseXiUtilisateurs* ABaseEcrite, TBaseXiUtilisateurs* ABaseLue) {
  ComparerTables(ABaseEcrite, ABaseEcrite->GetTableTessaly(), ABaseLue, ABaseLue->GetTableTessaly());
  ComparerTables(ABaseEcrite, ABaseEcrite->GetTableProfilServeur(), ABaseLue, ABaseLue->GetTableProfilServeur());
  ComparerTables(ABaseEcrite, ABaseEcrite->GetTableGroupeUtilisateurs(), ABaseLue, ABaseLue->GetTableGroupeUtilisateurs());
  ComparerTables(ABaseEcrite, ABaseEcrite->GetTableUtilisateur(), ABaseLue, ABaseLue->GetTableUtilisateur());
  ComparerTables(ABaseEcrite, ABaseEcrite->GetTableAffectationUtilisateur(), ABaseLue,
                 ABaseLue->GetTableAffectationUtilisateur());
}

// Every user found by his login through the logins' keys, and by his names.
void TrouverChaqueUtilisateur(TXiUtilisateur* u) {
  for (const uint32_t numero : u->GetNumerosArticles()) {
    TypeUtilisateur e;
    ASSERT_TRUE(u->EssayerLire(numero, e));
    EXPECT_EQ(u->RechercherParLogin(e.LoginUtilisateur), numero);
    EXPECT_EQ(u->RechercherParLogin(QStringView(e.LoginUtilisateur.GetValeur().toLower())), numero);
    TypeUtilisateur cle;
    cle.Nom = e.Nom.toUpper();
    cle.Prenom = e.Prenom;
    EXPECT_EQ(u->IndexNomPrenom->Rechercher(&cle, 0), numero);
  }
}

class OuvertureBaseUtilisateurs : public EnvironnementBaseUtilisateurs {
 protected:
  // Accounts, plannings, groups, about 250 users (names equal but for case and accents, one
  // without a login, holes in the numbering) and their assignments, saved to the manager's file.
  static void RemplirEtEnregistrer(IGestionNetBaseUtilisateurs* AGestion);
};

void OuvertureBaseUtilisateurs::RemplirEtEnregistrer(IGestionNetBaseUtilisateurs* AGestion) {
  TBaseXiUtilisateurs* b = AGestion->GetBaseXi();
  const QString noms[] = {QStringLiteral("Émile"), QStringLiteral("emile"), QStringLiteral("Zoé"), QStringLiteral("zoe"),
                          QString(), QStringLiteral("Ångström"), QStringLiteral("d'Artagnan"), QStringLiteral("Œuvre")};
  {
    TRef<ITransactionBase> t;
    b->CreerTransaction(false, t);
    std::vector<uint32_t> comptes, profils, groupes;
    for (int i = 0; i < 4; ++i) {
      TypeTessaly c;
      b->GetTableTessaly()->RemplirParDefaut(&c);
      c.Email = QStringLiteral("c%1@exemple.fr").arg(i);
      c.Etat = TypeEtatTessaly(i % 3);
      comptes.push_back(b->GetTableTessaly()->Creer(c));
    }
    for (int i = 0; i < 7; ++i) profils.push_back(CreerProfil(b, QStringLiteral("Planning %1").arg(7 - i), QString::number(45000 + i)));
    for (int i = 0; i < 5; ++i) {
      TypeGroupeUtilisateurs g;
      b->GetTableGroupeUtilisateurs()->RemplirParDefaut(&g);
      g.Nom = QStringLiteral("Groupe %1").arg(5 - i);
      g.Autorisations = TypeGenreAutorisation(i % 4);
      groupes.push_back(b->GetTableGroupeUtilisateurs()->Creer(g));
    }
    TXiUtilisateur* utilisateurs = b->GetTableUtilisateur();
    for (int i = 0; i < 300; ++i) {
      TypeUtilisateur u;
      utilisateurs->RemplirParDefaut(&u);
      u.Nom = noms[i % 8] + (i % 5 ? QString::number(i / 8) : QString());
      u.Prenom = noms[(i / 8) % 8] + QString::number(i % 7);
      // One user without a login: the login index's key of the empty text is not the empty key.
      u.LoginUtilisateur.SetValeur(i == 5 ? QString() : QStringLiteral("l%1").arg((i * 37) % 300));
      u.MotDePasse.SetValeur(QStringLiteral("m%1").arg(i % 11));
      u.GenreUtilisateur = i == 0 ? GU_SuperUtilisateur : (i == 1 ? GU_Invite : GU_Standard);
      u.AdminPotentiel = i % 3 == 0;
      u.IdentifiantCAS = i % 4 ? QString() : QStringLiteral("cas%1").arg(i % 9);
      u.NumeroTessaly = i % 6 == 0 ? comptes[std::size_t(i / 6 % 4)] : 0;
      const uint32_t n = utilisateurs->Creer(&u);
      if (n == 0) continue;  // a name pair already taken
      for (int p = 0; p < i % 3; ++p) {
        TypeAffectationUtilisateur a;
        b->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
        a.NumeroUtilisateur = n;
        a.NumeroProfilServeur = profils[std::size_t((i + 2 * p) % 7)];
        a.NumeroGroupeUtilisateurs = groupes[std::size_t((i + p) % 5)];
        b->GetTableAffectationUtilisateur()->Creer(&a);
      }
    }
    t->Valider();
  }
  {
    // Holes in the numbering: some users go, with their assignments.
    TRef<ITransactionBase> t;
    b->CreerTransaction(false, t);
    TXiUtilisateur* utilisateurs = b->GetTableUtilisateur();
    TXiAffectationUtilisateur* affectations = b->GetTableAffectationUtilisateur();
    const std::vector<uint32_t> numeros = utilisateurs->GetNumerosArticles();
    for (std::size_t k = 2; k < numeros.size(); k += 9) {
      for (const uint32_t a : affectations->ListerAffectationsDeLUtilisateur(numeros[k])) affectations->Supprimer(a);
      utilisateurs->Supprimer(numeros[k]);
    }
    t->Valider();
  }
  ASSERT_GT(b->GetTableUtilisateur()->NombreArticles(), 200);
  ASSERT_TRUE(AGestion->Enregistrer());
}

TEST_F(OuvertureBaseUtilisateurs, TablesIdentiquesACellesQuiOntEcrit) {
  TRef<IGestionNetBaseUtilisateurs> ecrite = NouveauGestionnaire();
  ecrite->Instancier();
  ASSERT_TRUE(ecrite->Ouvrir(true));
  TBaseXiUtilisateurs* b = ecrite->GetBaseXi();
  ASSERT_NO_FATAL_FAILURE(RemplirEtEnregistrer(ecrite.get()));

  // The file read by a manager of its own, under another name (the writer keeps its own open).
  const QString copie = Chemin(QStringLiteral("copie.profils"));
  ASSERT_TRUE(QFile::copy(ecrite->GetNomFichier(), copie));
  TRef<IGestionNetBaseUtilisateurs> lue = NouveauGestionnaire();
  lue->SetNomFichier(copie);
  lue->Instancier();
  ASSERT_TRUE(lue->Ouvrir(false));
  TBaseXiUtilisateurs* l = lue->GetBaseXi();
  EXPECT_TRUE(l->GetTableUtilisateur()->IndexNomPrenom->ConstructionEnAttente());
  ComparerBases(b, l);
  TrouverChaqueUtilisateur(l->GetTableUtilisateur());
  lue->Fermer();
  ecrite->Fermer();
}

// A base just read, changed in a transaction that is then cancelled, saved and read again, holds
// the same articles in the same order in every index as the base that wrote it: the indexes built
// on first use keep every article whether they were built before the transaction, inside it (by a
// creation, a modification, a deletion or a lookup, in an inner level or not) or not at all.
TEST_F(OuvertureBaseUtilisateurs, ChangementsAnnulesApresOuverture) {
  TRef<IGestionNetBaseUtilisateurs> ecrite = NouveauGestionnaire();
  ecrite->Instancier();
  ASSERT_TRUE(ecrite->Ouvrir(true));
  TBaseXiUtilisateurs* b = ecrite->GetBaseXi();
  ASSERT_NO_FATAL_FAILURE(RemplirEtEnregistrer(ecrite.get()));

  enum Cas { UsageAvant, Creation, Modification, Suppression, RechercheDansLeNiveau, NiveauInterieur, AffectationsSeules };
  for (const Cas cas : {UsageAvant, Creation, Modification, Suppression, RechercheDansLeNiveau, NiveauInterieur,
                        AffectationsSeules}) {
    SCOPED_TRACE(testing::Message() << "cas " << int(cas));
    const QString copie = Chemin(QStringLiteral("annulation%1.profils").arg(int(cas)));
    ASSERT_TRUE(QFile::copy(ecrite->GetNomFichier(), copie));
    TRef<IGestionNetBaseUtilisateurs> lue = NouveauGestionnaire();
    lue->SetNomFichier(copie);
    lue->Instancier();
    ASSERT_TRUE(lue->Ouvrir(false));
    TBaseXiUtilisateurs* l = lue->GetBaseXi();
    TXiUtilisateur* u = l->GetTableUtilisateur();
    TXiAffectationUtilisateur* a = l->GetTableAffectationUtilisateur();
    const std::vector<TIndexComparaison_*> differes = {u->IndexNomPrenom, u->IndexNumeroTessaly, u->IndexIdentifiantCAS,
                                                       a->IndexGroupe};
    for (TIndexComparaison_* i : differes) ASSERT_TRUE(i->ConstructionEnAttente()) << i->ToString().toStdString();
    if (cas == UsageAvant) {
      TypeUtilisateur cle;
      cle.Nom = QStringLiteral("ZOÉ3");
      cle.Prenom = QStringLiteral("Zoé1");
      u->IndexNomPrenom->Rechercher(&cle, 0);
      ASSERT_FALSE(u->IndexNomPrenom->ConstructionEnAttente());
    }
    const std::vector<uint32_t> numeros = u->GetNumerosArticles();
    {
      TRef<ITransactionBase> t;
      l->CreerTransaction(false, t);
      TRef<ITransactionBase> interieure;
      if (cas == NiveauInterieur) l->CreerTransaction(false, interieure);
      if (cas == UsageAvant || cas == Creation || cas == NiveauInterieur) {
        TypeUtilisateur v;
        u->RemplirParDefaut(&v);
        v.LoginUtilisateur.SetValeur(QStringLiteral("NOUVEAU"));
        v.Nom = QStringLiteral("Aaron");
        v.Prenom = QStringLiteral("Zacharie");
        v.IdentifiantCAS = QStringLiteral("cas-nouveau");
        const uint32_t n = u->Creer(&v);
        ASSERT_NE(n, 0u);
        TypeAffectationUtilisateur f;
        a->RemplirParDefaut(&f);
        f.NumeroUtilisateur = n;
        f.NumeroProfilServeur = l->GetTableProfilServeur()->GetNumerosArticles().front();
        f.NumeroGroupeUtilisateurs = l->GetTableGroupeUtilisateurs()->GetNumerosArticles().back();
        ASSERT_NE(a->Creer(&f), 0u);
      }
      if (cas == UsageAvant || cas == Modification || cas == NiveauInterieur) {
        TypeUtilisateur v;
        ASSERT_TRUE(u->EssayerLire(numeros[10], v));
        v.LoginUtilisateur.SetValeur(QStringLiteral("RENOMME"));
        v.Nom = QStringLiteral("Zygmunt");
        v.Prenom = QString();
        v.IdentifiantCAS = QStringLiteral("cas-renomme");
        v.NumeroTessaly = 0;
        u->Modifier(numeros[10], v);
      }
      if (cas == UsageAvant || cas == Suppression || cas == NiveauInterieur) {
        for (const uint32_t f : a->ListerAffectationsDeLUtilisateur(numeros[20])) a->Supprimer(f);
        u->Supprimer(numeros[20]);
      }
      if (cas == RechercheDansLeNiveau) {
        TypeUtilisateur cle;
        cle.Nom = QStringLiteral("EMILE1");
        cle.Prenom = QStringLiteral("Émile1");
        u->IndexNomPrenom->Rechercher(&cle, 0);
        a->ListerAffectationsDuGroupe(l->GetTableGroupeUtilisateurs()->GetNumerosArticles().front());
      }
      if (cas == AffectationsSeules) {
        const uint32_t f = a->GetNumerosArticles()[3];
        TypeAffectationUtilisateur g;
        ASSERT_TRUE(a->EssayerLire(f, g));
        a->Supprimer(f);
        g.NumeroProfilServeur = l->GetTableProfilServeur()->GetNumerosArticles().back();
        a->Creer(&g);
      }
      if (interieure) interieure->Valider();
      t->Annuler();
    }
    // The indexes no change asked for are still waiting; the others were built.
    EXPECT_EQ(u->IndexNomPrenom->ConstructionEnAttente(), cas == AffectationsSeules);
    EXPECT_EQ(a->IndexGroupe->ConstructionEnAttente(), cas == Modification);
    ComparerBases(b, l);
    TrouverChaqueUtilisateur(u);
    ASSERT_TRUE(lue->Enregistrer());
    lue->Fermer();

    TRef<IGestionNetBaseUtilisateurs> relue = NouveauGestionnaire();
    relue->SetNomFichier(copie);
    relue->Instancier();
    ASSERT_TRUE(relue->Ouvrir(false));
    // Every index built, as read, then compared.
    TXiUtilisateur* r = relue->GetBaseXi()->GetTableUtilisateur();
    TrouverChaqueUtilisateur(r);
    ComparerBases(b, relue->GetBaseXi());
    relue->Fermer();
  }
  ecrite->Fermer();
}

// The controller's open (its instantiator, its initial articles already in the file) does not
// build the surname and first-name index; the first creation does, and refuses a name pair taken.
TEST_F(EnvironnementBaseControleur, OuvertureLaisseLIndexDesNomsEnAttente) {
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    CreerUtilisateurTable(QStringLiteral("DUPONT"), [](TypeUtilisateur& u) {
      u.Nom = QStringLiteral("Dupont");
      u.Prenom = QStringLiteral("Jean");
    });
    t->Valider();
  }
  EnregistrerEtRouvrir();
  if (HasFatalFailure()) return;
  TXiUtilisateur* u = B->GetTableUtilisateur();
  EXPECT_TRUE(u->IndexNomPrenom->ConstructionEnAttente());
  EXPECT_NE(u->RechercherParLogin(QStringView(u"dupont")), 0u);
  TRef<ITransactionBase> t;
  B->CreerTransaction(false, t);
  TypeUtilisateur v;
  u->RemplirParDefaut(&v);
  v.LoginUtilisateur.SetValeur(QStringLiteral("AUTRE"));
  v.Nom = QStringLiteral("DUPONT");
  v.Prenom = QStringLiteral("jean");
  EXPECT_EQ(u->CreerArticle(&v), 0u);
  EXPECT_FALSE(u->IndexNomPrenom->ConstructionEnAttente());
  t->Annuler();
}

}  // namespace

// Older programs stored some logins as they were typed (lower case, blanks around them): nobody
// could log in with them. A read brings each to the form a login takes, unless that form is
// already another user's (two users never become one) or holds nothing.
TEST_F(EnvironnementBaseControleur, UnLoginLuEnMinusculesPrendLaFormeDUnLogin) {
  const auto brut = [](const QString& ATexte) {
    TypeLoginCrypte login;
    CrypterTampon(ATexte.utf16(), int(ATexte.size() * 2), login.FValeurCryptee, false, TypeLoginCrypte::Taille);
    return login;
  };
  struct Cas {
    QString Lu;
    QString Nom;
    QString Attendu;  // the login after the read
  };
  const std::vector<Cas> cas = {
      {QStringLiteral("elodie"), QStringLiteral("Martin"), QStringLiteral("ELODIE")},
      {QStringLiteral(" Paul\t"), QStringLiteral("Durand"), QStringLiteral("PAUL")},
      {QStringLiteral("BOB"), QStringLiteral("Bernard"), QStringLiteral("BOB")},
      {QStringLiteral(" bob"), QStringLiteral("Blanc"), QStringLiteral(" bob")},  // BOB is Bernard's
      {QStringLiteral("   "), QStringLiteral("Vide"), QStringLiteral("   ")},
  };
  std::vector<uint32_t> idents;
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    for (const Cas& c : cas) {
      const uint32_t n = CreerUtilisateurTable(QStringLiteral("X"), [&](TypeUtilisateur& u) {
        u.LoginUtilisateur = brut(c.Lu);
        u.Nom = c.Nom;
      });
      ASSERT_NE(n, 0u) << c.Lu.toStdString();
      idents.push_back(B->GetTableUtilisateur()->IdentParNumero(n));
    }
    t->Valider();
  }
  EnregistrerEtRouvrir();
  if (HasFatalFailure()) return;
  TXiUtilisateur* table = B->GetTableUtilisateur();
  for (std::size_t i = 0; i < cas.size(); ++i) {
    TypeUtilisateur u;
    ASSERT_TRUE(table->EssayerLire(table->NumeroParIdent(idents[i]), u));
    EXPECT_EQ(u.Nom, cas[i].Nom);
    EXPECT_EQ(u.LoginUtilisateur.GetValeur(), cas[i].Attendu) << cas[i].Lu.toStdString();
  }
  // The login check finds them as they are typed.
  EXPECT_EQ(table->RechercherParLogin(QStringView(u"elodie")), table->NumeroParIdent(idents[0]));
  EXPECT_EQ(table->RechercherParLogin(QStringView(u"paul")), table->NumeroParIdent(idents[1]));
  EXPECT_EQ(table->RechercherParLogin(QStringView(u"bob")), table->NumeroParIdent(idents[2]));
}

// An earlier program's "abc" and this program's "ABC" in one base, in either order in the file:
// both users are read, "ABC" keeps his login (and is the one found when anyone types it), "abc" is
// kept as read and named in the journal for the administrator to give it another login. Two users
// never become one, and neither loses his record.
TEST_F(EnvironnementBaseControleur, DeuxLoginsQueSeuleLaCasseSepareRestentDeuxUtilisateurs) {
  const auto brut = [](const QString& ATexte) {
    TypeLoginCrypte login;
    CrypterTampon(ATexte.utf16(), int(ATexte.size() * 2), login.FValeurCryptee, false, TypeLoginCrypte::Taille);
    return login;
  };
  for (const bool minusculesDAbord : {true, false}) {
    SCOPED_TRACE(minusculesDAbord ? "abc avant ABC dans le fichier" : "ABC avant abc dans le fichier");
    Messages().clear();
    uint32_t identAncien = 0, identNouveau = 0;
    {
      TRef<ITransactionBase> t;
      B->CreerTransaction(false, t);
      const auto creer = [&](const QString& ALogin, const QString& ANom, const QString& AMotDePasse) {
        const uint32_t n = CreerUtilisateurTable(QStringLiteral("X"), [&](TypeUtilisateur& u) {
          u.LoginUtilisateur = brut(ALogin);
          u.Nom = ANom;
          u.MotDePasse.SetValeur(AMotDePasse);
        });
        EXPECT_NE(n, 0u) << ALogin.toStdString();
        return B->GetTableUtilisateur()->IdentParNumero(n);
      };
      if (minusculesDAbord) identAncien = creer(QStringLiteral("abc"), QStringLiteral("Ancien"), QStringLiteral("AAA"));
      identNouveau = creer(QStringLiteral("ABC"), QStringLiteral("Nouveau"), QStringLiteral("NNN"));
      if (!minusculesDAbord) identAncien = creer(QStringLiteral("abc"), QStringLiteral("Ancien"), QStringLiteral("AAA"));
      t->Valider();
    }
    ASSERT_NE(identAncien, 0u);
    ASSERT_NE(identNouveau, 0u);
    EnregistrerEtRouvrir();
    if (HasFatalFailure()) return;
    TXiUtilisateur* table = B->GetTableUtilisateur();
    TypeUtilisateur ancien, nouveau;
    ASSERT_TRUE(table->EssayerLire(table->NumeroParIdent(identAncien), ancien));
    ASSERT_TRUE(table->EssayerLire(table->NumeroParIdent(identNouveau), nouveau));
    EXPECT_EQ(ancien.LoginUtilisateur.GetValeur(), QStringLiteral("abc"));
    EXPECT_EQ(ancien.MotDePasse.GetValeur(), QStringLiteral("AAA"));
    EXPECT_EQ(nouveau.LoginUtilisateur.GetValeur(), QStringLiteral("ABC"));
    EXPECT_EQ(nouveau.MotDePasse.GetValeur(), QStringLiteral("NNN"));
    EXPECT_EQ(table->RechercherParLogin(QStringView(u"abc")), table->NumeroParIdent(identNouveau));
    EXPECT_EQ(table->RechercherParLogin(QStringView(u"ABC")), table->NumeroParIdent(identNouveau));
    EXPECT_TRUE(Journalise(QStringLiteral("Identifiant de connexion \"abc\" (Ancien) gardé tel qu'il a été lu")))
        << Messages().join(u'\n').toStdString();
    EXPECT_FALSE(Journalise(QStringLiteral("Articles refusés"))) << Messages().join(u'\n').toStdString();
    // Given another login on the screen, the earlier user logs in under it.
    TypeUtilisateur renomme = ancien;
    renomme.LoginUtilisateur.SetValeur(QStringLiteral("abc2"));
    table->Modifier(table->NumeroParIdent(identAncien), renomme);
    EXPECT_EQ(table->RechercherParLogin(QStringView(u"abc2")), table->NumeroParIdent(identAncien));
    // Both go before the next round.
    table->Supprimer(table->NumeroParIdent(identAncien));
    table->Supprimer(table->NumeroParIdent(identNouveau));
  }
}

// Logins that a new login could no longer be (an invisible character, letters no one language
// writes, a mark of another script, a look-alike of another) stay their users' when a base an
// earlier program wrote holds them: the base opens, each is found as typed, and a new login that
// looks like one of them is refused, naming it.
TEST_F(EnvironnementBaseControleur, LesLoginsQuUnNouveauNePourraitEtreRestentAceuxQuiLesOnt) {
  const QString logins[] = {QStringLiteral("MARTIN\u0E31"), QStringLiteral("\u1D00DMIN"), QStringLiteral("VVALTER"),
                            QString::fromUcs4(U"ALI\U00016FE4CE"), QStringLiteral("LBERN\u0410RD")};
  std::vector<uint32_t> idents;
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    for (const QString& login : logins) {
      const uint32_t n = CreerUtilisateurTable(login, [&](TypeUtilisateur& u) { u.Nom = QStringLiteral("Ancien ") + login; });
      ASSERT_NE(n, 0u);
      idents.push_back(B->GetTableUtilisateur()->IdentParNumero(n));
    }
    t->Valider();
  }
  EnregistrerEtRouvrir();
  if (HasFatalFailure()) return;
  TXiUtilisateur* table = B->GetTableUtilisateur();
  for (size_t i = 0; i < idents.size(); ++i) {
    SCOPED_TRACE(logins[i].toStdString());
    EXPECT_EQ(table->RechercherParLogin(QStringView(logins[i])), table->NumeroParIdent(idents[i]));
    EXPECT_EQ(table->GetLoginParIdent(idents[i]).GetValeur(), logins[i]);
  }
  EXPECT_FALSE(Journalise(QStringLiteral("Articles refusés"))) << Messages().join(u'\n').toStdString();
  for (const auto& [nouveau, existant] : {std::pair{QStringLiteral("admin"), logins[1]}, std::pair{QStringLiteral("Walter"), logins[2]},
                                          std::pair{QStringLiteral("LBERNARD"), logins[4]}}) {
    SCOPED_TRACE(nouveau.toStdString());
    EXPECT_TRUE(RaisonLoginRefuse(*table, nouveau, 0).contains(QStringLiteral("identifiant existant \"%1\"").arg(existant)))
        << RaisonLoginRefuse(*table, nouveau, 0).toStdString();
  }
}

