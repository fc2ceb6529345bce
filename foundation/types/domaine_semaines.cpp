/*
 * Implements the week domain: each operation reads the seven week bytes as one 64-bit integer
 * (EnEntier), applies bit operations masked to weeks 1..52 with MasqueSemaines, and writes the
 * result back (DepuisEntier). Series splits a domain into runs of consecutive weeks, which
 * EstContinu, EstEnQuinzaine, RemplirLesSemainesEnQuinzaine and Etendre build on. TexteSeries
 * produces the bracketed run text used by ToString, ToStrDomaine and TraceDebug. SerialiserDomaine
 * goes through a 64-bit integer serialiser held in a file-level pointer, so
 * DefinirSerialiseurInt64 must be called before any domain is serialised. The comparer, serialiser
 * and text-form objects reach TypeInfoTypeDomaine as its three attributes.
 */
#include "domaine_semaines.h"

#include "calendrier_scolaire.h"
#include "conversions_chaines.h"
#include "exceptions.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <vector>

namespace {

// A run of weeks, both ends included.
struct TypeSerie {
  int Debut, Fin;
};

// The runs of consecutive weeks 1..52 of the domain, ascending.
std::vector<TypeSerie> Series(const TypeDomaine& ADomaine) {
  std::vector<TypeSerie> series;
  const uint64_t m = ADomaine.Masque();
  // Scans bits 1..52 of the masked value, skipping clear bits and then extending while bits are
  // set: weeks 1, 2, 3 and 5 give {1,3} and {5,5}. Weeks 0 and 53..55 never appear, because Masque
  // clears them and the scan stops at 52.
  int w = 1;
  while (w <= 52) {
    if (!((m >> w) & 1)) {
      ++w;
      continue;
    }
    const int debut = w;
    while (w <= 52 && ((m >> w) & 1)) ++w;
    series.push_back({debut, w - 1});
  }
  return series;
}

// The runs of set bits from APremier to ADernier written "[a..b,c]" with ANombre giving each number's text.
template <class FBit, class FNombre>
QString TexteSeries(int APremier, int ADernier, FBit AEstPresent, FNombre ANombre) {
  QString r = QStringLiteral("[");
  bool premier = true;
  int i = APremier;
  while (i <= ADernier) {
    if (!AEstPresent(i)) {
      ++i;
      continue;
    }
    const int debut = i;
    while (i <= ADernier && AEstPresent(i)) ++i;
    if (!premier) r += u',';
    premier = false;
    r += ANombre(debut);
    // A run is written as "a..b" only when it is longer than one week: weeks 7 and 8 give "7..8",
    // a lone week 9 gives "9".
    if (i - 1 > debut) r += QStringLiteral("..") + ANombre(i - 1);
  }
  r += u']';
  return r;
}

uint64_t BitsIntervalle(int ADebut, int AFin) {
  ADebut = std::max(ADebut, 0);
  AFin = std::min(AFin, 63);
  if (AFin < ADebut) return 0;
  // Ends are clamped to 0..63 so that every shift stays below 64; bit 63 is handled apart because
  // shifting by 64 is undefined. Example (3, 5): haut = (1<<6)-1 = 0b111111, minus (1<<3)-1 =
  // 0b111, leaves 0b111000, that is bits 3, 4 and 5.
  const uint64_t haut = AFin == 63 ? ~uint64_t(0) : ((uint64_t(1) << (AFin + 1)) - 1);
  return haut & ~((uint64_t(1) << ADebut) - 1);
}

// Null until DefinirSerialiseurInt64 sets it.
TSerialiseur_ GSerialiseurInt64 = nullptr;

}  // namespace

// --- TypeDomaineHebdomadaire and TypeDomaine ------------------------------------------------------

uint64_t TypeDomaineHebdomadaire::EnEntier() const {
  uint64_t v = 0;
  // Byte 6 becomes the most significant byte, so bit w of byte w / 8 becomes bit w of the integer;
  // FEmpty is not part of it.
  for (int i = 6; i >= 0; --i) v = (v << 8) | FOctets[i];
  return v;
}

TypeDomaineHebdomadaire TypeDomaineHebdomadaire::DepuisEntier(uint64_t AValeur) {
  TypeDomaineHebdomadaire r;
  // The uint8_t cast keeps one byte per step, so only the low 56 bits are kept.
  for (int i = 0; i < 7; ++i) r.FOctets[i] = uint8_t(AValeur >> (8 * i));
  return r;
}

TypeDomaine TypeDomaine::Plein() { return DepuisMasque(MasqueSemaines); }

TypeDomaine TypeDomaine::DepuisMasque(uint64_t ABits) {
  // Built from the set alone, so FEmpty is 0 in the result.
  return TypeDomaine(TypeDomaineHebdomadaire::DepuisEntier(ABits & MasqueSemaines));
}

int TypeDomaine::NombreSemaines() const { return std::popcount(Masque()); }

int TypeDomaine::PremiereSemaine() const {
  // Only bit 0 is cleared here, so when weeks 1..52 are empty but week 53 is set, the answer is
  // 53.
  const uint64_t m = FSemaines.EnEntier() & ~uint64_t(1);
  return m == 0 ? 0 : std::countr_zero(m);
}

int TypeDomaine::DerniereSemaine() const {
  const uint64_t m = Masque();
  // The index of the highest set bit: with only week 52, countl_zero is 11 and 63 - 11 = 52.
  return m == 0 ? 0 : 63 - std::countl_zero(m);
}

void TypeDomaine::Vider() {
  FSemaines = TypeDomaineHebdomadaire();
  FEmpty = 0;
}

// Looks at the unmasked bytes and at FEmpty, so a domain holding only week 0 or week 53 is not
// empty, even though it compares equal to Vide().
bool TypeDomaine::EstVide() const { return FSemaines.EnEntier() == 0 && FEmpty == 0; }

QString TypeDomaine::ToString() const {
  // Weeks 1 to 53: a week 53 set by AjouterSemaine is written as it is.
  return TexteSeries(1, 53, [this](int w) { return Contient(w); }, [](int w) { return QString::number(w); });
}

bool TypeDomaine::FromString(const QString& AChaine) {
  // These checks come before Vider, so text without brackets leaves the domain unchanged.
  if (AChaine.size() < 2 || !AChaine.startsWith(u'[') || !AChaine.endsWith(u']')) return false;
  Vider();
  const QStringView interieur = QStringView(AChaine).mid(1, AChaine.size() - 2);
  if (interieur.isEmpty()) return true;
  auto semaine = [](QStringView ATexte, int& ASemaine) {
    int32_t v = 0;
    if (!EssayerChaineEnEntier(ATexte, v) || v < 1 || v > 52) return false;
    ASemaine = v;
    return true;
  };
  for (QStringView element : interieur.split(u',')) {
    const qsizetype points = element.indexOf(u"..");
    if (points < 0) {
      int s = 0;
      if (!semaine(element, s)) return false;
      AjouterSemaine(s);
    } else {
      int a = 0, b = 0;
      if (!semaine(element.left(points), a) || !semaine(element.mid(points + 2), b)) return false;
      AjouterIntervalle(a, b);
    }
  }
  return true;
}

QList<int> TypeDomaine::ToDynArray() const {
  QList<int> r;
  // Unmasked, so weeks 53..55 set through AjouterSemaine are listed.
  for (int w = 1; w <= 55; ++w)
    if (Contient(w)) r.append(w);
  return r;
}

void TypeDomaine::AjouterSemaine(int ASemaine) {
  if (ASemaine < 0 || ASemaine > 55) return;
  // Writes the bit without masking: week 10 sets bit 2 of byte 1. A week above 52 stays in the
  // bytes until a masked operation clears it.
  FSemaines.FOctets[ASemaine / 8] = uint8_t(FSemaines.FOctets[ASemaine / 8] | (1u << (ASemaine % 8)));
}

void TypeDomaine::EnleverSemaine(int ASemaine) {
  if (ASemaine < 0 || ASemaine > 55) return;
  FSemaines.FOctets[ASemaine / 8] = uint8_t(FSemaines.FOctets[ASemaine / 8] & ~(1u << (ASemaine % 8)));
}

void TypeDomaine::AjouterDomaine(const TypeDomaine& ADomaine) {
  // Masking the union also clears week 0 and weeks 53..55 already set in this domain. Only
  // FSemaines is rebuilt, so FEmpty keeps its value.
  FSemaines = TypeDomaineHebdomadaire::DepuisEntier((FSemaines.EnEntier() | ADomaine.Masque()) & MasqueSemaines);
}

void TypeDomaine::EnleverDomaine(const TypeDomaine& ADomaine) {
  FSemaines = TypeDomaineHebdomadaire::DepuisEntier(FSemaines.EnEntier() & ~ADomaine.Masque() & MasqueSemaines);
}

void TypeDomaine::AjouterIntervalle(int ASemaineDebut, int ASemaineFin) {
  if (ASemaineFin < ASemaineDebut) return;
  // Ends outside the range are clamped: (50, 60) adds weeks 50, 51 and 52.
  FSemaines = TypeDomaineHebdomadaire::DepuisEntier((FSemaines.EnEntier() | BitsIntervalle(ASemaineDebut, ASemaineFin)) &
                                                    MasqueSemaines);
}

// --- Declarations ---------------------------------------------------------------------------------

int TComparerDomaine::ComparerDomaines(const void* A, const void* B) {
  // Both masks are below 2^53, so the difference cannot overflow int64; only its sign is kept.
  const int64_t c = static_cast<const TypeDomaine*>(A)->Comparer(*static_cast<const TypeDomaine*>(B));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TComparerDomaine::ComparerDomainesCompat(const void* A, const void* B) {
  const uint64_t a = static_cast<const TypeDomaine*>(A)->Masque();
  const uint64_t b = static_cast<const TypeDomaine*>(B)->Masque();
  const uint64_t difference = a ^ b;
  if (difference == 0) return 0;
  // The lowest differing bit decides. With a = {2,5} and b = {3,5}, the differing bits are 2 and
  // 3; week 2 is in a, so the answer is -1.
  return (a >> std::countr_zero(difference)) & 1 ? -1 : 1;
}

void TSerializerDomaine::DefinirSerialiseurInt64(TSerialiseur_ ASerialiseur) { GSerialiseurInt64 = ASerialiseur; }

int32_t TSerializerDomaine::SerialiserDomaine(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter) {
  if (!GSerialiseurInt64) throw EAbstractError(LireChaine(SAbstractError));
  auto& domaine = *static_cast<TypeDomaine*>(AContenu);
  // Built from all 8 bytes, unmasked, FEmpty included.
  int64_t valeur = TMethodesDomaine::DomaineEnInt64(domaine);
  if (!AMode) return GSerialiseurInt64(false, &valeur, AFormatter);
  // In reading mode the formatter fills valeur; the domain is overwritten only on a non-negative
  // result, so a failed read leaves it as it was.
  const int32_t r = GSerialiseurInt64(true, &valeur, AFormatter);
  if (r >= 0) domaine = TMethodesDomaine::Int64EnDomaine(valeur);
  return r;
}

void TStringReprDomaine::ToStringRepr(const void* AContenu, QString& ARepr) const {
  const auto& domaine = *static_cast<const TypeDomaine*>(AContenu);
  QString r = QStringLiteral("[");
  // Lists each week 0..55 one by one, without runs, unlike ToString.
  for (int w = 0; w <= 55; ++w) {
    if (!domaine.Contient(w)) continue;
    if (r.size() > 1) r += u',';
    r += QString::number(w);
  }
  ARepr = r + u']';
}

const TComparerDomaine ComparerDomaine;
const TSerializerDomaine SerializerDomaine;
const TStringReprDomaine StringReprDomaine;

namespace {
// NombreAttributs in TypeInfoTypeDomaine must stay equal to the length of this array.
const TDeclarationAttribut AttributsDomaine[] = {AttributDefaultComparer(ComparerDomaine),
                                                 AttributDefaultSerializer(SerializerDomaine),
                                                 AttributDefaultStringRepr(StringReprDomaine)};
}

// Taille is the declared layout size; the header's static_assert keeps it equal to sizeof.
const TypeInfoType TypeInfoTypeDomaine{.Genre = TTypeKind::tkRecord, .Nom = "TypeDomaine", .Taille = 8,
                                       .TailleMemoire = int32_t(sizeof(TypeDomaine)), .Attributs = AttributsDomaine,
                                       .NombreAttributs = 3};

// --- TMethodesDomaine -----------------------------------------------------------------------------

bool TMethodesDomaine::EstContinu(const TypeDomaine& ADomaine) { return Series(ADomaine).size() == 1; }

void TMethodesDomaine::RendreContinu(TypeDomaine& ADomaine) {
  const int premiere = ADomaine.PremiereSemaine(), derniere = ADomaine.DerniereSemaine();
  ADomaine.Vider();
  // With only weeks 53..55 set, derniere is 0 and the domain ends empty; Vider has already cleared
  // FEmpty.
  if (premiere > 0 && derniere > 0) ADomaine.AjouterIntervalle(premiere, derniere);
}

void TMethodesDomaine::EstEnQuinzaine(const TypeDomaine& ADomaine, int& ADebut, bool& AEstEnQuinzaine, int& AFin) {
  const std::vector<TypeSerie> series = Series(ADomaine);
  ADebut = 0;
  AFin = 0;
  AEstEnQuinzaine = false;
  if (series.empty()) return;
  ADebut = series[0].Debut;
  AFin = series[0].Fin;
  // A first run of two weeks or more is the block itself, with AEstEnQuinzaine false.
  if (series[0].Fin > series[0].Debut) return;
  for (std::size_t i = 1; i < series.size(); ++i) {
    // Trace for weeks 3, 5, 7, 10, 11: the runs are {3},{5},{7},{10..11}; 5 and 7 each extend AFin
    // by 2, and {10..11} stops the loop, giving 3, true, 7.
    if (series[i].Fin != series[i].Debut || series[i].Debut != AFin + 2) break;
    AFin = series[i].Debut;
    AEstEnQuinzaine = true;
  }
}

void TMethodesDomaine::RemplirLesSemainesEnQuinzaine(TypeDomaine& ADomaine) {
  // The masked copy is consumed block by block while fills go into ADomaine. Each round removes at
  // least the copy's first week, so the loop ends.
  TypeDomaine copie = TypeDomaine::DepuisMasque(ADomaine.Masque());
  while (copie.NombreSemaines() > 0) {
    int debut = 0, fin = 0;
    bool quinzaine = false;
    EstEnQuinzaine(copie, debut, quinzaine, fin);
    if (quinzaine) ADomaine.AjouterIntervalle(debut, fin);
    SupprimerLesSemaines(debut, fin, copie);
  }
}

void TMethodesDomaine::SupprimerLesSemaines(int ADebut, int AFin, TypeDomaine& ADomaine) {
  if (AFin < ADebut) return;
  // Not masked: week 0 and weeks 53..55 outside the range survive.
  ADomaine.FSemaines = TypeDomaineHebdomadaire::DepuisEntier(ADomaine.FSemaines.EnEntier() & ~BitsIntervalle(ADebut, AFin));
}

void TMethodesDomaine::InverserLesSemaines(TypeDomaine& ADomaine, const TypeDomaine& AMasque) {
  ADomaine.FSemaines = TypeDomaineHebdomadaire::DepuisEntier((ADomaine.FSemaines.EnEntier() ^ AMasque.Masque()) &
                                                             TypeDomaine::MasqueSemaines);
}

int TMethodesDomaine::RangSemaine(int ASemaine, const TypeDomaine& ADomaine) {
  const bool present = ADomaine.Contient(ASemaine);
  // Counts the weeks from 1 up to ASemaine, itself included, whose presence matches its own.
  // Domain {2,4}: week 4 gives 2 (weeks 2 and 4), week 3 gives 2 (weeks 1 and 3), week 0 gives 0.
  int rang = 0;
  for (int w = 1; w <= std::min(ASemaine, 55); ++w)
    if (ADomaine.Contient(w) == present) ++rang;
  return rang;
}

bool TMethodesDomaine::PlusTardQue(const TypeDomaine& ADomaine1, const TypeDomaine& ADomaine2) {
  // Signed and unmasked: FEmpty is the top byte, and a value of 0x80 or more makes the integer
  // negative.
  return DomaineEnInt64(ADomaine1) > DomaineEnInt64(ADomaine2);
}

QList<int> TMethodesDomaine::PremieresSemaines(const TypeDomaine& ADomaine, int ANombreSemaines) {
  QList<int> r;
  // ANombreSemaines <= 0 gives an empty list.
  for (int w = 1; w <= 52 && r.size() < ANombreSemaines; ++w)
    if ((ADomaine.Masque() >> w) & 1) r.append(w);
  return r;
}

bool TMethodesDomaine::Etendre(int ANombreSemainesAvant, int ANombreSemainesApres, TypeDomaine& ADomaineEtendu,
                               const TypeDomaine& ADomaine) {
  ADomaineEtendu = ADomaine;
  // Negative counts act as 0. A run 5..6 widened by 2 before and 1 after becomes 3..7.
  for (const TypeSerie& s : Series(ADomaine))
    ADomaineEtendu.AjouterIntervalle(std::max(1, s.Debut - std::max(0, ANombreSemainesAvant)),
                                     std::min(52, s.Fin + std::max(0, ANombreSemainesApres)));
  return ADomaineEtendu != ADomaine;
}

TypeDomaine TMethodesDomaine::CreerDepuisDate(bool AOnRemplit, bool ADateComprise, double APremiereDate, double ADate) {
  TypeDomaine r;
  const int w = TMethodesCalendrier::NumeroSemaine(false, APremiereDate, ADate);
  if (w <= 0) return r;
  if (w > 52) return AOnRemplit ? TypeDomaine::Plein() : r;
  // Without ADateComprise, week 1 gives the interval (1, 0), which adds nothing.
  if (AOnRemplit)
    r.AjouterIntervalle(1, ADateComprise ? w : w - 1);
  else
    r.AjouterSemaine(w);
  return r;
}

TypeDomaine TMethodesDomaine::CreerDepuisDates(double APremiereDate, double ADateFin, double ADateDebut) {
  TypeDomaine r;
  int a = TMethodesCalendrier::NumeroSemaine(false, APremiereDate, ADateDebut);
  int b = TMethodesCalendrier::NumeroSemaine(false, APremiereDate, ADateFin);
  // The range check comes before the swap, so either date outside 1..52 empties the result.
  if (a < 1 || a > 52 || b < 1 || b > 52) return r;
  if (b < a) std::swap(a, b);
  r.AjouterIntervalle(a, b);
  return r;
}

QList<int> TMethodesDomaine::ChaineEnListeSemaines(const QString& AValeur) {
  QList<int> r;
  // The whole text, its interior and each number are trimmed, so " [ 1 , 2 ] " is read.
  const QString texte = AValeur.trimmed();
  if (texte.size() < 2 || !texte.startsWith(u'[') || !texte.endsWith(u']')) return r;
  const QStringView interieur = QStringView(texte).mid(1, texte.size() - 2).trimmed();
  if (interieur.isEmpty()) return r;
  auto nombre = [](QStringView ATexte, int& AValeur) {
    int32_t v = 0;
    if (!EssayerChaineEnEntier(ATexte.trimmed(), v)) return false;
    AValeur = v;
    return true;
  };
  for (QStringView element : interieur.split(u',')) {
    const qsizetype points = element.indexOf(u"..");
    int a = 0, b = 0;
    if (points < 0) {
      // Any bad item discards the numbers already read, unlike FromString.
      if (!nombre(element, a)) return {};
      r.append(a);
      continue;
    }
    if (!nombre(element.left(points), a) || !nombre(element.mid(points + 2), b)) return {};
    // From a up to b, on from 53 to 1 when b < a; only the numbers 1..53 are produced.
    if (a <= b) {
      // Starts are clamped to 1: "0..3" gives 1, 2, 3.
      for (int w = std::max(a, 1); w <= std::min(b, 53); ++w) r.append(w);
    } else {
      // With a above 53 the first loop adds nothing: "60..2" gives only 1, 2.
      for (int w = std::max(a, 1); w <= 53; ++w) r.append(w);
      for (int w = 1; w <= std::min(b, 53); ++w) r.append(w);
    }
  }
  return r;
}

TypeDomaine TMethodesDomaine::CreerDepuisStrDomaine(const QString& AValeur, bool ACalendaire, double APremiereDate) {
  TypeDomaine r;
  const QList<int> semaines = ChaineEnListeSemaines(AValeur);
  // Repeated numbers are harmless, since adding a week twice changes nothing.
  if (!ACalendaire) {
    for (int w : semaines)
      if (w >= 1 && w <= 52) r.AjouterSemaine(w);
    return r;
  }
  const QDate premiere = TMethodesCalendrier::EnQDate(APremiereDate);
  const int semainePremiere = premiere.weekNumber();
  for (int n : semaines) {
    // ISO numbers below the first date's ISO week belong to the next year: with a first date in
    // ISO week 36, number 2 is taken in the following year.
    const int annee = n < semainePremiere ? premiere.year() + 1 : premiere.year();
    // ISO week 1 holds 4 January; a year has 53 weeks when 28 December is in week 53.
    if (n < 1 || n > QDate(annee, 12, 28).weekNumber()) continue;
    const QDate quatreJanvier(annee, 1, 4);
    // Steps back from 4 January to its Monday, then forward n - 1 weeks. When 4 January is a
    // Thursday (4), the offset is -3, giving 1 January; for n = 3, adding 14 days gives 15
    // January.
    const QDate lundi = quatreJanvier.addDays(1 - quatreJanvier.dayOfWeek() + 7 * (n - 1));
    const int w = TMethodesCalendrier::NumeroSemaine(false, APremiereDate, TMethodesCalendrier::DepuisQDate(lundi));
    if (w >= 1 && w <= 52) r.AjouterSemaine(w);
  }
  return r;
}

QString TMethodesDomaine::ToStrDomaine(const TypeDomaine& ADomaine, bool ACalendaire, double APremiereDate) {
  return TexteSeries(
      1, 53, [&](int w) { return ADomaine.Contient(w); },
      [&](int w) { return TMethodesCalendrier::NumeroSemaineEnChaine(w, ACalendaire, APremiereDate); });
}

QString TMethodesDomaine::ToStrSemaineDomaine(const TypeDomaine& ADomaine, bool AAvecSemainesCalendaires,
                                              double APremiereDate) {
  // For an empty domain both are 0, so the text names week 0 in whatever form
  // NumeroSemaineEnChaine gives it.
  const int premiere = ADomaine.PremiereSemaine(), derniere = ADomaine.DerniereSemaine();
  QString r = LireChaine(RS_Semaine) + u' ' +
              TMethodesCalendrier::NumeroSemaineEnChaine(premiere, AAvecSemainesCalendaires, APremiereDate);
  if (derniere != premiere)
    r += QStringLiteral(" - ") + TMethodesCalendrier::NumeroSemaineEnChaine(derniere, AAvecSemainesCalendaires, APremiereDate);
  return r;
}

QString TMethodesDomaine::ToStringWithoutBracket(const TypeDomaine& AValeur) {
  // Week w is character w - 1: weeks 1 and 3 give "101" followed by 49 zeros.
  QString r(52, u'0');
  for (int w = 1; w <= 52; ++w)
    if (AValeur.Contient(w)) r[w - 1] = u'1';
  return r;
}

TypeDomaine TMethodesDomaine::CreerDepuisString(const QString& AValeur) {
  TypeDomaine r;
  // Only the first 52 characters are read; any character other than '0' marks the week present.
  if (AValeur.size() < 52) return r;
  for (int w = 1; w <= 52; ++w)
    if (AValeur[w - 1] != u'0') r.AjouterSemaine(w);
  return r;
}

int64_t TMethodesDomaine::DomaineEnInt64(const TypeDomaine& ADomaine) {
  // The 8 bytes read as one little-endian integer: bytes 0..6 are the weeks, byte 7 (FEmpty) is
  // the top byte. The header's size and alignment assertion makes the whole struct exactly these
  // bytes.
  return qFromLittleEndian<int64_t>(reinterpret_cast<const uchar*>(&ADomaine));
}

TypeDomaine TMethodesDomaine::Int64EnDomaine(int64_t AValeur) {
  TypeDomaine r;
  // Writes all 8 bytes, FEmpty included.
  qToLittleEndian(AValeur, reinterpret_cast<uchar*>(&r));
  return r;
}

uint32_t TMethodesDomaine::TypeDomaineMensuelToCardinal(const TypeDomaineMensuel& ADomaine) {
  // Months 1..13 sit at bits 1..13 and move to bits 0..12: months 1 and 3 are FMois 0b1010, which
  // gives 5.
  return uint32_t(ADomaine.FMois >> 1) & 0x1FFF;
}

TypeDomaineMensuel TMethodesDomaine::CardinalToTypeDomaineMensuel(uint32_t AValeur) {
  // Bits above 12 of the integer are dropped.
  return TypeDomaineMensuel{uint16_t((AValeur & 0x1FFF) << 1)};
}

TypeDomaine TMethodesDomaine::SemainesDuMois(int AMois, double APremiereDate) {
  TypeDomaine r;
  if (AMois < 1 || AMois > 13) return r;
  int debut = 0, fin = 0;
  // The bounds are added through AjouterIntervalle, so weeks outside 1..52 are masked off and an
  // end before the start adds nothing.
  TMethodesCalendrier::CalculerSemainesDuMoisNumero(AMois, debut, true, fin, APremiereDate);
  r.AjouterIntervalle(debut, fin);
  return r;
}

QString TMethodesDomaine::TraceDebug(const void* ABits, int ANombreBits) {
  const auto* octets = static_cast<const uint8_t*>(ABits);
  // Bits 0 to ANombreBits - 1; ANombreBits <= 0 gives "[]".
  return TexteSeries(
      0, ANombreBits - 1, [octets](int i) { return ((octets[i / 8] >> (i % 8)) & 1) != 0; },
      [](int i) { return QString::number(i); });
}
