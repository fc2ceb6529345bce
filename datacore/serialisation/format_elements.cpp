/*
 * Sends an object to its element-by-element interface when it has one, and otherwise to its
 * complete form. In both cases it passes this format, so the object can tell which format called
 * it. An object that answers neither interface is left untouched.
 */
#include "format_elements.h"

const TDescripteurClasse ClasseTFSElements{"TFSElements", &ClasseTFSComplet, nullptr, nullptr, nullptr};

TClasse TFSElements::ClasseFormat() const { return &ClasseTFSElements; }

TypeClasseFormatSerialisation TFSElements::Classe() {
  // A function-local static, so every caller shares one instance for the life of the program.
  static const TFSElements instance;
  return &instance;
}

void TFSElements::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (const TRef<IFSElements> elements = Supports<IFSElements>(AObjet)) {
    elements->SerialiserElements(AFormatter, this);
    return;
  }
  if (const TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet)) complet->Serialiser(AFormatter, this);
}

void TFSElements::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (const TRef<IFSElements> elements = Supports<IFSElements>(AObjet)) {
    elements->DeserialiserElements(AFormatter, this);
    return;
  }
  if (const TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet)) complet->Deserialiser(AFormatter, this);
}
