#include "chaines_ressources.h"

#include <QHash>
#include <QPair>

namespace {
TypeTraductionChaine& Traduction() {
  static TypeTraductionChaine traduction;
  return traduction;
}
QHash<QPair<QString, QString>, const TypeChaineRessource*>& Catalogue() {
  static QHash<QPair<QString, QString>, const TypeChaineRessource*> catalogue;
  return catalogue;
}
}  // namespace

QString LireChaine(const TypeChaineRessource& AChaine) {
  if (const TypeTraductionChaine& t = Traduction()) {
    if (std::optional<QString> traduit = t(QString::fromUtf8(AChaine.Module), QString::fromUtf8(AChaine.Identifiant)))
      return *traduit;
  }
  return QString::fromUtf8(AChaine.Texte);
}

void DefinirTraduction(TypeTraductionChaine ATraduction) { Traduction() = std::move(ATraduction); }

void TCatalogueChaines::Declarer(std::initializer_list<const TypeChaineRessource*> AChaines) {
  for (const TypeChaineRessource* c : AChaines)
    Catalogue().insert({QString::fromUtf8(c->Module), QString::fromUtf8(c->Identifiant)}, c);
}

const TypeChaineRessource* TCatalogueChaines::Chercher(const QString& AModule, const QString& AIdentifiant) {
  return Catalogue().value({AModule, AIdentifiant}, nullptr);
}

std::vector<const TypeChaineRessource*> TCatalogueChaines::Toutes() {
  std::vector<const TypeChaineRessource*> toutes;
  for (const TypeChaineRessource* c : std::as_const(Catalogue())) toutes.push_back(c);
  return toutes;
}
