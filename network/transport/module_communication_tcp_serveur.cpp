// Registration of this unit's classes and resource strings.

#include "chaines_ressources.h"
#include "communication_tcp_serveur.h"

void EnregistrerCommunicationTcpServeur() {
  // The counted strings Connexions_D and ConnexionsNonLoguees_D are declared through their
  // Singulier and Pluriel members, each form as its own entry, the way the folder's registration
  // declares the journal's counted string; the other strings are passed whole.
  TCatalogueChaines::Declarer({&VclCommTcp_RS_ExceptionLecture_SS, &VclCommTcp_RS_OrigineRefusee_DD,
                               &VclCommTcp_RS_IntermediaireRefuse_D, &VclCommTcp_RS_FileReceptionPleine_DD,
                               &VclCommTcp_RS_EmissionTotalePleine_DDD,
                               &VclCommTcp_RS_ChangementGenreRefuse_DDD, &VclCommTcp_RS_Connexions_D.Singulier,
                               &VclCommTcp_RS_Connexions_D.Pluriel, &VclCommTcp_RS_ConnexionsNonLoguees_D.Singulier,
                               &VclCommTcp_RS_ConnexionsNonLoguees_D.Pluriel});
}
