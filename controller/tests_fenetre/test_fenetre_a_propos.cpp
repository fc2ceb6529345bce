// The about box: its texts, logo and links, built offscreen.

#include "dictionnaire_extensions.h"
#include "fenetre_a_propos.h"
#include "gestion_skin.h"
#include "information_controleur_essai.h"
#include "noyau_information.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fixture installs the test application information and routes every address the box opens
// into Ouvertes, so link clicks are recorded instead of launching a browser or mail program.
class APropos_ : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallerInformationControleurEssai();
    DefinirOuvreurAdresse([this](const QUrl& AAdresse) { Ouvertes << AAdresse; });
  }
  void TearDown() override {
    // The opener's lambda holds this, so it is cleared here so that no later opening reaches a
    // destroyed fixture.
    DefinirOuvreurAdresse({});
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  QList<QUrl> Ouvertes;
};

// Returns "<absent>" when no label has that object name, so a missing child fails the comparison
// with a readable value instead of a null dereference.
QString TexteDe(QWidget* AFiche, const char* ANom) {
  auto* etiquette = AFiche->findChild<QLabel*>(QString::fromLatin1(ANom));
  return etiquette ? etiquette->text() : QStringLiteral("<absent>");
}

TEST_F(APropos_, TextesLogoEtLiens) {
  std::unique_ptr<QWidget> fiche(ClasseFiche<TAboutBox>()(nullptr));
  auto* boite = dynamic_cast<TAboutBox*>(fiche.get());
  ASSERT_TRUE(boite);
  EXPECT_EQ(boite->Caption(), QStringLiteral("A propos"));
  EXPECT_EQ(boite->RectangleClient().size(), QSize(345, 620));
  EXPECT_EQ(TexteDe(boite, "ProductName"), QStringLiteral("ORBALIS 2012 - 0.5.3"));
  EXPECT_EQ(TexteDe(boite, "Version"), QStringLiteral("Version réseau italienne"));
  EXPECT_EQ(TexteDe(boite, "Commentaires"), QStringLiteral("Pour toute information, veuillez contacter :"));
  EXPECT_EQ(TexteDe(boite, "Societe"), QStringLiteral("VELMORA"));
  EXPECT_EQ(TexteDe(boite, "Label1"), QStringLiteral("Site web :"));
  EXPECT_EQ(TexteDe(boite, "Label2"), QStringLiteral("E-mail :"));
  EXPECT_TRUE(TexteDe(boite, "Notice").endsWith(QLatin1Char(' ')));
  auto* ok = boite->findChild<QPushButton*>(QStringLiteral("OkButton"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), QStringLiteral("Fermer"));
  // The controller's own logo, 340 x 120.
  auto* logo = boite->findChild<QLabel*>(QStringLiteral("ImageLogo"));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->pixmap().size(), QSize(340, 120));
  EXPECT_EQ(logo->size(), QSize(340, 120));

  // The box is shown and made the active window before the clicks, so the mouse events reach its
  // labels.
  boite->show();
  QApplication::setActiveWindow(boite);
  ASSERT_TRUE(QTest::qWaitForWindowActive(boite));
  // The links sit right after their captions and open the browser and the mail program.
  auto* web = boite->findChild<QLabel*>(QStringLiteral("LabelWeb"));
  auto* mail = boite->findChild<QLabel*>(QStringLiteral("LabelEMail"));
  auto* libelleWeb = boite->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_TRUE(web && mail && libelleWeb);
  // The web link must start past the caption's last pixel column: a caption at x 10 with width 60
  // covers 10 to 69, so the link needs x of 70 or more.
  EXPECT_GT(web->x(), libelleWeb->x() + libelleWeb->width() - 1);
  QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(3, 3));
  // One click on each link gives exactly two openings in click order: the web label's text as a
  // URL, then a mailto address whose path is the mail label's text.
  ASSERT_EQ(Ouvertes.size(), 2);
  EXPECT_EQ(Ouvertes[0], QUrl(web->text()));
  EXPECT_EQ(Ouvertes[1].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(Ouvertes[1].path(), mail->text());
  // "Fermer" closes the box.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(boite->isVisible());
}

TEST(Logos, LeControleurADesImagesLesAutresGenresUnRemplacant) {
  EXPECT_EQ(TGestionLogo::GetGraphicAPropos(5).size(), QSize(340, 120));
  EXPECT_GT(TGestionLogo::GetGraphic(5, 768).width(), 2);
  // No picture for another kind: the 2 x 2 stand-in.
  EXPECT_EQ(TGestionLogo::GetGraphicAPropos(3).size(), QSize(2, 2));
}

}  // namespace
