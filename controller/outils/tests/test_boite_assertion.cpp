#include "boite_assertion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

namespace {

struct TBoitesScriptees {
  std::deque<int> Reponses;
  QStringList Titres;
  QStringList Textes;
  std::vector<uint32_t> Drapeaux;
  TBoitesScriptees() {
    DefinirAfficheurBoiteMessage([this](const QString& c, const QString& t, uint32_t f, const TypeNomsBoutons&) {
      Titres << c;
      Textes << t;
      Drapeaux.push_back(f);
      const int r = Reponses.front();
      Reponses.pop_front();
      return r;
    });
  }
  ~TBoitesScriptees() {
    DefinirAfficheurBoiteMessage({});
    DefinirDetectionDebogueur({});
  }
};

TEST(BoiteAssertion, ParcoursDesReponses) {
  struct Cas {
    std::deque<int> Reponses;
    bool Debogueur;
    int Attendu;
    int Boites;
  } cas[] = {
      {{IDNO_Boite}, false, 0, 1},
      {{IDCANCEL_Boite, IDNO_Boite, IDCANCEL_Boite, IDYES_Boite}, false, 2, 4},
      {{IDYES_Boite}, true, 1, 1},
      {{IDYES_Boite, IDOK_Boite, IDNO_Boite}, false, 0, 3},
  };
  for (const Cas& c : cas) {
    TBoitesScriptees b;
    b.Reponses = c.Reponses;
    DefinirDetectionDebogueur([&] { return c.Debogueur; });
    EXPECT_EQ(AfficherBoiteAssertion(QStringLiteral("Assertion non valide : x"), QStringLiteral("t"), QStringLiteral("q")),
              c.Attendu);
    EXPECT_EQ(b.Titres.size(), c.Boites);
    EXPECT_EQ(b.Drapeaux[0], 19u);
    if (c.Reponses.front() == IDCANCEL_Boite) {
      EXPECT_EQ(b.Titres[1], QStringLiteral("Confirmation"));
      EXPECT_EQ(b.Textes[1], QStringLiteral("q\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"));
      EXPECT_EQ(b.Drapeaux[1], 36u);
    }
    if (c.Attendu == 0 && c.Boites == 3) {
      EXPECT_EQ(b.Titres[1], QStringLiteral("Opération impossible"));
      EXPECT_TRUE(b.Textes[1].endsWith(QStringLiteral(" (") + QString::number(QCoreApplication::applicationPid()) +
                                       QLatin1Char(')')));
      EXPECT_TRUE(b.Textes[1].startsWith(QStringLiteral("Aucun débugger n'a été détecté.\r\n")));
    }
  }
}

TEST(BoiteAssertion, ThreadsDuProcessus) {
  const auto avec = ListerThreadsProcessus(true);
  const auto sans = ListerThreadsProcessus(false);
  EXPECT_EQ(avec.size(), sans.size() + 1);
  EXPECT_TRUE(SuspendreAutresThreads().empty());
}

TEST(BoiteAssertion, VraieBoiteAvecTextesRenommes) {
  // The real box: renamed buttons, unknown identifiers skipped, the pressed one answered.
  QStringList textes;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* boite = qobject_cast<QMessageBox*>(w)) {
        for (QAbstractButton* b : boite->buttons()) textes << b->text();
        for (QAbstractButton* b : boite->buttons())
          if (b->text() == QStringLiteral("Continuer")) b->click();
      }
  });
  TypeNomsBoutons noms;
  noms.Nom[IDYES_Boite - 1] = QStringLiteral("Arrêter (INT3)");
  noms.Nom[IDNO_Boite - 1] = QStringLiteral("Continuer");
  noms.Nom[IDHELP_Boite - 1] = QStringLiteral("absent");
  EXPECT_EQ(MessageBoxBoutonsRenommes(QStringLiteral("t"), QStringLiteral("x"), 19, noms), IDNO_Boite);
  EXPECT_TRUE(textes.contains(QStringLiteral("Arrêter (INT3)")));
  EXPECT_FALSE(textes.contains(QStringLiteral("absent")));
  EXPECT_EQ(textes.size(), 3);
}

}  // namespace

#include "options_librairies.h"

namespace {

TEST(BoiteAssertion, SansBoiteEnModeService) {
  const TypeOptionAssert avant = OptionsLibrairies().assertions.asm_int_3;
  OptionsLibrairies().assertions.asm_int_3 = cAssertDialogue;
  const bool installe = IntercepteurAssertionInstalle();
  if (!installe) InstallerIntercepteurAssertion();
  int boites = 0;
  DefinirAfficheurBoiteMessage([&](const QString&, const QString&, uint32_t, const TypeNomsBoutons&) {
    ++boites;
    return int(IDNO_Boite);
  });
  InstallerBoiteAssertion(false);
  ORB_ASSERT(false, QStringLiteral("mode service"));
  EXPECT_EQ(boites, 0);
  // In the graphical program on its main thread the box shows.
  InstallerBoiteAssertion(true);
  ORB_ASSERT(false, QStringLiteral("mode graphique"));
  EXPECT_EQ(boites, 1);
  // Off the main thread it does not.
  std::thread([] { ORB_ASSERT(false, QStringLiteral("autre fil")); }).join();
  EXPECT_EQ(boites, 1);
  DefinirBoiteAssertion({});
  DefinirAfficheurBoiteMessage({});
  if (!installe) RetirerIntercepteurAssertion();
  OptionsLibrairies().assertions.asm_int_3 = avant;
}

}  // namespace
