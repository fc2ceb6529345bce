/*
 * Builds one static serialiser per simple type, each casting the untyped content pointer to its
 * C++ type and then calling the formatter's typed Read operation when AMode is true or its Write
 * operation when false, passing the formatter's result back. A shared template and a macro stamp
 * out most of them; strings and class references are written by hand. InstallerSerialiseursDeBase
 * then hands a set of them to the global registry, first by type kind and then for specific type
 * descriptors.
 */
#include "formatteur_serialiseurs.h"

#include "chaine_courte.h"
#include "serialisation_chaines_courtes.h"

namespace {
// Picks the direction once: AMode true reads into the caller's object, false writes it. AContenu
// must point to a live T, since the cast is unchecked.
template <class T, class E, class L>
int32_t Transferer(bool AMode, void* AContenu, E AEcrire, L ALire) {
  T& valeur = *static_cast<T*>(AContenu);
  return AMode ? ALire(valeur) : AEcrire(valeur);
}
}  // namespace

// Each expansion defines one TBaseSerialiseur method; the Operation suffix selects the formatter
// pair, so SerialiserAnsiChar and SerialiserByte share the Byte pair, and SerialiserTDateTime
// moves a double through the DateTime pair.
#define ORB_SERIALISEUR(Nom, Type, Operation)                                                          \
  int32_t TBaseSerialiseur::Nom(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {       \
    return Transferer<Type>(                                                                          \
        AMode, AContenu, [&](const Type& v) { return AFormatter->Write##Operation(v); },              \
        [&](Type& v) { return AFormatter->Read##Operation(v); });                                      \
  }

ORB_SERIALISEUR(SerialiserBool, bool, Boolean)
ORB_SERIALISEUR(SerialiserChar, char16_t, Char)
ORB_SERIALISEUR(SerialiserShortInt, int8_t, ShortInt)
ORB_SERIALISEUR(SerialiserSmallInt, int16_t, SmallInt)
ORB_SERIALISEUR(SerialiserLongInt, int32_t, Longint)
ORB_SERIALISEUR(SerialiserInt64, int64_t, Int64)
ORB_SERIALISEUR(SerialiserInteger, int32_t, Integer)
ORB_SERIALISEUR(SerialiserByte, uint8_t, Byte)
ORB_SERIALISEUR(SerialiserAnsiChar, uint8_t, Byte)
ORB_SERIALISEUR(SerialiserWord, uint16_t, Word)
ORB_SERIALISEUR(SerialiserLongWord, uint32_t, LongWord)
ORB_SERIALISEUR(SerialiserCardinal, uint32_t, Cardinal)
ORB_SERIALISEUR(SerialiserSingle, float, Single)
ORB_SERIALISEUR(SerialiserDouble, double, Double)
ORB_SERIALISEUR(SerialiserExtended, long double, Extended)
ORB_SERIALISEUR(SerialiserReal, double, Real)
ORB_SERIALISEUR(SerialiserTDateTime, double, DateTime)
ORB_SERIALISEUR(SerialiserGUID, TGUID, GUID)
#undef ORB_SERIALISEUR

int32_t TBaseSerialiseur::SerialiserString(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {
  auto& valeur = *static_cast<QString*>(AContenu);
  if (!AMode) return AFormatter->WriteString(valeur);
  // Emptied first so the earlier contents never survive into the read result.
  valeur.clear();
  return AFormatter->ReadString(valeur);
}

int32_t TBaseSerialiseur::SerialiserTClass(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {
  auto& valeur = *static_cast<TClasse*>(AContenu);
  return AMode ? AFormatter->LireClasse(valeur) : AFormatter->EcrireClasse(valeur);
}

void InstallerSerialiseursDeBase() {
  // Serialisers by kind; ShortString uses the 255-byte short-string template rather than a
  // TBaseSerialiseur member.
  TypeSerialiseursParGenre parGenre;
  parGenre.ShortInt = &TBaseSerialiseur::SerialiserShortInt;
  parGenre.Byte = &TBaseSerialiseur::SerialiserByte;
  parGenre.SmallInt = &TBaseSerialiseur::SerialiserSmallInt;
  parGenre.Word = &TBaseSerialiseur::SerialiserWord;
  parGenre.Integer = &TBaseSerialiseur::SerialiserInteger;
  parGenre.Char = &TBaseSerialiseur::SerialiserChar;
  parGenre.AnsiChar = &TBaseSerialiseur::SerialiserAnsiChar;
  parGenre.Real = &TBaseSerialiseur::SerialiserReal;
  parGenre.ShortString = &SerialiserChaineCourteAnsi<255>;
  parGenre.String = &TBaseSerialiseur::SerialiserString;
  TInfosGlobalesSerialiseurs::DefinirSerialiseursParGenre(parGenre);

  // Serialisers for exact type descriptors; TypeInfoDouble is bound to SerialiserReal, so doubles
  // go through the formatter's Real pair, not its Double pair.
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoCardinal, &TBaseSerialiseur::SerialiserCardinal);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoTDateTime, &TBaseSerialiseur::SerialiserTDateTime);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoBoolean, &TBaseSerialiseur::SerialiserBool);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoInteger, &TBaseSerialiseur::SerialiserInteger);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoDouble, &TBaseSerialiseur::SerialiserReal);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoWord, &TBaseSerialiseur::SerialiserWord);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoChar, &TBaseSerialiseur::SerialiserChar);
  TInfosGlobalesSerialiseurs::Enregistrer(&TypeInfoUnicodeString, &TBaseSerialiseur::SerialiserString);
}
