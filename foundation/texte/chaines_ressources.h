#pragma once
// Resource strings: every user-visible text is declared once as (module, identifier, French text)
// and read through LireChaine, which asks the installed translation first. The translation
// dictionary plugs in with DefinirTraduction without any caller changing.
//
// The catalogue is the program's list of compiled strings: each declared string gets a resource
// number, 65535 for the first one declared, then downward, and a name, module + "_RS_" + identifier
// (an identifier that already starts with that prefix is the name itself).

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TypeChaineRessource {
  const char* Module;       // the unit that owns the string ("Classes", "ServiceControlManager")
  const char* Identifiant;  // its name, the key of every translation ("SDuplicateItem")
  const char* Texte;        // the French text, UTF-8
};

// Declares a resource string constant.
#define ORB_CHAINE_RESSOURCE(Nom, Module, Identifiant, Texte) \
  inline constexpr TypeChaineRessource Nom { Module, Identifiant, Texte }

// The text of a resource string in the current language.
QString LireChaine(const TypeChaineRessource& AChaine);

// A counted text: one resource string for none or one, another for more, chosen by the count. In
// French 0 and 1 take the singular ("0 ligne importée", "1 utilisateur importé", "2 lignes
// importées"). The singular is known to translations under the plural's identifier followed by
// "_Un"; both are declared in the catalogue, the singular first.
struct TypeChaineNombre {
  TypeChaineRessource Singulier;
  TypeChaineRessource Pluriel;
};

#define ORB_CHAINE_NOMBRE(Nom, Module, Identifiant, Singulier, Pluriel) \
  inline constexpr TypeChaineNombre Nom { {Module, Identifiant "_Un", Singulier}, {Module, Identifiant, Pluriel} }

// The form that goes with ANombre, and its text in the current language.
const TypeChaineRessource& FormeNombre(const TypeChaineNombre& AChaine, int64_t ANombre);
QString LireChaine(const TypeChaineNombre& AChaine, int64_t ANombre);

// The translation hook: answers the translated text, or nullopt to keep the French one.
using TypeTraductionChaine = std::function<std::optional<QString>(const QString& AModule, const QString& AIdentifiant)>;
void DefinirTraduction(TypeTraductionChaine ATraduction);

// The catalogue of declared strings, filled by each module's registration, for listing and
// for translation tools.
class TCatalogueChaines {
 public:
  // Declares strings in order; a (module, identifier) already declared keeps its first declaration.
  // Declarations happen at registration, before other threads read the catalogue.
  static void Declarer(std::initializer_list<const TypeChaineRessource*> AChaines);
  // Counted texts: each one's singular, then its plural.
  static void Declarer(std::initializer_list<const TypeChaineNombre*> AChaines);
  static const TypeChaineRessource* Chercher(const QString& AModule, const QString& AIdentifiant);
  // Every declared string, in declaration order.
  static std::vector<const TypeChaineRessource*> Toutes();
  // The resource number of a declared string; 0 for one not declared.
  static uint16_t NumeroRessource(const QString& AModule, const QString& AIdentifiant);
  static const TypeChaineRessource* ChercherParNumero(uint16_t ANumero);
  // The name under which translations know the string.
  static QString NomRessource(const TypeChaineRessource& AChaine);
};

// The runtime's own strings used by the foundation.
ORB_CHAINE_RESSOURCE(SDuplicateItem, "Classes", "SDuplicateItem", "Doublons non autorisés");
ORB_CHAINE_RESSOURCE(SUnbalancedOperation, "Classes", "SUnbalancedOperation",
                     "Opération en file d'attente ou pile déséquilibrée");
ORB_CHAINE_RESSOURCE(SListIndexError, "Classes", "SListIndexError", "Index de liste hors limites (%d)");
ORB_CHAINE_RESSOURCE(SInvalidCast, "SysConst", "SInvalidCast", "Transtypage de classe incorrect");
ORB_CHAINE_RESSOURCE(SRangeError, "SysConst", "SRangeError", "Erreur de vérification d'étendue");
ORB_CHAINE_RESSOURCE(SIntfCastError, "SysConst", "SIntfCastError", "Interface non supportée");
ORB_CHAINE_RESSOURCE(SInvalidFormat, "SysConst", "SInvalidFormat",
                     "Format '%s' invalide ou incompatible avec l'argument");
ORB_CHAINE_RESSOURCE(SArgumentMissing, "SysConst", "SArgumentMissing", "Aucun argument pour le format '%s'");
ORB_CHAINE_RESSOURCE(SOperationAborted, "SysConst", "SOperationAborted", "Opération abandonnée");
ORB_CHAINE_RESSOURCE(SOutOfMemory, "SysConst", "SOutOfMemory", "Mémoire insuffisante");
ORB_CHAINE_RESSOURCE(SAbstractError, "SysConst", "SAbstractError", "Erreur abstraite");
ORB_CHAINE_RESSOURCE(SDivByZero, "SysConst", "SDivByZero", "Division par zéro");
ORB_CHAINE_RESSOURCE(SIntOverflow, "SysConst", "SIntOverflow", "Débordement d'entier");
ORB_CHAINE_RESSOURCE(SInvalidOp, "SysConst", "SInvalidOp", "Opération en virgule flottante incorrecte");
ORB_CHAINE_RESSOURCE(SZeroDivide, "SysConst", "SZeroDivide", "Division en virgule flottante par zéro");
ORB_CHAINE_RESSOURCE(SOverflow, "SysConst", "SOverflow", "Débordement de virgule flottante");
ORB_CHAINE_RESSOURCE(SUnderflow, "SysConst", "SUnderflow", "Dépassement inférieur de virgule flottante");
ORB_CHAINE_RESSOURCE(SResNotFound, "RTLConsts", "SResNotFound", "Ressource %s introuvable");
ORB_CHAINE_RESSOURCE(SReadError, "RTLConsts", "SReadError", "Erreur de lecture du flux");
ORB_CHAINE_RESSOURCE(SWriteError, "RTLConsts", "SWriteError", "Erreur d'écriture dans le flux");
ORB_CHAINE_RESSOURCE(SFOpenErrorEx, "RTLConsts", "SFOpenErrorEx", "Impossible d'ouvrir le fichier \"%s\". %s");
ORB_CHAINE_RESSOURCE(SFCreateErrorEx, "RTLConsts", "SFCreateErrorEx", "Impossible de créer le fichier \"%s\". %s");
