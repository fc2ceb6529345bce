#pragma once
// The runtime's general-purpose lists: objects (owned or not) and counted interfaces.

#include "interface.h"
#include "objet.h"

#include <vector>

class TObjectList : public TObject {
 public:
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool AValeur) { FOwnsObjects = AValeur; }
  int Add(TObject* AObjet) {
    FElements.push_back(AObjet);
    return int(FElements.size()) - 1;
  }
  // Removes the first occurrence; frees it when the list owns its objects.
  int Remove(TObject* AObjet);
  // Takes the first occurrence out without freeing it.
  TObject* Extract(TObject* AObjet);
  int IndexOf(TObject* AObjet) const;
  void Clear();
  int Count() const { return int(FElements.size()); }
  TObject* operator[](int i) const { return FElements.at(std::size_t(i)); }
  const std::vector<TObject*>& Elements() const { return FElements; }

 private:
  std::vector<TObject*> FElements;
  bool FOwnsObjects;
};

class TInterfaceList : public TObject {
 public:
  int Add(const TRef<IInterface>& AElement) {
    FElements.push_back(AElement);
    return int(FElements.size()) - 1;
  }
  int Remove(IInterface* AElement);
  int IndexOf(IInterface* AElement) const;
  void Clear() { FElements.clear(); }
  int Count() const { return int(FElements.size()); }
  const TRef<IInterface>& operator[](int i) const { return FElements.at(std::size_t(i)); }

 private:
  std::vector<TRef<IInterface>> FElements;
};
