// The wait screen with a trace: its size, the trace order, the waiting loop (which must not spin),
// the application's wait window freed after a failure, on screen and painted as soon as it is
// shown, and its gauge showing the share of the range reached.

#include "attente_fiche.h"

#include "controles_pack.h"
#include "memo.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

namespace {

TEST(FichePatience, Tailles) {
  EXPECT_EQ(CalculerTailleFichePatience(100, true, true, true), QSize(590, 440));
  EXPECT_EQ(CalculerTailleFichePatience(100, false, false, false), QSize(250, 51));
  EXPECT_EQ(CalculerTailleFichePatience(700, true, false, true), QSize(730, 396));
  // A text wider than 590 pixels widens the window.
  const QString texte(62, QLatin1Char('W'));
  QPointer<TVmFichePatience> f = CreerFichePatienceFenetre(nullptr, QStringLiteral("Titre"), texte, true, true, true, false);
  f->show();
  const int w = f->PanelTexte()->fontMetrics().horizontalAdvance(texte);
  ASSERT_GT(w + 30, 590);
  EXPECT_EQ(f->RectangleClient().size(), QSize(w + 30, 440));
  delete f;
}

TEST(FichePatience, ReglagesEtOrdreDeLaTrace) {
  TVmFichePatience* f = CreerFichePatienceFenetre(nullptr, QStringLiteral("Titre"), QStringLiteral("Texte"), false,
                                                  false, false, true);
  EXPECT_TRUE(f->PanelBouton()->isHidden());
  EXPECT_TRUE(f->Termine());
  EXPECT_EQ(f->BtnInterrompre()->text(), QStringLiteral("&Fermer"));
  f->AjouterTrace(QStringLiteral("premier\r\n"));
  f->AjouterTrace(QStringLiteral("second\r\n"));
  EXPECT_TRUE(f->Memo1()->toPlainText().startsWith(QStringLiteral("second\npremier")));
  delete f;
  f = CreerFichePatienceFenetre(nullptr, QStringLiteral("Titre"), QStringLiteral("Texte"), true, true, true, false);
  EXPECT_FALSE(f->PanelBouton()->isHidden());
  EXPECT_FALSE(f->Termine());
  EXPECT_EQ(f->BtnInterrompre()->text(), QStringLiteral("&Interrompre"));
  f->AjouterTrace(QStringLiteral("premier\r\n"));
  f->AjouterTrace(QStringLiteral("second\r\n"));
  EXPECT_TRUE(f->Memo1()->toPlainText().startsWith(QStringLiteral("premier\nsecond")));
  delete f;
}

TEST(FichePatience, TerminerEtAttendreSansTournerAVide) {
  TVmFichePatience* f =
      CreerFichePatienceFenetre(nullptr, QStringLiteral("Titre"), QStringLiteral("Texte"), false, false, false, false);
  f->show();
  EXPECT_EQ(QApplication::activeModalWidget(), f);
  // Closed through the band (hidden) after 300 ms: the processor time spent waiting stays small.
  QTimer::singleShot(300, f, [f] { f->close(); });
  const std::clock_t avant = std::clock();
  f->TerminerEtAttendre();
  const double secondes = double(std::clock() - avant) / CLOCKS_PER_SEC;
  EXPECT_LT(secondes, 0.2);
  EXPECT_TRUE(f->Interrompu());
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(f->Trace().endsWith(QStringLiteral("Fin de traitement\r\n")));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The button, once the treatment is over, closes the window.
  f->show();
  QTimer::singleShot(10, f, [f] { f->BtnInterrompre()->click(); });
  f->TerminerEtAttendre();
  EXPECT_FALSE(f->isVisible());
  delete f;
}

TEST(FichePatience, FenetreDeLApplicationLibereeApresUneErreur) {
  InstallerFichePatienceSkinnee();
  QPointer<TVmFichePatience> vue;
  try {
    TFichePatience* fiche = CreerFichePatience(QStringLiteral("Contrôleur"), QStringLiteral("Import"), false, false,
                                               true, true, false);
    struct TLiberation {
      TFichePatience* F;
      ~TLiberation() { F->Liberer(); }
    } liberation{fiche};
    vue = static_cast<TFichePatienceSkinnee*>(fiche)->Fenetre();
    fiche->Afficher();
    EXPECT_EQ(QApplication::activeModalWidget(), vue.data());
    fiche->AjouterTrace(QStringLiteral("ligne\r\n"));
    throw std::runtime_error("échec");
  } catch (const std::runtime_error&) {
  }
  DefinirFabriqueFichePatience(nullptr);
  EXPECT_TRUE(vue.isNull());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(FichePatience, FenetreDeLApplicationPeinteDesQuAfficheeEtEnPourcentage) {
  InstallerFichePatienceSkinnee();
  TFichePatience* fiche = CreerFichePatience(QStringLiteral("Contrôleur"), QStringLiteral("Import"), false, true,
                                             false, false, false);
  QPointer<TVmFichePatience> vue = static_cast<TFichePatienceSkinnee*>(fiche)->Fenetre();
  ASSERT_TRUE(vue);
  int peintures = 0;
  struct Compteur : QObject {
    int* N;
    explicit Compteur(int* AN) : N(AN) {}
    bool eventFilter(QObject*, QEvent* AEvenement) override {
      if (AEvenement->type() == QEvent::Paint) ++*N;
      return false;
    }
  } compteur(&peintures);
  vue->installEventFilter(&compteur);
  // Shown: already exposed and painted when the caller goes on with its work.
  fiche->Afficher();
  EXPECT_TRUE(vue->testAttribute(Qt::WA_Mapped));
  EXPECT_GT(peintures, 0);
  // An import of 5,000 lines halfway: the gauge shows 50 %, not the line number.
  fiche->SetValeurMax(5000);
  fiche->SetValeur(2500);
  EXPECT_EQ(vue->ProgressBar()->value(), 50);
  fiche->Incrementer(1250);
  EXPECT_EQ(vue->ProgressBar()->value(), 75);
  EXPECT_EQ(PourcentageProgression(7, 7, 7), 0);
  EXPECT_EQ(PourcentageProgression(9, 0, 0), 100);
  EXPECT_EQ(PourcentageProgression(4000000000u, 0, 4000000000u), 100);
  EXPECT_EQ(PourcentageProgression(2000000000u, 0, 4000000000u), 50);
  vue->removeEventFilter(&compteur);
  fiche->Masquer();
  fiche->Liberer();
  DefinirFabriqueFichePatience(nullptr);
}

}  // namespace
