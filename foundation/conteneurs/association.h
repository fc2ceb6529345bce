#pragma once
// Association tables: keys mapped to values inside one counted object.
//
// Entries live in one array and never move (a removed entry's position is pushed on a stack of
// holes and reused first); two arrays of entry positions keep them sorted by (key, value) and,
// when asked for, by (value, key) for look-ups by value. The table's default value means
// "absent": reading an absent key gives it, and giving it to a key removes the key.
//
// A table that owns its values releases each value (LibererValeur) when the last entry holding it
// goes away: on removal, on replacement by another value, on Vider and on destruction. A value
// stored under several keys is released once, when its last entry leaves.

#include "assertion.h"
#include "descripteur_classe.h"
#include "objet.h"
#include "objet_interfacable.h"
#include "ordre_naturel.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>


template <class K, class V, class OrdreCle, class OrdreValeur>
class TAssociationModele : public TObjetInterfacable {
 public:
  // The value of the key, the default value when absent. A key with several entries gives the one
  // ChercherCle finds: the first in key order with non-unique keys.
  V GetValeur(const K& ACle) const {
    int p;
    return ChercherCle(ACle, p) ? FAssociations[size_t(FTriParCle[size_t(p)])].Valeur : FDefaut;
  }

  // The default value removes the key's entry found by ChercherCle; otherwise the pair is added
  // when the key is absent, or the value of that entry is replaced.
  void SetValeur(const K& ACle, const V& AValeur) {
    int p;
    const bool present = ChercherCle(ACle, p);
    if (EstDefaut(AValeur)) {
      if (present) RetirerA(p);
      return;
    }
    if (!present) {
      AjouterA(p, ACle, AValeur);
      return;
    }
    const int32_t e = FTriParCle[size_t(p)];
    if (OrdreValeur::Comparer(FAssociations[size_t(e)].Valeur, AValeur) == 0) return;
    V ancienne = FAssociations[size_t(e)].Valeur;
    // Re-placed in the indexes, which also keeps them sorted when SetAssocies gave a key of a
    // unique-key table a second value.
    RetirerDesIndex(p, e);
    FAssociations[size_t(e)].Valeur = AValeur;
    InsererDansIndex(e);
    if (FPossedeValeurs) {
      ++FOccurrences[AValeur];
      Relacher(ancienne);
    }
  }

  // True when the pair is present.
  bool GetAssocies(const K& ACle, const V& AValeur) const {
    int p;
    return ChercherPaire(ACle, AValeur, p);
  }

  // The default value removes every entry of the key. Otherwise adds the pair (AAssocier true)
  // when absent, or removes it (false) when present. Key uniqueness is not checked here.
  void SetAssocies(const K& ACle, const V& AValeur, bool AAssocier) {
    int p;
    if (EstDefaut(AValeur)) {
      while (ChercherCle(ACle, p)) RetirerA(p);
      return;
    }
    const bool present = ChercherPaire(ACle, AValeur, p);
    if (AAssocier && !present) AjouterA(p, ACle, AValeur);
    if (!AAssocier && present) RetirerA(p);
  }

  // Empties the table, releasing each owned value once. The arrays keep their storage.
  void Vider() {
    std::vector<V> aLiberer;
    if (FPossedeValeurs) {
      if (FAvecTriInverse) {
        for (const auto& [valeur, nombre] : FOccurrences) aLiberer.push_back(valeur);
      } else {
        for (const auto& entree : FAssociations) {
          if (FOccurrences.erase(entree.Valeur) != 0) aLiberer.push_back(entree.Valeur);
        }
      }
      FOccurrences.clear();
    }
    FAssociations.clear();
    FTrous.clear();
    FTriParCle.clear();
    FTriParValeur.clear();
    FCurseurCle = -1;
    FCurseurValeur = -1;
    // The table is consistent before any value is released.
    for (V& v : aLiberer) LibererValeur(v);
  }

  // The distinct values in value order; they need the reverse index (false without it).
  bool PremiereValeur(V& AValeur) {
    FCurseurValeur = -1;
    if (!FAvecTriInverse || FTriParValeur.empty()) return false;
    FCurseurValeur = 0;
    AValeur = ValeurTriee(0);
    return true;
  }
  bool ValeurSuivante(V& AValeur) {
    const int n = NbAssociations();
    if (!FAvecTriInverse || FCurseurValeur < 0 || FCurseurValeur >= n) {
      FCurseurValeur = -1;
      return false;
    }
    const V derniere = ValeurTriee(FCurseurValeur);
    int i = FCurseurValeur + 1;
    while (i < n && OrdreValeur::Comparer(ValeurTriee(i), derniere) == 0) ++i;
    if (i >= n) {
      FCurseurValeur = -1;
      return false;
    }
    FCurseurValeur = i;
    AValeur = ValeurTriee(i);
    return true;
  }

  int NbAssociations() const { return int(FTriParCle.size()); }
  // Entry positions in use, free ones included.
  int NbEntrees() const { return int(FAssociations.size()); }
  const V& Defaut() const { return FDefaut; }
  bool ClesUniques() const { return FClesUniques; }
  bool PossedeValeurs() const { return FPossedeValeurs; }
  bool AvecTriInverse() const { return FAvecTriInverse; }

 protected:
  TAssociationModele(const V& ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TObjetInterfacable(false),
        FClesUniques(AClesUniques),
        FPossedeValeurs(APossedeValeurs),
        FAvecTriInverse(AAvecTriInverse),
        FDefaut(ADefaut) {}
  // A class that releases its values in LibererValeur empties itself in its own destructor:
  // here the override is no longer reached.
  ~TAssociationModele() override { Vider(); }

  // Releases a value the table owns.
  virtual void LibererValeur(V& AValeur) { (void)AValeur; }

  // The entry position held at a key-index position (debug-checked).
  int32_t EntreeTriee(int APosition) const {
    ORB_VERIFIER(APosition >= 0 && APosition < NbAssociations(), "position hors des associations");
    return FTriParCle[size_t(APosition)];
  }

  bool ContientCle(const K& ACle) const {
    int p;
    return ChercherCle(ACle, p);
  }

  // Key enumeration in key order; with non-unique keys each key is given once.
  bool PremiereCle(K& ACle) {
    FCurseurCle = -1;
    if (FTriParCle.empty()) return false;
    FCurseurCle = 0;
    ACle = CleTriee(0);
    return true;
  }
  bool CleSuivante(K& ACle) {
    const int n = NbAssociations();
    if (FCurseurCle < 0 || FCurseurCle >= n) {
      FCurseurCle = -1;
      return false;
    }
    int i = FCurseurCle + 1;
    if (!FClesUniques) {
      const K derniere = CleTriee(FCurseurCle);
      while (i < n && OrdreCle::Comparer(CleTriee(i), derniere) == 0) ++i;
    }
    if (i >= n) {
      FCurseurCle = -1;
      return false;
    }
    FCurseurCle = i;
    ACle = CleTriee(i);
    return true;
  }

  // Number of distinct keys.
  int NbCles() const {
    if (FClesUniques) return NbAssociations();
    const int n = NbAssociations();
    int nombre = 0;
    for (int i = 0; i < n; ++i) {
      if (i == 0 || OrdreCle::Comparer(CleTriee(i), CleTriee(i - 1)) != 0) ++nombre;
    }
    return nombre;
  }

  // Every association in key order (shares the key enumeration's cursor).
  bool PremiereAssociation(K& ACle, V& AValeur) {
    FCurseurCle = -1;
    if (FTriParCle.empty()) return false;
    FCurseurCle = 0;
    LireTriee(0, ACle, AValeur);
    return true;
  }
  bool AssociationSuivante(K& ACle, V& AValeur) {
    if (FCurseurCle < 0 || FCurseurCle + 1 >= NbAssociations()) {
      FCurseurCle = -1;
      return false;
    }
    ++FCurseurCle;
    LireTriee(FCurseurCle, ACle, AValeur);
    return true;
  }

 private:
  struct TEntree {
    K Cle;
    V Valeur;
  };
  struct TMoinsValeur {
    bool operator()(const V& A, const V& B) const { return OrdreValeur::Comparer(A, B) < 0; }
  };

  // The arrays grow by 20 positions when full.
  template <class T>
  static void Agrandir(std::vector<T>& ATableau) {
    if (ATableau.size() == ATableau.capacity()) ATableau.reserve(ATableau.capacity() + 20);
  }

  bool EstDefaut(const V& AValeur) const { return OrdreValeur::Comparer(AValeur, FDefaut) == 0; }
  const K& CleTriee(int i) const { return FAssociations[size_t(FTriParCle[size_t(i)])].Cle; }
  const V& ValeurTriee(int i) const { return FAssociations[size_t(FTriParValeur[size_t(i)])].Valeur; }
  void LireTriee(int i, K& ACle, V& AValeur) const {
    const TEntree& e = FAssociations[size_t(FTriParCle[size_t(i)])];
    ACle = e.Cle;
    AValeur = e.Valeur;
  }

  int ComparerPaire(int32_t AEntree, const K& ACle, const V& AValeur) const {
    const TEntree& e = FAssociations[size_t(AEntree)];
    const int c = OrdreCle::Comparer(e.Cle, ACle);
    return c != 0 ? c : OrdreValeur::Comparer(e.Valeur, AValeur);
  }
  int ComparerPaireInverse(int32_t AEntree, const V& AValeur, const K& ACle) const {
    const TEntree& e = FAssociations[size_t(AEntree)];
    const int c = OrdreValeur::Comparer(e.Valeur, AValeur);
    return c != 0 ? c : OrdreCle::Comparer(e.Cle, ACle);
  }

  // Binary search of the key over the key index. With unique keys it stops at the first equal key
  // it meets (when SetAssocies gave a key a second value, that entry may be any of the key's);
  // otherwise it goes on to the leftmost equal key. Not found: the position is where the key
  // would be inserted.
  bool ChercherCle(const K& ACle, int& APosition) const {
    int g = 0, d = NbAssociations() - 1;
    bool trouve = false;
    while (g <= d) {
      const int m = (g + d) / 2;
      const int c = OrdreCle::Comparer(CleTriee(m), ACle);
      if (c < 0) {
        g = m + 1;
      } else {
        d = m - 1;
        if (c == 0) {
          trouve = true;
          if (FClesUniques) g = m;
        }
      }
    }
    APosition = g;
    return trouve;
  }
  // The same for the pair (key, value), stopping at the first equal pair met.
  bool ChercherPaire(const K& ACle, const V& AValeur, int& APosition) const {
    int g = 0, d = NbAssociations() - 1;
    while (g <= d) {
      const int m = (g + d) / 2;
      const int c = ComparerPaire(FTriParCle[size_t(m)], ACle, AValeur);
      if (c == 0) {
        APosition = m;
        return true;
      }
      if (c < 0) g = m + 1;
      else d = m - 1;
    }
    APosition = g;
    return false;
  }
  // The same for (value, key) over the reverse index.
  int PlaceInverse(const V& AValeur, const K& ACle) const {
    int g = 0, d = int(FTriParValeur.size());
    while (g < d) {
      const int m = g + (d - g) / 2;
      if (ComparerPaireInverse(FTriParValeur[size_t(m)], AValeur, ACle) < 0) g = m + 1;
      else d = m;
    }
    return g;
  }

  void InsererDansIndex(int32_t AEntree) {
    const TEntree& e = FAssociations[size_t(AEntree)];
    int p;
    ChercherPaire(e.Cle, e.Valeur, p);
    Agrandir(FTriParCle);
    FTriParCle.insert(FTriParCle.begin() + p, AEntree);
    if (FAvecTriInverse) {
      const int q = PlaceInverse(e.Valeur, e.Cle);
      Agrandir(FTriParValeur);
      FTriParValeur.insert(FTriParValeur.begin() + q, AEntree);
    }
  }

  void RetirerDesIndex(int APosition, int32_t AEntree) {
    FTriParCle.erase(FTriParCle.begin() + APosition);
    if (FAvecTriInverse) {
      const TEntree& e = FAssociations[size_t(AEntree)];
      size_t q = size_t(PlaceInverse(e.Valeur, e.Cle));
      while (q < FTriParValeur.size() && FTriParValeur[q] != AEntree) ++q;
      ORB_VERIFIER(q < FTriParValeur.size(), "entrée absente de l'index par valeur");
      if (q < FTriParValeur.size()) FTriParValeur.erase(FTriParValeur.begin() + std::ptrdiff_t(q));
    }
  }

  // Adds (key, value) at a key-index position found by a search.
  void AjouterA(int APosition, const K& ACle, const V& AValeur) {
    int32_t e;
    if (!FTrous.empty()) {
      e = FTrous.back();
      FTrous.pop_back();
      FAssociations[size_t(e)] = TEntree{ACle, AValeur};
    } else {
      Agrandir(FAssociations);
      FAssociations.push_back(TEntree{ACle, AValeur});
      e = int32_t(FAssociations.size() - 1);
    }
    if (FAvecTriInverse) {
      const int q = PlaceInverse(AValeur, ACle);
      Agrandir(FTriParValeur);
      FTriParValeur.insert(FTriParValeur.begin() + q, e);
    }
    Agrandir(FTriParCle);
    FTriParCle.insert(FTriParCle.begin() + APosition, e);
    if (FPossedeValeurs) ++FOccurrences[AValeur];
  }

  // Removes the association at a key-index position; its entry becomes a hole holding the default.
  void RetirerA(int APosition) {
    const int32_t e = FTriParCle[size_t(APosition)];
    RetirerDesIndex(APosition, e);
    V ancienne = FAssociations[size_t(e)].Valeur;
    FAssociations[size_t(e)].Valeur = FDefaut;
    Agrandir(FTrous);
    FTrous.push_back(e);
    if (FPossedeValeurs) Relacher(ancienne);
  }

  // One entry less holds the owned value: released when it was the last one.
  void Relacher(V& AValeur) {
    if (EstDefaut(AValeur)) return;
    const auto it = FOccurrences.find(AValeur);
    if (it == FOccurrences.end()) return;
    if (--it->second > 0) return;
    FOccurrences.erase(it);
    LibererValeur(AValeur);
  }

  std::vector<TEntree> FAssociations;  // its size is the number of entry positions in use
  std::vector<int32_t> FTrous;
  std::vector<int32_t> FTriParCle;     // its size is the number of associations
  std::vector<int32_t> FTriParValeur;
  int FCurseurCle = -1;
  int FCurseurValeur = -1;
  bool FClesUniques;
  bool FPossedeValeurs;
  bool FAvecTriInverse;
  V FDefaut;
  // Owned values and the number of entries holding each.
  std::map<V, int, TMoinsValeur> FOccurrences;
};

// class -> class
class TAssociationClasseClasse_BASE : public TAssociationModele<TClasse, TClasse, TOrdreNaturel<TClasse>, TOrdreNaturel<TClasse>> {
 public:
  TAssociationClasseClasse_BASE(TClasse ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationModele(ADefaut, AClesUniques, APossedeValeurs, AAvecTriInverse) {}

 protected:
  ~TAssociationClasseClasse_BASE() override = default;
};

// Unique keys, values not owned, no reverse index; the default is the root class TObject.
class TAssociationClasseClasse : public TAssociationClasseClasse_BASE {
 public:
  TAssociationClasseClasse() : TAssociationClasseClasse_BASE(&ClasseTObject, true, false, false) {}

 protected:
  ~TAssociationClasseClasse() override = default;
};

// object (by address) -> class
class TAssociationObjetClasse_BASE : public TAssociationModele<const void*, TClasse, TOrdreNaturel<const void*>, TOrdreNaturel<TClasse>> {
 public:
  TAssociationObjetClasse_BASE(TClasse ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationModele(ADefaut, AClesUniques, APossedeValeurs, AAvecTriInverse) {}

 protected:
  ~TAssociationObjetClasse_BASE() override = default;
};

class TAssociationObjetClasse : public TAssociationObjetClasse_BASE {
 public:
  TAssociationObjetClasse() : TAssociationObjetClasse_BASE(&ClasseTObject, true, false, false) {}

 protected:
  ~TAssociationObjetClasse() override = default;
};

// unsigned 32-bit -> unsigned 32-bit
class TAssociationCardinalCardinal_BASE
    : public TAssociationModele<uint32_t, uint32_t, TOrdreNaturel<uint32_t>, TOrdreNaturel<uint32_t>> {
 public:
  TAssociationCardinalCardinal_BASE(uint32_t ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationModele(ADefaut, AClesUniques, APossedeValeurs, AAvecTriInverse) {}
  using TAssociationModele::CleSuivante;
  using TAssociationModele::ContientCle;
  using TAssociationModele::PremiereCle;

 protected:
  ~TAssociationCardinalCardinal_BASE() override = default;
};

class TAssociationCardinalCardinal : public TAssociationCardinalCardinal_BASE {
 public:
  TAssociationCardinalCardinal(uint32_t ADefaut, bool AAvecTriInverse)
      : TAssociationCardinalCardinal_BASE(ADefaut, true, false, AAvecTriInverse) {}

 protected:
  ~TAssociationCardinalCardinal() override = default;
};

// text (ordinal, case counting) -> unsigned 32-bit
class TAssociationStringCardinal_BASE
    : public TAssociationModele<QString, uint32_t, TOrdreNaturel<QString>, TOrdreNaturel<uint32_t>> {
 public:
  TAssociationStringCardinal_BASE(uint32_t ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationModele(ADefaut, AClesUniques, APossedeValeurs, AAvecTriInverse) {}
  using TAssociationModele::ContientCle;

 protected:
  ~TAssociationStringCardinal_BASE() override = default;
};

class TAssociationStringCardinal : public TAssociationStringCardinal_BASE {
 public:
  TAssociationStringCardinal(uint32_t ADefaut, bool AAvecTriInverse)
      : TAssociationStringCardinal_BASE(ADefaut, true, false, AAvecTriInverse) {}

 protected:
  ~TAssociationStringCardinal() override = default;
};

// text (ordinal, case counting) -> object
class TAssociationStringObject_BASE
    : public TAssociationModele<QString, TObject*, TOrdreNaturel<QString>, TOrdreNaturel<TObject*>> {
 public:
  TAssociationStringObject_BASE(TObject* ADefaut, bool AClesUniques, bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationModele(ADefaut, AClesUniques, APossedeValeurs, AAvecTriInverse) {}
  using TAssociationModele::AssociationSuivante;
  using TAssociationModele::CleSuivante;
  using TAssociationModele::NbCles;
  using TAssociationModele::PremiereAssociation;
  using TAssociationModele::PremiereCle;

 protected:
  ~TAssociationStringObject_BASE() override = default;
};

// Default nil, unique keys; with APossedeValeurs the table frees its objects.
class TAssociationStringObject : public TAssociationStringObject_BASE {
 public:
  TAssociationStringObject(bool APossedeValeurs, bool AAvecTriInverse)
      : TAssociationStringObject_BASE(nullptr, true, APossedeValeurs, AAvecTriInverse) {}

 protected:
  ~TAssociationStringObject() override;
  // Frees the object (a counted object through its owner's release) and clears the reference.
  void LibererValeur(TObject*& AValeur) override;
};
