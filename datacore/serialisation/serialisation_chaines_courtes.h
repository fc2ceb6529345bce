#pragma once
// The short strings in the per-type registries: for each short-string type with a comparer, a
// serialiser and a text form, the declarations that name them and the type information that
// carries them as attributes. Through a formatter a short string travels as an ordinary string
// (a 32-bit byte count, then the text in the formatter's encoding); the capacity does not appear,
// and a longer text read back is cut to it.

#include "attributs_types.h"
#include "chaine_courte.h"
#include "formatteur.h"

// The serialisation routines (AMode false writes, true reads). Writing a record whose stored
// length exceeds its capacity raises the capacity error.
template <int N>
int32_t SerialiserChaineCourte(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {
  auto& chaine = *static_cast<TChaineCourte<N>*>(AContenu);
  if (!AMode) return AFormatter->WriteString(chaine.Texte());
  QString texte;
  const int32_t r = AFormatter->ReadString(texte);
  if (r >= 0) chaine = texte;
  return r;
}

template <int N>
int32_t SerialiserChaineCourteAnsi(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {
  auto& chaine = *static_cast<TChaineCourteAnsi<N>*>(AContenu);
  if (!AMode) return AFormatter->WriteString(chaine.Texte());
  QString texte;
  const int32_t r = AFormatter->ReadString(texte);
  if (r >= 0) EcrireChaineCourteAnsi(chaine.FLongueur, chaine.FCaracteres, texte, N);
  return r;
}

class TComparerChaineCourte : public TComparerDecl {
 public:
  constexpr explicit TComparerChaineCourte(TComparateur_ AComparateur) : FComparateur(AComparateur) {}
  TComparateur_ GetComparateur() const override { return FComparateur; }

 private:
  TComparateur_ FComparateur;
};
using TComparerChaineCourteAnsi = TComparerChaineCourte;

class TAuxSerializerChaineCourte : public TSerializerDecl {
 public:
  constexpr explicit TAuxSerializerChaineCourte(TSerialiseur_ ASerialiseur) : FSerialiseur(ASerialiseur) {}
  TSerialiseur_ GetSerialiseur() const override { return FSerialiseur; }

 private:
  TSerialiseur_ FSerialiseur;
};

template <int N>
class TStringReprChaineCourte : public TStringReprDecl {
 public:
  constexpr TStringReprChaineCourte() = default;
  void ToStringRepr(const void* AContenu, QString& ARepr) const override {
    ARepr = ToStringReprChaineCourte(*static_cast<const TChaineCourte<N>*>(AContenu));
  }
  bool FromStrinRepr(void* AContenu, const QString& ARepr) const override {
    return FromStrinReprChaineCourte(*static_cast<TChaineCourte<N>*>(AContenu), ARepr);
  }
};

template <int N>
class TStringReprChaineCourteAnsi : public TStringReprDecl {
 public:
  constexpr TStringReprChaineCourteAnsi() = default;
  void ToStringRepr(const void* AContenu, QString& ARepr) const override {
    ARepr = ToStringReprChaineCourteAnsi(*static_cast<const TChaineCourteAnsi<N>*>(AContenu));
  }
  bool FromStrinRepr(void* AContenu, const QString& ARepr) const override {
    return FromStrinReprChaineCourteAnsi(*static_cast<TChaineCourteAnsi<N>*>(AContenu), ARepr);
  }
};

// The type information of the short strings that have a comparer, a serialiser and a text form.
extern const TypeInfoType TypeInfoChaineCourte31;
extern const TypeInfoType TypeInfoChaineCourte32;
extern const TypeInfoType TypeInfoChaineCourte40;
extern const TypeInfoType TypeInfoChaineCourte48;
extern const TypeInfoType TypeInfoChaineCourte50;
extern const TypeInfoType TypeInfoChaineCourte60;
extern const TypeInfoType TypeInfoChaineCourte200;
extern const TypeInfoType TypeInfoChaineCourte255;
extern const TypeInfoType TypeInfoChaineCourte31Ansi;
extern const TypeInfoType TypeInfoChaineCourte40Ansi;
extern const TypeInfoType TypeInfoChaineCourte50Ansi;
extern const TypeInfoType TypeInfoChaineCourte255Ansi;
