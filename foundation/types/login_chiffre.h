#pragma once
// Logins and passwords kept scrambled wherever they are stored (user records, the user-base file,
// settings): fixed buffers of 68 and 28 bytes in the layout of the stored-text scrambler
// (brouilleur.h), a random 4-byte prefix then the scrambled UTF-16 text padded with zero bytes, at
// most 32 and 12 characters. The layout is a stored and transmitted format and never changes.
//
// Two buffers are equal when they hold the same bytes or when their clear texts are equal without
// case (by the system's one text comparison), so that indexes on logins work on clear values; a
// login not in the form every login takes (an earlier program's "abc" or " ABC", which nobody
// could type) equals only the same text, so that it never merges with the user of its form. The
// clear text is only rebuilt for the time an operation needs it, in buffers that are wiped
// afterwards; GetValeur hands it to a caller that asked for it. The types carry no text form:
// debug output of a record never shows a credential.

#include "attributs_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct TypeLoginCrypte {
  static constexpr int Taille = 68;
  static constexpr int Capacite = 32;  // UTF-16 characters
  uint8_t FValeurCryptee[Taille]{};

  // The clear login (cut at its first null character); empty for a record never set (all zero).
  QString GetValeur() const;
  // Removes leading and trailing characters with codes up to 32, upper-cases, cuts to 32
  // characters and scrambles with a new random prefix.
  void SetValeur(QStringView ALogin);
  // The 68 bytes as 136 upper-case hexadecimal digits, and back (a bad text raises EConvertError
  // "Valeur héxadécimale incorrecte" and leaves the buffer as it was).
  QString GetValeurHexa() const;
  void SetValeurHexa(const QString& AValeur);
  // The clear login is in the form SetValeur gives (no character up to 32 at either end, every
  // character upper-cased); an empty one is. A login read from an older file may not be.
  bool EstNormalise() const;
  // -1, 0 or 1; 0 for the same clear login without case (for a login not in the form, the same
  // text); the logins not in the form come after the others.
  int ComparerAvec(const TypeLoginCrypte& ALogin) const;
  bool MemeValeurQue(const TypeLoginCrypte& ALogin) const { return ComparerAvec(ALogin) == 0; }
  // Converts an older stored form: an 8-bit string holding a scrambled buffer (odd lengths
  // allowed), deciphered over its whole length, widened from the ANSI code page and stored
  // through SetValeur.
  void DepuisChaineCourte(const QByteArray& AChaineCourte);
  void DepuisTableauOctets(const QByteArray& AOctets) { DepuisChaineCourte(AOctets); }
};
static_assert(sizeof(TypeLoginCrypte) == 68);

struct TypeMotDePasseCrypte {
  static constexpr int Taille = 28;
  static constexpr int Capacite = 12;
  uint8_t FValeurCryptee[Taille]{};

  QString GetValeur() const;
  // Upper-cases (no trimming), then as SetValeurAvecCase.
  void SetValeur(QStringView AMotDePasse);
  // Stores the password as it is, cut to 12 characters, with a new random prefix.
  void SetValeurAvecCase(QStringView AValeur);
  // The length of the clear password.
  int Longueur() const;
  // 56 hexadecimal digits.
  QString GetValeurHexa() const;
  void SetValeurHexa(const QString& AValeur);
  int ComparerAvec(const TypeMotDePasseCrypte& AMotDePasse) const;
  bool MemeValeurQue(const TypeMotDePasseCrypte& AMotDePasse) const { return ComparerAvec(AMotDePasse) == 0; }
  // The older 8-bit form, deciphered as for logins; the clear value "@pelvaroù52#" of that form
  // stands for no password. Stored through SetValeur (upper-cased), or for a byte array with
  // AAvecCase through SetValeurAvecCase.
  void DepuisChaineCourte(const QByteArray& AChaineCourte);
  void DepuisTableauOctets(const QByteArray& AOctets, bool AAvecCase);
};
static_assert(sizeof(TypeMotDePasseCrypte) == 28);

// The marker that older stored forms hold for "no password".
inline constexpr char16_t MarqueurSansMotDePasse[] = u"@pelvaroù52#";

class TComparerLoginCrypte : public TComparerDecl {
 public:
  constexpr TComparerLoginCrypte() = default;
  static int ComparerLoginsCryptes(const void* A, const void* B);
  TComparateur_ GetComparateur() const override { return &ComparerLoginsCryptes; }
};

class TComparerMotDePasseCrypte : public TComparerDecl {
 public:
  constexpr TComparerMotDePasseCrypte() = default;
  static int ComparerMotDePasseCryptes(const void* A, const void* B);
  TComparateur_ GetComparateur() const override { return &ComparerMotDePasseCryptes; }
};

extern const TComparerLoginCrypte ComparerLoginCrypte;
extern const TComparerMotDePasseCrypte ComparerMotDePasseCrypte;
// The type information of the two records, carrying DefaultComparer.
extern const TypeInfoType TypeInfoTypeLoginCrypte;
extern const TypeInfoType TypeInfoTypeMotDePasseCrypte;
