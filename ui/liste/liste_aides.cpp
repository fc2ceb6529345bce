/*
 * Builds and tunes the lists of the skinned windows. The skinned-list overloads go through
 * ListeInterne to the plain-list versions. Data rows are counted from 1 below the fixed rows,
 * while the selection reports list rows. The title-cell procedure paints with DessinerTitreGras on
 * the skinned list's canvas.
 */
#include "liste_aides.h"

#include "jeux_couleurs.h"
#include "liste_moteur.h"
#include "skin_liste.h"

#include <QFont>
#include <QPainter>

TKrVStringList* CreerListeSkinArial(QWidget* AParent, const QString& ANom) {
  auto* liste = new TKrVStringList(AParent);
  liste->setObjectName(ANom);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  liste->setFont(police);
  liste->Liste.SetDefaultRowHeight(17);
  return liste;
}

void AppliquerCouleursSkinData(TKrVStringList* AListe, const TJeuxCouleurs& AJeu, bool ASelection) {
  TKrVPeintureListe& p = AListe->Peinture;
  p.FixedColor = AJeu.CouleurClaire;
  p.CouleurFond = AJeu.CouleurLight;
  p.CouleurTitre = AJeu.CouleurSombre;
  p.CouleurLignesFixes = AJeu.CouleurMoyen1;
  p.CouleurLignesDonnees = AJeu.CouleurLegere;
  if (ASelection) {
    p.CouleurSelection = AJeu.CouleurMoyen2;
    p.CouleurTexteSelection = AJeu.CouleurLight;
  }
  // The colours are read at paint time, so the viewport is repainted.
  AListe->viewport()->update();
}

std::vector<int> LignesSelectionneesListe(TKrVStringList* AListe) {
  std::vector<int> r;
  // In one pass over the set (its i-th row costs i steps: a long run of rows would cost its square).
  r.reserve(AListe->Liste.Selection().size());
  for (const unsigned ligne : AListe->Liste.Selection()) r.push_back(int(ligne));
  return r;
}

void SelectionnerLigneDonnees(TKrVStringList* AListe, int ALigne) {
  // Zero or less clears the selection, with a repaint, as the early return skips
  // SelectionnerSeule.
  if (ALigne <= 0) {
    AListe->Liste.ViderSelection();
    AListe->viewport()->update();
    return;
  }
  // Data row to list row: with 1 fixed row, ALigne 1 gives list row 1.
  AListe->SelectionnerSeule(ALigne + AListe->Liste.FixedRows() - 1);
}

std::vector<int> LignesSelectionneesListe(TVmSkinListe* AListe) {
  return LignesSelectionneesListe(AListe->ListeInterne());
}

void SelectionnerLigneDonnees(TVmSkinListe* AListe, int ALigne) {
  SelectionnerLigneDonnees(AListe->ListeInterne(), ALigne);
}

void DessinerTitreGras(QPainter* APeintre, const QRect& ARect, const QString& ATexte) {
  if (APeintre == nullptr) return;
  // Saved and restored, so the bold font does not leak into the cells drawn next.
  APeintre->save();
  QFont f = APeintre->font();
  f.setBold(true);
  APeintre->setFont(f);
  APeintre->drawText(ARect, Qt::AlignCenter, ATexte);
  APeintre->restore();
}

TKrVDrawCellProc TitreGrasSkinListe(TVmSkinListe* AListe, const QString& ATexte) {
  // The text is captured by copy and the list by pointer, so the list must outlive the procedure;
  // the painter is fetched at each draw.
  return [AListe, ATexte](TKrVListeColonnes*, int, int, QRect& ARect, TListKrVDrawState) {
    DessinerTitreGras(AListe->GetCanvasListe(), ARect, ATexte);
  };
}
