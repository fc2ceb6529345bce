// Registration of the invocable services and their generic proxies: texts and readable classes.

#include "chaines_ressources.h"
#include "proxy_generique.h"

void EnregistrerServicesInvocables() {
  TCatalogueChaines::Declarer({&SIndiceMethodeInvalide_D, &SServiceSansCible_S, &SParametresIllisibles_SSS,
                               &SResultatsIllisibles_SSS, &SParametreSansSerialisateur_SS, &SDeclarationInvalide_SS,
                               &SAppelEchoue_SX, &SNombreLuInvalide_D});
  DeclarerClassesProxiesGeneriques();
}
