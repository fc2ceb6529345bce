// Registration of the text area: the texts of the character-entity tables (the other helpers'
// texts are the runtime's own, declared with the foundation's).

#include "chaines_ressources.h"
#include "entites_sgml.h"

void EnregistrerModuleTextes() {
  TCatalogueChaines::Declarer(
      {&EntitesSgml_RS_EntiteNonTerminee, &EntitesSgml_RS_EntiteInvalide, &EntitesSgml_RS_EntiteInconnue});
}
