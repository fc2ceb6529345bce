/*
 * Builds and runs the preview's page-range dialog over the TDocumentImprime held in Document.
 * Initialiser creates and connects the widgets once; each show that is not spontaneous runs
 * PreparerAffichage, which reloads the texts, enables the range controls only for more than one
 * page, fills the fields from Document and lays out. The radio buttons write a range into Document
 * and show it in the two page fields; leaving a page field or typing in the copies field goes
 * through Document's checks, which decide what the field shows.
 */
#include "fiche_apercu_imp_configuration.h"

#include "couleurs.h"
#include "jeux_couleurs.h"
#include "skinnable.h"

#include <QLabel>
#include <QPainter>
#include <QShowEvent>

namespace {

// Takes the colour set of the nearest widget, this one or a parent, that is ISkinnable and has
// skin data; with none up the chain, JeuCouleursSouris().
TJeuxCouleurs ConfigApercuJeuDe(const QWidget* AWidget) {
  for (const QWidget* w = AWidget; w; w = w->parentWidget())
    if (auto* s = dynamic_cast<const ISkinnable*>(w); s && s->GetVmSkinData())
      return s->GetVmSkinData()->SkinJeuxCouleurs();
  return JeuCouleursSouris();
}

}  // namespace

// The frame starts half a line down so that the one-line caption straddles its top edge: with a
// 16-pixel line the frame's top is at y 8, and the caption's rectangle, filled with the window
// colour, hides the frame behind the text.
void TGroupeApercuImp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TJeuxCouleurs jeu = ConfigApercuJeuDe(this);
  const int haut = fontMetrics().height() / 2;
  p.setPen(VersQColor(jeu.CouleurMoyen2));
  p.drawRect(QRect(0, haut, width() - 1, height() - haut - 1));
  if (!Caption.isEmpty()) {
    const QRect texte(8, 0, fontMetrics().horizontalAdvance(Caption), fontMetrics().height());
    p.fillRect(texte, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, Caption);
  }
}

TFicheApercuImpConfiguration::TFicheApercuImpConfiguration(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TFicheApercuImpConfiguration::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(SConfigPagesAImprimer));
  QWidget* client = Client();
  GroupBoxSelectionPage = new TGroupeApercuImp(client);
  RadioBoutonToutesLesPages = new TVmSkinRadioButton(GroupBoxSelectionPage);
  RadioBoutonPageEnCours = new TVmSkinRadioButton(GroupBoxSelectionPage);
  RadioBoutonPagesChoisies = new TVmSkinRadioButton(GroupBoxSelectionPage);
  EditPremierePageImp = new TVmbsSkinEdit(GroupBoxSelectionPage);
  LabelA = new QLabel(GroupBoxSelectionPage);
  EditDernierePageImp = new TVmbsSkinEdit(GroupBoxSelectionPage);
  LabelNombreCopies = new QLabel(client);
  EditNombreCopies = new TVmbsSkinEdit(client);
  BoutonFermer = new TVmbsSkinButton(client);
  for (TVmbsSkinEdit* e : {EditPremierePageImp, EditDernierePageImp, EditNombreCopies}) e->setMaxLength(4);

  QObject::connect(RadioBoutonToutesLesPages, &TVmCustomCBRB::Clicked, this, [this] {
    // Acts only when the click leaves the button checked; Document gets the range first, then the
    // fields show it.
    if (!RadioBoutonToutesLesPages->Checked()) return;
    Document.ToutesLesPages();
    AfficherPlage();
  });
  QObject::connect(RadioBoutonPageEnCours, &TVmCustomCBRB::Clicked, this, [this] {
    if (!RadioBoutonPageEnCours->Checked()) return;
    Document.PageEnCours();
    AfficherPlage();
  });
  QObject::connect(RadioBoutonPagesChoisies, &TVmCustomCBRB::Clicked, this, [this] {
    if (!RadioBoutonPagesChoisies->Checked()) return;
    // The fields are taken as they stand, without ValiderPremierePage or ValiderDernierePage; a
    // field that is not an integer leaves its bound unchanged.
    bool ok1 = false, ok2 = false;
    const int premiere = EditPremierePageImp->text().trimmed().toInt(&ok1);
    const int derniere = EditDernierePageImp->text().trimmed().toInt(&ok2);
    if (ok1) Document.FPremierePage = premiere;
    if (ok2) Document.FDernierePage = derniere;
  });
  QObject::connect(EditPremierePageImp, &QLineEdit::editingFinished, this, [this] { QuitterPremierePage(); });
  QObject::connect(EditDernierePageImp, &QLineEdit::editingFinished, this, [this] { QuitterDernierePage(); });
  QObject::connect(EditNombreCopies, &QLineEdit::textChanged, this, [this] { ChangerCopies(); });
  QObject::connect(BoutonFermer, &QPushButton::clicked, this, [this] { close(); });
  resize(300, 200);
}

void TFicheApercuImpConfiguration::AfficherPlage() {
  EditPremierePageImp->setText(QString::number(Document.FPremierePage));
  EditDernierePageImp->setText(QString::number(Document.FDernierePage));
}

void TFicheApercuImpConfiguration::PreparerAffichage() {
  SetCaption(LireChaine(SConfigPagesAImprimer));
  GroupBoxSelectionPage->Caption = QStringLiteral(" ") + LireChaine(SConfigSelectionPages) + QStringLiteral(" ");
  RadioBoutonToutesLesPages->SetCaption(LireChaine(SConfigToutes));
  RadioBoutonPageEnCours->SetCaption(LireChaine(SConfigPageEnCours) + QStringLiteral(" (") + LireChaine(SConfigNumero) +
                                     QString::number(Document.FPageCourante) + QStringLiteral(")"));
  RadioBoutonPagesChoisies->SetCaption(LireChaine(SConfigPages) + QStringLiteral(" ") + LireChaine(SConfigDe));
  LabelA->setText(LireChaine(SConfigA));
  LabelNombreCopies->setText(LireChaine(SConfigNbCopies));
  BoutonFermer->SetCaption(LireChaine(SConfigFermer));
  // With a single page or none, only the all-pages choice and the copies stay usable.
  const bool plusieurs = Document.FNombrePage > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{RadioBoutonPageEnCours, RadioBoutonPagesChoisies,
                                                    EditPremierePageImp, EditDernierePageImp, LabelA})
    w->setEnabled(plusieurs);
  RadioBoutonToutesLesPages->SetChecked(false);
  RadioBoutonToutesLesPages->SetChecked(true);
  AfficherPlage();
  // When this changes the text, textChanged runs ChangerCopies, which turns a stored count of 0
  // into 1 in both the field and Document.
  EditNombreCopies->setText(QString::number(Document.FNombreCopie));
  Disposer();
}

// A rejected entry is replaced by the first page Document keeps: with a range of 2 to 5, typing 7
// puts 2 back.
void TFicheApercuImpConfiguration::QuitterPremierePage() {
  if (!Document.ValiderPremierePage(EditPremierePageImp->text()))
    EditPremierePageImp->setText(QString::number(Document.FPremierePage));
}

void TFicheApercuImpConfiguration::QuitterDernierePage() {
  if (!Document.ValiderDernierePage(EditDernierePageImp->text()))
    EditDernierePageImp->setText(QString::number(Document.FDernierePage));
}

void TFicheApercuImpConfiguration::ChangerCopies() {
  const QString texte = Document.ChangerNombreCopies(EditNombreCopies->text());
  // The comparison ends the round trip: setText emits textChanged, which comes back here, and that
  // time the text already matches.
  if (texte != EditNombreCopies->text()) EditNombreCopies->setText(texte);
}

void TFicheApercuImpConfiguration::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  // Spontaneous shows come from the window system, such as a restore after minimising, so they
  // leave the choice made and the fields as they are.
  if (!AEvenement->spontaneous()) PreparerAffichage();
}

void TFicheApercuImpConfiguration::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TFicheApercuImpConfiguration::Disposer() {
  // Resizes can come before Initialiser has created the widgets; until then there is nothing to
  // place.
  if (!GroupBoxSelectionPage) return;
  const int w = Client()->width(), h = Client()->height();
  // Only the group's width and the close button follow the client: a client 284 wide gives a group
  // 268 wide, and the button keeps 8 pixels from the right and bottom edges.
  GroupBoxSelectionPage->setGeometry(8, 4, w - 16, 98);
  RadioBoutonToutesLesPages->setGeometry(12, 20, 200, 20);
  RadioBoutonPageEnCours->setGeometry(12, 44, 200, 20);
  RadioBoutonPagesChoisies->setGeometry(12, 68, 90, 20);
  EditPremierePageImp->setGeometry(104, 68, 44, 21);
  LabelA->setGeometry(154, 68, 16, 21);
  EditDernierePageImp->setGeometry(172, 68, 44, 21);
  LabelNombreCopies->setGeometry(12, 112, 100, 21);
  EditNombreCopies->setGeometry(116, 112, 44, 21);
  BoutonFermer->AjusterLargeur();
  BoutonFermer->move(w - BoutonFermer->width() - 8, h - BoutonFermer->height() - 8);
}
