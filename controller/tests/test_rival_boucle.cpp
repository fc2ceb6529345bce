// The built program, as a service listening on 127.0.0.1, against a would-be rival on 127.0.0.2
// (tests/pair_rival.py) that answers its start-up presence request from the same UDP port and
// announces a TCP port: nothing listening there, or something that is no controller, is journalled
// and the program keeps serving; a real second controller on that port (the program again, on
// 127.0.0.2 with a data folder of its own) stops the first one's server, which journals why and,
// as a service, shows nothing (no display connection is ever made) and keeps running stopped.

#include "aide_rival_boucle.h"

#include <QFile>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

const QString MessageArret = QStringLiteral(
    "Impossible d'activer ce contrôleur : détection d'un autre Contrôleur ORBALIS à l'adresse %1 avec le même port "
    "d'écoute (%2) !");

class RivalBoucle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
      GTEST_SKIP() << "programme orbalis-controleur absent";
    // The rival's address must be usable on this machine's loopback.
    QUdpSocket essai;
    if (!essai.bind(QHostAddress(RivalAdresseAutre), 0))
      GTEST_SKIP() << "adresse " << RivalAdresseAutre.toStdString() << " indisponible";
    ASSERT_TRUE(FControleur.Pret());
  }

  TRivalProgramme FControleur;
  TRivalPair FPair;
};

// A rival answer whose TCP check fails (nobody at the announced port; something that is not a
// controller there) is journalled with the reason, and the program keeps serving on both ports.
TEST_F(RivalBoucle, RivalNonConfirmeJournaliseEtServeurMaintenu) {
  struct TCas {
    const char* ModeTcp;
    const char* Raison;
  };
  for (const TCas& c : {TCas{"aucun", "la connexion TCP a échoué"},
                        TCas{"bavard", "la réponse TCP n'est pas celle d'un contrôleur"}}) {
    SCOPED_TRACE(c.ModeTcp);
    TRivalProgramme controleur;
    TRivalPair pair;
    const uint16_t portUdp = RivalPortUdpLibre();
    const uint16_t portAnnonce = RivalPortTcpLibre();
    ASSERT_NE(portUdp, 0);
    ASSERT_NE(portAnnonce, 0);
    pair.Demarrer(portUdp, portAnnonce, QLatin1String(c.ModeTcp));
    controleur.Demarrer(RivalAdresseControleur, portUdp, RivalPortTcpLibre());
    ASSERT_TRUE(RivalAttendre([&] {
      return controleur.Demarre() || !controleur.EnMarche() ||
             controleur.Journal().contains(QStringLiteral("Impossible d'activer ce contrôleur"));
    })) << controleur.Sortie().toStdString();
    ASSERT_TRUE(controleur.Demarre()) << controleur.Journal().toStdString();
    const QString attendu = QStringLiteral("Autre contrôleur non confirmé (adresse %1) : %2")
                                .arg(RivalAdresseAutre, QString::fromUtf8(c.Raison));
    ASSERT_TRUE(RivalAttendre([&] { return controleur.Journal().contains(attendu) || !controleur.EnMarche(); }))
        << "rival : " << pair.Sortie().toStdString() << "\nprogramme : " << controleur.Sortie().toStdString();
    // The rival was asked for its host by the program's presence port, and answered.
    EXPECT_TRUE(RivalAttendreSortie(pair, QStringLiteral("DEMANDE_HOST %1:%2").arg(RivalAdresseControleur).arg(portUdp)))
        << pair.Sortie().toStdString();
    if (QLatin1String(c.ModeTcp) == QLatin1String("bavard")) {
      EXPECT_TRUE(RivalAttendreSortie(pair, QStringLiteral("TCP_CONNEXION %1").arg(RivalAdresseControleur)));
    }
    EXPECT_TRUE(controleur.EnMarche());
    EXPECT_TRUE(RivalTcpOuvert(RivalAdresseControleur, controleur.PortTcp()));
    EXPECT_TRUE(RivalUdpTenu(RivalAdresseControleur, portUdp));
    EXPECT_FALSE(controleur.Journal().contains(QStringLiteral("Impossible d'activer ce contrôleur")));
    EXPECT_EQ(controleur.Journal().count(attendu), 1);
  }
}

// A real second controller behind the announced port confirms the rival: the program's server
// stops (TCP and UDP ports released) with the message in its journal, the service keeps running,
// stopped, and never touches a display; the other controller goes on serving.
TEST_F(RivalBoucle, VraiControleurArreteLeServeur) {
  TRivalProgramme autre;
  ASSERT_TRUE(autre.Pret());
  autre.Demarrer(RivalAdresseAutre, RivalPortUdpLibre(), RivalPortTcpLibre());
  ASSERT_TRUE(RivalAttendre([&] { return autre.Demarre() || !autre.EnMarche(); })) << autre.Sortie().toStdString();
  ASSERT_TRUE(autre.EnMarche()) << autre.Sortie().toStdString();

  const uint16_t portUdp = RivalPortUdpLibre();
  ASSERT_NE(portUdp, 0);
  FPair.Demarrer(portUdp, autre.PortTcp(), QStringLiteral("aucun"));
  // The program under test starts against the rival, which is already answering: its server may
  // be stopped before its start is over.
  FControleur.Demarrer(RivalAdresseControleur, portUdp, RivalPortTcpLibre());
  const QString message = MessageArret.arg(RivalAdresseAutre).arg(portUdp);
  ASSERT_TRUE(RivalAttendre([&] { return FControleur.Journal().contains(message) || !FControleur.EnMarche(); }))
      << "rival : " << FPair.Sortie().toStdString() << "\nprogramme : " << FControleur.Sortie().toStdString()
      << "\njournal : " << FControleur.Journal().toStdString();
  EXPECT_TRUE(RivalAttendreSortie(FPair, QStringLiteral("ANNONCE %1").arg(autre.PortTcp())));
  // Everything stopped before the message was written.
  EXPECT_FALSE(RivalTcpOuvert(RivalAdresseControleur, FControleur.PortTcp()));
  EXPECT_FALSE(RivalUdpTenu(RivalAdresseControleur, portUdp));
  EXPECT_EQ(FControleur.Journal().count(message), 1);
  EXPECT_FALSE(FControleur.Journal().contains(QStringLiteral("Autre contrôleur non confirmé")));
  EXPECT_TRUE(FControleur.EnMarche());
  EXPECT_FALSE(FControleur.Sortie().contains(QStringLiteral("display"), Qt::CaseInsensitive))
      << FControleur.Sortie().toStdString();
  // The other controller was only asked for its host.
  EXPECT_TRUE(autre.EnMarche());
  EXPECT_TRUE(RivalTcpOuvert(RivalAdresseAutre, autre.PortTcp()));
}

}  // namespace
