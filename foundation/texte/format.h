#pragma once
// The message format syntax of the whole system: "%" [index ":"] ["-"] [width] ["." precision]
// type, with the types d u x e f g n m p s and "%%". Width, precision and index may be "*" (taken
// from the arguments). Every specifier is checked against its argument: a mismatch, a missing
// argument or a malformed specifier raises EConvertError, whatever the text (translated texts are
// data and must never be able to crash it).
//
// Reals are rounded on their exact decimal value (the binary value written out in full), half away
// from zero: 2.5 gives "3" with no decimals, 0.125 gives "0,13" with two, while 1.005, really
// 1.00499999999999989..., gives "1,00".

#include "chaines_ressources.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <type_traits>

// One argument of a format call, keeping the kind the specifiers are checked against.
class TVarRec {
 public:
  enum class Genre { Integer, Int64, UInt64, Extended, Chaine, Caractere, Pointeur, Booleen };

  TVarRec(bool v) : FGenre(Genre::Booleen), FEntier(v) {}
  TVarRec(char v) : FGenre(Genre::Caractere), FChaine(QChar::fromLatin1(v)) {}
  TVarRec(QChar v) : FGenre(Genre::Caractere), FChaine(v) {}
  TVarRec(char16_t v) : FGenre(Genre::Caractere), FChaine(QChar(v)) {}
  TVarRec(signed char v) : FGenre(Genre::Integer), FEntier(v) {}
  TVarRec(unsigned char v) : FGenre(Genre::Integer), FEntier(v) {}
  TVarRec(short v) : FGenre(Genre::Integer), FEntier(v) {}
  TVarRec(unsigned short v) : FGenre(Genre::Integer), FEntier(v) {}
  TVarRec(int v) : FGenre(Genre::Integer), FEntier(v) {}
  TVarRec(unsigned v) : FGenre(Genre::Int64), FEntier(v) {}
  TVarRec(long v) : FGenre(Genre::Int64), FEntier(v) {}
  TVarRec(long long v) : FGenre(Genre::Int64), FEntier(v) {}
  TVarRec(unsigned long v) : FGenre(Genre::UInt64), FEntier(int64_t(v)) {}
  TVarRec(unsigned long long v) : FGenre(Genre::UInt64), FEntier(int64_t(v)) {}
  TVarRec(float v) : FGenre(Genre::Extended), FReel(v) {}
  TVarRec(double v) : FGenre(Genre::Extended), FReel(v) {}
  TVarRec(long double v) : FGenre(Genre::Extended), FReel(v) {}
  TVarRec(const QString& v) : FGenre(Genre::Chaine), FChaine(v) {}
  TVarRec(QStringView v) : FGenre(Genre::Chaine), FChaine(v.toString()) {}
  TVarRec(QLatin1String v) : FGenre(Genre::Chaine), FChaine(v) {}
  TVarRec(const char* v) : FGenre(Genre::Chaine), FChaine(QString::fromUtf8(v)) {}
  TVarRec(const char16_t* v) : FGenre(Genre::Chaine), FChaine(QString::fromUtf16(v)) {}
  TVarRec(const void* v) : FGenre(Genre::Pointeur), FEntier(int64_t(reinterpret_cast<uintptr_t>(v))) {}
  TVarRec(std::nullptr_t) : FGenre(Genre::Pointeur), FEntier(0) {}
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  TVarRec(E v) : TVarRec(static_cast<std::underlying_type_t<E>>(v)) {}

  Genre GenreValeur() const { return FGenre; }
  int64_t Entier() const { return FEntier; }
  long double Reel() const { return FReel; }
  const QString& Chaine() const { return FChaine; }

 private:
  Genre FGenre;
  int64_t FEntier = 0;
  long double FReel = 0;
  QString FChaine;
};

// Separators used by the floating types (French settings).
struct TypeParametresFormat {
  QChar SeparateurDecimal = u',';
  QChar SeparateurMilliers = QChar(0x00A0);
  QString SymboleMonetaire = QStringLiteral("€");
  int DecimalesMonetaires = 2;
};
const TypeParametresFormat& ParametresFormat();
void DefinirParametresFormat(const TypeParametresFormat& AParametres);

QString FormatListe(QStringView AFormat, std::initializer_list<TVarRec> AArguments);

template <class... A>
QString Format(QStringView AFormat, const A&... AArguments) {
  return FormatListe(AFormat, {TVarRec(AArguments)...});
}
template <class... A>
QString Format(const QString& AFormat, const A&... AArguments) {
  return FormatListe(QStringView(AFormat), {TVarRec(AArguments)...});
}
template <class... A>
QString Format(const char* AFormat, const A&... AArguments) {
  const QString f = QString::fromUtf8(AFormat);
  return FormatListe(QStringView(f), {TVarRec(AArguments)...});
}

// A counted text in the form its count asks (the singular for 0 and 1), formatted with the count
// as its first argument and AAutres after it: FormatNombre(LignesImportees, 1) gives "1 ligne
// importée".
template <class... A>
QString FormatNombre(const TypeChaineNombre& AChaine, int64_t ANombre, const A&... AAutres) {
  const QString f = LireChaine(AChaine, ANombre);
  return FormatListe(QStringView(f), {TVarRec(ANombre), TVarRec(AAutres)...});
}

// The shortest rendering with at most APrecision significant digits ("%g"), with the given decimal
// separator: the exponent form ("1E20", "1.5E-7") beyond APrecision digits or below 1E-5.
QString FormatReelGeneral(long double AValeur, int APrecision, QChar ASeparateurDecimal);

// Formats a floating value in fixed notation with the French separators ("%.*f").
QString FormatReelFixe(long double AValeur, int ADecimales, bool AMilliers = false);
