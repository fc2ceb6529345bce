/*
 * Checks that SMTP settings are confirmed and complete: server, nonzero port, sender, copy
 * addresses when copying, login and password when authenticating.
 */
#include "parametres_internet.h"

bool TypeParametresSmtp::SontIncomplets() const {
  const bool complets = Confirmes && !NomServeur.isEmpty() && PortIpServeur != 0 && !NomExpediteur.isEmpty() &&
                        !AdresseExpediteur.isEmpty() && (!ConserverUneCopie || !AdresseDesCopies.isEmpty()) &&
                        (!AvecAuthentification || (!Identifiant.isEmpty() && !MotDePasse.isEmpty()));
  return !complets;
}
