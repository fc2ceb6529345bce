// Registration of this folder's classes and resource strings.

#include "chaines_ressources.h"
#include "chiffrement_aes.h"
#include "journal_par_source.h"

// Each of these is defined with its unit; they are declared here only so that this function can
// call them.
void EnregistrerAdressesIP();
void EnregistrerTrames();
void EnregistrerCommunicationIp();
void EnregistrerPairs();
void EnregistrerInterlocuteursReseau();
void EnregistrerCommunicationTcp();
void EnregistrerCommunicationTcpServeur();
void EnregistrerCommunicationUdp();

void EnregistrerModuleTransport() {
  // The journal's counted string goes in as its two forms, so that both the singular and the
  // plural text are declared.
  TCatalogueChaines::Declarer({&Chiffrement_RS_EchecChiffrement_DS, &Chiffrement_RS_EchecChiffrement,
                               &JournalParSource_RS_NonJournalises_D.Singulier,
                               &JournalParSource_RS_NonJournalises_D.Pluriel});
  // The folder's own strings come first, then each unit's registration in turn.
  EnregistrerAdressesIP();
  EnregistrerTrames();
  EnregistrerCommunicationIp();
  EnregistrerPairs();
  EnregistrerInterlocuteursReseau();
  EnregistrerCommunicationTcp();
  EnregistrerCommunicationTcpServeur();
  EnregistrerCommunicationUdp();
}
