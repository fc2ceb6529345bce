// The mapping grid's model over the users table and a small delimited text: header texts per
// mapping state, cells with their style and hint, a field chosen from the menu mapped in both
// correspondences, a second column taking a field that allows one column only, "Champ ignoré",
// the missing count, the menu's flags, and the column widths.

#include "import_utilisateurs.h"
#include "modele_grille_import.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const TypeElementMenuChamps* ElementGrille(const std::vector<TypeElementMenuChamps>& AMenu, const QString& ANomRef) {
  for (const TypeElementMenuChamps& e : AMenu) {
    if (e.NomRef == ANomRef && !ANomRef.isEmpty()) return &e;
    if (const TypeElementMenuChamps* trouve = ElementGrille(e.Enfants, ANomRef)) return trouve;
  }
  return nullptr;
}

TEST(ModeleGrilleImport, HeadersCellsMenuAndMappings) {
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  auto* import = dynamic_cast<TImport*>(base->Table());
  ASSERT_NE(import, nullptr);
  TViewImportExportTable* table = base->ViewTable();
  const QString pathNom = import->GetPathChampParNomRef(QStringLiteral("Nom"));
  const QString pathLogin = import->GetPathChampParNomRef(QStringLiteral("Login"));
  const QString pathFixe = import->GetPathChampParNomRef(QStringLiteral("Fixe"));

  QBuffer flux;
  flux.setData("Dupont,jdupont,01 02\r\nMartin,,0102\r\n");
  flux.open(QIODevice::ReadOnly);
  TViewImportSimulationUtilisateurs vue;
  vue.SetFichier(&flux, QStringLiteral("u.csv"));
  vue.ViewSourceTxt()->SetAvecEntete(false);
  TCorrespondanceImport reference(false);
  reference.Associer(QStringLiteral("1"), import->ChercherChampParPath(pathNom));
  reference.Associer(QStringLiteral("2"), import->ChercherChampParPath(pathLogin));

  TModeleGrilleImport modele;
  int notifications = 0;
  modele.SetSurChangement([&notifications] { ++notifications; });
  modele.InitialiserSourceTexte(&vue, table, import, &reference, true);
  ASSERT_NE(modele.GetCorrespondance(), nullptr);
  EXPECT_EQ(modele.Colonnes(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(modele.NbLignes(), 2);
  EXPECT_EQ(modele.TexteEntete(0, 0), QStringLiteral("* ") + table->GetLibelleChampParNom(pathNom, true));
  EXPECT_EQ(modele.TexteEntete(2, 0), QStringLiteral("Champ ignoré"));
  EXPECT_TRUE(modele.StyleCellule(2, 1).Inactive);
  EXPECT_EQ(modele.MessageManquants(), QString());
  // Martin has no login: the record cannot be imported, shown on its cells.
  EXPECT_EQ(modele.TexteCellule(1, 2), QStringLiteral("<vide>"));
  const TypeStyleCelluleGrille rejet = modele.StyleCellule(0, 2);
  EXPECT_TRUE(rejet.Rouge && rejet.Gras && !rejet.Italique);
  EXPECT_TRUE(modele.Indication(0, 2).startsWith(QStringLiteral("Cette ligne ne sera pas importée !\r\n")));
  EXPECT_EQ(modele.Indication(0, 1), QString());

  // A field chosen for column 3: both correspondences, a rerun, one notification.
  modele.ChoisirChamp(2, pathFixe);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(reference.GetAssocie(QStringLiteral("3")), import->ChercherChampParPath(pathFixe));
  EXPECT_EQ(modele.GetCorrespondance()->GetAssocie(QStringLiteral("3")), import->ChercherChampParPath(pathFixe));
  EXPECT_EQ(modele.TexteCellule(2, 1), QStringLiteral("01 02"));
  const TypeStyleCelluleGrille modifie = modele.StyleCellule(2, 1);
  EXPECT_TRUE(modifie.Rouge && modifie.Italique && !modifie.Gras && !modifie.Inactive);
  EXPECT_TRUE(modele.Indication(2, 1).startsWith(QStringLiteral("Ce champ sera modifié !\r\n")));
  EXPECT_TRUE(modele.EtatElement(*ElementGrille(modele.Menu(), pathFixe)).Surligne);

  // Fixe allows one column: given to column 1, it leaves column 3; then "Champ ignoré" unmaps.
  modele.ChoisirChamp(0, pathFixe);
  EXPECT_EQ(modele.TexteEntete(2, 0), QStringLiteral("Champ ignoré"));
  EXPECT_EQ(modele.TexteEntete(0, 0), table->GetLibelleChampParNom(pathFixe, true));
  EXPECT_EQ(reference.GetAssocie(QStringLiteral("1")), import->ChercherChampParPath(pathFixe));
  modele.ChoisirChamp(0, QString());
  EXPECT_EQ(reference.GetAssocie(QStringLiteral("1")), nullptr);
  EXPECT_TRUE(modele.StyleCellule(0, 1).Inactive);
  EXPECT_EQ(notifications, 3);
  // Nom is no longer mapped: the key is missing, and the menu says so.
  EXPECT_EQ(modele.MessageManquants(), QStringLiteral("1 champ(s) manquant(s)."));
  // The key is named by its alternatives, the second one (which has no label of its own) by the
  // fields it needs: no message names an empty field.
  const QString cle = QStringLiteral("\"Identifiant CAS ou Identifiant de connexion et Nom d'utilisateur\"");
  EXPECT_EQ(vue.MsgErreurCorrespondance(), cle);
  EXPECT_EQ(modele.Indication(1, 1),
            QStringLiteral("Import impossible\r\nLe champ obligatoire ") + cle + QStringLiteral(" n'est pas spécifié"));
  const TypeEtatElementMenu nom = modele.EtatElement(*ElementGrille(modele.Menu(), pathNom));
  EXPECT_TRUE(nom.Texte.startsWith(QStringLiteral("* ")));
  EXPECT_TRUE(nom.Rouge);
  EXPECT_FALSE(nom.Surligne);
  EXPECT_EQ(modele.EtatElement(modele.Menu().at(0)).Texte, QStringLiteral("  Champ ignoré"));
  EXPECT_TRUE(modele.Menu().at(1).EstSeparateur);
  const TypeEtatElementMenu fixe = modele.EtatElement(*ElementGrille(modele.Menu(), pathFixe));
  EXPECT_EQ(fixe.Texte, QStringLiteral("  ") + table->GetLibelleChampParNom(pathFixe, false));
  EXPECT_FALSE(fixe.Rouge);

  // Widths: header + 50 or value + 15, capped, then kept.
  const auto mesure = [](const QString& ATexte) { return int32_t(ATexte.size() * 7); };
  // "Champ ignoré" (12 signs) + 50 beats "Dupont" or "Martin" (6 signs) + 15.
  const int32_t attendue = 12 * 7 + 50;
  EXPECT_EQ(modele.LargeurColonne(0, mesure, 1000), attendue);
  EXPECT_EQ(modele.LargeurColonne(0, [](const QString&) { return 0; }, 1000), attendue);
  EXPECT_EQ(modele.LargeurColonne(1, mesure, 120), 20);
  EXPECT_FALSE(import->EnSimulation());
}

// A buffer that counts the bytes read from it: each reading of the whole text is one decoding.
class FluxCompte : public QBuffer {
 public:
  qint64 Lus = 0;

 protected:
  qint64 readData(char* AOctets, qint64 ATaille) override {
    const qint64 lus = QBuffer::readData(AOctets, ATaille);
    if (lus > 0) Lus += lus;
    return lus;
  }
};

TEST(ModeleGrilleImport, TheFileIsDecodedOnceWhileOnlyTheViewsOptionsChange) {
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  auto* import = dynamic_cast<TImport*>(base->Table());
  ASSERT_NE(import, nullptr);
  QByteArray texte = "Nom;Prenom;Login\n";
  for (int i = 0; i < 2000; ++i) texte += QStringLiteral("Nom%1;Prénom%1;login%1\n").arg(i).toUtf8();
  FluxCompte flux;
  flux.setData(texte);
  flux.open(QIODevice::ReadOnly);
  const auto decodages = [&] { return double(flux.Lus) / double(texte.size()); };
  TViewImportSimulationUtilisateurs vue;
  TCorrespondanceImport reference(false);
  TModeleGrilleImport modele;
  // What the window does at each change of option: the file given again, the preview rebuilt
  // with a new source.
  const auto changer = [&](const std::function<void()>& AChangement) {
    AChangement();
    vue.SetFichier(&flux, QString());
    modele.InitialiserSourceTexte(&vue, base->ViewTable(), import, &reference, true);
  };
  changer([] {});
  EXPECT_EQ(decodages(), 1.0);
  EXPECT_EQ(modele.Colonnes().size(), 1);  // the separator of a new view is ","
  changer([&] { vue.ViewSourceTxt()->SetSeparateur(u';'); });
  EXPECT_EQ(modele.Colonnes().size(), 3);
  EXPECT_EQ(modele.TexteCellule(2, 1), QStringLiteral("login0"));
  changer([&] { vue.ViewSourceTxt()->SetNePasImporterXPremieresLignes(3); });
  EXPECT_EQ(modele.TexteCellule(2, 1), QStringLiteral("login2"));
  changer([&] { vue.ViewSourceTxt()->SetNombreLignesASimuler(-1); });
  EXPECT_EQ(modele.NbLignes(), 1998);
  modele.ChoisirChamp(2, import->GetPathChampParNomRef(QStringLiteral("Login")));
  EXPECT_EQ(decodages(), 1.0);

  // Another file is decoded, once too (without header lines: its only line is a record).
  vue.ViewSourceTxt()->SetAvecEntete(false);
  FluxCompte autre;
  const QByteArray petit = "a;b;c\n";
  autre.setData(petit);
  autre.open(QIODevice::ReadOnly);
  vue.SetFichier(&autre, QString());
  modele.InitialiserSourceTexte(&vue, base->ViewTable(), import, &reference, true);
  modele.InitialiserSourceTexte(&vue, base->ViewTable(), import, &reference, true);
  EXPECT_EQ(autre.Lus, petit.size());
  EXPECT_EQ(modele.TexteCellule(0, 1), QStringLiteral("a"));

  // A file changed behind its stream is read again.
  QTemporaryDir dossier;
  QFile fichier(dossier.filePath(QStringLiteral("liste.csv")));
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
  fichier.write("x;y\n");
  fichier.close();
  QFile lu(fichier.fileName());
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  vue.SetFichier(&lu, QString());
  modele.InitialiserSourceTexte(&vue, base->ViewTable(), import, &reference, true);
  EXPECT_EQ(modele.TexteCellule(0, 1), QStringLiteral("x"));
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
  fichier.write("zz;y\nu;v\n");
  fichier.close();
  modele.InitialiserSourceTexte(&vue, base->ViewTable(), import, &reference, true);
  EXPECT_EQ(modele.TexteCellule(0, 1), QStringLiteral("zz"));
  vue.ViewSource()->SetSource(nullptr);
}

TEST(ModeleGrilleImport, WithoutCorrespondanceNothingIsShown) {
  TViewImportSimulationUtilisateurs vue;  // no file: no source
  TModeleGrilleImport modele;
  modele.InitialiserSourceTexte(&vue, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(modele.GetCorrespondance(), nullptr);
  EXPECT_TRUE(modele.Colonnes().isEmpty());
  EXPECT_EQ(modele.NbLignes(), 0);
  EXPECT_EQ(modele.TexteEntete(0, 0), QString());
  EXPECT_EQ(modele.MessageManquants(), QString());
  ASSERT_EQ(modele.Menu().size(), 2u);
}

}  // namespace

#include "source_ldap.h"

namespace {

struct CasSelection {
  const char* Nom;
  std::vector<int32_t> Clics;  // -1: the header
  const char* Coches;          // one digit per row
  const char* Image;
};

TEST(ModeleSelectionChamps, TicksGroupsAndHeaderImage) {
  const CasSelection cas[] = {
      {"as filled", {}, "01011", "CocheGriseAvecCadre"},
      {"the last unticked attribute", {2}, "11111", "CocheVerteAvecCadre"},
      {"header", {-1}, "11111", "CocheVerteAvecCadre"},
      {"header twice", {-1, -1}, "00000", "CocheVideAvecCadre"},
      {"an unticked group", {0}, "11111", "CocheVerteAvecCadre"},
      {"a ticked group", {3}, "01000", "CocheGriseAvecCadre"},
      {"an attribute unticked", {1}, "00011", "CocheGriseAvecCadre"},
      {"out of range", {9}, "01011", "CocheGriseAvecCadre"},
  };
  for (const CasSelection& c : cas) {
    SCOPED_TRACE(c.Nom);
    TSourceImportLDAP source(QString(), QString(), QStringLiteral("LDAP://srv/"), QString(), QString());
    source.AjouterTableChamps(QStringLiteral("A"), QStringLiteral("a1"));
    source.AjouterTableChamps(QStringLiteral("A"), QStringLiteral("a2"));
    source.AjouterTableChamps(QStringLiteral("B"), QStringLiteral("b1"));
    source.SetListeChamps({QStringLiteral("a1"), QStringLiteral("b1")});
    TCorrespondanceImport reference(false);
    TModeleSelectionChamps modele;
    modele.Remplir(tsiLDAP, source, &reference);
    for (int32_t clic : c.Clics) {
      if (clic < 0) modele.CliquerEntete();
      else modele.CliquerLigne(clic);
    }
    QString coches;
    for (const TypeChampAffiche& l : modele.Lignes()) coches += l.Selectionne ? u'1' : u'0';
    EXPECT_EQ(coches, QString::fromUtf8(c.Coches));
    EXPECT_EQ(modele.ImageEntete(), QString::fromUtf8(c.Image));
    EXPECT_FALSE(modele.Lignes().at(1).EstImporte);  // the reference maps nothing
    modele.Valider(source);
    QStringList attendues;
    const QStringList noms{"", "a1", "a2", "", "b1"};
    for (int i = 0; i < 5; ++i)
      if (c.Coches[i] == '1' && !noms.at(i).isEmpty()) attendues << noms.at(i);
    EXPECT_EQ(source.GetListeChamps(), attendues);
  }
}

}  // namespace
