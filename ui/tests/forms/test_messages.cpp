// Message boxes: captions, buttons and colours per kind, and the queue of information boxes (shown
// after the boxes on screen are answered, in request order), driven by a scripted responder.

#include "messages.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(Messages, GenresDeBoites) {
  const QString titre = QStringLiteral(" - ") + TitreApplicationMessages();
  EXPECT_EQ(TitreApplicationMessages(), QStringLiteral("test_orb_ui"));
  auto info = CreerInformation(nullptr);
  EXPECT_EQ(info->Caption(), QStringLiteral("Information") + titre);
  EXPECT_EQ(info->Boutons(), TVmBDBoutons({VmBFermer}));
  EXPECT_TRUE(info->BoutonFermerTitre());
  EXPECT_TRUE(info->EnFile());
  EXPECT_EQ(info->CouleurBandeau(), 0x99CC99u);
  auto conf = CreerConfirmation(nullptr);
  EXPECT_EQ(conf->Caption(), QStringLiteral("Confirmation") + titre);
  EXPECT_EQ(conf->Boutons(), TVmBDBoutons({VmBYes, VmBNo}));
  EXPECT_FALSE(conf->BoutonFermerTitre());
  EXPECT_FALSE(conf->EnFile());
  EXPECT_EQ(conf->CouleurBandeau(), 0x9999CCu);
  auto fiche = CreerMrFiche(nullptr);
  EXPECT_TRUE(fiche->Caption().isEmpty());
  EXPECT_EQ(fiche->Boutons(), TVmBDBoutons({VmBFermer}));
  EXPECT_TRUE(fiche->BoutonFermerTitre());
  EXPECT_FALSE(fiche->EnFile());
  EXPECT_EQ(fiche->CouleurBandeau(), 0x77E4FCu);
  EXPECT_EQ(fiche->PanelContenu()->palette().color(QPalette::Window), QColor(Qt::white));
}

// Answers every modal box as it appears with Escape, noting their names in order.
struct RepondeurEssai {
  QStringList Vus;
  QTimer Minuterie;
  std::function<void(QWidget*)> SurPremier;
  RepondeurEssai() {
    Minuterie.setInterval(5);
    QObject::connect(&Minuterie, &QTimer::timeout, [this] {
      QWidget* modale = QApplication::activeModalWidget();
      if (modale == nullptr || !modale->isVisible()) return;
      Vus << modale->objectName();
      if (Vus.size() == 1 && SurPremier) SurPremier(modale);
      QApplication::setActiveWindow(modale);
      QTest::keyClick(modale, Qt::Key_Escape);
    });
    Minuterie.start();
  }
};

TEST(Messages, InformationsApresLaBoiteAffichee) {
  RepondeurEssai repondeur;
  int enAttentePendantConfirmation = -1;
  repondeur.SurPremier = [&](QWidget*) {
    // Two information boxes asked for while the confirmation is on screen: they wait.
    for (const char* nom : {"info1", "info2"}) {
      auto info = CreerInformation(nullptr);
      info->setObjectName(QString::fromLatin1(nom));
      info.release()->Afficher(false);
    }
    enAttentePendantConfirmation = NombreMessagesEnAttente();
  };
  auto conf = CreerConfirmation(nullptr);
  conf->setObjectName(QStringLiteral("conf"));
  EXPECT_EQ(conf->Afficher(true), mrNo);
  EXPECT_EQ(enAttentePendantConfirmation, 2);
  EXPECT_EQ(repondeur.Vus, QStringList({"conf", "info1", "info2"}));
  EXPECT_EQ(NombreMessagesEnAttente(), 0);
}

TEST(Messages, InformationSeuleAfficheeApresLEvenement) {
  RepondeurEssai repondeur;
  auto info = CreerInformation(nullptr);
  info->setObjectName(QStringLiteral("seule"));
  QPointer<TVmInformation> garde(info.release());
  EXPECT_EQ(garde->Afficher(false), mrNone);
  EXPECT_EQ(NombreMessagesEnAttente(), 1);
  // Nothing was on screen: the box shows once the current event is over, then frees itself.
  QTRY_VERIFY(garde.isNull());
  EXPECT_EQ(repondeur.Vus, QStringList({"seule"}));
}

TEST(Messages, InformationModaleAttendLaConfirmation) {
  RepondeurEssai repondeur;
  int resultatInfo = -1;
  auto conf = CreerConfirmation(nullptr, {VmBOK, VmBCancel});
  conf->setObjectName(QStringLiteral("conf"));
  // An information box asked for, modally, while the confirmation is on screen waits for it.
  QTimer::singleShot(0, conf.get(), [&] {
    auto info = CreerInformation(nullptr);
    info->setObjectName(QStringLiteral("info"));
    resultatInfo = info->Afficher(true);
  });
  EXPECT_EQ(conf->Afficher(true), mrCancel);
  QTRY_COMPARE(resultatInfo, mrOk);
  EXPECT_EQ(repondeur.Vus, QStringList({"conf", "info"}));
}

}  // namespace
