// The views of tables, bases, sources and targets: which fields are offered under which labels and
// categories, the export choice and order, and every option key with its default.

#include "aide_import.h"
#include "champs_standard.h"
#include "import_utilisateurs.h"
#include "proprietes.h"
#include "vues_import_export.h"

#include <gtest/gtest.h>

namespace {

// An export of places: Ident, Adresse {Rue, Ville {CP, Nom}}, Tel.
class ExportLieux : public TExport {
 public:
  void InitialiserExport(TCibleExport&) override {}
  bool ProchainTupleExport(TCibleExport&, TCorrespondanceExport&) override { return false; }
  // Keeps Adresse~Rue out of any automatic selection, which is why a view with no saved options
  // chooses three fields.
  QStringList ChampsANePasSelectionnerAutomatiquement() const override { return {QStringLiteral("Adresse~Rue")}; }

 protected:
  friend class TImportExport;
  ExportLieux() = default;
  // Builds a leaf export field; its third argument is the same name as its first.
  static std::unique_ptr<TChampImportExport> Simple(const char* ANom) {
    return std::make_unique<TChampExport>(QString::fromLatin1(ANom), false, QString::fromLatin1(ANom));
  }
  // Declares Ident, Adresse { Rue, Ville { CP, Nom } } and Tel. Nested paths read as
  // "Adresse~Ville~CP".
  void DeclarerChamps() override {
    TListeChampsImportExport ville;
    ville.push_back(Simple("CP"));
    ville.push_back(Simple("Nom"));
    TListeChampsImportExport adresse;
    adresse.push_back(Simple("Rue"));
    adresse.push_back(std::make_unique<TChampExport>(QStringLiteral("Ville"), false, QStringLiteral("Ville"), std::move(ville)));
    AjouterChamp(Simple("Ident"));
    AjouterChamp(std::make_unique<TChampExport>(QStringLiteral("Adresse"), false, QStringLiteral("Adresse"), std::move(adresse)));
    AjouterChamp(Simple("Tel"));
  }
};

// Each entry gives a name, a label and a width. Adresse and Ville (width 0), Tel (no label),
// Inconnu (no such field) and the second Rue (path already offered) are not offered. Only four
// fields remain.
const std::vector<TypeViewImportExportChamp> ChampsLieux = {
    {"Ident", "Identifiant", 10}, {"Adresse", "Adresse", 0}, {"Rue", "Rue", 30},      {"Ville", "Ville", 0},
    {"CP", "Code postal", 5},     {"Nom", "Nom de ville", 20}, {"Tel", "", 10},        {"Inconnu", "X", 5},
    {"Rue", "Rue encore", 30},
};
// Creates a fresh export each time the table needs one.
const TypeClasseTable ClasseLieux = [] { return TImportExport::Creer<ExportLieux>(); };

TEST(ViewImportExportTable, OfferedFieldsLabelsAndCategories) {
  // The category list prefixes labels: Ident's full label becomes "Clé - Identifiant". Tel is not
  // offered, so its "Contact" category never shows.
  TViewImportExportTable vue(QStringLiteral("Lieux"), {{"Ident", "Clé"}, {"Tel", "Contact"}}, ChampsLieux, ClasseLieux);
  // No label, no width, no field, or a path already offered: not offered.
  EXPECT_EQ(vue.ListeChamps(), (QStringList{"Ident", "Adresse~Rue", "Adresse~Ville~CP", "Adresse~Ville~Nom"}));
  // With true, the labels of all ancestors are joined with " - ". With false, only the field's own
  // label is returned.
  EXPECT_EQ(vue.GetLibelleChampParNom(QStringLiteral("Adresse~Ville~CP"), true), QStringLiteral("Adresse - Ville - Code postal"));
  EXPECT_EQ(vue.GetLibelleChampParNom(QStringLiteral("Adresse~Ville~CP"), false), QStringLiteral("Code postal"));
  EXPECT_EQ(vue.GetLibelleChampParPosition(1, true), QStringLiteral("Adresse - Rue"));
  EXPECT_EQ(vue.GetLibelleChampParPosition(0, true), QStringLiteral("Clé - Identifiant"));
  EXPECT_EQ(vue.GetLibelleChampParNom(QStringLiteral("Tel"), true), QString());
  // Position 3 is Adresse~Ville~Nom; its categories are its ancestors' labels, from the outermost
  // in.
  EXPECT_EQ(vue.GetCategoriesChampParPosition(3), (QStringList{"Adresse", "Ville"}));
  EXPECT_EQ(vue.GetPositionChampParNom(QStringLiteral("adresse~rue")), -1);  // exact comparison
  // Any position past the four offered fields gives an empty name.
  EXPECT_EQ(vue.GetNomChampParPosition(9), QString());
  // The form with resource strings takes every record.
  static constexpr TypeChaineRessource Libelle{"VuesEssai", "VuesEssai_Tel", "Téléphone"};
  // The resource-string form offers Tel despite its width of 0.
  vue.AjouterChamps(std::vector<TypeViewImportExportPRS>{{"Tel", &Libelle, 0}});
  EXPECT_EQ(vue.GetLibelleChampParNom(QStringLiteral("Tel"), true), QStringLiteral("Téléphone"));
  // Removes the two last entries, Tel and Adresse~Ville~Nom.
  vue.SupprimerLesDerniersChamps(2);
  EXPECT_EQ(vue.ListeChamps(), (QStringList{"Ident", "Adresse~Rue", "Adresse~Ville~CP"}));
}

TEST(ViewImportExportTable, ExportChoiceAndOrder) {
  TViewImportExportTable vue(QStringLiteral("Lieux"), {}, ChampsLieux, ClasseLieux);
  // The choice order is Nom, Ident, CP. Choosing position 2 twice counts once, and position 7 is
  // ignored. The export order follows the list order, not the choice order: Ident, CP, Nom, so CP
  // is at export position 1.
  vue.SetExportChampParNom(QStringLiteral("Adresse~Ville~Nom"));
  vue.SetExportChampParPosition(0);
  vue.SetExportChampParPosition(2);
  vue.SetExportChampParPosition(2);
  vue.SetExportChampParPosition(7);
  EXPECT_EQ(vue.GetNombreChampsAExporter(), 3);
  EXPECT_EQ(vue.GetNomChampParPositionExport(1), QStringLiteral("Adresse~Ville~CP"));
  // Ident, CP, Nom chosen; CP moves to the front of both lists.
  vue.ExchangeExport(1, 0);
  EXPECT_EQ(vue.GetNomChampParPositionExport(0), QStringLiteral("Adresse~Ville~CP"));
  EXPECT_EQ(vue.ListeChamps(), (QStringList{"Adresse~Ville~CP", "Ident", "Adresse~Rue", "Adresse~Ville~Nom"}));
  // Exchanging list positions 0 and 3 reorders the export list too: Nom becomes export position 0.
  vue.Exchange(0, 3);
  EXPECT_EQ(vue.ListeChamps(), (QStringList{"Adresse~Ville~Nom", "Ident", "Adresse~Rue", "Adresse~Ville~CP"}));
  EXPECT_EQ(vue.GetPositionExportParNom(QStringLiteral("Adresse~Ville~Nom")), 0);
  // The correspondence is rooted at the table name and gives one column per chosen field, in
  // export order, using the leaf names.
  const std::unique_ptr<TCorrespondanceExport> corresp = vue.CreerCorrespondanceExport();
  ASSERT_TRUE(corresp);
  EXPECT_EQ(corresp->NomRacine(), QStringLiteral("Lieux"));
  QStringList colonnes;
  TChampExport* champ = nullptr;
  QString colonne;
  while (corresp->GetNextNomColonne(champ, colonne)) colonnes.append(colonne);
  EXPECT_EQ(colonnes, (QStringList{"Nom", "Ident", "CP"}));
  // After Nom is unchosen, SetChoixTousSauf chooses Rue, CP and Nom, so three fields;
  // SetChoixTous(false) then clears all of them.
  vue.SetNotExportChampParPositionExport(0);
  vue.SetChoixTousSauf({QStringLiteral("Ident")});
  EXPECT_EQ(vue.GetNombreChampsAExporter(), 3);
  vue.SetChoixTous(false);
  EXPECT_EQ(vue.GetNombreChampsAExporter(), 0);
}

ORB_CHAINE_RESSOURCE(VuesEssai_Lieux, "VuesEssai", "VuesEssai_Lieux", "Lieux");
ORB_CHAINE_RESSOURCE(VuesEssai_Ident, "VuesEssai", "VuesEssai_Ident", "Identifiant");
ORB_CHAINE_RESSOURCE(VuesEssai_Rue, "VuesEssai", "VuesEssai_Rue", "Rue");
ORB_CHAINE_RESSOURCE(VuesEssai_CP, "VuesEssai", "VuesEssai_CP", "Code postal");
ORB_CHAINE_RESSOURCE(VuesEssai_Nom, "VuesEssai", "VuesEssai_Nom", "Nom de ville");

// View with two tables; the second has no label, no file name and no fields.
class VueExportLieux : public TViewExportBase {
 protected:
  friend class TViewImportExportBase;
  VueExportLieux() = default;
  void DeclarerTables() override {
    DeclarerTable(QStringLiteral("Lieux"), &VuesEssai_Lieux, QStringLiteral("lieux.txt"),
                  {{"Ident", &VuesEssai_Ident, 10}, {"Rue", &VuesEssai_Rue, 30}, {"CP", &VuesEssai_CP, 5},
                   {"Nom", &VuesEssai_Nom, 20}},
                  ClasseLieux);
    DeclarerTable(QStringLiteral("Autres"), nullptr, QString(), {}, ClasseLieux);
  }
};

TEST(ViewExportBase, OptionsKeepOrderAndChoice) {
  auto vue = TViewImportExportBase::Creer<VueExportLieux>();
  EXPECT_EQ(vue->GetNombreTables(), 2);
  // No table is active until SetTableActive is called.
  EXPECT_EQ(vue->PositionCourante(), -1);
  EXPECT_EQ(vue->GetPositionParNomRefTable(QStringLiteral("Autres")), 1);
  // An unknown table name gives position 0.
  EXPECT_EQ(vue->GetPositionParNomRefTable(QStringLiteral("Personne")), 0);
  EXPECT_EQ(vue->GetLibelleTableParPosition(1), QString());
  // An out-of-range position leaves no active table.
  vue->SetTableActive(5);
  EXPECT_EQ(vue->Table(), nullptr);
  vue->SetTableActive(0);
  ASSERT_NE(vue->Table(), nullptr);
  // The test expects false to give a tuple count of 10 and true to give -1.
  vue->SetNombreDeLignes(false);
  EXPECT_EQ(static_cast<TExport*>(vue->Table())->NombreTuple(), 10);
  vue->SetNombreDeLignes(true);
  EXPECT_EQ(static_cast<TExport*>(vue->Table())->NombreTuple(), -1);

  // Nothing saved: every field but the excluded one, and the empty-format flag.
  vue->LireOptions(TProprietes());
  EXPECT_TRUE(vue->FormatTableVide());
  EXPECT_EQ(vue->ViewTable()->GetNombreChampsAExporter(), 3);
  EXPECT_EQ(vue->ViewTable()->GetPositionExportParNom(QStringLiteral("Adresse~Rue")), -1);

  // Saved positions are put back by exchanges; one beyond the count leaves its field in place.
  TProprietes arbre;
  arbre.Ajouter(QStringLiteral("Lieux.DernierFichier"), TypeValeurProp(QStringLiteral("/tmp/l.txt")));
  arbre.Ajouter(QStringLiteral("Lieux.Ident"), TypeValeurProp(int32_t(4)));
  arbre.Ajouter(QStringLiteral("Lieux.Adresse~Rue"), TypeValeurProp(int32_t(99)));
  arbre.Ajouter(QStringLiteral("Lieux.Adresse~Ville~Nom"), TypeValeurProp(int32_t(1)));
  arbre.Ajouter(QStringLiteral("Lieux.Exporter_Ident"), TypeValeurProp(true));
  arbre.Ajouter(QStringLiteral("Lieux.Exporter_Adresse~Ville~Nom"), TypeValeurProp(true));
  vue->LireOptions(arbre);
  EXPECT_FALSE(vue->FormatTableVide());
  EXPECT_EQ(vue->GetNomFichierTableCourante(), QStringLiteral("/tmp/l.txt"));
  EXPECT_EQ(vue->ViewTable()->ListeChamps(), (QStringList{"Adresse~Ville~Nom", "Adresse~Rue", "Adresse~Ville~CP", "Ident"}));
  EXPECT_EQ(vue->ViewTable()->GetNomChampParPositionExport(0), QStringLiteral("Adresse~Ville~Nom"));
  EXPECT_EQ(vue->ViewTable()->GetNomChampParPositionExport(1), QStringLiteral("Ident"));

  // Written and read back by a fresh view: the same order and choice.
  TProprietes ecrit;
  vue->EcrireOptions(ecrit);
  // Writing twice replaces the keys, so Rue's stored 1-based position is still 2.
  vue->EcrireOptions(ecrit);  // replaced, not added twice
  EXPECT_EQ(ecrit.Get(QStringLiteral("Lieux.Adresse~Rue"), int32_t(0)), 2);
  EXPECT_FALSE(ecrit.Get(QStringLiteral("Lieux.Exporter_Adresse~Rue"), true));
  // A fresh view reading what was written gets the same order and the same two chosen fields.
  auto relue = TViewImportExportBase::Creer<VueExportLieux>();
  relue->SetTableActive(0);
  relue->LireOptions(ecrit);
  EXPECT_EQ(relue->ViewTable()->ListeChamps(), vue->ViewTable()->ListeChamps());
  EXPECT_EQ(relue->ViewTable()->GetNombreChampsAExporter(), 2);
}

// Import view with a single users table, built with the users' resource labels and a factory for
// TImportUtilisateurs.
class VueImportEssai : public TViewImportBase {
 protected:
  friend class TViewImportExportBase;
  VueImportEssai() = default;
  void DeclarerTables() override {
    DeclarerTable(QStringLiteral("Users"), &SupImportBaseUtilisateurs_RS_LibTableUtilisateurs, QString(),
                  {{"Nom", &SupImportUtilisateurs_RS_LibNomUser, 255}, {"Login", &SupImportUtilisateurs_RS_LibLogin, 255}},
                  [] { return TImportExport::Creer<TImportUtilisateurs>(); });
  }
};

TEST(ViewImportBase, TheLastFileComesBackAlsoAsAColumnWithoutField) {
  auto vue = TViewImportExportBase::Creer<VueImportEssai>();
  vue->SetTableActive(0);
  TChampImportExport* nom = vue->Table()->ChercherChampParNomRef(QStringLiteral("Nom"));
  TCorrespondanceImport corresp(true);
  corresp.Associer(QStringLiteral("1"), nom);
  vue->ViewTable()->SetNomFichier(QStringLiteral("/tmp/u.csv"));
  TProprietes arbre;
  // The last file is stored under "Users.DernierFichier", and each mapped column under
  // "Users.<column>" with its field's reference name.
  vue->EcrireOptions(arbre, &corresp);
  EXPECT_EQ(arbre.Get(QStringLiteral("Users.DernierFichier"), QString()), QStringLiteral("/tmp/u.csv"));
  EXPECT_EQ(arbre.Get(QStringLiteral("Users.1"), QString()), QStringLiteral("Nom"));

  auto relue = TViewImportExportBase::Creer<VueImportEssai>();
  relue->SetTableActive(0);
  TCorrespondanceImport lue(true);
  // Reading back gives two source columns. "DernierFichier" comes back as a column with no field,
  // and "1" maps to the Nom field of the new table.
  relue->LireOptions(arbre, &lue);
  EXPECT_EQ(relue->GetNomFichierTableCourante(), QStringLiteral("/tmp/u.csv"));
  EXPECT_EQ(lue.NbChampsSources(), 2);
  EXPECT_EQ(lue.GetAssocie(QStringLiteral("DernierFichier")), nullptr);
  EXPECT_EQ(lue.GetAssocie(QStringLiteral("1")), relue->Table()->ChercherChampParNomRef(QStringLiteral("Nom")));
  // Saving what was read keeps the file name (the column of the same name does not replace it).
  TProprietes encore;
  relue->EcrireOptions(encore, &lue);
  EXPECT_EQ(encore.Get(QStringLiteral("Users.DernierFichier"), QString()), QStringLiteral("/tmp/u.csv"));
  // A tree without the table's sub-tree empties the correspondence.
  relue->LireOptions(TProprietes(), &lue);
  EXPECT_EQ(lue.NbChampsSources(), 0);
}

// Minimal concrete target view, needed because InitCibleExport must be overridden; it returns no
// target.
class CibleVue : public TViewExportCible {
 public:
  std::unique_ptr<TCibleExport> InitCibleExport(QIODevice*, TViewImportExportTable*, bool) override { return nullptr; }
};

TEST(VuesSourceEtCible, DefaultsAndOptionKeys) {
  TViewSourceImportTxt source;
  EXPECT_EQ(source.Separateur(), QChar(u','));
  EXPECT_TRUE(source.AvecEntete());
  EXPECT_EQ(source.NePasImporterXPremieresLignes(), 1);
  EXPECT_EQ(source.NombreLignesASimuler(), 10);
  EXPECT_FALSE(source.MasquerChampsIgnores());
  EXPECT_EQ(source.PositionDuChamp(QStringLiteral("1")), -1);

  // A fresh text view separates with ","; reading options without "SEPARATEUR" gives a tab.
  LireOptionsVisualisation(TProprietes(), source);
  EXPECT_EQ(source.Separateur(), QChar(u'\t'));
  EXPECT_EQ(source.NombreLignesASimuler(), 10);
  source.SetSeparateur(u';');
  source.SetNePasImporterXPremieresLignes(3);
  source.SetAvecEntete(false);
  source.SetNombreLignesASimuler(-1);
  source.SetMasquerChampsIgnores(true);
  TProprietes visualisation;
  // Written twice yet holding five keys: the keys are replaced, not duplicated.
  EcrireOptionsVisualisation(visualisation, source);
  EcrireOptionsVisualisation(visualisation, source);
  EXPECT_EQ(visualisation.NbProprietes(), 5);
  TViewSourceImportTxt sourceRelue;
  LireOptionsVisualisation(visualisation, sourceRelue);
  EXPECT_EQ(sourceRelue.Separateur(), QChar(u';'));
  EXPECT_EQ(sourceRelue.NePasImporterXPremieresLignes(), 3);
  EXPECT_FALSE(sourceRelue.AvecEntete());
  EXPECT_EQ(sourceRelue.NombreLignesASimuler(), -1);
  EXPECT_TRUE(sourceRelue.MasquerChampsIgnores());
  // Another kind of source view keeps only the two common keys.
  TViewImportSource autre;
  TProprietes communes;
  // A plain source view writes only the two common keys; TOUTVOIR is stored as false.
  EcrireOptionsVisualisation(communes, autre);
  EXPECT_EQ(communes.NbProprietes(), 2);
  EXPECT_FALSE(communes.Get(QStringLiteral("TOUTVOIR"), true));

  CibleVue cible;
  // A fresh target separates with ";", exports text with a separator, and encodes as Unicode.
  // Reading empty options switches it to a tab with a header.
  EXPECT_EQ(cible.Separateur(), QChar(u';'));
  EXPECT_EQ(cible.FormatExport(), tceTexteAvecSeparateur);
  EXPECT_EQ(cible.Encodage(), TEF_Unicode);
  cible.LireOptions(TProprietes());
  EXPECT_EQ(cible.Separateur(), QChar(u'\t'));
  EXPECT_TRUE(cible.AvecEntete());
  TProprietes hors;
  // Out-of-range values for TYPECIBLE (6) and ENCODAGE (-1) leave the format and encoding
  // unchanged, while AVECENTETE false is applied.
  hors.Ajouter(QStringLiteral("TYPECIBLE"), TypeValeurProp(int32_t(6)));
  hors.Ajouter(QStringLiteral("ENCODAGE"), TypeValeurProp(int32_t(-1)));
  hors.Ajouter(QStringLiteral("AVECENTETE"), TypeValeurProp(false));
  cible.LireOptions(hors);
  EXPECT_EQ(cible.FormatExport(), tceTexteAvecSeparateur);
  EXPECT_EQ(cible.Encodage(), TEF_Unicode);
  EXPECT_FALSE(cible.AvecEntete());
  cible.SetFormatExport(tceXML);
  cible.SetEncodage(TEF_ANSI);
  cible.SetSeparateur(u'|');
  // Writes four keys into a tree that already holds three, replacing them; a fresh target then
  // reads back the format, encoding and separator.
  cible.EcrireOptions(hors);
  EXPECT_EQ(hors.NbProprietes(), 4);
  CibleVue relue;
  relue.LireOptions(hors);
  EXPECT_EQ(relue.FormatExport(), tceXML);
  EXPECT_EQ(relue.Encodage(), TEF_ANSI);
  EXPECT_EQ(relue.Separateur(), QChar(u'|'));
}

}  // namespace
