// The controller's server as the window tests make it: ports chosen by the system, and its start and
// stop asked of the window core as the program asks them (the interactive access check).
#pragma once

#include "noyau_acces.h"
#include "serveur_controleur.h"

#include <QString>

inline TVmServeurLicences* CreerServeurEssaiFenetre(TNoyauServeurLicences& ANoyau) {
  auto* serveur = Creer<TVmServeurLicences>();
  serveur->SetGenreProcess(GP_Serveur);
  serveur->SetPortUdpServeur(QStringLiteral("0"));
  serveur->SetPortTcpServeur(QStringLiteral("0"));
  serveur->SurDemandeActivationTcp = [&ANoyau](TCommunicationIp*) {
    return ANoyau.VerifierAcces(TypeContexteAcces::Interactif, true, 0, true);
  };
  serveur->SurDemandeDesactivationTcp = serveur->SurDemandeActivationTcp;
  return serveur;
}
