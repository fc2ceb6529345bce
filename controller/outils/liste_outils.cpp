/*
 * Paints a grid with fixed rows and turns clicks and keys into callbacks. Row 0 holds the column
 * titles, an optional row 1 holds the creation cells, and the data rows follow, their content
 * fetched from OnCellule at each paint. The list keeps no data beyond the column layout, row count
 * and selection, so the owner must call SetNombreLignes after its data changes. Entry on the
 * creation row uses one QLineEdit moved over each cell in turn, and OnEditionCellule decides
 * whether the next cell follows.
 */
#include "liste_outils.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {
// TColor keeps red in the low byte, then green, then blue: 0x0000FF gives QColor(255, 0, 0).
QColor CouleurListeOutils(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
}  // namespace

TListeOutils::TListeOutils(QWidget* AParent) : QWidget(AParent) {
  setFocusPolicy(Qt::StrongFocus);
  FEditeur = new QLineEdit(this);
  // The in-place editor takes at most 15 characters and validates on Return.
  FEditeur->setMaxLength(15);
  FEditeur->hide();
  FEditeur->installEventFilter(this);
  QObject::connect(FEditeur, &QLineEdit::returnPressed, this, [this] { ValiderEdition(); });
}

void TListeOutils::SetColonnes(const std::vector<TypeColonneListeOutils>& AColonnes) {
  FColonnes = AColonnes;
  update();
}

void TListeOutils::SetNombreLignes(int ANombre) {
  FNombreLignes = std::max(0, ANombre);
  // The selection is pulled back onto the last row; with zero rows it becomes -1, meaning none.
  if (FSelection >= FNombreLignes) FSelection = FNombreLignes - 1;
  update();
}

void TListeOutils::SetAvecLigneCreation(bool AValeur) {
  FAvecCreation = AValeur;
  update();
}

void TListeOutils::SetLigneSelectionnee(int ALigne) {
  FSelection = ALigne;
  update();
}

int TListeOutils::LargeurColonnes() const {
  int l = 0;
  for (const auto& c : FColonnes) l += c.Largeur;
  return l;
}

QRect TListeOutils::RectCellule(int ACol, int ALigneEcran) const {
  int x = 0;
  // x sums the widths of the columns to the left. With widths 80 and 130, column 2 of screen row 3
  // starts at x = 210, y = 45. ACol must be a valid column index.
  for (int i = 0; i < ACol; ++i) x += FColonnes[std::size_t(i)].Largeur;
  return QRect(x, ALigneEcran * HauteurLigne, FColonnes[std::size_t(ACol)].Largeur, HauteurLigne);
}

void TListeOutils::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), isEnabled() ? Qt::white : QColor(0xF4, 0xF4, 0xF4));
  QFont gras = font();
  gras.setBold(true);
  // Titles.
  for (int c = 0; c < int(FColonnes.size()); ++c) {
    const QRect r = RectCellule(c, 0);
    p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(gras);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, FColonnes[std::size_t(c)].Titre);
  }
  if (FAvecCreation && !FColonnes.empty()) {
    const QRect r(0, HauteurLigne, LargeurColonnes(), HauteurLigne);
    p.fillRect(r, QColor(255, 255, 128));
    p.setFont(gras);
    p.setPen(FCreation && isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80));
    p.drawText(r, Qt::AlignCenter, OnTexteCreation ? OnTexteCreation() : QString());
  }
  for (int l = 0; l < FNombreLignes; ++l) {
    for (int c = 0; c < int(FColonnes.size()); ++c) {
      // Rows are placed after LignesFixes, so data row 0 is screen row 1, or screen row 2 when the
      // creation row is shown.
      const QRect r = RectCellule(c, l + LignesFixes());
      if (r.top() > height()) break;
      TypeCelluleListeOutils cel = OnCellule ? OnCellule(c, l) : TypeCelluleListeOutils();
      // The selected row is highlighted only while the list has focus.
      const bool choisie = l == FSelection && hasFocus();
      p.fillRect(r, choisie ? QColor(0x00, 0x78, 0xD7) : CouleurListeOutils(cel.Fond));
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      p.drawLine(r.bottomLeft(), r.bottomRight());
      QFont f = font();
      f.setBold(cel.Gras);
      f.setItalic(cel.Italique);
      p.setFont(f);
      p.setPen(choisie ? Qt::white : CouleurListeOutils(cel.Couleur));
      p.drawText(r.adjusted(2, 0, -2, 0), int(cel.Alignement), cel.Texte);
    }
  }
}

void TListeOutils::mousePressEvent(QMouseEvent* AEvenement) {
  setFocus();
  // The row is y divided by 15. The column is found by taking off widths until x falls inside one,
  // so a click right of the last column does nothing.
  const int ligne = int(AEvenement->position().y()) / HauteurLigne;
  int x = int(AEvenement->position().x()), col = -1;
  for (int c = 0; c < int(FColonnes.size()); ++c) {
    if (x < FColonnes[std::size_t(c)].Largeur) {
      col = c;
      break;
    }
    x -= FColonnes[std::size_t(c)].Largeur;
  }
  if (col < 0) return;
  if (ligne == 0) {
    if (OnTriColonne) OnTriColonne(FColonnes[std::size_t(col)].Identifiant);
  } else if (FAvecCreation && ligne == 1) {
    CommencerCreation();
  } else if (ligne - LignesFixes() < FNombreLignes) {
    SetLigneSelectionnee(ligne - LignesFixes());
  }
}

void TListeOutils::keyPressEvent(QKeyEvent* AEvenement) {
  // Delete reaches OnSuppression only with deletion allowed and a valid selection, and the key is
  // then not passed on. The arrow keys move the selection within the rows.
  if (AEvenement->key() == Qt::Key_Delete && FSuppression && FSelection >= 0 && FSelection < FNombreLignes) {
    if (OnSuppression) OnSuppression(FSelection);
    return;
  }
  if (AEvenement->key() == Qt::Key_Down && FSelection + 1 < FNombreLignes) SetLigneSelectionnee(FSelection + 1);
  if (AEvenement->key() == Qt::Key_Up && FSelection > 0) SetLigneSelectionnee(FSelection - 1);
  QWidget::keyPressEvent(AEvenement);
}

void TListeOutils::CommencerCreation() {
  if (!FAvecCreation || !FCreation || !isEnabled() || FColonnes.empty()) return;
  Editer(0);
}

void TListeOutils::Editer(int ACol) {
  FColonneEditee = ACol;
  // The editor always covers screen row 1, the creation row.
  FEditeur->setGeometry(RectCellule(ACol, 1));
  FEditeur->setText(OnTexteInitialEdition ? OnTexteInitialEdition(ACol) : QString());
  FEditeur->show();
  FEditeur->setFocus();
  update();
}

void TListeOutils::ValiderEdition() {
  const int col = FColonneEditee;
  const QString texte = FEditeur->text();
  // The editor is hidden and the column reset before the callback, so the callback may restart
  // entry. A true answer opens the next cell if one exists; otherwise entry ends and focus returns
  // to the list.
  FEditeur->hide();
  FColonneEditee = -1;
  const bool suite = OnEditionCellule && OnEditionCellule(col, texte);
  if (suite && col + 1 < int(FColonnes.size()))
    Editer(col + 1);
  else
    setFocus();
  update();
}
