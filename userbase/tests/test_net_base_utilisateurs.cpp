/*
 * Tests for the network user base, built on a fixture that creates a user base file in a temporary
 * directory through a test instantiator and a single test formatter. Articles are written through
 * the table container, the file is compacted or rewritten, and a second base opens the same file
 * read-only to compare values and cross-table references, which travel as Idents. Other tests
 * cover several behaviours: conversions report errors as results rather than exceptions, and
 * out-of-range ordinals fall back to fixed values. Table layouts are chosen from the file version,
 * and file versions and products are checked. Rewrites happen only when a transaction commits.
 * Extra profile state goes through a binary stream.
 */
#include "base_xi.h"
#include "droits_utilisateurs.h"
#include "fichier_base.h"
#include "formatteur_binaire.h"
#include "instanciateur_base.h"
#include "net_base_utilisateurs.h"
#include "net_database_formatter.h"
#include "net_tables_utilisateurs.h"
#include "resultat.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A plain base file for the tests (the user-base file format has its own tests).
class TClasseFormatterEssaiUti : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterEssaiUti"; }
  uint16_t Signature() const override { return 0x5554; }
  uint8_t GenreFichier() const override { return 9; }
};
// A single global instance; the formatter list stores its address, so it must outlive every list
// built by the instantiator.
const TClasseFormatterEssaiUti ClasseFormatterEssaiUti;

class TListeFormattersEssaiUti : public TListeNetFormatterClass {
 protected:
  // The default class and the whole list are the one test formatter, so every file these tests
  // open or create goes through it.
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterEssaiUti;
    FClasses = {&ClasseFormatterEssaiUti};
  }
};

class TInstanciateurEssaiUti : public TCustomInstanciateurBase {
 public:
  TInstanciateurEssaiUti() : TCustomInstanciateurBase(false) {}
  // Returns a default-built couple.
  TypeCoupleBaseXiNetBase CreerBase(int32_t) override { return {}; }
  // No publication target is given to any base in these tests.
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }
  // Each network base file uses the binary formatter and the ".uti" extension, matching the
  // "base.uti" name used by the fixture.
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override {
    return Creer<TFichierNetBase>(ANetBase, &ClasseTBinaryFormatter, QStringLiteral(".uti"));
  }
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override {
    return TRef<IListeNetFormatterClass>(Creer<TListeFormattersEssaiUti>());
  }
};

// A function-local static, so every BaseEssai in the process shares one events manager, built on
// first use.
TMulticastEventsManager& GestionnaireApplication() {
  static TMulticastEventsManager gestionnaire;
  return gestionnaire;
}

// One user base: its container of tables and its network base.
struct BaseEssai {
  // BaseXi is built and constructed first because the network base is created with a raw pointer
  // to it.
  BaseEssai() {
    BaseXi = std::make_unique<TBaseXiUtilisateurs>(1);
    BaseXi->Construire();
    NetBase = Creer<TNetBaseUtilisateurs>(0, &GestionnaireApplication(), &Instanciateur, 0u, BaseXi.get());
    // Build number 0; VersionEtProduit shows this gives the program version 3.0.2.0.
    NetBase->DefinirVersionProduit(QStringLiteral("ORBALIS"), 0);
  }
  // Runs before the members are destroyed, so the network base is closed and released while BaseXi
  // and the instantiator still exist.
  ~BaseEssai() {
    NetBase->Fermer();
    NetBase->Liberer();
  }
  // Copying is deleted because the destructor releases the raw NetBase pointer, which a copy would
  // release twice.
  BaseEssai(const BaseEssai&) = delete;
  BaseEssai& operator=(const BaseEssai&) = delete;

  TXiTessaly* Tessaly() const { return BaseXi->GetTableTessaly(); }
  TXiUtilisateur* Utilisateurs() const { return BaseXi->GetTableUtilisateur(); }
  TXiGroupeUtilisateurs* Groupes() const { return BaseXi->GetTableGroupeUtilisateurs(); }
  TXiProfilServeur* Profils() const { return BaseXi->GetTableProfilServeur(); }
  TXiAffectationUtilisateur* Affectations() const { return BaseXi->GetTableAffectationUtilisateur(); }

  // Declared first, so it is built before and destroyed after the base and network base that hold
  // its address.
  TInstanciateurEssaiUti Instanciateur;
  std::unique_ptr<TBaseXiUtilisateurs> BaseXi;
  // Created by Creer and freed by Liberer in the destructor, not by a smart pointer.
  TNetBaseUtilisateurs* NetBase = nullptr;
};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray Contenu(const QString& ANom) {
  QFile f(ANom);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A null result gives an empty string, so the tests read "empty text" as "no error".
QString Texte(IResultat* AResultat) { return AResultat ? FormaterResultat(AResultat) : QString(); }

class NetBaseUtilisateurs : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory and a new base file created read-write; setup stops
  // on any error text.
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FNom = FDossier.filePath(QStringLiteral("base.uti"));
    FBase = std::make_unique<BaseEssai>();
    TRef<IErreur> erreur;
    FBase->NetBase->Creer(FNom, {GOF_LectureEcriture}, erreur);
    ASSERT_TRUE(Texte(erreur.get()).isEmpty()) << qPrintable(Texte(erreur.get()));
  }

  // The password is stored with its case kept (the round trip checks "MotDePasse" comes back
  // unchanged); returns the article number given by Creer.
  uint32_t CreerTessaly(const QString& AEmail, const QString& AMotDePasse) {
    TypeTessaly t;
    FBase->Tessaly()->RemplirParDefaut(&t);
    t.Email = AEmail;
    t.MotDePasse.SetValeurAvecCase(AMotDePasse);
    t.Etat = ETS_Normal;
    return FBase->Tessaly()->Creer(&t);
  }
  // The login goes through SetValeur, which the round trip shows turns "  jdupont " into
  // "JDUPONT".
  uint32_t CreerUtilisateur(const QString& ANom, const QString& ALogin, uint32_t ATessaly) {
    TypeUtilisateur u;
    FBase->Utilisateurs()->RemplirParDefaut(&u);
    u.Nom = ANom;
    u.Prenom = QStringLiteral("Émile");
    u.LoginUtilisateur.SetValeur(ALogin);
    u.MotDePasse.SetValeur(QStringLiteral("secret"));
    u.NumTelephonePortable = QStringLiteral("0601020304");
    u.IdentifiantCAS = QStringLiteral("cas-") + ALogin;
    u.NumeroTessaly = ATessaly;
    return FBase->Utilisateurs()->Creer(&u);
  }

  QTemporaryDir FDossier;
  QString FNom;
  std::unique_ptr<BaseEssai> FBase;
};

// ---- network form round trip --------------------------------------------------------------------

TEST_F(NetBaseUtilisateurs, AllerRetourParLeFichierTraduitLesReferencesParIdent) {
  // A deleted account and a deleted user shift the article numbers of the copy read back.
  const uint32_t t0 = CreerTessaly(QStringLiteral("a@x.fr"), QStringLiteral("x"));
  // t0 and u0 exist only to be deleted below, so the surviving articles get different numbers in
  // the compacted copy.
  const uint32_t t1 = CreerTessaly(QStringLiteral("compte@exemple.fr"), QStringLiteral("MotDePasse"));
  const uint32_t u0 = CreerUtilisateur(QStringLiteral("Zéro"), QStringLiteral("zero"), 0);
  const uint32_t u1 = CreerUtilisateur(QStringLiteral("Dupont"), QStringLiteral("  jdupont "), t1);
  FBase->Tessaly()->Supprimer(t0);
  FBase->Utilisateurs()->Supprimer(u0);

  TypeGroupeUtilisateurs g;
  FBase->Groupes()->RemplirParDefaut(&g);
  g.Nom = QStringLiteral("Gestion");
  g.Autorisations = GA_ModifRestreinte;
  g.Droits = QByteArray(32, '\x5A');
  g.DroitsKRV = QByteArray("\x01\x02\x03", 3);
  g.NumeroTessaly = t1;
  // The group refers to the Tessaly account t1 by number; the copy must refer to the same account
  // by its own number.
  const uint32_t g1 = FBase->Groupes()->Creer(&g);

  TypeProfilServeur p;
  FBase->Profils()->RemplirParDefaut(&p);
  p.Nom = QStringLiteral("Planning");
  p.PortTcpEcoute = QStringLiteral("4000");
  p.PosteHote = QStringLiteral("hote");
  p.AdresseHote = TypeAdresseSocketIPv4::Depuis(0xC0A80105u, 4000);
  p.Iconifier = true;
  const uint32_t p1 = FBase->Profils()->Creer(&p);

  TypeAffectationUtilisateur a;
  FBase->Affectations()->RemplirParDefaut(&a);
  a.NumeroProfilServeur = p1;
  a.NumeroUtilisateur = u1;
  a.NumeroGroupeUtilisateurs = g1;
  // The assignment links a profile, a user and a group, so all three references must be translated
  // on reading.
  FBase->Affectations()->Creer(&a);

  TypeTessaly tEcrit;
  TypeUtilisateur uEcrit;
  // Read back after creation so that the Ident and any values filled in by Creer are known.
  ASSERT_TRUE(FBase->Tessaly()->Lire(t1, &tEcrit));
  ASSERT_TRUE(FBase->Utilisateurs()->Lire(u1, &uEcrit));
  // Written whole: the deleted articles are not in the file (its journal would replay them, and
  // give the copy the same numbers).
  ASSERT_TRUE(FBase->NetBase->Compacter());

  // A second, independent base reading the same file read-only.
  BaseEssai copie;
  TRef<IErreur> erreur;
  copie.NetBase->Ouvrir(FNom, {GOF_LectureSeule}, erreur);
  ASSERT_TRUE(Texte(erreur.get()).isEmpty()) << qPrintable(Texte(erreur.get()));

  ASSERT_EQ(copie.Tessaly()->NombreArticles(), 1);
  // Found by Ident, since its article number in the copy is not t1.
  const uint32_t ct = copie.Tessaly()->NumeroParIdent(tEcrit.Ident);
  ASSERT_NE(ct, 0u);
  EXPECT_NE(ct, t1);  // the numbers differ, the references follow the Ident
  TypeTessaly tLu;
  ASSERT_TRUE(copie.Tessaly()->Lire(ct, &tLu));
  EXPECT_TRUE(MemesValeurs(tLu, tEcrit));
  EXPECT_EQ(tLu.MotDePasse.GetValeur(), QStringLiteral("MotDePasse"));  // case kept

  const uint32_t cu = copie.Utilisateurs()->NumeroParIdent(uEcrit.Ident);
  TypeUtilisateur uLu;
  ASSERT_TRUE(copie.Utilisateurs()->Lire(cu, &uLu));
  EXPECT_EQ(uLu.NumeroTessaly, ct);
  // Compares the first 68 bytes of the encrypted login buffer raw, so the encrypted form is
  // carried byte for byte.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(uLu.LoginUtilisateur.FValeurCryptee), 68),
            QByteArray(reinterpret_cast<const char*>(uEcrit.LoginUtilisateur.FValeurCryptee), 68));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(uLu.MotDePasse.FValeurCryptee), 28),
            QByteArray(reinterpret_cast<const char*>(uEcrit.MotDePasse.FValeurCryptee), 28));
  EXPECT_EQ(uLu.LoginUtilisateur.GetValeur(), QStringLiteral("JDUPONT"));
  // Only the account reference changes number, so it is set to the copy's number before the whole
  // article is compared.
  uEcrit.NumeroTessaly = ct;
  EXPECT_TRUE(MemesValeurs(uLu, uEcrit));

  TypeGroupeUtilisateurs gLu;
  // The group is found by name, since its number in the copy is not known.
  ASSERT_TRUE(copie.Groupes()->Lire(copie.Groupes()->RechercherParNom(QStringLiteral("Gestion")), &gLu));
  EXPECT_EQ(gLu.Droits, g.Droits);
  EXPECT_EQ(gLu.DroitsKRV, g.DroitsKRV);
  EXPECT_EQ(gLu.NumeroTessaly, ct);
  EXPECT_EQ(gLu.Autorisations, GA_ModifRestreinte);

  ASSERT_EQ(copie.Profils()->NombreArticles(), 1);
  TypeProfilServeur pLu;
  ASSERT_TRUE(copie.Profils()->Lire(copie.Profils()->GetNumerosArticles().front(), &pLu));
  EXPECT_EQ(pLu.AdresseHote.AdresseHote(), 0xC0A80105u);
  EXPECT_TRUE(pLu.Iconifier);
  EXPECT_EQ(pLu.PosteHote, QStringLiteral("hote"));

  ASSERT_EQ(copie.Affectations()->NombreArticles(), 1);
  TypeAffectationUtilisateur aLu;
  ASSERT_TRUE(copie.Affectations()->Lire(copie.Affectations()->GetNumerosArticles().front(), &aLu));
  EXPECT_EQ(aLu.NumeroUtilisateur, cu);
  // Compared by Ident: g.Ident if Creer filled it in, otherwise the Ident the original table holds
  // for g1.
  EXPECT_EQ(copie.Groupes()->IdentParNumero(aLu.NumeroGroupeUtilisateurs), g.Ident ? g.Ident : FBase->Groupes()->IdentParNumero(g1));
  // The assignment read back from the file is marked as synchronised.
  EXPECT_TRUE(aLu.Synchronise);

  // The tables are made in their fixed order.
  QStringList noms;
  // Collects the table names in the order the network base lists them.
  for (TNetXiBaseUtilisateurs* table : copie.NetBase->NetTablesUtilisateurs()) noms << table->GetNom();
  EXPECT_EQ(noms, (QStringList{"Tessaly", "ProfilServeur", "Utilisateur", "GroupeUtilisateurs", "AffectationUtilisateur"}));
}

// ---- conversions: errors as results, enumerations checked ---------------------------------------

TEST_F(NetBaseUtilisateurs, ConversionsRendentDesErreursSansLever) {
  auto* utilisateurs = dynamic_cast<TNetUtilisateur*>(FBase->NetBase->NetTableUtilisateur());
  auto* affectations = FBase->NetBase->NetTableAffectationUtilisateur();
  ASSERT_TRUE(utilisateurs && affectations);

  // A user with no Tessaly account and empty encrypted login and password in hex form.
  TypeNetUtilisateur nu;
  nu.Ident = 7;
  nu.GenreUtilisateur = GU_Standard;
  nu.Nom = QStringLiteral("Sans compte");
  nu.LoginUtilisateurHexa = TypeLoginCrypte().GetValeurHexa();
  nu.MotDePasseHexa = TypeMotDePasseCrypte().GetValeurHexa();
  TypeUtilisateur u;
  // A zero account Ident is an optional reference: no error, and the number stays 0. The call is
  // repeated only to build the failure message.
  EXPECT_TRUE(Texte(utilisateurs->DeserialiserArticle(nu, u, TypeNetCommande::C).get()).isEmpty()) << qPrintable(Texte(utilisateurs->DeserialiserArticle(nu, u, TypeNetCommande::C).get()));
  EXPECT_EQ(u.NumeroTessaly, 0u);

  // Each case names itself, runs one conversion and lists substrings the error text must contain.
  struct Cas {
    const char* Nom;
    std::function<TRef<IErreur>()> Conversion;
    QStringList Attendus;
  };
  const std::vector<Cas> cas = {
      {"compte inconnu",
       [&] {
         TypeNetUtilisateur n = nu;
         // Ident 99 is in no table, so the required lookup fails and names the Ident.
         n.IdentTessaly = 99;
         return utilisateurs->DeserialiserArticle(n, u, TypeNetCommande::C);
       },
       {"Erreur conversion déserialisation", "Article inexistant", "IDENT = 99"}},
      {"hexadécimal invalide",
       [&] {
         TypeNetUtilisateur n = nu;
         // "zz" is not hexadecimal, so decoding the encrypted login fails.
         n.LoginUtilisateurHexa = QStringLiteral("zz");
         return utilisateurs->DeserialiserArticle(n, u, TypeNetCommande::C);
       },
       {"Erreur conversion déserialisation", "héxadécimale"}},
      {"groupe zéro",
       [&] {
         // All-zero references, which this conversion rejects with "IDENT = 0", unlike the
         // optional account of a user.
         TypeNetAffectationUtilisateur n{1, 0, 0, 0};
         TypeAffectationUtilisateur a;
         return affectations->DeserialiserArticle(n, a, TypeNetCommande::C);
       },
       {"Erreur conversion déserialisation", "IDENT = 0"}},
      {"numéro inconnu",
       [&] {
         TypeAffectationUtilisateur a;
         a.NumeroProfilServeur = 5;
         TypeNetAffectationUtilisateur n;
         // Serialising with profile number 5, which is not in the table, reports the unknown
         // number.
         return affectations->SerialiserArticle(a, n, TypeNetCommande::M, 1);
       },
       {"Erreur conversion sérialisation", "Numero = 5"}},
  };
  for (const Cas& c : cas) {
    TRef<IErreur> erreur;
    // Errors must come back as values; a throw fails the case.
    ASSERT_NO_THROW(erreur = c.Conversion()) << c.Nom;
    ASSERT_TRUE(erreur) << c.Nom;
    const QString texte = Texte(erreur.get());
    for (const QString& attendu : c.Attendus) EXPECT_TRUE(texte.contains(attendu)) << c.Nom << ": " << qPrintable(texte);
  }

  // A value whose field does not have the size of its type is an error result too.
  TValeurParametre valeur = NetVersValeur(&TypeInfoTypeNetUtilisateur, &nu);
  // Shortens the first field to 3 bytes so that it no longer has the size of its type.
  valeur.Elements[0].Octets = QByteArray(3, '\0');
  TRef<IResultat> r;
  ASSERT_NO_THROW(r = utilisateurs->ValeurVersArticle(&u, 0, valeur));
  EXPECT_TRUE(r);
}

TEST_F(NetBaseUtilisateurs, OrdinauxHorsEtendueDonnentLaValeurSure) {
  auto* utilisateurs = dynamic_cast<TNetUtilisateur*>(FBase->NetBase->NetTableUtilisateur());
  auto* groupes = dynamic_cast<TNetGroupeUtilisateurs*>(FBase->NetBase->NetTableGroupeUtilisateurs());
  ASSERT_TRUE(utilisateurs && groupes);
  TypeNetUtilisateur nu;
  nu.LoginUtilisateurHexa = TypeLoginCrypte().GetValeurHexa();
  nu.MotDePasseHexa = TypeMotDePasseCrypte().GetValeurHexa();
  TypeNetGroupeUtilisateurs ng;
  TypeNetTessaly nt;
  // Values outside every enumeration; Etat is a uint8_t, so 0xFFFFFFFF is truncated to its low
  // byte there.
  for (uint32_t ordinal : {7u, 200u, 0xFFFFFFFFu}) {
    nu.GenreUtilisateur = ordinal;
    TypeUtilisateur u;
    EXPECT_TRUE(Texte(utilisateurs->DeserialiserArticle(nu, u, TypeNetCommande::C).get()).isEmpty()) << qPrintable(Texte(utilisateurs->DeserialiserArticle(nu, u, TypeNetCommande::C).get()));
    // Each out-of-range ordinal falls back to GU_Standard for users, GA_Consult for groups and
    // ETS_EchecCreation for accounts.
    EXPECT_EQ(u.GenreUtilisateur, GU_Standard) << ordinal;
    ng.Autorisations = ordinal;
    TypeGroupeUtilisateurs g;
    EXPECT_TRUE(Texte(groupes->DeserialiserArticle(ng, g, TypeNetCommande::C).get()).isEmpty()) << qPrintable(Texte(groupes->DeserialiserArticle(ng, g, TypeNetCommande::C).get()));
    EXPECT_EQ(g.Autorisations, GA_Consult) << ordinal;
    nt.Etat = uint8_t(ordinal);
    TypeTessaly t;
    // Called as a static member; its result is not checked.
    TGestionNetTableTessaly::DeserialiserArticle(nt, t, TypeNetCommande::C);
    EXPECT_EQ(t.Etat, ETS_EchecCreation) << ordinal;
  }
  // An in-range value is kept as given.
  nu.GenreUtilisateur = GU_Invite;
  TypeUtilisateur u;
  utilisateurs->DeserialiserArticle(nu, u, TypeNetCommande::C);
  EXPECT_EQ(u.GenreUtilisateur, GU_Invite);
}

// Uses a table container with no network base; the one account is given Ident 42 before creation.
TEST(ConversionReferences, IdentEtNumero) {
  TBaseXiUtilisateurs baseXi(1);
  baseXi.Construire();
  TXiTessaly* table = baseXi.GetTableTessaly();
  TypeTessaly t;
  table->RemplirParDefaut(&t);
  t.Ident = 42;
  const uint32_t numero = table->CreerArticle(&t);
  ASSERT_NE(numero, 0u);
  struct Cas {
    uint32_t Ident;
    bool Obligatoire;
    uint32_t Numero;
    bool Erreur;
  };
  // Ident 0 optional gives number 0 with no error; Ident 0 required is an error; Ident 42 maps to
  // its number; unknown Ident 43 is an error even when optional.
  for (const Cas& c : {Cas{0, false, 0, false}, Cas{0, true, 0, true}, Cas{42, true, numero, false},
                       Cas{43, false, 0, true}}) {
    TRef<IErreur> erreur;
    EXPECT_EQ(ConvertirIdentEnNumero(table, c.Ident, c.Obligatoire, erreur, nullptr), c.Numero) << c.Ident;
    EXPECT_EQ(bool(erreur), c.Erreur) << c.Ident;
    // Every failed lookup carries the same message text.
    if (erreur) {
      EXPECT_TRUE(Texte(erreur.get()).contains(QStringLiteral("Table obsolète et supprimée")));
    }
    TRef<IErreur> retour;
    // The reverse conversion is tried only for the cases that succeeded and must give back the
    // Ident with no error.
    if (!c.Erreur) {
      EXPECT_EQ(ConvertirNumeroEnIdent(table, c.Numero, c.Obligatoire, retour, table), c.Ident);
    }
    EXPECT_FALSE(retour);
  }
}

// ---- layouts chosen by the file version ---------------------------------------------------------

TEST_F(NetBaseUtilisateurs, DispositionSelonLaVersionDuFichier) {
  struct Cas {
    TypeVersion Version;
    int Disposition;
  };
  // Layout 0 before 3.0.1, 1 from 3.0.1 up to 3.0.2, and 2 from 3.0.2 on; missing trailing
  // components count as zero, so {3,0} equals {3,0,0}.
  for (const Cas& c : {Cas{{2, 9}, 0}, Cas{{3, 0, 0}, 0}, Cas{{3, 0}, 0}, Cas{{3, 0, 1}, 1}, Cas{{3, 0, 1, 5}, 1},
                       Cas{{3, 0, 2}, 2}, Cas{{3, 0, 2, 0}, 2}, Cas{{4}, 2}})
    EXPECT_EQ(DispositionPourVersion(c.Version), c.Disposition) << qPrintable(c.Version.EnChaine());

  TNetBaseUtilisateurs* base = FBase->NetBase;
  // Setting an older file version swaps the user and group tables for their older-layout classes.
  base->SetVersion(TypeVersion({3, 0, 0}, QStringLiteral("KRV")), false);
  EXPECT_TRUE(dynamic_cast<TNetUtilisateurAvant_3_0_1*>(base->NetTableUtilisateur()));
  auto* groupes = dynamic_cast<TNetGroupeUtilisateursAvant_3_0_1*>(base->NetTableGroupeUtilisateurs());
  ASSERT_TRUE(groupes);
  // An older group of the other product keeps its rights in DroitsKRV only.
  TypeNetGroupeUtilisateurs ng;
  ng.Ident = 3;
  ng.Autorisations = GA_Modif;
  ng.Droits = QByteArray(32, '\x11');
  ng.IdentTessaly = 55;  // not in the six fields of this layout: ignored
  ng.DroitsKRV = QByteArray("x");
  TypeGroupeUtilisateurs g;
  EXPECT_TRUE(Texte(groupes->DeserialiserArticle(ng, g, TypeNetCommande::C).get()).isEmpty()) << qPrintable(Texte(groupes->DeserialiserArticle(ng, g, TypeNetCommande::C).get()));
  // In this layout the received rights go to DroitsKRV, Droits stays empty and no account is
  // linked.
  EXPECT_EQ(g.DroitsKRV, QByteArray(32, '\x11'));
  EXPECT_TRUE(g.Droits.isEmpty());
  EXPECT_EQ(g.NumeroTessaly, 0u);
  // The older layouts never write.
  TypeNetGroupeUtilisateurs sortie;
  // A non-null result here is the error returned because the older layout does not serialise.
  EXPECT_TRUE(groupes->SerialiserArticle(g, sortie, TypeNetCommande::M, 1));

  base->SetVersion(TypeVersion({3, 0, 1, 5}, QStringLiteral("ORBALIS")), false);
  EXPECT_TRUE(dynamic_cast<TNetUtilisateurAvant_3_0_2*>(base->NetTableUtilisateur()));
  EXPECT_TRUE(dynamic_cast<TNetGroupeUtilisateursAvant_3_0_2*>(base->NetTableGroupeUtilisateurs()));
  // Going back to the base's own version restores the current table classes.
  base->SetVersion(base->VersionPropre(), false);
  EXPECT_TRUE(dynamic_cast<TNetUtilisateur*>(base->NetTableUtilisateur()));
  EXPECT_FALSE(dynamic_cast<TNetGroupeUtilisateursAvant_3_0_2*>(base->NetTableGroupeUtilisateurs()));
}

TEST_F(NetBaseUtilisateurs, VersionEtProduit) {
  TNetBaseUtilisateurs* base = FBase->NetBase;
  EXPECT_EQ(base->GetVersionProgramme().EnChaine(), QStringLiteral("3.0.2.0"));
  EXPECT_EQ(base->GetVersionProgramme().NomApplication, QStringLiteral("ORBALIS"));
  // Product names compare without regard to case; the other product is refused until it is added
  // below.
  EXPECT_TRUE(base->EstProduitAccepte(QStringLiteral("orbalis")));
  EXPECT_FALSE(base->EstProduitAccepte(QStringLiteral("KRV")));
  // Sets build 4 and adds the other product to the accepted list.
  base->DefinirVersionProduit(QStringLiteral("ORBALIS"), 4, {QStringLiteral("KRV")});
  EXPECT_EQ(base->GetVersionProgramme().EnChaine(), QStringLiteral("3.0.2.4"));
  EXPECT_TRUE(base->EstProduitAccepte(QStringLiteral("KRV")));

  struct Cas {
    int32_t Infos;
    TypeVersion Version;
    int32_t Decision;
  };
  // Infos: the format number of a readable file (5 for a user-base file, current or older), or a
  // negative failure code.
  for (const Cas& c : {Cas{1, {3, 0, 3}, -1}, Cas{5, {3, 0, 3}, -1}, Cas{5, {3, 1}, -1}, Cas{0, {9}, -1},
                       Cas{5, {3, 0, 2, 9}, 1}, Cas{5, {2, 0}, 1}, Cas{5, {1, 0, 0, 0}, 1}, Cas{-3, {}, 1},
                       Cas{-2, {}, 1}, Cas{-1, {9}, 1}}) {
    // A readable file (Infos 5) newer than 3.0.2.x, or a non-5 format, is refused (-1) with the
    // "later base" message; older or same-minor versions, and any negative failure code whatever
    // the version, give 1.
    TRef<IErreur> erreur;
    EXPECT_EQ(base->ControlerVersion(nullptr, c.Infos, erreur, 0, c.Version, nullptr), c.Decision);
    EXPECT_EQ(Texte(erreur.get()).contains(QStringLiteral("Lecture de base ultérieure impossible")), c.Decision == -1);
  }
}

// ---- the rewrite follows the transaction ----------------------------------------------------------

TEST_F(NetBaseUtilisateurs, ReecritureApresCommitSeulement) {
  TNetBaseUtilisateurs* base = FBase->NetBase;
  // The counter of whole-file rewrites; a change outside any transaction causes one rewrite at
  // once.
  const int32_t avant = base->NombreReecritures();
  CreerTessaly(QStringLiteral("hors@transaction.fr"), QStringLiteral("a"));
  EXPECT_EQ(base->NombreReecritures(), avant + 1);

  // Rollback: nothing written, the file unchanged.
  QByteArray fichier = Contenu(FNom);
  {
    TRef<ITransactionBase> transaction;
    // A rolled-back transaction neither rewrites nor changes the file.
    FBase->BaseXi->CreerTransaction(false, transaction);
    CreerTessaly(QStringLiteral("annule@x.fr"), QStringLiteral("a"));
    transaction->Annuler();
  }
  EXPECT_EQ(base->NombreReecritures(), avant + 1);
  EXPECT_EQ(Contenu(FNom), fichier);

  // Simulation, even committed: nothing written.
  {
    TRef<ITransactionBase> transaction;
    // A simulation transaction (first argument true) writes nothing even after commit.
    FBase->BaseXi->CreerTransaction(true, transaction);
    CreerTessaly(QStringLiteral("simule@x.fr"), QStringLiteral("a"));
    transaction->Valider();
  }
  EXPECT_EQ(base->NombreReecritures(), avant + 1);
  EXPECT_EQ(Contenu(FNom), fichier);

  // Several changes, a nested transaction: one write after the outermost commit.
  {
    TRef<ITransactionBase> transaction;
    FBase->BaseXi->CreerTransaction(false, transaction);
    CreerTessaly(QStringLiteral("un@x.fr"), QStringLiteral("a"));
    TRef<ITransactionBase> imbriquee;
    // The nested commit alone does not rewrite; the write waits for the outermost commit.
    transaction->CreerTransactionImbriquee(false, imbriquee);
    CreerTessaly(QStringLiteral("deux@x.fr"), QStringLiteral("a"));
    imbriquee->Valider();
    EXPECT_EQ(base->NombreReecritures(), avant + 1);
    transaction->Valider();
  }
  // Exactly one rewrite covers both accounts of the outer transaction.
  EXPECT_EQ(base->NombreReecritures(), avant + 2);
  EXPECT_NE(Contenu(FNom), fichier);

  // What was written reads back: the committed accounts only.
  BaseEssai copie;
  TRef<IErreur> erreur;
  copie.NetBase->Ouvrir(FNom, {GOF_LectureSeule}, erreur);
  ASSERT_TRUE(Texte(erreur.get()).isEmpty()) << qPrintable(Texte(erreur.get()));
  QStringList emails;
  // Reads every account of the copy to collect the emails actually in the file.
  for (uint32_t n : copie.Tessaly()->GetNumerosArticles()) {
    TypeTessaly t;
    copie.Tessaly()->Lire(n, &t);
    emails << t.Email;
  }
  for (const char* email : {"hors@transaction.fr", "un@x.fr", "deux@x.fr"}) EXPECT_TRUE(emails.contains(email)) << email;
  for (const char* email : {"annule@x.fr", "simule@x.fr"}) EXPECT_FALSE(emails.contains(email)) << email;

  // Option bit 0 set: changes are kept in the journal only.
  FBase->NetBase->ActiverOption(0);
  CreerTessaly(QStringLiteral("option@x.fr"), QStringLiteral("a"));
  FBase->NetBase->DesactiverOption(0);
  // No rewrite was counted while option bit 0 was set.
  EXPECT_EQ(base->NombreReecritures(), avant + 2);
}

TEST_F(NetBaseUtilisateurs, ChangementSurBaseEnLectureSeuleNeLevePas) {
  CreerTessaly(QStringLiteral("a@x.fr"), QStringLiteral("a"));
  BaseEssai lecture;
  TRef<IErreur> erreur;
  lecture.NetBase->Ouvrir(FNom, {GOF_LectureSeule}, erreur);
  // Without the command journal (whose append needs a writable file): only the rewrite is looked at.
  lecture.NetBase->SetJournal(false);
  const QByteArray fichier = Contenu(FNom);
  TypeTessaly t;
  lecture.Tessaly()->RemplirParDefaut(&t);
  t.Email = QStringLiteral("b@x.fr");
  // Changing a read-only base must not throw, count a rewrite or alter the file.
  EXPECT_NO_THROW(lecture.Tessaly()->Creer(&t));
  EXPECT_EQ(lecture.NetBase->NombreReecritures(), 0);
  EXPECT_EQ(Contenu(FNom), fichier);
}

// ---- extra state in the whole-base stream -------------------------------------------------------

TEST_F(NetBaseUtilisateurs, EtatSupplementaireDesProfils) {
  TypeProfilServeur p;
  FBase->Profils()->RemplirParDefaut(&p);
  p.Nom = QStringLiteral("P");
  p.PortTcpEcoute = QStringLiteral("1");
  const uint32_t numero = FBase->Profils()->Creer(&p);
  ASSERT_TRUE(FBase->Profils()->Lire(numero, &p));
  // Charge, EnService and HeureActivation are set and saved, so the stream written below carries
  // them.
  p.Charge = true;
  p.EnService = true;
  p.HeureActivation = 45000.5;
  FBase->Profils()->ModifierArticle(numero, &p);

  TNetProfilServeur* table = FBase->NetBase->NetTableProfilServeur();
  // The writer creates its own stream, reached below by casting it to QBuffer; the bytes are
  // copied before the writer is released.
  auto* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  table->EcrireEtatSupplementaire(ecrivain->CommeFormatter());
  const QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  ecrivain->Liberer();

  // Reads the given bytes back into the profile table and returns the exception message, or an
  // empty string when reading succeeds.
  auto lire = [&](const QByteArray& AOctets) {
    auto* tampon = new QBuffer();
    tampon->setData(AOctets);
    tampon->open(QIODevice::ReadOnly);
    auto* lecteur = Creer<TBinaryFormatter>(TEncoding::UTF8, true, tampon, true);
    QString message;
    try {
      table->LireEtatSupplementaire(lecteur->CommeFormatter());
    } catch (const Exception& e) {
      message = e.Message();
    }
    lecteur->Liberer();
    return message;
  };
  // Clears the flags so that a successful read can be seen restoring them from the stream.
  p.Charge = false;
  p.EnService = false;
  FBase->Profils()->ModifierArticle(numero, &p);
  EXPECT_EQ(lire(octets), QString());
  ASSERT_TRUE(FBase->Profils()->Lire(numero, &p));
  EXPECT_TRUE(p.Charge);
  EXPECT_TRUE(p.EnService);
  EXPECT_EQ(p.HeureActivation, 45000.5);

  QByteArray marqueur = octets;
  // Altering the first byte makes reading fail with "décalage".
  marqueur[0] = char(marqueur[0] ^ 1);
  EXPECT_EQ(lire(marqueur), QStringLiteral("décalage"));
  QByteArray nombre = octets;
  // Setting byte 4 to 2 makes the stream's article count disagree with the single profile in the
  // table.
  nombre[4] = 2;
  EXPECT_EQ(lire(nombre), QStringLiteral("décalage entre nombre d'articles"));
}

}  // namespace
