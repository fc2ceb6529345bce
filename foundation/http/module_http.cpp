// Registration of the HTTP client: its resource strings.

#include "chaines_ressources.h"
#include "client_http.h"

// Hands TCatalogueChaines::Declarer, in one call, the address of each of the 21 resource strings
// that client_http.h declares, from the generic failure texts to the texts of the codes the client
// raises itself.
void EnregistrerModuleHttp() {
  TCatalogueChaines::Declarer(
      {&ClientHttp_RS_EchecRequete, &ClientHttp_RS_EchecRequeteCode, &ClientHttp_RS_EnteteInvalide,
       &ClientHttp_RS_ProxyIntrouvable, &ClientHttp_RS_CertificatSansCle, &ClientHttp_RS_CleInaccessible,
       &ClientHttp_RS_ErreurNonPrecisee, &ClientHttp_RS_DelaiDepasse, &ClientHttp_RS_ErreurInterne,
       &ClientHttp_RS_UrlInvalide, &ClientHttp_RS_ProtocoleNonReconnu, &ClientHttp_RS_NomNonResolu,
       &ClientHttp_RS_IdentifiantsNonChiffres, &ClientHttp_RS_OperationAnnulee, &ClientHttp_RS_EtatIncorrect,
       &ClientHttp_RS_ConnexionImpossible, &ClientHttp_RS_ConnexionInterrompue, &ClientHttp_RS_ReponseInvalide,
       &ClientHttp_RS_RedirectionRefusee, &ClientHttp_RS_Securite, &ClientHttp_RS_ReponseTropGrande});
}
