/*
 * Runs the program's file and folder choosers through a replaceable executor: each
 * TVmDialogueFichiers operation fills a TypeDemandeDialogueFichier, passes it to Executeur(), and
 * reads back the files and check-box states of the TypeReponseDialogueFichier. The default
 * executor, TExecuteurDialogueFichierQt, opens a non-native QFileDialog, or, when check boxes are
 * asked for, a TCustomCheckBoxSaveDialog that embeds one between a top and a middle panel. Three
 * function-local statics hold the state all operations share: the executor, an optional folder
 * opener and the root of local folders. The save helpers make a missing target folder before the
 * dialog opens, then remove the folders they made that the user did not choose.
 */
#include "fichiers_dialogues.h"

#include "chaines_utilitaires.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Empty until DefinirExecuteur sets it or Executeur first needs it and makes the Qt one; a
// function-local static so it exists on first use whatever the order of static initialization.
std::shared_ptr<IExecuteurDialogueFichier>& FichiersDialoguesExecuteur() {
  static std::shared_ptr<IExecuteurDialogueFichier> executeur;
  return executeur;
}

// When set, OuvertureExplorateur calls it instead of QDesktopServices.
std::function<bool(const QString&)>& FichiersDialoguesOuvreur() {
  static std::function<bool(const QString&)> ouvreur;
  return ouvreur;
}

// Read by RepertoireFichierLocalParDefaut; left empty, the user's documents folder is used.
QString& FichiersDialoguesRacine() {
  static QString racine;
  return racine;
}

// The starting height of the top and middle panels; the check-box and zip dialogs set their own
// afterwards.
constexpr int FichiersDialoguesHauteurConteneur = 50;

// The folder without its trailing separators (a root keeps its own).
QString FichiersDialoguesSansSeparateur(const QString& AChemin) {
  // Native separators become '/' first, so "C:\Docs\\" and "C:/Docs//" both end as "C:/Docs"; the
  // size check keeps "/" as it is.
  QString s = QDir::fromNativeSeparators(AChemin);
  while (s.size() > 1 && s.endsWith(u'/')) s.chop(1);
  return s;
}

// APath lies in AFolder or is AFolder.
bool FichiersDialoguesDans(const QString& AChemin, const QString& ARepertoire) {
  // Both sides are made absolute and cleaned so "a/./b/" and "a/b" compare equal; the '/' added to
  // the folder keeps "/tmp/ab" from counting as inside "/tmp/a".
  const QString chemin = QDir::cleanPath(QFileInfo(AChemin).absoluteFilePath());
  const QString repertoire = QDir::cleanPath(QFileInfo(ARepertoire).absoluteFilePath());
  return chemin == repertoire || chemin.startsWith(repertoire + u'/');
}

// Makes a folder with the parents it lacks, one at a time, and gives those it made, the deepest
// last; when one cannot be made, those made before are removed again and nothing is given.
bool FichiersDialoguesCreerChemin(const QString& AChemin, QStringList& ACrees) {
  ACrees.clear();
  QStringList manquants;
  // Walks up to the first existing ancestor, prepending each missing one: with /a existing,
  // "/a/b/c" gives manquants = ["/a/b", "/a/b/c"], the highest first, the order mkdir needs.
  QString chemin = QDir::cleanPath(QFileInfo(AChemin).absoluteFilePath());
  while (!QFileInfo::exists(chemin)) {
    manquants.prepend(chemin);
    const QString parent = QFileInfo(chemin).absolutePath();
    // At the file system's root absolutePath gives the path back; the loop stops there even with
    // nothing found.
    if (parent == chemin) break;
    chemin = parent;
  }
  // Nothing was missing: success only when what exists is a folder (a file of that name fails),
  // and ACrees stays empty.
  if (manquants.isEmpty()) return QFileInfo(chemin).isDir();
  for (const QString& dossier : manquants) {
    if (!QDir().mkdir(dossier)) {
      // Undone deepest first, since rmdir only removes an empty folder.
      for (qsizetype i = ACrees.size(); i-- > 0;) QDir().rmdir(ACrees.at(i));
      ACrees.clear();
      return false;
    }
    ACrees.append(dossier);
  }
  return true;
}

// The folders this code made (the deepest last) that the user did not choose are removed, the
// deepest first, each only when empty: removing stops at the first that holds the choice or
// something else.
void FichiersDialoguesRetirerCrees(const QStringList& ACrees, const QString& AChoix) {
  // From the last entry to the first, so each folder is tried after the ones it holds.
  for (qsizetype i = ACrees.size(); i-- > 0;) {
    const QString& dossier = ACrees.at(i);
    // A folder already gone is passed over.
    if (!QFileInfo(dossier).isDir()) continue;
    // The choice lies in this folder, so this one and all those above it are kept.
    if (!AChoix.isEmpty() && FichiersDialoguesDans(AChoix, dossier)) return;
    // rmdir refuses a folder that is not empty, and then the folders above cannot be empty either.
    if (!QDir().rmdir(dossier)) {
      qInfo("Dossier %s laissé en place : il n'est pas vide", qPrintable(dossier));
      return;
    }
  }
}

}  // namespace

// ---- the executor over Qt's dialog

namespace {

// The patterns of a list ("*.txt;*.csv", "*.txt *.csv", "*.txt, *.csv"), lower-case, in order.
QStringList FichiersDialoguesMotifs(const QString& AListe) {
  // Runs of ';', ',' and white space all separate; SkipEmptyParts drops the empty pieces left by
  // leading or trailing separators: "*.TXT; *.csv" gives ["*.txt", "*.csv"].
  QStringList motifs;
  for (const QString& m : AListe.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
    motifs << m.toLower();
  return motifs;
}

}  // namespace

// AFiltre alternates names and pattern lists, "Texte|*.txt;*.csv|Tout|*.*", read two pieces at a
// time; a last name with no list after it is dropped.
QStringList TExecuteurDialogueFichierQt::FiltresQt(const QString& AFiltre) {
  QStringList filtres;
  const QStringList morceaux = AFiltre.split(u'|');
  for (qsizetype i = 0; i + 1 < morceaux.size(); i += 2) {
    const QStringList motifs = FichiersDialoguesMotifs(morceaux.at(i + 1));
    QString nom = morceaux.at(i).trimmed();
    // Qt reads a filter's patterns in its last parentheses. A name that already ends with them
    // ("Fichier texte (*.txt)") is kept as it reads; one that shows others loses them, so that
    // the patterns are written once.
    static const QRegularExpression fin(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    // Group 1 is lazy and followed by \s*, so it holds the name without the spaces before its
    // parentheses.
    const QRegularExpressionMatch m = fin.match(nom);
    if (m.hasMatch()) {
      const QStringList montres = FichiersDialoguesMotifs(m.captured(2));
      // The parentheses count as patterns only when each word in them has '*' or '?'; otherwise
      // the name is kept whole and the real patterns are appended.
      const bool sontDesMotifs = std::all_of(montres.begin(), montres.end(), [](const QString& AMotif) {
        return AMotif.contains(u'*') || AMotif.contains(u'?');
      });
      if (!montres.isEmpty() && sontDesMotifs) {
        // Compared as sets, so order and repeats do not matter: "Texte (*.csv *.txt)" with
        // "*.txt;*.csv" is kept unchanged.
        if (QSet<QString>(montres.begin(), montres.end()) == QSet<QString>(motifs.begin(), motifs.end())) {
          filtres << nom;
          continue;
        }
        // Different patterns shown: "Texte (*.doc)" over "*.txt" loses its parentheses and becomes
        // "Texte (*.txt)" below.
        nom = m.captured(1);
      }
    }
    // Built from the piece as given, not lower-cased; ';' becomes a space and simplified()
    // collapses the spaces, so "*.txt; *.csv" gives "(*.txt *.csv)".
    QString liste = morceaux.at(i + 1);
    liste.replace(u';', u' ');
    filtres << QStringLiteral("%1 (%2)").arg(nom, liste.simplified());
  }
  return filtres;
}

void TExecuteurDialogueFichierQt::Configurer(QFileDialog& ADialogue, const TypeDemandeDialogueFichier& ADemande) {
  using G = TypeDemandeDialogueFichier::Genre;
  // The Qt widget dialog is always used, the same one the container dialogs embed.
  ADialogue.setOption(QFileDialog::DontUseNativeDialog, true);
  switch (ADemande.Type) {
    case G::Ouvrir:
      ADialogue.setAcceptMode(QFileDialog::AcceptOpen);
      // Without ofFileMustExist a name that does not exist yet may be accepted.
      ADialogue.setFileMode((ADemande.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      break;
    case G::OuvrirPlusieurs:
      ADialogue.setAcceptMode(QFileDialog::AcceptOpen);
      ADialogue.setFileMode(QFileDialog::ExistingFiles);
      break;
    case G::Enregistrer:
      ADialogue.setAcceptMode(QFileDialog::AcceptSave);
      ADialogue.setFileMode(QFileDialog::AnyFile);
      // Qt asks before overwriting unless told not to, so its DontConfirmOverwrite is set whenever
      // ofOverwritePrompt is absent.
      ADialogue.setOption(QFileDialog::DontConfirmOverwrite, (ADemande.Options & ofOverwritePrompt) == 0);
      break;
    case G::Repertoire:
      ADialogue.setAcceptMode(QFileDialog::AcceptOpen);
      ADialogue.setFileMode(QFileDialog::Directory);
      ADialogue.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (!ADemande.Titre.isEmpty()) ADialogue.setWindowTitle(ADemande.Titre);
  const QStringList filtres = FiltresQt(ADemande.Filtre);
  if (!filtres.isEmpty()) ADialogue.setNameFilters(filtres);
  // Set even when empty, which leaves no default suffix.
  ADialogue.setDefaultSuffix(ADemande.ExtensionParDefaut);
  if (!ADemande.RepertoireInitial.isEmpty()) ADialogue.setDirectory(ADemande.RepertoireInitial);
  // After setDirectory, so the initial name is shown in the initial folder.
  if (!ADemande.FichierInitial.isEmpty()) ADialogue.selectFile(ADemande.FichierInitial);
  if (!ADemande.LibelleOK.isEmpty()) ADialogue.setLabelText(QFileDialog::Accept, ADemande.LibelleOK);
  ADialogue.setSizeGripEnabled((ADemande.Options & ofEnableSizing) != 0);
  // A negative coordinate leaves the placement to Qt.
  if (ADemande.Position.x() >= 0 && ADemande.Position.y() >= 0) ADialogue.move(ADemande.Position);
}

TypeReponseDialogueFichier TExecuteurDialogueFichierQt::Executer(const TypeDemandeDialogueFichier& ADemande,
                                                                 QWidget* AOwner) {
  TypeReponseDialogueFichier reponse;
  // Check boxes requested: the request configures the embedded QFileDialog, and the title is set
  // again on the outer window, since the embedded dialog is a plain widget there.
  if (ADemande.NombreCases > 0) {
    TCustomCheckBoxSaveDialog dialogue(AOwner);
    Configurer(*dialogue.Dialogue(), ADemande);
    if (!ADemande.Titre.isEmpty()) dialogue.setWindowTitle(ADemande.Titre);
    // Clamped by the dialog to 0..NombreMaxParametres; dialogue.NombreDeParametre() then gives the
    // count shown.
    dialogue.SetNombreDeParametre(ADemande.NombreCases);
    if (!ADemande.TitreGroupe.isEmpty()) dialogue.GroupBoxParametres()->setTitle(ADemande.TitreGroupe);
    for (int i = 0; i < dialogue.NombreDeParametre(); ++i) {
      // Boxes with no label or state given keep those the dialog gave them.
      if (i < ADemande.LibellesCases.size()) dialogue.Parametre(i)->setText(ADemande.LibellesCases.at(i));
      if (i < ADemande.Coches.size()) dialogue.Parametre(i)->setChecked(ADemande.Coches.at(i));
    }
    reponse.Ok = dialogue.exec() == QDialog::Accepted;
    if (reponse.Ok) {
      reponse.Fichiers = dialogue.Dialogue()->selectedFiles();
      // One state per shown box, only after OK; a cancel leaves Coches empty.
      for (int i = 0; i < dialogue.NombreDeParametre(); ++i) reponse.Coches << dialogue.Parametre(i)->isChecked();
    }
    return reponse;
  }
  QFileDialog dialogue(AOwner);
  Configurer(dialogue, ADemande);
  reponse.Ok = dialogue.exec() == QDialog::Accepted;
  if (reponse.Ok) reponse.Fichiers = dialogue.selectedFiles();
  return reponse;
}

// ---- the container dialogs

TCustomConteneursOpenDialog::TCustomConteneursOpenDialog(QWidget* AParent) : QDialog(AParent) {
  // Top panel, file dialog taking the spare height, middle panel, from top to bottom.
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(5, 5, 5, 5);
  disposition->setSpacing(3);
  FHaut = new QWidget(this);
  FHaut->setObjectName(QStringLiteral("MonConteneurHaut"));
  FHaut->setFixedHeight(FichiersDialoguesHauteurConteneur);
  FDialogue = new QFileDialog(this);
  FDialogue->setOption(QFileDialog::DontUseNativeDialog, true);
  // Qt::Widget turns the QFileDialog into a child widget laid out here instead of a window of its
  // own.
  FDialogue->setWindowFlags(Qt::Widget);
  FDialogue->setSizeGripEnabled(false);
  FMilieu = new QWidget(this);
  FMilieu->setObjectName(QStringLiteral("MonConteneurMilieu"));
  FMilieu->setFixedHeight(FichiersDialoguesHauteurConteneur);
  disposition->addWidget(FHaut);
  disposition->addWidget(FDialogue, 1);
  disposition->addWidget(FMilieu);
  // The embedded dialog's OK and Cancel close this dialog, so exec() here returns their result.
  connect(FDialogue, &QFileDialog::accepted, this, &QDialog::accept);
  connect(FDialogue, &QFileDialog::rejected, this, &QDialog::reject);
  resize(640, 480);
}

// The flag is kept apart from isVisible(), which stays false while the dialog itself is hidden.
void TCustomConteneursOpenDialog::SetPanelHautVisible(bool AVisible) {
  FHautVisible = AVisible;
  FHaut->setVisible(AVisible);
}

void TCustomConteneursOpenDialog::SetPanelMilieuVisible(bool AVisible) {
  FMilieuVisible = AVisible;
  FMilieu->setVisible(AVisible);
}

void TCustomConteneursOpenDialog::resizeEvent(QResizeEvent* AEvent) {
  QDialog::resizeEvent(AEvent);
  // Only a real change of size runs the two optional callbacks.
  if (AEvent->size() == AEvent->oldSize()) return;
  if (SurRedimensionnementHaut) SurRedimensionnementHaut();
  if (SurRedimensionnementMilieu) SurRedimensionnementMilieu();
}

TCustomCheckBoxOpenDialog::TCustomCheckBoxOpenDialog(QWidget* AParent) : TCustomConteneursOpenDialog(AParent) {
  SetPanelHautVisible(false);
  SetPanelMilieuVisible(true);
  // The group box sits in the middle panel without a layout; PlacerCases gives it and the boxes
  // their geometry.
  FGroupe = new QGroupBox(LireChaine(FichiersDialogues_RS_Parametres), ConteneurMilieu());
  FGroupe->setObjectName(QStringLiteral("GroupBoxParametres"));
  QFont gras = FGroupe->font();
  gras.setBold(true);
  FGroupe->setFont(gras);
  for (int i = 0; i < NombreMaxParametres; ++i) {
    // All boxes are made here once; SetNombreDeParametre only shows or hides them.
    FCases[i] = new QCheckBox(QStringLiteral("Parametre %1").arg(i + 1), FGroupe);
    QFont simple = FCases[i]->font();
    simple.setBold(false);
    FCases[i]->setFont(simple);
  }
  SetNombreDeParametre(4);
}

void TCustomCheckBoxOpenDialog::SetNombreDeParametre(int ANombre) {
  // The panel grows with the count: 3 boxes give 20 × 3 + 30 = 90 pixels, the boxes at y = 20, 40
  // and 60, each 17 high.
  FNombre = std::clamp(ANombre, 0, int(NombreMaxParametres));
  ConteneurMilieu()->setFixedHeight(20 * FNombre + 30);
  PlacerCases();
}

void TCustomCheckBoxOpenDialog::PlacerCases() {
  FGroupe->setGeometry(ConteneurMilieu()->rect());
  for (int i = 0; i < NombreMaxParametres; ++i) {
    // The width stays at least 1 when the group is narrower than 16 pixels.
    FCases[i]->setGeometry(10, 20 * (i + 1), std::max(FGroupe->width() - 15, 1), 17);
    FCases[i]->setVisible(i < FNombre);
  }
}

void TCustomCheckBoxOpenDialog::resizeEvent(QResizeEvent* AEvent) {
  TCustomConteneursOpenDialog::resizeEvent(AEvent);
  PlacerCases();
}

TCustomCheckBoxSaveDialog::TCustomCheckBoxSaveDialog(QWidget* AParent) : TCustomCheckBoxOpenDialog(AParent) {
  // The executor's Configurer sets the accept mode again from its request, so a request of another
  // kind overrides this.
  Dialogue()->setAcceptMode(QFileDialog::AcceptSave);
}

// ---- the zip save dialog

TFichiersPanelEdit::TFichiersPanelEdit(QWidget* AParent) : QLabel(AParent) {
  // A white sunken label that looks like an edit; a left click swaps in a real QLineEdit over it.
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TFichiersPanelEdit::mousePressEvent(QMouseEvent* AEvenement) {
  QLabel::mousePressEvent(AEvenement);
  if (AEvenement->button() == Qt::LeftButton) CommencerEdition();
}

void TFichiersPanelEdit::CommencerEdition() {
  // A second click while editing keeps the edit already open.
  if (FEdition != nullptr) return;
  FEdition = new QLineEdit(this);
  FEdition->setMaxLength(LongueurMax);
  // trimmed() drops the leading space TerminerEdition and Parcourir put before the text.
  FEdition->setText(text().trimmed());
  FEdition->setGeometry(contentsRect());
  FEdition->installEventFilter(this);
  FEdition->show();
  FEdition->setFocus();
}

void TFichiersPanelEdit::TerminerEdition(bool AGarder) {
  if (FEdition == nullptr) return;
  // FEdition is cleared before the edit is hidden, because hiding a focused edit sends FocusOut
  // into eventFilter, which then finds no edit and returns.
  QLineEdit* edition = FEdition;
  FEdition = nullptr;
  // The leading space pads the text inside the frame, as Parcourir does.
  if (AGarder) setText(QStringLiteral(" ") + edition->text());
  edition->removeEventFilter(this);
  edition->hide();
  // deleteLater, since this runs inside the edit's own event filter and the edit must outlive that
  // call.
  edition->deleteLater();
}

bool TFichiersPanelEdit::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AObjet == FEdition) {
    if (AEvenement->type() == QEvent::KeyPress) {
      const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
      // Return and Enter keep the text, Escape drops it; answering true stops the key there, so it
      // does not reach the edit or the surrounding dialog.
      if (touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Escape) {
        TerminerEdition(touche != Qt::Key_Escape);
        return true;
      }
    } else if (AEvenement->type() == QEvent::FocusOut) {
      // Leaving the edit keeps what was typed; the event still goes on to the base filter.
      TerminerEdition(true);
    }
  }
  return QLabel::eventFilter(AObjet, AEvenement);
}

TParametreZipSaveDialog::TParametreZipSaveDialog(QWidget* AParent) : TCustomCheckBoxSaveDialog(AParent) {
  SetPanelHautVisible(true);
  // Height 25 replaces the containers' 50 for this one row.
  ConteneurHaut()->setFixedHeight(25);
  auto* ligne = new QHBoxLayout(ConteneurHaut());
  ligne->setContentsMargins(0, 0, 0, 0);
  ligne->setSpacing(0);
  FLabel = new QLabel(LireChaine(FichiersDialogues_RS_BaseACompacter), ConteneurHaut());
  FLabel->setFixedWidth(93);
  FPanel = new TFichiersPanelEdit(ConteneurHaut());
  FPanel->setObjectName(QStringLiteral("PanelEdit"));
  auto* droite = new QWidget(ConteneurHaut());
  droite->setFixedWidth(90);
  FParcourir = new QPushButton(LireChaine(FichiersDialogues_RS_Parcourir), droite);
  // Placed by geometry in its 90-pixel holder, leaving a 10-pixel gap on its left.
  FParcourir->setGeometry(10, 0, 90 - 10, 25);
  ligne->addWidget(FLabel);
  ligne->addWidget(FPanel, 1);
  ligne->addWidget(droite);
  const QStringList options = {LireChaine(FichiersDialogues_RS_AvecPhotos), LireChaine(FichiersDialogues_RS_AvecLettresTypes),
                                LireChaine(FichiersDialogues_RS_AvecCourriersArchives),
                                LireChaine(FichiersDialogues_RS_AvecDocumentsJoints)};
  // One box per compaction option, four in all.
  SetNombreDeParametre(int(options.size()));
  GroupBoxParametres()->setTitle(LireChaine(FichiersDialogues_RS_OptionsCompactage));
  for (int i = 0; i < options.size(); ++i) Parametre(i)->setText(options.at(i));
  // Parcourir starts from this request, which asks for an existing file in an existing folder.
  ParcourirOpenDialog.Type = TypeDemandeDialogueFichier::Genre::Ouvrir;
  ParcourirOpenDialog.Options = ofFileMustExist | ofPathMustExist;
  connect(FParcourir, &QPushButton::clicked, this, [this] { Parcourir(); });
}

// trimmed() removes the padding space put in front of the shown text.
QString TParametreZipSaveDialog::Base() const { return FPanel->text().trimmed(); }

// The extension moves into parentheses before ".zip": "archive.tar.gz" gives
// "archive.tar(gz).zip", and "notes" gives "notes().zip".
QString TParametreZipSaveDialog::NomZipPropose(const QString& ABase) {
  const QFileInfo info(ABase);
  const QString extension = info.suffix();
  QString sans = ABase;
  // Only the real extension goes, however long it is.
  if (!extension.isEmpty()) sans.chop(extension.size() + 1);
  return sans + u'(' + extension + u')' + QStringLiteral(".zip");
}

bool TParametreZipSaveDialog::Parcourir() {
  TypeDemandeDialogueFichier d = ParcourirOpenDialog;
  // The chooser's top-left corner is put at half the screen's width and a quarter of its height.
  if (const QScreen* ecran = screen()) d.Position = QPoint(ecran->geometry().width() / 2, ecran->geometry().height() / 4);
  // Through the shared executor, so a replaced executor also serves this chooser.
  const TypeReponseDialogueFichier r = TVmDialogueFichiers::Executeur().Executer(d, this);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  const QString base = r.Fichiers.first();
  FPanel->setText(QStringLiteral(" ") + base);
  // Only the file name is selected, so the save dialog keeps the folder it shows.
  Dialogue()->selectFile(QFileInfo(NomZipPropose(base)).fileName());
  return true;
}

// ---- the operations

void TVmDialogueFichiers::DefinirExecuteur(std::shared_ptr<IExecuteurDialogueFichier> AExecuteur) {
  // Setting null brings the Qt executor back at the next call to Executeur.
  FichiersDialoguesExecuteur() = std::move(AExecuteur);
}

IExecuteurDialogueFichier& TVmDialogueFichiers::Executeur() {
  if (!FichiersDialoguesExecuteur()) FichiersDialoguesExecuteur() = std::make_shared<TExecuteurDialogueFichierQt>();
  return *FichiersDialoguesExecuteur();
}

void TVmDialogueFichiers::DefinirOuvreurRepertoire(std::function<bool(const QString&)> AOuvreur) {
  // An empty function hands the opening back to QDesktopServices.
  FichiersDialoguesOuvreur() = std::move(AOuvreur);
}

void TVmDialogueFichiers::DefinirRacineFichiersLocaux(const QString& ARacine) { FichiersDialoguesRacine() = ARacine; }

bool TVmDialogueFichiers::ChoisirRepertoire(QString& ANomPath, const QString& ATitre, bool AActualiseCurrentDir,
                                            QWidget* AOwner, const QString& ALabelButton) {
  TypeDemandeDialogueFichier d;
  d.Type = TypeDemandeDialogueFichier::Genre::Repertoire;
  d.Titre = ATitre;
  d.LibelleOK = ALabelButton;
  d.Options = ofPathMustExist;
  d.RepertoireInitial = ANomPath;
  const TypeReponseDialogueFichier r = Executeur().Executer(d, AOwner);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  // Trailing separators go before setCurrent, and exactly one '/' is added back: "/home/u/Docs//"
  // returns "/home/u/Docs/".
  QString choix = FichiersDialoguesSansSeparateur(r.Fichiers.first());
  if (AActualiseCurrentDir) QDir::setCurrent(choix);
  if (!choix.endsWith(u'/')) choix += u'/';
  ANomPath = choix;
  return true;
}

bool TVmDialogueFichiers::ChoisirFichier(QString& ANomFile, const QString& AFilter, QWidget* AOwner,
                                         TOpenOptions AOptions, const QString& ALabelButton, const QString& ATitre,
                                         const QString& AInitialRep, const QString& AExtension) {
  TypeDemandeDialogueFichier d;
  d.Type = TypeDemandeDialogueFichier::Genre::Ouvrir;
  d.Filtre = AFilter;
  d.Options = AOptions;
  d.LibelleOK = ALabelButton;
  d.Titre = ATitre;
  d.RepertoireInitial = AInitialRep;
  d.ExtensionParDefaut = AExtension;
  d.FichierInitial = ANomFile;
  const TypeReponseDialogueFichier r = Executeur().Executer(d, AOwner);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  ANomFile = r.Fichiers.first();
  return true;
}

bool TVmDialogueFichiers::ChoisirFichiers(QStringList& AFiles, const QString& AFilter, QWidget* AOwner,
                                          TOpenOptions AOptions, const QString& ALabelButton, const QString& ATitre,
                                          const QString& AInitialRep, const QString& AExtension) {
  TypeDemandeDialogueFichier d;
  d.Type = TypeDemandeDialogueFichier::Genre::OuvrirPlusieurs;
  d.Filtre = AFilter;
  // Several files are always allowed here, whatever AOptions holds.
  d.Options = AOptions | ofAllowMultiSelect;
  d.LibelleOK = ALabelButton;
  d.Titre = ATitre;
  d.RepertoireInitial = AInitialRep;
  d.ExtensionParDefaut = AExtension;
  const TypeReponseDialogueFichier r = Executeur().Executer(d, AOwner);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  AFiles = r.Fichiers;
  return true;
}

namespace {

// Only the first dot goes: ".txt" gives "txt", the form setDefaultSuffix expects.
QString FichiersDialoguesExtensionSansPoint(const QString& AExtension) {
  QString e = AExtension;
  const qsizetype point = e.indexOf(u'.');
  if (point >= 0) e.remove(point, 1);
  return e;
}

}  // namespace

bool TVmDialogueFichiers::ChoisirFichierPourSauvegarde(QString& ANomFile, const QString& AFilter, QWidget* AOwner,
                                                       TOpenOptions AOptions, const QString& ALabelButton,
                                                       const QString& ATitre, const QString& AInitialRep,
                                                       const QString& AExtension) {
  TypeDemandeDialogueFichier d;
  d.Type = TypeDemandeDialogueFichier::Genre::Enregistrer;
  d.Filtre = AFilter;
  d.Options = AOptions;
  d.LibelleOK = ALabelButton;
  d.Titre = ATitre;
  d.RepertoireInitial = AInitialRep;
  d.ExtensionParDefaut = FichiersDialoguesExtensionSansPoint(AExtension);
  d.FichierInitial = ANomFile;
  const TypeReponseDialogueFichier r = Executeur().Executer(d, AOwner);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  ANomFile = r.Fichiers.first();
  return true;
}

bool TVmDialogueFichiers::ChoisirFichierPourSauvegardeAvecBoitesACocher(
    QString& ANomFile, const QString& AFilter, QWidget* AOwner, TOpenOptions AOptions, const QString& ATitre,
    const QString& AInitialRep, int ANombre, QList<bool>& ACoches, const QStringList& ALibelles,
    const QString& ATitreGroupe, const QString& AExtension) {
  TypeDemandeDialogueFichier d;
  d.Type = TypeDemandeDialogueFichier::Genre::Enregistrer;
  d.Filtre = AFilter;
  d.Options = AOptions;
  d.Titre = ATitre;
  d.RepertoireInitial = AInitialRep;
  d.ExtensionParDefaut = FichiersDialoguesExtensionSansPoint(AExtension);
  d.FichierInitial = ANomFile;
  // One box more than ANombre, clamped to 1..NombreMaxParametres: ANombre 0 gives one box.
  d.NombreCases = std::clamp(ANombre + 1, 1, int(TCustomCheckBoxOpenDialog::NombreMaxParametres));
  d.LibellesCases = ALibelles.mid(0, d.NombreCases);
  // At most five initial states are passed on, even when more boxes are shown.
  d.Coches = ACoches.mid(0, std::min<qsizetype>(5, d.NombreCases));
  d.TitreGroupe = ATitreGroupe;
  const TypeReponseDialogueFichier r = Executeur().Executer(d, AOwner);
  if (!r.Ok || r.Fichiers.isEmpty()) return false;
  ANomFile = r.Fichiers.first();
  // ACoches is replaced by the states of the boxes shown.
  ACoches = r.Coches;
  return true;
}

// With no root set, type "Exports" gives the documents folder followed by "/Exports".
QString TVmDialogueFichiers::RepertoireFichierLocalParDefaut(const QString& ATypeFichier) {
  QString racine = FichiersDialoguesRacine();
  if (racine.isEmpty()) racine = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(racine).filePath(ATypeFichier);
}

bool TVmDialogueFichiers::CreerRepertoireSiAbsent(QString& ANomRepertoire, const QString& ATypeFichier) {
  QStringList crees;
  return CreerRepertoireSiAbsent(ANomRepertoire, ATypeFichier, crees);
}

bool TVmDialogueFichiers::CreerRepertoireSiAbsent(QString& ANomRepertoire, const QString& ATypeFichier,
                                                   QStringList& ACrees) {
  // At most two passes: the folder given, then the type's default folder. True only when this call
  // made the folder, so an existing one answers false with ACrees empty.
  ACrees.clear();
  for (int essai = 0; essai < 2; ++essai) {
    if (QFileInfo(ANomRepertoire).isDir()) return false;
    if (!ANomRepertoire.isEmpty() && FichiersDialoguesCreerChemin(ANomRepertoire, ACrees)) return true;
    // The default folder could not be made on the second pass: false, with ANomRepertoire naming
    // it.
    if (essai > 0) break;
    // The type's local folder instead, when it can be made (the probe leaves nothing behind).
    ANomRepertoire = RepertoireFichierLocalParDefaut(ATypeFichier);
    // The default folder exists, so the next pass stops at the isDir check and answers false.
    if (QFileInfo(ANomRepertoire).isDir()) continue;
    QStringList sonde;
    // The default folder cannot be made either: the name is cleared so the dialog opens with no
    // initial folder.
    if (!FichiersDialoguesCreerChemin(ANomRepertoire, sonde)) {
      ANomRepertoire.clear();
      return false;
    }
    // The probe is removed at once; the next pass makes the folder again, this time recorded in
    // ACrees.
    FichiersDialoguesRetirerCrees(sonde, QString());
  }
  return false;
}

bool TVmDialogueFichiers::EnregistrerLeFichierSous(QString& ANomRepertoire, QString& ANomFichier,
                                                   const QString& AExtension, const QString& ATypeFichier,
                                                   bool AConfirmationEcrasement) {
  try {
    // The result of CreerRepertoireSiAbsent is not needed: the dialog opens in whatever folder
    // repertoire names, and crees lists what must be removed afterwards.
    ANomFichier = NomFichierValide(ANomFichier);
    QString repertoire = ANomRepertoire;
    QStringList crees;
    CreerRepertoireSiAbsent(repertoire, ATypeFichier, crees);
    QString fichier = ANomFichier;
    TOpenOptions options = ofHideReadOnly | ofEnableSizing;
    if (AConfirmationEcrasement) options |= ofOverwritePrompt;
    const QString titre = LireChaine(FichiersDialogues_RS_EnregistrerLesFichiers) + QStringLiteral(" *") + AExtension +
                          QStringLiteral(" ") + LireChaine(FichiersDialogues_RS_Sous) + QStringLiteral(" :");
    // One filter, "Fichiers <type>" over "*<ext>": extension ".txt" gives "*.txt".
    const QString filtre = LireChaine(FichiersDialogues_RS_Fichiers) + QStringLiteral(" ") + ATypeFichier + QStringLiteral("|*") +
                           AExtension;
    // The trailing '/' makes the dialog open in that folder rather than treat its last part as a
    // file name.
    const QString initial = repertoire.isEmpty() ? QString() : FichiersDialoguesSansSeparateur(repertoire) + u'/';
    const bool ok = ChoisirFichierPourSauvegarde(fichier, filtre, nullptr, options, {}, titre, initial, ATypeFichier);
    QString choixRepertoire;
    if (ok) {
      // The chosen file's folder, without trailing separator, is what the made folders are kept
      // for.
      choixRepertoire = FichiersDialoguesSansSeparateur(QFileInfo(fichier).absolutePath());
      // The extension goes only when the name really ends with it.
      const QString suffixe = AExtension.startsWith(u'.') ? AExtension : u'.' + AExtension;
      if (!AExtension.isEmpty() && fichier.endsWith(suffixe, Qt::CaseInsensitive)) fichier.chop(suffixe.size());
      ANomFichier = fichier;
    }
    // On cancel the choice is empty, so every folder made here is removed.
    FichiersDialoguesRetirerCrees(crees, ok ? choixRepertoire : QString());
    // Cleared on cancel, unlike EnregistrerLesFichiersDans, which leaves it as it was.
    ANomRepertoire = choixRepertoire;
    return ok;
  } catch (const std::exception& e) {
    qWarning("Enregistrement du fichier impossible : %s", e.what());
    return false;
  }
}

bool TVmDialogueFichiers::EnregistrerLesFichiersDans(QString& ANomRepertoire, const QString& ATypeFichier,
                                                     bool AActualiseCurrentDir) {
  try {
    QString repertoire = ANomRepertoire;
    QStringList crees;
    CreerRepertoireSiAbsent(repertoire, ATypeFichier, crees);
    QString choix = repertoire;
    const bool ok = ChoisirRepertoire(choix, LireChaine(FichiersDialogues_RS_EnregistrerDans), AActualiseCurrentDir, nullptr,
                                      LireChaine(FichiersDialogues_RS_Valider));
    // ChoisirRepertoire ends the path with '/'; it is removed so that FichiersDialoguesDans and
    // the caller get the folder itself.
    if (ok) choix = FichiersDialoguesSansSeparateur(choix);
    FichiersDialoguesRetirerCrees(crees, ok ? choix : QString());
    if (ok) ANomRepertoire = choix;
    return ok;
  } catch (const std::exception& e) {
    qWarning("Choix du dossier d'enregistrement impossible : %s", e.what());
    return false;
  }
}

bool TVmDialogueFichiers::SupprimerFichierExistant(const QString& ANomFichier) {
  // Only a regular file is removed; a folder or a missing name answers false.
  if (!QFileInfo(ANomFichier).isFile()) return false;
  return QFile::remove(ANomFichier);
}

void TVmDialogueFichiers::OuvertureExplorateur(const QString& ARepertoire) {
  if (FichiersDialoguesOuvreur()) {
    // The opener replaces the desktop services entirely; what it returns is not read.
    FichiersDialoguesOuvreur()(ARepertoire);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(ARepertoire));
}

void DeclarerChainesFichiersDialogues() {
  // Every resource string read in this file is listed, the zip dialog's four options included.
  TCatalogueChaines::Declarer(
      {&FichiersDialogues_RS_EnregistrerLesFichiers, &FichiersDialogues_RS_Sous, &FichiersDialogues_RS_Fichiers,
       &FichiersDialogues_RS_EnregistrerDans, &FichiersDialogues_RS_Valider, &FichiersDialogues_RS_Parametres,
       &FichiersDialogues_RS_BaseACompacter, &FichiersDialogues_RS_Parcourir, &FichiersDialogues_RS_OptionsCompactage,
       &FichiersDialogues_RS_AvecPhotos, &FichiersDialogues_RS_AvecLettresTypes,
       &FichiersDialogues_RS_AvecCourriersArchives, &FichiersDialogues_RS_AvecDocumentsJoints});
}
