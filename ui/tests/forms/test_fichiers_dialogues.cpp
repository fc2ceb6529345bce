// File and folder dialogs: saving under a name or into a folder over a temporary folder with the
// answers scripted (the folder made for the dialog removed when the user saved elsewhere, and only
// when empty; the local folder when the asked one cannot be made; cancel), the extension taken off
// only when the name ends with it, the folder choice with its trailing separator and the current
// directory left alone unless asked; and Qt's own dialog shown offscreen with its OK caption and its
// check boxes.

#include "fichiers_dialogues.h"
#include "traductions_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Answers the dialogs from a script and keeps what each was asked.
class ExecuteurScripte : public IExecuteurDialogueFichier {
 public:
  // Each request is recorded before it is answered, so a test can check what the dialog was asked
  // even when no answer is scripted. Answers are used once each, in order. With none left, a
  // default answer is returned, which the cases below treat as a cancel.
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget*) override {
    Demandes.push_back(ADemande);
    if (Reponses.empty()) return {};
    auto r = Reponses.front();
    Reponses.pop_front();
    return r(ADemande);
  }
  std::vector<TypeDemandeDialogueFichier> Demandes;
  std::deque<std::function<TypeReponseDialogueFichier(const TypeDemandeDialogueFichier&)>> Reponses;
};

// Builds an accepted answer that names the single path AFichier and leaves its last part empty.
TypeReponseDialogueFichier Choix(const QString& AFichier) { return {true, {AFichier}, {}}; }

// Each test gets a fresh temporary folder and installs the scripted executor as the dialogs'
// executor. These are static settings shared by every call, so TearDown clears the executor, the
// local root and the folder opener, and puts the current directory back; otherwise one test would
// leak into the next.
class FichiersDialogues : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FExecuteur = std::make_shared<ExecuteurScripte>();
    TVmDialogueFichiers::DefinirExecuteur(FExecuteur);
    // Putting the local files root inside the temporary folder makes the fallback folder
    // predictable. When the asked folder cannot be made, the dialog opens in documents/zip, as the
    // "dossier impossible" case expects.
    TVmDialogueFichiers::DefinirRacineFichiersLocaux(Chemin("documents"));
    // Saved because ChoisirRepertoire may change the process's current directory, and that must be
    // undone after each test.
    FRepertoireCourant = QDir::currentPath();
  }
  void TearDown() override {
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    TVmDialogueFichiers::DefinirRacineFichiersLocaux({});
    TVmDialogueFichiers::DefinirOuvreurRepertoire({});
    QDir::setCurrent(FRepertoireCourant);
  }
  QString Chemin(const QString& ANom) const { return FDossier.filePath(ANom); }
  QTemporaryDir FDossier;
  std::shared_ptr<ExecuteurScripte> FExecuteur;
  QString FRepertoireCourant;
};

TEST_F(FichiersDialogues, EnregistrerSousDansUnDossierAFaire) {
  // A regular file in the way: a folder under it cannot be made.
  QFile bloquant(Chemin("fichier"));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs")));
  // Retire names a folder that must be gone after the call, because it was made for the dialog.
  // Garde names one that must survive it. An empty value skips that check.
  struct Cas {
    const char* Nom;
    QString Repertoire;          // asked
    QString RepertoireDialogue;  // the dialog's initial folder
    std::function<TypeReponseDialogueFichier(const TypeDemandeDialogueFichier&)> Reponse;
    bool Resultat;
    QString RepertoireFinal;
    QString FichierFinal;
    QString Retire;  // the folder made and removed again
    QString Garde;   // a folder that must still be there
  };
  const QString ailleurs = Chemin("ailleurs");
  const QString neuf = Chemin("neuf");
  const QString local = Chemin("documents/zip");
  // The cases are traced with "base" and ".zip". A chosen "base.zip" comes back as "base", and
  // "base.ZIP" too, so the extension is matched regardless of case. "rapport.txt" keeps its name
  // because it does not end in .zip. On cancel the call returns false, the folder comes back empty
  // and the name stays "base". The made folder neuf is removed unless the choice lies in it or it
  // holds a file.
  const std::vector<Cas> cas = {
      {"ailleurs", neuf, neuf + "/", [&](const auto&) { return Choix(ailleurs + "/base.zip"); }, true, ailleurs,
       ailleurs + "/base", neuf, {}},
      {"dans le dossier fait", neuf, neuf + "/", [&](const auto&) { return Choix(neuf + "/base.ZIP"); }, true, neuf,
       neuf + "/base", {}, neuf},
      {"nom sans l'extension", neuf, neuf + "/", [&](const auto&) { return Choix(ailleurs + "/rapport.txt"); }, true,
       ailleurs, ailleurs + "/rapport.txt", neuf, {}},
      {"dossier impossible", Chemin("fichier/sous"), local + "/",
       [&](const auto&) { return Choix(ailleurs + "/base.zip"); }, true, ailleurs, ailleurs + "/base", local, {}},
      {"abandon", neuf, neuf + "/", [](const auto&) { return TypeReponseDialogueFichier{}; }, false, {}, "base", neuf,
       {}},
      {"dossier fait et rempli", neuf, neuf + "/",
       [&](const auto&) {
         // The file is created inside neuf while the dialog is open, so neuf is no longer empty
         // when the call tidies up and must be kept. The QFile closes when it goes out of scope at
         // return.
         QFile f(neuf + "/garde.txt");
         f.open(QIODevice::WriteOnly);
         return Choix(ailleurs + "/base.zip");
       },
       true, ailleurs, ailleurs + "/base", {}, neuf},
  };
  for (const Cas& c : cas) {
    // Each case starts with neuf absent, so the call has to make it for the dialog.
    QDir(neuf).removeRecursively();
    FExecuteur->Demandes.clear();
    // Demandes is cleared, so the size check below counts only this call's dialogs.
    FExecuteur->Reponses = {c.Reponse};
    QString repertoire = c.Repertoire;
    QString fichier = QStringLiteral("base");
    EXPECT_EQ(TVmDialogueFichiers::EnregistrerLeFichierSous(repertoire, fichier, ".zip", "zip", true), c.Resultat)
        << c.Nom;
    EXPECT_EQ(repertoire, c.RepertoireFinal) << c.Nom;
    EXPECT_EQ(fichier, c.FichierFinal) << c.Nom;
    // Exactly one dialog per call, even in the fallback case: the local folder replaces the
    // impossible one before the dialog opens, not after.
    ASSERT_EQ(FExecuteur->Demandes.size(), 1u) << c.Nom;
    const TypeDemandeDialogueFichier& d = FExecuteur->Demandes.front();
    // The dialog's initial folder carries a trailing separator, for example temp/neuf/.
    EXPECT_EQ(d.RepertoireInitial, c.RepertoireDialogue) << c.Nom;
    // The title and the "name|pattern" filter are both built from the type "zip" and the extension
    // ".zip".
    EXPECT_EQ(d.Titre, QStringLiteral("Enregistrer les fichiers *.zip sous :")) << c.Nom;
    EXPECT_EQ(d.Filtre, QStringLiteral("Fichiers zip|*.zip")) << c.Nom;
    EXPECT_EQ(d.ExtensionParDefaut, QStringLiteral("zip")) << c.Nom;
    EXPECT_EQ(d.Options, ofHideReadOnly | ofEnableSizing | ofOverwritePrompt) << c.Nom;
    EXPECT_EQ(d.FichierInitial, QStringLiteral("base")) << c.Nom;
    if (!c.Retire.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(c.Retire)) << c.Nom;
    }
    if (!c.Garde.isEmpty()) {
      EXPECT_TRUE(QFileInfo(c.Garde).isDir()) << c.Nom;
    }
  }
  // The failed attempt to make fichier/sous must not touch the file that blocked it.
  EXPECT_TRUE(QFileInfo::exists(Chemin("fichier")));
}

// Saving into a folder: the asked folder neuf is made for the dialog, and removed again because
// the user picked another.
TEST_F(FichiersDialogues, EnregistrerDansUnDossier) {
  const QString neuf = Chemin("neuf");
  const QString choisi = Chemin("choisi");
  ASSERT_TRUE(QDir().mkpath(choisi));
  FExecuteur->Reponses = {[&](const auto&) { return Choix(choisi + "/"); }};
  QString repertoire = neuf;
  ASSERT_TRUE(TVmDialogueFichiers::EnregistrerLesFichiersDans(repertoire, "zip", false));
  // The chosen folder comes back without the trailing separator the dialog answered with.
  EXPECT_EQ(repertoire, choisi);
  EXPECT_FALSE(QFileInfo::exists(neuf));  // made for the dialog, not chosen
  const TypeDemandeDialogueFichier& d = FExecuteur->Demandes.front();
  EXPECT_EQ(d.Type, TypeDemandeDialogueFichier::Genre::Repertoire);
  EXPECT_EQ(d.Titre, QStringLiteral("Enregistrer dans"));
  EXPECT_EQ(d.LibelleOK, QStringLiteral("Valider"));
  EXPECT_EQ(d.RepertoireInitial, neuf);
  // This call leaves the current directory alone; only ChoisirRepertoire with its refresh flag
  // changes it.
  EXPECT_EQ(QDir::currentPath(), FRepertoireCourant);
  // Cancelled: the folder as it was.
  repertoire = neuf;
  // Unlike EnregistrerLeFichierSous, which empties the folder on cancel, a cancel here leaves the
  // variable as passed. The folder made for the dialog still goes.
  EXPECT_FALSE(TVmDialogueFichiers::EnregistrerLesFichiersDans(repertoire, "zip", false));
  EXPECT_EQ(repertoire, neuf);
  EXPECT_FALSE(QFileInfo::exists(neuf));
}

// A folder made for a dialog is made with its missing parents; what was made, and only that, goes
// again when the user chose elsewhere (a made folder holding the choice stays, with its parents).
TEST_F(FichiersDialogues, DossiersFaitsRetiresAvecLeursParents) {
  ASSERT_TRUE(QDir().mkpath(Chemin("existant")));
  ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs")));
  struct Cas {
    const char* Nom;
    QString Repertoire;  // asked
    QString Choix;       // the file chosen
    QStringList Partis;
    QStringList Restes;
  };
  // For "sous un dossier existant", only existant/a is listed as gone: it is the highest folder
  // the call made, and b goes with it. For "le choix dans un parent fait", only neuf/a/b goes,
  // because neuf/a holds the chosen file.
  const std::vector<Cas> cas = {
      {"tous les parents", Chemin("neuf/a/b"), Chemin("ailleurs/base.zip"),
       {Chemin("neuf"), Chemin("neuf/a"), Chemin("neuf/a/b")}, {Chemin("ailleurs")}},
      {"sous un dossier existant", Chemin("existant/a/b"), Chemin("ailleurs/base.zip"),
       {Chemin("existant/a")}, {Chemin("existant")}},
      {"le choix dans un parent fait", Chemin("neuf/a/b"), Chemin("neuf/a/base.zip"),
       {Chemin("neuf/a/b")}, {Chemin("neuf"), Chemin("neuf/a")}},
      {"abandon", Chemin("neuf/a/b"), {}, {Chemin("neuf")}, {}},
  };
  for (const Cas& c : cas) {
    QDir(Chemin("neuf")).removeRecursively();
    // The lambda captures the loop's c by reference. It is called within this iteration, so it
    // sees the current case.
    FExecuteur->Reponses = {[&](const auto&) {
      return c.Choix.isEmpty() ? TypeReponseDialogueFichier{} : Choix(c.Choix);
    }};
    QString repertoire = c.Repertoire;
    QString fichier = QStringLiteral("base");
    EXPECT_EQ(TVmDialogueFichiers::EnregistrerLeFichierSous(repertoire, fichier, ".zip", "zip", false),
              !c.Choix.isEmpty())
        << c.Nom;
    for (const QString& d : c.Partis) EXPECT_FALSE(QFileInfo::exists(d)) << c.Nom << " " << d.toStdString();
    for (const QString& d : c.Restes) EXPECT_TRUE(QFileInfo(d).isDir()) << c.Nom << " " << d.toStdString();
  }
  // Into a folder: the same.
  FExecuteur->Reponses = {[&](const auto&) { return Choix(Chemin("ailleurs/")); }};
  QString repertoire = Chemin("neuf/a/b");
  EXPECT_TRUE(TVmDialogueFichiers::EnregistrerLesFichiersDans(repertoire, "zip", false));
  EXPECT_FALSE(QFileInfo::exists(Chemin("neuf")));
  // The type's local folder, tried in place of a folder that cannot be made, leaves nothing of its
  // parents either.
  TVmDialogueFichiers::DefinirRacineFichiersLocaux(Chemin("documents/profond"));
  QFile bloquant(Chemin("fichier"));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  FExecuteur->Reponses = {[&](const auto&) { return Choix(Chemin("ailleurs/base.zip")); }};
  repertoire = Chemin("fichier/sous");
  QString fichier = QStringLiteral("base");
  EXPECT_TRUE(TVmDialogueFichiers::EnregistrerLeFichierSous(repertoire, fichier, ".zip", "zip", false));
  // The fallback opens the dialog in the root joined with the type name, with a trailing
  // separator.
  EXPECT_EQ(FExecuteur->Demandes.back().RepertoireInitial, Chemin("documents/profond/zip") + "/");
  EXPECT_FALSE(QFileInfo::exists(Chemin("documents")));
}

TEST_F(FichiersDialogues, ChoixDuDossierEtRepertoireCourant) {
  // An absolute path is used, so it compares equal to QDir::currentPath() below.
  const QString choisi = QDir(Chemin("choisi")).absolutePath();
  ASSERT_TRUE(QDir().mkpath(choisi));
  for (bool actualiser : {false, true}) {
    // Resetting the current directory on each pass means the false pass is compared against the
    // original directory, not against what the true pass left.
    QDir::setCurrent(FRepertoireCourant);
    FExecuteur->Reponses = {[&](const auto&) { return Choix(choisi); }};
    QString chemin = Chemin("");
    ASSERT_TRUE(TVmDialogueFichiers::ChoisirRepertoire(chemin, "Titre", actualiser, nullptr, "Choisir"));
    // The chosen folder comes back with a trailing separator added.
    EXPECT_EQ(chemin, choisi + "/");
    // The current directory becomes the chosen folder only when actualiser is true.
    EXPECT_EQ(QDir::currentPath() == choisi, actualiser);
  }
  FExecuteur->Reponses = {[](const auto&) { return TypeReponseDialogueFichier{}; }};
  QString inchange = QStringLiteral("/x");
  // On cancel the call returns false and the path stays as passed.
  EXPECT_FALSE(TVmDialogueFichiers::ChoisirRepertoire(inchange, "Titre", true, nullptr, "Choisir"));
  EXPECT_EQ(inchange, QStringLiteral("/x"));
}

TEST_F(FichiersDialogues, ExtensionsCasesEtFichiers) {
  FExecuteur->Reponses = {[](const auto&) { return Choix("/t/a.zip"); }};
  QString nom;
  // The default extension is passed as ".zip" and reaches the dialog as "zip", without the dot.
  ASSERT_TRUE(TVmDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Zip|*.zip", nullptr, 0, "Créer", "T", "/t", ".zip"));
  EXPECT_EQ(nom, QStringLiteral("/t/a.zip"));
  EXPECT_EQ(FExecuteur->Demandes.back().ExtensionParDefaut, QStringLiteral("zip"));
  EXPECT_EQ(FExecuteur->Demandes.back().LibelleOK, QStringLiteral("Créer"));

  // Check boxes: ANombre + 1 of them, five states at most passed in, every state back.
  FExecuteur->Reponses = {[](const TypeDemandeDialogueFichier& d) {
    TypeReponseDialogueFichier r = Choix("/t/b.zip");
    for (int i = 0; i < d.NombreCases; ++i) r.Coches << (i % 2 == 0);
    return r;
  }};
  QList<bool> coches = {true, true, true, true, true, true, true};
  const QStringList libelles = {"a", "b", "c", "d", "e", "f", "g"};
  // Asking for 6 gives 7 boxes (ANombre + 1). Of the 7 states given, only the first 5 go into the
  // request. All 7 come back, overwriting coches with the alternating pattern.
  ASSERT_TRUE(TVmDialogueFichiers::ChoisirFichierPourSauvegardeAvecBoitesACocher(nom, "Zip|*.zip", nullptr, 0, "T", "/t",
                                                                                 6, coches, libelles, "Options", "zip"));
  const TypeDemandeDialogueFichier& d = FExecuteur->Demandes.back();
  EXPECT_EQ(d.NombreCases, 7);
  EXPECT_EQ(d.Coches.size(), 5);
  EXPECT_EQ(d.LibellesCases, libelles);
  EXPECT_EQ(d.TitreGroupe, QStringLiteral("Options"));
  EXPECT_EQ(coches, (QList<bool>{true, false, true, false, true, false, true}));
  FExecuteur->Reponses = {[](const auto&) { return Choix("/t/c"); }};
  coches.clear();
  // Asking for 40 would give 41 boxes, but the request carries 10, so the count is capped there.
  // An empty coches is accepted.
  TVmDialogueFichiers::ChoisirFichierPourSauvegardeAvecBoitesACocher(nom, "", nullptr, 0, "", "", 40, coches, {}, "", "");
  EXPECT_EQ(FExecuteur->Demandes.back().NombreCases, 10);

  // Deleting.
  EXPECT_FALSE(TVmDialogueFichiers::SupprimerFichierExistant(Chemin("absent")));
  QFile f(Chemin("present"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(TVmDialogueFichiers::SupprimerFichierExistant(Chemin("present")));
  EXPECT_FALSE(QFileInfo::exists(Chemin("present")));
  EXPECT_FALSE(TVmDialogueFichiers::SupprimerFichierExistant(FDossier.path()));  // a folder is not a file

  QString ouvert;
  // Replacing the folder opener records the path instead of launching a file browser. The comma
  // expression stores the path, then returns true.
  TVmDialogueFichiers::DefinirOuvreurRepertoire([&](const QString& r) { return ouvert = r, true; });
  TVmDialogueFichiers::OuvertureExplorateur(FDossier.path());
  EXPECT_EQ(ouvert, FDossier.path());
}

TEST_F(FichiersDialogues, FiltresEnFiltresQt) {
  // Each "name|patterns" pair becomes one Qt filter "name (patterns)". The ";" between patterns
  // becomes a space. An empty string gives no filter at all.
  EXPECT_EQ(TExecuteurDialogueFichierQt::FiltresQt("Images|*.png;*.bmp|Tous|*.*"),
            (QStringList{"Images (*.png *.bmp)", "Tous (*.*)"}));
  EXPECT_TRUE(TExecuteurDialogueFichierQt::FiltresQt("").isEmpty());
  // Each filter shows its patterns once, whether its name already shows them or not.
  struct Cas {
    const char* Filtre;
    const char* Attendu;
  };
  const Cas cas[] = {
      {"Fichier texte (*.txt)|*.txt", "Fichier texte (*.txt)"},
      {"Fichiers (*.txt;*.csv)|*.txt;*.csv", "Fichiers (*.txt;*.csv)"},
      {"Fichiers (*.CSV, *.txt)|*.txt;*.csv", "Fichiers (*.CSV, *.txt)"},
      // A name showing other patterns than those the filter takes shows the real ones.
      {"Fichiers texte (*.txt)|*.txt;*.csv", "Fichiers texte (*.txt *.csv)"},
      // Parentheses that hold no pattern are the name's own.
      {"Export (séparateur ;)|*.csv", "Export (séparateur ;) (*.csv)"},
      {"Formats d'import (*.xml)|*.xml", "Formats d'import (*.xml)"},
  };
  // In each case the single filter must come out exactly as expected; the filter text is streamed
  // into the failure message.
  for (const Cas& c : cas)
    EXPECT_EQ(TExecuteurDialogueFichierQt::FiltresQt(QString::fromUtf8(c.Filtre)), QStringList{QString::fromUtf8(c.Attendu)})
        << c.Filtre;
}

// Qt's own dialog speaks the program's language, and its type list shows each filter as written.
TEST_F(FichiersDialogues, DialogueQtEnFrancaisEtFiltreLuUneFois) {
  // This test needs Qt's French translations to be installed; otherwise the button and label texts
  // below stay in English.
  ASSERT_EQ(LangueTraductionsQt(), QStringLiteral("fr")) << "traductions de Qt absentes (qt6-translations-l10n)";
  // With no executor installed, the calls open Qt's real QFileDialog, which the timer below finds
  // as the active modal widget.
  TVmDialogueFichiers::DefinirExecuteur(nullptr);
  QString annuler, types, nomFichier;
  // A zero-delay timer fires inside the dialog's modal loop. It reads what the dialog shows, then
  // rejects it so the call returns false.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    annuler = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
    // The type list is found by its object name. If it is missing, types stays empty and the check
    // below fails instead of crashing.
    if (auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) types = combo->currentText();
    nomFichier = d->labelText(QFileDialog::FileName);
    d->reject();
  });
  QString nom;
  EXPECT_FALSE(TVmDialogueFichiers::ChoisirFichier(nom, QString::fromUtf8("Fichier texte (*.txt)|*.txt"), nullptr, 0,
                                                   QString(), QString(), FDossier.path()));
  // The mnemonic "&" is stripped before comparing the caption.
  EXPECT_EQ(annuler.remove(u'&'), QStringLiteral("Annuler"));
  EXPECT_EQ(types, QStringLiteral("Fichier texte (*.txt)"));
  EXPECT_TRUE(nomFichier.contains(QStringLiteral("fichier"), Qt::CaseInsensitive)) << nomFichier.toStdString();
}

// Qt's own dialog, offscreen: what it shows, then answered from a timer inside its modal loop.
TEST_F(FichiersDialogues, DialoguesQtReels) {
  TVmDialogueFichiers::DefinirExecuteur(nullptr);
  QString libelleOK;
  bool nonNatif = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The dialog is expected to be Qt's own widget, not the platform's native dialog; only that
    // makes its children inspectable.
    nonNatif = d->testOption(QFileDialog::DontUseNativeDialog);
    // The OK caption "Importer" is set on the Open button.
    libelleOK = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text();
    d->reject();
  });
  QString nom;
  EXPECT_FALSE(TVmDialogueFichiers::ChoisirFichier(nom, "Textes|*.txt", nullptr, 0, "Importer", "Titre", FDossier.path()));
  EXPECT_TRUE(nonNatif);
  EXPECT_EQ(libelleOK, QStringLiteral("Importer"));

  int visibles = -1;
  QString groupe;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TCustomCheckBoxSaveDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    visibles = 0;
    // With ANombre 2, three boxes are visible, one per label.
    for (int i = 0; i < TCustomCheckBoxOpenDialog::NombreMaxParametres; ++i) visibles += d->Parametre(i)->isVisible();
    groupe = d->GroupBoxParametres()->title();
    EXPECT_FALSE(d->ConteneurHaut()->isVisible());
    // The middle container is sized at 20 pixels per visible box plus 30. Three boxes give 90.
    EXPECT_EQ(d->ConteneurMilieu()->height(), 20 * 3 + 30);
    // Ticking the third box here shows in coches afterwards: the initial {true, false, false}
    // comes back as {true, false, true}.
    d->Parametre(2)->setChecked(true);
    d->Dialogue()->selectFile(Chemin("sortie.zip"));
    QMetaObject::invokeMethod(d->Dialogue(), "accept");
  });
  QList<bool> coches = {true, false, false};
  ASSERT_TRUE(TVmDialogueFichiers::ChoisirFichierPourSauvegardeAvecBoitesACocher(
      nom, "Zip|*.zip", nullptr, 0, "T", FDossier.path(), 2, coches, {"Photos", "Lettres", "Courriers"}, "Options", "zip"));
  EXPECT_EQ(visibles, 3);
  EXPECT_EQ(groupe, QStringLiteral("Options"));
  EXPECT_EQ(coches, (QList<bool>{true, false, true}));
  EXPECT_EQ(QFileInfo(nom).fileName(), QStringLiteral("sortie.zip"));
}

// The zip dialog: the base chosen through the inner dialog proposes the zip's name; the panel edits
// its text in place.
TEST_F(FichiersDialogues, DialogueZip) {
  struct Cas {
    QString Base, Zip;
  };
  // The proposed zip name wraps the base's suffix in parentheses before ".zip". A base without a
  // suffix gives "()".
  const Cas cas[] = {{"/b/base.profils", "/b/base(profils).zip"}, {"/b/x.abc", "/b/x(abc).zip"}, {"/b/sans", "/b/sans().zip"}};
  for (const Cas& c : cas) EXPECT_EQ(TParametreZipSaveDialog::NomZipPropose(c.Base), c.Zip);

  TParametreZipSaveDialog d;
  d.Dialogue()->setDirectory(FDossier.path());
  EXPECT_EQ(d.GroupBoxParametres()->title(), QStringLiteral("Options de compactage"));
  EXPECT_EQ(d.Parametre04()->text(), QStringLiteral("Avec les documents joints"));
  EXPECT_EQ(d.NombreDeParametre(), 4);
  // Two answers are scripted: a cancel for the direct Parcourir call, then a file for the button
  // click.
  FExecuteur->Reponses = {[](const auto&) { return TypeReponseDialogueFichier{}; },
                          [&](const auto&) { return Choix(Chemin("base.abc")); }};
  // A cancelled browse returns false and leaves the base empty.
  EXPECT_FALSE(d.Parcourir());
  EXPECT_TRUE(d.Base().isEmpty());
  d.BoutonParcourir()->click();
  // The panel shows the chosen base with a leading space.
  EXPECT_EQ(d.PanelBase()->text(), QStringLiteral(" ") + Chemin("base.abc"));
  const QRect ecran = d.screen()->geometry();
  // The inner dialog is asked to appear centred horizontally, a quarter of the way down the
  // screen.
  EXPECT_EQ(FExecuteur->Demandes.back().Position, QPoint(ecran.width() / 2, ecran.height() / 4));
  // After the browse, the zip dialog selects the proposed name: base.abc gives base(abc).zip.
  EXPECT_EQ(QFileInfo(d.Dialogue()->selectedFiles().value(0)).fileName(), QStringLiteral("base(abc).zip"));

  d.show();
  d.PanelBase()->CommencerEdition();
  auto* edition = d.PanelBase()->findChild<QLineEdit*>();
  ASSERT_NE(edition, nullptr);
  EXPECT_EQ(edition->maxLength(), 255);
  edition->selectAll();
  QTest::keyClicks(edition, QStringLiteral("autre.abc"));
  QTest::keyClick(edition, Qt::Key_Return);
  // Return commits the typed text as the new base.
  EXPECT_EQ(d.Base(), QStringLiteral("autre.abc"));
  // Flushes any deferred deletion left by the first edit, so findChild below sees only the new
  // editor.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  d.PanelBase()->CommencerEdition();
  QTest::keyClicks(d.PanelBase()->findChild<QLineEdit*>(), QStringLiteral("xyz"));
  // Escape drops the typed text: the base keeps its last committed value and editing ends.
  QTest::keyClick(d.PanelBase()->findChild<QLineEdit*>(), Qt::Key_Escape);
  EXPECT_EQ(d.Base(), QStringLiteral("autre.abc"));
  EXPECT_FALSE(d.PanelBase()->EnEdition());
}

}  // namespace
