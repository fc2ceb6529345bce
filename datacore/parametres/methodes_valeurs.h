#pragma once
// Value methods of the typed parameters: for each value type a parameter can hold, how a value is
// emptied, tested for null, compared, traced, written and read, and which meta information names
// the type. TMethodes<T> is a traits class of static operations, specialised per value type:
//
//   bool (Boolean), uint32_t (Cardinal), int32_t (Integer), int64_t (Int64), double (Real),
//   float (Single, written as an 8-byte double), TypeDuree, TDateTime, TypeDomaine, QString,
//   TRef<IInterface> (interface values, counted) and TObject* (object references).
//
// Every specialisation gives:
//   Vider(T&, ALiberer)            empties the value (an object value is freed when ALiberer);
//   EstValeurNulle(const T&)       the null test;
//   Comparer(A, B, AMode, AParam)  -1, 0 or 1; AMode 1 (descending) negates the result, except for
//                                  durations, which ignore it; AParam is not used;
//   Serialiser(F, const T&, Fmt)   writes the value; answers the formatter's count (0 for objects
//                                  and interfaces, whose object form answers none);
//   Deserialiser(F, T&, Fmt)       reads the value, overwriting the variable without emptying it
//                                  (callers empty the old value first when it owns something); an
//                                  object read is owned by the caller;
//   Texte(const T&)                the value's text in traces;
//   Tracer(const T&, AComplet, ATraceur)
//                                  the paragraph "Donnee" titled with Libelle(), holding the
//                                  attribute "Valeur" (nothing with a nil tracer);
//   Libelle()                      the trace label of the type;
//   DeclarerMetaInfo()             the value type's meta information (registered on first call).
//
// The names TMethodesBooleen, TMethodesCardinal ... are the specialisations under their usual
// names; the week domain's are TMethodes<TypeDomaine> (TMethodesDomaine is the domain operations
// class of the foundation, whose DomaineEnInt64 they use).

#include "duree.h"
#include "domaine_semaines.h"
#include "formatteur.h"
#include "guid.h"
#include "interface.h"
#include "meta_info.h"
#include "objet.h"
#include "trace.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

// -2 to 2; only -1, 0 and 1 are produced.
using TypeResultatComparaison = int32_t;

// A date-time value: days since 30 December 1899, the fraction being the time of day. A distinct
// type so that a parameter of dates is not a parameter of reals.
struct TDateTime {
  double FValeur = 0;
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double AValeur) : FValeur(AValeur) {}
  constexpr explicit operator double() const { return FValeur; }
  // Bitwise identity (NaN equals NaN): what a round trip must keep.
  friend bool operator==(const TDateTime& A, const TDateTime& B) {
    return A.FValeur == B.FValeur || (std::isnan(A.FValeur) && std::isnan(B.FValeur));
  }
};

// Objects that compare themselves (object values of parameters are compared through it).
class IComparable : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1ED26CE5-2DC2-4CB2-BB76-45997728BDC6}");
  // This object against AObjet; AMode 1 is the descending order.
  virtual TypeResultatComparaison ComparerA(TObject* AObjet, int32_t AMode) = 0;

 protected:
  ~IComparable() = default;
};

class TCustomComparable : public TObjetInterfacable, public IComparable {
  ORB_INTERFACES(TObjetInterfacable, IComparable)
 public:
  using TObjetInterfacable::TObjetInterfacable;
  TypeResultatComparaison ComparerA(TObject* AObjet, int32_t AMode) override = 0;

 protected:
  ~TCustomComparable() override = default;
};

// The base of every methods class (nothing of its own here: the meta information is each
// specialisation's DeclarerMetaInfo).
struct TCustomMethodes {};

namespace detail_methodes {
// -1, 0 or 1 from an ordering, negated for the descending mode.
template <class T>
TypeResultatComparaison Ordonner(const T& A, const T& B, int32_t AMode) {
  const TypeResultatComparaison r = A < B ? -1 : (B < A ? 1 : 0);
  return AMode == 1 ? -r : r;
}
inline TypeResultatComparaison Signe(int64_t AValeur, int32_t AMode) {
  const TypeResultatComparaison r = AValeur < 0 ? -1 : (AValeur > 0 ? 1 : 0);
  return AMode == 1 ? -r : r;
}
// Reals compared by value without tolerance; NaN (null) compares equal to NaN and after numbers,
// so that the order is total.
TypeResultatComparaison ComparerReels(double A, double B, int32_t AMode);
// The general text of a real with the given significant digits ("NAN", "INF", "-INF" for the
// special values).
QString TexteReel(double AValeur, int APrecision);
// The paragraph "Donnee" of a value.
QString TracerDonnee(TCustomTraceur* ATraceur, const QString& ALibelle, const QString& ATexte);
// "$" and the reference in (at least) 8 hexadecimal digits.
QString TexteReference(const void* AReference);
}  // namespace detail_methodes

template <class T>
struct TMethodes;  // specialised per value type below

// The defaults shared by the simple types: Vider to zero, never null.
template <class T, class Derivee>
struct TMethodesSimples : TCustomMethodes {
  static void Vider(T& AValeur, bool /*ALiberer*/) { AValeur = T{}; }
  static bool EstValeurNulle(const T&) { return false; }
  static QString Tracer(const T& AValeur, bool /*AComplet*/, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Derivee::Libelle(), Derivee::Texte(AValeur));
  }
};

template <>
struct TMethodes<bool> : TMethodesSimples<bool, TMethodes<bool>> {
  static TypeResultatComparaison Comparer(const bool& A, const bool& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::Ordonner(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const bool& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteBoolean(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, bool& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadBoolean(AValeur);
  }
  static QString Texte(const bool& AValeur) { return AValeur ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
  static QString Libelle() { return QStringLiteral("BOOLEAN"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<uint32_t> : TMethodesSimples<uint32_t, TMethodes<uint32_t>> {
  static TypeResultatComparaison Comparer(const uint32_t& A, const uint32_t& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::Ordonner(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const uint32_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteLongWord(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, uint32_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadLongWord(AValeur);
  }
  static QString Texte(const uint32_t& AValeur) { return QString::number(AValeur); }
  static QString Libelle() { return QStringLiteral("CARDINAL"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<int32_t> : TCustomMethodes {
  static void Vider(int32_t& AValeur, bool) { AValeur = 0; }
  static bool EstValeurNulle(const int32_t&) { return false; }
  static TypeResultatComparaison Comparer(const int32_t& A, const int32_t& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::Ordonner(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const int32_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteLongint(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, int32_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadLongint(AValeur);
  }
  static QString Texte(const int32_t& AValeur) { return QString::number(AValeur); }
  static QString Tracer(const int32_t& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("INTEGER"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<int64_t> : TCustomMethodes {
  static void Vider(int64_t& AValeur, bool) { AValeur = 0; }
  static bool EstValeurNulle(const int64_t&) { return false; }
  static TypeResultatComparaison Comparer(const int64_t& A, const int64_t& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::Ordonner(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const int64_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteInt64(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, int64_t& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadInt64(AValeur);
  }
  static QString Texte(const int64_t& AValeur) { return QString::number(AValeur); }
  static QString Tracer(const int64_t& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("INT64"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<double> : TCustomMethodes {
  static void Vider(double& AValeur, bool) { AValeur = 0.0; }
  static bool EstValeurNulle(const double& AValeur) { return std::isnan(AValeur); }
  static TypeResultatComparaison Comparer(const double& A, const double& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::ComparerReels(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const double& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteDouble(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, double& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadDouble(AValeur);
  }
  static QString Texte(const double& AValeur) { return detail_methodes::TexteReel(AValeur, 15); }
  static QString Tracer(const double& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("REAL"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Single values travel as 8-byte doubles and are narrowed when read.
template <>
struct TMethodes<float> : TCustomMethodes {
  static void Vider(float& AValeur, bool) { AValeur = 0.0f; }
  static bool EstValeurNulle(const float& AValeur) { return std::isnan(AValeur); }
  static TypeResultatComparaison Comparer(const float& A, const float& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::ComparerReels(A, B, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const float& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteDouble(double(AValeur));
  }
  static int32_t Deserialiser(IFormatter* AFormatter, float& AValeur, TypeClasseFormatSerialisation) {
    double d = 0;
    const int32_t n = AFormatter->ReadDouble(d);
    AValeur = float(d);
    return n;
  }
  static QString Texte(const float& AValeur) { return detail_methodes::TexteReel(AValeur, 7); }
  static QString Tracer(const float& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("SINGLE"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<TDateTime> : TMethodesSimples<TDateTime, TMethodes<TDateTime>> {
  // Emptied to 0.0 (30 December 1899), which is not null: only NaN is.
  static void Vider(TDateTime& AValeur, bool) { AValeur = TDateTime(0.0); }
  static bool EstValeurNulle(const TDateTime& AValeur) { return std::isnan(AValeur.FValeur); }
  static TypeResultatComparaison Comparer(const TDateTime& A, const TDateTime& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::ComparerReels(A.FValeur, B.FValeur, AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const TDateTime& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteDateTime(AValeur.FValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, TDateTime& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadDateTime(AValeur.FValeur);
  }
  // "dd/mm/yyyy hh:nn:ss" ("NAN" for the null value).
  static QString Texte(const TDateTime& AValeur);
  static QString Libelle() { return QStringLiteral("TDateTime"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<TypeDuree> : TCustomMethodes {
  static void Vider(TypeDuree& AValeur, bool) { AValeur = TypeDuree(); }
  static bool EstValeurNulle(const TypeDuree& AValeur) { return AValeur.EstNAN(); }
  // The durations' own (tolerant) comparison; AMode is not applied.
  static TypeResultatComparaison Comparer(const TypeDuree& A, const TypeDuree& B, int32_t AMode = 0, TObject* = nullptr);
  static int32_t Serialiser(IFormatter* AFormatter, const TypeDuree& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteDouble(AValeur.FValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, TypeDuree& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadDouble(AValeur.FValeur);
  }
  // The debugging text of durations.
  static QString Texte(const TypeDuree& AValeur);
  static QString Tracer(const TypeDuree& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("TypeDuree"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<TypeDomaine> : TCustomMethodes {
  // The weeks 1 to 52 as the two 32-bit words of a 64-bit value.
  static constexpr uint64_t MasqueNullite = (uint64_t(0x001FFFFFu) << 32) | 0xFFFFFFFEu;

  static void Vider(TypeDomaine& AValeur, bool) { AValeur.Vider(); }
  // Null when no week 1 to 52 is set (the other bits and the flag do not count).
  static bool EstValeurNulle(const TypeDomaine& AValeur) {
    return (uint64_t(TMethodesDomaine::DomaineEnInt64(AValeur)) & MasqueNullite) ==
           (uint64_t(TMethodesDomaine::DomaineEnInt64(TypeDomaine::Vide())) & MasqueNullite);
  }
  // The opposite of the signed comparison of the two 64-bit keys.
  static TypeResultatComparaison Comparer(const TypeDomaine& A, const TypeDomaine& B, int32_t AMode, TObject* = nullptr) {
    return detail_methodes::Ordonner(TMethodesDomaine::DomaineEnInt64(B), TMethodesDomaine::DomaineEnInt64(A), AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const TypeDomaine& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteInt64(TMethodesDomaine::DomaineEnInt64(AValeur));
  }
  static int32_t Deserialiser(IFormatter* AFormatter, TypeDomaine& AValeur, TypeClasseFormatSerialisation) {
    int64_t v = 0;
    const int32_t n = AFormatter->ReadInt64(v);
    AValeur = TMethodesDomaine::Int64EnDomaine(v);
    return n;
  }
  static QString Texte(const TypeDomaine& AValeur) { return AValeur.ToString(); }
  static QString Tracer(const TypeDomaine& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("TypeDomaine"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

template <>
struct TMethodes<QString> : TCustomMethodes {
  static void Vider(QString& AValeur, bool) { AValeur.clear(); }
  static bool EstValeurNulle(const QString& AValeur) { return AValeur.isEmpty(); }
  // Without case, by the system's one locale comparison.
  static TypeResultatComparaison Comparer(const QString& A, const QString& B, int32_t AMode, TObject* = nullptr);
  static int32_t Serialiser(IFormatter* AFormatter, const QString& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteString(AValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, QString& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadString(AValeur);
  }
  static QString Texte(const QString& AValeur) { return AValeur; }
  static QString Tracer(const QString& AValeur, bool, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur));
  }
  static QString Libelle() { return QStringLiteral("STRING"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Interface values: counted references, written in the object form with the current format.
template <>
struct TMethodes<TRef<IInterface>> : TCustomMethodes {
  static void Vider(TRef<IInterface>& AValeur, bool) { AValeur = nullptr; }
  static bool EstValeurNulle(const TRef<IInterface>& AValeur) { return !AValeur; }
  // By address.
  static TypeResultatComparaison Comparer(const TRef<IInterface>& A, const TRef<IInterface>& B, int32_t AMode,
                                          TObject* = nullptr) {
    return detail_methodes::Ordonner(reinterpret_cast<uintptr_t>(A.get()), reinterpret_cast<uintptr_t>(B.get()), AMode);
  }
  static int32_t Serialiser(IFormatter* AFormatter, const TRef<IInterface>& AValeur, TypeClasseFormatSerialisation AFormat) {
    AFormatter->EcrireInterface(AValeur.get(), AFormat);
    return 0;
  }
  static int32_t Deserialiser(IFormatter* AFormatter, TRef<IInterface>& AValeur, TypeClasseFormatSerialisation AFormat) {
    AValeur = AFormatter->LireInterface(AFormat);
    return 0;
  }
  // The reference, then "NIL", the value's own trace (AComplet, tracable values) or
  // "Interface non traçable".
  static QString Texte(const TRef<IInterface>& AValeur, bool AComplet = false, TCustomTraceur* ATraceur = nullptr);
  static QString Tracer(const TRef<IInterface>& AValeur, bool AComplet, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur, AComplet, ATraceur));
  }
  static QString Libelle() { return QStringLiteral("IINTERFACE"); }
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

// Object references: freed by Vider when the holder owns them; written in the object form.
template <>
struct TMethodes<TObject*> : TCustomMethodes {
  static void Vider(TObject*& AValeur, bool ALiberer);
  static bool EstValeurNulle(TObject* const& AValeur) { return AValeur == nullptr; }
  // Through IComparable of the first, else the opposite of the second's, else by address.
  static TypeResultatComparaison Comparer(TObject* const& A, TObject* const& B, int32_t AMode, TObject* = nullptr);
  static int32_t Serialiser(IFormatter* AFormatter, TObject* const& AValeur, TypeClasseFormatSerialisation AFormat) {
    AFormatter->EcrireObjet(AValeur, AFormat);
    return 0;
  }
  // The object read (nil for "NIL") belongs to the caller.
  static int32_t Deserialiser(IFormatter* AFormatter, TObject*& AValeur, TypeClasseFormatSerialisation AFormat) {
    AValeur = AFormatter->LireObjet(AFormat);
    return 0;
  }
  static QString Texte(TObject* const& AValeur, bool AComplet = false, TCustomTraceur* ATraceur = nullptr);
  static QString Tracer(TObject* const& AValeur, bool AComplet, TCustomTraceur* ATraceur) {
    return detail_methodes::TracerDonnee(ATraceur, Libelle(), Texte(AValeur, AComplet, ATraceur));
  }
  static QString Libelle() { return QStringLiteral("TOBJECT"); }
  // The class meta information of TObject.
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

// The methods classes under their usual names.
using TMethodesBooleen = TMethodes<bool>;
using TMethodesCardinal = TMethodes<uint32_t>;
using TMethodesInteger = TMethodes<int32_t>;
using TMethodesInt64 = TMethodes<int64_t>;
using TMethodesReal = TMethodes<double>;
using TMethodesSingle = TMethodes<float>;
using TMethodesDateTime = TMethodes<TDateTime>;
using TMethodesDuree = TMethodes<TypeDuree>;
using TMethodesString = TMethodes<QString>;
using TMethodesInterface = TMethodes<TRef<IInterface>>;
using TMethodesObject = TMethodes<TObject*>;
