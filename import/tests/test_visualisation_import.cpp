// The preview of an import: a delimited text previewed against an import with the users' key tree
// (CASouNOM = CAS or (Login and Nom)), a bounded field and a telephone field; the refusal of an
// incomplete correspondence; the message of each validation exception; an empty preview; and the
// user import's preview view. The real import counts its writes: a preview makes none.

#include "aide_import.h"
#include "champs_standard.h"
#include "import_utilisateurs.h"
#include "proprietes.h"
#include "visualisation_import.h"

#include <QBuffer>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Test import whose writes are counted only when FEnSimulation is false, so a preview run after
// SetEnSimulation(true) must leave Ecritures at 0.
class ImportVisuEssai : public TImport {
 public:
  // Incremented by ValiderTuple and ValiderEtTransfererImport, and only outside simulation; every
  // preview test expects it to stay 0.
  int32_t Ecritures = 0;
  // Counts InitialiserImport calls; the first test expects exactly one after a single preview.
  int32_t Initialisations = 0;
  void InitialiserImport(TCorrespondanceImport& /*ACorresp*/) override { ++Initialisations; }
  // Accepts every record, so any complaint in the preview comes from the fields, not from the
  // import itself.
  bool ValiderTuple(int32_t, TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    if (!FEnSimulation) ++Ecritures;
    return true;
  }
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    if (!FEnSimulation) ++Ecritures;
  }

 protected:
  // Lets TImportExport::Creer reach the protected constructor.
  friend class TImportExport;
  ImportVisuEssai() = default;
  // Builds the key tree. CASouNOM is mandatory and holds CAS (optional) or the IDetNOM group of
  // Login (mandatory, at most 8 characters) and Nom (mandatory). Paths join names with "~", for
  // example "CASouNOM~IDetNOM~Login", and Associer finds fields by those paths.
  void DeclarerChamps() override {
    TListeChampsImportExport idNom;
    idNom.push_back(std::make_unique<TChampImportString>(QStringLiteral("Login"), true, 8));
    idNom.push_back(std::make_unique<TChampImportString>(QStringLiteral("Nom"), true));
    TListeChampsImportExport cle;
    cle.push_back(std::make_unique<TChampImportString>(QStringLiteral("CAS"), false));
    cle.push_back(std::make_unique<TChampImportExport>(QStringLiteral("IDetNOM"), false, std::move(idNom)));
    AjouterChamp(std::make_unique<TChampImportExport>(QStringLiteral("CASouNOM"), true, std::move(cle)));
    // Ville is limited to 30 characters. Tel is the telephone field that the tests expect to
    // report non-numeric characters as SEI_Modification.
    AjouterChamp(std::make_unique<TChampImportString>(QStringLiteral("Ville"), false, 30));
    AjouterChamp(std::make_unique<TChampImportTelephone>(QStringLiteral("Tel"), false));
  }
};

// Fixture that gtest builds fresh for each test, holding one import, one correspondence, one
// text-with-separator preview view and one in-memory stream.
class VisualisationImport : public ::testing::Test {
 protected:
  VisualisationImport()
      : FImport(TImportExport::Creer<ImportVisuEssai>()), FCorresp(false), FVue(tsiTexteAvecSeparateur) {}

  // A French default locale makes the produced messages match the expected French texts.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

  // Maps source column AColonne to the import field found at APath; both strings are read as
  // UTF-8.
  void Associer(const char* AColonne, const char* APath) {
    FCorresp.Associer(QString::fromUtf8(AColonne), FImport->ChercherChampParPath(QString::fromUtf8(APath)));
  }

  // The preview as the mapping grid runs it.
  void Previsualiser(const QByteArray& ATexte) {
    // The order matters. The stream must be open before SetFichier. InitSimulation resets the
    // view, which the empty-preview test shows. ValiderCorrespondance then records missing
    // mandatory fields through the view's handler before any record is read.
    FFlux.setData(ATexte);
    FFlux.open(QIODevice::ReadOnly);
    FVue.SetFichier(&FFlux, QStringLiteral("essai.csv"));
    FVue.InitSimulation(&FCorresp);
    FImport->ValiderCorrespondance(FCorresp, FVue.HandlerCorrespondance());
    auto source = FVue.InitSourceImport(true);
    ASSERT_NE(source, nullptr);
    // The source names its columns by position ("1", "2", ...), as the grid has it do first.
    std::unique_ptr<TCorrespondanceImport> colonnes;
    source->InitialiserCorrespondance(colonnes);
    // The simulation wraps the real import and the correspondence. Setting SetEnSimulation(true)
    // before the run is what keeps the import's write counters unchanged.
    auto simu = TImportExport::Creer<TImportSimulation>(FImport.get(), &FCorresp);
    FImport->SetEnSimulation(true);
    simu->LancerImportSimulation(*source, FVue, FVue.HandlerSimulation());
    // Detaches the source from the view, since source is a local unique_ptr destroyed when this
    // helper returns.
    FVue.ViewSource()->SetSource(nullptr);
  }

  // Takes a 0-based row. An empty column name gives cell 0, the record's own position. Otherwise
  // the result is the column's OrdreInfos position plus one; for example, column "5" has order 4
  // and gives cell 5. An unknown name falls back to order 0, which is cell 1.
  const TypeInfosVisualisationCellule& Cellule(int32_t ARow, const char* AColonne) {
    const auto& ligne = FVue.ListInfosVisualisation().at(size_t(ARow));
    if (!*AColonne) return ligne.Cellule(0);
    return ligne.Cellule(int32_t(FVue.OrdreInfos().value(QString::fromUtf8(AColonne), 0)) + 1);
  }

  std::unique_ptr<ImportVisuEssai> FImport;
  TCorrespondanceImport FCorresp;
  TViewImportSimulation FVue;
  // The stream is reused across previews; a test closes it before the next Previsualiser opens it
  // read-only again.
  QBuffer FFlux;
};

// The header plus four records. Record 1 gives CAS. Record 2 gives only Login, with a dash in Tel.
// Record 3 gives a 14-character Login and a Nom. Record 4 gives neither key, and its Tel has "+"
// and letters.
const QByteArray CsvQuatreLignes =
    "cas,login,nom,ville,tel\r\n"
    "C1,,,Paris,0102030405\r\n"
    ",jdupont-x,,Lyon,01-02\r\n"
    ",averylonglogin,Durand,Nice,\r\n"
    ",,,Rennes,+33abc\r\n";

// One expected cell: a 0-based row, a column name, then the expected value, solution and message.
struct CelluleAttendue {
  int32_t Row;
  const char* Colonne;  // "" for the record's own position
  const char* Valeur;
  TypeSolutionErreurImportation Solution;
  const char* Message;
};

TEST_F(VisualisationImport, FourRecordsGiveValueSolutionAndMessagePerCellAndNoWrite) {
  // Declares all five source columns without a field first, then associates them; the preview
  // order then follows the correspondence's sorted names, "1" to "5".
  for (const char* colonne : {"1", "2", "3", "4", "5"}) FCorresp.Associer(QString::fromUtf8(colonne), nullptr);
  Associer("1", "CASouNOM~CAS");
  Associer("2", "CASouNOM~IDetNOM~Login");
  Associer("3", "CASouNOM~IDetNOM~Nom");
  Associer("4", "Ville");
  Associer("5", "Tel");
  Previsualiser(CsvQuatreLignes);

  // No correspondence error is expected because CAS, Login and Nom are all mapped, so CASouNOM can
  // be satisfied.
  ASSERT_EQ(FVue.GetNbLignes(), 4);
  EXPECT_EQ(FVue.GetNbColonnes(), 5);
  EXPECT_FALSE(FVue.ErreursCorrespondance());
  // The preview order is the correspondence's sorted order.
  EXPECT_EQ(FVue.OrdreInfos().value(QStringLiteral("1")), 0u);
  EXPECT_EQ(FVue.OrdreInfos().value(QStringLiteral("5")), 4u);

  // Row 0 satisfies the key through CAS. Row 1 has Login but neither Nom nor CAS. Row 2 satisfies
  // IDetNOM, because an over-long Login is only a modification. Row 3 has no key field at all.
  const CelluleAttendue attendues[] = {
      {0, "", "", SEI_OK, ""},
      {0, "1", "C1", SEI_OK, ""},
      {0, "5", "0102030405", SEI_OK, ""},
      // A length error, then the dependency message on the same cell: the later one stays.
      // The second report of the walk up, with every path gathered on the way.
      {1, "2", "jdupont-x", SEI_AIgnorer,
       "Champ(s) complémentaire(s) \"CASouNOM~IDetNOM~Nom, CASouNOM~CAS, CASouNOM~IDetNOM~Nom\" manquant(s) ou vide(s)"},
      {1, "1", "", SEI_AIgnorer, "Le champ obligatoire \"CASouNOM~CAS\" est vide"},
      {1, "5", "01-02", SEI_Modification, "Les caractères non numériques de la valeur \"01-02\" seront supprimés."},
      // The last field checked names the unsatisfied key.
      {1, "", "", SEI_PasDeSolution, "Le champ obligatoire \"CASouNOM~IDetNOM~Nom\" est vide"},
      {2, "2", "averylonglogin", SEI_Modification,
       "La valeur \"averylonglogin\" est trop longue (14 caractères pour 8 caractères maximum)"},
      {2, "3", "Durand", SEI_OK, ""},
      {2, "", "", SEI_OK, ""},
      {3, "4", "Rennes", SEI_OK, ""},
      {3, "5", "+33abc", SEI_Modification, "Les caractères non numériques de la valeur \"+33abc\" seront supprimés."},
      {3, "", "", SEI_PasDeSolution, "Le champ obligatoire \"CASouNOM~IDetNOM~Nom\" est vide"},
  };
  for (const CelluleAttendue& a : attendues) {
    // Labels any failure with its row and column.
    SCOPED_TRACE(testing::Message() << "row " << a.Row << " column " << a.Colonne);
    const TypeInfosVisualisationCellule& c = Cellule(a.Row, a.Colonne);
    EXPECT_EQ(c.Valeur, QString::fromUtf8(a.Valeur));
    EXPECT_EQ(c.Solution, a.Solution);
    EXPECT_EQ(c.StrMessage, QString::fromUtf8(a.Message));
  }

  // The grid's query: the record's own complaint wins over the cell's.
  QString valeur;
  QString message;
  TypeSolutionErreurImportation solution = SEI_OK;
  // GetInfosChamp takes a 1-based row, so row 4 here is index 3. That record's SEI_PasDeSolution
  // replaces the cell's own SEI_Modification for "+33abc".
  FVue.GetInfosChamp(QStringLiteral("5"), 4, valeur, solution, &message);
  EXPECT_EQ(valeur, QStringLiteral("+33abc"));
  EXPECT_EQ(solution, SEI_PasDeSolution);
  EXPECT_EQ(message, QStringLiteral("Le champ obligatoire \"CASouNOM~IDetNOM~Nom\" est vide"));
  // Row 3 is index 2, the record whose key is satisfied, so the cell's modification for the long
  // login is what comes back.
  FVue.GetInfosChamp(QStringLiteral("2"), 3, valeur, solution, &message);
  EXPECT_EQ(solution, SEI_Modification);

  // A preview makes no write, and it initialises the import exactly once.
  EXPECT_EQ(FImport->Ecritures, 0);
  EXPECT_EQ(FImport->Initialisations, 1);
}

TEST_F(VisualisationImport, AMalformedLineHasItsRowWithItsReason) {
  for (const char* colonne : {"1", "2", "3"}) FCorresp.Associer(QString::fromUtf8(colonne), nullptr);
  Associer("2", "CASouNOM~IDetNOM~Login");
  Associer("3", "CASouNOM~IDetNOM~Nom");
  // The third line opens a quote that never closes. It still gets a row, numbered 2, with an empty
  // value and the parser's reason as SEI_PasDeSolution. The valid line before it stays OK.
  Previsualiser("cas,login,nom\r\n,lroux,Roux\r\n,\"jdup,Dupont\r\n");
  ASSERT_EQ(FVue.GetNbLignes(), 2);
  QString valeur;
  QString message;
  TypeSolutionErreurImportation solution = SEI_OK;
  FVue.GetInfosChamp(QStringLiteral("2"), 2, valeur, solution, &message);
  EXPECT_EQ(valeur, QString());
  EXPECT_EQ(solution, SEI_PasDeSolution);
  EXPECT_EQ(message, QStringLiteral("guillemet ouvert jusqu'à la fin de la ligne (une valeur entre guillemets ne peut pas "
                                    "contenir de saut de ligne)"));
  FVue.GetInfosChamp(QStringLiteral("2"), 1, valeur, solution, &message);
  EXPECT_EQ(valeur, QStringLiteral("lroux"));
  // Streams the message on failure, so an unexpected complaint is visible.
  EXPECT_EQ(solution, SEI_OK) << message.toStdString();
}

TEST_F(VisualisationImport, TheLimitReadsOneRecordMoreAndAllLinesLiftsIt) {
  FCorresp.Associer(QStringLiteral("1"), FImport->ChercherChampParPath(QStringLiteral("CASouNOM~CAS")));
  // A limit of 2 yields 3 rows: the preview reads one record past the limit.
  FVue.ViewSource()->SetNombreLignesASimuler(2);
  Previsualiser(CsvQuatreLignes);
  EXPECT_EQ(FVue.GetNbLignes(), 3);
  // Closed so the next preview can reopen the buffer read-only.
  FFlux.close();
  // A limit of -1 lifts the bound, so all four records are read.
  FVue.ViewSource()->SetNombreLignesASimuler(-1);
  Previsualiser(CsvQuatreLignes);
  EXPECT_EQ(FVue.GetNbLignes(), 4);
  EXPECT_EQ(FImport->Ecritures, 0);
}

// CASouNOM has no mapped alternative, so exactly one mandatory field is missing. It is named by
// its alternatives joined with " ou ".
TEST_F(VisualisationImport, AMissingMandatoryFieldMakesEveryRecordImpossible) {
  Associer("4", "Ville");
  FCorresp.Associer(QStringLiteral("1"), nullptr);
  Previsualiser(CsvQuatreLignes);
  EXPECT_TRUE(FVue.ErreursCorrespondance());
  EXPECT_EQ(FVue.NombresChampsObligatoiresManquants(), 1);
  EXPECT_EQ(FVue.MsgErreurCorrespondance(), QStringLiteral("\"CASouNOM~CAS ou CASouNOM~IDetNOM\""));
  ASSERT_EQ(FVue.GetNbLignes(), 4);
  // Every record, even in the valid Ville column, reports SEI_ImportImpossible with the "n'est pas
  // spécifié" message, as long as the correspondence is incomplete.
  for (int32_t row = 1; row <= 4; ++row) {
    QString valeur;
    QString message;
    TypeSolutionErreurImportation solution = SEI_OK;
    FVue.GetInfosChamp(QStringLiteral("4"), row, valeur, solution, &message);
    EXPECT_EQ(solution, SEI_ImportImpossible);
    EXPECT_EQ(message, QStringLiteral("Le champ obligatoire \"CASouNOM~CAS ou CASouNOM~IDetNOM\" n'est pas spécifié"));
  }
  EXPECT_EQ(FImport->Ecritures, 0);
}

TEST_F(VisualisationImport, ANewPreviewWithoutRecordAnswersOkAndEmptyTexts) {
  Associer("1", "CASouNOM~CAS");
  Previsualiser(CsvQuatreLignes);
  ASSERT_EQ(FVue.GetNbLignes(), 4);
  // Calling InitSimulation on a filled view empties its rows, columns and order.
  FVue.InitSimulation(&FCorresp);
  EXPECT_EQ(FVue.GetNbLignes(), 0);
  EXPECT_EQ(FVue.GetNbColonnes(), 0);
  EXPECT_FALSE(FVue.AOrdreInfos());
  // The outputs are preset to non-default values to show that GetInfosChamp overwrites them with
  // OK and empty texts when there is no record.
  QString valeur = QStringLiteral("x");
  QString message = QStringLiteral("x");
  TypeSolutionErreurImportation solution = SEI_ImportImpossible;
  FVue.GetInfosChamp(QStringLiteral("1"), 1, valeur, solution, &message);
  EXPECT_EQ(solution, SEI_OK);
  EXPECT_TRUE(valeur.isEmpty());
  EXPECT_TRUE(message.isEmpty());
}

// ---- the message of each validation exception, raised by a stub field

using FabriqueExceptionVisu = std::function<void()>;

// Stub field whose SetFrom calls Lancer, so each case's exception is raised while the preview
// reads the value. Lancer must be set before the run.
class ChampLanceur : public TChampImport {
 public:
  ChampLanceur() : TChampImport(QStringLiteral("Lanceur"), false) {}
  FabriqueExceptionVisu Lancer;
  void SetFrom(const QVariant&, const TOptionsFormatImportExport&, bool) override { Lancer(); }
  QString StrValeur() const override { return QString(); }
};

// Import with a single stub field. Champ is taken before the unique_ptr is moved into AjouterChamp
// and does not own the field.
class ImportLanceur : public TImport {
 public:
  ChampLanceur* Champ = nullptr;
  void InitialiserImport(TCorrespondanceImport&) override {}
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}

 protected:
  friend class TImportExport;
  ImportLanceur() = default;
  void DeclarerChamps() override {
    auto champ = std::make_unique<ChampLanceur>();
    Champ = champ.get();
    AjouterChamp(std::move(champ));
  }
};

// View whose DateDuJour returns a fixed day, so the example date in the date-format message does
// not change from run to run.
class VueDateFixe : public TViewImportSimulation {
 public:
  VueDateFixe() : TViewImportSimulation(tsiTexteAvecSeparateur) {}

 protected:
  QDate DateDuJour() const override { return QDate(2026, 3, 9); }
};

struct MessageAttendu {
  const char* Nom;
  FabriqueExceptionVisu Lancer;
  // Chooses which cell must carry the message: cell 0 for the record, or cell 1 for the only
  // column.
  bool SurLaLigne;  // on the record's own position rather than the cell
  TypeSolutionErreurImportation Solution;
  const char* Message;
};

TEST(VisualisationMessages, EachExceptionClassGivesItsText) {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  using S = TypeSolutionErreurImportation;
  // According to these cases, the mandatory-empty exception, a plain EExceptionImportStatut with
  // SEI_ImportImpossible, and a non-import Exception land on the record. Every other class lands
  // on the cell. The non-import Exception gets SEI_PasDeSolution.
  const MessageAttendu cas[] = {
      {"long", [] { throw EExceptionImportExportChaineTropLongue(SEI_Modification, 3, QStringLiteral("abcde")); }, false,
       SEI_Modification, "La valeur \"abcde\" est trop longue (5 caractères pour 3 caractères maximum)"},
      {"court", [] { throw EExceptionImportExportChaineTropCourte(SEI_AIgnorer, 4, QStringLiteral("ab")); }, false,
       SEI_AIgnorer, "La valeur \"ab\" n'est pas assez longue (2 caractères pour 4 caractères minimum)"},
      {"bornes",
       [] { throw EExceptionImportExportHorsBornes(SEI_PasDeSolution, QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("12")); },
       false, SEI_PasDeSolution,
       "La valeur \"12\" est hors bornes.\r\nElle doit être supérieure ou égale à 1 et inférieure ou égale à 9."},
      {"obligatoire", [] { throw EExceptionImportExportChaineObligatoireVide(SEI_PasDeSolution, QStringLiteral("Lanceur")); },
       true, SEI_PasDeSolution, "Le champ obligatoire \"Lanceur\" est vide"},
      {"vide", [] { throw EExceptionImportExportChaineVide(SEI_ValeurDefaut, QStringLiteral("Lanceur")); }, false,
       SEI_ValeurDefaut, "Le champ est vide et sera remplacé par la valeur par défaut"},
      {"enumere", [] { throw EExceptionImportExportEnumere(SEI_PasDeSolution, {QStringLiteral("A"), QStringLiteral("B")}); },
       false, SEI_PasDeSolution, "La valeur doit appartenir à la liste de valeurs suivantes : \r\n A, B."},
      {"duree", [] { throw EExceptionImportExportDureeIncorrecte(SEI_PasDeSolution, QStringLiteral("1h")); }, false,
       SEI_PasDeSolution,
       "La valeur \"1h\" ne peut être convertie en durée.\r\nExemples corrects : 1.15 pour 75 minutes ou 1,25 pour 75 minutes."},
      {"pas", [] { throw EExceptionImportExportDureeMultiplePasHoraire(SEI_PasDeSolution, QStringLiteral("7"), QStringLiteral("15")); },
       false, SEI_PasDeSolution, "La durée doit être un multiple du pas horaire 15"},
      {"date", [] { throw EExceptionImportExportFormatDate(SEI_PasDeSolution, QStringLiteral("31/02"), QString()); }, false,
       SEI_PasDeSolution, "Le format de date est incorrect.\r\nExemple correct : 09/03/2026"},
      {"entier", [] { throw EExceptionImportExportFormatEntier(SEI_PasDeSolution, QStringLiteral("x1"), QString()); }, false,
       SEI_PasDeSolution, "La valeur \"x1\" n'est pas un nombre entier valide."},
      {"reel", [] { throw EExceptionImportExportFormatDouble(SEI_PasDeSolution, QStringLiteral("x,1"), QString()); }, false,
       SEI_PasDeSolution, "La valeur \"x,1\" n'est pas un nombre réel valide."},
      {"trim", [] { throw EExceptionImportExportTrim(SEI_Modification, QStringLiteral(" ab ")); }, false, SEI_Modification,
       "Les espaces présents au début ou à la fin seront supprimés.\r\n\" ab \" devient \"ab\""},
      {"autre statut", [] { throw EExceptionImportExportCaractereIncorrect(SEI_Modification, QStringLiteral("1a")); }, false,
       SEI_Modification, "Les caractères non numériques de la valeur \"1a\" seront supprimés."},
      {"autre statut sans solution", [] { throw EExceptionImportStatut(SEI_ImportImpossible, QString(), QStringLiteral("Non")); },
       true, SEI_ImportImpossible, "Non"},
      {"étrangère", [] { throw Exception(QStringLiteral("Panne")); }, true, SEI_PasDeSolution, "Panne"},
  };
  for (const MessageAttendu& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Each case builds a fresh import, correspondence, view and stream, so no state passes from
    // one case to the next.
    auto import = TImportExport::Creer<ImportLanceur>();
    import->Champ->Lancer = c.Lancer;
    TCorrespondanceImport corresp(false);
    corresp.Associer(QStringLiteral("1"), import->Champ);
    VueDateFixe vue;
    QBuffer flux;
    // A header "col" followed by one record "v". The column is named "1" by position, which is the
    // name the correspondence maps.
    flux.setData("col\r\nv\r\n");
    flux.open(QIODevice::ReadOnly);
    vue.SetFichier(&flux, QString());
    vue.InitSimulation(&corresp);
    auto source = vue.InitSourceImport(true);
    std::unique_ptr<TCorrespondanceImport> colonnes;
    source->InitialiserCorrespondance(colonnes);
    auto simu = TImportExport::Creer<TImportSimulation>(import.get(), &corresp);
    import->SetEnSimulation(true);
    simu->LancerImportSimulation(*source, vue, vue.HandlerSimulation());
    ASSERT_EQ(vue.GetNbLignes(), 1);
    const auto& ligne = vue.ListInfosVisualisation().front();
    const TypeInfosVisualisationCellule& visee = c.SurLaLigne ? ligne.Cellule(0) : ligne.Cellule(1);
    const TypeInfosVisualisationCellule& autre = c.SurLaLigne ? ligne.Cellule(1) : ligne.Cellule(0);
    // The message must appear on the aimed cell only. The other cell stays SEI_OK, and cell 1
    // keeps the raw value "v" whatever was thrown.
    EXPECT_EQ(visee.Solution, c.Solution);
    EXPECT_EQ(visee.StrMessage, QString::fromUtf8(c.Message));
    EXPECT_EQ(autre.Solution, S(SEI_OK));
    EXPECT_EQ(ligne.Cellule(1).Valeur, QStringLiteral("v"));
  }
}

TEST(VisualisationVue, SourceKindsFiltersAndUserOptions) {
  TViewImportSimulation texte(tsiTexteAvecSeparateur);
  EXPECT_EQ(texte.GetExtensionSource(), QStringLiteral("txt"));
  EXPECT_EQ(texte.GetFiltreSource(),
            QStringLiteral("Fichier texte (*.txt) |*.txt|Fichier CSV (*.csv) |*.csv|Autre format texte |*.*|"));
  // Without a stream set by SetFichier, a text view returns no source.
  EXPECT_EQ(texte.InitSourceImport(true), nullptr);  // no stream
  // An LDAP view has no source view and no file filter, and returns no source.
  TViewImportSimulation ldap(tsiLDAP);
  EXPECT_EQ(ldap.ViewSource(), nullptr);
  EXPECT_TRUE(ldap.GetFiltreSource().isEmpty());
  EXPECT_EQ(ldap.InitSourceImport(true), nullptr);

  // The user import's view; its separator and creation mode must survive EcrireOptions followed by
  // LireOptions on a fresh view.
  TViewImportSimulationUtilisateurs vue;
  ASSERT_NE(vue.ViewSourceTxt(), nullptr);
  vue.ViewSourceTxt()->SetSeparateur(u';');
  vue.GetOptionsFormatOb()->SetModeCreationImport(mciRemplacementTotal);
  TProprietes props;
  vue.EcrireOptions(props);
  TViewImportSimulationUtilisateurs relue;
  relue.LireOptions(props);
  EXPECT_EQ(relue.ViewSourceTxt()->Separateur(), QChar(u';'));
  EXPECT_EQ(relue.GetOptionsFormatOb()->ModeCreationImport(), mciRemplacementTotal);
}

}  // namespace
