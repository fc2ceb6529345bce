/*
 * Sets up the lists of skinned windows: CreerListeSkinArial gives the usual font and row height,
 * then AppliquerCouleursSkinData paints them with a colour set.
 */
#include "liste_aides.h"

#include "jeux_couleurs.h"
#include "liste_moteur.h"

#include <QFont>

TKrVStringList* CreerListeSkinArial(QWidget* AParent, const QString& ANom) {
  auto* liste = new TKrVStringList(AParent);
  liste->setObjectName(ANom);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  liste->setFont(police);
  // The row height is set on the inner Liste, not on the widget.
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
  // Without ASelection, the selection keeps whatever colours it had before.
  if (ASelection) {
    p.CouleurSelection = AJeu.CouleurMoyen2;
    p.CouleurTexteSelection = AJeu.CouleurLight;
  }
  // The new colours show only once the viewport is painted again.
  AListe->viewport()->update();
}
