#pragma once
// Serialisable arrays: a growable array of values of one type that carries its own settings
// (growth step, whether it frees its elements, whether it is sorted and must stay so, whether
// duplicates are accepted, the comparison used), writes and reads itself through any formatter,
// traces itself, and links its class's meta information with its element type's both ways.
//
// TCustomArray holds the settings and the algorithms that do not depend on the element type;
// TArrayClasse<T> implements the element operations through the value methods TMethodes<T>;
// TArrayOfString is the array of strings (compared without case).
//
// Positions out of range never raise: getters answer the empty value, setters and removals do
// nothing. A stream is outside input: its capacity, count and growth step are checked before
// anything is allocated for them.

#include "formatteur.h"
#include "meta_info.h"
#include "methodes_valeurs.h"
#include "objet_serialisable.h"
#include "trace.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TCustomArray;
class TCustomParametre;
template <class T>
class TParametreValeur;

// ----------------------------------------------------------------------------------------------
// Interfaces of the factories and of the meta-information links

// Makes arrays of one class with a given capacity and growth step.
class IInstanciateurArray : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{B9AD983F-083C-4B52-9A4A-45B3A69D1595}");
  // A new array, owned by the caller (not freed at zero).
  virtual TCustomArray* InstancierArray(int32_t ATaille, int32_t AIncrementTaille) = 0;

 protected:
  ~IInstanciateurArray() = default;
};

// On an array class's meta information: the meta information of its element type.
class IAvecMetaInfoTypeElements : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{34FF173C-9476-45CB-9B80-4FC4BFC1BC8F}");
  virtual TRef<IMetaInfo> GetMetaInfoTypeElements() = 0;
  virtual void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) = 0;

 protected:
  ~IAvecMetaInfoTypeElements() = default;
};

// On an element type's meta information: the meta information of the array class made of it.
class IAvecClasseArray : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{E00FA0F8-A1A0-4D1A-BE95-3F803C92F015}");
  virtual TRef<IMetaInfoClasse> GetMetaInfoClasseArray() = 0;
  virtual void SetMetaInfoClasseArray(IMetaInfoClasse* AMetaInfo) = 0;
  // Told of another array class of the same element type; does nothing here.
  virtual void RecenserClasseArray(TClasse AClasseArray) = 0;

 protected:
  ~IAvecClasseArray() = default;
};

// ----------------------------------------------------------------------------------------------
// The array base

class TCustomArray : public TObjetSerialisable, public ITracable {
  ORB_INTERFACES(TObjetSerialisable, ITracable)
 public:
  // Growth step of the arrays the factories make.
  static constexpr int32_t IncrementTailleParDefaut = 100;
  // On reading, places reserved beyond the count that a stream may ask for: a capacity further
  // above the count is refused as corrupt.
  static constexpr int32_t ReserveLectureMaximale = 1 << 20;

  static const TDescripteurClasse DescripteurClasse;
  TClasse ClassType() const override { return &DescripteurClasse; }

  // The virtual constructor with a capacity and a growth step: an array of class AClasse (a
  // descendant of TCustomArray), owned by the caller unless ALibererAZero. Nil for another class.
  static TCustomArray* CreerArray(TClasse AClasse, int32_t ATaille, int32_t AIncrementTaille, bool ALibererAZero = false);

  // Settings.
  int32_t GetIncrementTaille() const { return FIncrementTaille; }
  // At least 1: a step below makes no room in a full storage.
  void SetIncrementTaille(int32_t AValeur) { FIncrementTaille = AValeur < 1 ? 1 : AValeur; }
  bool GetLibererElements() const { return FLibererElements; }
  void SetLibererElements(bool AValeur) { FLibererElements = AValeur; }
  bool GetTrie() const { return FTrie; }
  int32_t GetModeComparaison() const { return FModeComparaison; }
  void SetModeComparaison(int32_t AValeur) { FModeComparaison = AValeur; }
  // Not owned by the array (except one the array read itself from a stream, see Deserialiser).
  TObject* GetParamComparaison() const { return FParamComparaison; }
  void SetParamComparaison(TObject* AValeur);
  bool GetToujoursTrie() const { return FToujoursTrie; }
  void SetToujoursTrie(bool AValeur) { FToujoursTrie = AValeur; }
  bool GetDoublonsAutorises() const { return FDoublonsAutorises; }
  void SetDoublonsAutorises(bool AValeur) { FDoublonsAutorises = AValeur; }

  // Element operations, implemented by the array of each element type.
  virtual int32_t GetNombreElements() const = 0;
  // Sets the count without touching the storage; a count below 0 or above the capacity is ignored.
  virtual void SetNombreElements(int32_t ANombre) = 0;
  virtual int32_t GetTaille() const = 0;
  // Sets the capacity when ATaille exceeds the count; otherwise nothing.
  virtual void SetTaille(int32_t ATaille) = 0;
  virtual void LibererElement(int32_t AIndice) = 0;
  virtual TypeResultatComparaison ComparerElements(int32_t AIndice1, int32_t AIndice2, TObject* AParam,
                                                   int32_t AMode) = 0;
  virtual QString TracerElement(int32_t AIndice, bool AComplet, TCustomTraceur* ATraceur) = 0;
  virtual void SerialiserElement(int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserElement(int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void Supprimer(int32_t AIndice) = 0;
  virtual bool EstElementNul(int32_t AIndice) = 0;
  // Copies the settings (the comparison parameter as a shared reference); the array of each
  // element type then copies the elements.
  virtual void Assigner(TCustomArray* ASource);
  // A new array of the same class, made with (0, 100), then assigned from this one; owned by the
  // caller.
  virtual TCustomArray* Cloner();
  // Each element of an array of the same element type, in order (another kind of array: nothing).
  virtual void AjouterTableau(TCustomArray* ATableau) = 0;
  virtual void RetirerTableau(TCustomArray* ATableau) = 0;
  // Exchanges two elements; nothing when a position is out of range, when they are equal, or when
  // the array must stay sorted.
  virtual void PermuterElements(int32_t AIndice1, int32_t AIndice2) = 0;
  // Moves element AIndice1 to AIndice2; nothing unless both are valid positions and the array may
  // change order.
  virtual void Deplacer(int32_t AIndice1, int32_t AIndice2) = 0;
  // The bridges with the typed parameter of the element type (TParametreString for strings); a
  // parameter of another value type raises EInvalidCast.
  virtual void LireElementParametre(int32_t AIndice, TCustomParametre* AParametre) = 0;
  virtual void EcrireElementParametre(int32_t AIndice, TCustomParametre* AParametre) = 0;
  virtual void InsererParametre(TCustomParametre* AParametre, int32_t AIndice) = 0;
  virtual int32_t AjouterParametre(TCustomParametre* AParametre) = 0;
  virtual int32_t RetirerParametre(TCustomParametre* AParametre, int32_t ANombre) = 0;
  virtual bool RechercherParametre(TCustomParametre* AParametre, int32_t AMode, bool AVersLaFin, int32_t ADebut,
                                   int32_t& APosition, TObject* AParam) = 0;
  // The element type's meta information.
  virtual TRef<IMetaInfo> DeclarerMetaInfoTypeElements() = 0;

  // Empties the array: each element released, the count set to 0; the capacity stays.
  void Vider();

  // The content: the settings, the count and the elements.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // ITracable (nothing when tracing is off; a nil tracer is the default tracer).
  bool GetTracageActif() override { return FTracageActif; }
  void SetTracageActif(bool AValeur) override { FTracageActif = AValeur; }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override;
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override;
  QString Tracer(int ADetail, TCustomTraceur* ATraceur) override;
  QString GetTexteTrace() override;

  // Class operations: the factories (TInstanciateurArray under IInstanciateur and
  // IInstanciateurArray), and the class meta information linked with the element type's
  // (AMetaInfoTypeElements gives the element type's meta information).
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasseArray(TClasse AClasse, TRef<IMetaInfo> (*AMetaInfoTypeElements)());

 protected:
  TCustomArray(bool ALibererAZero, int32_t AIncrementTaille);
  ~TCustomArray() override = default;

  // Storage without the sorted check (the sorted addition of Ajouter uses it): inserts AIndice
  // (0 to count), growing a full storage by the growth step. False when the storage cannot grow.
  virtual bool InsererPlace(int32_t AIndice) = 0;

  int32_t FIncrementTaille;
  bool FLibererElements = false;
  bool FTrie = true;
  int32_t FModeComparaison = 0;
  TObject* FParamComparaison = nullptr;
  bool FToujoursTrie = false;
  bool FDoublonsAutorises = true;
  bool FTracageActif = true;

 private:
  // Keeps alive a comparison parameter read from a stream (nobody else holds it); shared with
  // the copies made by Assigner.
  TRef<IInterface> FParamComparaisonLu;
};

// ----------------------------------------------------------------------------------------------
// The factory and the meta-information links

class TInstanciateurArray : public TCustomInstanciateur,
                            public IInstanciateurArray,
                            public IInstanciateurObjetSerialisable {
  ORB_INTERFACES(TCustomInstanciateur, IInstanciateurArray, IInstanciateurObjetSerialisable)
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  // An array made with (0, 100), owned by the caller.
  TObject* Instancier() override;
  TCustomArray* InstancierArray(int32_t ATaille, int32_t AIncrementTaille) override;
  // An array made with (0, 100) that frees itself at zero when asked (a reader of interfaces).
  TObject* InstancierSerialisable(bool ALibererAZero) override;

 protected:
  ~TInstanciateurArray() override = default;
};

// Holds, counted, the element type's meta information. When it dies, it clears the element
// type's link back when that link names its own array class.
class TAvecMetaInfoTypeElements : public TObjetInterfacable, public IAvecMetaInfoTypeElements {
  ORB_INTERFACES(TObjetInterfacable, IAvecMetaInfoTypeElements)
 public:
  TAvecMetaInfoTypeElements(IMetaInfo* AMetaInfoTypeElements, IMetaInfoClasse* AMetaInfoClasseArray);
  TRef<IMetaInfo> GetMetaInfoTypeElements() override { return FMetaInfoTypeElements; }
  void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) override { FMetaInfoTypeElements = AMetaInfo; }

 protected:
  ~TAvecMetaInfoTypeElements() override;

 private:
  TRef<IMetaInfo> FMetaInfoTypeElements;
  IMetaInfoClasse* FMetaInfoClasseArray;  // the owner, not counted
};

// Holds, not counted, the meta information of the array class of an element type.
class TAvecClasseArray : public TObjetInterfacable, public IAvecClasseArray {
  ORB_INTERFACES(TObjetInterfacable, IAvecClasseArray)
 public:
  explicit TAvecClasseArray(IMetaInfoClasse* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  TRef<IMetaInfoClasse> GetMetaInfoClasseArray() override { return FMetaInfo; }
  void SetMetaInfoClasseArray(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }
  void RecenserClasseArray(TClasse) override {}
  // The link as held, without counting (for the check of a dying array class).
  IMetaInfoClasse* MetaInfoClasseArray() const { return FMetaInfo; }

 protected:
  ~TAvecClasseArray() override = default;

 private:
  IMetaInfoClasse* FMetaInfo;
};

// ----------------------------------------------------------------------------------------------
// The array of one element type

template <class T>
class TArrayIterateur;

template <class T>
class TArrayClasse : public TCustomArray {
 public:
  using TMethodesElement = TMethodes<T>;
  using TTableauNatif = std::vector<T>;

  static const TDescripteurClasse DescripteurClasse;
  TClasse ClassType() const override { return &DescripteurClasse; }

  explicit TArrayClasse(bool ALibererAZero, int32_t ATaille = 0, int32_t AIncrementTaille = IncrementTailleParDefaut)
      : TCustomArray(ALibererAZero, AIncrementTaille) {
    TArrayClasse::SetTaille(ATaille);
  }

  int32_t GetNombreElements() const override { return FNombreElements; }
  void SetNombreElements(int32_t ANombre) override {
    if (ANombre >= 0 && ANombre <= GetTaille()) FNombreElements = ANombre;
  }
  int32_t GetTaille() const override { return int32_t(FElements.size()); }
  void SetTaille(int32_t ATaille) override {
    if (ATaille > FNombreElements) FElements.resize(std::size_t(ATaille));
  }
  void LibererElement(int32_t AIndice) override {
    if (Valide(AIndice)) TMethodesElement::Vider(FElements[std::size_t(AIndice)], FLibererElements);
  }
  TypeResultatComparaison ComparerElements(int32_t AIndice1, int32_t AIndice2, TObject* AParam,
                                           int32_t AMode) override {
    return TMethodesElement::Comparer(GetElement(AIndice1), GetElement(AIndice2), AMode, AParam);
  }
  QString TracerElement(int32_t AIndice, bool AComplet, TCustomTraceur* ATraceur) override {
    return TMethodesElement::Tracer(GetElement(AIndice), AComplet, ATraceur);
  }
  void SerialiserElement(int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TMethodesElement::Serialiser(AFormateur, GetElement(AIndice), AFormat);
  }
  void DeserialiserElement(int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    T valeur{};
    TMethodesElement::Deserialiser(AFormateur, valeur, AFormat);
    if (Valide(AIndice)) FElements[std::size_t(AIndice)] = std::move(valeur);
  }
  void Supprimer(int32_t AIndice) override {
    if (!Valide(AIndice)) return;
    LibererElement(AIndice);
    for (int32_t i = AIndice; i + 1 < FNombreElements; ++i)
      FElements[std::size_t(i)] = std::move(FElements[std::size_t(i) + 1]);
    FElements[std::size_t(FNombreElements) - 1] = T{};
    --FNombreElements;
  }
  bool EstElementNul(int32_t AIndice) override {
    return !Valide(AIndice) || TMethodesElement::EstValeurNulle(FElements[std::size_t(AIndice)]);
  }
  void Assigner(TCustomArray* ASource) override {
    if (ASource == this) return;
    TCustomArray::Assigner(ASource);
    auto* source = dynamic_cast<TArrayClasse*>(ASource);
    if (!source) return;
    FElements.assign(source->FElements.begin(), source->FElements.begin() + source->FNombreElements);
    FNombreElements = source->FNombreElements;
  }
  void AjouterTableau(TCustomArray* ATableau) override {
    auto* autre = dynamic_cast<TArrayClasse*>(ATableau);
    if (!autre) return;
    // The other array may be this one: its count is read once, before anything is added.
    const int32_t nombre = autre->FNombreElements;
    for (int32_t i = 0; i < nombre; ++i) Ajouter(T(autre->FElements[std::size_t(i)]));
  }
  void RetirerTableau(TCustomArray* ATableau) override {
    auto* autre = dynamic_cast<TArrayClasse*>(ATableau);
    if (!autre) return;
    // A copy: removing from this array may change the other when they are the same.
    const TTableauNatif valeurs(autre->FElements.begin(), autre->FElements.begin() + autre->FNombreElements);
    for (const T& valeur : valeurs) RetirerTout(valeur);
  }
  void PermuterElements(int32_t AIndice1, int32_t AIndice2) override {
    if (FToujoursTrie || AIndice1 == AIndice2 || !Valide(AIndice1) || !Valide(AIndice2)) return;
    std::swap(FElements[std::size_t(AIndice1)], FElements[std::size_t(AIndice2)]);
    FTrie = false;
  }
  void Deplacer(int32_t AIndice1, int32_t AIndice2) override {
    if (FToujoursTrie || AIndice1 == AIndice2 || !Valide(AIndice1) || !Valide(AIndice2)) return;
    T copie = FElements[std::size_t(AIndice1)];
    Supprimer(AIndice1);
    Inserer(copie, AIndice2);
  }
  void LireElementParametre(int32_t AIndice, TCustomParametre* AParametre) override;
  void EcrireElementParametre(int32_t AIndice, TCustomParametre* AParametre) override;
  void InsererParametre(TCustomParametre* AParametre, int32_t AIndice) override;
  int32_t AjouterParametre(TCustomParametre* AParametre) override;
  int32_t RetirerParametre(TCustomParametre* AParametre, int32_t ANombre) override;
  bool RechercherParametre(TCustomParametre* AParametre, int32_t AMode, bool AVersLaFin, int32_t ADebut,
                           int32_t& APosition, TObject* AParam) override;
  TRef<IMetaInfo> DeclarerMetaInfoTypeElements() override { return TMethodesElement::DeclarerMetaInfo(); }

  // The element, or the empty value outside 0..count-1.
  T GetElement(int32_t AIndice) const { return Valide(AIndice) ? FElements[std::size_t(AIndice)] : T{}; }
  // Ignored when the array must stay sorted or AIndice is out of range; the old element is
  // emptied first when the array frees its elements.
  void SetElement(int32_t AIndice, const T& AValeur) {
    if (FToujoursTrie || !Valide(AIndice)) return;
    if (FLibererElements) LibererElement(AIndice);
    FElements[std::size_t(AIndice)] = AValeur;
    FTrie = false;
  }
  // Ignored when the array must stay sorted or AIndice is outside 0..count.
  void Inserer(const T& AValeur, int32_t AIndice) {
    if (FToujoursTrie || AIndice < 0 || AIndice > FNombreElements) return;
    if (!InsererPlace(AIndice)) return;
    FElements[std::size_t(AIndice)] = AValeur;
    FTrie = false;
  }
  // The position of the value: appended when the array need not stay sorted; otherwise at its
  // sorted place, or the position of an equal value when duplicates are refused. -1 when the
  // storage cannot grow.
  int32_t Ajouter(const T& AValeur) {
    if (!FToujoursTrie) {
      const int32_t position = FNombreElements;
      if (!InsererPlace(position)) return -1;
      FElements[std::size_t(position)] = AValeur;
      FTrie = false;
      return position;
    }
    int32_t position = 0;
    const bool trouve = Rechercher(AValeur, FModeComparaison, true, 0, position, FParamComparaison);
    if (!trouve || FDoublonsAutorises) {
      if (!InsererPlace(position)) return -1;
      FElements[std::size_t(position)] = AValeur;
    }
    return position;
  }
  // Removes up to ANombre occurrences (-1: all); answers how many were removed.
  int32_t Retirer(const T& AValeur, int32_t ANombre) {
    int32_t retires = 0;
    int32_t position = 0;
    while (ANombre != 0 && Rechercher(AValeur, FModeComparaison, true, 0, position, FParamComparaison)) {
      Supprimer(position);
      ++retires;
      if (ANombre > 0) --ANombre;
    }
    return retires;
  }
  bool RetirerTout(const T& AValeur) { return Retirer(AValeur, -1) > 0; }
  // Looks for the value from ADebut, towards the end or the start. Binary when the array is sorted
  // and the comparison is its own, else linear; APosition receives the position found, or the
  // insertion point (binary), or count / -1 (linear) when absent.
  bool Rechercher(const T& AValeur, int32_t AMode, bool AVersLaFin, int32_t ADebut, int32_t& APosition,
                  TObject* AParam) const;
  // A new iterator over this array, owned by the caller.
  std::unique_ptr<TArrayIterateur<T>> GetEnumerator() { return std::make_unique<TArrayIterateur<T>>(this); }

  // Class operations.
  static TRef<IMetaInfo> DeclarerMetaInfoTypeElementsClasse() { return TMethodesElement::DeclarerMetaInfo(); }
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClasse AClasse) {
    return DeclarerMetaInfoClasseArray(AClasse, &TArrayClasse::DeclarerMetaInfoTypeElementsClasse);
  }

 protected:
  ~TArrayClasse() override { Vider(); }

  bool InsererPlace(int32_t AIndice) override {
    if (FNombreElements >= GetTaille()) {
      const int64_t taille = int64_t(GetTaille()) + (FIncrementTaille < 1 ? 1 : FIncrementTaille);
      if (FNombreElements >= INT32_MAX) return false;
      FElements.resize(std::size_t(taille > INT32_MAX ? INT32_MAX : taille));
    }
    for (int32_t i = FNombreElements; i > AIndice; --i)
      FElements[std::size_t(i)] = std::move(FElements[std::size_t(i) - 1]);
    ++FNombreElements;
    return true;
  }

 private:
  bool Valide(int32_t AIndice) const { return AIndice >= 0 && AIndice < FNombreElements; }
  // The parameter as one carrying T (TParametreString for strings); another class raises
  // EInvalidCast.
  static TParametreValeur<T>* ParametreDe(TCustomParametre* AParametre);

  TTableauNatif FElements;
  int32_t FNombreElements = 0;
};

template <class T>
const TDescripteurClasse TArrayClasse<T>::DescripteurClasse{"_ARRAY_Classe", &TCustomArray::DescripteurClasse,
                                                            &ConstruireObjet<TArrayClasse<T>>, nullptr,
                                                            &TArrayClasse<T>::DeclarerMetaInfoClasse};

template <class T>
bool TArrayClasse<T>::Rechercher(const T& AValeur, int32_t AMode, bool AVersLaFin, int32_t ADebut,
                                 int32_t& APosition, TObject* AParam) const {
  APosition = ADebut;
  if (!Valide(ADebut)) return false;
  auto comparer = [&](int32_t AIndice) {
    return TMethodesElement::Comparer(AValeur, FElements[std::size_t(AIndice)], AMode, AParam);
  };
  bool trouve = false;
  if (FTrie && AMode == FModeComparaison && AParam == FParamComparaison) {
    if (AVersLaFin) {
      int32_t g = ADebut - 1, d = FNombreElements;
      while (d > g + 1) {
        const int32_t m = int32_t((int64_t(g) + d) / 2);
        switch (comparer(m)) {
          case -1: d = m; break;
          case 0: d = m; trouve = true; break;
          case 1: g = m; break;
          default: APosition = d; return false;
        }
      }
      APosition = d;
    } else {
      int32_t g = -1, d = ADebut + 1;
      while (d > g + 1) {
        const int32_t m = int32_t((int64_t(g) + d) / 2);
        switch (comparer(m)) {
          case -1: d = m; break;
          case 0: g = m; trouve = true; break;
          case 1: g = m; break;
          default: APosition = g; return false;
        }
      }
      APosition = g;
    }
    return trouve;
  }
  const int32_t pas = AVersLaFin ? 1 : -1;
  for (int32_t i = ADebut; Valide(i); i += pas) {
    const TypeResultatComparaison r = comparer(i);
    if (r == 0) {
      APosition = i;
      return true;
    }
    if (r != -1 && r != 1) {
      APosition = i;
      return false;
    }
  }
  APosition = AVersLaFin ? FNombreElements : -1;
  return false;
}

// Walks an array, reading its count at each step (elements appended meanwhile are reached).
template <class T>
class TArrayIterateur {
 public:
  explicit TArrayIterateur(TArrayClasse<T>* ATableau) : FTableau(ATableau) {}
  bool MoveNext() { return ++FIndiceCourant < FTableau->GetNombreElements(); }
  T Current() const { return FTableau->GetElement(FIndiceCourant); }

 private:
  TArrayClasse<T>* FTableau;  // not owned
  int32_t FIndiceCourant = -1;
};

extern template class TArrayClasse<QString>;

// ----------------------------------------------------------------------------------------------

class TArrayOfString : public TArrayClasse<QString> {
  ORB_CLASSE(TArrayOfString)
 public:
  using TArrayClasse<QString>::TArrayClasse;

 protected:
  ~TArrayOfString() override = default;
};
