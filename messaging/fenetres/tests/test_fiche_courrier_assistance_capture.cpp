// The support question takes the picture found on the clipboard when its object is initialised:
// the form's capture box is then offered (when the form shows its capture panel) and the mail
// carries the picture as "CaptureEcran.png"; with no picture the box stays disabled. The
// clipboard is the test platform's own (offscreen), the mail server a real aiosmtpd.

#include "../../tests/controleur_essai.h"
#include "../../tests/serveur_smtp_essai.h"
#include "aide_fenetres.h"
#include "dictionnaire_extensions.h"
#include "fiche_courrier_assistance.h"
#include "information_application.h"
#include "presse_papiers.h"
#include "resultat.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CaptureCourrierAssistance : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
    InstallerCaptureEcranAssistance();
  }
  void TearDown() override {
    DefinirLectureCaptureEcran(nullptr);
    QGuiApplication::clipboard()->clear();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
};

QImage Capture() {
  QImage image(QSize(64, 48), QImage::Format_RGB32);
  image.fill(QColor(0x30, 0x90, 0x30));
  QPainter p(&image);
  p.fillRect(QRect(8, 8, 20, 12), QColor(0xF0, 0xF0, 0x20));
  return image;
}

std::unique_ptr<TFicheEnvoiCourrierAssistance> Fiche() {
  return std::unique_ptr<TFicheEnvoiCourrierAssistance>(
      static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
}

TEST_F(CaptureCourrierAssistance, InitPrendLImageDuPressePapiers) {
  ASSERT_TRUE(TVmClipboard::CopyGraphicToClipboard(Capture()));
  TCourrierAssistanceOb courrier;
  courrier.Init();
  ASSERT_TRUE(courrier.CaptureEcran.startsWith("\x89PNG"));
  EXPECT_EQ(QImage::fromData(courrier.CaptureEcran, "PNG").convertToFormat(QImage::Format_RGB32), Capture());
  EXPECT_FALSE(courrier.InclureCaptureEcran);

  // The form with its capture panel offers the box, unchecked; checking it includes the capture.
  std::unique_ptr<TFicheEnvoiCourrierAssistance> f = Fiche();
  f->Lier(&courrier, false, true);
  EXPECT_TRUE(f->CBAvecCaptureEcran->isEnabled());
  EXPECT_FALSE(f->CBAvecCaptureEcran->Checked());
  f->CBAvecCaptureEcran->Click();
  EXPECT_TRUE(courrier.InclureCaptureEcran);
  TSkinFenetresEssai skin;
  skin.Appliquer(f.get());
  f->show();
  QCoreApplication::processEvents();
  CapturerFenetreEssai(f.get(), QStringLiteral("courrier_assistance_capture"));

  // The controller's form shows no capture panel: the capture is taken but never included.
  std::unique_ptr<TFicheEnvoiCourrierAssistance> controleur = Fiche();
  courrier.Init();
  controleur->Lier(&courrier);
  EXPECT_FALSE(controleur->PanelCapture->isVisibleTo(controleur.get()));
  EXPECT_FALSE(courrier.InclureCaptureEcran);

  // A later Init reads the clipboard again: emptied, no capture, and the box is disabled.
  QGuiApplication::clipboard()->clear();
  courrier.Init();
  EXPECT_TRUE(courrier.CaptureEcran.isEmpty());
  std::unique_ptr<TFicheEnvoiCourrierAssistance> sans = Fiche();
  sans->Lier(&courrier, false, true);
  EXPECT_FALSE(sans->CBAvecCaptureEcran->isEnabled());

  // Without the windows' reader (a program without windows) nothing is taken.
  ASSERT_TRUE(TVmClipboard::CopyGraphicToClipboard(Capture()));
  DefinirLectureCaptureEcran(nullptr);
  courrier.Init();
  EXPECT_TRUE(courrier.CaptureEcran.isEmpty());
}

TEST_F(CaptureCourrierAssistance, CaptureIncluseJointeAuCourrier) {
  QTemporaryDir registre;
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  EcrireParametresSmtpEssai(serveur.Port(), true);
  ASSERT_TRUE(TVmClipboard::CopyGraphicToClipboard(Capture()));
  TCourrierAssistanceOb courrier;
  courrier.Init();
  courrier.NomExpediteur = QStringLiteral("M. Martin");
  courrier.SetTelephone(QStringLiteral("0478123456"));
  courrier.Description = QStringList{QStringLiteral("Voir la capture")};
  courrier.InclureCaptureEcran = true;
  TRef<IResultat> resultat;
  ASSERT_TRUE(courrier.EnvoyerMailAssistance(resultat));
  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  const QByteArray& o = courriers[0].Contenu;
  ASSERT_TRUE(o.contains("CaptureEcran.png")) << o.left(800).toStdString();
  // The attachment's base64 body, up to the next boundary, is the PNG taken from the clipboard.
  const qsizetype nom = o.indexOf("CaptureEcran.png");
  const qsizetype debut = o.indexOf("\r\n\r\n", nom) + 4;
  const qsizetype fin = o.indexOf("\r\n--", debut);
  ASSERT_GT(debut, 4);
  ASSERT_GT(fin, debut);
  const QByteArray png = QByteArray::fromBase64(o.mid(debut, fin - debut).replace("\r\n", ""));
  EXPECT_EQ(png, courrier.CaptureEcran);
  EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), Capture());
}

}  // namespace
