// Window placements and Session values over the registry stand-in, both roots in a temporary folder.

#include "placement_fenetres.h"

#include "registre_windows.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both registry roots are redirected to a temporary folder through environment variables before
// the application registry is initialised, so no test touches real settings.
class PlacementFenetres : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    // The previous values are kept so that TearDown can put them back after each test.
    FAncienMachine = qgetenv("ORB_REGISTRE_MACHINE");
    FAncienUtilisateur = qgetenv("ORB_REGISTRE_UTILISATEUR");
    qputenv("ORB_REGISTRE_MACHINE", FDossier.filePath("machine").toUtf8());
    qputenv("ORB_REGISTRE_UTILISATEUR", FDossier.filePath("utilisateur").toUtf8());
    // This must run after both qputenv calls so the registry opens its roots under the temporary
    // folder.
    Registre::InitialiserRegistreApplication(TypeVersion({3, 2, 7}, QStringLiteral("Controleur")), 10);
  }
  void TearDown() override {
    // The registry is released before the variables are restored, so nothing is left open on the
    // temporary roots.
    Registre::LibererRegistreApplication();
    qputenv("ORB_REGISTRE_MACHINE", FAncienMachine);
    qputenv("ORB_REGISTRE_UTILISATEUR", FAncienUtilisateur);
  }
  static QString Session() { return Registre::CleApplication() + QStringLiteral("Session"); }

  QTemporaryDir FDossier;
  QByteArray FAncienMachine, FAncienUtilisateur;
};

TEST_F(PlacementFenetres, CleEtNombreDeBasesEcritAussitot) {
  // Only major.minor goes into the key: version 3.2.7 gives "3.2".
  EXPECT_EQ(Registre::CleApplication(), QStringLiteral("Software\\Velmora\\Controleur\\3.2\\"));
  EXPECT_EQ(Registre::NombreBasesMemorisees(), 5);
  ObjRegistre::TRegistre r;
  // The count is already stored as text under Session, right after initialisation.
  EXPECT_EQ(r.LireClef(Session(), QStringLiteral("NombreBasesMemorisees")), QStringLiteral("5"));
  // A stored count wins over the default.
  r.EcrireClef(Session(), QStringLiteral("NombreBasesMemorisees"), QStringLiteral("8"));
  // Initialising again with 3.2 keeps the same key, so it finds the stored "8" instead of taking
  // its default.
  Registre::InitialiserRegistreApplication(TypeVersion({3, 2}, QStringLiteral("Controleur")), 10);
  EXPECT_EQ(Registre::NombreBasesMemorisees(), 8);
}

// Registry failures are reported through WasError and ErrorMessage, not by exceptions.
TEST_F(PlacementFenetres, EchecsDuRegistreSansException) {
  ObjRegistre::TRegistre r;
  EXPECT_EQ(r.LireUserClef(QStringLiteral("Software\\Absent"), QStringLiteral("X")), QString());
  EXPECT_TRUE(r.WasError());
  EXPECT_EQ(r.ErrorMessage(), QStringLiteral("OpenKey failed for path \"Software\\Absent\""));
  // The value contains non-ASCII letters, so this checks that text comes back unchanged.
  r.EcrireUserClef(QStringLiteral("Software\\Present"), QStringLiteral("A"), QStringLiteral("été"));
  EXPECT_FALSE(r.WasError());
  EXPECT_EQ(r.LireUserClef(QStringLiteral("Software\\Present"), QStringLiteral("A")), QStringLiteral("été"));
  EXPECT_EQ(r.LireUserClef(QStringLiteral("Software\\Present"), QStringLiteral("B")), QString());
  // When the path exists but the value is missing, the message names both the key and the path.
  EXPECT_EQ(r.ErrorMessage(), QStringLiteral("Key \"B\" not found in path \"Software\\Present\""));
  // A value longer than the read buffer fails to read.
  r.EcrireUserClef(QStringLiteral("Software\\Present"), QStringLiteral("Long"), QString(9000, QLatin1Char('x')));
  // The write succeeds, so the size limit applies only when reading.
  EXPECT_FALSE(r.WasError());
  EXPECT_EQ(r.LireUserClef(QStringLiteral("Software\\Present"), QStringLiteral("Long")), QString());
  EXPECT_TRUE(r.WasError());
  // A machine root that cannot be created fails the write with the key's text.
  qputenv("ORB_REGISTRE_MACHINE", FDossier.filePath("machine/HKEY_LOCAL_MACHINE.ini/dessous").toUtf8());
  // EcrireClef writes under the machine root, unlike EcrireUserClef, so redirecting the machine
  // variable makes only this write fail.
  r.EcrireClef(QStringLiteral("Software\\K"), QStringLiteral("A"), QStringLiteral("1"));
  EXPECT_TRUE(r.WasError());
  EXPECT_EQ(r.ErrorMessage(), QStringLiteral("CreateKey failed for path \"Software\\K\""));
}

TEST_F(PlacementFenetres, ValeurSessionLueSousLaRacineUtilisateurQuandLaMachineNeDonneRien) {
  ObjRegistre::TRegistre r;
  r.EcrireUserClef(Session(), QStringLiteral("Seul"), QStringLiteral("chez l'utilisateur"));
  // Nothing is stored under the machine root yet, so the value comes from the user root.
  EXPECT_EQ(Registre::LireValeurSession(QStringLiteral("Seul")), QStringLiteral("chez l'utilisateur"));
  Registre::EcrireValeurSession(QStringLiteral("Seul"), QStringLiteral("machine"));
  // Once a machine value exists, it wins over the user one.
  EXPECT_EQ(Registre::LireValeurSession(QStringLiteral("Seul")), QStringLiteral("machine"));
  EXPECT_EQ(Registre::LireValeurSession(QStringLiteral("Nulle part")), QString());
}

// A placement is "maximised;top;left;bottom;right" with exclusive edges. For example,
// "0;10;20;110;220" gives left 20, top 10, width 220-20=200 and height 110-10=100.
TEST_F(PlacementFenetres, AnalyseDesPlacements) {
  struct Cas {
    const char* Texte;
    bool Valide;
    bool Maximise;
    QRect Rectangle;
  };
  // Wrong field counts, a non-number, a comma as separator and empty text are all rejected.
  const Cas cas[] = {
      {"0;10;20;110;220", true, false, QRect(QPoint(20, 10), QSize(200, 100))},
      {"1;-5;-5;600;800", true, true, QRect(QPoint(-5, -5), QSize(805, 605))},
      {"0;10;20;110", false, false, {}},
      {"0;10;20;110;220;5", false, false, {}},
      {"0;10;vingt;110;220", false, false, {}},
      {"0,10;20;110;220", false, false, {}},
      {"", false, false, {}},
  };
  for (const Cas& c : cas) {
    const auto p = Registre::AnalyserPlacement(QString::fromUtf8(c.Texte));
    ASSERT_EQ(p.has_value(), c.Valide) << c.Texte;
    if (!p) continue;
    EXPECT_EQ(p->Maximise, c.Maximise) << c.Texte;
    EXPECT_EQ(p->Rectangle, c.Rectangle) << c.Texte;
    // Every valid case formats back to its exact input text.
    EXPECT_EQ(Registre::FormaterPlacement(*p), QString::fromUtf8(c.Texte));
  }
}

TEST_F(PlacementFenetres, PositionsParDefaut) {
  // Each mode centres the form on a different area. Mode 4 uses the screen: (800-200)/2=300 and
  // (600-100)/2=250. Mode 5 uses the desktop: (1600-200)/2=700.
  Registre::TypeGeometriePositionDefaut g;
  g.Fiche = QSize(200, 100);
  g.Ecran = QRect(0, 0, 800, 600);
  g.Bureau = QRect(0, 0, 1600, 600);
  EXPECT_FALSE(Registre::CalculerPositionDefaut(0, g));
  EXPECT_EQ(*Registre::CalculerPositionDefaut(4, g), QPoint(300, 250));
  EXPECT_EQ(*Registre::CalculerPositionDefaut(5, g), QPoint(700, 250));
  EXPECT_EQ(*Registre::CalculerPositionDefaut(6, g), QPoint(300, 250));  // no main form: the screen
  g.FichePrincipale = QRect(100, 50, 400, 300);
  // Centred on the main form: 100+(400-200)/2=200 and 50+(300-100)/2=150.
  EXPECT_EQ(*Registre::CalculerPositionDefaut(6, g), QPoint(200, 150));
  EXPECT_EQ(*Registre::CalculerPositionDefaut(7, g), QPoint(200, 150));  // no owner: the main form
  g.Proprietaire = QRect(-300, -200, 100, 100);
  // Centring on the owner would give (-300-50, -200+0) = (-350, -200), which is clamped up to the
  // desktop's corner.
  EXPECT_EQ(*Registre::CalculerPositionDefaut(7, g), QPoint(0, 0));  // at least the desktop's corner
  EXPECT_EQ(*Registre::CalculerPositionDefaut(3, g), QPoint(0, 0));
}

TEST_F(PlacementFenetres, SauverPuisRestaurerEtPlacementHorsDuBureauIgnore) {
  const QRect bureau = QGuiApplication::primaryScreen()->virtualGeometry();
  QDialog fiche;
  fiche.setGeometry(30, 40, 200, 120);
  const QStringList sousCles{QStringLiteral("Ecrans"), QStringLiteral("Utilisateurs")};
  // The sub-keys are nested under "Windows", and the value is named by the class followed by the
  // suffix.
  Registre::SauverPlacementFenetre(&fiche, sousCles, QStringLiteral("_2"), QStringLiteral("TFicheEssai"));
  ObjRegistre::TRegistre r;
  // A geometry of (30,40,200,120) is stored as top 40, left 30, bottom 40+120=160 and right
  // 30+200=230.
  EXPECT_EQ(r.LireUserClef(Registre::CleApplication() + QStringLiteral("Windows\\Ecrans\\Utilisateurs"),
                           QStringLiteral("TFicheEssai_2")),
            QStringLiteral("0;40;30;160;230"));
  fiche.setGeometry(0, 0, 200, 120);
  EXPECT_TRUE(Registre::RestaurerPlacementFenetre(&fiche, 4, sousCles, QStringLiteral("_2"), QStringLiteral("TFicheEssai")));
  EXPECT_EQ(fiche.geometry(), QRect(30, 40, 200, 120));
  // A monitor removed: the saved rectangle leaves the desktop, the default position applies.
  const QString dehors = QStringLiteral("0;10;%1;110;%2").arg(bureau.right() - 50).arg(bureau.right() + 150);
  // With no sub-keys and no suffix, the value sits directly under "Windows", named only by the
  // class.
  r.EcrireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheEssai"), dehors);
  EXPECT_FALSE(Registre::RestaurerPlacementFenetre(&fiche, 4, {}, QString(), QStringLiteral("TFicheEssai")));
  const QRect ecran = QGuiApplication::primaryScreen()->geometry();
  // Mode 4 centres the form on the primary screen when the saved rectangle is refused.
  EXPECT_EQ(fiche.pos(), QPoint((ecran.width() - 200) / 2, (ecran.height() - 120) / 2));
  // The same rectangle saved maximised is applied.
  r.EcrireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheEssai"),
                   QStringLiteral("1") + dehors.mid(1));
  EXPECT_TRUE(Registre::RestaurerPlacementFenetre(&fiche, 4, {}, QString(), QStringLiteral("TFicheEssai")));
  EXPECT_TRUE(fiche.windowState() & Qt::WindowMaximized);
}

TEST_F(PlacementFenetres, MemoriserBaseDecaleLaListe) {
  for (int i = 1; i <= 5; ++i)
    Registre::EcrireValeurSession(QStringLiteral("Base %1").arg(i), QStringLiteral("/b/%1.base").arg(i));
  // The chosen base moves to the front; the others keep their order behind it.
  Registre::MemoriserBase(QStringLiteral("/b/3.base"));
  const char* attendu[] = {"/b/3.base", "/b/1.base", "/b/2.base", "/b/4.base", "/b/5.base"};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Registre::LireBaseMemorisee(i), QString::fromUtf8(attendu[i - 1])) << i;
  // A new base on a full list: the old Base 20 goes.
  for (int i = 1; i <= 20; ++i)
    Registre::EcrireValeurSession(QStringLiteral("Base %1").arg(i), QStringLiteral("/p/%1").arg(i));
  Registre::MemoriserBase(QStringLiteral("/p/nouvelle"));
  EXPECT_EQ(Registre::LireBaseMemorisee(1), QStringLiteral("/p/nouvelle"));
  // The list holds 20 entries: each one shifts down by one, and /p/20 falls off the end.
  EXPECT_EQ(Registre::LireBaseMemorisee(2), QStringLiteral("/p/1"));
  EXPECT_EQ(Registre::LireBaseMemorisee(20), QStringLiteral("/p/19"));
  EXPECT_EQ(Registre::LireBaseMemorisee(21), QString());
  // File names differ by case on this platform: "/b/1.BASE" is another base than "/b/1.base", and
  // both stay remembered.
  for (int i = 1; i <= 20; ++i) Registre::EcrireValeurSession(QStringLiteral("Base %1").arg(i), QString());
  for (int i = 1; i <= 2; ++i)
    Registre::EcrireValeurSession(QStringLiteral("Base %1").arg(i), QStringLiteral("/b/%1.base").arg(i));
  Registre::MemoriserBase(QStringLiteral("/b/1.BASE"));
  const char* casse[] = {"/b/1.BASE", "/b/1.base", "/b/2.base"};
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Registre::LireBaseMemorisee(i), QString::fromUtf8(casse[i - 1])) << i;
}

TEST_F(PlacementFenetres, CheminDeLaDerniereBase) {
  // Nothing remembered: the program's folder, as a pattern (or "*" + extension when missing).
  const QString motif = Registre::GetCheminDerniereBase(QStringLiteral("base"), QString(), false);
  EXPECT_TRUE(motif.endsWith(QStringLiteral("*.base"))) << qPrintable(motif);
  // When the folder given does not exist, only the "*" pattern with the extension is left.
  EXPECT_EQ(Registre::GetCheminDerniereBase(QStringLiteral("base"), QStringLiteral("absent/"), false),
            QStringLiteral("*.base"));
  // With true and nothing remembered, the result is empty rather than a pattern.
  EXPECT_EQ(Registre::GetCheminDerniereBase(QStringLiteral(".base"), QString(), true), QString());
  // A remembered file of another extension that does not exist: its folder, as a pattern.
  Registre::MemoriserBase(FDossier.filePath("ancienne.zip"));
  EXPECT_EQ(Registre::GetCheminDerniereBase(QStringLiteral("base"), QString(), false), FDossier.filePath("*.base"));
  // The remembered base itself.
  Registre::MemoriserBase(FDossier.filePath("actuelle.BASE"));
  // With true, the remembered path comes back as stored, including its upper-case extension.
  EXPECT_EQ(Registre::GetCheminDerniereBase(QStringLiteral("base"), QString(), true), FDossier.filePath("actuelle.BASE"));
}

}  // namespace
