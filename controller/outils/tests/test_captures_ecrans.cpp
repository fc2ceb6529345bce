// The windows of the tools in the states people look at, saved as pictures: the security settings
// screen at each level and while the server runs, the panel of connected addresses, the password
// window once the current password was accepted by Tab, the self-tests' runner after a run. Run as they
// are (offscreen), and again on a private X server by the test at the end, which checks the
// pictures it gets.

#include "aide_captures.h"
#include "aide_panneau_securite.h"
#include "controles_pack.h"
#include "ecran_mot_de_passe.h"
#include "ecran_panneau_securite.h"
#include "ecran_parametres_securite.h"
#include "gestion_skin.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"
#include "liste_securite.h"
#include "runner_tests_velmora.h"
#include "ui/tests/serveur_x_essai.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

void AttendreCaptures() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

const QString TexteSecuriteCaptures = QStringLiteral(
    "version 1.0;NiveauSecurite:%1;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:1;"
    "IP:10.0.0.1:10.0.0.9:ParametreSecuriteClientServeur_AdressePrivilegiee:ParametreSecuriteClientServeur_Aucune;"
    "IP:192.168.1.1:192.168.1.50:ParametreSecuriteClientServeur_AdresseInderdite:ParametreSecuriteClientServeur_Aucune;"
    "IP:172.16.0.1:172.16.0.1:ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_Aucune;"
    "IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;;");

TEST(CapturesEcrans, SecuriteParNiveauEtServeurActif) {
  for (int niveau = 1; niveau <= 5; ++niveau) {
    const bool actif = niveau == 5;  // the last picture: level 3 while the server runs
    std::unique_ptr<TFicheParametreSecuriteClientServeur> e(new TFicheParametreSecuriteClientServeur);
    e->EstActif = [actif] { return actif; };
    e->OnMessage = [](const QString&) {};
    e->SurModification = [](const QString&) {};
    e->Construire(nullptr);
    e->LireTexte(TexteSecuriteCaptures.arg(actif ? 3 : niveau));
    e->show();
    e->Actualiser();
    AttendreCaptures();
    EXPECT_EQ(e->TrackBarNiveauSecurite->value(), actif ? 3 : niveau);
    EXPECT_EQ(e->TrackBarNiveauSecurite->isEnabled(), !actif);
    EnregistrerCaptureOutils(e.get(), actif ? QStringLiteral("securite_serveur_actif")
                                            : QStringLiteral("securite_niveau%1").arg(niveau));
    // Each of the first three lists draws its range: text in its first data row's cells, nothing
    // in an empty row below it.
    for (int l = 0; l < 3; ++l) {
      SCOPED_TRACE(l);
      TListeSecurite* liste = e->Listes[std::size_t(l)];
      ASSERT_NE(liste, nullptr);
      EXPECT_EQ(liste->NombreLignes(), 1);
      QWidget* interne = liste->ListeInterne();
      const QImage image = interne->grab().toImage();
      const auto encre = [&image](const QRect& ARect) {
        int n = 0;
        for (int y = ARect.top() + 1; y < ARect.bottom(); ++y)
          for (int x = ARect.left() + 1; x < ARect.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 110) ++n;
        return n;
      };
      const int premiere = liste->FixedRows();
      for (int c = 0; c < 2; ++c) {
        EXPECT_GT(encre(liste->CellRect(c, premiere)), 10) << "colonne " << c;
        EXPECT_EQ(encre(liste->CellRect(c, premiere + 2)), 0) << "colonne " << c;
      }
    }
  }
}

TEST(CapturesEcrans, PanneauSecurite) {
  TClassBlackListageClientServeur liste;
  TClassLimitationDemandeDePresence limiteur;
  std::unique_ptr<TFichePanneauControleSecuriteClientServeur> e(new TFichePanneauControleSecuriteClientServeur);
  e->BlackListe = &liste;
  e->Limiteur = &limiteur;
  e->Niveau = 4;
  e->Construire(nullptr);
  e->show();
  InstantanePanneauSecuriteEssai(*e);
  AttendreCaptures();
  EXPECT_GT(e->KrVSortedStringListIPPosteConnecte->NombreLignes(), 0);
  EnregistrerCaptureOutils(e.get(), QStringLiteral("panneau_securite"));
}

class TSourceMdpCaptures : public ISourceMotDePasse {
 public:
  uint32_t RechercherParLogin(const QString& ALogin) override { return ALogin.trimmed().toUpper() == "SPR" ? 1 : 0; }
  QString LoginClair(uint32_t) override { return QStringLiteral("SPR"); }
  bool MotDePasseEgal(uint32_t, const QString& AMotDePasse) override {
    return AMotDePasse.compare(QStringLiteral("SECRET"), Qt::CaseInsensitive) == 0;
  }
  bool MDPModifiable(uint32_t) override { return true; }
  TypeResultatTraitement ModifierMotDePasse(uint32_t, const QString&) override { return {true, QString()}; }
};

TEST(CapturesEcrans, MotDePasse) {
  TSourceMdpCaptures source;
  std::unique_ptr<TEcranMotDePasse> e(static_cast<TEcranMotDePasse*>(ClasseFiche<TEcranMotDePasse>()(nullptr)));
  e->SetSource(&source);
  e->OnMessage = [](const QString&) {};
  e->DelaiApresEchec = [](int) { return 0; };
  e->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(e.get()));
  e->activateWindow();
  QApplication::setActiveWindow(e.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(e.get()));
  AttendreCaptures();
  ASSERT_TRUE(e->POldPassword->hasFocus());
  QTest::keyClicks(e->POldPassword, QStringLiteral("secret"));
  // Tab leaves the current password: checked, the new password opens and takes the focus.
  QTest::keyClick(e->POldPassword, Qt::Key_Tab);
  AttendreCaptures();
  EXPECT_TRUE(e->PNewPassword->hasFocus());
  QTest::keyClicks(e->PNewPassword, QStringLiteral("neuf"));
  AttendreCaptures();
  EXPECT_EQ(e->Etat(), 2);
  EnregistrerCaptureOutils(e.get(), QStringLiteral("mot_de_passe"));
}

TEST(CapturesEcrans, RunnerTests) {
  std::vector<TypeTestVelmora> suite;
  const auto ajouter = [&](const char* ANom, std::function<void()> ACorps) {
    TypeTestVelmora t;
    t.Nom = QString::fromLatin1(ANom);
    t.Ancetres = {QStringLiteral("TTestServicesBaseUtilisateurs")};
    t.Corps = std::move(ACorps);
    suite.push_back(std::move(t));
  };
  ajouter("TestCreerProfilServeur", [] {});
  ajouter("TestModificationNomProfilServeur", [] { VerifierVelmora(false, QStringLiteral("doublon non autorisé sur le nom")); });
  ajouter("TestSupprimerProfilServeur", [] { throw Exception(QStringLiteral("panne")); });
  ajouter("TestCreerGroupeUtilisateurs", [] { throw ETestNonImplemente(QStringLiteral("à écrire")); });
  std::unique_ptr<TGUITestRunnerVelmora> r(
      static_cast<TGUITestRunnerVelmora*>(ClasseFiche<TGUITestRunnerVelmora>()(nullptr)));
  r->SurErreur = [](const TypeTestVelmora&) {};
  r->SetSuite(suite);
  r->show();
  r->Executer();
  AttendreCaptures();
  EXPECT_EQ(r->ListeEchecs->count(), 3);
  EnregistrerCaptureOutils(r.get(), QStringLiteral("runner_tests"));
}

// The pictures above taken again on a private X server: every one is there, of a real window's
// size, painted (many colours, no magenta ground left showing).
TEST(CapturesXvfb, EcransSurServeurXPrive) {
  ServeurXEssai serveur;
  ASSERT_TRUE(serveur.Pret()) << serveur.Erreur().toStdString();
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/controller/outils/captures_xvfb");
  QDir(dossier).removeRecursively();
  QProcessEnvironment env = serveur.Environnement();
  env.insert(QStringLiteral("ORB_CAPTURES_XVFB"), dossier);
  // The child runs every capture, whichever share of the tests this process was given.
  env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
  QProcess enfant;
  enfant.setProcessEnvironment(env);
  enfant.setProcessChannelMode(QProcess::MergedChannels);
  enfant.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=CapturesEcrans.*"), QStringLiteral("-platform"), QStringLiteral("xcb")});
  ASSERT_TRUE(enfant.waitForFinished(120000));
  const QString journal = QString::fromUtf8(enfant.readAll());
  ASSERT_EQ(enfant.exitCode(), 0) << journal.toStdString();
  for (const char* nom : {"securite_niveau1", "securite_niveau2", "securite_niveau3", "securite_niveau4",
                          "securite_serveur_actif", "panneau_securite", "mot_de_passe", "runner_tests"}) {
    SCOPED_TRACE(nom);
    const QImage image(dossier + QLatin1Char('/') + QString::fromLatin1(nom) + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 150);
    EXPECT_GT(image.height(), 100);
    QSet<QRgb> couleurs;
    int magenta = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        couleurs.insert(c);
        magenta += c == 0xFF00FF;
      }
    EXPECT_GT(couleurs.size(), 8);
    EXPECT_EQ(magenta, 0);
  }
}

}  // namespace
