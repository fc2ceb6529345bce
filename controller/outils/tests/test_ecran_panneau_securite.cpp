#include "aide_captures.h"
#include "aide_panneau_securite.h"
#include "ecran_panneau_securite.h"
#include "liste_outils.h"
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
  EXPECT_EQ(e->KrVSortedStringListIPPosteConnecte->width(), 330);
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
  QTest::mouseClick(e->KrVSortedStringListIPPosteConnecte, Qt::LeftButton, {}, QPoint(100, 5));
  EXPECT_EQ(e->Etat().Ordre(), TypeOrdrePanneauSecurite::Adresse);
  EnregistrerCaptureOutils(e, QStringLiteral("panneau_securite"));
  delete e;
}

TEST(EcranPanneauSecurite, TexteDesDates) {
  EXPECT_EQ(TFichePanneauControleSecuriteClientServeur::TexteDateHeure(46000.5, QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("09/12/2025 12:00:00"));
}

}  // namespace
