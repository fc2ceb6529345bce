#pragma once
// Durations: a length of time in days (one hour is 1/24) as a 64-bit real, with arithmetic,
// tolerant comparisons, infinities and NaN; and their text forms.
//
// Comparisons are tolerant: two values within the default relative tolerance (1e-12 of the smaller
// magnitude, at least 1e-12) are equal, otherwise the smaller sorts first. Identical values
// (identical bits, or two infinities of one sign) are equal; NaN equals NaN and sorts after every
// number, so that durations always have one order.

#include "attributs_types.h"
#include "chaines_ressources.h"
#include "resultat.h"

#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(RS_ConversionChaineEnDuree_S, "Duree", "RS_ConversionChaineEnDuree_S",
                     "Impossible de convertir en durée la chaîne \"%s\".");

// Declares the texts of the module in the resource-string catalogue.
void DeclarerChainesDuree();

struct TypeDuree {
  double FValeur = 0;

  constexpr TypeDuree() = default;
  constexpr explicit TypeDuree(double AJours) : FValeur(AJours) {}
  constexpr explicit operator double() const { return FValeur; }

  // The value x AFacteur rounded to the nearest integer (halves upwards, clamped to the 32-bit
  // infinities; NaN gives 2147483647); EnNombreDUnitesReel without rounding.
  int32_t EnNombreDUnites(double AFacteur) const;
  double EnNombreDUnitesReel(double AFacteur) const { return FValeur * AFacteur; }
  // The value ANombre / AFacteur.
  void DepuisNombreDUnites(int64_t ANombre, double AFacteur) { FValeur = double(ANombre) / AFacteur; }
  void DepuisNombreDUnites(double ANombre, double AFacteur) { FValeur = ANombre / AFacteur; }

  bool EstInfinie() const;
  bool EstNAN() const;

  // -1, 0 or 1 by the tolerant comparison.
  int ComparerAvec(const TypeDuree& ADuree) const;
  int ComparerAvec(double AJours) const;

  TypeDuree& operator+=(const TypeDuree& ADuree) {
    FValeur += ADuree.FValeur;
    return *this;
  }
  TypeDuree& operator-=(const TypeDuree& ADuree) {
    FValeur -= ADuree.FValeur;
    return *this;
  }

  friend TypeDuree operator+(const TypeDuree& A, const TypeDuree& B) { return TypeDuree(A.FValeur + B.FValeur); }
  friend TypeDuree operator-(const TypeDuree& A, const TypeDuree& B) { return TypeDuree(A.FValeur - B.FValeur); }
  friend TypeDuree operator-(const TypeDuree& A) { return TypeDuree(-A.FValeur); }
  friend TypeDuree operator*(const TypeDuree& A, double B) { return TypeDuree(A.FValeur * B); }
  friend TypeDuree operator*(double A, const TypeDuree& B) { return TypeDuree(A * B.FValeur); }
  // Divisions follow the reals: by zero they give an infinity or NaN.
  friend double operator/(const TypeDuree& A, const TypeDuree& B) { return A.FValeur / B.FValeur; }
  friend TypeDuree operator/(const TypeDuree& A, double B) { return TypeDuree(A.FValeur / B); }
  friend TypeDuree operator/(double A, const TypeDuree& B) { return TypeDuree(A / B.FValeur); }

  friend bool operator==(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) == 0; }
  friend bool operator!=(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) != 0; }
  friend bool operator<(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) < 0; }
  friend bool operator<=(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) <= 0; }
  friend bool operator>(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) > 0; }
  friend bool operator>=(const TypeDuree& A, const TypeDuree& B) { return A.ComparerAvec(B) >= 0; }
  friend bool operator==(const TypeDuree& A, double B) { return A.ComparerAvec(B) == 0; }
  friend bool operator!=(const TypeDuree& A, double B) { return A.ComparerAvec(B) != 0; }
  friend bool operator<(const TypeDuree& A, double B) { return A.ComparerAvec(B) < 0; }
  friend bool operator<=(const TypeDuree& A, double B) { return A.ComparerAvec(B) <= 0; }
  friend bool operator>(const TypeDuree& A, double B) { return A.ComparerAvec(B) > 0; }
  friend bool operator>=(const TypeDuree& A, double B) { return A.ComparerAvec(B) >= 0; }
  friend bool operator==(double A, const TypeDuree& B) { return B.ComparerAvec(A) == 0; }
  friend bool operator!=(double A, const TypeDuree& B) { return B.ComparerAvec(A) != 0; }
  friend bool operator<(double A, const TypeDuree& B) { return B.ComparerAvec(A) > 0; }
  friend bool operator<=(double A, const TypeDuree& B) { return B.ComparerAvec(A) >= 0; }
  friend bool operator>(double A, const TypeDuree& B) { return B.ComparerAvec(A) < 0; }
  friend bool operator>=(double A, const TypeDuree& B) { return B.ComparerAvec(A) <= 0; }
};

// The integer part of the quotient; a divisor exactly 0 gives 2147483647.
int32_t Div(const TypeDuree& A, const TypeDuree& B);
// A date-time value (days since 30 December 1899) plus a duration.
double AjouterDuree(double ADateHeure, const TypeDuree& ADuree);

// The type's comparer: identical bit patterns first, then the tolerant comparison.
class TComparerDuree : public TComparerDecl {
 public:
  constexpr TComparerDuree() = default;
  static int ComparerDurees(const void* A, const void* B);
  TComparateur_ GetComparateur() const override { return &ComparerDurees; }
};
extern const TComparerDuree ComparerDuree;
// The type information of TypeDuree, carrying DefaultComparer (TComparerDuree).
extern const TypeInfoType TypeInfoTypeDuree;

// The error of a text that could not be read as a duration.
class TErreurChaineEnDuree : public TErreur {
  ORB_CLASSE(TErreurChaineEnDuree)
 public:
  explicit TErreurChaineEnDuree(const QString& AMessage = QString()) : TErreur(AMessage) {}
  // "Impossible de convertir en durée la chaîne "..."." and, when given, a blank and the detail.
  static QString Message(const QString& AChaine, const QString& ADetail = QString());

 protected:
  ~TErreurChaineEnDuree() override = default;
};

class TCustomFormateurDuree {
 public:
  virtual ~TCustomFormateurDuree() = default;
  virtual QString DureeEnChaine(const TypeDuree& ADuree) const = 0;
  // Nil on success; the error otherwise.
  virtual TRef<IErreur> TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree) const = 0;
  // The default when reading fails.
  TypeDuree ChaineEnDureeDef(const QString& AChaine, const TypeDuree& ADefaut) const;
  // Raises an exception carrying the error's message when reading fails.
  TypeDuree ChaineEnDuree(const QString& AChaine) const;
};

// The readable form used in traces: "1.5 soit 1 jour 12 heures".
class TFormateurDureePourDebogage : public TCustomFormateurDuree {
 public:
  QString DureeEnChaine(const TypeDuree& ADuree) const override;
  // "NAN", "+ infini", "- infini", or the text up to its first blank as a real with ".".
  TRef<IErreur> TryChaineEnDuree(const QString& AChaine, TypeDuree& ADuree) const override;
};
