/*
 * A multi-line entry: a rounded panel holding a plain-text memo and two skinned scroll bars. The
 * memo enforces its limits in three places: keyPressEvent refuses keys that would break them,
 * LimiterLignes trims surplus lines after each change, and insertFromMimeData cuts or refuses
 * pastes. Its Synchroniser copies the internal bars' state to the attached bars, guarded by
 * FMiseAJour against feedback, then calls ApresSynchronisation, through which the panel lays out
 * its parts with Disposer. The panel filters the memo's and its viewport's events to raise its own
 * callbacks.
 */
#include "memo_barres.h"

#include "memo.h"

#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace {

bool MemoBarresSautDeLigne(QChar ACaractere) {
  return ACaractere == QLatin1Char('\n') || ACaractere == QChar::ParagraphSeparator ||
         ACaractere == QChar::LineSeparator;
}

// The length of a text as the limit counts it: a line break counts two characters.
int MemoBarresLongueurComptee(const QString& ATexte) {
  // Example: "a\nb" counts 4.
  int n = 0;
  for (QChar c : ATexte) n += MemoBarresSautDeLigne(c) ? 2 : 1;
  return n;
}

// The longest start of a text whose counted length stays within APlace (a character made of two
// UTF-16 units is kept or left whole).
QString MemoBarresDebutQuiTient(const QString& ATexte, int APlace) {
  // Each step takes one whole character, counting two for a surrogate pair or for a break, and
  // stops before the first character that would pass APlace. Example: "ab\nc" with APlace 3 gives
  // "ab"; an APlace of 0 or less gives an empty string.
  int n = 0;
  qsizetype i = 0;
  while (i < ATexte.size()) {
    const qsizetype unites = ATexte.at(i).isHighSurrogate() && i + 1 < ATexte.size() ? 2 : 1;
    const int cout = MemoBarresSautDeLigne(ATexte.at(i)) ? 2 : static_cast<int>(unites);
    if (n + cout > APlace) break;
    n += cout;
    i += unites;
  }
  return ATexte.left(i);
}

}  // namespace

void DeclarerChainesMemoBarres() {
  TCatalogueChaines::Declarer({&VmSkinMemoScrollBars_RS_MsgMaxLignes, &VmSkinMemoScrollBars_RS_MsgMaxCaracParLigne,
                               &VmSkinMemoScrollBars_RS_MsgCollageImpossible});
}

TMemoArrondi::TMemoArrondi(QWidget* AParent)
    : QPlainTextEdit(AParent), FArrondi(std::make_unique<TVmCustomArrondi>(this)) {
  FArrondi->SetRayonCourbure(2);
  FArrondi->SetCoinsArrondis(TousLesCoins);
  FArrondi->SetParentRayonCourbure(false);
  FArrondi->SetParentCoinsArrondis(false);
  FArrondi->SetBordure(false);
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(false);
  setTabChangesFocus(true);
  // Surplus lines go first, so the bars are set from the trimmed text.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    LimiterLignes();
    Synchroniser();
    viewport()->update();
  });
  // Cursor moves and any range or value change of the internal bars resynchronise the external
  // ones.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { Synchroniser(); });
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { Synchroniser(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Synchroniser(); });
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { Synchroniser(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Synchroniser(); });
}

TMemoArrondi::~TMemoArrondi() { delete FMenu; }

void TMemoArrondi::SetWordWrap(bool AValeur) {
  setLineWrapMode(AValeur ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

std::vector<TMemoArrondi::TLigne> TMemoArrondi::Lignes() const {
  std::vector<TLigne> lignes;
  // One entry per block, or one per laid-out line of a block wrapped onto several; lengths leave
  // out the block's break. Example: "ab\ncd" unwrapped gives {0,2} and {3,2}.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (WordWrap() && layout != nullptr && layout->lineCount() > 1) {
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine l = layout->lineAt(i);
        lignes.push_back({b.position() + l.textStart(), l.textLength()});
      }
    } else {
      lignes.push_back({b.position(), b.length() - 1});
    }
  }
  return lignes;
}

int TMemoArrondi::LigneDe(int APosition) const {
  const std::vector<TLigne> lignes = Lignes();
  // Returns the last line starting at or before APosition, so a line's end (position 2 in
  // "ab\ncd") stays on that line.
  for (int i = int(lignes.size()) - 1; i >= 0; --i)
    if (APosition >= lignes[size_t(i)].Debut) return i;
  return 0;
}

// characterCount() counts one separator per block, the last one included; taking that one off
// makes each break count once, and adding blockCount()-1 makes it count twice. Example: "ab\ncd"
// gives 6-1+1 = 6.
int TMemoArrondi::LongueurComptee() const {
  // A line break counts two characters, as the stored text has them.
  return document()->characterCount() - 1 + (document()->blockCount() - 1);
}

void TMemoArrondi::Message(const QString& ATexte) {
  AfficherMessageSimple(true, ATexte, QString(), 3, GMS_BoutonFermer, nullptr, false, true);
}

void TMemoArrondi::keyPressEvent(QKeyEvent* AEvenement) {
  const int touche = AEvenement->key();
  const bool entree = touche == Qt::Key_Return || touche == Qt::Key_Enter;
  // Without WantReturns the memo never takes Enter (the window's default button may).
  if (entree && !WantReturns) {
    AEvenement->ignore();
    return;
  }
  // With wrapping, the line and the column are visual ones.
  const std::vector<TLigne> lignes = Lignes();
  const QTextCursor curseur = textCursor();
  const int position = curseur.position();
  const int ligne = LigneDe(position);
  const TLigne courante = lignes[size_t(ligne)];
  const int colonne = position - courante.Debut;
  const int n = int(lignes.size());
  const int maxCar = NombreMaxCaracteresParLigne;
  const int maxLignes = NombreMaxLignes;
  if (maxCar != 0 || maxLignes != 0) {
    // Delete at a line's end joins the next line onto it. It is refused with a message when the
    // joined length would pass the per-line limit, unless a line limit is set and this is its last
    // line or beyond. Example: limit 10, lengths 6 and 5 give 11, so it is refused.
    if (touche == Qt::Key_Delete && maxCar != 0 && colonne == courante.Longueur &&
        (maxLignes == 0 || ligne < maxLignes - 1) && ligne + 1 < n &&
        courante.Longueur + lignes[size_t(ligne + 1)].Longueur > maxCar) {
      Message(QStringLiteral("%1 %2").arg(maxCar).arg(LireChaine(VmSkinMemoScrollBars_RS_MsgMaxCaracParLigne)));
      AEvenement->accept();
      return;
    }
    if (touche == Qt::Key_Backspace && !curseur.hasSelection()) {
      // Backspace at a line's start joins it to the previous line; it is refused silently on the
      // same length test.
      if (maxCar > 0 && colonne == 0 && ligne > 0 &&
          courante.Longueur + lignes[size_t(ligne - 1)].Longueur > maxCar) {
        AEvenement->accept();
        return;
      }
    } else if (entree) {
      if (maxLignes > 0 && n >= maxLignes) {
        QTextCursor c = textCursor();
        if (ligne == maxLignes - 1) {
          Message(QStringLiteral("%1 %2").arg(maxLignes).arg(LireChaine(VmSkinMemoScrollBars_RS_MsgMaxLignes)));
          c.setPosition(courante.Debut + courante.Longueur);
        } else if (ligne + 1 < n) {
          c.setPosition(lignes[size_t(ligne + 1)].Debut);
        }
        setTextCursor(c);
        AEvenement->accept();
        return;
      }
    } else if (!AEvenement->text().isEmpty() && AEvenement->text().at(0) >= QLatin1Char(' ') &&
               !(AEvenement->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      if (maxCar > 0 && courante.Longueur >= maxCar) {
        AEvenement->accept();
        return;
      }
    }
  }
  // The length limit: a typed character or line break that would pass it is refused.
  if (MaxLength > 0 && !isReadOnly()) {
    // Enter adds two, a printable key adds its text's length, and other keys add nothing, so
    // deletions and moves always pass. Typing replaces the selection, so its length is taken off.
    // Example: MaxLength 10 with 9 counted: Enter makes 11 and is refused; with one character
    // selected it makes 10 and is allowed.
    const int ajout = entree ? 2
                      : (!AEvenement->text().isEmpty() && AEvenement->text().at(0) >= QLatin1Char(' ') &&
                         !(AEvenement->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                          ? int(AEvenement->text().size())
                          : 0;
    const int retire = MemoBarresLongueurComptee(curseur.selectedText());
    if (ajout > 0 && LongueurComptee() - retire + ajout > MaxLength) {
      AEvenement->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(AEvenement);
  Synchroniser();
}

void TMemoArrondi::LimiterLignes() {
  // Counts blocks, not visual lines; FLimitation stops the removal's own textChanged from coming
  // back in.
  if (FLimitation || NombreMaxLignes <= 0 || document()->blockCount() <= NombreMaxLignes) return;
  FLimitation = true;
  // Lines beyond the limit go, with the line break that opened the first of them.
  QTextCursor c(document());
  const QTextBlock dernier = document()->findBlockByNumber(NombreMaxLignes - 1);
  // Example: limit 2 and "a\nb\nc": the second block starts at 2 with length 2, so the cut runs
  // from 3 to the end and removes "\nc".
  c.setPosition(dernier.position() + dernier.length() - 1);
  c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  FLimitation = false;
}

bool TMemoArrondi::canInsertFromMimeData(const QMimeData* ASource) const {
  // Only text can be inserted.
  return ASource != nullptr && ASource->hasText();
}

void TMemoArrondi::insertFromMimeData(const QMimeData* ASource) {
  if (InterdireEvenementColler || ASource == nullptr || !ASource->hasText()) return;
  QString texte = ASource->text();
  // Windows line ends become one break before anything is counted.
  texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor curseur = textCursor();
  const int debut = curseur.selectionStart();
  // The length limit: what fits in the room left (the selection's included) is inserted, the rest
  // of the clipboard's text is left; with no room at all nothing changes.
  if (MaxLength > 0 && !texte.isEmpty()) {
    // Example: MaxLength 10, with 8 counted and "ab" selected, leaves 4; pasting "xyz\nw" keeps
    // "xyz", as the break would make 5.
    const int place = MaxLength - (LongueurComptee() - MemoBarresLongueurComptee(curseur.selectedText()));
    texte = MemoBarresDebutQuiTient(texte, place);
    if (texte.isEmpty()) return;
  }
  if (NombreMaxCaracteresParLigne > 0) {
    const TLigne ligne = Lignes()[size_t(LigneDe(debut))];
    // The whole text's size, in UTF-16 units with breaks counting one, is compared with the room
    // left on the line where the selection starts. Example: limit 20, a 15-character line and 6
    // characters pasted: refused.
    if (texte.size() > NombreMaxCaracteresParLigne - ligne.Longueur) {
      // Refused: the text and the selection stay as they were.
      Message(LireChaine(VmSkinMemoScrollBars_RS_MsgCollageImpossible));
      return;
    }
  }
  curseur.insertText(texte);
  // The cursor ends after the inserted text, with no selection.
  curseur.setPosition(debut + int(texte.size()));
  setTextCursor(curseur);
  Synchroniser();
}

void TMemoArrondi::Coller() {
  // Goes through insertFromMimeData, so the menu's paste keeps the same limits.
  if (InterdireEvenementColler) return;
  insertFromMimeData(QApplication::clipboard()->mimeData());
}

void TMemoArrondi::AttacherBarre(TVmbsSkinScrollBar* ABarre, bool AVerticale) {
  // A reference to FBarreV or FBarreH: the new bar replaces the one in that slot, which is
  // disconnected first so it no longer scrolls the memo.
  QPointer<TVmbsSkinScrollBar>& place = AVerticale ? FBarreV : FBarreH;
  if (place) QObject::disconnect(place, nullptr, this, nullptr);
  place = ABarre;
  if (ABarre == nullptr) return;
  ABarre->setRange(0, 0);
  ABarre->setValue(0);
  connect(ABarre, &QScrollBar::valueChanged, this, [this, AVerticale](int AValeur) {
    // While Synchroniser sets the external bar, its change is not copied back to the internal bar.
    if (FMiseAJour) return;
    (AVerticale ? verticalScrollBar() : horizontalScrollBar())->setValue(AValeur);
    viewport()->update();
  });
  Synchroniser();
}

void TMemoArrondi::Synchroniser() {
  // Setting the bars emits signals connected back here; the flag makes those calls return.
  if (FMiseAJour) return;
  FMiseAJour = true;
  if (FBarreV) {
    const bool voulue = ScrollBars == TScrollStyle::ssVertical || ScrollBars == TScrollStyle::ssBoth;
    // Hidden while the memo is not visible to its parent or the style has no vertical bar.
    if (!isVisibleTo(parentWidget()) || !voulue) {
      FBarreV->hide();
    } else {
      // Line height and visible lines are at least 1. Example: 80 pixels of 16-pixel lines give 5;
      // 12 lines then give a range of 0 to 6 and a page step of 6.
      const int hauteurLigne = std::max(1, QFontMetrics(font()).boundingRect(QStringLiteral("Wq")).height());
      const int l = std::max(1, viewport()->height() / hauteurLigne);
      const int n = int(Lignes().size());
      if (n > l) {
        FBarreV->setRange(0, std::max(0, n - (l + 1)));
        FBarreV->setPageStep(l + 1);
        FBarreV->setValue(verticalScrollBar()->value());
        // With ScrollBarsTjsVisible, a bar stays shown and is enabled or disabled instead.
        if (!ScrollBarsTjsVisible) FBarreV->show();
        else FBarreV->setEnabled(true);
      } else {
        FBarreV->setRange(0, 0);
        FBarreV->setPageStep(0);
        FBarreV->setValue(0);
        if (!ScrollBarsTjsVisible) FBarreV->hide();
        else FBarreV->setEnabled(false);
      }
    }
  }
  if (FBarreH) {
    const bool voulue = ScrollBars == TScrollStyle::ssHorizontal || ScrollBars == TScrollStyle::ssBoth;
    if (!voulue) {
      FBarreH->hide();
    } else {
      // Mirrors the internal bar's maximum, page step and value.
      const QScrollBar* interne = horizontalScrollBar();
      if (interne->maximum() > 0) {
        if (ScrollBarsTjsVisible) FBarreH->setEnabled(true);
        else FBarreH->show();
        FBarreH->setRange(0, interne->maximum());
        FBarreH->setPageStep(interne->pageStep());
        FBarreH->setValue(interne->value());
      } else {
        if (ScrollBarsTjsVisible) FBarreH->setEnabled(false);
        else FBarreH->hide();
        FBarreH->setRange(0, 0);
        FBarreH->setPageStep(0);
      }
    }
  }
  // Cleared before the callback, whose layout may trigger a new synchronisation.
  FMiseAJour = false;
  if (ApresSynchronisation) ApresSynchronisation();
}

void TMemoArrondi::resizeEvent(QResizeEvent* AEvenement) {
  FArrondi->SetMAJRegion(true);
  QPlainTextEdit::resizeEvent(AEvenement);
  // The rounded corners come from clipping the widget to its rounded region; no border is drawn.
  setMask(TVmCustomArrondi::CalculerRegion(rect(), FArrondi->RayonCourbure(), FArrondi->CoinsArrondis()));
  Synchroniser();
}

void TMemoArrondi::paintEvent(QPaintEvent* AEvenement) { QPlainTextEdit::paintEvent(AEvenement); }

void TMemoArrondi::mouseReleaseEvent(QMouseEvent* AEvenement) {
  QPlainTextEdit::mouseReleaseEvent(AEvenement);
  // A drag may have scrolled the text.
  Synchroniser();
}

void TMemoArrondi::contextMenuEvent(QContextMenuEvent* AEvenement) {
  if (PopupMenu) {
    PopupMenu->popup(AEvenement->globalPos());
    return;
  }
  const QMimeData* presse = QApplication::clipboard()->mimeData();
  // Paste needs non-empty clipboard text and runs Coller, so InterdireEvenementColler and the
  // limits apply.
  const bool texte = presse && presse->hasText() && !presse->text().isEmpty();
  OuvrirMenuEditionMemo(this, FMenu, texte, [this] { Coller(); }, OnPopup, AEvenement);
}

// ----------------------------------------------------------------------------------------------

TVmSkinMemoScrollBars::TVmSkinMemoScrollBars(QWidget* AParent)
    : TVmCustomPanelArrondi(AParent), TRelaisSkinnable(this) {
  // When skin data is initialised, the panel's background takes the skin's CouleurMoyen1, and
  // autoFillBackground paints it.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    QPalette p = palette();
    p.setColor(QPalette::Window, VersQColor(ASkinData->SkinJeuxCouleurs().CouleurMoyen1));
    setPalette(p);
    update();
  });
  setAutoFillBackground(true);
  Arrondi().SetCoinsArrondis(TousLesCoins);
  Arrondi().SetRayonCourbure(2);
  Arrondi().SetParentRayonCourbure(false);
  Arrondi().SetParentCoinsArrondis(false);
  Arrondi().SetBordure(true);
  Arrondi().SetLargeurBordure(1);
  Arrondi().CouleurBordure()->SetCouleurActive(0xB3B3B3);
  Arrondi().CouleurBordure()->SetCouleurInactive(0xB3B3B3);
  FVScroll = new TVmbsSkinScrollBar(Qt::Vertical, this);
  FVScroll->setObjectName(QStringLiteral("FVScroll"));
  // The bars never take focus, so keys stay in the memo; both start hidden until a synchronisation
  // shows them.
  FVScroll->setFocusPolicy(Qt::NoFocus);
  FVScroll->hide();
  FHScroll = new TVmbsSkinScrollBar(Qt::Horizontal, this);
  FHScroll->setObjectName(QStringLiteral("FHScroll"));
  FHScroll->setFocusPolicy(Qt::NoFocus);
  FHScroll->hide();
  FMemo = new TMemoArrondi(this);
  // Each synchronisation lays the panel out again, as a bar may have appeared or gone.
  FMemo->ApresSynchronisation = [this] { Disposer(); };
  connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  // The memo receives key, focus and enter/leave events, and its viewport receives the mouse
  // events.
  FMemo->installEventFilter(this);
  FMemo->viewport()->installEventFilter(this);
  resize(185, 89);
  // Attached once built (horizontal first).
  FMemo->AttacherBarre(FHScroll, false);
  FMemo->AttacherBarre(FVScroll, true);
}

// Cleared so that the child memo, destroyed after this body runs, no longer calls Disposer on this
// panel.
TVmSkinMemoScrollBars::~TVmSkinMemoScrollBars() { FMemo->ApresSynchronisation = nullptr; }

TColor TVmSkinMemoScrollBars::CouleurMemo() const { return DepuisQColor(FMemo->palette().color(QPalette::Base)); }

void TVmSkinMemoScrollBars::SetCouleurMemo(TColor ACouleur) {
  QPalette p = FMemo->palette();
  p.setColor(QPalette::Base, VersQColor(ACouleur));
  FMemo->setPalette(p);
}

Qt::Alignment TVmSkinMemoScrollBars::Alignment() const {
  return FMemo->document()->defaultTextOption().alignment();
}

void TVmSkinMemoScrollBars::SetAlignment(Qt::Alignment AAlignement) {
  QTextOption o = FMemo->document()->defaultTextOption();
  o.setAlignment(AAlignement);
  FMemo->document()->setDefaultTextOption(o);
}

void TVmSkinMemoScrollBars::AppliquerVisibilite() {
  const TScrollStyle s = FMemo->ScrollBars;
  const bool v = s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
  const bool h = s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
  // Always-visible bars follow the style but start disabled until Synchroniser finds something to
  // scroll; otherwise both are hidden and enabled, and Synchroniser shows them as needed.
  if (FMemo->ScrollBarsTjsVisible) {
    FVScroll->setVisible(v);
    FHScroll->setVisible(h);
    FVScroll->setEnabled(false);
    FHScroll->setEnabled(false);
  } else {
    FVScroll->hide();
    FHScroll->hide();
    FVScroll->setEnabled(true);
    FHScroll->setEnabled(true);
  }
  FMemo->Synchroniser();
  Disposer();
  update();
}

void TVmSkinMemoScrollBars::SetScrollBars(TScrollStyle AValeur) {
  FMemo->ScrollBars = AValeur;
  AppliquerVisibilite();
}

void TVmSkinMemoScrollBars::SetScrollBarsTjsVisible(bool AValeur) {
  FMemo->ScrollBarsTjsVisible = AValeur;
  AppliquerVisibilite();
}

void TVmSkinMemoScrollBars::SetName(const QString& ANom) {
  setObjectName(ANom);
  FMemo->setObjectName(ANom);
}

// Splits on '\n' only; an empty memo gives one empty line.
QStringList TVmSkinMemoScrollBars::GetLines() const { return FMemo->toPlainText().split(QLatin1Char('\n')); }

void TVmSkinMemoScrollBars::Disposer() {
  // Inside a 1-pixel border, each visible bar takes EpaisseurBarre from the memo's width or
  // height. Example: 185 by 89 with only the vertical bar: the bar is at 168,1, 16 by 87, and the
  // memo is at 1,1, 167 by 87.
  const int w = width();
  const int h = height();
  const int v = FVScroll->isVisibleTo(this) ? 1 : 0;
  const int b = FHScroll->isVisibleTo(this) ? 1 : 0;
  const int vw = EpaisseurBarre;
  const int hh = EpaisseurBarre;
  FHScroll->setGeometry(1, h - hh - 1, std::max(0, w - v * vw - 2), hh);
  FVScroll->setGeometry(w - vw - 1, 1, vw, std::max(0, h - b * hh - 2));
  const QRect memo(1, 1, std::max(0, w - v * vw - 2), std::max(0, h - b * hh - 2));
  // Set only on change, because resizing the memo synchronises it, which calls back here.
  if (FMemo->geometry() != memo) FMemo->setGeometry(memo);
}

void TVmSkinMemoScrollBars::resizeEvent(QResizeEvent* AEvenement) {
  TVmCustomPanelArrondi::resizeEvent(AEvenement);
  // Bar visibility is settled before the layout reads it.
  FMemo->Synchroniser();
  Disposer();
}

bool TVmSkinMemoScrollBars::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomPanelArrondi::event(AEvenement);
}

bool TVmSkinMemoScrollBars::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // The memo's events are raised again with this control as sender; a key down a handler clears
  // (sets to 0) does not reach the memo.
  if (AObjet != FMemo && AObjet != FMemo->viewport()) return TVmCustomPanelArrondi::eventFilter(AObjet, AEvenement);
  const auto souris = [&](const TEvenementSouris& AEvenementSouris) {
    if (!AEvenementSouris) return;
    const auto* e = static_cast<QMouseEvent*>(AEvenement);
    // Viewport positions are given in the memo's coordinates.
    const QPoint p = static_cast<QWidget*>(AObjet)->mapTo(FMemo, e->position().toPoint());
    AEvenementSouris(this, e->button(), e->modifiers(), p.x(), p.y());
  };
  switch (AEvenement->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (AObjet == FMemo) {
        auto* e = static_cast<QKeyEvent*>(AEvenement);
        const TEvenementTouche& gestionnaire = AEvenement->type() == QEvent::KeyPress ? OnKeyDown : OnKeyUp;
        if (gestionnaire) {
          int touche = e->key();
          gestionnaire(this, touche, e->modifiers());
          if (touche == 0) return true;
        }
      }
      break;
    case QEvent::FocusIn:
      if (AObjet == FMemo && OnEnter) OnEnter(this);
      break;
    case QEvent::FocusOut:
      if (AObjet == FMemo && OnExit) OnExit(this);
      break;
    case QEvent::Enter:
      if (AObjet == FMemo && OnMouseEnter) OnMouseEnter(this);
      break;
    case QEvent::Leave:
      if (AObjet == FMemo && OnMouseLeave) OnMouseLeave(this);
      break;
    case QEvent::MouseButtonPress:
      // Mouse events are raised from the viewport, where the memo's mouse input arrives.
      if (AObjet != FMemo) souris(OnMouseDown);
      break;
    case QEvent::MouseButtonRelease:
      if (AObjet != FMemo) {
        souris(OnMouseUp);
        // OnClick follows OnMouseUp, for the left button only.
        if (OnClick && static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton) OnClick(this);
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (AObjet != FMemo && OnDblClick) OnDblClick(this);
      break;
    case QEvent::MouseMove:
      if (AObjet != FMemo) souris(OnMouseMove);
      break;
    default:
      break;
  }
  return TVmCustomPanelArrondi::eventFilter(AObjet, AEvenement);
}
