/*
 * Provides the three serialisation formats used for commands. Each has a class descriptor and a
 * single shared instance. TFSFichierCommandes chooses how to handle an object from the interfaces
 * the object supports. The two older formats raise an error when asked to write. When reading,
 * each older format first tries its own interface and otherwise falls back to reading as
 * TFSFichierCommandes. The two older descriptors name ClasseTFSFichierCommandes as their parent,
 * and it names ClasseTFSComplet, matching the C++ inheritance.
 */
#include "formats_commandes.h"

#include "objet_serialisable.h"

const TDescripteurClasse ClasseTFSFichierCommandes{"TFSFichierCommandes", &ClasseTFSComplet, nullptr, nullptr,
                                                   nullptr};
const TDescripteurClasse ClasseTFSFichierCommandesPlusFormat{"TFSFichierCommandesPlusFormat",
                                                             &ClasseTFSFichierCommandes, nullptr, nullptr, nullptr};
const TDescripteurClasse ClasseTFSFichierCommandesAvantArticleNetXiSerialise{
    "TFSFichierCommandesAvantArticleNetXiSerialise", &ClasseTFSFichierCommandes, nullptr, nullptr, nullptr};

namespace {
// Both older formats share this helper for their refused writes. Because it is [[noreturn]], their
// Serialiser bodies need no code after the call.
[[noreturn]] void RefuserAncienFormat() {
  throw Exception(LireChaine(FSFichierCommandes_RS_PasDeCompatibiliteDescendante));
}
}  // namespace

// The function-local static is built once, on the first call. The returned pointer stays valid for
// the rest of the program, and every caller shares that one format object.
TypeClasseFormatSerialisation TFSFichierCommandes::Classe() {
  static const TFSFichierCommandes instance;
  return &instance;
}

TClasse TFSFichierCommandes::ClasseFormat() const { return &ClasseTFSFichierCommandes; }

void TFSFichierCommandes::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  // Serialiser and Deserialiser test the interfaces in the same order. An object offering both is
  // therefore handled through its command form, and an object offering neither is skipped with
  // nothing written and no error.
  if (TRef<IFSFichierCommandes> commande = Supports<IFSFichierCommandes>(AObjet))
    commande->SerialiserCommande(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Serialiser(AFormatter, this);
}

// Uses the same order as Serialiser, so reading takes the branch that wrote the object.
void TFSFichierCommandes::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSFichierCommandes> commande = Supports<IFSFichierCommandes>(AObjet))
    commande->DeserialiserCommande(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Deserialiser(AFormatter, this);
}

// Same single shared instance pattern as TFSFichierCommandes::Classe.
TypeClasseFormatSerialisation TFSFichierCommandesPlusFormat::Classe() {
  static const TFSFichierCommandesPlusFormat instance;
  return &instance;
}

TClasse TFSFichierCommandesPlusFormat::ClasseFormat() const { return &ClasseTFSFichierCommandesPlusFormat; }

void TFSFichierCommandesPlusFormat::Serialiser(IInterface*, IFormatter*) const { RefuserAncienFormat(); }

// The object's own older-layout reader wins. Without it, the object is read as the current format,
// which may itself fall back to IFSComplet.
void TFSFichierCommandesPlusFormat::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSFichierCommandesPlusFormat> commande = Supports<IFSFichierCommandesPlusFormat>(AObjet))
    commande->DeserialiserCommandePlusFormat(AFormatter, this);
  else
    TFSFichierCommandes::Deserialiser(AObjet, AFormatter);
}

TypeClasseFormatSerialisation TFSFichierCommandesAvantArticleNetXiSerialise::Classe() {
  static const TFSFichierCommandesAvantArticleNetXiSerialise instance;
  return &instance;
}

TClasse TFSFichierCommandesAvantArticleNetXiSerialise::ClasseFormat() const {
  return &ClasseTFSFichierCommandesAvantArticleNetXiSerialise;
}

void TFSFichierCommandesAvantArticleNetXiSerialise::Serialiser(IInterface*, IFormatter*) const {
  RefuserAncienFormat();
}

// Same pattern as the other older format: its own interface first, then the current format's
// reading.
void TFSFichierCommandesAvantArticleNetXiSerialise::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSFichierCommandesAvantArticleNetXiSerialise> commande =
          Supports<IFSFichierCommandesAvantArticleNetXiSerialise>(AObjet))
    commande->DeserialiserCommandeAvantArticleNetXiSerialise(AFormatter, this);
  else
    TFSFichierCommandes::Deserialiser(AObjet, AFormatter);
}
