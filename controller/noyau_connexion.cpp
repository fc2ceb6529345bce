#include "noyau_connexion.h"

#include "registre.h"
#include "serveur_controleur.h"

#include <QDateTime>

namespace {
const QString CleConnexionControleur = QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion");
}  // namespace

bool LireVerrouillageAutomatiqueControleur(bool ADefaut) {
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleConnexionControleur);
  return registre.LireEntier(QStringLiteral("Verrouillage automatique actif"), ADefaut ? 1 : 0, OLC_MachineUser) != 0;
}

void EnregistrerConnexionControleur(TVmServeurLicences* AServeur, bool AVerrouillageAuto) {
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleConnexionControleur);
  registre.EcrireChaine(QStringLiteral("Derniere Sauvegarde"),
                        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
  if (AServeur) {
    registre.EcrireEntier(QStringLiteral("Activation UDP"), AServeur->GetUdpActive() ? 1 : 0);
    registre.EcrireChaine(QStringLiteral("Port UDP Serveur"), AServeur->GetPortUdpServeur());
  }
  registre.SupprimerValeur(QStringLiteral("Port UDP Ecoute"));
  if (AServeur) registre.EcrireChaine(QStringLiteral("Port TCP Serveur"), AServeur->GetPortTcpServeur());
  registre.EcrireEntier(QStringLiteral("Verrouillage automatique actif"), AVerrouillageAuto ? 1 : 0);
  registre.SupprimerValeur(QStringLiteral("Premier Port TCP Ecoute"));
  registre.SupprimerValeur(QString::fromUtf8("Iconifier contrôleur"));
}
