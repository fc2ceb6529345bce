/*
 * Draws and drives a check box and a radio button that share one base, TVmCustomCBRB. The base
 * keeps the state, the colours, the caption with its Alt mnemonic, and the mouse, key and focus
 * handling. It calls the virtual Basculer on a click, Modifie when the state is set, and
 * Redimensionner when the caption, font or wrapping change. Each paint goes into an offscreen
 * image: the background, the box or circle, the mark, then the caption and focus rectangle through
 * PeindreLegende. Resizing waits until the derived constructor has run and until loading ends. The
 * radio button also unchecks the others of its GroupeIndex under the same parent, and is checked
 * when the focus reaches it from another radio button.
 */
#include "case_a_cocher.h"

#include "jeux_couleurs.h"
#include "utilitaires_affichage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <typeinfo>

namespace {

// The mnemonic of a caption ("&x" gives Alt+x), 0 when none.
QKeySequence CBRBMnemonique(const QString& ATexte) { return QKeySequence::mnemonic(ATexte); }

// The next (or previous) control in the focus chain of the window that can take the focus.
QWidget* CBRBVoisinFocus(QWidget* AControle, bool ASuivant) {
  QWidget* w = AControle;
  // The guard bounds the walk should the chain loop without coming back to the control. Reaching
  // the control again, or a null link, means there is no neighbour.
  for (int garde = 0; garde < 10000; ++garde) {
    w = ASuivant ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w == nullptr || w == AControle) return nullptr;
    // Only a widget of the same window that is shown, enabled, takes the focus and is not itself a
    // window qualifies.
    if (w->window() == AControle->window() && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
        !w->isWindow())
      return w;
  }
  return nullptr;
}

}  // namespace

TVmCustomCBRB::TVmCustomCBRB(QWidget* AParent) : QWidget(AParent) {
  // The default colours come from the mouse colour set: light for the face, dark for the mark, and
  // the middle shade for the frame, the disabled look and the pressed look.
  const TJeuxCouleurs souris = JeuCouleursSouris();
  FCouleur = souris.CouleurLight;
  FCouleurCoche = souris.CouleurFoncee;
  FCouleurCadre = souris.CouleurMoyen1;
  FCouleurInactif = souris.CouleurMoyen1;
  FCouleurEnfonce = souris.CouleurMoyen1;
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  setFont(police);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  // StrongFocus lets both Tab and a click give the focus, which the keys and the focus rectangle
  // rely on.
  setFocusPolicy(Qt::StrongFocus);
  resize(93, 17);
}

void TVmCustomCBRB::SetChecked(bool AValeur) {
  // An unchanged value returns, except from grayed, which always moves to the plain state asked.
  // Modifie then runs, which the radio button uses to uncheck its group.
  if (AValeur == Checked() && FState != TCheckBoxState::cbGrayed) return;
  FState = AValeur ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  update();
  Modifie();
}

void TVmCustomCBRB::SetState(TCheckBoxState AValeur) {
  // There is no check for an unchanged value: Modifie runs on every call.
  FState = AValeur;
  update();
  Modifie();
}

void TVmCustomCBRB::SetCheckedSansClic(bool AValeur) {
  // Same as SetChecked, without Modifie: a radio button's group is left alone and it does not
  // notify.
  if (AValeur == Checked() && FState != TCheckBoxState::cbGrayed) return;
  FState = AValeur ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  update();
}

void TVmCustomCBRB::RedimensionnerSiPossible() {
  // The derived constructors clear FEnConstruction, so Redimensionner, a virtual, never runs
  // before they have. During loading the resize waits for SetChargement(false).
  if (!FChargement && !FEnConstruction) Redimensionner();
}

void TVmCustomCBRB::SetAutoSize(bool AValeur) {
  FAutoSize = AValeur;
  RedimensionnerSiPossible();
}

void TVmCustomCBRB::SetWordWrap(bool AValeur) {
  if (AValeur == FWordWrap) return;
  FWordWrap = AValeur;
  RedimensionnerSiPossible();
}

void TVmCustomCBRB::SetTransparent(bool AValeur) {
  FTransparent = AValeur;
  update();
}

void TVmCustomCBRB::SetParentColor(bool AValeur) {
  FParentColor = AValeur;
  update();
}

TColor TVmCustomCBRB::Color() const {
  if (!FParentColor) return FCouleur;
  const QColor c = parentWidget() ? parentWidget()->palette().color(parentWidget()->backgroundRole())
                                  : palette().color(QPalette::Window);
  // Red goes in the low byte. Example: QColor(0x10, 0x20, 0x30) gives 0x302010.
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

void TVmCustomCBRB::SetColor(TColor AValeur) {
  FCouleur = AValeur;
  // Setting a colour stops the control from following its parent.
  FParentColor = false;
  update();
}

void TVmCustomCBRB::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  // The shortcut of the earlier caption is given back before a new one is taken, so only the
  // present caption's mnemonic is grabbed. "&Oui" grabs Alt+O; a caption with no & grabs none.
  if (FRaccourci != 0) releaseShortcut(FRaccourci);
  FRaccourci = 0;
  const QKeySequence mnemonique = CBRBMnemonique(ACaption);
  if (!mnemonique.isEmpty()) FRaccourci = grabShortcut(mnemonique);
  RedimensionnerSiPossible();
  update();
}

void TVmCustomCBRB::SetPolice(const QFont& AFont) {
  setFont(AFont);
  RedimensionnerSiPossible();
  update();
}

void TVmCustomCBRB::SetChargement(bool AValeur) {
  // Only the end of a load (true to false) resizes, doing at once what RedimensionnerSiPossible
  // skipped meanwhile.
  const bool fin = FChargement && !AValeur;
  FChargement = AValeur;
  if (fin) Redimensionner();
}

void TVmCustomCBRB::SetCouleurCoche(TColor ACouleur) {
  FCouleurCoche = ACouleur;
  update();
}

void TVmCustomCBRB::SetCouleurEnfonce(TColor ACouleur) {
  FCouleurEnfonce = ACouleur;
  update();
}

void TVmCustomCBRB::Click() {
  Basculer();
}

int TVmCustomCBRB::HauteurW() const {
  // The height of a line is taken from the letter W.
  return TVmRetaillageObjet::HauteurTexteSelonPolice(font(), QStringLiteral("W"));
}

void TVmCustomCBRB::PeindreFond(QPainter& ACanvas) {
  if (FTransparent)
    TVmDessinerObjet::DoTrans(ACanvas, this, true);
  else
    ACanvas.fillRect(rect(), VersQColor(Color()));
}

// Frames the rectangle (right and bottom exclusive) one pixel wide.
void TVmCustomCBRB::EncadrerRect(QPainter& ACanvas, int AGauche, int AHaut, int ADroite, int ABas, TColor ACouleur) {
  // Example: (1, 3, 14, 16) fills rows 3 and 15 from x 1 to 13, and columns 1 and 13 from y 3 to
  // 15.
  if (ADroite <= AGauche || ABas <= AHaut) return;
  const QColor c = VersQColor(ACouleur);
  ACanvas.fillRect(QRect(AGauche, AHaut, ADroite - AGauche, 1), c);
  ACanvas.fillRect(QRect(AGauche, ABas - 1, ADroite - AGauche, 1), c);
  ACanvas.fillRect(QRect(AGauche, AHaut, 1, ABas - AHaut), c);
  ACanvas.fillRect(QRect(ADroite - 1, AHaut, 1, ABas - AHaut), c);
}

// The focus rectangle: every other pixel of the border inverted (right and bottom exclusive).
void TVmCustomCBRB::RectangleFocus(QPainter& ACanvas, int AGauche, int AHaut, int ADroite, int ABas) {
  if (ADroite <= AGauche || ABas <= AHaut) return;
  ACanvas.save();
  // XOR with white inverts each pixel, so drawing the same rectangle again puts the pixels back.
  ACanvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  ACanvas.setPen(Qt::white);
  for (int x = AGauche; x < ADroite; x += 2) {
    ACanvas.drawPoint(x, AHaut);
    // In a rectangle one pixel high the bottom row is the top row; drawing it again would undo the
    // first XOR. The columns below are guarded the same way.
    if (ABas - 1 > AHaut) ACanvas.drawPoint(x, ABas - 1);
  }
  // The sides start two pixels down, past the corner drawn with the top row, and stop before the
  // bottom row.
  for (int y = AHaut + 2; y < ABas - 1; y += 2) {
    ACanvas.drawPoint(AGauche, y);
    if (ADroite - 1 > AGauche) ACanvas.drawPoint(ADroite - 1, y);
  }
  ACanvas.restore();
}

void TVmCustomCBRB::PeindreLegende(QPainter& ACanvas, int AMarque, int AHauteurTexte, int ALargeur, int AHauteur, int AFinFocus) {
  const bool droiteAGauche = layoutDirection() == Qt::RightToLeft;
  // The text is centred vertically when it fits; otherwise it starts at y 1.
  const int ty = AHauteurTexte < height() ? (height() - AHauteurTexte) / 2 : 1;
  // The text starts 6 pixels after the mark, which is AMarque wide, or ends 6 pixels before it
  // when laid out right to left.
  const QRect texte = droiteAGauche ? QRect(QPoint(6, ty), QPoint(width() - AMarque - 6 - 1, height() - 2))
                                    : QRect(QPoint(AMarque + 6, ty), QPoint(width() - 6 - 1, height() - 2));
  ACanvas.setPen(isEnabled() ? palette().color(QPalette::WindowText) : VersQColor(FCouleurInactif));
  const int alignement = (droiteAGauche ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextShowMnemonic |
                         (FWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine) | Qt::TextDontClip;
  ACanvas.drawText(texte, alignement, FCaption);
  if (FocusVisible()) {
    // Example: a height of 21 and an AHauteur of 17 give a focus rectangle from y 4 to 17. A
    // control shorter than its content gets it from 1 to its height less 1.
    const int fy0 = height() < AHauteur ? 1 : (height() - AHauteur) / 2 + 2;
    const int fy1 = height() < AHauteur ? height() - 1 : (height() + AHauteur) / 2 - 2;
    if (droiteAGauche)
      RectangleFocus(ACanvas, width() - std::min(width(), ALargeur) + 5, fy0, width(), fy1);
    else
      RectangleFocus(ACanvas, 0, fy0, AFinFocus, fy1);
  }
}

bool TVmCustomCBRB::event(QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::Shortcut) {
    auto* raccourci = static_cast<QShortcutEvent*>(AEvenement);
    // Only this control's own shortcut is handled: any other shortcut event returns false without
    // reaching QWidget::event.
    if (raccourci->shortcutId() == FRaccourci && isEnabled()) {
      if (focusPolicy() != Qt::NoFocus && isVisible()) setFocus(Qt::ShortcutFocusReason);
      Click();
      return true;
    }
    return false;
  }
  if (AEvenement->type() == QEvent::FontChange) {
    // The base runs first, so font() is the new one when the size is worked out.
    const bool r = QWidget::event(AEvenement);
    RedimensionnerSiPossible();
    return r;
  }
  return QWidget::event(AEvenement);
}

void TVmCustomCBRB::mousePressEvent(QMouseEvent* AEvenement) {
  QWidget::mousePressEvent(AEvenement);
  if (AEvenement->button() != Qt::LeftButton) return;
  // Only the left button makes the box look pressed and can lead to a click on release.
  FEnfonce = true;
  if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
  update();
}

void TVmCustomCBRB::mouseReleaseEvent(QMouseEvent* AEvenement) {
  QWidget::mouseReleaseEvent(AEvenement);
  // A click needs the left press seen here and a release inside the control. The pressed look ends
  // on any left release.
  const bool clic = FEnfonce && AEvenement->button() == Qt::LeftButton && rect().contains(AEvenement->position().toPoint());
  if (AEvenement->button() == Qt::LeftButton) FEnfonce = false;
  update();
  if (clic) Click();
}

void TVmCustomCBRB::mouseDoubleClickEvent(QMouseEvent* AEvenement) {
  // With FDoubleClicEnClic set, which the radio button turns off, the second press of a double
  // click counts as a plain press, so its release toggles a check box a second time.
  if (FDoubleClicEnClic) {
    // Each press of a double click is a press of its own.
    mousePressEvent(AEvenement);
    return;
  }
  QWidget::mouseDoubleClickEvent(AEvenement);
  // Otherwise a left double click only looks pressed and emits DoubleClicked; the release that
  // follows still clicks when it is inside.
  if (AEvenement->button() == Qt::LeftButton) {
    FEnfonce = true;
    emit DoubleClicked();
  }
}

void TVmCustomCBRB::keyPressEvent(QKeyEvent* AEvenement) {
  // The arrows move the focus as in a dialog: to the next or previous control.
  const int touche = AEvenement->key();
  if (AEvenement->modifiers() == Qt::NoModifier &&
      (touche == Qt::Key_Right || touche == Qt::Key_Down || touche == Qt::Key_Left || touche == Qt::Key_Up)) {
    // The arrow is consumed even when no neighbour is found.
    if (QWidget* voisin = CBRBVoisinFocus(this, touche == Qt::Key_Right || touche == Qt::Key_Down))
      voisin->setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget::keyPressEvent(AEvenement);
}

void TVmCustomCBRB::keyReleaseEvent(QKeyEvent* AEvenement) {
  QWidget::keyReleaseEvent(AEvenement);
  // Auto-repeat is ignored, so holding the key toggles once, on the real release.
  if (AEvenement->isAutoRepeat()) return;
  const int touche = AEvenement->key();
  // Toggling happens on the key's release rather than its press, and only when BasculeAuClavier
  // allows it.
  if (BasculeAuClavier() && (touche == Qt::Key_Space || touche == Qt::Key_Return || touche == Qt::Key_Enter) &&
      hasFocus() && isEnabled()) {
    update();
    Click();
  }
}

void TVmCustomCBRB::focusInEvent(QFocusEvent* AEvenement) {
  QWidget::focusInEvent(AEvenement);
  // The repaint shows the focus rectangle, and hides it again on focus out.
  update();
}

void TVmCustomCBRB::focusOutEvent(QFocusEvent* AEvenement) {
  QWidget::focusOutEvent(AEvenement);
  update();
}

void TVmCustomCBRB::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) update();
}

// ---- check box ---------------------------------------------------------------------------------

TVmCustomCheckBox::TVmCustomCheckBox(QWidget* AParent) : TVmCustomCBRB(AParent) {
  // From here on, the resizes of RedimensionnerSiPossible may run.
  FEnConstruction = false;
}

void TVmCustomCheckBox::Basculer() {
  if (!isEnabled()) return;
  // With AllowGrayed the cycle is unchecked, grayed, checked; without it, unchecked and checked
  // alternate.
  switch (FState) {
    case TCheckBoxState::cbUnchecked:
      SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked:
      SetState(TCheckBoxState::cbUnchecked);
      break;
    case TCheckBoxState::cbGrayed:
      SetState(TCheckBoxState::cbChecked);
      break;
  }
  update();
}

void TVmCustomCheckBox::Redimensionner() {
  if (FAutoSize) {
    const QFontMetrics fm(font());
    // The 12 pixels between box and text count only when there is a caption.
    const int marge = FCaption.isEmpty() ? 0 : 12;
    int h = HauteurW();
    if (FWordWrap) {
      // Wrapped, the width is kept and the height follows the lines that fit beside the box.
      // Example: a text 30 high gives a height of max(HauteurCase, 32) + 4.
      const int budget = std::max(1, width() - LargeurCase - marge - 2);
      const QRect r = fm.boundingRect(QRect(0, 0, budget, 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, FCaption);
      h = std::max(h, r.height());
      resize(width(), std::max(HauteurCase, h + 2) + 4);
    } else {
      const int w = TVmRetaillageObjet::LargeurTexteSelonPolice(font(), FCaption);
      resize(w + LargeurCase + marge + 2, std::max(HauteurCase, h + 2) + 4);
    }
  }
  update();
}

void TVmCustomCheckBox::paintEvent(QPaintEvent*) {
  // A paint asked while one is in progress is dropped.
  if (FEnDessin) return;
  FEnDessin = true;
  // The control is drawn offscreen, then shown in one piece.
  QImage image(size(), QImage::Format_RGB32);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font());
    const bool actif = isEnabled();
    const int marge = FCaption.isEmpty() ? 0 : 12;
    const QFontMetrics fm(font());
    int h = HauteurW();
    int w = TVmRetaillageObjet::LargeurTexteSelonPolice(font(), FCaption);
    if (FWordWrap) {
      // Wrapped, the text width is what is left beside the box, and the height is that of the
      // wrapped lines.
      w = std::max(1, width() - LargeurCase - 12);
      h = fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, FCaption).height();
    }
    // The box is centred on a line of W plus 6 pixels, not on the control's height.
    const int haut = (HauteurW() + 6 - HauteurCase) / 2;
    // cw and ch are the size the content needs; PeindreLegende uses them for the focus rectangle.
    const int cw = w + LargeurCase + marge + 2;
    const int ch = std::max(HauteurCase, h + 2) + 4;
    const bool droiteAGauche = layoutDirection() == Qt::RightToLeft;
    PeindreFond(p);
    const int gauche = droiteAGauche ? width() - LargeurCase - 1 : 1;
    EncadrerRect(p, gauche, haut, gauche + LargeurCase, haut + HauteurCase, actif ? FCouleurCadre : FCouleurInactif);
    const QRect dedans(gauche + 1, haut + 1, LargeurCase - 2, HauteurCase - 2);
    // The pressed colour comes first, then the face colour when enabled; a disabled box that is
    // not pressed lets the background show through.
    if (FEnfonce)
      p.fillRect(dedans, VersQColor(FCouleurEnfonce));
    else if (actif)
      p.fillRect(dedans, VersQColor(FCouleurFond));
    if (FState != TCheckBoxState::cbUnchecked) {
      const QRect coche(gauche + (LargeurCase - LargeurCoche) / 2, haut + (HauteurCase - HauteurCoche) / 2, LargeurCoche,
                        HauteurCoche);
      const TColor couleur = actif ? FCouleurCoche : FCouleurInactif;
      if (FState == TCheckBoxState::cbChecked) {
        p.fillRect(coche, VersQColor(couleur));
      } else {
        // The hatching works on the image itself, so the painter is ended first and begun again.
        // Begin resets the painter, hence the font is set once more.
        p.end();
        TVmDessinerObjet::DessinerHachures(image, coche, couleur, 1, 3);
        p.begin(&image);
        p.setFont(font());
      }
    }
    // The focus rectangle runs from the left edge to the end of the content, 6 pixels shorter when
    // there is a caption, and never past the control's width.
    PeindreLegende(p, LargeurCase, h, cw, ch, std::min(width(), cw) - (FCaption.isEmpty() ? 0 : 6) + 1);
  }
  QPainter(this).drawImage(0, 0, image);
  FEnDessin = false;
}

// ---- radio button ------------------------------------------------------------------------------

TVmCustomRadioButton::TVmCustomRadioButton(QWidget* AParent) : TVmCustomCBRB(AParent) {
  // A double click here is not taken as two clicks: it emits DoubleClicked.
  FDoubleClicEnClic = false;
  FEnConstruction = false;
  // Reaching a radio button of this exact class from another one (arrow keys) selects it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* AAncien, QWidget* ANouveau) {
    // typeid asks for the exact class, so focus coming from a subclass or from any other control
    // does not check this one. Since keyPressEvent moves the focus on the arrow keys, the arrows
    // walk through the radio buttons and check them.
    if (ANouveau == this && AAncien != nullptr && AAncien != this &&
        typeid(*AAncien) == typeid(TVmCustomRadioButton))
      Click();
  });
}

void TVmCustomRadioButton::DecocherGroupe() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  for (QObject* o : parent->children()) {
    auto* r = qobject_cast<TVmCustomRadioButton*>(o);
    // Siblings with another GroupeIndex, and buttons under another parent, are untouched.
    if (r == nullptr || r == this || r->GroupeIndex() != FGroupeIndex) continue;
    // SetChecked(false) runs their Modifie, which returns at once for an unchecked button, so this
    // does not recurse.
    r->SetChecked(false);
    // Only the checked button keeps a tab stop, so Tab enters the group on it.
    r->SetTabStop(false);
  }
}

void TVmCustomRadioButton::Modifie() {
  // Unchecking does nothing more.
  if (!Checked()) return;
  SetTabStop(true);
  DecocherGroupe();
  Notifier();
}

void TVmCustomRadioButton::Basculer() {
  // A click never unchecks a radio button.
  if (!Checked()) SetChecked(true);
  update();
}

void TVmCustomRadioButton::Redimensionner() {
  if (!FAutoSize) return;
  const QFontMetrics fm(font());
  int h = HauteurW();
  if (FWordWrap) {
    const int budget = std::max(1, width() - DiametreRond - 12);
    h = std::max(h, fm.boundingRect(QRect(0, 0, budget, 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, FCaption)
                        .height());
    // Wrapped, the width stays as it was (budget plus the circle plus 12), unless it was too
    // narrow to leave 1 pixel for text.
    resize(budget + DiametreRond + 12, std::max(DiametreRond, h + 2) + 4);
  } else {
    const int w = TVmRetaillageObjet::LargeurTexteSelonPolice(font(), FCaption);
    resize(w + DiametreRond + 12, std::max(DiametreRond, h + 2) + 4);
  }
}

void TVmCustomRadioButton::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font());
    const bool actif = isEnabled();
    const QFontMetrics fm(font());
    int h = HauteurW();
    int w = TVmRetaillageObjet::LargeurTexteSelonPolice(font(), FCaption);
    if (FWordWrap) {
      w = std::max(1, width() - DiametreRond - 12);
      h = fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, FCaption).height();
    }
    // The circle is centred on a line of W plus 6 pixels.
    const int haut = (HauteurW() + 6 - DiametreRond) / 2;
    const int cw = w + DiametreRond + 12;
    const int ch = std::max(DiametreRond, h + 2) + 4;
    const bool droiteAGauche = layoutDirection() == Qt::RightToLeft;
    PeindreFond(p);
    const int gauche = droiteAGauche ? width() - DiametreRond - 1 : 1;
    // An aliased one-pixel pen covers the rectangle's size plus one: the circle spans 11 pixels.
    p.setPen(VersQColor(actif ? FCouleurCadre : FCouleurInactif));
    if (FEnfonce)
      p.setBrush(VersQColor(FCouleurEnfonce));
    else if (actif)
      p.setBrush(VersQColor(FCouleurFond));
    else
      p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(gauche, haut, DiametreRond - 1, DiametreRond - 1));
    if (FState == TCheckBoxState::cbChecked) {
      // d centres the dot in the circle.
      const int d = (DiametreRond - DiametreCoche) / 2;
      const QColor c = VersQColor(actif ? FCouleurCoche : FCouleurInactif);
      p.setPen(c);
      p.setBrush(c);
      p.drawEllipse(QRect(gauche + d, haut + d, DiametreCoche - 1, DiametreCoche - 1));
    }
    p.setBrush(Qt::NoBrush);
    // The focus rectangle ends 5 pixels short of the content, and never past the control's width.
    PeindreLegende(p, DiametreRond, h, cw, ch, std::min(width(), cw) - 5);
  }
  QPainter(this).drawImage(0, 0, image);
}
