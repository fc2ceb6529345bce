// A stop carried out while an activation asks its vetoes stands: the window's TCP veto asks the
// supervisor's password in a dialog that runs the message loop, with UDP already started by
// ActiverSelonOptions; a rival controller confirmed meanwhile stops everything, and the password
// given afterwards must not start TCP again.

#include "aide_reseau.h"
#include "communication_tcp_serveur.h"
#include "communication_udp.h"
#include "liste_noire_ip.h"
#include "serveur_controleur.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class RivalActivation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    for (const char* v : {"ORB_DOSSIER_DONNEES", "ORB_REGISTRE_MACHINE", "ORB_REGISTRE_UTILISATEUR"}) {
      FAnciennesVariables.push_back({v, qgetenv(v)});
      qputenv(v, (FDossier.path() + "/" + v).toUtf8());
    }
    FServeur = Creer<TVmServeurLicences>();
    FServeur->SetPortTcp(QStringLiteral("0"));
    FServeur->SetPortUdp(QStringLiteral("0"));
    FServeur->GetTransportTcp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FServeur->GetTransportUdp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FServeur->GetBlackListe()->SetDesactiverLaBlackliste(true);
    FServeur->SetUdpActive(true);
  }
  void TearDown() override {
    if (FServeur) {
      FServeur->SurDemandeActivationTcp = nullptr;
      FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
      Patienter(0);
      FServeur->Liberer();
      Patienter(0);
    }
    for (const auto& [nom, valeur] : FAnciennesVariables) {
      if (valeur.isNull()) qunsetenv(nom);
      else qputenv(nom, valeur);
    }
  }

  QTemporaryDir FDossier;
  std::vector<std::pair<const char*, QByteArray>> FAnciennesVariables;
  TVmServeurLicences* FServeur = nullptr;
};

TEST_F(RivalActivation, ArretPendantLeVetoTcpAnnuleLActivation) {
  struct TCas {
    const char* Nom;
    std::function<void(TVmServeurLicences*)> Activer;
    bool ArretPendantVeto;
    bool Actif;
  };
  const auto selonOptions = [](TVmServeurLicences* s) { s->ActiverSelonOptions(); };
  const auto lesDeux = [](TVmServeurLicences* s) {
    s->ActiverCommunications(TVmClientServeur::MasqueUdp | TVmClientServeur::MasqueTcp);
  };
  for (const TCas& c : {TCas{"options, arrêt pendant le veto", selonOptions, true, false},
                        TCas{"options, veto accordé", selonOptions, false, true},
                        TCas{"UDP et TCP, arrêt pendant le veto", lesDeux, true, false},
                        TCas{"UDP et TCP, veto accordé", lesDeux, false, true}}) {
    SCOPED_TRACE(c.Nom);
    int vetos = 0;
    FServeur->SurDemandeActivationTcp = [&](TCommunicationIp*) {
      ++vetos;
      // What the rival rule does when its TCP check confirms another controller.
      if (c.ArretPendantVeto)
        FServeur->DesactiverCommunications(MDA_Silencieux, TVmClientServeur::MasqueUdp | TVmClientServeur::MasqueTcp,
                                           true);
      return true;
    };
    c.Activer(FServeur);
    EXPECT_EQ(vetos, 1);
    EXPECT_EQ(FServeur->EstActif(), c.Actif);
    EXPECT_EQ(FServeur->EstUdpActif(), c.Actif);
    FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
    // A later activation is not held back by the earlier stop.
    FServeur->SurDemandeActivationTcp = nullptr;
    FServeur->ActiverSelonOptions();
    EXPECT_TRUE(FServeur->EstActif());
    EXPECT_TRUE(FServeur->EstUdpActif());
    FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  }
}

}  // namespace
