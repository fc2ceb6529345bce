#pragma once
// Week domains: the set of school weeks (1 to 52, see calendrier_scolaire.h) in which something
// takes place, as an 8-byte value that is also its stored and transmitted form: bytes 0 to 6 hold
// the weeks 0 to 55 (bit w of byte w / 8, least significant bit first, is week w), byte 7 a flag
// carried with them (FEmpty). Only weeks 1 to 52 count: every operator, comparison and count
// masks the value to them, so week 0, weeks 53 to 55 and the flag are ignored there; EstVide, the
// raw conversions and the set text form see all the bytes.
//
// Text form: the runs of consecutive weeks in square brackets, "a..b" for a run of two weeks or
// more, separated by commas: weeks 1, 2, 3 and 5 are "[1..3,5]", the empty domain "[]".
//
// The type information TypeInfoTypeDomaine names the domain's comparer, serialiser (one 64-bit
// integer, written through the data core's formatters) and set text form.

#include "attributs_types.h"
#include "chaines_ressources.h"

#include <QList>
#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(RS_Semaine, "MethodesDomaine", "RS_Semaine", "semaine");

// A set of the weeks 0 to 55, 7 bytes.
struct TypeDomaineHebdomadaire {
  uint8_t FOctets[7]{};

  uint64_t EnEntier() const;                          // bit w = week w
  static TypeDomaineHebdomadaire DepuisEntier(uint64_t AValeur);  // bits above 55 are dropped
  bool Contient(int ASemaine) const { return ASemaine >= 0 && ASemaine <= 55 && (FOctets[ASemaine / 8] >> (ASemaine % 8)) & 1; }
  friend bool operator==(const TypeDomaineHebdomadaire& A, const TypeDomaineHebdomadaire& B) {
    return A.EnEntier() == B.EnEntier();
  }
};

struct TypeDomaine {
  TypeDomaineHebdomadaire FSemaines;
  uint8_t FEmpty = 0;

  // Bits 1 to 52: the weeks that count.
  static constexpr uint64_t MasqueSemaines = 0x001FFFFFFFFFFFFEULL;

  TypeDomaine() = default;
  // From the set: its 7 bytes, FEmpty cleared.
  TypeDomaine(const TypeDomaineHebdomadaire& ASemaines) : FSemaines(ASemaines) {}
  operator TypeDomaineHebdomadaire() const { return FSemaines; }

  static TypeDomaine Vide() { return TypeDomaine(); }
  static TypeDomaine Plein();
  // The domain of the weeks of the bits (bit w = week w), masked to 1..52.
  static TypeDomaine DepuisMasque(uint64_t ABits);

  // The weeks 1..52 as bits (bit w = week w).
  uint64_t Masque() const { return FSemaines.EnEntier() & MasqueSemaines; }

  int NombreSemaines() const;
  // Lowest week from 1 to 55 present, highest from 1 to 52; 0 when none.
  int PremiereSemaine() const;
  int DerniereSemaine() const;

  // The difference of the two masked values.
  int64_t Comparer(const TypeDomaine& ADomaine) const { return int64_t(Masque()) - int64_t(ADomaine.Masque()); }
  // All 8 bytes zero / whether they are.
  void Vider();
  bool EstVide() const;

  QString ToString() const;
  // Reads the text form strictly: "[" items "]", each item a week 1..52 or "a..b" (nothing added
  // when b < a). The domain is emptied first; the first bad item answers false, the items before
  // it staying added.
  bool FromString(const QString& AChaine);

  // The weeks present, weeks 1 to 55 examined, ascending.
  QList<int> ToDynArray() const;
  // Add or remove one week 0..55 (above 55: nothing).
  void AjouterSemaine(int ASemaine);
  void EnleverSemaine(int ASemaine);
  // Union and difference in place, the result masked.
  void AjouterDomaine(const TypeDomaine& ADomaine);
  void EnleverDomaine(const TypeDomaine& ADomaine);
  // Adds the weeks from start to end (nothing when end < start), the result masked.
  void AjouterIntervalle(int ASemaineDebut, int ASemaineFin);
  bool Contient(int ASemaine) const { return FSemaines.Contient(ASemaine); }
  bool EstDisjoint(const TypeDomaine& ADomaine) const { return (Masque() & ADomaine.Masque()) == 0; }

  friend bool operator==(const TypeDomaine& A, const TypeDomaine& B) { return A.Masque() == B.Masque(); }
  friend bool operator!=(const TypeDomaine& A, const TypeDomaine& B) { return !(A == B); }
  // Inclusion.
  friend bool operator<=(const TypeDomaine& A, const TypeDomaine& B) { return (A.Masque() & ~B.Masque()) == 0; }
  friend bool operator>=(const TypeDomaine& A, const TypeDomaine& B) { return B <= A; }
  friend TypeDomaine operator+(const TypeDomaine& A, const TypeDomaine& B) { return DepuisMasque(A.Masque() | B.Masque()); }
  friend TypeDomaine operator-(const TypeDomaine& A, const TypeDomaine& B) { return DepuisMasque(A.Masque() & ~B.Masque()); }
  friend TypeDomaine operator*(const TypeDomaine& A, const TypeDomaine& B) { return DepuisMasque(A.Masque() & B.Masque()); }
};
static_assert(sizeof(TypeDomaine) == 8 && alignof(TypeDomaine) == 1);

// A set of the months 1 to 13 of the school year (bit m = month m, 16 bits).
struct TypeDomaineMensuel {
  uint16_t FMois = 0;
  bool Contient(int AMois) const { return AMois >= 1 && AMois <= 13 && (FMois >> AMois) & 1; }
  void Ajouter(int AMois) {
    if (AMois >= 1 && AMois <= 13) FMois = uint16_t(FMois | (1u << AMois));
  }
  friend bool operator==(const TypeDomaineMensuel&, const TypeDomaineMensuel&) = default;
};
using TypeIntervalleDomaineMensuel = int;  // 1..13

// --- Declarations of the type ---------------------------------------------------------------------

class TComparerDomaine : public TComparerDecl {
 public:
  constexpr TComparerDomaine() = default;
  // The sign of TypeDomaine::Comparer: the domain holding the highest week the other lacks is greater.
  static int ComparerDomaines(const void* A, const void* B);
  // 0 when equal; otherwise the first week from 1 held by only one decides: -1 when the first holds it.
  static int ComparerDomainesCompat(const void* A, const void* B);
  TComparateur_ GetComparateur() const override { return &ComparerDomaines; }
};

class TSerializerDomaine : public TSerializerDecl {
 public:
  constexpr TSerializerDomaine() = default;
  // The 8 bytes as one little-endian 64-bit integer, written (AMode false) or read (AMode true).
  static int32_t SerialiserDomaine(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  TSerialiseur_ GetSerialiseur() const override { return &SerialiserDomaine; }
  // The data core gives its 64-bit integer serialiser when it starts; before that no formatter
  // exists and SerialiserDomaine raises EAbstractError.
  static void DefinirSerialiseurInt64(TSerialiseur_ ASerialiseur);
};

class TStringReprDomaine : public TStringReprDecl {
 public:
  constexpr TStringReprDomaine() = default;
  // The weeks as the text of a set of integers: "[1,2,3,5]" (every week 0..55 present is listed).
  void ToStringRepr(const void* AContenu, QString& ARepr) const override;
};

extern const TComparerDomaine ComparerDomaine;
extern const TSerializerDomaine SerializerDomaine;
extern const TStringReprDomaine StringReprDomaine;
// The type information of TypeDomaine, carrying the three declarations above.
extern const TypeInfoType TypeInfoTypeDomaine;

// --- Operations on domains ------------------------------------------------------------------------

class TMethodesDomaine {
 public:
  // One run of consecutive weeks (false when empty).
  static bool EstContinu(const TypeDomaine& ADomaine);
  // All weeks from the first to the last.
  static void RendreContinu(TypeDomaine& ADomaine);
  // The first block of the domain: its first run when it holds two weeks or more; else the series
  // of single weeks, each 2 after the one before, that starts with it (AEstEnQuinzaine when at
  // least two). Empty domain: 0, false, 0.
  static void EstEnQuinzaine(const TypeDomaine& ADomaine, int& ADebut, bool& AEstEnQuinzaine, int& AFin);
  // Every fortnight series is filled in: weeks 3, 5, 7 and 10, 11 become 3 to 7 and 10, 11.
  static void RemplirLesSemainesEnQuinzaine(TypeDomaine& ADomaine);
  // Removes the weeks from start to end (nothing when end < start).
  static void SupprimerLesSemaines(int ADebut, int AFin, TypeDomaine& ADomaine);
  // Switches the weeks of the mask, the result masked.
  static void InverserLesSemaines(TypeDomaine& ADomaine, const TypeDomaine& AMasque);
  // For a week of the domain, its rank among the domain's weeks; for a week outside it, its rank
  // among the weeks outside it.
  static int RangSemaine(int ASemaine, const TypeDomaine& ADomaine);
  // DomaineEnInt64 of the first greater than of the second (signed).
  static bool PlusTardQue(const TypeDomaine& ADomaine1, const TypeDomaine& ADomaine2);
  // The first weeks of the domain, ascending, at most ANombreSemaines.
  static QList<int> PremieresSemaines(const TypeDomaine& ADomaine, int ANombreSemaines);
  // Each run widened by the given numbers of weeks before (not below 1) and after (not above 52);
  // answers whether the result differs from the domain.
  static bool Etendre(int ANombreSemainesAvant, int ANombreSemainesApres, TypeDomaine& ADomaineEtendu,
                      const TypeDomaine& ADomaine);
  // From the school week w of the date: empty for w <= 0; up to 52, with AOnRemplit weeks 1 to w
  // (w - 1 without ADateComprise), else w alone; above 52, with AOnRemplit the full domain, else empty.
  static TypeDomaine CreerDepuisDate(bool AOnRemplit, bool ADateComprise, double APremiereDate, double ADate);
  // The weeks between the school weeks of the two dates, in either order; empty when either is
  // outside 1..52.
  static TypeDomaine CreerDepuisDates(double APremiereDate, double ADateFin, double ADateDebut);
  // Reads the lenient text form; the numbers are school weeks (outside 1..52 dropped) or, with
  // ACalendaire, ISO weeks, each turned into the school week holding its Monday (in the first
  // date's year, or the next one for numbers below the first date's ISO week; numbers that make no
  // date are skipped).
  static TypeDomaine CreerDepuisStrDomaine(const QString& AValeur, bool ACalendaire, double APremiereDate);
  // The lenient reading: blanks ignored, "[" items "]" separated by ",", a range a..b running from
  // a up to b and on from 53 to 1 when b < a (50..2 gives 50, 51, 52, 53, 1, 2). Empty when the
  // brackets are missing or a number is not an integer. A range yields only its numbers from 1 to
  // 53: no reader keeps any other.
  static QList<int> ChaineEnListeSemaines(const QString& AValeur);
  // The text form with each number as school or ISO week (NumeroSemaineEnChaine).
  static QString ToStrDomaine(const TypeDomaine& ADomaine, bool ACalendaire, double APremiereDate);
  // "semaine 5", or "semaine 5 - 9" when the first and last weeks differ.
  static QString ToStrSemaineDomaine(const TypeDomaine& ADomaine, bool AAvecSemainesCalendaires, double APremiereDate);
  // 52 characters, "1" or "0" for weeks 1 to 52, and the inverse (empty below 52 characters;
  // week i present when character i is not "0").
  static QString ToStringWithoutBracket(const TypeDomaine& AValeur);
  static TypeDomaine CreerDepuisString(const QString& AValeur);
  // The 8 bytes as a little-endian 64-bit integer and back, unmasked.
  static int64_t DomaineEnInt64(const TypeDomaine& ADomaine);
  static TypeDomaine Int64EnDomaine(int64_t AValeur);
  // Month m of the set is bit m - 1 of the integer.
  static uint32_t TypeDomaineMensuelToCardinal(const TypeDomaineMensuel& ADomaine);
  static TypeDomaineMensuel CardinalToTypeDomaineMensuel(uint32_t AValeur);
  // The weeks of the month of that rank 1..13 (corrected to 52); empty for another rank.
  static TypeDomaine SemainesDuMois(int AMois, double APremiereDate);
  // The text form of any bit array of ANombreBits bits (bit i of byte i / 8), bits from 0.
  static QString TraceDebug(const void* ABits, int ANombreBits);
};
