/*
 * Checks the controller connection-settings screen against a real TVmServeur whose two ports start
 * at the default value. The server's running state, the IP addresses and the port editor are
 * lambdas, so tests choose them and read what the editor was asked. Ouvrir builds a fresh screen
 * each time so that a test can open it more than once. TearDown deletes the screen before freeing
 * the server.
 */
#include "aide_captures_ecrans.h"
#include "controles_pack.h"
#include "ecran_parametres_controleur.h"
#include "objet.h"
#include "panel_titre.h"
#include "serveur_controleur.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EcranParametresControleur : ::testing::Test {
  void SetUp() override {
    Serveur = Creer<TVmServeur>();
    Serveur->SetPortUdpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
    // Both ports start at PortParDefaut, which the checks below read as 49300.
    Serveur->SetPortTcpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
  }
  void TearDown() override {
    delete Ecran;
    Serveur->Liberer();
  }
  void Ouvrir() {
    Ecran = new TFicheParametresControleur;
    Ecran->Serveur = Serveur;
    Ecran->EstActif = [this] { return Actif; };
    Ecran->AdressesIp = [this] { return Adresses; };
    // Records the port kind and its starting text (the checks show 0 for UDP and 1 for TCP) and
    // keeps the edit rectangle. An empty Reponse means the entry is refused.
    Ecran->EditeurPort = [this](QWidget*, const QRect& r, QString& t, int p) {
      Editions << QStringLiteral("%1:%2").arg(p).arg(t);
      Rect = r;
      if (Reponse.isEmpty()) return false;
      t = Reponse;
      return true;
    };
    // Counts screen destructions so a test can check one per screen opened.
    Ecran->SurDestruction = [this] { ++Destructions; };
    Ecran->Construire(nullptr);
    Ecran->show();
    QApplication::processEvents();
  }
  TVmServeur* Serveur = nullptr;
  TFicheParametresControleur* Ecran = nullptr;
  bool Actif = false;
  QStringList Adresses{QStringLiteral("192.168.1.10")};
  QStringList Editions;
  QRect Rect;
  QString Reponse;
  int Destructions = 0;
};

TEST_F(EcranParametresControleur, ActiveSeulementServeurArrete) {
  for (const bool actif : {false, true}) {
    SCOPED_TRACE(actif);
    Actif = actif;
    Ouvrir();
    EXPECT_EQ(Ecran->PanelSaisiePortUDP->isEnabled(), !actif);
    EXPECT_EQ(Ecran->PanelSaisiePortTCP->isEnabled(), !actif);
    EXPECT_EQ(Ecran->BtnDefaut->isEnabled(), !actif);
    // A click on a disabled edit opens nothing.
    QTest::mouseClick(Ecran->PanelSaisiePortUDP, Qt::LeftButton);
    EXPECT_EQ(Editions.isEmpty(), actif);
    EnregistrerCaptureEcrans(Ecran, actif ? QStringLiteral("parametres_connexion_actif")
                                          : QStringLiteral("parametres_connexion_arrete"));
    // Deleting the screen and setting the pointer to null leaves TearDown's delete with nothing to
    // do. Two loops give the two destructions checked at the end.
    delete Ecran;
    Ecran = nullptr;
    Editions.clear();
  }
  EXPECT_EQ(Destructions, 2);
}

TEST_F(EcranParametresControleur, AdressesEtPorts) {
  Adresses = {QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.10")};
  Ouvrir();
  EXPECT_EQ(Ecran->LabelAdresseIp->text(), "Adresses IP :");
  ASSERT_EQ(Ecran->ListAdressesIp->count(), 2);
  EXPECT_EQ(Ecran->ListAdressesIp->item(1)->text(), "192.168.1.10");
  // The address list starts 8 pixels to the right of its label.
  EXPECT_EQ(Ecran->ListAdressesIp->x(), Ecran->LabelAdresseIp->x() + Ecran->LabelAdresseIp->width() + 8);
  EXPECT_EQ(Ecran->PanelTitre->Caption(), " Paramètres de connexion");

  // A refused entry changes nothing; an accepted one becomes the port.
  QTest::mouseClick(Ecran->PanelSaisiePortTCP, Qt::LeftButton);
  EXPECT_EQ(Editions, QStringList{"1:49300"});
  EXPECT_EQ(Rect.size(), Ecran->PanelSaisiePortTCP->size());
  // A refused entry leaves the server's TCP port at its default.
  EXPECT_EQ(Serveur->GetPortTcpServeur(), "49300");
  Reponse = QStringLiteral("49400");
  QTest::mouseClick(Ecran->PanelSaisiePortUDP, Qt::LeftButton);
  // The UDP edit opens on the current 49300 and the accepted 49400 goes both to the server and to
  // the edit.
  EXPECT_EQ(Editions.last(), "0:49300");
  EXPECT_EQ(Serveur->GetPortUdpServeur(), "49400");
  EXPECT_EQ(Ecran->PanelSaisiePortUDP->text(), "49400");
  Reponse = QStringLiteral("49401");
  QTest::mouseClick(Ecran->PanelSaisiePortTCP, Qt::LeftButton);
  EXPECT_EQ(Ecran->LabelValeurPortTcp->text(), "49401");

  Adresses = {QStringLiteral("10.0.0.2")};
  // The default button restores both ports and reads the addresses again, so a single address
  // gives the singular label.
  QTest::mouseClick(Ecran->BtnDefaut, Qt::LeftButton);
  EXPECT_EQ(Serveur->GetPortUdpServeur(), "49300");
  EXPECT_EQ(Serveur->GetPortTcpServeur(), "49300");
  EXPECT_EQ(Ecran->PanelSaisiePortTCP->text(), "49300");
  EXPECT_EQ(Ecran->LabelAdresseIp->text(), "Adresse IP :");
}

}  // namespace

namespace {

TEST_F(EcranParametresControleur, EtatDuServeurParDefaut) {
  Ouvrir();
  // With no state callback, the screen falls back on the server object itself.
  Ecran->EstActif = nullptr;
  Ecran->Actualiser();
  // A server whose TCP transport has not started: the ports can change.
  EXPECT_TRUE(Ecran->PanelSaisiePortTCP->isEnabled());
  EXPECT_TRUE(Ecran->BtnDefaut->isEnabled());
}

}  // namespace
