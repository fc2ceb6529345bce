/*
 * Tests the network persistence of record tables, both the write path and the read path. A fixture
 * ties an in-memory table of 8-byte articles to a network table that converts each article to and
 * from raw bytes. That network table sits over a stub base that keeps every command handed to it.
 * The tests write, read and replay through binary formatters and compare the bytes with named
 * vectors loaded from a script file. The stub base's Options field is set to OptionNetBaseCopie
 * around steps that must not reach the base, or to OptionNetBaseRejeu for journal replays, then
 * put back to 0. Standalone tests cover the data-object base class, counted messages and
 * identifier translators, and a second record type checks that field-by-field reading matches the
 * record serialiser on truncated and altered inputs.
 */
#include "aide_formatteur.h"
#include "commande_article.h"
#include "donnee_reseau.h"
#include "fichier_base.h"
#include "format.h"
#include "formats_commandes.h"
#include "liberations_surveillees.h"
#include "net_database_formatter.h"
#include "net_xi.h"
#include "reception_ordres.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstddef>
#include <functional>
#include <vector>

namespace {

// Returns the byte vectors produced by the script, keyed by name; the tests index it with
// operator[] on the returned const map.
const QMap<QString, QByteArray>& VecteursNetXi() { return VecteursDe(QStringLiteral("vecteurs_net_xi.py")); }

// In-memory record: Ident is assigned by the table, and Code drives the test conversions (20 fails
// on writing, 99 is skipped on reading).
struct Article {
  uint32_t Ident = 0;
  int32_t Code = 0;
};
// The second column is the byte offset in the 8-byte stored record, while offsetof gives the
// position in memory.
const TypeChampInfo ChampsArticle[] = {
    {"Ident", 0, offsetof(Article, Ident), &TypeInfoCardinal},
    {"Code", 4, offsetof(Article, Code), &TypeInfoInteger},
};
// Taille is the stored size (Ident at 0, Code at 4), and TailleMemoire follows the C++ struct.
const TypeInfoType TypeArticle{.Genre = TTypeKind::tkRecord, .Nom = "Article", .Taille = 8,
                               .TailleMemoire = sizeof(Article), .Champs = ChampsArticle, .NombreChamps = 2};

class TXiArticles : public TXiClientServeur<Article> {
 public:
  // The index on Code is what refuses a second article with code 40 in
  // ChangementsParLeDelegueDeviennentDesCommandes.
  TXiArticles() : TXiClientServeur(&TypeArticle) { DeclarerIndex(true, {"Code"}); }
  QString NomClasse() const override { return QStringLiteral("TXiArticles"); }
};

// A network base reduced to what its tables ask of it; it keeps the commands handed to it.
class TBaseEssaiNetXi : public TObjetInterfacable,
                   public IInfosNetBase,
                   public INetBaseCommandes,
                   public INotificationModificationNetBase {
  ORB_INTERFACES(TObjetInterfacable, IInfosNetBase, INetBaseCommandes, INotificationModificationNetBase)
 public:
  TBaseEssaiNetXi() : TObjetInterfacable(false) {}
  TypeVersion GetVersionOrigine() override { return {}; }
  TypeVersion GetVersionCourante() override { return {}; }
  TypeVersion GetVersionProgramme() override { return {}; }
  // Tests steer the network table through this field, switching it between 0, OptionNetBaseCopie
  // and OptionNetBaseRejeu.
  uint32_t GetOptions() override { return Options; }
  int32_t GetNumeroBase() override { return 0; }
  bool LectureSansArticlesParDefaut() override { return false; }
  bool SuiviModificationsActif() override { return true; }
  bool JournalCommandesActif() override { return Journal; }
  // Setting Requises to false makes table changes go through without any command reaching
  // AjouterCommande.
  bool CommandesRequises() override { return Requises; }
  // Each raw command is wrapped in a TOrdrePossede as it arrives, and its mode is pushed in step
  // so that Modes[i] belongs to Commandes[i].
  void AjouterCommande(TCommandeModification* ACommande, int32_t AMode) override {
    Commandes.emplace_back(ACommande);
    Modes.push_back(AMode);
  }
  // Counts the change notifications; a single creation through the delegate is expected to raise
  // it to 1.
  void ModificationEffectuee() override { ++Modifications; }

  uint32_t Options = 0;
  bool Journal = true;
  bool Requises = true;
  std::vector<TOrdrePossede> Commandes;
  std::vector<int32_t> Modes;
  int Modifications = 0;
};

// The test table on the wire: 8 raw bytes (identifier, code); code 2 cannot be converted.
class TNetArticles : public TNetXiTrans {
  ORB_CLASSE(TNetArticles)
 public:
  using TNetXiTrans::TNetXiTrans;
  // Starts from the table's own format and clears SerialisationChamps, which TNetMembres leaves at
  // its default, so each article is the single Octets value filled by the conversions below.
  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    TypeFormatNetTable format = FormatTable();
    format.SerialisationChamps = 0;
    return CreerSerialisateurArticle(&TypeArticle, 8, format);
  }
  // Any value that is not exactly 8 bytes is refused with the error "taille". Bytes 0-3 are read
  // as a little-endian Ident and bytes 4-7 as Code, so 03 00 00 00 1E 00 00 00 gives Ident 3, Code
  // 30. Code 99 is decoded but answered with TResultatArticleIgnore, and nullptr means the article
  // is accepted.
  TRef<IResultat> ValeurVersArticle(void* ADonnees, int32_t, const TValeurParametre& AValeur) override {
    if (AValeur.Octets.size() != 8) return TRef<IResultat>(CreerErreur(QStringLiteral("taille")));
    auto* a = static_cast<Article*>(ADonnees);
    a->Ident = qFromLittleEndian<uint32_t>(AValeur.Octets.constData());
    a->Code = qFromLittleEndian<int32_t>(AValeur.Octets.constData() + 4);
    if (a->Code == 99) return CreerResultat<TResultatArticleIgnore>();
    return nullptr;
  }
  // Code 20 is not returned as an error but thrown inside EExceptionSerialisationArticle. That is
  // the article EcritureAvecArticleNonConverti expects to fail. Any other article becomes 8
  // little-endian bytes, Ident first.
  TRef<IResultat> ArticleVersValeur(const void* ADonnees, TValeurParametre& AValeur, uint32_t, bool) override {
    const auto* a = static_cast<const Article*>(ADonnees);
    if (a->Code == 20) throw EExceptionSerialisationArticle(TRef<IResultat>(CreerErreur(QStringLiteral("code 20"))));
    QByteArray octets(8, '\0');
    qToLittleEndian(a->Ident, octets.data());
    qToLittleEndian(a->Code, octets.data() + 4);
    AValeur.Octets = octets;
    return nullptr;
  }

 protected:
  // The destructor is protected, so instances end through Liberer, as every test does, rather than
  // through delete.
  ~TNetArticles() override = default;
};
ORB_DEFINIR_CLASSE(TNetArticles, TNetXiTrans, nullptr)

class TContexteEssaiNetXi : public TObjetInterfacable, public IContexteSerialisation {
  ORB_INTERFACES(TObjetInterfacable, IContexteSerialisation)
 public:
  TContexteEssaiNetXi() : TObjetInterfacable(true) {}
  // QMap::value yields nullptr for a name that was never set.
  TObject* GetObjet(const QString& ANom) override { return Objets.value(ANom); }
  void SetObjet(const QString& ANom, TObject* AObjet) override { Objets[ANom] = AObjet; }
  // Interfaces are not supported by this context: lookups give nullptr and stores are dropped.
  TRef<IInterface> GetInterface(const QString&) override { return nullptr; }
  void SetInterface(const QString&, IInterface*) override {}
  QMap<QString, TObject*> Objets;
};

// The expected texts show the layout produced here: the message, then "\r\n\r\nDétail :\r\n\r\n"
// and the inner message.
QString Texte(IResultat* AResultat) { return FormaterResultat(AResultat); }

// Runs the action and turns what it throws into text. An EResultat goes through its result's
// formatting, and any other Exception gives its message. An empty string means nothing was thrown,
// and other exception types pass through.
QString TexteLevee(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EResultat& e) {
    // GetResultat is reached through a non-const reference, hence the cast on the caught object.
    return FormaterResultat(const_cast<EResultat&>(e).GetResultat().get());
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

class NetXi : public ::testing::Test {
 protected:
  // The base is passed twice and Options is still 0. Under these conditions FNetTable becomes
  // FTable's delegate, as CopieSansDelegue checks. The context then registers the network table
  // under the same name the table was created with.
  void SetUp() override {
    FBase = Creer<TBaseEssaiNetXi>();
    FNetTable = CreerNetTable<TNetArticles>(FBase, std::initializer_list<uint8_t>{1, 0}, FBase,
                                            QStringLiteral("Utilisateurs"), &FTable, nullptr);
    FContexte = TRef<TContexteEssaiNetXi>(Creer<TContexteEssaiNetXi>());
    FContexte->SetObjet(QStringLiteral("Utilisateurs"), FNetTable);
  }
  // Commands hold a reference to their table (see UneCommandeGardeSaTableEnVie), so they are
  // dropped before the network table is released, and the base goes last.
  void TearDown() override {
    FBase->Commandes.clear();
    FNetTable->Liberer();
    FBase->Liberer();
  }
  // Three articles, codes 10, 20, 30, made outside the delegate.
  void Remplir(std::initializer_list<int32_t> ACodes = {10, 20, 30}) {
    FBase->Options = OptionNetBaseCopie;  // nothing asked of the base meanwhile
    // Starting from an empty table, the identifiers run from 1 upward, so the default codes 10, 20
    // and 30 get identifiers 1, 2 and 3. CreerArticle bypasses the delegate and leaves the counter
    // alone, which is why SetDernierIdent follows each creation.
    for (int32_t code : ACodes) {
      Article a{FTable.DernierIdent() + 1, code};
      // A failing ASSERT here only returns from Remplir; the calling test goes on.
      ASSERT_NE(FTable.CreerArticle(&a), 0u);
      FTable.SetDernierIdent(a.Ident);
    }
    // Back to 0 so that the test's own changes do reach the base.
    FBase->Options = 0;
  }
  // The header must write without error, but the data result is kept in FErreurEcriture rather
  // than checked. A failing article therefore still leaves bytes to compare with a vector.
  QByteArray Ecrire() {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    EXPECT_EQ(FNetTable->EcrireEntete(f.Formatter()).get(), nullptr);
    FErreurEcriture = FNetTable->EcrireDonnees(f.Formatter());
    return f.Octets();
  }
  TRef<IResultat> Lire(const QByteArray& AOctets) {
    // The table is emptied first so that articles read back do not mix with those made by Remplir.
    FTable.Vider();
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(AOctets);
    TRef<IResultat> r;
    // The reader is released on both paths, and exceptions are rethrown so that TexteLevee can
    // turn them into text. The header is read before the data, and only its throws matter here.
    try {
      FNetTable->LireEntete(lecteur->CommeFormatter());
      r = FNetTable->LireDonnees(lecteur->CommeFormatter());
    } catch (...) {
      lecteur->Liberer();
      throw;
    }
    lecteur->Liberer();
    return r;
  }
  // Codes come in the order given by GetNumerosArticles, so the comparisons also fix that order.
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (uint32_t n : FTable.GetNumerosArticles()) {
      Article a;
      FTable.Lire(n, a);
      codes.push_back(a.Code);
    }
    return codes;
  }

  // Held by value, and every network table in these tests is built over its address.
  TXiArticles FTable;
  TBaseEssaiNetXi* FBase = nullptr;
  TNetArticles* FNetTable = nullptr;
  TRef<TContexteEssaiNetXi> FContexte;
  // Data-write result of the last Ecrire call; it is null when every article converted.
  TRef<IResultat> FErreurEcriture;
};

// --- Data objects -------------------------------------------------------------------------------------

class TDonneeEtapes : public TCustomNetDonnee {
 public:
  // Each step appends its name to Etapes. The header step fails with "entête refusée" and the data
  // step writes the integer 7. EtapesEtErreursRassemblees can thus see that the data and
  // after-write steps still run after a refused header.
  TDonneeEtapes() : TCustomNetDonnee(nullptr, QStringLiteral("Etapes")) {}
  TRef<IResultat> EcrireEntete(IFormatter*) override {
    Etapes << "entete";
    return TRef<IResultat>(CreerErreur(QStringLiteral("entête refusée")));
  }
  TRef<IResultat> EcrireDonnees(IFormatter* AFormatter) override {
    Etapes << "donnees";
    AFormatter->WriteInteger(7);
    return nullptr;
  }
  TRef<IResultat> AvantEcriture() override {
    Etapes << "avant";
    return nullptr;
  }
  TRef<IResultat> ApresEcriture() override {
    Etapes << "apres";
    return nullptr;
  }
  // Counts activations; setting partial sending to true twice must call this only once.
  void ActiverEnvoiPartiel() override { ++Activations; }
  QStringList Etapes;
  int Activations = 0;

 protected:
  ~TDonneeEtapes() override = default;
};

TEST(NetDonnee, LesTextesComptesSAccordentAuNombre) {
  // The counted texts of the base files: singular for 0 and 1, the other arguments in their place.
  struct TCas {
    QString Texte;
    const char* Attendu;
  };
  const QString fichier = QStringLiteral("Base.profils");
  // The count is the first argument and the rest fill the other placeholders wherever the text
  // puts them. SNombreArticlesEcrits_SDD with 0, "Groupes", 1 gives "Groupes : 0 article écrit
  // alors que l'entête en annonce 1": the name comes first in the text, and only the first count
  // chooses the singular.
  const TCas cas[] = {
      {FormatNombre(SNetDbOctetsApresCommandes_DS, 1, fichier),
       "1 octet non nul après la dernière commande du fichier Base.profils a été ignoré"},
      {FormatNombre(SNetDbOctetsApresCommandes_DS, 18, fichier),
       "18 octets non nuls après la dernière commande du fichier Base.profils ont été ignorés"},
      {FormatNombre(SNetFichierNombreDonneesDifferent, 1, 2), "1 donnée dans la base, 2 dans son fichier"},
      {FormatNombre(SNetFichierNombreDonneesDifferent, 3, 1), "3 données dans la base, 1 dans son fichier"},
      {FormatNombre(SNombreArticlesEcrits_SDD, 0, QStringLiteral("Groupes"), 1),
       "Groupes : 0 article écrit alors que l'entête en annonce 1"},
      {FormatNombre(SNombreArticlesEcrits_SDD, 2, QStringLiteral("Groupes"), 1),
       "Groupes : 2 articles écrits alors que l'entête en annonce 1"},
  };
  for (const TCas& c : cas) EXPECT_EQ(c.Texte, QString::fromUtf8(c.Attendu));
}

TEST(NetDonnee, EtapesEtErreursRassemblees) {
  auto* donnee = Creer<TDonneeEtapes>();
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  // Serialiser throws only after every step has run. The expected text wraps the header's error
  // under the object's name, "Etapes".
  const QString texte = TexteLevee([&] { donnee->Serialiser(f.Formatter(), nullptr); });
  EXPECT_EQ(donnee->Etapes, (QStringList{"avant", "entete", "donnees", "apres"}));
  // The only bytes written are those of the data step's integer, so the refused header wrote
  // nothing.
  EXPECT_EQ(f.Octets(), QByteArray::fromHex("07000000"));
  EXPECT_EQ(texte.toStdString(), "Erreur de sérialisation NetDonnee Etapes\r\n\r\nDétail :\r\n\r\nentête refusée");

  donnee->SetEnvoiPartiel(true);
  // The second call repeats the same value and must not activate again.
  donnee->SetEnvoiPartiel(true);
  EXPECT_EQ(donnee->Activations, 1);

  // The destruction handlers see the object whole, before anything is freed.
  QString vu;
  // The handler is registered under &vu and reads the name while the object is being destroyed.
  donnee->EvenementDestruction().Add(&vu, [&vu](TCustomNetDonnee* ADonnee) { vu = ADonnee->GetNom(); });
  donnee->Liberer();
  EXPECT_EQ(vu, QStringLiteral("Etapes"));
}

TEST(NetDonnee, Convertisseurs) {
  TDictionnaireConvertisseurs dictionnaire;
  // Registers "Utilisateurs" as a table whose identifiers are translated. Identifier 5 then maps
  // to 12, while 0, an identifier never added and a table never registered all give 0.
  dictionnaire.AjouterTranslateurCardinal(QStringLiteral("Utilisateurs"));
  dictionnaire.AjouterTranslation(QStringLiteral("Utilisateurs"), 5, 12);
  EXPECT_EQ(dictionnaire.Translater(QStringLiteral("Utilisateurs"), 5), 12u);
  EXPECT_EQ(dictionnaire.Translater(QStringLiteral("Utilisateurs"), 0), 0u);
  EXPECT_EQ(dictionnaire.Translater(QStringLiteral("Utilisateurs"), 6), 0u);
  EXPECT_EQ(dictionnaire.Translater(QStringLiteral("Inconnu"), 5), 0u);
  // A second translation for an identifier already present is refused with EListError, even with a
  // different target.
  EXPECT_THROW(dictionnaire.AjouterTranslation(QStringLiteral("Utilisateurs"), 5, 13), EListError);

  // A translator that is not a Cardinal one is left alone; post-read ones run in order, a failing
  // one not stopping the others.
  struct TPostLecture : TObjetInterfacable, IConvertisseurPostLecture {
    ORB_INTERFACES(TObjetInterfacable, IConvertisseurPostLecture)
   public:
    TPostLecture(QStringList& AJournal, QString ANom, bool AEchec)
        : TObjetInterfacable(false), Journal(AJournal), Nom(std::move(ANom)), Echec(AEchec) {}
    void TraiterPostLecture() override {
      Journal << Nom;
      if (Echec) throw Exception(QStringLiteral("échec"));
    }
    QStringList& Journal;
    QString Nom;
    bool Echec;
  };
  QStringList journal;
  dictionnaire.AjouterTranslateur(QStringLiteral("A"), Creer<TPostLecture>(journal, QStringLiteral("A"), true));
  dictionnaire.AjouterTranslateur(QStringLiteral("B"), Creer<TPostLecture>(journal, QStringLiteral("B"), false));
  dictionnaire.AjouterTranslation(QStringLiteral("A"), 1, 2);
  // The translation added for "A" is not used, because its translator is a post-read one and not a
  // Cardinal one, so the answer is 0.
  EXPECT_EQ(dictionnaire.Translater(QStringLiteral("A"), 1), 0u);
  // A's converter throws, yet B still runs and nothing reaches the test; an escaping exception
  // would fail it here.
  dictionnaire.TraiterPostLecture();
  EXPECT_EQ(journal, (QStringList{"A", "B"}));
}

// --- A table's data -----------------------------------------------------------------------------------

TEST_F(NetXi, EcritureAvecArticleNonConverti) {
  Remplir();
  // Article 2, code 20, throws in ArticleVersValeur, but the data write carries on to the end and
  // yields the stored vector.
  EXPECT_EQ(Ecrire(), VecteursNetXi()["table_trois_articles_deuxieme_echoue"]);
  // The failure is reported: a whole rewrite stops there rather than lose the article.
  EXPECT_EQ(Texte(FErreurEcriture.get()).toStdString(),
            "Erreur écriture données de la table Utilisateurs\r\n\r\nDétail :\r\n\r\ncode 20");
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  // Unlike EcrireDonnees, which returns the error, the whole Serialiser call throws.
  EXPECT_THROW(FNetTable->Serialiser(f.Formatter(), nullptr), EExceptionSerializationNetDonnee);

  // Read back: two articles and the error of the third.
  TRef<IResultat> r = Lire(VecteursNetXi()["table_trois_articles_deuxieme_echoue"]);
  // Article 2 is missing, and articles 1 and 3 are kept in their order.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 30}));
  EXPECT_EQ(Texte(r.get()).toStdString(),
            "LireDonnee Utilisateurs : Erreur chargement\r\n\r\nDétail :\r\n\r\nUtilisateurs - Article non écrit");
  // The counter still ends at 3, the highest identifier read, even though identifier 2 is absent.
  EXPECT_EQ(FTable.DernierIdent(), 3u);
}

TEST_F(NetXi, LecturesRefuseesOuCorrigees) {
  EXPECT_EQ(Lire(VecteursNetXi()["table_trois_articles"]).get(), nullptr);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 20, 30}));

  // Shifted by one byte: the read stops at once.
  QByteArray decale = VecteursNetXi()["table_trois_articles"];
  // One zero byte at offset 8 moves everything after it. The read throws, and the message names
  // the missing article marker.
  decale.insert(8, '\0');
  EXPECT_EQ(TexteLevee([&] { Lire(decale); }), QStringLiteral("Utilisateurs - Canary article non vérifié (décalage ?)"));
  // A count the bytes cannot hold is the same fault.
  QByteArray trop = VecteursNetXi()["table_trois_articles"];
  // Overwrites bytes 4 to 7 with 0x10000000 in little-endian order.
  qToLittleEndian(0x10000000u, trop.data() + 4);
  EXPECT_EQ(TexteLevee([&] { Lire(trop); }), QStringLiteral("Utilisateurs - Canary article non vérifié (décalage ?)"));
  // Five zero bytes are too short for the header, so the failure is reported at the header and not
  // at the articles.
  EXPECT_EQ(TexteLevee([&] { Lire(QByteArray(5, '\0')); }), QStringLiteral("Utilisateurs : Erreur lecture entête"));

  // Reading an identifier above the stored counter is accepted and raises the counter to 7.
  EXPECT_EQ(Lire(VecteursNetXi()["table_ident_au_dessus_du_compteur"]).get(), nullptr);
  EXPECT_EQ(FTable.DernierIdent(), 7u);
  // An article with identifier 0 is not kept. The read does not throw; the refusal comes back in
  // the result, whose text ends with the article error.
  TRef<IResultat> r = Lire(VecteursNetXi()["table_ident_zero"]);
  EXPECT_TRUE(Codes().empty());
  EXPECT_TRUE(Texte(r.get()).endsWith(QStringLiteral("LireArticle Utilisateurs : Ident = 0"))) << Texte(r.get()).toStdString();
}

TEST_F(NetXi, EnvoiPartielAnnonceCeQuiExiste) {
  Remplir({10, 21, 30});
  FNetTable->SetEnvoiPartiel(true);
  // Remplir makes only identifiers 1 to 3, so 9 matches no article. The vector fixes what the
  // header then announces.
  for (uint32_t ident : {1u, 3u, 9u}) FNetTable->AjouterIdentEnvoiPartiel(ident);
  EXPECT_EQ(Ecrire(), VecteursNetXi()["table_envoi_partiel"]);
  FNetTable->SetEnvoiPartiel(false);
  // Turning partial sending off also empties the list of identifiers.
  EXPECT_TRUE(FNetTable->IdentsEnvoiPartiel().empty());
}

// --- The write delegate and the article command -----------------------------------------------------

TEST_F(NetXi, ChangementsParLeDelegueDeviennentDesCommandes) {
  Remplir();
  // This creation goes through the delegate, unlike Remplir. After Remplir the counter is 3, so
  // the new article gets identifier 4, in a creation command passed with mode 0 and one change
  // notification.
  FTable.Creer(Article{0, 40});
  ASSERT_EQ(FBase->Commandes.size(), 1u);
  auto* creation = static_cast<TCommandeModificationArticle*>(FBase->Commandes[0].get());
  EXPECT_EQ(creation->GetGenre(), KChangementCreation);
  EXPECT_EQ(creation->GetIdent(), 4u);
  EXPECT_EQ(FBase->Modes[0], 0);
  EXPECT_EQ(FBase->Modifications, 1);
  EXPECT_EQ(FTable.DernierIdent(), 4u);

  // Article 2 is changed to code 21, and the second command's journal form must match
  // "ma_journal".
  FTable.Modifier(2, Article{2, 21});
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  static_cast<TCommandeModificationArticle*>(FBase->Commandes[1].get())->SerialiserCommande(f.Formatter(), TFSFichierCommandes::Classe());
  EXPECT_EQ(f.Octets(), VecteursNetXi()["ma_journal"]);

  // A deletion carries the article's last value; a refused one leaves no command behind.
  FTable.Supprimer(3);
  TFormateurEssai<TBinaryFormatter> g(TEncoding::UTF8, true);
  static_cast<TCommandeModificationArticle*>(FBase->Commandes[2].get())->SerialiserCommande(g.Formatter(), TFSFichierCommandes::Classe());
  EXPECT_EQ(g.Octets(), VecteursNetXi()["ma_suppression"]);
  // Identifier 3 is already gone, so the second deletion throws and adds no command.
  EXPECT_THROW(FTable.Supprimer(3), EResultat);
  EXPECT_EQ(FBase->Commandes.size(), 3u);

  // A creation refused by a unique index names the table; no command, no identifier consumed.
  EXPECT_THROW(FTable.Creer(Article{0, 40}), EResultat);
  EXPECT_EQ(FBase->Commandes.size(), 3u);
  EXPECT_EQ(FTable.DernierIdent(), 4u);

  // While the base asks for no commands (a simulation, a replay), none is made.
  FBase->Requises = false;
  // The article is still created; only the command is left out.
  FTable.Creer(Article{0, 50});
  EXPECT_EQ(FBase->Commandes.size(), 3u);
}

TEST_F(NetXi, CopieSansDelegue) {
  // In copy mode a second network table is created over the same FTable.
  FBase->Options = OptionNetBaseCopie;
  auto* copie = CreerNetTable<TNetArticles>(FBase, std::initializer_list<uint8_t>{1, 0}, FBase, QStringLiteral("Copie"),
                                            &FTable, nullptr);
  // The delegate stays the fixture's network table, so the copy did not take it over.
  EXPECT_EQ(FTable.GetDelegue().get(), static_cast<IPersistanceXi*>(FNetTable));
  copie->Liberer();
  FBase->Options = 0;
}

TEST_F(NetXi, CommandeArticleFormesDuJournal) {
  Remplir();
  const char* formes[] = {"ma_journal", "ma_journal_plus_format", "ma_journal_avant_article"};
  const auto format = TFSFichierCommandes::Classe();
  // The three read methods are in the same order as formes, one per journal form.
  const std::function<void(TCommandeModificationArticle*, IFormatter*)> lectures[] = {
      [&](TCommandeModificationArticle* c, IFormatter* f) { c->DeserialiserCommande(f, format); },
      [&](TCommandeModificationArticle* c, IFormatter* f) { c->DeserialiserCommandePlusFormat(f, format); },
      [&](TCommandeModificationArticle* c, IFormatter* f) { c->DeserialiserCommandeAvantArticleNetXiSerialise(f, format); }};
  for (int i = 0; i < 3; ++i) {
    auto lue = CreerOrdre<TCommandeModificationArticle>();
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(VecteursNetXi()[formes[i]]);
    // The context gives the command access to the "Utilisateurs" table by name.
    lecteur->SetContexte(FContexte.get());
    lectures[i](lue.get(), lecteur->CommeFormatter());
    // Every form must be consumed to the last byte, which shows each reader knows exactly where
    // its form ends.
    EXPECT_EQ(lecteur->GetStream()->bytesAvailable(), 0) << formes[i];
    lecteur->Liberer();
    // Journal forms are decoded at once, unlike requests, which wait for a first demand.
    EXPECT_FALSE(lue->DecodageEnAttente());
    EXPECT_EQ(lue->GetGenre(), KChangementModification);
    EXPECT_EQ(lue->GetIdent(), 2u);
    EXPECT_EQ(lue->GetConteneur()->FValeur.Octets, QByteArray::fromHex("0200000015000000"));
  }
}

TEST_F(NetXi, CommandeArticleRejoueeSeulementDepuisLeJournal) {
  Remplir();
  auto lire = [&](const char* AVecteur) {
    auto lue = CreerOrdre<TCommandeModificationArticle>();
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(VecteursNetXi()[AVecteur]);
    lecteur->SetContexte(FContexte.get());
    lue->DeserialiserCommande(lecteur->CommeFormatter(), TFSFichierCommandes::Classe());
    lecteur->Liberer();
    return lue;
  };
  // Outside a replay (a peer's order): refused, the table unchanged.
  auto modification = lire("ma_journal");
  TRef<IResultat> r;
  // With Options at 0 this counts as a peer's order. Executer reports an error through r, and the
  // table keeps codes 10, 20 and 30.
  modification->Executer(TComportementLocal::Classe(), 0, r);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->EstErreur());
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 20, 30}));

  // Replayed from the journal: applied, no command made, the counter raised by a creation.
  FBase->Options = OptionNetBaseRejeu;
  for (const char* v : {"ma_journal", "ma_creation", "ma_suppression"}) {
    // r is reset before each run so that EXPECT_FALSE sees only that run's result.
    r = nullptr;
    lire(v)->Executer(TComportementLocal::Classe(), 0, r);
    EXPECT_FALSE(r) << v << " " << Texte(r.get()).toStdString();
  }
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 21, 40}));
  EXPECT_EQ(FTable.DernierIdent(), 4u);
  // The replayed changes made no new command, because the base only collects commands made by the
  // table's own changes.
  EXPECT_TRUE(FBase->Commandes.empty());
  // A modification of an identifier that no longer exists does nothing.
  r = nullptr;
  // Replaying the deletion of identifier 3 a second time, once it is gone, still leaves r empty.
  lire("ma_suppression")->Executer(TComportementLocal::Classe(), 0, r);
  EXPECT_FALSE(r);
  FBase->Options = 0;
}

TEST_F(NetXi, CommandeArticleEnRequete) {
  Remplir({10, 21, 30});
  // Remplir used code 21 here, so article 2 already holds the value the command sends for
  // identifier 2.
  auto commande = CreerOrdre<TCommandeModificationArticle>(FNetTable, 2u, KChangementModification);
  EXPECT_EQ(EcrireRequeteOrdre(commande.get()), VecteursNetXi()["ma_requete"]);

  // Read from a request: decoded on the first demand only, and once.
  auto lue = CreerOrdre<TCommandeModificationArticle>();
  const QByteArray requete = VecteursNetXi()["ma_requete"];
  // Reading starts 4 + 28 = 32 bytes into the request vector, and the reader must then consume
  // every remaining byte.
  TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(requete.mid(4 + 28));
  lecteur->SetContexte(FContexte.get());
  lue->DeserialiserRequete(lecteur->CommeFormatter(), TFSModeRequete::Classe());
  EXPECT_EQ(lecteur->GetStream()->bytesAvailable(), 0);
  lecteur->Liberer();
  // Right after reading, the value is still undecoded. The GetIdent call below decodes it, and the
  // flag then goes false.
  EXPECT_TRUE(lue->DecodageEnAttente());
  EXPECT_EQ(lue->GetIdent(), 2u);
  EXPECT_FALSE(lue->DecodageEnAttente());
  TConteneurParametre* conteneur = lue->GetConteneur();
  // A second GetConteneur returns the same container, so decoding does not build a new one.
  EXPECT_EQ(lue->GetConteneur(), conteneur);
  EXPECT_EQ(conteneur->FValeur.Octets, QByteArray::fromHex("0200000015000000"));
}

TEST_F(NetXi, CommandeRefuseeParLaReception) {
  // No kind of peer is allowed to send an article command.
  const TReceptionOrdre reception = RecevoirOrdre(VecteursNetXi()["ma_requete"], 1, nullptr, 1);
  EXPECT_FALSE(reception.Execute);
}

// --- Faults found in review ------------------------------------------------------------------------------

// The same table without the article marker.
class TNetArticlesSansCanary : public TNetArticles {
 public:
  using TNetArticles::TNetArticles;
  // Fills the format as the parent does, then clears Canary so that the written data carries no
  // article marker.
  void RemplirFormat(TypeFormatNetTable& AFormat) override {
    TNetArticles::RemplirFormat(AFormat);
    AFormat.Canary = 0;
  }

 protected:
  ~TNetArticlesSansCanary() override = default;
};

TEST_F(NetXi, SansCanaryUnArticleNonConvertiArreteLEcriture) {
  Remplir();
  // Copy mode keeps this extra table from taking FTable's delegate.
  FBase->Options = OptionNetBaseCopie;
  auto* table = CreerNetTable<TNetArticlesSansCanary>(FBase, std::initializer_list<uint8_t>{1, 0}, FBase,
                                                      QStringLiteral("SansCanary"), &FTable, nullptr);
  FBase->Options = 0;
  ASSERT_EQ(table->FormatTable().Canary, 0);
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  // The header result is not checked here; only the data write is under test.
  table->EcrireEntete(f.Formatter());
  // Nothing could mark the article as missing: the write fails rather than lose it.
  EXPECT_THROW(table->EcrireDonnees(f.Formatter()), EExceptionEcritureFichier);
  // The bytes "AnEc" must not appear in what was written before the throw.
  EXPECT_FALSE(f.Octets().contains(QByteArray("AnEc")));
  table->Liberer();
}

TEST_F(NetXi, LEnregistrementDeLAppelantEstRafraichi) {
  Remplir();
  Article a{0, 40};
  // After Remplir, the network table's Creer gives the new article identifier 4 and writes it back
  // into the caller's record.
  const uint32_t numero = FNetTable->Creer(&a);
  EXPECT_EQ(a.Ident, 4u);
  EXPECT_EQ(FTable.IdentParNumero(numero), 4u);
  Article b{4, 41};
  // Modifier reports success, and b keeps identifier 4 and code 41 after the change.
  EXPECT_TRUE(FNetTable->Modifier(numero, &b));
  EXPECT_EQ(b.Ident, 4u);
  EXPECT_EQ(b.Code, 41);
}

TEST_F(NetXi, LEnregistrementEstRafraichiParLInterfaceDeLaTable) {
  Remplir();
  // Through the untyped table, which sets no identifier itself: the network table does.
  TXiClientServeur_& table = FTable;
  Article a{0, 40};
  // Through the untyped table, the identifier 4 set by the network table still reaches the
  // caller's record.
  const uint32_t numero = table.Creer(static_cast<void*>(&a));
  EXPECT_EQ(a.Ident, 4u);
  EXPECT_EQ(FTable.IdentParNumero(numero), 4u);
  // A record that cannot be changed stays as it is.
  const Article c{0, 50};
  // The record is const, so identifier 5 is not written back, yet the counter still moves from 4
  // to 5.
  table.Creer(static_cast<const void*>(&c));
  EXPECT_EQ(c.Ident, 0u);
  EXPECT_EQ(FTable.DernierIdent(), 5u);
  Article b{4, 41};
  table.Modifier(numero, static_cast<void*>(&b));
  EXPECT_EQ(b.Ident, 4u);
  // Article 4 now holds 41, and the const creation added 50 at the end.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{10, 20, 30, 41, 50}));
}

// --- Articles read field by field ---------------------------------------------------------------------

struct MembreNetXi {
  // Second record type: stored at offsets 0, 4, 8 and 12 in 16 bytes, with a string and a boolean
  // besides the two integers.
  uint32_t Ident = 0;
  int32_t Code = 0;
  QString Nom;
  bool Actif = false;
};
const TypeChampInfo ChampsMembreNetXi[] = {
    {"Ident", 0, offsetof(MembreNetXi, Ident), &TypeInfoCardinal},
    {"Code", 4, offsetof(MembreNetXi, Code), &TypeInfoInteger},
    {"Nom", 8, offsetof(MembreNetXi, Nom), &TypeInfoUnicodeString},
    {"Actif", 12, offsetof(MembreNetXi, Actif), &TypeInfoBoolean},
};
const TypeInfoType TypeMembreNetXi{.Genre = TTypeKind::tkRecord, .Nom = "MembreNetXi", .Taille = 16,
                              .TailleMemoire = sizeof(MembreNetXi), .Champs = ChampsMembreNetXi, .NombreChamps = 4};

class TXiMembresNetXi : public TXiClientServeur<MembreNetXi> {
 public:
  // No index is declared, so codes may repeat.
  TXiMembresNetXi() : TXiClientServeur(&TypeMembreNetXi) {}
  QString NomClasse() const override { return QStringLiteral("TXiMembresNetXi"); }
};

// The default format: canary, serialiser by fields. Code 7 is dropped on reading.
class TNetMembres : public TNetXiTrans {
  ORB_CLASSE(TNetMembres)
 public:
  using TNetXiTrans::TNetXiTrans;
  // The table's format is used unchanged, so each article arrives as four elements and not as one
  // block.
  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    return CreerSerialisateurArticle(&TypeMembreNetXi, 16, FormatTable());
  }
  // The value must have four elements: 4 bytes for Ident, 4 for Code, and 1 for Actif, while Nom
  // comes from the third element's Chaine. Any other shape is refused with "forme". Code 7 is
  // decoded but then skipped.
  TRef<IResultat> ValeurVersArticle(void* ADonnees, int32_t, const TValeurParametre& AValeur) override {
    const auto& e = AValeur.Elements;
    if (e.size() != 4 || e[0].Octets.size() != 4 || e[1].Octets.size() != 4 || e[3].Octets.size() != 1)
      return TRef<IResultat>(CreerErreur(QStringLiteral("forme")));
    auto* m = static_cast<MembreNetXi*>(ADonnees);
    m->Ident = qFromLittleEndian<uint32_t>(e[0].Octets.constData());
    m->Code = qFromLittleEndian<int32_t>(e[1].Octets.constData());
    m->Nom = e[2].Chaine;
    // Any non-zero byte reads as true.
    m->Actif = e[3].Octets.at(0) != 0;
    if (m->Code == 7) return CreerResultat<TResultatArticleIgnore>();
    return nullptr;
  }
  TRef<IResultat> ArticleVersValeur(const void* ADonnees, TValeurParametre& AValeur, uint32_t, bool) override {
    const auto* m = static_cast<const MembreNetXi*>(ADonnees);
    AValeur.Elements.resize(4);
    QByteArray octets(4, '\0');
    qToLittleEndian(m->Ident, octets.data());
    AValeur.Elements[0].Octets = octets;
    // Element 0 keeps the identifier although octets is rewritten for the code: the assignment
    // shares the buffer, and data() copies it before the write.
    qToLittleEndian(m->Code, octets.data());
    AValeur.Elements[1].Octets = octets;
    AValeur.Elements[2].Chaine = m->Nom;
    AValeur.Elements[3].Octets = QByteArray(1, m->Actif ? '\1' : '\0');
    return nullptr;
  }

 protected:
  ~TNetMembres() override = default;
};
ORB_DEFINIR_CLASSE(TNetMembres, TNetXiTrans, nullptr)

// The same, every article going through the record serialiser: the reference for the table's
// own reading of the fields.
class TNetMembresParSerialiseur : public TNetMembres {
 public:
  using TNetMembres::TNetMembres;
  // Every read goes through the record serialiser with false, which makes this class the reference
  // that TNetMembres is compared with.
  void LireValeurConteneur(IFormatter* AFormatter, TConteneurParametre* AConteneur) override {
    FSerialisateur->Lire(AConteneur, AFormatter, false);
  }

 protected:
  ~TNetMembresParSerialiseur() override = default;
};

// What reading AOctets into a new table gives: the error text (or the exception's), the articles.
template <class N>
QString LireMembres(TBaseEssaiNetXi* ABase, const QByteArray& AOctets) {
  // Each call builds a fresh table and network table in copy mode, so reads never see earlier
  // articles. A non-null data result is thrown, so errors and exceptions give the same text. An
  // article appended as "|1,10,Éloïse,1" follows the error text, which is empty when nothing
  // failed.
  TXiMembresNetXi table;
  ABase->Options = OptionNetBaseCopie;
  auto* net = CreerNetTable<N>(ABase, std::initializer_list<uint8_t>{1, 0}, ABase, QStringLiteral("Membres"), &table, nullptr);
  ABase->Options = 0;
  TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(AOctets);
  QString resultat = TexteLevee([&] {
    net->LireEntete(lecteur->CommeFormatter());
    TRef<IResultat> r = net->LireDonnees(lecteur->CommeFormatter());
    if (r) throw Exception(Texte(r.get()));
  });
  lecteur->Liberer();
  for (uint32_t n : table.GetNumerosArticles()) {
    MembreNetXi m;
    table.Lire(n, m);
    resultat += QStringLiteral("|%1,%2,%3,%4").arg(m.Ident).arg(m.Code).arg(m.Nom).arg(m.Actif);
  }
  net->Liberer();
  return resultat;
}

TEST(NetXiParChamps, LectureDesChampsCommeLeSerialiseur) {
  TBaseEssaiNetXi* base = Creer<TBaseEssaiNetXi>();
  TXiMembresNetXi source;
  base->Options = OptionNetBaseCopie;
  auto* net = CreerNetTable<TNetMembres>(base, std::initializer_list<uint8_t>{1, 0}, base, QStringLiteral("Membres"),
                                         &source, nullptr);
  base->Options = 0;
  // The member with code 7 is written but dropped on reading. Identifier 4 is skipped, and the
  // last name is 300 characters long.
  const MembreNetXi membres[] = {{1, 10, QStringLiteral("Éloïse"), true},
                            {2, 7, QStringLiteral("ignorée"), false},
                            {3, 30, QString(), false},
                            {5, 50, QString(300, u'x'), true}};
  for (const MembreNetXi& m : membres) {
    // The articles are made directly and the counter moved by hand, as Remplir does for the
    // fixture.
    ASSERT_NE(source.CreerArticle(&m), 0u);
    source.SetDernierIdent(m.Ident);
  }
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  net->EcrireEntete(f.Formatter());
  EXPECT_EQ(net->EcrireDonnees(f.Formatter()).get(), nullptr);
  const QByteArray octets = f.Octets();
  net->Liberer();
  const QString entier = LireMembres<TNetMembres>(base, octets);
  // The expected text has no error before the first "|" and no article with code 7.
  EXPECT_EQ(entier, QStringLiteral("|1,10,Éloïse,1|3,30,,0|5,50,") + QString(300, u'x') + QStringLiteral(",1"));
  // Cut anywhere, and with a length turned hostile, the outcome is the serialiser's.
  for (qsizetype taille = 0; taille <= octets.size(); ++taille)
    EXPECT_EQ(LireMembres<TNetMembres>(base, octets.left(taille)),
              LireMembres<TNetMembresParSerialiseur>(base, octets.left(taille)))
        << taille;
  QByteArray hostile = octets;
  // Locates the UTF-8 bytes of "Élo" and steps back 4 bytes. If they were missing, indexOf would
  // give -1 and nom -5, which the assertion stops.
  const qsizetype nom = hostile.indexOf(QByteArray("\xC3\x89lo", 4)) - 4;
  ASSERT_GT(nom, 0);
  // The byte at nom + 3, among the four just before the name's text, is set to 0x7F.
  hostile[nom + 3] = '\x7F';
  EXPECT_EQ(LireMembres<TNetMembres>(base, hostile), LireMembres<TNetMembresParSerialiseur>(base, hostile));
  base->Liberer();
}

TEST_F(NetXi, UneCommandeGardeSaTableEnVie) {
  Remplir({10, 21, 30});
  FBase->Options = OptionNetBaseCopie;
  // A second network table named "Utilisateurs" is created over FTable, in copy mode so that the
  // delegate stays.
  auto* table = CreerNetTable<TNetArticles>(FBase, std::initializer_list<uint8_t>{1, 0}, FBase,
                                            QStringLiteral("Utilisateurs"), &FTable, nullptr);
  FBase->Options = 0;
  // The command is built on the second table, so only that command keeps the table alive.
  auto commande = CreerOrdre<TCommandeModificationArticle>(table, 2u, KChangementModification);
  // The table is let go of while its command waits to be sent: a fault of the owner, reported,
  // that the command's reference survives.
  TLiberationsReferenceesAttendues attendues;
  table->Liberer();
  // The object watching expected releases records the release of a table still referenced, with
  // the message that names its 2 references.
  EXPECT_EQ(attendues.Messages(), QStringList{QStringLiteral("TObjetInterfacable libéré avec 2 références")});
  // The released table still writes the same request as FNetTable's command in
  // CommandeArticleEnRequete.
  EXPECT_EQ(EcrireRequeteOrdre(commande.get()), VecteursNetXi()["ma_requete"]);
  // Dropping the command lets go of the table's last reference.
  commande.reset();
}

}  // namespace
