// The field tree and the correspondences: the mandatory and dependency rules on the users' key
// tree (CASouNOM = CAS or (Login and Nom)), the lookups, the association rules, the persistence in
// a property tree, the wrapping of foreign exceptions, and the export correspondence's walk.

#include "aide_import.h"
#include "champs_standard.h"
#include "correspondances.h"
#include "import_utilisateurs.h"
#include "proprietes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString PathCAS = QStringLiteral("CASouNOM~CAS");
const QString PathLogin = QStringLiteral("CASouNOM~IDetNOM~Login");
const QString PathNom = QStringLiteral("CASouNOM~IDetNOM~Nom");

// Each test gets a fresh users' import made through TImportExport::Creer, so values set on its
// fields by one test never reach another.
class ArbreChamps : public ::testing::Test {
 protected:
  ArbreChamps() : FImport(TImportExport::Creer<TImportUtilisateurs>()) {}
  // The cast holds only for paths that name a TChampImportString; the three key paths above are
  // the ones used with it and with SetVal.
  TChampImportString* Champ(const QString& APath) { return static_cast<TChampImportString*>(FImport->ChercherChampParPath(APath)); }
  TChampImportExport* Racine() { return FImport->GetChamp(0); }
  // InitialiserChamps runs first so that each case of the loops below starts from the state it
  // gives, and then only the three keys are set.
  void Valeurs(const QString& ACas, const QString& ALogin, const QString& ANom) {
    FImport->InitialiserChamps();
    Champ(PathCAS)->SetVal(ACas);
    Champ(PathLogin)->SetVal(ALogin);
    Champ(PathNom)->SetVal(ANom);
  }
  std::unique_ptr<TImportUtilisateurs> FImport;
};

// The tree of the users' import: 9 fields counted by GetNbChamps and 11 with sub-fields, as
// asserted, with lookups by reference name, by path and by sub-path.
TEST_F(ArbreChamps, TheDeclaredTreeHasItsPathsCountsAndOrder) {
  ASSERT_EQ(FImport->GetNbChamps(), 9);
  EXPECT_EQ(FImport->GetNbChampsEtSousChamps(), 11);
  EXPECT_EQ(Racine()->GetNbChamps(), 3);
  EXPECT_EQ(FImport->GetPathChampParNomRef(QStringLiteral("nom")), PathNom);
  EXPECT_EQ(FImport->GetPathChampParNomRef(QString()), QString());
  EXPECT_EQ(FImport->GetPathChampParNomRef(QStringLiteral("Inconnu")), QString());
  // The path lookup ignores case: the lower-case "casounom~idetnom" finds the IDetNOM composite.
  EXPECT_EQ(FImport->ChercherChampParPath(QStringLiteral("casounom~idetnom")), Racine()->GetSousChamp(QStringLiteral("IDetNOM")));
  // An empty sub-path names the field itself; a space also separates the parts of a sub-path, and
  // a part may stand between double quotes.
  EXPECT_EQ(Racine()->GetSousChamp(QString()), Racine());
  EXPECT_EQ(Racine()->GetSousChamp(QStringLiteral("IDetNOM Login")), Champ(PathLogin));
  EXPECT_EQ(Racine()->GetSousChamp(QStringLiteral("\"IDetNOM\"~Nom")), Champ(PathNom));
  // A part that is missing, at any depth, gives null rather than the nearest field found.
  EXPECT_EQ(Racine()->GetSousChamp(QStringLiteral("IDetNOM~Prenom")), nullptr);
  EXPECT_EQ(FImport->ChercherChampParPath(QStringLiteral("Autre~Nom")), nullptr);
  // Depth first, in declaration order.
  QStringList simples;
  // MoveNext must come before Current, hence the loop's form; the walk yields only the simple
  // fields, so neither CASouNOM nor IDetNOM appears in the list.
  for (auto it = Racine()->GetIterateur(); it->MoveNext();) simples.append(it->Current()->GetPath());
  EXPECT_EQ(simples, (QStringList{PathCAS, PathLogin, PathNom}));
}

TEST_F(ArbreChamps, SubFieldsHaveOneOwnerAndTheirParent) {
  auto composite = std::make_unique<TChampImportExport>(QStringLiteral("Groupe"), false);
  auto enfant = std::make_unique<TChampImportString>(QStringLiteral("A"), true);
  TChampImportExport* a = enfant.get();
  composite->AddSousChamp(std::move(enfant));
  EXPECT_TRUE(composite->EstComposite());
  EXPECT_EQ(a->PereComposite(), composite.get());
  // A field owned by a composite cannot be handed to another one.
  TListeChampsImportExport detaches = composite->DetacherSousChamp();
  EXPECT_FALSE(composite->EstComposite());
  EXPECT_EQ(composite->GetNbChamps(), 1);
  ASSERT_EQ(detaches.size(), 1u);
  EXPECT_EQ(detaches[0]->PereComposite(), nullptr);
  // Giving the detached list to a constructor makes the new field their parent, so the raw pointer
  // a, kept from before the moves, now has autre as parent.
  auto autre = std::make_unique<TChampImportExport>(QStringLiteral("Autre"), false, std::move(detaches));
  EXPECT_EQ(a->PereComposite(), autre.get());
  // Handing over the whole composite keeps one owner per field.
  TListeChampsImportExport un;
  un.push_back(std::move(autre));
  // The path is built from the parents upward, so nesting autre under racine after the fact
  // lengthens A's path to three names.
  TChampImportExport racine(QStringLiteral("Racine"), true, std::move(un));
  EXPECT_EQ(a->GetPath(), QStringLiteral("Racine~Autre~A"));
}

// Which keys are present -> the mandatory rule's result and reports.
TEST_F(ArbreChamps, MandatoryRuleOnTheKeyTree) {
  // One case per set of key values: the expected answer of the root's rule and the paths of the
  // fields that report CodeObligationNonSatisfaite.
  struct Cas {
    const char* Nom;
    QString Cas, Login, Nom_;
    bool Valide;
    std::vector<QString> Emetteurs;  // paths of the code-1 senders
  };
  const std::vector<Cas> cas = {
      {"CAS seul", "c1", "", "", true, {}},
      {"login et nom", "", "L", "N", true, {}},
      {"login seul", "", "L", "", false, {QStringLiteral("CASouNOM")}},
      {"rien", "", "", "", false, {QStringLiteral("CASouNOM")}},
  };
  for (const Cas& c : cas) {
    Valeurs(c.Cas, c.Login, c.Nom_);
    JournalHandlerEssai journal;
    // Login without Nom fails just like no key at all, with a single report sent by CASouNOM
    // itself and carrying record number 0.
    EXPECT_EQ(Racine()->ObligationsValeursValidees(journal.Handler()), c.Valide) << c.Nom;
    ASSERT_EQ(journal.Evenements.size(), c.Emetteurs.size()) << c.Nom;
    for (size_t i = 0; i < c.Emetteurs.size(); ++i) {
      EXPECT_EQ(journal.Evenements[i].Code, CodeObligationNonSatisfaite);
      EXPECT_EQ(static_cast<const TChampImportExport*>(journal.Evenements[i].Emetteur)->GetPath(), c.Emetteurs[i]);
      EXPECT_EQ(journal.Evenements[i].Numero, 0);
    }
  }
  // A group reports each missing member: IDetNOM under an optional parent-less judgement.
  Valeurs(QString(), QString(), QString());
  JournalHandlerEssai journal;
  // Asked of IDetNOM directly, each empty member reports for itself, in declaration order: Login,
  // then Nom.
  EXPECT_FALSE(Racine()->GetSousChamp(QStringLiteral("IDetNOM"))->ObligationsValeursValidees(journal.Handler()));
  ASSERT_EQ(journal.Evenements.size(), 2u);
  EXPECT_EQ(journal.Evenements[0].Emetteur, Champ(PathLogin));
  EXPECT_EQ(journal.Evenements[1].Emetteur, Champ(PathNom));
}

TEST_F(ArbreChamps, DependencyCheckReportsTheMissingComplementaryFields) {
  // "Login" alone: code 2 for its composite, code 2 with the growing list for CASouNOM, then 1.
  Valeurs(QString(), QStringLiteral("L"), QString());
  JournalHandlerEssai journal;
  // The trace for Login alone with number 7: at IDetNOM the complementary list holds Nom; at
  // CASouNOM it grows to Nom, CAS, Nom (the repeat is kept); then the obligation fails. Every
  // report has Login as sender and number 7.
  EXPECT_FALSE(Champ(PathLogin)->VerificationDependances(journal.Handler(), 7));
  const std::vector<EvenementImportEssai> attendus = {
      {CodeChampsComplementaires, Champ(PathLogin), QString(), 7, {PathNom}},
      {CodeChampsComplementaires, Champ(PathLogin), QString(), 7, {PathNom, PathCAS, PathNom}},
      {CodeObligationNonSatisfaite, Champ(PathLogin), QString(), 7, {}},
  };
  EXPECT_EQ(journal.Evenements, attendus);

  // "CAS" empty with nothing else: code 3 (the alternatives of CASouNOM are all empty).
  journal.Evenements.clear();
  EXPECT_FALSE(Champ(PathCAS)->VerificationDependances(journal.Handler(), 2));
  ASSERT_FALSE(journal.Evenements.empty());
  // Only the first and last codes are checked here; the reports between them are left free.
  EXPECT_EQ(journal.Evenements.front().Code, CodeChampObligatoireVide);
  EXPECT_EQ(journal.Evenements.back().Code, CodeObligationNonSatisfaite);

  // A complete pair: nothing to say, for either member.
  Valeurs(QString(), QStringLiteral("L"), QStringLiteral("N"));
  journal.Evenements.clear();
  EXPECT_TRUE(Champ(PathLogin)->VerificationDependances(journal.Handler(), 1));
  EXPECT_TRUE(Champ(PathNom)->VerificationDependances(journal.Handler(), 1));
  EXPECT_TRUE(journal.Evenements.empty());
  // A top-level field depends on nothing.
  EXPECT_TRUE(FImport->ChercherChampParPath(QStringLiteral("Mail"))->VerificationDependances(journal.Handler(), 1));
}

// Which fields are associated with columns decides both the validation's answer and what
// ChampEstManquant reports. With nothing associated, all four are missing, the IDetNOM composite
// included. With CAS alone, none is missing, since one alternative of CASouNOM is enough.
TEST_F(ArbreChamps, CorrespondenceStatesDecideWhatIsRequiredAndMissing) {
  TChampImportExport* idEtNom = Racine()->GetSousChamp(QStringLiteral("IDetNOM"));
  struct Cas {
    const char* Nom;
    std::vector<TChampImportExport*> Associes;
    bool Valide;
    std::vector<TChampImportExport*> Manquants;
  };
  const std::vector<Cas> cas = {
      {"rien", {}, false, {Champ(PathCAS), idEtNom, Champ(PathLogin), Champ(PathNom)}},
      {"CAS", {Champ(PathCAS)}, true, {}},
      {"login seul", {Champ(PathLogin)}, false, {Champ(PathNom)}},
      {"login et nom", {Champ(PathLogin), Champ(PathNom)}, true, {}},
  };
  for (const Cas& c : cas) {
    TCorrespondanceImport corresp(true);
    int colonne = 0;
    // The columns are named "1", "2", ... in order of association; their names play no part in the
    // validation.
    for (TChampImportExport* champ : c.Associes) corresp.Associer(QString::number(++colonne), champ);
    JournalHandlerEssai journal;
    EXPECT_EQ(FImport->ValiderCorrespondance(corresp, journal.Handler()), c.Valide) << c.Nom;
    if (!c.Valide) {
      ASSERT_FALSE(journal.Evenements.empty()) << c.Nom;
      // On failure, the last report is CodeCorrespondanceIncomplete, sent by the correspondence
      // itself, and exactly one such report comes however many fields are missing.
      EXPECT_EQ(journal.Evenements.back().Code, CodeCorrespondanceIncomplete);
      EXPECT_EQ(journal.Evenements.back().Emetteur, &corresp);
      EXPECT_EQ(std::count_if(journal.Evenements.begin(), journal.Evenements.end(),
                              [](const EvenementImportEssai& e) { return e.Code == CodeCorrespondanceIncomplete; }),
                1);
    } else {
      EXPECT_TRUE(journal.Evenements.empty()) << c.Nom;
    }
    // Without handler: the same answer and no report.
    EXPECT_EQ(FImport->ValiderCorrespondance(corresp, TypeHandlerImportExport()), c.Valide) << c.Nom;
    std::vector<TChampImportExport*> manquants;
    // The fields are tested in the same fixed order as in the cases, so the comparison of vectors
    // also checks the order.
    for (TChampImportExport* champ : std::vector<TChampImportExport*>{Champ(PathCAS), idEtNom, Champ(PathLogin), Champ(PathNom)})
      if (corresp.ChampEstManquant(champ)) manquants.push_back(champ);
    EXPECT_EQ(manquants, c.Manquants) << c.Nom;
  }
}

TEST_F(ArbreChamps, AssociationPersistenceAndWrapping) {
  TCorrespondanceImport corresp(false);
  corresp.Associer(QStringLiteral("b"), Champ(PathNom));
  corresp.Associer(QStringLiteral("A"), Champ(PathLogin));
  corresp.Associer(QStringLiteral("c"), nullptr);
  // Sorted without case, not in column order.
  EXPECT_EQ(corresp.GetChampSource(0), QStringLiteral("A"));
  EXPECT_EQ(corresp.GetChampSource(2), QStringLiteral("c"));
  EXPECT_EQ(corresp.GetChampSource(3), QString());
  EXPECT_EQ(corresp.NbChampsAssocies(), 2);
  // A second column for "Nom" takes it from the first, which stays without field.
  corresp.Associer(QStringLiteral("C"), Champ(PathNom));
  EXPECT_EQ(corresp.NbChampsSources(), 3);
  EXPECT_EQ(corresp.NbChampsAssocies(), 2);
  EXPECT_EQ(corresp.GetAssocie(QStringLiteral("b")), nullptr);
  EXPECT_EQ(corresp.ChampSourceOf(Champ(PathNom)), QStringLiteral("c"));
  corresp.ChangerChampSource(QStringLiteral("c"), QStringLiteral("Z"));
  // A rename keeps the association, and the lookup with "z" shows that GetAssocie also ignores
  // case.
  EXPECT_EQ(corresp.GetAssocie(QStringLiteral("z")), Champ(PathNom));

  TProprietes arbre;
  corresp.Sauvegarder(arbre);
  // Sauvegarder writes one entry per column, keyed by the column name, with the field's name as
  // value. The unassociated b is written with an empty value rather than left out, since the
  // default "?" is not returned.
  EXPECT_EQ(arbre.Get(QStringLiteral("A"), QString()), QStringLiteral("Login"));
  EXPECT_EQ(arbre.Get(QStringLiteral("b"), QStringLiteral("?")), QString());
  arbre.Ajouter(QStringLiteral("Inconnu"), TypeValeurProp(QStringLiteral("PasUnChamp")));
  arbre.Ajouter(QStringLiteral("Nombre"), TypeValeurProp(int32_t(3)));
  TCorrespondanceImport relue(true);
  relue.Associer(QStringLiteral("vieux"), Champ(PathCAS));
  // Loading replaces the columns already there ("vieux" is gone) and takes each text entry as a
  // column. "Inconnu" names no field and stays unassociated; the integer "Nombre" is not taken,
  // leaving 4 columns.
  FImport->ChargerCorrespondance(relue, arbre);
  EXPECT_EQ(relue.NbChampsSources(), 4);  // A, b, Inconnu, Z; "Nombre" is not a text
  EXPECT_EQ(relue.GetAssocie(QStringLiteral("Z")), Champ(PathNom));
  EXPECT_EQ(relue.GetAssocie(QStringLiteral("Inconnu")), nullptr);
  EXPECT_EQ(relue.GetAssocie(QStringLiteral("vieux")), nullptr);

  // A validation exception passes; a foreign one is wrapped under the column.
  class ChampQuiEchoue : public TChampImport {
   public:
    using TChampImport::TChampImport;
    // A standard exception, outside the import family, to see how NotifierDonneeImport wraps a
    // foreign failure.
    void SetFrom(const QVariant&, const TOptionsFormatImportExport&, bool) override { throw std::runtime_error("panne"); }
    QString StrValeur() const override { return QString(); }
  } echoue(QStringLiteral("X"), false);
  TCorrespondanceImport c2(false);
  c2.Associer(QStringLiteral("col"), &echoue);
  c2.Associer(QStringLiteral("nom"), Champ(PathNom));
  const TOptionsFormatImportExport format;
  try {
    c2.NotifierDonneeImport(QStringLiteral("col"), format, QStringLiteral("v"));
    FAIL();
  } catch (const EWrappeurExceptionChampImportExport& e) {
    // The wrapper carries the column's name and the foreign exception's message.
    EXPECT_EQ(e.ChampSource(), QStringLiteral("col"));
    EXPECT_EQ(e.Message(), QStringLiteral("panne"));
  }
  // The leading space sent to Nom raises EExceptionImportExportTrim unwrapped. A column unknown to
  // the correspondence gives false and no exception.
  EXPECT_THROW(c2.NotifierDonneeImport(QStringLiteral("nom"), format, QStringLiteral(" x")), EExceptionImportExportTrim);
  EXPECT_FALSE(c2.NotifierDonneeImport(QStringLiteral("absente"), format, QStringLiteral("v")));
}

// An export field that gives its name, or fails.
class ChampExportEssai : public TChampExport {
 public:
  // The column name is the field's name followed by "_col", so the walk's output shows which field
  // gave each column.
  ChampExportEssai(const QString& ANom, bool ARemplacable = false, TListeChampsImportExport ASous = {})
      : TChampExport(ANom, false, ANom + QStringLiteral("_col"), std::move(ASous)), FRemplacable(ARemplacable) {}
  bool EstCompositeRemplacable() const override { return FRemplacable; }
  void Initialiser(const TOptionsFormatImportExport& AFormat) override {
    // This counts the calls that reach the field, so a test can see how often the tree's
    // initialisation passes through a sub-field.
    ++Initialisations;
    TChampExport::Initialiser(AFormat);
  }
  void GetAs(QVariant& AVal, const TOptionsFormatImportExport&) override {
    // When Echec is set, the read fails with a foreign exception; otherwise the value is the
    // field's name.
    if (Echec) throw std::runtime_error("lecture impossible");
    AVal = Nom();
  }
  bool FRemplacable;
  bool Echec = false;
  int Initialisations = 0;
};

TEST_F(ArbreChamps, ColumnsEnteredAtOnceAsOneByOne) {
  // Every column entered in one sort ends as the same calls of Associer one after the other would
  // leave it: names kept as first written, sorted without case, a field that may be associated
  // once left only where it was given last.
  TChampImportExport* nom = Champ(PathNom);
  TChampImportExport* login = Champ(PathLogin);
  TChampImportExport* cas = Champ(PathCAS);
  struct Cas {
    std::vector<std::pair<QString, TChampImportExport*>> Avant;
    QStringList Noms;
    std::vector<TChampImportExport*> Champs;
  };
  // 300 names given in descending order, a larger batch than the other cases.
  QStringList beaucoup;
  for (int i = 300; i >= 1; --i) beaucoup << QString::number(i);
  // A list of fields may be shorter than its names, and the names past its end get null. In the
  // second case, B merges into b and takes login in place of nom, and a merges into A and takes
  // cas, just as successive calls of Associer would leave them.
  const std::vector<Cas> cas_ = {
      {{}, {"3", "1", "2", "10"}, {}},
      {{}, {"b", "A", "B", "a"}, {nom, nullptr, login, cas}},
      {{{"x", nom}, {"Y", nullptr}}, {"y", "z", "X"}, {nom, login, nullptr}},
      {{{"x", nom}}, {"w"}, {nom}},
      {{}, {"é", "e", "E", "f"}, {cas, nullptr, cas}},
      {{}, beaucoup, {}},
  };
  for (const Cas& c : cas_) {
    SCOPED_TRACE(c.Noms.join(u',').left(40).toStdString());
    TCorrespondanceImport un(true);
    TCorrespondanceImport tous(true);
    for (const auto& [n, champ] : c.Avant) {
      un.Associer(n, champ);
      tous.Associer(n, champ);
    }
    for (qsizetype i = 0; i < c.Noms.size(); ++i)
      un.Associer(c.Noms[i], size_t(i) < c.Champs.size() ? c.Champs[size_t(i)] : nullptr);
    // AjouterColonnes takes all the names at once, with a pointer to the fields they are given.
    tous.AjouterColonnes(c.Noms, &c.Champs);
    ASSERT_EQ(tous.NbChampsSources(), un.NbChampsSources());
    for (int32_t i = 0; i < un.NbChampsSources(); ++i) {
      // Both the name and the field are compared at every index, so case merges and fields taken
      // from another column must agree too.
      EXPECT_EQ(tous.GetChampSource(i), un.GetChampSource(i)) << i;
      EXPECT_EQ(tous.GetAssocie(i), un.GetAssocie(i)) << i;
    }
  }
}

TEST(CorrespondanceExport, TheLastReplaceableCompositeGivesWayToItsSubFieldsInPlace) {
  TListeChampsImportExport sous;
  sous.push_back(std::make_unique<ChampExportEssai>(QStringLiteral("S1")));
  sous.push_back(std::make_unique<ChampExportEssai>(QStringLiteral("S2")));
  ChampExportEssai composite(QStringLiteral("C"), true, std::move(sous));
  ChampExportEssai a(QStringLiteral("A")), b(QStringLiteral("B"));
  TCorrespondanceExport corresp(QStringLiteral("Racine"));
  corresp.AjouterChampAExporter(&composite);
  corresp.AjouterChampAExporter(&a);
  corresp.AjouterChampAExporter(&b);
  // Adding a field that is already present moves it to the end, which is why B comes before A in
  // the expected columns.
  corresp.AjouterChampAExporter(&a);  // moved last
  // A null field adds no column: the expected list has none for it.
  corresp.AjouterChampAExporter(nullptr);
  TOptionsFormatImportExport format;
  // With tfelUneParColonne set before InitialiserArbre, the replaceable composite C yields its
  // place to S1 and S2 where it stood.
  format.SetOptionListe(tfelUneParColonne);
  corresp.InitialiserArbre(format);
  QStringList colonnes;
  TChampExport* champ = nullptr;
  QString colonne;
  corresp.InitialiserParcoursArbre();
  while (corresp.GetNextNomColonne(champ, colonne)) colonnes.append(colonne);
  EXPECT_EQ(colonnes, (QStringList{"S1_col", "S2_col", "B_col", "A_col"}));
  EXPECT_EQ(static_cast<ChampExportEssai*>(composite.GetSousChamp(QStringLiteral("S1")))->Initialisations, 2);

  // Values: a failing field is wrapped and the cursor stays on it.
  b.Echec = true;
  corresp.InitialiserParcoursArbre();
  QVariant valeur;
  ASSERT_TRUE(corresp.GetNextDonneeExport(format, champ, valeur));
  // The first two reads are S1 and S2; the third reaches B, which fails. Once Echec is cleared,
  // the next read gives B's value, so the failure did not move the cursor past it.
  ASSERT_TRUE(corresp.GetNextDonneeExport(format, champ, valeur));
  EXPECT_THROW(corresp.GetNextDonneeExport(format, champ, valeur), EWrappeurExceptionChampImportExport);
  b.Echec = false;
  ASSERT_TRUE(corresp.GetNextDonneeExport(format, champ, valeur));
  EXPECT_EQ(valeur.toString(), QStringLiteral("B"));

  // A column without field.
  TCorrespondanceExport vide(QStringLiteral("R"));
  // A column associated with null makes GetNextDonneeExport raise EChampExportVide, whose message
  // quotes the column's name.
  vide.AssocierChamp(QStringLiteral("Orpheline"), nullptr);
  try {
    vide.GetNextDonneeExport(format, champ, valeur);
    FAIL();
  } catch (const EChampExportVide& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("*DEBUG* Champ d'export vide : \"Orpheline\""));
  }
}

}  // namespace
