// Registration of this unit's classes and resource strings.

#include "chaines_ressources.h"
#include "communication_tcp_serveur.h"

void EnregistrerCommunicationTcpServeur() {
  TCatalogueChaines::Declarer({&VclCommTcp_RS_ExceptionLecture_SS, &VclCommTcp_RS_OrigineRefusee_DD,
                               &VclCommTcp_RS_IntermediaireRefuse_D, &VclCommTcp_RS_FileReceptionPleine_DD,
                               &VclCommTcp_RS_ChangementGenreRefuse_DDD});
}
