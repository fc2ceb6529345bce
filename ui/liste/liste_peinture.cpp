/*
 * Paints the list into a clipped painter: the clip is filled with the background, then six passes
 * paint rectangular ranges of cells, and the skinned creation label is drawn last over the
 * creation row. A pass that reaches data rows saves the owner's data cursor, puts it on the first
 * data row, advances it once per further row and restores it at the end, so each column draws from
 * the record of the row being painted. Each cell gets a state (fixed, selected), a background and
 * a text colour, is drawn by the column shown at its position and then by OnDrawCell, and gets its
 * right and bottom grid lines. A cell whose drawing throws is refilled, counted in EchecsCellules
 * and traced, and painting goes on.
 */
#include "liste_peinture.h"

#include <QBitmap>
#include <QDebug>
#include <QPaintEvent>
#include <QPainter>

#include <exception>

namespace {

// When the data colour is this silver, the data grid lines take the gray below instead of
// CouleurLignesDonnees.
constexpr TColor ListePeintureSilver = 0xC0C0C0;
constexpr TColor ListePeintureGray = 0x808080;

// The width of the creation indicator at the left end (0 without one).
int ListePeintureLargeurIndicateur(const TKrVPeintureListe& p) {
  // The width comes from the picture itself, so a cbCustom picture of any width moves the creation
  // texts by that much.
  switch (p.CreateBitmap) {
    case cbIndicators: return ImageCreationListe(0).width();
    case cbPlus: return ImageCreationListe(2).width();
    case cbCustom: return p.ImageCreationPerso.width();
    default: return 0;
  }
}

// A null picture draws nothing; otherwise it is centred vertically: a cell at top 40 of height 20
// and a picture 10 high give y = 40 + 5 = 45.
void ListePeintureImageCentree(QPainter& c, const QPixmap& image, int x, const QRect& cellule) {
  if (image.isNull()) return;
  c.drawPixmap(x, cellule.top() + (cellule.height() - image.height()) / 2, image);
}

// Both ends are inclusive, so a range such as 0..FixedCols-1 with no fixed columns (0..-1) is
// empty and its pass is skipped.
struct ListePeinturePasse {
  int Col0, Col1;  // columns, inclusive
  int Row0, Row1;  // rows, inclusive
  bool Fixe;
};

// premiereDeLaPasse is true for the pass's first column, which gets the left highlight line of the
// 3D look even without goFixedVertLine.
void ListePeintureCellule(TKrVListeColonnes& l, TKrVPeintureListe& p, QPainter& c, const QRect& clip, int col,
                          int row, bool fixe, bool premiereDeLaPasse) {
  QRect rect = l.CellRect(col, row);
  // A cell that is not shown (empty rectangle) or lies outside the clip is skipped; the data
  // cursor still moves row by row in the pass.
  if (rect.isEmpty() || !rect.intersects(clip)) return;
  // The creation row is always the last fixed row, and only while the AvecCreation option is on.
  const bool creation = (l.KrVOptions() & AvecCreation) && row == l.FixedRows() - 1;
  TListKrVDrawState etat = fixe ? static_cast<TListKrVDrawState>(gdFixed) : 0u;
  // Selection is held by data-row number from 1: with 2 fixed rows, grid row 2 is data row 1, grid
  // row 5 is data row 4.
  if (row >= l.FixedRows() && !(l.KrVOptions() & SansSelection) &&
      l.EstLigneSelectionnee(static_cast<unsigned>(row - l.FixedRows() + 1)))
    etat |= gdSelected;
  TColor fond = fixe ? p.FixedColor : p.Color;
  // Titles take the title colour in skinned mode, the font's colour otherwise.
  TColor texte = ((col >= l.FixedCols() && row >= l.FixedRows()) || creation || !p.Skinne) ? p.CouleurTexte
                                                                                          : p.CouleurTitre;
  if (p.DefaulTKrVDrawing) {
    // Only the scrolling columns take the selection colours; the left and right fixed columns of a
    // selected row keep their own.
    if ((etat & gdSelected) && col >= l.FixedCols() && col < l.ColCount() - l.RightFixedCols()) {
      fond = p.CouleurSelection;
      texte = p.CouleurTexteSelection;
    } else if (creation) {
      fond = p.CreateColor;
      texte = p.CouleurTexteCreation;
    }
    // With DefaulTKrVDrawing off no background is filled at all, so the columns or OnDrawCell
    // paint the whole cell.
    c.fillRect(rect, VersQColor(fond));
  }
  c.setPen(VersQColor(texte));
  try {
    // Display ranks start at 1, hence col + 1; a grid column beyond GetNbColonnes has no column
    // object and only OnDrawCell draws it.
    if (TInfoColonne* colonne = col < l.GetNbColonnes() ? l.GetColParRangAffiche(col + 1) : nullptr) {
      if (creation && p.CreateBitmap != cbNone) {
        // The rectangle handed to the column leaves room for the indicators.
        QRect reduit = rect;
        const int largeur = ListePeintureLargeurIndicateur(p);
        // The first column hands its drawing a rectangle shorter by the indicator's width plus 2
        // pixels, where the left indicator goes.
        if (col == 0) reduit.setLeft(reduit.left() + largeur + 2);
        if (p.CreateBitmap == cbIndicators && col == l.ColCount() - 1)
          reduit.setRight(reduit.right() - (ImageCreationListe(0).width() + 2));
        colonne->DessinerCelluleCreation(col, row, reduit, etat);
        if (col == 0)
          ListePeintureImageCentree(c, p.CreateBitmap == cbIndicators ? ImageCreationListe(0)
                                       : p.CreateBitmap == cbPlus     ? ImageCreationListe(2)
                                                                      : p.ImageCreationPerso,
                                    rect.left() + 1, rect);
        // The right arrow sits one pixel inside the right edge of this cell: with rect.right() =
        // 199 and a picture 8 wide, x = 200 - 8 - 1 = 191.
        if (p.CreateBitmap == cbIndicators && col == l.ColCount() - l.RightFixedCols() - 1)
          ListePeintureImageCentree(c, ImageCreationListe(1), rect.right() + 1 - ImageCreationListe(1).width() - 1, rect);
      } else if (creation)
        colonne->DessinerCelluleCreation(col, row, rect, etat);
      else if (row < l.FixedRows())
        colonne->DessinerCelluleTitre(col, row, rect, etat);
      else
        colonne->DessinerCellule(col, row, rect, etat);
    }
    // OnDrawCell runs after the column for every painted cell and may paint over what the column
    // drew.
    if (p.OnDrawCell) p.OnDrawCell(col, row, rect, etat);
  } catch (const std::exception& e) {
    // A cell whose record went away (or whose drawing failed otherwise) stays filled; the rest of
    // the list is still painted.
    c.fillRect(l.CellRect(col, row), VersQColor(fond));
    // The count starts again at 0 on each PeindreListe.
    ++p.EchecsCellules;
    qWarning("Liste : cellule (%d, %d) non dessinée : %s", col, row, e.what());
  } catch (...) {
    c.fillRect(l.CellRect(col, row), VersQColor(fond));
    ++p.EchecsCellules;
    qWarning("Liste : cellule (%d, %d) non dessinée", col, row);
  }
  // The 3D look of the fixed cells: a highlight line along the top edge, and the left edge.
  if (p.DefaulTKrVDrawing && p.Ctl3D && fixe && !creation) {
    const QRect cellule = l.CellRect(col, row);
    const QColor clair = VersQColor(p.CouleurSurbrillance);
    c.fillRect(QRect(cellule.left(), cellule.top(), cellule.width(), 1), clair);
    // The left highlight edge needs goFixedVertLine or the first column of the pass; the top edge
    // is always drawn.
    if ((l.Options() & goFixedVertLine) || premiereDeLaPasse) c.fillRect(QRect(cellule.left(), cellule.top(), 1, cellule.height()), clair);
  }
  c.setPen(VersQColor(texte));
  // The grid lines at the right and bottom edges.
  const int largeur = l.ListLineWidth();
  if (largeur > 0) {
    const bool vert = l.Options() & (fixe ? goFixedVertLine : goVertLine);
    const bool horz = l.Options() & (fixe ? goFixedHorzLine : goHorzLine);
    TColor ligne = fixe ? p.CouleurLignesFixes : (p.Color == ListePeintureSilver ? ListePeintureGray : p.CouleurLignesDonnees);
    const QRect cellule = l.CellRect(col, row);
    if (vert) c.fillRect(QRect(cellule.right() + 1, cellule.top(), largeur, cellule.height() + largeur), VersQColor(ligne));
    if (horz) c.fillRect(QRect(cellule.left(), cellule.bottom() + 1, cellule.width() + largeur, largeur), VersQColor(ligne));
  }
}

void ListePeinturePasser(TKrVListeColonnes& l, TKrVPeintureListe& p, QPainter& c, const QRect& clip,
                         const ListePeinturePasse& passe) {
  if (passe.Col0 > passe.Col1 || passe.Row0 > passe.Row1) return;
  bool premiere = true;
  for (int row = passe.Row0; row <= passe.Row1; ++row) {
    // The data cursor is only touched for rows at or below the fixed rows; title rows are painted
    // from the columns alone.
    const bool donnees = row >= l.FixedRows() || l.FixedRows() == 0;
    if (donnees) {
      const TListCoord cellule{passe.Col0, row};
      // The first data row of the pass saves the cursor and then positions it; each later row
      // advances it by one. The bool answers of both callbacks are not consulted.
      if (premiere) {
        if (p.SurSauverPointeurs) p.SurSauverPointeurs();
        if (p.SurAccederAuPremier) p.SurAccederAuPremier(cellule);
        premiere = false;
      } else if (p.SurAvancer) {
        p.SurAvancer(cellule);
      }
    }
    // Every cell of the row is painted while the cursor stands on that row's record.
    for (int col = passe.Col0; col <= passe.Col1; ++col)
      ListePeintureCellule(l, p, c, clip, col, row, passe.Fixe, col == passe.Col0);
  }
  // Restoring happens only when a save did, so a pass over title rows alone leaves the cursor
  // untouched.
  if (!premiere && p.SurRestaurerPointeurs) p.SurRestaurerPointeurs();
}

void ListePeintureTextesCreation(const TKrVListeColonnes& l, const TKrVPeintureListe& p, QPainter& c) {
  // The label is drawn only in skinned mode, with creation on, at least one fixed row and no
  // creation edit running.
  if (!p.Skinne || !(l.KrVOptions() & AvecCreation) || p.EditionCreationEnCours || l.FixedRows() < 1) return;
  if (p.LibelleCreationLong.isEmpty() && p.LibelleCreationCourt.isEmpty()) return;
  const int ligne = l.FixedRows() - 1;
  // The creation row's vertical extent comes from its first cell that is shown; if none is shown
  // there is nothing to draw.
  QRect rangee = l.CellRect(0, ligne);
  for (int col = 1; col < l.ColCount() && rangee.isEmpty(); ++col) rangee = l.CellRect(col, ligne);
  if (rangee.isEmpty()) return;
  // The right limit is the control width less 4 pixels for a single border, less 1; if the last
  // column ends before it, the label stops there instead. Example: width 300 with a border gives
  // 295; a last column ending at 250 brings it to 250.
  int droite = l.LargeurControle - (l.BordureSimple ? 4 : 0) - 1;
  const QRect derniere = l.CellRect(l.ColCount() - 1, ligne);
  if (!derniere.isEmpty() && derniere.left() + derniere.width() <= droite + 1) droite = derniere.right();
  QRect zone(QPoint(0, rangee.top()), QPoint(droite, rangee.bottom()));
  if (p.CreateBitmap != cbNone) {
    // The left indicator lives in column 0, which is on screen when the view starts at column 0 or
    // when fixed columns keep it there.
    if (l.LeftCol() == 0 || l.FixedCols() > 0) zone.setLeft(zone.left() + ListePeintureLargeurIndicateur(p) + 2);
    if (p.CreateBitmap == cbIndicators && !derniere.isEmpty() && derniere.right() <= droite)
      zone.setRight(zone.right() - (ImageCreationListe(0).width() + 2));
  }
  QFont gras = p.Police;
  gras.setBold(true);
  c.save();
  c.setFont(gras);
  const QFontMetrics fm(gras);
  const QString longue = QStringLiteral("< %1 >").arg(p.LibelleCreationLong);
  const QString courte = QStringLiteral("< %1 >").arg(p.LibelleCreationCourt);
  // The long label wins only when it is not empty and strictly narrower than the zone; otherwise
  // the short one is drawn, even if it overflows.
  const QString texte =
      !p.LibelleCreationLong.isEmpty() && fm.horizontalAdvance(longue) < zone.width() ? longue : courte;
  // Text is inset 3 pixels at each side and 2 at the top; the creation colour fills only the
  // text's bounding box, cut to the zone.
  const QRect cadre = zone.adjusted(3, 2, -3, 0);
  const QRect occupe = fm.boundingRect(cadre, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texte) & zone;
  c.fillRect(occupe, VersQColor(p.CreateColor));
  c.setPen(VersQColor(p.CouleurTexteCreation));
  c.drawText(cadre, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texte);
  c.restore();
}

}  // namespace

// The three pictures are loaded once from resources; a missing one becomes a 2x2 light grey
// square, which its mask then makes wholly transparent. Light grey is the transparent colour, and
// any index outside 0..2 is clamped to the nearest picture.
const QPixmap& ImageCreationListe(int AIndex) {
  static QPixmap images[3];
  static bool chargees = false;
  if (!chargees) {
    chargees = true;
    const char* noms[] = {"CREATIONGAUCHE", "CREATIONDROITE", "CREATIONPLUS"};
    for (int i = 0; i < 3; ++i) {
      QPixmap image = QPixmap::fromImage(QImage(QStringLiteral(":/img/bmp/%1.bmp").arg(QLatin1String(noms[i]))));
      if (image.isNull()) {
        image = QPixmap(2, 2);
        image.fill(QColor(192, 192, 192));
      }
      image.setMask(image.createMaskFromColor(QColor(192, 192, 192)));
      images[i] = image;
    }
  }
  return images[std::clamp(AIndex, 0, 2)];
}

void PeindreListe(TKrVListeColonnes& AListe, TKrVPeintureListe& APeinture, QPainter& ACanvas, const QRect& AClip) {
  TKrVListeColonnes& l = AListe;
  // SurAfficherInfos fires at the start of every paint, before any cell is drawn.
  if (APeinture.SurAfficherInfos) APeinture.SurAfficherInfos();
  APeinture.EchecsCellules = 0;
  // Everything beyond the cells first; the cells paint over it.
  ACanvas.fillRect(AClip, VersQColor(APeinture.Skinne ? APeinture.CouleurFond : APeinture.Color));
  const int droiteFixes = l.NombreColonnesFixesDroiteAffichees();
  // The last scrolling column painted is the last visible one, never reaching into the right fixed
  // columns; the last row is bounded by RowCount.
  const int finDefilantes = std::min(l.ColCount() - l.RightFixedCols() - 1, l.LeftCol() + l.VisibleColCount() - 1);
  const int finLignes = std::min(l.RowCount() - 1, l.TopRow() + l.VisibleRowCount() - 1);
  const int titres = l.FixedRows() - 1;
  // Order: the left title corner, the scrolling titles, the left fixed columns, the data area,
  // then the right fixed columns' titles and data rows.
  const ListePeinturePasse passes[] = {
      {0, l.FixedCols() - 1, 0, titres, true},
      {l.LeftCol(), finDefilantes, 0, titres, true},
      {0, l.FixedCols() - 1, l.TopRow(), finLignes, true},
      {l.LeftCol(), finDefilantes, l.TopRow(), finLignes, false},
      {l.ColCount() - droiteFixes, l.ColCount() - 1, 0, titres, true},
      {l.ColCount() - droiteFixes, l.ColCount() - 1, l.TopRow(), finLignes, true},
  };
  for (const ListePeinturePasse& passe : passes) ListePeinturePasser(l, APeinture, ACanvas, AClip, passe);
  // The creation label comes after all passes, so it covers the creation row's cells.
  ListePeintureTextesCreation(l, APeinture, ACanvas);
}
