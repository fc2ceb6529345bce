/*
 * Linear searches and removals for the object and interface lists: removing from an owning object
 * list frees the object, while Extract hands it back unfreed.
 */
#include "liste_objets.h"

#include <algorithm>

int TObjectList::IndexOf(TObject* AObjet) const {
  auto it = std::find(FElements.begin(), FElements.end(), AObjet);
  return it == FElements.end() ? -1 : int(it - FElements.begin());
}

// Answers the former position, or -1 when absent; the object is deleted only after it has left the
// vector.
int TObjectList::Remove(TObject* AObjet) {
  const int i = IndexOf(AObjet);
  if (i >= 0) {
    FElements.erase(FElements.begin() + i);
    if (FOwnsObjects) delete AObjet;
  }
  return i;
}

TObject* TObjectList::Extract(TObject* AObjet) {
  const int i = IndexOf(AObjet);
  if (i < 0) return nullptr;
  FElements.erase(FElements.begin() + i);
  return AObjet;
}

// The elements are swapped out first, so the list is already empty while its objects are being
// deleted.
void TObjectList::Clear() {
  std::vector<TObject*> anciens;
  anciens.swap(FElements);
  if (FOwnsObjects)
    for (TObject* o : anciens) delete o;
}

int TInterfaceList::IndexOf(IInterface* AElement) const {
  for (std::size_t i = 0; i < FElements.size(); ++i)
    if (FElements[i].get() == AElement) return int(i);
  return -1;
}

// Only takes the counted reference out of the vector; answers its former position, or -1 when
// absent.
int TInterfaceList::Remove(IInterface* AElement) {
  const int i = IndexOf(AElement);
  if (i >= 0) FElements.erase(FElements.begin() + i);
  return i;
}
