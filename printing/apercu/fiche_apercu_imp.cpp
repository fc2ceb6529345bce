/*
 * Print preview form. Initialiser builds the widgets and their wiring, AffecterRapport takes a
 * report's pages into FSource, and the first non-spontaneous show runs PreparerAffichage to
 * caption, size, place and lay out the form. AfficherPage is the central refresh: from
 * FPageCourante and FZoom it sizes FRectPage and the page image, resizes the thumbnail strip and
 * updates buttons and texts, while the image and thumbnail widgets paint themselves from FSource
 * and the form's fields. Buttons, edits, wheel, keys and thumbnail clicks change the page or zoom
 * and then call AfficherPage. The print button runs FSource's output and closes the form when it
 * succeeds.
 */
#include "fiche_apercu_imp.h"

#include "boite_dialogue.h"
#include "bouton_image.h"
#include "couleurs.h"
#include "fiche_apercu_imp_configuration.h"
#include "fichiers_dialogues.h"
#include "gestion_skin.h"
#include "objets/pile_gestion_message_simple.h"
#include "placement_fenetres.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Pixel sizes used by Disposer: tool bar and button bar heights, thumbnail column width, status
// strip height and separator thickness.
constexpr int ApercuHauteurPaletteOutil = 32;
constexpr int ApercuHauteurPaletteBouton = 40;
constexpr int ApercuLargeurMiniatures = 185;
constexpr int ApercuHauteurStatuts = 22;
constexpr int ApercuSeparateur = 4;

// The name the preview's placements are kept under, followed by the orientation.
QString ApercuClassePlacement() { return QStringLiteral("TFicheApercuImp"); }

// The skin data of the nearest skinned widget from AWidget up.
TJeuxCouleurs ApercuJeuDe(const QWidget* AWidget) {
  // Walks up the parents; a widget with no skinned ancestor, e.g. one not yet parented, gets
  // JeuCouleursSouris.
  for (const QWidget* w = AWidget; w; w = w->parentWidget())
    if (auto* s = dynamic_cast<const ISkinnable*>(w); s && s->GetVmSkinData())
      return s->GetVmSkinData()->SkinJeuxCouleurs();
  return JeuCouleursSouris();
}

// One frame of a glyph strip; the six-frame strip is 144 by 22 pixels.
constexpr int ApercuLargeurGlyphe = 24;
constexpr int ApercuHauteurGlyphe = 22;

// The glyph of a tool button drawn in one frame.
void ApercuDessinerGlyphe(QPainter& APainter, const QString& ANom, const QRect& ACadre, const QColor& ACouleur) {
  // Every shape is placed from the frame's centre, so shifting the frame by Decalage shifts the
  // whole glyph.
  const QPoint c = ACadre.center();
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(ACouleur);
  // A filled triangle 10 pixels tall with its tip at APointe and its base at ABase: a tip left of
  // the base points left, as for the previous page (tip c.x-4, base c.x+3).
  const auto triangle = [&](int APointe, int ABase) {
    APainter.drawPolygon(QPolygon({QPoint(APointe, c.y()), QPoint(ABase, c.y() - 5), QPoint(ABase, c.y() + 5)}));
  };
  if (ANom == QStringLiteral("ImpPagePremiere")) {
    APainter.drawRect(c.x() - 6, c.y() - 5, 2, 11);
    triangle(c.x() - 3, c.x() + 4);
  } else if (ANom == QStringLiteral("ImpPagePrecedente")) {
    triangle(c.x() - 4, c.x() + 3);
  } else if (ANom == QStringLiteral("ImpPageSuivante")) {
    triangle(c.x() + 4, c.x() - 3);
  } else if (ANom == QStringLiteral("ImpPageDerniere")) {
    triangle(c.x() + 3, c.x() - 4);
    APainter.drawRect(c.x() + 5, c.y() - 5, 2, 11);
  } else if (ANom == QStringLiteral("ImpAjuster")) {
    APainter.setBrush(Qt::white);
    APainter.setPen(ACouleur);
    APainter.drawRect(c.x() - 5, c.y() - 7, 10, 14);
    APainter.drawLine(c.x() - 3, c.y() - 3, c.x() + 2, c.y() - 3);
    APainter.drawLine(c.x() - 3, c.y(), c.x() + 2, c.y());
    APainter.drawLine(c.x() - 3, c.y() + 3, c.x() + 2, c.y() + 3);
  } else if (ANom == QStringLiteral("ImpZoomLargeur")) {
    APainter.drawRect(c.x() - 5, c.y() - 1, 10, 2);
    triangle(c.x() - 9, c.x() - 4);
    triangle(c.x() + 9, c.x() + 4);
  } else if (ANom == QStringLiteral("ImpZoom-")) {
    APainter.drawRect(c.x() - 6, c.y() - 1, 12, 3);
  } else if (ANom == QStringLiteral("ImpZoom+")) {
    APainter.drawRect(c.x() - 6, c.y() - 1, 12, 3);
    APainter.drawRect(c.x() - 1, c.y() - 6, 3, 12);
  } else if (ANom == QStringLiteral("ImpParametres")) {
    for (int i = -1; i <= 1; ++i) APainter.drawRect(c.x() + i * 5 - 1, c.y() - 1, 3, 3);
  } else {
    // Any other name, Imp100% among them, draws the text 1:1.
    QFont police(QStringLiteral("Arial"));
    police.setPixelSize(10);
    police.setBold(true);
    police.setStyleStrategy(QFont::NoAntialias);
    APainter.setFont(police);
    APainter.setPen(ACouleur);
    APainter.drawText(ACadre, Qt::AlignCenter, QStringLiteral("1:1"));
  }
}

// The six-frame strip of a tool button whose picture is not among the resources: normal,
// disabled, pressed, down, hover, down and hover, on the transparent magenta.
QImage ApercuBandeGlyphe(const QString& ANom, const TJeuxCouleurs& AJeu) {
  QImage bande(6 * ApercuLargeurGlyphe, ApercuHauteurGlyphe, QImage::Format_RGB32);
  // Magenta marks the transparent pixels of the strip.
  bande.fill(QColor(255, 0, 255));
  QPainter p(&bande);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  struct TEtatGlyphe {
    std::optional<TColor> Fond, Cadre;
    TColor Glyphe;
    int Decalage;
  };
  // Frames in order: normal and disabled have no fill or frame and differ only by glyph colour;
  // pressed, down, and down with hover shift the glyph one pixel right and down.
  const TEtatGlyphe etats[6] = {{std::nullopt, std::nullopt, AJeu.CouleurSombre, 0},
                                {std::nullopt, std::nullopt, AJeu.CouleurMoyen1, 0},
                                {AJeu.CouleurMoyen2, AJeu.CouleurFoncee, AJeu.CouleurSombre, 1},
                                {AJeu.CouleurClaire, AJeu.CouleurFoncee, AJeu.CouleurSombre, 1},
                                {AJeu.CouleurLegere, AJeu.CouleurMoyen2, AJeu.CouleurSombre, 0},
                                {AJeu.CouleurMoyen1, AJeu.CouleurFoncee, AJeu.CouleurSombre, 1}};
  for (int i = 0; i < 6; ++i) {
    const QRect cadre(i * ApercuLargeurGlyphe, 0, ApercuLargeurGlyphe, ApercuHauteurGlyphe);
    const TEtatGlyphe& e = etats[i];
    if (e.Fond) p.fillRect(cadre, VersQColor(*e.Fond));
    if (e.Cadre) {
      p.setPen(VersQColor(*e.Cadre));
      p.setBrush(Qt::NoBrush);
      // Shrunk by one so the outline's right and bottom edges fall inside the frame.
      p.drawRect(cadre.adjusted(0, 0, -1, -1));
    }
    // The glyph routine changes pen, brush and font; saving keeps them from reaching the next
    // frame.
    p.save();
    ApercuDessinerGlyphe(p, ANom, cadre.translated(e.Decalage, e.Decalage), VersQColor(e.Glyphe));
    p.restore();
  }
  return bande;
}

// Gives a tool button its picture, or a strip of our own when the resources have none.
void ApercuChargerGlyphe(TVmFlatBoutonImage* ABouton, const QString& ANomImage, const TJeuxCouleurs& AJeu) {
  // Draws a strip when the button already has one of ours, so a new colour set redraws it, when
  // loading fails or yields no image, or when the image is under 48 pixels wide; the property then
  // marks the button for later calls.
  if (ABouton->property("GlypheApercu").toBool() || !TVmFlatBoutonImage::ChargerImageBouton(ABouton, ANomImage) ||
      !ABouton->Image() || ABouton->Image()->width() < 6 * 8) {
    TGraphique bande(TClasseGraphique::TBitmap);
    bande.Image = ApercuBandeGlyphe(ANomImage, AJeu);
    ABouton->SetImage(&bande);
    ABouton->setProperty("GlypheApercu", true);
  }
}

TVmFlatBoutonImage* ApercuBoutonOutil(QWidget* AParent, const QString& ANomImage) {
  auto* b = new TVmFlatBoutonImage(AParent);
  b->setObjectName(ANomImage);
  // Starts with JeuCouleursSouris; PreparerAffichage redraws with the form's own colours.
  ApercuChargerGlyphe(b, ANomImage, JeuCouleursSouris());
  return b;
}

// A plain panel filled with one colour.
class TSeparateurApercuImp : public QWidget {
 public:
  using QWidget::QWidget;
  // Set from the skin in PreparerAffichage.
  TColor Couleur = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), VersQColor(Couleur));
  }
};

}  // namespace

void SignalerSaisieInvalide(QLineEdit* AEdit, const QString& AMessage) {
  // The message shows the field's current text, then the reason.
  AfficherMessageSimple(true, (AEdit ? AEdit->text() : QString()) + QStringLiteral(" : ") + AMessage,
                        LireChaine(SApercuSaisieInvalide), GMS_Information, GMS_BoutonFermer | GMS_BoutonAnnuler);
  // Focus goes back to the field so the user can correct it, unless the field is itself a window.
  if (AEdit && AEdit->window() != AEdit) AEdit->setFocus();
}

// --- The page image ---

TImageApercuImp::TImageApercuImp(TFicheApercuImp* AFiche, QWidget* AParent) : QWidget(AParent), FFiche(AFiche) {
  // Tracking lets mouseMoveEvent run with no button held, so the cursor follows the scroll bars'
  // state.
  setMouseTracking(true);
}

void TImageApercuImp::paintEvent(QPaintEvent* AEvenement) {
  QPainter p(this);
  // Painting is limited to the exposed part of the widget.
  p.setClipRect(AEvenement->rect());
  const TJeuxCouleurs jeu = ApercuJeuDe(this);
  p.fillRect(rect(), VersQColor(jeu.CouleurLight));
  const TSourceApercuImp& source = FFiche->FSource;
  const bool trace = source.DebugTrace();
  if (trace) {
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // Stops after the background when there is no current page or AfficherPage has not yet sized
  // FRectPage.
  if (!source.PageExiste(FFiche->FPageCourante) || FFiche->FRectPage.isEmpty()) return;
  // The sheet in the system's window colour, the page's recording over it.
  p.fillRect(FFiche->RectangleFeuille(), QGuiApplication::palette().color(QPalette::Base));
  // FRectPage is in this widget's coordinates; the page recording is clipped to it and to the
  // exposed area.
  const QRect r = FFiche->FRectPage;
  p.save();
  p.setClipRect(r.intersected(AEvenement->rect()));
  source.DessinerPage(FFiche->FPageCourante, p, r);
  p.restore();
  if (trace) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void TImageApercuImp::mousePressEvent(QMouseEvent* AEvenement) {
  // A global position is kept so the image scrolling under the pointer does not distort the next
  // delta.
  FFiche->FGlisser = true;
  FFiche->FPositionSouris = AEvenement->globalPosition().toPoint();
}

void TImageApercuImp::mouseMoveEvent(QMouseEvent* AEvenement) {
  TFicheApercuImp& f = *FFiche;
  if (f.FGlisser) {
    const QPoint position = AEvenement->globalPosition().toPoint();
    // Moving the mouse 10 pixels right lowers the horizontal value by 10, so the page follows the
    // pointer.
    const QPoint delta = position - f.FPositionSouris;
    f.ScrollBarHor->setValue(f.ScrollBarHor->value() - delta.x());
    f.ScrollBarVert->setValue(std::min(f.ScrollBarVert->maximum(), f.ScrollBarVert->value() - delta.y()));
    f.FPositionSouris = position;
  }
  // The move cursor shows whenever a scroll bar makes the page draggable.
  const bool barres = f.ScrollBarHor->isVisible() || f.ScrollBarVert->isVisible();
  setCursor(barres ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void TImageApercuImp::mouseReleaseEvent(QMouseEvent*) { FFiche->FGlisser = false; }

// --- The thumbnails ---

TMiniaturesApercuImp::TMiniaturesApercuImp(TFicheApercuImp* AFiche, QWidget* AParent)
    : QWidget(AParent), FFiche(AFiche) {}

void TMiniaturesApercuImp::paintEvent(QPaintEvent* AEvenement) {
  QPainter p(this);
  const TJeuxCouleurs jeu = ApercuJeuDe(this);
  p.fillRect(AEvenement->rect(), VersQColor(jeu.CouleurLight));
  const TSourceApercuImp& source = FFiche->FSource;
  if (!source.Valide()) return;
  const int h = HauteurLigne();
  // Only rows crossing the exposed area are painted: with h = 185 and an exposed span from 200 to
  // 500, rows 1 and 2.
  const int premiere = std::max(0, AEvenement->rect().top() / h);
  const int derniere = std::min(source.NombrePages() - 1, AEvenement->rect().bottom() / h);
  const QPoint marges = source.MargesNonImprimablesPage();
  for (int ligne = premiere; ligne <= derniere; ++ligne) {
    // Rows count from 0 and pages from 1.
    if (source.PageVide(ligne + 1)) continue;
    const QSize taillePage = source.TaillePixels(ligne + 1);
    const QRect cellule(0, ligne * h, width(), h);
    // The top inset is one text line, room for the page number; the other sides keep 5 pixels.
    const QRect interieur = cellule.adjusted(5, p.fontMetrics().height(), -5, -5);
    // The scale fits the page inside the cell keeping its proportions: an interior of 175 by 150
    // and a page of 700 by 1000 give s = min(0.15, 0.25) = 0.15, a thumbnail of 105 by 150.
    const double s =
        std::min(double(interieur.height()) / taillePage.height(), double(interieur.width()) / taillePage.width());
    const QSize taille(int(taillePage.width() * s), int(taillePage.height() * s));
    const QRect vignette(interieur.left() + (interieur.width() - taille.width()) / 2,
                         interieur.top() + (interieur.height() - taille.height()) / 2, taille.width(), taille.height());
    p.fillRect(vignette, Qt::white);
    // The scaled non-printable margins are taken off so the recording sits where the printable
    // area lies on the sheet.
    const int mx = int(marges.x() * s), my = int(marges.y() * s);
    const QRect cible = vignette.adjusted(mx, my, -mx, -my);
    if (!cible.isEmpty()) {
      p.save();
      p.setClipRect(vignette);
      source.DessinerPage(ligne + 1, p, cible);
      p.restore();
    }
    const QString numero = QString::number(ligne + 1);
    const QRect rectNumero(cellule.left() + 2, cellule.top(), p.fontMetrics().horizontalAdvance(numero) + 4,
                           p.fontMetrics().height());
    // The current page's number is drawn in the highlight colours.
    const bool courante = ligne + 1 == FFiche->FPageCourante;
    p.fillRect(rectNumero,
               courante ? palette().color(QPalette::Active, QPalette::Highlight) : VersQColor(jeu.CouleurLight));
    p.setPen(courante ? palette().color(QPalette::Active, QPalette::HighlightedText)
                      : palette().color(QPalette::WindowText));
    p.drawText(rectNumero, Qt::AlignCenter, numero);
  }
}

void TMiniaturesApercuImp::mousePressEvent(QMouseEvent* AEvenement) {
  const int ligne = LigneEn(int(AEvenement->position().y()));
  // Rows outside the pages are ignored by SelectionnerMiniature, so this notes the current page's
  // row either way.
  FFiche->SelectionnerMiniature(ligne);
  FFiche->FLigneNotee = FFiche->FPageCourante - 1;
}

void TMiniaturesApercuImp::mouseReleaseEvent(QMouseEvent*) {
  // Re-applies the row noted at press, then gives the focus to the page box so the keys act on the
  // page.
  if (FFiche->FLigneNotee >= 0) FFiche->SelectionnerMiniature(FFiche->FLigneNotee);
  FFiche->ScrollBox1->setFocus();
}

// --- The form ---

TFicheApercuImp::TFicheApercuImp(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

TFicheApercuImp::~TFicheApercuImp() = default;

void TFicheApercuImp::Initialiser() {
  // The base first, so Client exists before widgets are placed in it.
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(SApercuAvantImpression));
  SetResizeable(true);
  QWidget* client = Client();

  PaletteOutil = new TVmbsSkinPanel(client);
  BoutonPremierePage = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpPagePremiere"));
  BoutonPagePrec = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpPagePrecedente"));
  EditPage = new TVmbsSkinEdit(PaletteOutil);
  BoutonPageSuiv = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpPageSuivante"));
  BoutonDernierePage = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpPageDerniere"));
  BoutonZoomAjuste = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpAjuster"));
  BoutonZoom100 = ApercuBoutonOutil(PaletteOutil, QStringLiteral("Imp100%"));
  BoutonZoomLargeur = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpZoomLargeur"));
  BoutonZoomMoins = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpZoom-"));
  EditZoom = new TVmbsSkinEdit(PaletteOutil);
  BoutonZoomPlus = ApercuBoutonOutil(PaletteOutil, QStringLiteral("ImpZoom+"));
  // The three fit modes share group index 1; RecalculerZoomBoutonEnfonce reads which of them is
  // down.
  for (TVmFlatBoutonImage* b : {BoutonZoomAjuste, BoutonZoom100, BoutonZoomLargeur}) b->SetGroupIndex(1);

  PanelImagesMiniatures = new QWidget(client);
  ListeMiniatures = new TVmbsSkinScrollBox(PanelImagesMiniatures);
  ListeMiniatures->setFrameShape(QFrame::NoFrame);
  ListeMiniatures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListeMiniatures->setVerticalScrollBar(new TVmbsSkinScrollBar(Qt::Vertical));
  // Created with the form as their owner form; setWidget then places them inside their scroll
  // boxes.
  Miniatures = new TMiniaturesApercuImp(this);
  ListeMiniatures->setWidget(Miniatures);
  PanelStatuts = new QWidget(PanelImagesMiniatures);
  PanelZoom = new TVmbsSkinPanel(PanelStatuts);
  PanelZoom->Caption = QStringLiteral("Zoom %");
  PanelPage = new TVmbsSkinPanel(PanelStatuts);
  PanelPage->Caption = QStringLiteral("Page 0 sur 0");

  PanelScroll = new QWidget(client);
  ScrollBox1 = new TVmbsSkinScrollBox(PanelScroll);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBarHor = new TVmbsSkinScrollBar(Qt::Horizontal);
  ScrollBarVert = new TVmbsSkinScrollBar(Qt::Vertical);
  ScrollBox1->setHorizontalScrollBar(ScrollBarHor);
  ScrollBox1->setVerticalScrollBar(ScrollBarVert);
  Image1 = new TImageApercuImp(this);
  ScrollBox1->setWidget(Image1);

  PaletteBouton = new TVmbsSkinPanel(client);
  PanelImprimer = new QWidget(PaletteBouton);
  BoutonImprimer = new TVmbsSkinButton(PanelImprimer);
  BoutonOutilImpression = ApercuBoutonOutil(PanelImprimer, QStringLiteral("ImpParametres"));
  PanelBoutonFermer = new QWidget(PaletteBouton);
  BoutonFermer = new TVmbsSkinButton(PanelBoutonFermer);

  FSeparateurMiniatures = new TSeparateurApercuImp(client);
  FSeparateurOutils = new TSeparateurApercuImp(client);

  BoutonPremierePage->OnClick = [this](QObject*) { AllerPremierePage(); };
  BoutonPagePrec->OnClick = [this](QObject*) { AllerPagePrecedente(); };
  BoutonPageSuiv->OnClick = [this](QObject*) { AllerPageSuivante(); };
  BoutonDernierePage->OnClick = [this](QObject*) { AllerDernierePage(); };
  BoutonZoomAjuste->OnClick = [this](QObject*) { ZoomAjuste(); };
  BoutonZoom100->OnClick = [this](QObject*) { Zoom100(); };
  BoutonZoomLargeur->OnClick = [this](QObject*) { ZoomLargeur(); };
  BoutonZoomPlus->OnClick = [this](QObject*) { ZoomPlus(); };
  BoutonZoomMoins->OnClick = [this](QObject*) { ZoomMoins(); };
  BoutonOutilImpression->OnClick = [this](QObject*) { ConfigurerImpression(); };
  QObject::connect(BoutonImprimer, &QPushButton::clicked, this, [this] { ImprimerOuGenerer(); });
  QObject::connect(BoutonFermer, &QPushButton::clicked, this, [this] { close(); });
  // editingFinished fires on Enter or when the field loses focus.
  QObject::connect(EditZoom, &QLineEdit::editingFinished, this, [this] { ValiderZoom(); });
  QObject::connect(EditPage, &QLineEdit::editingFinished, this, [this] { ValiderPage(); });

  // The wheel over the page and the thumbnails, and the navigation keys wherever the focus is.
  for (QObject* o :
       std::initializer_list<QObject*>{Image1, ScrollBox1, ScrollBox1->viewport(), PanelScroll, Miniatures,
                                       ListeMiniatures, ListeMiniatures->viewport(), PanelImagesMiniatures})
    o->installEventFilter(this);
  // Every widget under the client gets the filter, so the page keys reach eventFilter wherever the
  // focus is.
  for (QWidget* w : client->findChildren<QWidget*>()) w->installEventFilter(this);
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    if (AEvenement->key() == Qt::Key_Escape) close();
  };
  // Lays out now so the widgets have sizes before the first show.
  Disposer();
}

void TFicheApercuImp::AffecterRapport(TRapport* ARapport) {
  const TSourceApercuImp source(ARapport);
  // A report with no pages leaves the current source unchanged.
  if (source.NombrePages() < 1) return;
  FSource = source;
  FSource.SetFenetreProprietaire(this);
  // The output range ends on the last page by default.
  FDernierePage = source.NombrePages();
  FDernierePageSortie = FDernierePage;
}

TJeuxCouleurs TFicheApercuImp::JeuCouleurs() const { return ApercuJeuDe(this); }

QString TFicheApercuImp::NomPlacement() const {
  // Only a valid portrait source uses the portrait key; an invalid one falls under landscape.
  return FSource.Valide() && !FSource.Paysage() ? QStringLiteral("poPortrait") : QStringLiteral("poLandscape");
}

QRect TFicheApercuImp::RectangleFeuille() const {
  const QPoint m = FSource.MargesNonImprimablesEcran();
  // The sheet is the page grown by the non-printable margin on each side.
  return FRectPage.adjusted(-m.x(), -m.y(), m.x(), m.y());
}

void TFicheApercuImp::PreparerAffichage() {
  // Printing and settings are disabled with no valid source or when the source forbids output.
  const bool sortie = FSource.Valide() && !FSource.InterdireSortie();
  BoutonImprimer->setEnabled(sortie);
  BoutonOutilImpression->setEnabled(sortie);

  if (GenreCible == TGenreCibleApercu::Imprimante || GenreCible == TGenreCibleApercu::Mail)
    SetCaption(LireChaine(SApercuAvantImpression));
  else if (GenreCible == TGenreCibleApercu::PDF || GenreCible == TGenreCibleApercu::Publication)
    SetCaption(LireChaine(SApercuAvantGeneration));

  // Reference size: the explicit main window, else the parent's window, else the primary screen's
  // available area.
  QWidget* principale =
      FenetrePrincipale ? FenetrePrincipale.data() : (parentWidget() ? parentWidget()->window() : nullptr);
  QSize reference = principale ? principale->size() : QSize();
  if (reference.isEmpty() && QGuiApplication::primaryScreen())
    reference = QGuiApplication::primaryScreen()->availableGeometry().size();
  const bool paysage = FSource.Paysage();
  // Landscape takes 85% of the reference capped at 1098 by 739, portrait 95% capped at 839 by 889:
  // a 1920 by 1080 reference in landscape gives 1098 by 739, a 1000 by 700 one in portrait 950 by
  // 665.
  if (paysage)
    resize(std::min(int(std::floor(0.85 * reference.width())), 1098),
           std::min(int(std::floor(0.85 * reference.height())), 739));
  else
    resize(std::min(int(std::floor(0.95 * reference.width())), 839),
           std::min(int(std::floor(0.95 * reference.height())), 889));
  // The placement saved for this orientation, else centred on the main window.
  Registre::RestaurerPlacementFenetre(this, 6, {QStringLiteral("Print")}, NomPlacement(), ApercuClassePlacement());

  BoutonFermer->SetCaption(LireChaine(SApercuFermer));
  BoutonZoomPlus->setToolTip(LireChaine(SApercuZoomPlus));
  BoutonZoomMoins->setToolTip(LireChaine(SApercuZoomMoins));
  BoutonZoomAjuste->setToolTip(LireChaine(SApercuAjuster));
  BoutonZoomLargeur->setToolTip(LireChaine(SApercuAjusterLargeur));
  BoutonZoom100->setToolTip(LireChaine(SApercuTailleReelle));
  BoutonPremierePage->setToolTip(LireChaine(SApercuPremierePage));
  BoutonPagePrec->setToolTip(LireChaine(SApercuPagePrecedente));
  BoutonPageSuiv->setToolTip(LireChaine(SApercuPageSuivante));
  BoutonDernierePage->setToolTip(LireChaine(SApercuDernierePage));
  BoutonOutilImpression->setToolTip(LireChaine(SApercuConfigurer));
  switch (GenreCible) {
    case TGenreCibleApercu::Imprimante:
      BoutonImprimer->SetCaption(LireChaine(SApercuImprimer));
      BoutonImprimer->setToolTip(LireChaine(SApercuImprimer));
      break;
    case TGenreCibleApercu::Mail:
      BoutonImprimer->SetCaption(LireChaine(SApercuImprimerMailer));
      break;
    case TGenreCibleApercu::PDF:
    case TGenreCibleApercu::Publication:
      BoutonImprimer->SetCaption(LireChaine(SApercuGenerer));
      break;
    default:
      break;
  }

  // The settings button shows only for a printer target with a valid source that is not one
  // document per resource.
  const bool reglages =
      GenreCible == TGenreCibleApercu::Imprimante && FSource.Valide() && !FSource.UnDocumentParRessource();
  BoutonOutilImpression->setVisible(reglages);

  const TJeuxCouleurs jeu = JeuCouleurs();
  // Redraws the drawn glyphs in the form's skin colours, now that the skin is known.
  for (TVmFlatBoutonImage* b :
       {BoutonPremierePage, BoutonPagePrec, BoutonPageSuiv, BoutonDernierePage, BoutonZoomAjuste, BoutonZoom100,
        BoutonZoomLargeur, BoutonZoomMoins, BoutonZoomPlus, BoutonOutilImpression})
    ApercuChargerGlyphe(b, b->objectName(), jeu);
  for (QWidget* s : {FSeparateurOutils, FSeparateurMiniatures}) {
    static_cast<TSeparateurApercuImp*>(s)->Couleur = jeu.CouleurMoyen2;
    s->update();
  }
  // Laid out again because the print caption and the settings button's visibility change the
  // bottom bar's widths.
  Disposer();

  BoutonFermer->setFocus();
  // Fit becomes the mode that later resizes follow.
  BoutonZoomAjuste->SetDown(true);
  AfficherPage(true);
}

void TFicheApercuImp::Disposer() {
  // Resize events can arrive before Initialiser has created the widgets.
  if (!PaletteOutil) return;
  QWidget* client = Client();
  const int w = client->width(), h = client->height();
  PaletteOutil->setGeometry(0, 0, w, ApercuHauteurPaletteOutil);
  int x = 6;
  // Places controls left to right with 2-pixel gaps, centred vertically in the 32-pixel tool bar.
  const auto placer = [&](QWidget* AControle, int ALargeur) {
    AControle->setGeometry(x, (ApercuHauteurPaletteOutil - AControle->height()) / 2, ALargeur, AControle->height());
    x += ALargeur + 2;
  };
  EditPage->resize(EditPage->width(), 21);
  EditZoom->resize(EditZoom->width(), 21);
  placer(BoutonPremierePage, BoutonPremierePage->width());
  placer(BoutonPagePrec, BoutonPagePrec->width());
  placer(EditPage, 70);
  placer(BoutonPageSuiv, BoutonPageSuiv->width());
  placer(BoutonDernierePage, BoutonDernierePage->width());
  // 12 more pixels set the zoom-mode group apart.
  x += 12;
  placer(BoutonZoomAjuste, BoutonZoomAjuste->width());
  placer(BoutonZoom100, BoutonZoom100->width());
  placer(BoutonZoomLargeur, BoutonZoomLargeur->width());
  x += 12;
  placer(BoutonZoomMoins, BoutonZoomMoins->width());
  placer(EditZoom, 50);
  placer(BoutonZoomPlus, BoutonZoomPlus->width());

  const int haut = ApercuHauteurPaletteOutil + ApercuSeparateur;
  // The middle band lies between the tool bar with its separator and the button bar: a client 600
  // pixels high gives 600 - 36 - 40 = 524.
  const int hauteurMilieu = std::max(0, h - haut - ApercuHauteurPaletteBouton);
  FSeparateurOutils->setGeometry(0, ApercuHauteurPaletteOutil, w, ApercuSeparateur);
  FSeparateurMiniatures->setGeometry(ApercuLargeurMiniatures, haut, ApercuSeparateur, hauteurMilieu);
  PanelImagesMiniatures->setGeometry(0, haut, ApercuLargeurMiniatures, hauteurMilieu);
  // The thumbnail list leaves the bottom 22 pixels of the column to the status strip.
  ListeMiniatures->setGeometry(0, 0, ApercuLargeurMiniatures, std::max(0, hauteurMilieu - ApercuHauteurStatuts));
  PanelStatuts->setGeometry(0, std::max(0, hauteurMilieu - ApercuHauteurStatuts), ApercuLargeurMiniatures,
                            ApercuHauteurStatuts);
  PanelZoom->setGeometry(0, 0, 70, ApercuHauteurStatuts);
  PanelPage->setGeometry(70, 0, ApercuLargeurMiniatures - 70, ApercuHauteurStatuts);
  // The page area starts right of the thumbnail column and its separator, at x = 189.
  const int gauche = ApercuLargeurMiniatures + ApercuSeparateur;
  PanelScroll->setGeometry(gauche, haut, std::max(0, w - gauche), hauteurMilieu);
  ScrollBox1->setGeometry(0, 0, PanelScroll->width(), PanelScroll->height());

  PaletteBouton->setGeometry(0, h - ApercuHauteurPaletteBouton, w, ApercuHauteurPaletteBouton);
  BoutonImprimer->AjusterLargeur();
  BoutonImprimer->move(6, (ApercuHauteurPaletteBouton - BoutonImprimer->height()) / 2);
  int largeurImprimer = BoutonImprimer->width() + 12;
  // isVisibleTo reads the button's own hidden state even before the form is shown.
  if (BoutonOutilImpression->isVisibleTo(this)) {
    BoutonOutilImpression->move(BoutonImprimer->x() + BoutonImprimer->width() + 12,
                                (ApercuHauteurPaletteBouton - BoutonOutilImpression->height()) / 2);
    largeurImprimer += BoutonOutilImpression->width() + 12;
  }
  PanelImprimer->setGeometry(0, 0, largeurImprimer, ApercuHauteurPaletteBouton);
  BoutonFermer->AjusterLargeur();
  const int largeurFermer = BoutonFermer->width() + 12;
  // The close button is pinned to the right edge of the button bar.
  PanelBoutonFermer->setGeometry(w - largeurFermer, 0, largeurFermer, ApercuHauteurPaletteBouton);
  BoutonFermer->move(6, (ApercuHauteurPaletteBouton - BoutonFermer->height()) / 2);
}

void TFicheApercuImp::AfficherPage(bool ARafraichirMiniatures, int APasse) {
  if (!FSource.Valide()) return;
  if (FSource.PageExiste(FPageCourante)) {
    const QPoint m = FSource.MargesNonImprimablesEcran();
    const QSizeF centiemes = FSource.TailleCentiemesMm(FPageCourante);
    // Page size in hundredths of a millimetre, divided by 10000 and times the zoom, gives zoomed
    // millimetres: a width of 21000 at 150% gives 315 mm. The page starts 10 pixels plus the
    // margin from the image's corner.
    FRectPage = QRect(10 + m.x(), 10 + m.y(), FSource.MillimetresEnPixelsEcranX(centiemes.width() / 10000 * FZoom),
                      FSource.MillimetresEnPixelsEcranY(centiemes.height() / 10000 * FZoom));
    const QRect feuille = RectangleFeuille();
    // The image keeps a 10-pixel border right and below the sheet.
    Image1->resize(feuille.x() + feuille.width() + 10, feuille.y() + feuille.height() + 10);
    // The box shows or hides its bars for the new size now rather than at the next turn of the
    // event loop, then places the image in what is left: the next pass sees both.
    QCoreApplication::sendPostedEvents(ScrollBox1, QEvent::MetaCall);
    QEvent miseEnPage(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(ScrollBox1, &miseEnPage);
  }
  if (ARafraichirMiniatures) {
    // Blocks SelectionnerMiniature while the thumbnails are resized and scrolled.
    FRafraichissement = true;
    const int largeur = std::max(1, ListeMiniatures->viewport()->width());
    // One row per page, each as tall as the strip is wide.
    Miniatures->resize(largeur, largeur * FDernierePage);
    // Scrolls to keep the current page's row in view, with half a row of margin.
    ListeMiniatures->ensureVisible(largeur / 2, (FPageCourante - 1) * largeur + largeur / 2, 0, largeur / 2);
    Miniatures->update();
    FRafraichissement = false;
  }
  const bool barres = ScrollBarHor->isVisible() || ScrollBarVert->isVisible();
  Image1->setCursor(barres ? Qt::SizeAllCursor : Qt::ArrowCursor);
  MettreAJourBoutonsEtTextes();
  Image1->update();
  // Passes repeat until APasse reaches 3, each starting from the bars and sizes the previous one
  // left.
  if (APasse < 3) AfficherPage(ARafraichirMiniatures, APasse + 1);
}

void TFicheApercuImp::MettreAJourBoutonsEtTextes() {
  BoutonPageSuiv->setEnabled(FPageCourante < FDernierePage);
  BoutonDernierePage->setEnabled(FPageCourante < FDernierePage);
  BoutonPagePrec->setEnabled(FPageCourante > 1);
  BoutonPremierePage->setEnabled(FPageCourante > 1);
  BoutonZoomPlus->setEnabled(ZoomPlusActifApercu(FZoom));
  BoutonZoomMoins->setEnabled(ZoomMoinsActifApercu(FZoom));
  // Zoom plus and minus are single actions, so they are never left pressed.
  BoutonZoomPlus->SetDown(false);
  BoutonZoomMoins->SetDown(false);
  const QString page = LireChaine(SApercuPage);
  EditZoom->setText(QString::number(FZoom) + QStringLiteral("%"));
  EditPage->setText(page + QStringLiteral(" ") + QString::number(FPageCourante));
  PanelZoom->Caption = QStringLiteral(" ") + QString::number(FZoom) + QStringLiteral("%");
  PanelPage->Caption = QStringLiteral(" ") + page + QStringLiteral(" ") + QString::number(FPageCourante) +
                       QStringLiteral(" ") + LireChaine(SApercuSur) + QStringLiteral(" ") +
                       QString::number(FDernierePage);
  PanelZoom->update();
  PanelPage->update();
}

void TFicheApercuImp::ZoomPlus() {
  FZoom = ZoomPlusApercu(FZoom);
  AfficherPage(false);
}

void TFicheApercuImp::ZoomMoins() {
  FZoom = ZoomMoinsApercu(FZoom);
  AfficherPage(false);
}

void TFicheApercuImp::Zoom100() {
  FZoom = 100;
  AfficherPage(false);
}

void TFicheApercuImp::ZoomAjuste() {
  FZoom = CalculerZoomAjuste();
  AfficherPage(false);
}

void TFicheApercuImp::ZoomLargeur() {
  FZoom = CalculerZoomLargeur();
  AfficherPage(false);
}

int TFicheApercuImp::CalculerZoomAjuste() const {
  // With no current page the zoom stays as it is.
  if (!FSource.PageExiste(FPageCourante)) return FZoom;
  const QPoint m = FSource.MargesNonImprimablesEcran();
  const QSize boite = ScrollBox1->maximumViewportSize();
  const QSizeF page = FSource.TailleCentiemesMm(FPageCourante);
  // The space is the box's viewport without bars, less the margins on both sides and one pixel, in
  // millimetres; with the page size it yields the zoom.
  return CalculerZoomAjusteApercu(FSource.PixelsEcranXEnMillimetres(boite.width() - 2 * m.x() - 1),
                                  FSource.PixelsEcranYEnMillimetres(boite.height() - 2 * m.y() - 1), page.width(),
                                  page.height());
}

int TFicheApercuImp::CalculerZoomLargeur() const {
  if (!FSource.PageExiste(FPageCourante)) return FZoom;
  const QPoint m = FSource.MargesNonImprimablesEcran();
  const QSize boite = ScrollBox1->maximumViewportSize();
  const QSizeF page = FSource.TailleCentiemesMm(FPageCourante);
  // No height is given, so only the width constrains the zoom.
  return CalculerZoomAjusteApercu(FSource.PixelsEcranXEnMillimetres(boite.width() - 2 * m.x() - 1), std::nullopt,
                                  page.width(), page.height());
}

void TFicheApercuImp::ValiderZoom() {
  const std::optional<int> z = LireZoomApercu(EditZoom->text());
  if (!z) {
    // An unreadable entry leaves FZoom unchanged.
    SignalerSaisie(EditZoom, LireChaine(SApercuEntierAttendu));
    return;
  }
  FZoom = *z;
  AfficherPage(false);
}

void TFicheApercuImp::ValiderPage() {
  const std::optional<int> p = LirePageApercu(EditPage->text(), FDernierePage);
  if (!p) {
    SignalerSaisie(EditPage, LireChaine(SApercuEntierAttendu));
    // An unreadable page puts the current page back in the field.
    EditPage->setText(LireChaine(SApercuPage) + QStringLiteral(" ") + QString::number(FPageCourante));
    return;
  }
  FPageCourante = *p;
  AfficherPage(true);
}

void TFicheApercuImp::SignalerSaisie(QLineEdit* AEdit, const QString& AMessage) {
  // A caller-set handler replaces the message box.
  if (OnSaisieInvalide)
    OnSaisieInvalide(AEdit, AMessage);
  else
    SignalerSaisieInvalide(AEdit, AMessage);
}

void TFicheApercuImp::AllerALaPage(int APage) {
  // Clamped to 1..last: 0 gives 1, 12 with 10 pages gives 10, and no pages gives 1.
  FPageCourante = std::max(1, std::min(APage, std::max(1, FDernierePage)));
  AfficherPage(true);
}

void TFicheApercuImp::SelectionnerMiniature(int ALigne) {
  // Rows outside the pages, or a click during a thumbnail refresh, are ignored.
  if (FRafraichissement || ALigne < 0 || ALigne >= FDernierePage) return;
  FPageCourante = ALigne + 1;
  AfficherPage(false);
  Miniatures->update();
}

void TFicheApercuImp::ImprimerOuGenerer() {
  if (!FSource.Valide()) return;
  // Its destructor hides the progress on every exit from the try block, by return or exception.
  struct TMasquageProgressionApercu {
    TSourceApercuImp& S;
    ~TMasquageProgressionApercu() { S.MasquerProgression(); }
  };
  try {
    const TMasquageProgressionApercu masquage{FSource};
    FSource.ConfigurerCible();
    FSource.AfficherProgression();
    // Mail and publication free the preview and output the whole document; the other targets
    // output the chosen range.
    if (GenreCible == TGenreCibleApercu::Mail || GenreCible == TGenreCibleApercu::Publication)
      FSource.LibererApercu();
    else
      FSource.SetRangePage(FPremierePageSortie, FDernierePageSortie);
    // A PDF output asks for its folder and name, and opens its folder, through the windows' dialogs.
    FSource.BrancherDialoguesPDF(
        [](QString& ARepertoire, QString& ANom, bool AConfirmerEcrasement) {
          return TVmDialogueFichiers::EnregistrerLeFichierSous(ARepertoire, ANom, QStringLiteral("pdf"),
                                                               QStringLiteral("pdf"), AConfirmerEcrasement);
        },
        [](const QString& ARepertoire) { TVmDialogueFichiers::OuvertureExplorateur(ARepertoire); });
    // A completed output closes the form with OK.
    if (FSource.Lancer()) {
      done(ResultatModalBDBouton(VmBOK));
      return;
    }
    // The preview stays open: it shows the report's pages, made again when the output freed them.
    if (FSource.NombrePages() == 0) FSource.LancerApercu();
    // Clamps after the page count changed: from 10 pages to 8, page 9 becomes 8 and a range 3 to
    // 10 becomes 3 to 8; the range end never falls below its start.
    FDernierePage = FSource.NombrePages();
    FPageCourante = std::max(1, std::min(FPageCourante, FDernierePage));
    FPremierePageSortie = std::max(1, std::min(FPremierePageSortie, FDernierePage));
    FDernierePageSortie = std::max(FPremierePageSortie, std::min(FDernierePageSortie, FDernierePage));
    AfficherPage(true);
  } catch (const std::exception& e) {
    // Any exception closes the form with Cancel and is rethrown unless TraiterErreur handles it.
    done(ResultatModalBDBouton(VmBCancel));
    if (!TSourceApercuImp::TraiterErreur(e)) throw;
  }
}

void TFicheApercuImp::ConfigurerImpression() {
  if (!FSource.Valide()) return;
  // With an unknown copy count the dialog shows 1 and its choice is not applied.
  const std::optional<int> copies = FSource.NbCopies();
  std::unique_ptr<TFicheApercuImpConfiguration> dialogue(
      static_cast<TFicheApercuImpConfiguration*>(ClasseFiche<TFicheApercuImpConfiguration>()(this)));
  dialogue->SetVmSkinData(GetVmSkinData());
  dialogue->Document.FNombrePage = FDernierePage;
  dialogue->Document.FPageCourante = FPageCourante;
  dialogue->Document.FNombreCopie = copies.value_or(1);
  if (ExecuterConfiguration)
    ExecuterConfiguration(*dialogue);
  else
    dialogue->exec();
  // The range is taken back however the dialog was closed.
  FPremierePageSortie = dialogue->Document.FPremierePage;
  FDernierePageSortie = dialogue->Document.FDernierePage;
  // Copies are pushed, and the target set up again, only when known and changed.
  if (copies && dialogue->Document.FNombreCopie != *copies) {
    FSource.SetNbCopies(dialogue->Document.FNombreCopie);
    FSource.ConfigurerCible();
  }
}

void TFicheApercuImp::RecalculerZoomBoutonEnfonce() {
  if (!FSource.Valide()) return;
  // Recomputes for the mode button that is down; with none down FZoom is kept, as after plus or
  // minus.
  if (BoutonZoomAjuste->Down())
    FZoom = CalculerZoomAjuste();
  else if (BoutonZoom100->Down())
    FZoom = 100;
  else if (BoutonZoomLargeur->Down())
    FZoom = CalculerZoomLargeur();
  AfficherPage(false);
}

void TFicheApercuImp::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  // Only a show asked by the program prepares the form, so restoring it from the window system
  // keeps its size and zoom.
  if (!AEvenement->spontaneous()) PreparerAffichage();
}

void TFicheApercuImp::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
  // Keeps a fit mode fitting the new size.
  RecalculerZoomBoutonEnfonce();
}

void TFicheApercuImp::closeEvent(QCloseEvent* AEvenement) {
  // The placement is saved under the current orientation's key.
  Registre::SauverPlacementFenetre(this, {QStringLiteral("Print")}, NomPlacement(), ApercuClassePlacement());
  TVmSkinFormArrondie::closeEvent(AEvenement);
}

bool TFicheApercuImp::TraiterTouche(int ATouche) {
  switch (ATouche) {
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
      AllerPagePrecedente();
      return true;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
      AllerPageSuivante();
      return true;
    default:
      return false;
  }
}

void TFicheApercuImp::keyPressEvent(QKeyEvent* AEvenement) {
  // Keys other than the page keys go to the base form.
  if (!TraiterTouche(AEvenement->key())) TVmSkinFormArrondie::keyPressEvent(AEvenement);
}

bool TFicheApercuImp::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::KeyPress) {
    const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
    // A text field keeps the keys that move its caret; the others still turn the pages.
    const bool curseurDuChamp =
        qobject_cast<QLineEdit*>(AObjet) != nullptr && (touche == Qt::Key_Left || touche == Qt::Key_Right);
    if (!curseurDuChamp && TraiterTouche(touche)) return true;
  } else if (AEvenement->type() == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(AEvenement)->angleDelta().y();
    const bool miniatures = AObjet == Miniatures || AObjet == ListeMiniatures ||
                            AObjet == ListeMiniatures->viewport() || AObjet == PanelImagesMiniatures;
    const bool pageImage =
        AObjet == Image1 || AObjet == ScrollBox1 || AObjet == ScrollBox1->viewport() || AObjet == PanelScroll;
    if (miniatures || pageImage) {
      if (delta != 0) {
        // A negative delta turns the wheel toward the user: next page over the thumbnails, zoom in
        // over the page.
        const bool versUtilisateur = delta < 0;
        if (miniatures)
          versUtilisateur ? AllerPageSuivante() : AllerPagePrecedente();
        else
          versUtilisateur ? ZoomPlus() : ZoomMoins();
      }
      // The wheel is consumed even at zero delta, so these scroll boxes never scroll by wheel.
      return true;
    }
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}
