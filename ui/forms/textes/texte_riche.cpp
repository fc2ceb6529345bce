/*
 * Implements the rich-text editor control and the frame that hosts it with skinned scroll bars.
 * The frame builds the editor and two bars in ChargerRessourceFiche and wires each side to mirror
 * the other. A page size in twips drives the editor's size through AjusterTailleEditeur, then
 * DisposerEditeur and MettreAJourAscenseurs lay out the bars from the pure
 * CalculerAscenseursTexte. The editor treats pictures as objects: the selected position FObjet and
 * the gesture fields carry one drag from press through move to release, and each edit forms one
 * undo step. Link opening and the RTF folder are process-wide state held in two function-local
 * statics.
 */
#include "texte_riche.h"

#include "boite_dialogue.h"
#include "texte_rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// One opener shared by every frame; DefinirOuvreurLienTexte replaces it, and LienClique calls it
// only with an address that LienTexteOuvrable accepted.
TOuvreurLienTexte& TexteRicheOuvreur() {
  static TOuvreurLienTexte ouvreur = [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
  return ouvreur;
}

// Empty until DefinirDossierFichiersRTF sets it; while empty, DossierFichiersRTF falls back to the
// application data folder.
QString& TexteRicheDossier() {
  static QString dossier;
  return dossier;
}

}  // namespace

// 1440 twips per inch, computed in 64 bits so that the product cannot overflow int; the result
// truncates, so 422 px at 96 dpi gives 607680 / 96 = 6330 twips, and a resolution of zero or less
// gives 0.
int TexteVersTwips(int APixels, int AParPouce) { return AParPouce > 0 ? int(qint64(APixels) * 1440 / AParPouce) : 0; }
// The inverse of TexteVersTwips: 6330 twips at 96 dpi gives 607680 / 1440 = 422 px; the divisor is
// constant, so no guard is needed.
int TexteVersPixels(int ATwips, int AParPouce) { return int(qint64(ATwips) * AParPouce / 1440); }

// Example: a 400x300 frame over a 600 px document shows both bars, with an editor of 382x282,
// HauteurBarre 282, PageVerticale 282*300/600 = 141 and MaximumVertical 600+141-282 = 459. The
// horizontal page is 382*400/382 = 400, equal to its maximum.
TTexteAscenseurs CalculerAscenseursTexte(int ALargeurCadre, int AHauteurCadre, int AHauteurDocument,
                                         int AHauteurPageTwips) {
  TTexteAscenseurs a;
  // The document height is clamped to at least 1, so the division below cannot be by zero.
  const int w = ALargeurCadre, h = AHauteurCadre, d = std::max(AHauteurDocument, 1);
  a.Vertical = h < d;
  // The horizontal bar is shown exactly when the vertical one is.
  a.Horizontal = a.Vertical;
  a.LargeurEditeur = w - (a.Vertical ? TexteEpaisseurAscenseur : 0);
  a.HauteurEditeur = h - (a.Horizontal ? TexteEpaisseurAscenseur : 0);
  if (a.Vertical) {
    a.HauteurBarre = h - (a.Horizontal ? TexteEpaisseurAscenseur : 0);
    // The thumb's share of the bar matches the share of the document that the frame shows.
    a.PageVerticale = int(qint64(a.HauteurBarre) * h / d);
    // The page size is counted into the maximum; subtracting it later gives the last position, 459
    // - 141 = 318, which is the document height minus the editor's height (600 - 282).
    a.MaximumVertical = d + a.PageVerticale - a.HauteurEditeur;
    a.GrandPasVertical = AHauteurPageTwips;
  }
  if (a.Horizontal) {
    a.LargeurBarre = w - (a.Vertical ? TexteEpaisseurAscenseur : 0);
    a.MaximumHorizontal = w;
    // An editor of zero width would divide by zero, so the page is 0 then.
    a.PageHorizontale = a.LargeurEditeur > 0 ? int(qint64(a.LargeurBarre) * w / a.LargeurEditeur) : 0;
  }
  return a;
}

void DefinirOuvreurLienTexte(TOuvreurLienTexte AOuvreur) {
  // Passing an empty function restores the default opener instead of leaving none.
  TexteRicheOuvreur() = AOuvreur ? std::move(AOuvreur) : [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
}

// Strict parsing of the trimmed text; a "mailto:" or "file:" link, or an http URL without a host,
// returns an invalid empty QUrl, which callers test with isValid.
QUrl LienTexteOuvrable(const QString& ALien) {
  const QUrl url(ALien.trimmed(), QUrl::StrictMode);
  const QString schema = url.scheme().toLower();
  if (!url.isValid() || (schema != QLatin1String("http") && schema != QLatin1String("https")) || url.host().isEmpty())
    return QUrl();
  return url;
}

void DefinirDossierFichiersRTF(const QString& ADossier) { TexteRicheDossier() = ADossier; }

QString DossierFichiersRTF() {
  // An explicitly set folder wins over the "FichiersRTF" folder inside the application data
  // location.
  if (!TexteRicheDossier().isEmpty()) return TexteRicheDossier();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/FichiersRTF");
}

// ---- The editor ----

TTexteEditeurRiche::TTexteEditeurRiche(QWidget* AParent) : QTextEdit(AParent) {
  // The editor's own scroll bars stay off but still hold the scroll values; the frame shows
  // skinned bars that mirror them.
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With no margin, the document's layout width equals the editor's width, which
  // MettreAJourAscenseurs relies on.
  document()->setDocumentMargin(0);
  // Mouse tracking delivers moves without a pressed button, so mouseMoveEvent can set the cursor
  // shape over handles, pictures and links.
  viewport()->setMouseTracking(true);
}

QString LienDetecteDansMot(const QString& AMot, int* ALongueur) {
  // Every rejection leaves the length at 0.
  if (ALongueur) *ALongueur = 0;
  static const QRegularExpression lien(QStringLiteral("^(?:(https?)://|www\\.)[^\\s<>\"]+"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = lien.match(AMot);
  if (!m.hasMatch()) return QString();
  QString texte = m.captured(0);
  // Punctuation that ends a sentence is not part of the address.
  while (!texte.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(texte.back())) texte.chop(1);
  const QString adresse = m.capturedLength(1) > 0 ? texte : QStringLiteral("http://") + texte;
  const QUrl url(adresse, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (!url.host().contains(u'.') && url.host() != u"localhost"))
    return QString();
  if (ALongueur) *ALongueur = int(texte.size());
  return adresse;
}

// Runs after the separator key has been inserted, so the cursor stands after that separator.
void TTexteEditeurRiche::DetecterLienAvantCurseur() {
  QTextCursor fin = textCursor();
  // After a line break, the word ended the previous block.
  if (fin.atBlockStart() && fin.block().previous().isValid()) {
    fin.movePosition(QTextCursor::PreviousBlock);
    fin.movePosition(QTextCursor::EndOfBlock);
  }
  const QTextBlock bloc = fin.block();
  // The cursor's offset within its block; only the text before it is examined.
  const int dans = fin.position() - bloc.position();
  const QString texte = bloc.text().left(dans);
  // The word that ends where the cursor is (the separator just typed is before it).
  int finMot = dans;
  while (finMot > 0 && texte.at(finMot - 1).isSpace()) --finMot;
  int debutMot = finMot;
  while (debutMot > 0 && !texte.at(debutMot - 1).isSpace()) --debutMot;
  int longueur = 0;
  // Only the first longueur characters of the word become the link, so trailing punctuation keeps
  // its plain format.
  const QString adresse = LienDetecteDansMot(texte.mid(debutMot, finMot - debutMot), &longueur);
  if (adresse.isEmpty()) return;
  QTextCursor mot(document());
  mot.setPosition(bloc.position() + debutMot);
  mot.setPosition(bloc.position() + debutMot + longueur, QTextCursor::KeepAnchor);
  // Already a link: left as it is.
  if (mot.charFormat().isAnchor() && !mot.charFormat().anchorHref().isEmpty()) return;
  // The anchor properties are merged into the range, so the characters keep their font and other
  // formatting.
  QTextCharFormat format;
  format.setAnchor(true);
  format.setAnchorHref(adresse);
  format.setFontUnderline(true);
  format.setForeground(palette().color(QPalette::Link));
  mot.mergeCharFormat(format);
  // What is typed after the link is plain text again.
  QTextCharFormat suite = currentCharFormat();
  if (suite.isAnchor()) {
    suite.setAnchor(false);
    suite.setAnchorHref(QString());
    suite.setFontUnderline(false);
    suite.clearForeground();
    setCurrentCharFormat(suite);
  }
}

QRect TTexteEditeurRiche::RectangleObjet(int APosition) const {
  // characterCount includes the final paragraph separator, so the last valid position is
  // characterCount() - 2.
  if (APosition < 0 || APosition >= document()->characterCount() - 1) return {};
  QTextCursor c(document());
  // A cursor's charFormat is that of the character before it, hence the position just after the
  // one examined.
  c.setPosition(APosition + 1);
  const QTextCharFormat f = c.charFormat();
  // Both conditions must hold: an image format on an object replacement character.
  if (!f.isImageFormat() || document()->characterAt(APosition) != QChar::ObjectReplacementCharacter) return {};
  const QTextBlock bloc = document()->findBlock(APosition);
  const QTextLayout* disposition = bloc.layout();
  if (!disposition) return {};
  const int dans = APosition - bloc.position();
  const QTextLine ligne = disposition->lineForTextPosition(dans);
  if (!ligne.isValid()) return {};
  // The two x positions can come in either order in right-to-left text, hence the abs and min
  // below.
  const qreal x1 = ligne.cursorToX(dans);
  const qreal x2 = ligne.cursorToX(dans + 1);
  const QTextImageFormat image = f.toImageFormat();
  const QImage naturelle =
      document()->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
  const qreal largeur = std::abs(x2 - x1);
  qreal hauteur = image.height();
  // Without a height in the format, the natural image keeps its ratio: 200x100 drawn 50 wide gives
  // 25. A missing resource yields height 0, an empty rectangle, and no object.
  if (hauteur <= 0)
    hauteur = naturelle.width() > 0 ? naturelle.height() * largeur / naturelle.width() : naturelle.height();
  const QPointF origine = disposition->position();
  // Pictures stand on the line's base line.
  const QRectF r(origine.x() + std::min(x1, x2), origine.y() + ligne.y() + ligne.ascent() - hauteur, largeur, hauteur);
  return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()))
      .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// A 7-pixel square centred on the point (d = 3). right() is left + width - 1, hence the +1: object
// (10,10,40,20) puts PgBasDroite's centre at (50,30) and its square at (47,27,7,7).
QRect TTexteEditeurRiche::RectanglePoignee(const QRect& AObjet, Poignee APoignee) {
  const int d = TaillePoignee / 2;
  const QRect o = AObjet;
  QPoint centre;
  switch (APoignee) {
    case PgHautGauche: centre = o.topLeft(); break;
    case PgHautDroite: centre = QPoint(o.right() + 1, o.top()); break;
    case PgBasGauche: centre = QPoint(o.left(), o.bottom() + 1); break;
    case PgBasDroite: centre = QPoint(o.right() + 1, o.bottom() + 1); break;
    case PgHaut: centre = QPoint(o.center().x(), o.top()); break;
    case PgBas: centre = QPoint(o.center().x(), o.bottom() + 1); break;
    case PgGauche: centre = QPoint(o.left(), o.center().y()); break;
    case PgDroite: centre = QPoint(o.right() + 1, o.center().y()); break;
    case PgAucune: return {};
  }
  return QRect(centre.x() - d, centre.y() - d, TaillePoignee, TaillePoignee);
}

void TTexteEditeurRiche::SelectionnerObjet(int APosition) {
  const int avant = FObjet;
  // Only a position that really holds a picture is selected; -1 or any other position clears the
  // selection, and the viewport repaints only when the selection changes.
  FObjet = RectangleObjet(APosition).isEmpty() ? -1 : APosition;
  if (FObjet != avant) viewport()->update();
}

int TTexteEditeurRiche::ObjetSous(const QPoint& APoint) const {
  // The nearest cursor position may lie on either side of the picture, so both the character
  // before it and the character at it are tested.
  const QTextCursor c = cursorForPosition(APoint);
  for (const int p : {c.position() - 1, c.position()})
    if (RectangleObjet(p).contains(APoint)) return p;
  return -1;
}

TTexteEditeurRiche::Poignee TTexteEditeurRiche::PoigneeSous(const QPoint& APoint) const {
  if (FObjet < 0) return PgAucune;
  const QRect objet = RectangleObjet(FObjet);
  // The text changed under the selection (replaced, undone): no picture there any more.
  if (objet.isEmpty()) return PgAucune;
  // Each handle is grown by one pixel on every side; corners come first in the enum, so they win
  // where they overlap a side handle of a small picture.
  for (int p = PgHautGauche; p < PgAucune; ++p)
    if (RectanglePoignee(objet, Poignee(p)).adjusted(-1, -1, 1, 1).contains(APoint)) return Poignee(p);
  return PgAucune;
}

void TTexteEditeurRiche::RedimensionnerObjet(const QPoint& APoint) {
  // Measured from the press and applied to the rectangle taken at the press, so each move
  // recomputes the size from the start instead of adding up steps; left and top handles invert the
  // sign.
  const QPoint d = APoint - FDepartGeste;
  const QRect r = FRectangleDepart;
  int largeur = r.width(), hauteur = r.height();
  const bool gauche = FPoigneeSaisie == PgHautGauche || FPoigneeSaisie == PgBasGauche || FPoigneeSaisie == PgGauche;
  const bool haut = FPoigneeSaisie == PgHautGauche || FPoigneeSaisie == PgHautDroite || FPoigneeSaisie == PgHaut;
  switch (FPoigneeSaisie) {
    case PgGauche: case PgDroite: largeur += gauche ? -d.x() : d.x(); break;
    case PgHaut: case PgBas: hauteur += haut ? -d.y() : d.y(); break;
    default: {
      // A corner keeps the ratio: the larger of the two moves decides.
      const double rx = double(r.width() + (gauche ? -d.x() : d.x())) / std::max(1, r.width());
      const double ry = double(r.height() + (haut ? -d.y() : d.y())) / std::max(1, r.height());
      const double facteur = std::abs(rx - 1) >= std::abs(ry - 1) ? rx : ry;
      largeur = int(std::lround(r.width() * facteur));
      hauteur = int(std::lround(r.height() * facteur));
      // Below the minimum, the picture is scaled so its smaller side is 8: 40x20 at factor 0.2
      // would be 8x4, so the factor becomes 8/20 = 0.4, giving 16x8.
      if (largeur < TailleMinObjet || hauteur < TailleMinObjet) {
        const double minimum = double(TailleMinObjet) / std::max(1, std::min(r.width(), r.height()));
        largeur = int(std::lround(r.width() * minimum));
        hauteur = int(std::lround(r.height() * minimum));
      }
      break;
    }
  }
  // Side handles change one dimension, so each is also clamped on its own.
  largeur = std::max(largeur, int(TailleMinObjet));
  hauteur = std::max(hauteur, int(TailleMinObjet));
  QTextCursor c(document());
  c.setPosition(FObjet);
  c.setPosition(FObjet + 1, QTextCursor::KeepAnchor);
  QTextImageFormat format = c.charFormat().toImageFormat();
  // An unchanged size adds no undo step and leaves FGesteModifie as it was.
  if (format.width() == largeur && format.height() == hauteur) return;
  format.setWidth(largeur);
  format.setHeight(hauteur);
  // The sizes passed through during one gesture make one step of the undo history.
  if (FGesteModifie)
    c.joinPreviousEditBlock();
  else
    c.beginEditBlock();
  c.setCharFormat(format);
  c.endEditBlock();
  FGesteModifie = true;
  viewport()->update();
}

void TTexteEditeurRiche::DeplacerObjet(const QPoint& APoint) {
  // Dropping on the picture itself or just after it is no move.
  int cible = cursorForPosition(APoint).position();
  if (cible == FObjet || cible == FObjet + 1) return;
  QTextCursor c(document());
  c.setPosition(FObjet);
  c.setPosition(FObjet + 1, QTextCursor::KeepAnchor);
  const QTextImageFormat format = c.charFormat().toImageFormat();
  c.beginEditBlock();
  c.removeSelectedText();
  // Removing the picture shifts later positions back by one: a picture at 5 dropped at 12 goes to
  // 11.
  if (cible > FObjet) --cible;
  c.setPosition(cible);
  // Re-inserted with its own image format, so its size is kept; the edit block makes the removal
  // and insertion one undo step.
  c.insertImage(format);
  c.endEditBlock();
  FObjet = cible;
  viewport()->update();
}

void TTexteEditeurRiche::mousePressEvent(QMouseEvent* AEvenement) {
  // The link under a left press is remembered; the release opens a link only when it lands on that
  // same link.
  FLienPresse = AEvenement->button() == Qt::LeftButton ? anchorAt(AEvenement->pos()) : QString();
  if (ObjetsModifiables && AEvenement->button() == Qt::LeftButton) {
    const QPoint point = AEvenement->pos();
    // Handles are checked before the picture's body, and only around the current selection.
    if (const Poignee p = PoigneeSous(point); p != PgAucune) {
      FPoigneeSaisie = p;
      FGesteModifie = false;
      FDepartGeste = point;
      FRectangleDepart = RectangleObjet(FObjet);
      // The base handler is skipped so the text cursor and selection do not move during the
      // gesture.
      return;
    }
    if (const int objet = ObjetSous(point); objet >= 0) {
      SelectionnerObjet(objet);
      FDeplacement = true;
      FDepartGeste = point;
      return;
    }
  }
  // Any other press clears the picture selection before the ordinary text handling.
  SelectionnerObjet(-1);
  QTextEdit::mousePressEvent(AEvenement);
}

void TTexteEditeurRiche::mouseReleaseEvent(QMouseEvent* AEvenement) {
  if (FPoigneeSaisie != PgAucune || FDeplacement) {
    // The release applies a last resize at its own position.
    if (FPoigneeSaisie != PgAucune) RedimensionnerObjet(AEvenement->pos());
    // Moving only past the system drag distance means that a plain click on a picture just selects
    // it.
    if (FDeplacement && (AEvenement->pos() - FDepartGeste).manhattanLength() >= QApplication::startDragDistance())
      DeplacerObjet(AEvenement->pos());
    FPoigneeSaisie = PgAucune;
    FDeplacement = false;
    return;
  }
  QTextEdit::mouseReleaseEvent(AEvenement);
  if (AEvenement->button() != Qt::LeftButton) return;
  const QString lien = anchorAt(AEvenement->pos());
  // The remembered link is cleared whatever the outcome.
  const QString presse = std::exchange(FLienPresse, QString());
  if (!lien.isEmpty() && lien == presse && OnLien) OnLien(lien);
}

void TTexteEditeurRiche::mouseMoveEvent(QMouseEvent* AEvenement) {
  if (FPoigneeSaisie != PgAucune) {
    RedimensionnerObjet(AEvenement->pos());
    return;
  }
  if (FDeplacement) {
    // The picture moves only on release; during the drag only the cursor shows the move.
    viewport()->setCursor(Qt::SizeAllCursor);
    return;
  }
  QTextEdit::mouseMoveEvent(AEvenement);
  // Over a handle: the matching resize cursor; over an object: the move cursor; over a link: the
  // hand while objects can be edited, the arrow when the text is only shown.
  static const Qt::CursorShape formes[] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor,
                                           Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeVerCursor,
                                           Qt::SizeHorCursor,   Qt::SizeHorCursor};
  // The shape table is indexed by Poignee, so it follows the enum's order: top-left and
  // bottom-right share one diagonal, top-right and bottom-left the other.
  if (const Poignee p = ObjetsModifiables ? PoigneeSous(AEvenement->pos()) : PgAucune; p != PgAucune)
    viewport()->setCursor(formes[p]);
  else if (ObjetsModifiables && ObjetSous(AEvenement->pos()) >= 0)
    viewport()->setCursor(Qt::SizeAllCursor);
  else if (!anchorAt(AEvenement->pos()).isEmpty())
    viewport()->setCursor(ObjetsModifiables ? Qt::PointingHandCursor : Qt::ArrowCursor);
  else
    viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void TTexteEditeurRiche::keyPressEvent(QKeyEvent* AEvenement) {
  // While a picture is dragged or resized, the keys wait: the gesture holds the picture's place.
  if (FPoigneeSaisie != PgAucune || FDeplacement) return;
  // A selected picture takes Delete and Backspace, provided it is still a picture; any other key
  // drops the selection and goes to the editor as usual.
  if (FObjet >= 0 && ObjetsModifiables) {
    if ((AEvenement->key() == Qt::Key_Delete || AEvenement->key() == Qt::Key_Backspace) &&
        !RectangleObjet(FObjet).isEmpty()) {
      QTextCursor c(document());
      c.setPosition(FObjet);
      c.setPosition(FObjet + 1, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      // The text cursor stays where the picture was.
      setTextCursor(c);
      SelectionnerObjet(-1);
      return;
    }
    SelectionnerObjet(-1);
  }
  QTextEdit::keyPressEvent(AEvenement);
  // A word ends: when it is an address, it becomes a link.
  if (ObjetsModifiables && !isReadOnly() &&
      (AEvenement->key() == Qt::Key_Space || AEvenement->key() == Qt::Key_Return ||
       AEvenement->key() == Qt::Key_Enter || AEvenement->key() == Qt::Key_Tab)) {
    // Runs after the base handler, so the separator is already in the text, and only in design
    // mode on editable text.
    DetecterLienAvantCurseur();
  }
}

void TTexteEditeurRiche::paintEvent(QPaintEvent* AEvenement) {
  QTextEdit::paintEvent(AEvenement);
  // The selection frame and its eight handles are drawn over the base painting; the -1 adjustment
  // keeps each outline inside its rectangle.
  if (FObjet < 0 || !ObjetsModifiables) return;
  const QRect objet = RectangleObjet(FObjet);
  if (objet.isEmpty()) return;
  QPainter p(viewport());
  p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(objet.adjusted(0, 0, -1, -1));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  for (int poignee = PgHautGauche; poignee < PgAucune; ++poignee)
    p.drawRect(RectanglePoignee(objet, Poignee(poignee)).adjusted(0, 0, -1, -1));
}

// ---- The frame ----

TVmSkinCadreEditeur::TVmSkinCadreEditeur(QWidget* AParent) : TVmFrame(AParent) { setFocusPolicy(Qt::TabFocus); }

TVmSkinCadreEditeur::~TVmSkinCadreEditeur() = default;

// Falls back to 96 when the widget reports no positive logical resolution.
int TVmSkinCadreEditeur::ParPouce() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

bool TVmSkinCadreEditeur::ChargerRessourceFiche() {
  // The starting size of the frame before Loaded fits the page to it.
  resize(422, 288);
  FEditeur = new TTexteEditeurRiche(this);
  FEditeur->OnLien = [this](const QString& ALien) { LienClique(ALien); };
  FScrollBarHor = new TVmbsSkinScrollBar(Qt::Horizontal, this);
  FScrollBarVert = new TVmbsSkinScrollBar(Qt::Vertical, this);
  FScrollBarHor->setObjectName(QStringLiteral("hscrollbar"));
  FScrollBarVert->setObjectName(QStringLiteral("vscrollbar"));
  for (TVmbsSkinScrollBar* barre : {FScrollBarHor.data(), FScrollBarVert.data()}) {
    barre->setFont(QFont(QStringLiteral("Arial"), 8));
    barre->hide();
  }
  // The flag mutes this path while MettreAJourAscenseurs sets the bar, on top of the signal
  // blocker there.
  connect(FScrollBarVert, &QScrollBar::valueChanged, this, [this](int APosition) {
    if (!FMuetVert && FEditeur) FEditeur->verticalScrollBar()->setValue(APosition);
  });
  connect(FScrollBarHor, &QScrollBar::valueChanged, this, [this](int APosition) {
    if (!FMuetHor && FEditeur) FEditeur->horizontalScrollBar()->setValue(APosition);
  });
  // The editor's hidden bars still scroll with the caret and the wheel; EditeurDefile copies their
  // values onto the skinned bars.
  connect(FEditeur->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { EditeurDefile(); });
  connect(FEditeur->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { EditeurDefile(); });
  // Typing changes the document's height, and CurseurDeplace recomputes the bars when it does.
  connect(FEditeur, &QTextEdit::cursorPositionChanged, this, [this] { CurseurDeplace(); });
  return true;
}

void TVmSkinCadreEditeur::Loaded() {
  TVmFrame::Loaded();
  // Nothing to reset when ChargerRessourceFiche has not built the editor.
  if (!FEditeur) return;
  FHauteurDocument = 1;
  FScrollBarHor->hide();
  FScrollBarVert->hide();
  FEditeur->move(0, 0);
  FEditeur->verticalScrollBar()->setValue(0);
  FEditeur->horizontalScrollBar()->setValue(0);
  FEntete = TTexteEntetePage();
  FEntete.Unite = TexteUniteCentimetres;
  // The page starts at the frame's own size in twips.
  FEntete.LargeurPage = TexteVersTwips(width(), ParPouce());
  FEntete.HauteurPage = TexteVersTwips(height(), ParPouce());
  QPalette palette = FEditeur->palette();
  palette.setColor(QPalette::Base, Qt::white);
  FEditeur->setPalette(palette);
  FEditeur->setAutoFillBackground(true);
  FMode = VmMConception;  // so that the read-only mode below applies in full
  SetMode(VmMVisualisation);
  // With no dialog kind, AjusterTailleEditeur resizes the frame itself.
  FTypeEditeur = VmAucun;
  FFichierRTF.clear();
  DisposerEditeur();
}

void TVmSkinCadreEditeur::SetMode(TVmModeEditeur AMode) {
  FMode = AMode;
  if (!FEditeur) return;
  // Design mode: editable, with undo, keyboard focus and editable pictures.
  if (AMode == VmMConception) {
    FEditeur->setReadOnly(false);
    FEditeur->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    FEditeur->setUndoRedoEnabled(true);
    FEditeur->setFocusPolicy(Qt::StrongFocus);
    FEditeur->ObjetsModifiables = true;
  } else {
    // Shown only: no selection, caret nor focus; links still answer a click.
    FEditeur->setReadOnly(true);
    FEditeur->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    FEditeur->setFocusPolicy(Qt::NoFocus);
    // Leaving design mode clears any picture selection, so no handles remain drawn.
    FEditeur->SelectionnerObjet(-1);
    FEditeur->ObjetsModifiables = false;
  }
  FEditeur->viewport()->setCursor(AMode == VmMConception ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TVmSkinCadreEditeur::SetFichierRTF(const QString& ANom) {
  // The name is stored first and cleared below when loading fails, so FichierRTF reports only a
  // file that was loaded.
  FFichierRTF = ANom;
  if (!FEditeur || ANom.isEmpty()) return;
  // A name, never a path: nothing outside the folder is read.
  const bool nomSimple = !ANom.contains(u'/') && !ANom.contains(u'\\') && !ANom.contains(QLatin1String(".."));
  // Example: "aide" reads DossierFichiersRTF() + "/aide.rtf".
  QFile fichier(DossierFichiersRTF() + u'/' + ANom + QStringLiteral(".rtf"));
  bool charge = false;
  if (nomSimple && fichier.exists() && fichier.open(QIODevice::ReadOnly) &&
      fichier.size() <= TLimitesRTF().TailleMaximale)
    charge = LireRTF(fichier.read(TLimitesRTF().TailleMaximale + 1), *FEditeur->document());
  if (!charge) FFichierRTF.clear();
  // The editor is resized even when nothing was loaded.
  AjusterTailleEditeur();
  update();
}

void TVmSkinCadreEditeur::SetHeader(const TTexteEntetePage& AEntete) {
  if (!FEditeur) return;
  // Ignored without an editor; the page size then drives the editor and host sizes.
  FEntete = AEntete;
  AjusterTailleEditeur();
}

QByteArray TVmSkinCadreEditeur::RTFText() const { return FEditeur ? EcrireRTF(*FEditeur->document()) : QByteArray(); }

void TVmSkinCadreEditeur::SetRTFText(const QByteArray& ARtf) {
  if (!FEditeur) return;
  // The new text may change the document's height, hence the bar update.
  LireRTF(ARtf, *FEditeur->document());
  MettreAJourAscenseurs();
}

void TVmSkinCadreEditeur::AjusterTailleEditeur() {
  if (!FEditeur) return;
  // 6330 twips at 96 dpi become a 422-pixel editor.
  const int w = TexteVersPixels(FEntete.LargeurPage, ParPouce());
  const int h = TexteVersPixels(FEntete.HauteurPage, ParPouce());
  FEditeur->resize(w, h);
  if (FTypeEditeur == VmAucun) {
    resize(w, h);
  } else if (TVmCustomBoiteDeDialogue* boite = BoiteDeDialogueDe(this)) {
    boite->SetClientWidth(w);
    boite->SetClientHeight(h);
  }
  DisposerEditeur();
}

void TVmSkinCadreEditeur::DisposerEditeur() {
  // FEnDisposition keeps a resize triggered during layout from re-entering it.
  if (!FEditeur || FEnDisposition) return;
  FEnDisposition = true;
  FScrollBarHor->hide();
  FScrollBarVert->hide();
  FScrollBarVert->setGeometry(width() - TexteEpaisseurAscenseur, 0, TexteEpaisseurAscenseur, height());
  FScrollBarHor->setGeometry(0, height() - TexteEpaisseurAscenseur, width(), TexteEpaisseurAscenseur);
  // The header's page size follows the frame's actual size after each layout.
  FEntete.HauteurPage = TexteVersTwips(height(), ParPouce());
  FEntete.LargeurPage = TexteVersTwips(width(), ParPouce());
  // The editor first fills the frame; MettreAJourAscenseurs shrinks it when bars appear.
  FEditeur->setGeometry(0, 0, width(), height());
  FEnDisposition = false;
  MettreAJourAscenseurs();
}

void TVmSkinCadreEditeur::MettreAJourAscenseurs() {
  if (!FEditeur) return;
  // The document laid out at the editor's width (the editor may not have had its resize yet).
  QTextDocument* document = FEditeur->document();
  document->setTextWidth(FEditeur->width());
  // Rounded up and kept at least 1, the same way as in CurseurDeplace, so the two heights compare.
  FHauteurDocument = std::max(1, int(std::ceil(document->size().height())));
  const TTexteAscenseurs a = CalculerAscenseursTexte(width(), height(), FHauteurDocument, FEntete.HauteurPage);
  const bool avantVertical = !FScrollBarVert->isHidden();
  const bool avantHorizontal = !FScrollBarHor->isHidden();
  FScrollBarVert->setVisible(a.Vertical);
  FScrollBarHor->setVisible(a.Horizontal);
  // The editor changes size only when the vertical bar appears or goes, and the document is laid
  // out again at the new width, since line wrapping depends on it.
  if (a.Vertical != avantVertical) {
    FEditeur->resize(a.Vertical ? width() - TexteEpaisseurAscenseur : width(),
                     a.Horizontal ? height() - TexteEpaisseurAscenseur : height());
    document->setTextWidth(FEditeur->width());
  }
  if (a.Vertical) {
    // Blocked signals and the mute flag keep the values set here from scrolling the editor back.
    const QSignalBlocker muet(FScrollBarVert);
    FMuetVert = true;
    // The geometry is set only when the bar has just appeared.
    if (!avantVertical)
      FScrollBarVert->setGeometry(width() - TexteEpaisseurAscenseur, 0, TexteEpaisseurAscenseur, a.HauteurBarre);
    // A scroll bar's maximum here is its last position: the page size counts apart.
    FScrollBarVert->setRange(0, std::max(0, a.MaximumVertical - a.PageVerticale));
    FScrollBarVert->setPageStep(std::max(1, a.PageVerticale));
    // The bar starts where the editor is already scrolled.
    FScrollBarVert->setValue(FEditeur->verticalScrollBar()->value());
    FMuetVert = false;
  }
  if (a.Horizontal) {
    const QSignalBlocker muet(FScrollBarHor);
    FMuetHor = true;
    if (!avantHorizontal)
      FScrollBarHor->setGeometry(0, height() - TexteEpaisseurAscenseur, a.LargeurBarre, TexteEpaisseurAscenseur);
    FScrollBarHor->setRange(0, std::max(0, a.MaximumHorizontal - a.PageHorizontale));
    FScrollBarHor->setPageStep(std::max(1, a.PageHorizontale));
    FScrollBarHor->setValue(FEditeur->horizontalScrollBar()->value());
    FMuetHor = false;
  }
}

// Mirrors the editor's scrolling onto the visible skinned bars with their signals blocked, so
// nothing is sent back to the editor.
void TVmSkinCadreEditeur::EditeurDefile() {
  if (!FEditeur) return;
  if (!FScrollBarVert->isHidden()) {
    const QSignalBlocker muet(FScrollBarVert);
    FScrollBarVert->setValue(FEditeur->verticalScrollBar()->value());
  }
  if (!FScrollBarHor->isHidden()) {
    const QSignalBlocker muet(FScrollBarHor);
    FScrollBarHor->setValue(FEditeur->horizontalScrollBar()->value());
  }
}

void TVmSkinCadreEditeur::CurseurDeplace() {
  if (!FEditeur) return;
  const int hauteur = std::max(1, int(std::ceil(FEditeur->document()->size().height())));
  // A changed height needs new ranges; otherwise the caret may only have scrolled the editor, so
  // the bars just follow it.
  if (hauteur != FHauteurDocument)
    MettreAJourAscenseurs();
  else
    EditeurDefile();
}

void TVmSkinCadreEditeur::LienClique(const QString& ALien) {
  const QUrl url = LienTexteOuvrable(ALien);
  // Links that are not http or https addresses are ignored.
  if (url.isValid() && TexteRicheOuvreur()) TexteRicheOuvreur()(url);
}

void TVmSkinCadreEditeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmFrame::resizeEvent(AEvenement);
  // Each resize of the frame lays the editor and bars out again.
  DisposerEditeur();
}
