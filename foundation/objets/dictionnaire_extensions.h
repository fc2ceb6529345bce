#pragma once
// The service locator: one process-wide dictionary from an interface identifier to an interface.
// Used from the main thread only.

#include "classe_finalisable.h"
#include "interface.h"

#include <initializer_list>
#include <unordered_map>
#include <vector>

// The store: every registered interface is held by a counted reference.
class TDictionnaireExtensions {
 public:
  std::unordered_map<TGUID, TRef<IInterface>> FExtensions;
};

class TSingletonDictionnaireExtensions : public TClasseFinalisable {
 public:
  // Adds the pair; a GUID already present raises EListError "Doublons non autorisés" and changes
  // nothing.
  static void AjouterExtension(const TGUID& AGUID, const TRef<IInterface>& AExtension);
  // Adds the interface under each GUID in order, stopping at the first duplicate with the same
  // error (the GUIDs before it stay registered).
  static void AjouterExtension(std::initializer_list<TGUID> AGUIDs, const TRef<IInterface>& AExtension);
  static void AjouterExtension(const std::vector<TGUID>& AGUIDs, const TRef<IInterface>& AExtension);
  // The registered interface, or nil.
  static TRef<IInterface> GetExtension(const TGUID& AGUID);
  // Removes the GUID and every other GUID registered with the identical interface reference.
  static void SupprimerExtension(const TGUID& AGUID);
  static void ViderExtensions();
  static std::size_t NombreExtensions();

  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TSingletonDictionnaireExtensions", &Finaliser};

 private:
  static TDictionnaireExtensions& Dictionnaire();
};

// The accessor of a shared service: nil when the service is not registered; when the registered
// object does not implement the interface, EIntfCastError.
template <class I>
TRef<I> GetService() {
  TRef<IInterface> extension = TSingletonDictionnaireExtensions::GetExtension(I::IID);
  return As<I>(extension);
}
