/*
 * Shows a test suite as a tree with check boxes, runs it through a TExecuteurTestsVelmora, and
 * lists the failed, erroneous and unwritten tests. FNoeuds and FImagesNoeuds run parallel to the
 * executor's Tests by index. Initialiser builds the widgets that SetSuite and the buttons use, so
 * it must come first. ExecuterSuiteTests wraps the whole round as a modal dialog.
 */
#include "runner_tests_velmora.h"

#include "controles_pack.h"
#include "format.h"
#include "gestion_skin.h"

#include <QBitmap>
#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <map>
#include <memory>

namespace {

// A status image: a square of that colour on a magenta ground that shows through.
QIcon ImageStatutRunnerVelmora(QColor ACouleur, int AMarge) {
  const int t = TGUITestRunnerVelmora::TailleImage;
  QPixmap image(t, t);
  // Magenta marks the transparent part: with an invalid colour the whole image is transparent,
  // which gives the empty image.
  image.fill(QColor(255, 0, 255));
  if (ACouleur.isValid()) {
    QPainter p(&image);
    p.fillRect(QRect(AMarge, AMarge, t - 2 * AMarge, t - 2 * AMarge), ACouleur);
  }
  image.setMask(image.createMaskFromColor(QColor(255, 0, 255)));
  return QIcon(image);
}

int ImageIssueRunnerVelmora(TypeIssueTestVelmora AIssue) {
  switch (AIssue) {
    case TypeIssueTestVelmora::Reussi: return TGUITestRunnerVelmora::ImgReussi;
    case TypeIssueTestVelmora::Echec: return TGUITestRunnerVelmora::ImgEchec;
    case TypeIssueTestVelmora::Erreur: return TGUITestRunnerVelmora::ImgErreur;
    case TypeIssueTestVelmora::NonImplemente: return TGUITestRunnerVelmora::ImgNonImplemente;
    case TypeIssueTestVelmora::NonLance: break;
  }
  // A test not yet run shows the empty image.
  return TGUITestRunnerVelmora::ImgAucune;
}

}  // namespace

TGUITestRunnerVelmora::TGUITestRunnerVelmora(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  // The six images of a runner, then the marker of a test not yet written: a purple square inset
  // by 4 pixels.
  FImages = {ImageStatutRunnerVelmora(QColor(), 0),          ImageStatutRunnerVelmora(QColor(0, 0, 255), 3),
             ImageStatutRunnerVelmora(QColor(0, 160, 0), 3), ImageStatutRunnerVelmora(QColor(128, 128, 128), 3),
             ImageStatutRunnerVelmora(QColor(255, 0, 0), 3), ImageStatutRunnerVelmora(QColor(128, 0, 0), 3),
             ImageStatutRunnerVelmora(QColor(128, 0, 128), 4)};
}

TGUITestRunnerVelmora::~TGUITestRunnerVelmora() = default;

void TGUITestRunnerVelmora::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(RS_TitreRunnerTests));
  SetFermer(true);
  SetMaximiser(false);
  QWidget* client = Client();
  Arbre = new QTreeWidget(client);
  Arbre->setHeaderHidden(true);
  Arbre->setIconSize(QSize(TailleImage, TailleImage));
  Arbre->setGeometry(8, 8, 464, 260);
  auto* titreEchecs = new QLabel(LireChaine(RS_EchecsEtErreursRunnerTests), client);
  titreEchecs->setGeometry(8, 274, 464, 16);
  ListeEchecs = new QListWidget(client);
  ListeEchecs->setIconSize(QSize(TailleImage, TailleImage));
  ListeEchecs->setGeometry(8, 292, 464, 110);
  Statut = new QLabel(client);
  Statut->setGeometry(8, 406, 464, 18);
  BExecuter = new TVmbsSkinButton(client);
  BExecuter->setText(LireChaine(RS_ExecuterRunnerTests));
  BExecuter->setGeometry(8, 430, 100, 25);
  QObject::connect(BExecuter, &QAbstractButton::clicked, this, [this] { Executer(); });
  BSelectionnerEchecs = new TVmbsSkinButton(client);
  BSelectionnerEchecs->setText(LireChaine(RS_SelectionnerEchecsRunnerTests));
  BSelectionnerEchecs->setGeometry(116, 430, 160, 25);
  QObject::connect(BSelectionnerEchecs, &QAbstractButton::clicked, this, [this] { SelectionnerEchecs(); });
  BFermer = new TVmbsSkinButton(client);
  BFermer->setText(LireChaine(RS_FermerRunnerTests));
  BFermer->setGeometry(372, 430, 100, 25);
  QObject::connect(BFermer, &QAbstractButton::clicked, this, [this] { accept(); });
  const QRect r = RectangleClient();
  // Keeps the frame around RectangleClient and makes that rectangle 480 by 463.
  resize(width() - r.width() + 480, height() - r.height() + 463);
  // A handler set before Initialiser is kept.
  if (!SurErreur)
    SurErreur = [](const TypeTestVelmora& ATest) {
      qWarning().noquote() << Format(LireChaine(RS_ErreurTestRunnerTests), TExecuteurTestsVelmora::Libelle(ATest), ATest.Message);
    };
}

void TGUITestRunnerVelmora::SetSuite(std::vector<TypeTestVelmora> ASuite) {
  FExecuteur.Tests = std::move(ASuite);
  Arbre->clear();
  FNoeuds.clear();
  FImagesNoeuds.clear();
  // Branches are keyed by the whole dotted path, so an ancestor name repeated under different
  // parents gives separate branches, while tests sharing ancestors share them: {"A", "B"} uses the
  // keys "A." and "A.B.".
  std::map<QString, QTreeWidgetItem*> branches;
  for (const TypeTestVelmora& t : FExecuteur.Tests) {
    QTreeWidgetItem* parent = nullptr;
    QString chemin;
    for (const QString& ancetre : t.Ancetres) {
      chemin += ancetre + QLatin1Char('.');
      QTreeWidgetItem*& branche = branches[chemin];
      if (!branche) {
        branche = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Arbre);
        branche->setText(0, ancetre);
        branche->setIcon(0, FImages[ImgAucune]);
        branche->setExpanded(true);
      }
      parent = branche;
    }
    auto* noeud = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Arbre);
    noeud->setText(0, t.Nom);
    // Only leaves carry check boxes; branches only group.
    noeud->setFlags(noeud->flags() | Qt::ItemIsUserCheckable);
    noeud->setCheckState(0, t.Coche ? Qt::Checked : Qt::Unchecked);
    FNoeuds.push_back(noeud);
    FImagesNoeuds.push_back(ImgAucune);
  }
  // Images follow the outcomes the suite arrives with, so results of an earlier run still show.
  for (int i = 0; i < int(FNoeuds.size()); ++i) DefinirImage(i, ImageIssueRunnerVelmora(FExecuteur.Tests[size_t(i)].Issue));
  Actualiser();
}

int TGUITestRunnerVelmora::ImageNoeud(int ATest) const { return FImagesNoeuds[size_t(ATest)]; }

void TGUITestRunnerVelmora::DefinirImage(int ATest, int AImage) {
  FImagesNoeuds[size_t(ATest)] = AImage;
  FNoeuds[size_t(ATest)]->setIcon(0, FImages[size_t(AImage)]);
}

void TGUITestRunnerVelmora::LireCoches() {
  // Copies the boxes into the tests, before each run and after a selection, so the executor sees
  // what the user ticked.
  for (size_t i = 0; i < FNoeuds.size(); ++i) FExecuteur.Tests[i].Coche = FNoeuds[i]->checkState(0) == Qt::Checked;
}

void TGUITestRunnerVelmora::Executer() {
  LireCoches();
  ListeEchecs->clear();
  // Forwards through the window's SurErreur as it stands at the moment of the error, and does
  // nothing when it is empty.
  FExecuteur.SurErreur = [this](const TypeTestVelmora& ATest) {
    if (SurErreur) SurErreur(ATest);
  };
  FExecuteur.Executer();
  for (size_t i = 0; i < FNoeuds.size(); ++i) {
    const TypeTestVelmora& t = FExecuteur.Tests[i];
    // Unchecked tests keep their former image and stay off the list, which holds only this run's
    // failures.
    if (!t.Coche) continue;
    const int image = ImageIssueRunnerVelmora(t.Issue);
    DefinirImage(int(i), image);
    if (image == ImgEchec || image == ImgErreur || image == ImgNonImplemente) {
      auto* element = new QListWidgetItem(FImages[size_t(image)], TExecuteurTestsVelmora::Libelle(t), ListeEchecs);
      element->setToolTip(t.Message);
      // The test's index lets SelectionnerEchecs find its node.
      element->setData(Qt::UserRole, int(i));
      // The failed test's branch is opened.
      for (QTreeWidgetItem* n = FNoeuds[i]->parent(); n; n = n->parent()) n->setExpanded(true);
    }
  }
  Actualiser();
}

void TGUITestRunnerVelmora::SelectionnerEchecs() {
  for (QTreeWidgetItem* n : FNoeuds) n->setCheckState(0, Qt::Unchecked);
  for (int r = 0; r < ListeEchecs->count(); ++r) {
    const int i = ListeEchecs->item(r)->data(Qt::UserRole).toInt();
    // Works from the list, so only failures of the last run are selected again; unwritten tests
    // are left unchecked, as in the executor.
    if (i >= 0 && i < int(FNoeuds.size()) && FImagesNoeuds[size_t(i)] != ImgNonImplemente)
      FNoeuds[size_t(i)]->setCheckState(0, Qt::Checked);
  }
  LireCoches();
  Actualiser();
}

void TGUITestRunnerVelmora::Actualiser() {
  // Counts over all tests, including those kept from earlier runs.
  int lances = 0, reussis = 0, echecs = 0, erreurs = 0, nonEcrits = 0;
  for (const TypeTestVelmora& t : FExecuteur.Tests) {
    if (t.Issue != TypeIssueTestVelmora::NonLance) ++lances;
    reussis += t.Issue == TypeIssueTestVelmora::Reussi;
    echecs += t.Issue == TypeIssueTestVelmora::Echec;
    erreurs += t.Issue == TypeIssueTestVelmora::Erreur;
    nonEcrits += t.Issue == TypeIssueTestVelmora::NonImplemente;
  }
  Statut->setText(Format(LireChaine(RS_StatutRunnerTests), int(FExecuteur.Tests.size()), lances, reussis, echecs, erreurs,
                         nonEcrits));
  update();
}

void ExecuterSuiteTests(std::vector<TypeTestVelmora>& ASuite) {
  // Owned here, so the window is deleted when the function returns.
  std::unique_ptr<TGUITestRunnerVelmora> runner(
      static_cast<TGUITestRunnerVelmora*>(ClasseFiche<TGUITestRunnerVelmora>()(nullptr)));
  // SetSuite takes its argument by value, so the caller's suite is copied in, and it is replaced
  // by Suite() after the dialog closes.
  runner->SetSuite(ASuite);
  runner->exec();
  ASuite = runner->Suite();
}
