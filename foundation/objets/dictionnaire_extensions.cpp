/*
 * Implements the service locator over a lazily created global dictionary. The first access
 * allocates it and registers Finaliser, so the dictionary and every interface it holds are
 * released at shutdown. After finalisation, a new access builds a fresh dictionary and registers
 * it again. Additions refuse duplicate GUIDs, and lookups answer nil when a GUID is absent.
 */
#include "dictionnaire_extensions.h"

#include "chaines_ressources.h"

namespace {
TDictionnaireExtensions* GDictionnaire = nullptr;
}

TDictionnaireExtensions& TSingletonDictionnaireExtensions::Dictionnaire() {
  if (!GDictionnaire) {
    GDictionnaire = new TDictionnaireExtensions;
    InscrireFinalisation(Classe);
  }
  return *GDictionnaire;
}

void TSingletonDictionnaireExtensions::Finaliser() {
  TDictionnaireExtensions* d = GDictionnaire;
  GDictionnaire = nullptr;
  delete d;  // releases every interface still registered
}

void TSingletonDictionnaireExtensions::AjouterExtension(const TGUID& AGUID, const TRef<IInterface>& AExtension) {
  auto& extensions = Dictionnaire().FExtensions;
  if (extensions.contains(AGUID)) throw EListError(LireChaine(SDuplicateItem));
  extensions.emplace(AGUID, AExtension);
}

void TSingletonDictionnaireExtensions::AjouterExtension(std::initializer_list<TGUID> AGUIDs,
                                                        const TRef<IInterface>& AExtension) {
  for (const TGUID& g : AGUIDs) AjouterExtension(g, AExtension);
}

void TSingletonDictionnaireExtensions::AjouterExtension(const std::vector<TGUID>& AGUIDs,
                                                        const TRef<IInterface>& AExtension) {
  for (const TGUID& g : AGUIDs) AjouterExtension(g, AExtension);
}

TRef<IInterface> TSingletonDictionnaireExtensions::GetExtension(const TGUID& AGUID) {
  auto& extensions = Dictionnaire().FExtensions;
  auto it = extensions.find(AGUID);
  return it == extensions.end() ? TRef<IInterface>() : it->second;
}

void TSingletonDictionnaireExtensions::SupprimerExtension(const TGUID& AGUID) {
  auto& extensions = Dictionnaire().FExtensions;
  auto it = extensions.find(AGUID);
  if (it == extensions.end()) return;
  // Keep the reference alive until every pair holding it is gone.
  TRef<IInterface> reference = it->second;
  extensions.erase(it);
  // Example: an interface registered under G1 and G2. Removing G1 finds G2 by comparing raw
  // pointers and erases it too, so the interface leaves the locator entirely.
  std::vector<TGUID> memes;
  for (const auto& [guid, extension] : extensions)
    if (extension.get() == reference.get()) memes.push_back(guid);
  // The GUIDs are collected first and erased afterwards, since erasing inside the range loop would
  // invalidate its iterator.
  for (const TGUID& g : memes) extensions.erase(g);
}

void TSingletonDictionnaireExtensions::ViderExtensions() {
  // Moved out first so that a service released here may still use the locator.
  auto anciennes = std::move(Dictionnaire().FExtensions);
  // The moved-from map is cleared so it is empty in a known state before the next line releases
  // the services.
  Dictionnaire().FExtensions.clear();
  anciennes.clear();
}

std::size_t TSingletonDictionnaireExtensions::NombreExtensions() { return Dictionnaire().FExtensions.size(); }
