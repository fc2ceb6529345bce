// Hints: the window class chosen per object, per class or by default; the balloon's placement
// and outline; what hides a hint; the tooltip animation left as it was.

#include "hint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ListeGrille : public QWidget {};

TEST(Hint, ClasseParObjetPuisParClasse) {
  TVmHintManager gestion;
  gestion.DefautTypeHint = ClasseHint<TVmHintBulle>();
  gestion.AjouterAssociationClasseHint<ListeGrille>(ClasseHint<TVmHintArrondiBlanc>());
  QWidget fiche;
  auto* liste = new ListeGrille;
  liste->setParent(&fiche);
  auto* autreListe = new ListeGrille;
  autreListe->setParent(&fiche);
  auto* bouton = new QWidget(&fiche);
  gestion.AjouterAssociationObjetHint(autreListe, ClasseHint<TVmHintArrondi>());
  struct Cas {
    QWidget* Controle;
    const std::type_info& Classe;
  };
  const Cas cas[] = {{liste, typeid(TVmHintArrondiBlanc)}, {autreListe, typeid(TVmHintArrondi)},
                     {bouton, typeid(TVmHintBulle)}};
  for (const Cas& c : cas) {
    c.Controle->setToolTip(QStringLiteral("Aide & conseils"));
    std::unique_ptr<TVmHint> h(gestion.ClassePour(c.Controle)());
    EXPECT_EQ(typeid(*h), c.Classe);
  }
  gestion.SupprimerAssociationObjetHint(autreListe);
  std::unique_ptr<TVmHint> h(gestion.ClassePour(autreListe)());
  EXPECT_EQ(typeid(*h), typeid(TVmHintArrondiBlanc));
}

TEST(Hint, PlacementDeLaBulle) {
  const QRect ecran(0, 0, 1024, 768);
  struct Cas {
    QRect Propose, Controle;
    int Orientation;
  };
  const Cas cas[] = {
      // Below a control in the middle: pointer top-left, just under the control.
      {QRect(500, 420, 120, 40), QRect(480, 380, 100, 20), 0},
      // A control at the bottom of the screen: the balloon comes above it, pointer at the bottom.
      {QRect(500, 770, 120, 40), QRect(480, 740, 100, 20), 2},
      // Near the right edge: pushed left of the control's start, pointer on the right.
      {QRect(1000, 420, 120, 40), QRect(980, 380, 40, 20), 1},
  };
  for (const Cas& c : cas) {
    int orientation = -1;
    const QRect r = TVmHintBulle::Placer(c.Propose, c.Controle, ecran, orientation);
    EXPECT_EQ(orientation, c.Orientation) << c.Propose.x() << "," << c.Propose.y();
    EXPECT_TRUE(ecran.contains(r)) << r.x() << "," << r.y();
    if (orientation < 2)
      EXPECT_GE(r.y(), c.Controle.y());
    else
      EXPECT_LE(r.y() + r.height(), c.Controle.y() + c.Controle.height());
  }
}

TEST(Hint, ContourDeLaBulle) {
  // The pointer's tip is in the corner of its orientation, the opposite corner is rounded off.
  const QPoint coins[] = {{0, 0}, {99, 0}, {0, 49}, {99, 49}};
  const QPoint opposes[] = {{99, 49}, {0, 49}, {99, 0}, {0, 0}};
  for (int o = 0; o < 4; ++o) {
    const QRegion r = TVmHintBulle::RegionBulle(100, 50, 8, o);
    EXPECT_TRUE(r.contains(coins[o] + QPoint(o % 2 ? -3 : 3, o < 2 ? 3 : -3))) << o;
    // Beside the pointer, along the edge, the balloon has not begun.
    EXPECT_FALSE(r.contains(coins[o] + QPoint(o % 2 ? -30 : 30, 0))) << o;
    EXPECT_FALSE(r.contains(opposes[o])) << o;
    EXPECT_TRUE(r.contains(QPoint(50, 25)));
  }
}

TEST(Hint, CeQuiCacheLaBulle) {
  QWidget fiche;
  auto* champ = new QWidget(&fiche);
  champ->setGeometry(10, 10, 100, 20);
  champ->setToolTip(QStringLiteral("Tapez & validez"));
  fiche.show();
  TVmHintManager gestion;
  gestion.DefautTypeHint = ClasseHint<TVmHintBulle>();
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
  for (bool sensible : {true, false}) {
    gestion.HintPropriete().SensibleClavier = sensible;
    QHelpEvent aide(QEvent::ToolTip, QPoint(5, 5), champ->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(champ, &aide);
    ASSERT_NE(gestion.HintAffiche(), nullptr);
    EXPECT_TRUE(gestion.HintAffiche()->isVisible());
    EXPECT_EQ(gestion.HintAffiche()->Texte(), QStringLiteral("Tapez & validez"));
    EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateTooltip));
    QTest::keyClick(champ, Qt::Key_A);
    EXPECT_EQ(gestion.HintAffiche() == nullptr, sensible) << sensible;
    QTest::mouseClick(champ, Qt::LeftButton);
    EXPECT_EQ(gestion.HintAffiche(), nullptr);
  }
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  QApplication::setEffectEnabled(Qt::UI_General, false);
  // No text, no hint.
  champ->setToolTip(QString());
  EXPECT_FALSE(gestion.OnShowHint(champ, QPoint(0, 0)));
}

}  // namespace
