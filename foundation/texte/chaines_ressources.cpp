/*
 * Resolves resource strings by first asking a process-wide translation hook and otherwise using
 * the compiled French text. Registers declared strings in a catalogue that numbers them downward
 * from 65535 in declaration order. The hook and the catalogue are function-local statics, so each
 * is built on first use. Lookups by (module, identifier) go through the key map to a number, then
 * through the ordered list back to the string.
 */
#include "chaines_ressources.h"

#include <QHash>
#include <QPair>

namespace {

TypeTraductionChaine& Traduction() {
  static TypeTraductionChaine traduction;
  return traduction;
}

struct TypeCatalogue {
  // ParCle and Ordre are kept in step: a key is inserted only together with its push onto Ordre.
  QHash<QPair<QString, QString>, uint16_t> ParCle;  // (module, identifier) -> number
  std::vector<const TypeChaineRessource*> Ordre;    // Ordre[i] has number 65535 - i
};
TypeCatalogue& Catalogue() {
  static TypeCatalogue catalogue;
  return catalogue;
}

constexpr uint16_t PremierNumero = 65535;

}  // namespace

QString LireChaine(const TypeChaineRessource& AChaine) {
  // An empty std::function tests false, so without a hook the French text is used, and a hook
  // answering nullopt falls back to it as well.
  if (const TypeTraductionChaine& t = Traduction()) {
    if (std::optional<QString> traduit = t(QString::fromUtf8(AChaine.Module), QString::fromUtf8(AChaine.Identifiant)))
      return *traduit;
  }
  return QString::fromUtf8(AChaine.Texte);
}

const TypeChaineRessource& FormeNombre(const TypeChaineNombre& AChaine, int64_t ANombre) {
  // Counts from -1 to 1 take the singular: 0 and 1 give Singulier, while 2 and -2 give Pluriel.
  return ANombre >= -1 && ANombre <= 1 ? AChaine.Singulier : AChaine.Pluriel;
}

QString LireChaine(const TypeChaineNombre& AChaine, int64_t ANombre) { return LireChaine(FormeNombre(AChaine, ANombre)); }

void DefinirTraduction(TypeTraductionChaine ATraduction) { Traduction() = std::move(ATraduction); }

void TCatalogueChaines::Declarer(std::initializer_list<const TypeChaineRessource*> AChaines) {
  TypeCatalogue& c = Catalogue();
  for (const TypeChaineRessource* chaine : AChaines) {
    const QPair<QString, QString> cle{QString::fromUtf8(chaine->Module), QString::fromUtf8(chaine->Identifiant)};
    // A duplicate key is skipped, so the first declaration keeps its number and its text.
    if (c.ParCle.contains(cle)) continue;
    // Numbers run out below 1; a string beyond them stays compiled only.
    if (c.Ordre.size() >= PremierNumero) continue;
    // The number is 65535 minus the current size. For example, the third string declared (size 2)
    // gets 65533.
    c.ParCle.insert(cle, uint16_t(PremierNumero - c.Ordre.size()));
    c.Ordre.push_back(chaine);
  }
}

void TCatalogueChaines::Declarer(std::initializer_list<const TypeChaineNombre*> AChaines) {
  // Each counted text goes through the single-string overload, so its two forms get consecutive
  // numbers, singular first.
  for (const TypeChaineNombre* chaine : AChaines) Declarer({&chaine->Singulier, &chaine->Pluriel});
}

const TypeChaineRessource* TCatalogueChaines::Chercher(const QString& AModule, const QString& AIdentifiant) {
  return ChercherParNumero(NumeroRessource(AModule, AIdentifiant));
}

// Returns a copy of the ordered list.
std::vector<const TypeChaineRessource*> TCatalogueChaines::Toutes() { return Catalogue().Ordre; }

uint16_t TCatalogueChaines::NumeroRessource(const QString& AModule, const QString& AIdentifiant) {
  return Catalogue().ParCle.value({AModule, AIdentifiant}, 0);
}

const TypeChaineRessource* TCatalogueChaines::ChercherParNumero(uint16_t ANumero) {
  const TypeCatalogue& c = Catalogue();
  // 0 is the answer for an undeclared string, so it never names one.
  if (ANumero == 0) return nullptr;
  // Inverts the numbering: 65535 gives index 0, and a number below the lowest assigned falls past
  // the end and gives nullptr.
  const std::size_t rang = std::size_t(PremierNumero - ANumero);
  return rang < c.Ordre.size() ? c.Ordre[rang] : nullptr;
}

QString TCatalogueChaines::NomRessource(const TypeChaineRessource& AChaine) {
  const QString prefixe = QString::fromUtf8(AChaine.Module) + QStringLiteral("_RS_");
  const QString identifiant = QString::fromUtf8(AChaine.Identifiant);
  // For module "Classes", identifier "SDuplicateItem" gives "Classes_RS_SDuplicateItem", while
  // "Classes_RS_X" is kept as is.
  return identifiant.startsWith(prefixe) ? identifiant : prefixe + identifiant;
}
