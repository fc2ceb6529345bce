// Skinned windows on a real X server under a window manager (openbox), looked at from outside:
// the manager draws no frame of its own around them (their band is their title), they move when
// their band is dragged with real pointer events and close with their band's button; a main window
// is a window of its own (the task bar lists it), a box a modal dialog of the application, opened
// in the middle of the work area and kept above the main window; a wait window is on screen and
// painted at its task's first instruction, and its gauge moves while the task keeps the main
// thread busy. The pictures are saved in build/ui/fenetres_x for people to look at.

#include "client_x_essai.h"
#include "serveur_x_essai.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString SortieFenetresX = QStringLiteral(ORB_BINARY_DIR "/ui/fenetres_x");

// A private X server with openbox running on it, and the program showing the windows.
class FenetresX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FServeur.Pret()) << FServeur.Erreur().toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        << "openbox absent (scripts/installer-dependances.sh l'installe)";
    QProcessEnvironment e = FServeur.Environnement();
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
      e.insert(QLatin1String(v), FDossier.path());
    FGestionnaire.setProcessEnvironment(e);
    FGestionnaire.setProcessChannelMode(QProcess::MergedChannels);
    FGestionnaire.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(FGestionnaire.waitForStarted(10000));
    FX = std::make_unique<TClientXEssai>(FServeur.Affichage(), e.value(QStringLiteral("XAUTHORITY")));
    ASSERT_TRUE(FX->Pret()) << "libX11 ou libXtst absente";
    // The manager is there once it names itself on the root window.
    ASSERT_TRUE(AttendreX([&] { return !FX->Propriete(FX->Racine(), "_NET_SUPPORTING_WM_CHECK").empty(); }))
        << QString::fromUtf8(FGestionnaire.readAll()).toStdString();
    FEnvironnement = e;
    QDir().mkpath(SortieFenetresX);
  }
  void TearDown() override {
    if (FProgramme.state() != QProcess::NotRunning) {
      FProgramme.write("QUITTER\n");
      if (!FProgramme.waitForFinished(5000)) FProgramme.kill();
      FProgramme.waitForFinished(5000);
    }
    FX.reset();
    if (FGestionnaire.state() != QProcess::NotRunning) {
      FGestionnaire.terminate();
      if (!FGestionnaire.waitForFinished(5000)) FGestionnaire.kill();
      FGestionnaire.waitForFinished(5000);
    }
  }

  // Waits (at most 10 s) for a condition on what the X server shows.
  static bool AttendreX(const std::function<bool()>& ACondition) {
    QElapsedTimer chrono;
    chrono.start();
    while (!ACondition()) {
      if (chrono.elapsed() > 10000) return false;
      QThread::msleep(20);
    }
    return true;
  }

  void Lancer(const QString& AScenario) {
    FProgramme.setProcessEnvironment(FEnvironnement);
    FProgramme.setProcessChannelMode(QProcess::SeparateChannels);
    FProgramme.start(QStringLiteral(ORB_FENETRES_X_ESSAI),
                     {QStringLiteral(ORB_BINARY_DIR "/ui"), AScenario, SortieFenetresX});
    ASSERT_TRUE(FProgramme.waitForStarted(10000));
  }
  // The next line of the program that begins with APrefixe, split at its blanks (empty when none
  // comes: the program ended, or two minutes passed, which only bounds a failure on a busy machine).
  QStringList Ligne(const QString& APrefixe) {
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < 120000) {
      while (FProgramme.canReadLine()) {
        const QString ligne = QString::fromUtf8(FProgramme.readLine()).trimmed();
        if (ligne.startsWith(APrefixe)) return ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      }
      if (FProgramme.state() == QProcess::NotRunning) break;
      FProgramme.waitForReadyRead(100);
    }
    ADD_FAILURE() << "pas de ligne " << APrefixe.toStdString() << " ; "
                  << QString::fromUtf8(FProgramme.readAllStandardError()).toStdString();
    return {};
  }
  static QRect Rect(const QStringList& AChamps, int ADebut) {
    return QRect(AChamps.value(ADebut).toInt(), AChamps.value(ADebut + 1).toInt(), AChamps.value(ADebut + 2).toInt(),
                 AChamps.value(ADebut + 3).toInt());
  }

  // What the manager adds around a window: its frame extents (left, right, top, bottom) and the
  // frame it holds the window in.
  void VerifierSansCadre(TClientXEssai::Fenetre AFenetre, const char* ANom) {
    const QRect fenetre = FX->Rectangle(AFenetre);
    EXPECT_EQ(FX->Propriete(AFenetre, "_NET_FRAME_EXTENTS"), (std::vector<unsigned long>{0, 0, 0, 0})) << ANom;
    const TClientXEssai::Fenetre cadre = FX->Parent(AFenetre);
    if (cadre != 0 && cadre != FX->Racine()) {
      EXPECT_EQ(FX->Rectangle(cadre), fenetre) << ANom;
    }
  }

  // Drags a window by its band (ABande in the window's coordinates) and answers where it went.
  QRect GlisserParLeBandeau(TClientXEssai::Fenetre AFenetre, const QRect& ABande, const QPoint& ADeplacement) {
    const QRect avant = FX->Rectangle(AFenetre);
    const QPoint prise = avant.topLeft() + ABande.topLeft() + QPoint(40, ABande.height() / 2);
    FX->Glisser(prise, prise + ADeplacement);
    AttendreX([&] { return FX->Rectangle(AFenetre).topLeft() == avant.topLeft() + ADeplacement; });
    return FX->Rectangle(AFenetre);
  }

  ServeurXEssai FServeur;
  QTemporaryDir FDossier;
  QProcess FGestionnaire;
  QProcess FProgramme;
  QProcessEnvironment FEnvironnement;
  std::unique_ptr<TClientXEssai> FX;
};

TEST_F(FenetresX, FenetrePrincipaleSansCadreDuGestionnaireGlisseeEtFermeeParSonBandeau) {
  Lancer(QStringLiteral("forme"));
  const QStringList pret = Ligne(QStringLiteral("PRET"));
  ASSERT_EQ(pret.size(), 10);
  const TClientXEssai::Fenetre forme = pret[1].toULong();
  const QRect bande = Rect(pret, 6);
  const QStringList temoin = Ligne(QStringLiteral("TEMOIN"));
  ASSERT_EQ(temoin.size(), 2);
  ASSERT_TRUE(AttendreX([&] { return !FX->Propriete(temoin[1].toULong(), "_NET_FRAME_EXTENTS").empty(); }));

  // A plain window gets the manager's frame with its title bar; the skinned one none: its own band
  // is its only title.
  const std::vector<unsigned long> cadreTemoin = FX->Propriete(temoin[1].toULong(), "_NET_FRAME_EXTENTS");
  ASSERT_EQ(cadreTemoin.size(), 4u);
  EXPECT_GT(cadreTemoin[2], 10u);
  VerifierSansCadre(forme, "fenêtre principale");
  // A window of its own, which the task bar lists: neither a dialog nor anybody's transient.
  const QStringList genres = FX->Atomes(forme, "_NET_WM_WINDOW_TYPE");
  EXPECT_TRUE(genres.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")));
  EXPECT_FALSE(genres.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")));
  EXPECT_EQ(FX->Proprietaire(forme), 0u);
  EXPECT_FALSE(FX->Atomes(forme, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));

  FProgramme.write(QStringLiteral("CAPTURE %1/fenetre.png\n").arg(SortieFenetresX).toUtf8());
  Ligne(QStringLiteral("CAPTURE"));

  // Dragged by its band with the pointer, it follows.
  const QRect avant = FX->Rectangle(forme);
  const QRect apres = GlisserParLeBandeau(forme, bande, QPoint(150, 90));
  EXPECT_EQ(apres.topLeft(), avant.topLeft() + QPoint(150, 90));
  EXPECT_EQ(apres.size(), avant.size());
  // The program learns its new place from the manager.
  QPoint vueParQt;
  AttendreX([&] {
    FProgramme.write("GEOMETRIE\n");
    vueParQt = Rect(Ligne(QStringLiteral("GEOMETRIE")), 1).topLeft();
    return vueParQt == apres.topLeft();
  });
  EXPECT_EQ(vueParQt, apres.topLeft());
  // A second drag starts from there.
  const QRect ensuite = GlisserParLeBandeau(forme, bande, QPoint(-60, -30));
  EXPECT_EQ(ensuite.topLeft(), apres.topLeft() + QPoint(-60, -30));

  // Its band's close button closes it.
  const QPoint fermer = ensuite.topLeft() + bande.topLeft() + QPoint(bande.width() - 26 + 9, bande.height() / 2);
  FX->Cliquer(fermer);
  EXPECT_EQ(Ligne(QStringLiteral("FERMEE")).size(), 1);
}

TEST_F(FenetresX, BoiteModaleAuMilieuDeLaZoneDeTravailEtAuDessusDeLaFenetre) {
  Lancer(QStringLiteral("boite"));
  const QStringList pret = Ligne(QStringLiteral("PRET"));
  ASSERT_EQ(pret.size(), 10);
  const TClientXEssai::Fenetre principale = pret[1].toULong();
  const QStringList boite = Ligne(QStringLiteral("BOITE"));
  ASSERT_EQ(boite.size(), 10);
  const TClientXEssai::Fenetre idBoite = boite[1].toULong();
  ASSERT_TRUE(AttendreX([&] { return !FX->Propriete(idBoite, "_NET_FRAME_EXTENTS").empty(); }));

  VerifierSansCadre(idBoite, "boîte");
  // A modal dialog of the application, kept with its windows.
  EXPECT_TRUE(FX->Atomes(idBoite, "_NET_WM_WINDOW_TYPE").contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")));
  EXPECT_TRUE(FX->Atomes(idBoite, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MODAL")));
  EXPECT_NE(FX->Proprietaire(idBoite), 0u);
  // In the middle of the work area.
  const std::vector<unsigned long> zone = FX->Propriete(FX->Racine(), "_NET_WORKAREA");
  ASSERT_GE(zone.size(), 4u);
  const QRect travail{int(zone[0]), int(zone[1]), int(zone[2]), int(zone[3])};
  const QRect rectangle = FX->Rectangle(idBoite);
  EXPECT_TRUE(travail.contains(rectangle));
  EXPECT_LE((rectangle.center() - travail.center()).manhattanLength(), 2);

  FProgramme.write(QStringLiteral("CAPTURE %1/boite.png\n").arg(SortieFenetresX).toUtf8());
  Ligne(QStringLiteral("CAPTURE"));
  // Dragged by its band.
  const QRect apres = GlisserParLeBandeau(idBoite, Rect(boite, 6), QPoint(-120, -60));
  EXPECT_EQ(apres.topLeft(), rectangle.topLeft() + QPoint(-120, -60));
  // A click on the main window leaves the box above it.
  const QRect fenetre = FX->Rectangle(principale);
  FX->Cliquer(QPoint(fenetre.right() - 10, fenetre.bottom() - 10));
  QThread::msleep(200);
  const std::vector<unsigned long> pile = FX->Propriete(FX->Racine(), "_NET_CLIENT_LIST_STACKING");
  const auto rang = [&](unsigned long AFenetre) { return std::find(pile.begin(), pile.end(), AFenetre) - pile.begin(); };
  ASSERT_LT(rang(principale), std::ptrdiff_t(pile.size()));
  ASSERT_LT(rang(idBoite), std::ptrdiff_t(pile.size()));
  EXPECT_GT(rang(idBoite), rang(principale));
}

TEST_F(FenetresX, FenetreDAttentePeinteAvantSaTacheEtJaugeEnMouvement) {
  Lancer(QStringLiteral("attente"));
  // At the task's first instruction the X server already shows the window painted.
  const QStringList exposee = Ligne(QStringLiteral("EXPOSEE"));
  ASSERT_EQ(exposee.size(), 2);
  EXPECT_GT(exposee[1].toDouble(), 0.9);
  // While the task keeps the main thread busy, the gauge's block is seen at many places.
  const QStringList positions = Ligne(QStringLiteral("POSITIONS"));
  ASSERT_GT(positions.size(), 10);
  QSet<int> vues;
  for (int i = 1; i < positions.size(); ++i)
    if (positions[i].toInt() >= 0) vues.insert(positions[i].toInt());
  EXPECT_GE(vues.size(), 5) << positions.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(Ligne(QStringLiteral("FIN")).size(), 1);
}

}  // namespace
