// Registration of the user, online-service account, group and assignment services: their
// interface declarations, known by GUID to proxies read from a stream.
#include "services_groupes.h"
#include "services_utilisateurs.h"

void EnregistrerServicesUtilisateurs() {
  EnregistrerDeclarationInterface(DeclarationServiceUtilisateur());
  EnregistrerDeclarationInterface(DeclarationServiceTessaly());
  EnregistrerDeclarationInterface(DeclarationServiceGroupeUtilisateurs());
  EnregistrerDeclarationInterface(DeclarationServiceAffectationUtilisateur());
}
