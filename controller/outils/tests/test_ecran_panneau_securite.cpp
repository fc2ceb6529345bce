/*
 * Checks the security control panel, built over a new blacklist and presence limiter at level 4.
 * At first it shows empty lists and the level reminder. A refresh reads the protections again,
 * sample records are shown verbatim, a clicked column title sorts by that column and the titles
 * carry hints. A second test checks the text made from a numeric date-time.
 */
#include "aide_captures.h"
#include "aide_panneau_securite.h"
#include "ecran_panneau_securite.h"
#include "liste_securite.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(EcranPanneauSecurite, InstantaneTriEtCapture) {
  TClassBlackListageClientServeur liste;
  TClassLimitationDemandeDePresence limiteur;
  auto* e = new TFichePanneauControleSecuriteClientServeur;
  e->BlackListe = &liste;
  e->Limiteur = &limiteur;
  e->Niveau = 4;
  e->Construire(nullptr);
  e->show();
  QApplication::processEvents();
  EXPECT_EQ(e->KrVSortedStringListIPPosteConnecte->NombreLignes(), 0);
  EXPECT_EQ(e->KrVStringListSaturation->NombreLignes(), 0);
  EXPECT_EQ(e->LabelRappelNiveauSecurite->text(),
            QStringLiteral("Rappel du niveau de sécurité : Elevé (seuil de 50 connexions/seconde)"));
  // The connected-posts list's columns total 330, and the list is exactly as wide as its columns.
  EXPECT_EQ(e->KrVSortedStringListIPPosteConnecte->LargeurColonnes(), 330);
  EXPECT_EQ(e->KrVSortedStringListIPPosteConnecte->width(),
            e->KrVSortedStringListIPPosteConnecte->GetLargeurTotaleColonnes());
  // The refresh reads the protections again (still empty).
  QTest::mouseClick(e->KrVSpeedButtonRafraichir, Qt::LeftButton);
  EXPECT_EQ(e->Etat().NombreAdresses(), 0);
  // Records with a hostile identifier are shown as they are.
  InstantanePanneauSecuriteEssai(*e);
  bool trouve = false;
  for (int l = 0; l < e->KrVSortedStringListIPPosteConnecte->NombreLignes(); ++l)
    trouve |= e->KrVSortedStringListIPPosteConnecte->OnCellule(1, l).Texte == QStringLiteral("10.0.0.7 - a;b?c");
  EXPECT_TRUE(trouve);
  EXPECT_EQ(e->KrVStringListSaturation->OnCellule(1, 0).Texte, QStringLiteral("16:45:30"));
  // A click on a column title sorts by it.
  TListeSecurite* l = e->KrVSortedStringListIPPosteConnecte;
  // The centre of cell (1,0) is mapped from the inner list's viewport to the panel list, then to
  // the sort band. Only its x is kept, with a y of 2, so the click lands on column 1's title.
  const QPoint centreIP = l->ListeInterne()->viewport()->mapTo(l, l->ListeInterne()->CellRect(1, 0).center());
  QTest::mouseClick(l->BandeTri(), Qt::LeftButton, {}, QPoint(l->BandeTri()->mapFrom(l, centreIP).x(), 2));
  EXPECT_EQ(e->Etat().Ordre(), TypeOrdrePanneauSecurite::Adresse);
  EXPECT_EQ(l->NomColTri(1), QStringLiteral("ColPosteconnecteIP"));
  // The titles carry their hints.
  EXPECT_EQ(l->ListeInterne()->Liste.GetHintCellule(3, 0), QStringLiteral("Nombre de suspensions"));
  EXPECT_TRUE(l->ListeInterne()->Liste.GetHintCellule(0, 0).isEmpty());
  EnregistrerCaptureOutils(e, QStringLiteral("panneau_securite"));
  delete e;
}

TEST(EcranPanneauSecurite, TexteDesDates) {
  // The numeric date-time value and the format must give exactly this text.
  EXPECT_EQ(TFichePanneauControleSecuriteClientServeur::TexteDateHeure(46000.5, QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("09/12/2025 12:00:00"));
}

}  // namespace
