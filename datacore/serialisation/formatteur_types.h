#pragma once
// What the formatters need of type information (attributs_types.h) to write and read a value by
// its description (IFormatter::Write and Read).
//
// In memory: an enumeration is stored in 1, 2 or 4 bytes (its TypeOrdinal); a set is the bytes
// that cover its base range (bit k of byte i is the element lo8 + 8i + k, lo8 being the lowest
// value rounded down to a multiple of 8); a class reference (tkClassRef) is a TClasse; a dynamic
// array is a container whose descriptor is a TypeInfoTableauDynamique (every tkDynArray descriptor
// handed to a formatter must be one), std::vector<T> through TypeInfoTableau<T>.

#include "attributs_types.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Size in bytes of an ordinal value of the type (1, 2 or 4).
int TailleOrdinal(const TypeInfoType* AInfo);
// An ordinal value stored in ATaille bytes (1, 2 or 4), read or written.
uint32_t LireOrdinal(const void* AValeur, int ATaille);
void EcrireOrdinal(void* AValeur, int ATaille, uint32_t AOrdinal);
// True when the ordinal lies outside the type's range (compared unsigned, as ordinals travel).
bool OrdinalHorsEtendue(const TypeInfoType* AInfo, uint32_t AOrdinal);
// The range of a set's base type: its element type's when it has one, else its own.
void EtendueEnsemble(const TypeInfoType* AInfo, int64_t& AMin, int64_t& AMax);
// Number of bytes of a set value; 0 when the range is not one a set can have (0..255).
int TailleEnsemble(const TypeInfoType* AInfo);

// A dynamic array: the type information and the three operations on its container.
struct TypeInfoTableauDynamique : TypeInfoType {
  int32_t (*Nombre)(const void* ATableau) = nullptr;
  void (*Redimensionner)(void* ATableau, int32_t ANombre) = nullptr;
  void* (*Element)(void* ATableau, int32_t AIndex) = nullptr;
};

template <class T>
struct OperationsTableau {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no addressable elements");
  static int32_t Nombre(const void* ATableau) { return int32_t(static_cast<const std::vector<T>*>(ATableau)->size()); }
  static void Redimensionner(void* ATableau, int32_t ANombre) {
    static_cast<std::vector<T>*>(ATableau)->resize(std::size_t(ANombre));
  }
  static void* Element(void* ATableau, int32_t AIndex) {
    return &(*static_cast<std::vector<T>*>(ATableau))[std::size_t(AIndex)];
  }
};

// The descriptor of a dynamic array held in a std::vector<T>; AElement nil for elements without
// type information.
template <class T>
TypeInfoTableauDynamique TypeInfoTableau(const char* ANom, const TypeInfoType* AElement) {
  TypeInfoTableauDynamique t;
  t.Genre = TTypeKind::tkDynArray;
  t.Nom = ANom;
  t.Taille = 4;
  t.TailleMemoire = int32_t(sizeof(std::vector<T>));
  t.TypeElement = AElement;
  t.Nombre = &OperationsTableau<T>::Nombre;
  t.Redimensionner = &OperationsTableau<T>::Redimensionner;
  t.Element = &OperationsTableau<T>::Element;
  return t;
}
