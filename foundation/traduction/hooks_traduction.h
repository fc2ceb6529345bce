#pragma once
// The routing of the program's text loaders to the translation dictionary. Resource strings are
// read through LireChaine; once a language module is loaded at start, LireChaine is routed to the
// dictionary by resource number, so that every resource string comes out in the module's language
// without its callers changing. No code is patched. Strings looked up by number alone and
// formatted by number have their own loaders below.

#include "format.h"
#include "modules_ressources.h"

#include <QString>

#include <cstdint>
#include <optional>

// What the start-up did.
enum class TypeEtatTraduction : uint8_t {
  ET_NonInitialise = 0,  // the start-up has not run
  ET_Route = 2,          // a language module was loaded and the loaders routed to the dictionary
  ET_SansModule = 5,     // no language module was found: texts stay the compiled ones
};
TypeEtatTraduction EtatTraduction();

// Loads the module of the default locale (Config.lng's "Defaut" line) and, when one loads, routes
// LireChaine to the dictionary. Runs once; later calls do nothing. Never raises.
void InitialiserTraduction();

// Routes LireChaine to the dictionary (AActif) or back to the compiled texts.
void RouterChainesRessources(bool AActif);

// Loads the module of the default locale, then the handle of the loaded module whose file is
// ANomFichier; 0 when none or on failure.
TypeHandleModule ChargerModuleRessourcesParDefaut(const QString& ANomFichier);

// The compiled text of a string by its resource number, at most 1024 characters; "" when no
// module holds the number.
QString ChargerChaineParNumero(uint16_t ANumero);
// The same, formatted with the arguments.
template <class... A>
QString ChargerChaineParNumeroFormatee(uint16_t ANumero, const A&... AArguments) {
  return Format(ChargerChaineParNumero(ANumero), AArguments...);
}
