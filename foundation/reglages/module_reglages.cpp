// Registration of this area: its resource strings and registries.
#include "chaines_ressources.h"
#include "options_wrapper.h"
#include "proprietes.h"
#include "sauvegardeur_xml.h"

// Declares to the string catalogue every resource string of this area's properties, XML saver and
// options wrapper. These are the identifiers that the Format(LireChaine(...)) calls in this area
// use to build their messages.
void EnregistrerModuleReglages() {
  TCatalogueChaines::Declarer({
      &SProprieteTypeMismatch,
      &SProprieteNonTrouvee,
      &SProprieteSeparateur,
      &SProprietePathLecture,
      &SProprietePathEcriture,
      &SProprieteIndex,
      &SProprieteDoublon,
      &SSauvegardeurTagInconnu,
      &SSauvegardeurHexaInvalide,
      &SSauvegardeurTexteNonXML,
      &SSauvegardeurTropProfond,
      &SSauvegardeurEntierInvalide,
      &SSauvegardeurReelInvalide,
      &SSauvegardeurBooleenInvalide,
      &SOptionsQuestionLecture,
      &SOptionsModification,
      &SOptionsFichierMisDeCote,
      &SOptionsFichierNonRenomme,
      &SOptionsFichierIllisible,
      &SOptionsNonConfirme,
      &SOptionsIgnorees,
      &SOptionsInconnues,
      &SOptionsEchecEnregistrement,
      &SOptionsFichierTropGrand,
      &SOptionsEnumerationHorsLimites,
  });
}
