// The wait windows: values and limited refresh on an injected clock, the size, Escape and the
// window's modality, the long-operation hooks with a failing task, the window on screen and
// painted before its task's first instruction, and the gauge moving while a task keeps the main
// thread busy and calls its window.

#include "attente_patience.h"

#include "gestion_skin.h"
#include "jauge_infinie.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Counts the paint events each window receives (on itself or its children) and notes the
// indeterminate gauges' positions when they are painted.
class CompteurPeintures : public QObject {
 public:
  CompteurPeintures() { QCoreApplication::instance()->installEventFilter(this); }
  ~CompteurPeintures() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::map<const QWidget*, int> Peintures;
  std::vector<int> PositionsJauge;

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override {
    if (AEvenement->type() == QEvent::Paint)
      if (auto* w = qobject_cast<QWidget*>(AObjet)) {
        ++Peintures[w->window()];
        if (auto* jauge = dynamic_cast<TVmGaugeInfinie*>(w)) PositionsJauge.push_back(jauge->Position());
      }
    return false;
  }
};

TEST(AttentePatience, ValeursDecroissantesEtBornes) {
  int64_t maintenant = 0;
  TProgressionPatience v([&] { return maintenant; });
  v.SetOptions(opDecroissant);
  v.SetValeurMin(10);
  EXPECT_EQ(v.Valeur(), 0u);  // counting down: the minimum does not move the value
  v.SetValeurMax(50);
  EXPECT_EQ(v.Valeur(), 50u);  // counting down starts at the maximum
  v.Incrementer(15);
  EXPECT_EQ(v.Valeur(), 35u);
  v.Incrementer(100);
  EXPECT_EQ(v.Valeur(), 10u);  // held at the minimum
  EXPECT_EQ(v.TexteProgression(), QStringLiteral("10"));
  // Counting up: held at the maximum; the remainder shown on request.
  TProgressionPatience m([&] { return maintenant; });
  m.SetOptions(opAfficherReste);
  m.SetValeurMin(5);
  EXPECT_EQ(m.Valeur(), 5u);
  m.Incrementer(30);
  EXPECT_EQ(m.TexteProgression(), QStringLiteral("65"));
  m.Incrementer(1000);
  EXPECT_EQ(m.Valeur(), 100u);
  // The count shown counting up: how far of how much, once the end is known.
  TProgressionPatience c([&] { return maintenant; });
  c.SetOptions(opAfficherTexteProgression);
  c.SetValeurMax(1200);
  c.SetValeur(450);
  EXPECT_EQ(c.TexteProgression(), QStringLiteral("450 / 1200"));
}

TEST(AttentePatience, RafraichissementLimite) {
  int64_t maintenant = 1000;
  TProgressionPatience v([&] { return maintenant; });
  v.SetOptions(opRafraichissementLimite);
  v.SetValeur(1);
  const int apres = v.NombreRafraichissements();
  for (uint32_t i = 2; i < 40; ++i) {
    maintenant += 10;
    v.SetValeur(i);
  }
  EXPECT_EQ(v.NombreRafraichissements(), apres);  // within 500 ms: nothing more shown
  EXPECT_EQ(v.AfficheValeur(), 1u);
  v.SetValeurMax(200);  // the maximum is shown at once
  EXPECT_EQ(v.AfficheMax(), 200u);
  EXPECT_EQ(v.AfficheValeur(), 39u);
  maintenant += 600;
  v.SetValeur(40);
  EXPECT_EQ(v.AfficheValeur(), 40u);
}

TEST(AttentePatience, Taille) {
  TypeMesuresPatience m;
  m.Caption = QSize(100, 14);
  m.Patientez = QSize(110, 14);
  m.JaugeVisible = true;
  EXPECT_EQ(CalculerTaillePatience(m), QSize(400, 80));
  // h = 14 + 20 + 20 + 20, r = 25 (the button): 103 high; content 316 + (103) + 4 wide.
  m.Caption = QSize(316, 14);
  m.InfoVisible = true;
  m.Info = QSize(200, 16);
  m.ProgressionVisible = true;
  m.BoutonVisible = true;
  m.Bouton = QSize(90, 25);
  EXPECT_EQ(CalculerTaillePatience(m), QSize(316 + 14 + 20 + 20 + 20 + 25 + 4 + 4, 14 + 20 + 20 + 20 + 25 + 4));
}

TEST(AttentePatience, FenetreLegendeLongueEchapEtModalite) {
  TRef<IProgression> p = CreerFenetreAttente(QStringLiteral("Court"), opJaugeInfinie, true);
  QPointer<TVmMerePatience> f = FenetreDeProgression(p.get());
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), f.data());
  EXPECT_TRUE(f->Jauge()->isVisibleTo(f) && f->Jauge()->Anime());
  EXPECT_FALSE(f->Progression()->isVisibleTo(f));
  EXPECT_EQ(f->RectangleClient().size(), QSize(400, 80).expandedTo(f->RectangleClient().size()));
  // A long caption wraps at 316 pixels and widens the window beyond 400.
  const int largeur = f->width();
  p->SetTexte(QString(60, QLatin1Char('m')) + QStringLiteral(" ") + QString(60, QLatin1Char('w')));
  EXPECT_LE(f->LabelCaption()->width(), 316);
  EXPECT_GT(f->LabelCaption()->height(), f->LabelCaption()->fontMetrics().height());
  EXPECT_GE(f->width(), largeur);
  // Escape without an interrupt button: nothing; with one: an interruption request, still shown.
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_FALSE(p->GetInterrompu());
  EXPECT_TRUE(f->isVisible());
  p->SetOptions(opBoutonInterrompre | opTexteInfo);
  EXPECT_TRUE(f->Bouton()->isVisibleTo(f));
  EXPECT_TRUE(f->Progression()->isVisibleTo(f));
  EXPECT_FALSE(f->Jauge()->isVisibleTo(f));
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_TRUE(p->GetInterrompu());
  EXPECT_TRUE(f->isVisible());
  f->close();
  EXPECT_TRUE(f->isVisible());
  // A press anywhere drags the window (by hand where the platform does not).
  const QPoint avant = f->pos();
  QTest::mousePress(f, Qt::LeftButton, {}, QPoint(200, 40));
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(230, 80), f->mapToGlobal(QPointF(230, 80)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f, &deplacement);
  QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(230, 80));
  EXPECT_EQ(f->pos(), avant + QPoint(30, 40));
  // Masquer ends the modality; the last reference frees the window.
  p->Masquer();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  p = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f.isNull());
}

TEST(AttentePatience, ExecuterAvecAttenteCacheEtLibereMemeSurEchec) {
  for (auto executer : {&ExecuterAvecAttenteSkinnee, &ExecuterAvecAttenteSimple}) {
    QPointer<QWidget> vue;
    bool modale = false;
    EXPECT_THROW(executer(QStringLiteral("Import en cours"),
                          [&] {
                            vue = QApplication::activeModalWidget();
                            modale = vue && vue->isVisible();
                            throw std::runtime_error("échec de la tâche");
                          }),
                 std::runtime_error);
    EXPECT_TRUE(modale);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vue.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(AttentePatience, FenetreAfficheeEtPeinteAvantLaTache) {
  for (auto executer : {&ExecuterAvecAttenteSkinnee, &ExecuterAvecAttenteSimple}) {
    CompteurPeintures compteur;
    bool exposee = false;
    int peintures = 0;
    // What the task sees at its first instruction: its window shown by the window system and painted.
    executer(QStringLiteral("Import en cours"), [&] {
      QWidget* vue = QApplication::activeModalWidget();
      exposee = vue && vue->testAttribute(Qt::WA_Mapped) && vue->windowHandle() && vue->windowHandle()->isExposed();
      peintures = vue ? compteur.Peintures[vue] : 0;
    });
    EXPECT_TRUE(exposee);
    EXPECT_GT(peintures, 0);
  }
}

TEST(AttentePatience, LaJaugeAvancePendantUneTacheOccupee) {
  TRef<IProgression> p = CreerFenetreAttente(QStringLiteral("Lecture de l'annuaire"), opJaugeInfinie, true);
  QPointer<TVmMerePatience> f = FenetreDeProgression(p.get());
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Jauge()->Anime());
  CompteurPeintures compteur;
  const int depart = f->Jauge()->Position();
  // The main thread works for 400 ms without returning to its event loop, asking its window now
  // and then whether to stop, as an import does.
  QElapsedTimer chrono;
  chrono.start();
  volatile uint64_t travail = 0;
  while (chrono.elapsed() < 400) {
    for (int i = 0; i < 10000; ++i) travail = travail + uint64_t(i);
    (void)p->GetInterrompu();
  }
  // The block moved on with the time, and was painted at several places meanwhile.
  EXPECT_NE(f->Jauge()->Position(), depart);
  const std::set<int> positions(compteur.PositionsJauge.begin(), compteur.PositionsJauge.end());
  EXPECT_GE(positions.size(), 3u);
  p->Masquer();
}

TEST(AttentePatience, LaJaugeRattrapeLeTempsPasse) {
  TVmGaugeInfinie jauge;
  jauge.SetPicture(QImage());
  jauge.resize(200, 17);
  int64_t maintenant = 1000;
  jauge.SetHorloge([&] { return maintenant; });
  jauge.show();
  ASSERT_TRUE(jauge.Anime());
  const int depart = jauge.Position();
  EXPECT_EQ(depart, DebutJaugeInfinie(3, 13));
  // 95 ms later, one move takes the 9 steps of that time; less than a step waits for the next.
  maintenant += 95;
  jauge.Animer();
  EXPECT_EQ(jauge.Position(), depart + 9);
  maintenant += 4;
  jauge.Animer();
  EXPECT_EQ(jauge.Position(), depart + 9);
  maintenant += 1;
  jauge.Animer();
  EXPECT_EQ(jauge.Position(), depart + 10);
  // Whole tours of the bar change nothing: after ten tours and three steps, three steps further.
  const int tour = 200 - 2 - depart;
  maintenant += int64_t(10 * tour + 3) * TVmGaugeInfinie::PeriodeEtape;
  jauge.Animer();
  EXPECT_EQ(jauge.Position(), depart + 13);
  // All the gauges moving on screen move together; a stopped one does not.
  maintenant += 20;
  TVmGaugeInfinie::AnimerToutes();
  EXPECT_EQ(jauge.Position(), depart + 15);
  jauge.Arreter();
  maintenant += 100;
  TVmGaugeInfinie::AnimerToutes();
  EXPECT_EQ(jauge.Position(), 2);
}

}  // namespace
