// The controller's server as the window tests make it: ports chosen by the system, and its start and
// stop asked of the window core as the program asks them (the interactive access check); and its
// end, once the window is gone.
#pragma once

#include "noyau_acces.h"
#include "serveur_controleur.h"
#include "tables_pairs.h"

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

// The server stopped and released at a test's end: the table of connected clients (it lives with
// the TCP transport) emptied first. A server never made is left alone.
inline void LibererServeurEssaiFenetre(TVmServeurLicences* AServeur) {
  if (!AServeur) return;
  if (TXiClientConnecte* clients = AServeur->GetClientsConnectes()) clients->Vider();
  AServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  AServeur->Liberer();
}
