// The list widget in skinned mode: titles and a creation row with its text, 40 records of which two
// are selected, the skinned scroll bar, and the area beyond the last column in the set's light
// colour; then the same list with a cell being edited in place.

#include "galerie.h"

#include "frame.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "liste_moteur.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

bool PageListeMoteur(const ContexteGalerie& c) {
  // The frame owns the list as its child, so destroying the frame at the end of the page also
  // removes the list.
  std::unique_ptr<TVmSkinFrame> frame(CreerFrame<TVmSkinFrame>(nullptr));
  frame->setWindowFlags(Qt::FramelessWindowHint);
  frame->resize(368, 228);
  auto* pliste = new TKrVStringList(frame.get());
  TKrVStringList& liste = *pliste;
  liste.move(4, 4);
  liste.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const char* titres[] = {"Nom", "Prénom", "Salle", "Groupe"};
  const int largeurs[] = {90, 80, 60, 70};
  // Record counter shared by the paint callbacks and the cell-drawing lambdas: painting sets it on
  // the first visible row and steps it once per row, and each cell prints it.
  int curseur = 0;
  for (int i = 0; i < 4; ++i) {
    const QString titre = QString::fromUtf8(titres[i]);
    liste.Liste.AjouterColonne(
        titre, largeurs[i],
        [&liste, titre](TKrVListeColonnes*, int, int, QRect& r, TListKrVDrawState) {
          liste.Canvas()->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, titre);
        },
        {},
        [&liste, &curseur, i](TKrVListeColonnes*, int, int, QRect& r, TListKrVDrawState) {
          liste.Canvas()->drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                   QStringLiteral("Fiche %1.%2").arg(curseur + 1).arg(i + 1));
        });
  }
  // The counter starts at the row number minus the fixed rows: with two fixed rows, row 2 gives 0,
  // so its cells read "Fiche 1.1" to "Fiche 1.4".
  liste.Peinture.SurAccederAuPremier = [&](TListCoord k) { return curseur = k.Y - liste.Liste.FixedRows(), true; };
  liste.Peinture.SurAvancer = [&](TListCoord) { return ++curseur, true; };
  liste.Liste.SetFixedRows(1);
  liste.Liste.SetKrVOptions(AvecMultiSelec | AvecCreation);
  liste.Liste.SetFixedCols(0);
  liste.Liste.SetNbLignes(40);
  // The list ends with two fixed rows, and the 40 lines are set again after that change.
  liste.Liste.SetFixedRows(2);
  liste.Liste.SetNbLignes(40);
  const TJeuxCouleurs& jeu = *c.Couleurs;
  liste.Peinture.FixedColor = jeu.GetCouleur(fcClaire);
  liste.Peinture.CreateColor = jeu.GetCouleur(fcLegere);
  liste.Peinture.CouleurTexteCreation = jeu.GetCouleur(fcSombre);
  liste.Peinture.CouleurSelection = jeu.GetCouleur(fcMoyen2);
  liste.Peinture.LibelleCreationLong = QStringLiteral("Cliquer ici pour créer une fiche");
  liste.Peinture.LibelleCreationCourt = QStringLiteral("Créer");
  liste.Peinture.Color = jeu.GetCouleur(fcLight);
  // Runs after every Peinture colour above has been set.
  liste.AppliquerCouleursSkin(jeu);
  liste.Liste.SelectionnerLigne(2);
  // Rows 2 and 3 are added to the selection, since the list allows multiple selection.
  liste.Liste.SelectionnerLigne(3);
  liste.resize(360, 220);
  c.Gestion->AppliquerSkin(frame.get(), c.Numero);
  frame->show();
  if (!QTest::qWaitForWindowExposed(frame.get())) return false;
  // Refreshed once the frame is exposed, so the grab shows the current rows.
  liste.Actualiser();
  QTest::qWait(20);
  bool ok = c.Enregistrer(*frame, QStringLiteral("liste"), 0.6);
  // A cell being edited: the editor over the cell.
  auto* editeur = new QLineEdit(liste.viewport());
  editeur->setFrame(false);
  editeur->setText(QStringLiteral("Fiche 4.2"));
  // Cell (1, 5) is the second column of row 5: with two fixed rows its counter is 3, so the cell
  // reads "Fiche 4.2", the same text the editor shows.
  editeur->setGeometry(liste.Liste.CellRect(1, 5));
  editeur->show();
  // Only row 5, the row being edited, stays selected.
  liste.SelectionnerSeule(5);
  QTest::qWait(20);
  ok = c.Enregistrer(*frame, QStringLiteral("liste_edition"), 0.6) && ok;
  return ok;
}

ORB_PAGE_GALERIE("liste", PageListeMoteur);

}  // namespace
