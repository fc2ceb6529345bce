#include "association.h"

TAssociationStringObject::~TAssociationStringObject() {
  // Emptied here, while LibererValeur is still this class's.
  Vider();
}

void TAssociationStringObject::LibererValeur(TObject*& AValeur) {
  TObject* objet = AValeur;
  AValeur = nullptr;
  if (!objet) return;
  if (auto* compte = dynamic_cast<TObjetInterfacable*>(objet)) compte->Liberer();
  else delete objet;
}
