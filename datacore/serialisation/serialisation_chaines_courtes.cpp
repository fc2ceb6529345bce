/*
 * Builds the type information for the short-string types, so the per-type registries can compare,
 * serialise and print them. One template holds, for a given string type, a comparer, a serialiser,
 * a text form and the three-entry attribute array that points at them. InfoLarge and InfoAnsi fill
 * in the declared size, and the exported constants at the end are built from them.
 */
#include "serialisation_chaines_courtes.h"

namespace {
// The three declarations of a short-string type and its type information.
template <class TChaine, class TRepr, TComparateur_ AComparateur, TSerialiseur_ ASerialiseur>
struct Declarations {
  // Static constexpr members exist once per template instantiation, so each capacity and character
  // kind gets its own comparer, serialiser, text form and attribute array.
  static constexpr TComparerChaineCourte Comparer{AComparateur};
  static constexpr TAuxSerializerChaineCourte Serializer{ASerialiseur};
  static constexpr TRepr StringRepr{};
  // The attribute array has static storage, so the pointer stored in each TypeInfoType stays valid
  // for the whole program.
  static constexpr TDeclarationAttribut Attributs[] = {AttributDefaultComparer(Comparer),
                                                       AttributDefaultSerializer(Serializer),
                                                       AttributDefaultStringRepr(StringRepr)};
  // NombreAttributs is the length of Attributs (3). TailleMemoire is the C++ size of the string
  // type, which is separate from the declared Taille passed in.
  static TypeInfoType Info(const char* ANom, int32_t ATaille) {
    return TypeInfoType{.Genre = TTypeKind::tkRecord, .Nom = ANom, .Taille = ATaille,
                        .TailleMemoire = int32_t(sizeof(TChaine)), .Attributs = Attributs, .NombreAttributs = 3};
  }
};

template <int N>
using DeclarationsLarges = Declarations<TChaineCourte<N>, TStringReprChaineCourte<N>, &ComparateurChaineCourte<N>,
                                        &SerialiserChaineCourte<N>>;
template <int N>
using DeclarationsAnsi = Declarations<TChaineCourteAnsi<N>, TStringReprChaineCourteAnsi<N>,
                                      &ComparateurChaineCourteAnsi<N>, &SerialiserChaineCourteAnsi<N>>;

template <int N>
TypeInfoType InfoLarge(const char* ANom) {
  // The declared size is 2 + 2 * N, so N = 31 gives 64 and N = 255 gives 512.
  return DeclarationsLarges<N>::Info(ANom, 2 + 2 * N);
}
template <int N>
TypeInfoType InfoAnsi(const char* ANom) {
  // The declared size is 1 + N, so N = 31 gives 32 and N = 255 gives 256.
  return DeclarationsAnsi<N>::Info(ANom, 1 + N);
}
}  // namespace

const TypeInfoType TypeInfoChaineCourte31 = InfoLarge<31>("TypeChaineCourte31");
const TypeInfoType TypeInfoChaineCourte32 = InfoLarge<32>("TypeChaineCourte32");
const TypeInfoType TypeInfoChaineCourte40 = InfoLarge<40>("TypeChaineCourte40");
const TypeInfoType TypeInfoChaineCourte48 = InfoLarge<48>("TypeChaineCourte48");
const TypeInfoType TypeInfoChaineCourte50 = InfoLarge<50>("TypeChaineCourte50");
const TypeInfoType TypeInfoChaineCourte60 = InfoLarge<60>("TypeChaineCourte60");
const TypeInfoType TypeInfoChaineCourte200 = InfoLarge<200>("TypeChaineCourte200");
const TypeInfoType TypeInfoChaineCourte255 = InfoLarge<255>("TypeChaineCourte255");
const TypeInfoType TypeInfoChaineCourte31Ansi = InfoAnsi<31>("TypeChaineCourte31Ansi");
const TypeInfoType TypeInfoChaineCourte40Ansi = InfoAnsi<40>("TypeChaineCourte40Ansi");
const TypeInfoType TypeInfoChaineCourte50Ansi = InfoAnsi<50>("TypeChaineCourte50Ansi");
const TypeInfoType TypeInfoChaineCourte255Ansi = InfoAnsi<255>("TypeChaineCourte255Ansi");
