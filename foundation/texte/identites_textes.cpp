#include "identites_textes.h"

#include "collateur_francais.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// ICU's spoof checker: as opened (the skeleton), or checking the restriction level alone.
class TVerificateurConfusions {
 public:
  explicit TVerificateurConfusions(URestrictionLevel ANiveau = USPOOF_UNRESTRICTIVE) {
    UErrorCode statut = U_ZERO_ERROR;
    FVerificateur = uspoof_open(&statut);
    if (U_SUCCESS(statut) && ANiveau != USPOOF_UNRESTRICTIVE) {
      uspoof_setChecks(FVerificateur, USPOOF_RESTRICTION_LEVEL, &statut);
      uspoof_setRestrictionLevel(FVerificateur, ANiveau);
    }
    if (U_FAILURE(statut)) {
      if (FVerificateur) uspoof_close(FVerificateur);
      FVerificateur = nullptr;
    }
  }
  ~TVerificateurConfusions() {
    if (FVerificateur) uspoof_close(FVerificateur);
  }
  TVerificateurConfusions(const TVerificateurConfusions&) = delete;
  TVerificateurConfusions& operator=(const TVerificateurConfusions&) = delete;
  const USpoofChecker* Get() const { return FVerificateur; }

 private:
  USpoofChecker* FVerificateur = nullptr;
};

// The code point at ATexte[AIndice] and its length in units; an unpaired surrogate is itself.
char32_t CodeA(QStringView ATexte, qsizetype AIndice, qsizetype& ALongueur) {
  const char16_t c = ATexte[AIndice].unicode();
  ALongueur = 1;
  if (QChar::isHighSurrogate(c) && AIndice + 1 < ATexte.size() && QChar::isLowSurrogate(ATexte[AIndice + 1].unicode())) {
    ALongueur = 2;
    return QChar::surrogateToUcs4(c, ATexte[AIndice + 1].unicode());
  }
  return c;
}

bool EstInterditDansLogin(char32_t ACode) {
  if (ACode == U' ') return false;
  const UChar32 c = UChar32(ACode);
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  if (u_isUWhiteSpace(c)) return true;
  // No glyph at all, yet neither a blank, nor a format character, nor ignorable: the blank braille
  // pattern, the Khitan small script filler (a combining mark that shows nothing), the null
  // notehead (a musical symbol drawn as nothing).
  if (ACode == 0x2800 || ACode == 0x16FE4 || ACode == 0x1D159) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_FORMAT_CHAR: return true;
    default: return false;
  }
}

// The capital letter a small capital shows as (its simple capital too, where Unicode gives it one),
// null when the character is none: the skeleton maps some of them to small letters, most to
// nothing, and a login is shown in capitals.
const char16_t* CapitaleDePetiteCapitale(char32_t ACode) {
  switch (ACode) {
    case 0x1D00: return u"A";
    case 0x1D01: return u"AE";
    case 0x0299: return u"B";
    case 0x1D04: return u"C";
    case 0x1D05: return u"D";
    case 0x1D07: return u"E";
    case 0xA730: return u"F";
    case 0x0262: return u"G";
    case 0x029C: return u"H";
    case 0x026A:
    case 0xA7AE: return u"I";
    case 0x1D0A: return u"J";
    case 0x1D0B: return u"K";
    case 0x029F: return u"L";
    case 0x1D0D: return u"M";
    case 0x0274: return u"N";
    case 0x1D0F: return u"O";
    case 0x0276: return u"OE";
    case 0x1D18: return u"P";
    case 0xA7AF: return u"Q";
    case 0x0280:
    case 0x01A6: return u"R";
    case 0xA731: return u"S";
    case 0x1D1B: return u"T";
    case 0x1D1C: return u"U";
    case 0x1D20: return u"V";
    case 0x1D21: return u"W";
    case 0x028F: return u"Y";
    case 0x1D22: return u"Z";
    default: return nullptr;
  }
}

// The scripts of a code point (its Script_Extensions), at most ACapacite.
int32_t EcrituresDe(char32_t ACode, UScriptCode* AEcritures, int32_t ACapacite) {
  UErrorCode statut = U_ZERO_ERROR;
  const int32_t n = uscript_getScriptExtensions(UChar32(ACode), AEcritures, ACapacite, &statut);
  if (U_FAILURE(statut) && statut != U_BUFFER_OVERFLOW_ERROR) return 0;
  return std::min(n, ACapacite);
}

bool Contient(const UScriptCode* AEcritures, int32_t ANombre, UScriptCode AEcriture) {
  return std::find(AEcritures, AEcritures + ANombre, AEcriture) != AEcritures + ANombre;
}

// The restriction level of a text passes the highly restrictive one.
bool EcrituresMelangees(const USpoofChecker* AVerificateur, const char16_t* AUnites, int32_t ALongueur) {
  UErrorCode statut = U_ZERO_ERROR;
  const int32_t resultat = uspoof_check2(AVerificateur, reinterpret_cast<const UChar*>(AUnites), ALongueur,
                                              nullptr, &statut);
  return U_SUCCESS(statut) && (resultat & USPOOF_RESTRICTION_LEVEL) != 0;
}

}  // namespace

QByteArray CleIdentiteNom(QStringView ANom) {
  // Upper-cased first: two names equal once in capitals are one person's, and the collation does
  // not see that a few letters are one another's capital (the dotless "ı" is written "I").
  QString nom = ANom.toString().simplified().toUpper();
  // The apostrophes a word processor puts in place of the typed one.
  for (QChar& c : nom)
    if (c == u'\u2019' || c == u'\u2018' || c == u'\u02BC') c = u'\'';
  if (nom.isEmpty()) return QByteArray();
  // Letters only: case and accents ignored.
  thread_local const TCollateurFrancais collateur(UCOL_PRIMARY);
  if (!collateur.Get()) return nom.toCaseFolded().toUtf8();
  const auto* unites = reinterpret_cast<const UChar*>(nom.utf16());
  const int32_t longueur = int32_t(std::min<qsizetype>(nom.size(), INT32_MAX));
  QByteArray cle(64, Qt::Uninitialized);
  int32_t n = ucol_getSortKey(collateur.Get(), unites, longueur, reinterpret_cast<uint8_t*>(cle.data()), int32_t(cle.size()));
  if (n > cle.size()) {
    cle.resize(n);
    n = ucol_getSortKey(collateur.Get(), unites, longueur, reinterpret_cast<uint8_t*>(cle.data()), int32_t(cle.size()));
  }
  // The key's closing zero is left out.
  cle.resize(n > 0 ? n - 1 : 0);
  return cle;
}

bool MemeIdentiteNom(QStringView A, QStringView B) { return CleIdentiteNom(A) == CleIdentiteNom(B); }

QString SqueletteConfusion(QStringView ATexte) {
  thread_local const TVerificateurConfusions verificateur;
  if (ATexte.isEmpty()) return QString();
  // The small capitals read as the capitals they look like.
  QString texte;
  texte.reserve(ATexte.size());
  for (qsizetype i = 0; i < ATexte.size();) {
    qsizetype longueur = 1;
    const char32_t code = CodeA(ATexte, i, longueur);
    if (const char16_t* capitale = CapitaleDePetiteCapitale(code)) texte += QStringView(capitale);
    else texte += ATexte.mid(i, longueur);
    i += longueur;
  }
  QString r = texte;
  if (verificateur.Get()) {
    const auto* unites = reinterpret_cast<const UChar*>(texte.utf16());
    const int32_t longueur = int32_t(std::min<qsizetype>(texte.size(), INT32_MAX / 4));
    std::vector<UChar> squelette(size_t(longueur) * 2 + 16);
    UErrorCode statut = U_ZERO_ERROR;
    int32_t n =
        uspoof_getSkeleton(verificateur.Get(), 0, unites, longueur, squelette.data(), int32_t(squelette.size()), &statut);
    if (statut == U_BUFFER_OVERFLOW_ERROR) {
      squelette.resize(size_t(n) + 1);
      statut = U_ZERO_ERROR;
      n = uspoof_getSkeleton(verificateur.Get(), 0, unites, longueur, squelette.data(), int32_t(squelette.size()), &statut);
    }
    if (U_SUCCESS(statut)) r = QString(reinterpret_cast<const QChar*>(squelette.data()), n);
  }
  // Two capital V side by side are a W on a screen; the data map only the small "rn" to "m".
  // A W is written as the two V it looks like, so that any run of V and W reads as its V alone
  // ("VW", "WV" and "VVV" alike).
  r.replace(QLatin1Char('W'), QStringLiteral("VV"));
  return r;
}

char32_t CaractereInterditLogin(QStringView ALogin) {
  for (qsizetype i = 0; i < ALogin.size();) {
    qsizetype longueur = 1;
    const char32_t code = CodeA(ALogin, i, longueur);
    if (EstInterditDansLogin(code)) return code;
    i += longueur;
  }
  return 0;
}

QString CodeCaractere(char32_t ACaractere) {
  return QStringLiteral("U+%1").arg(uint(ACaractere), 4, 16, QLatin1Char('0')).toUpper();
}

TypeDefautEcritureLogin DefautEcritureLogin(QStringView ALogin) {
  using TypeGenre = TypeDefautEcritureLogin::TypeGenre;
  TypeDefautEcritureLogin r;
  const auto defaut = [&r](TypeGenre AGenre, char32_t ACode) {
    r.Genre = AGenre;
    r.Caractere = ACode;
    return r;
  };
  UErrorCode statut = U_ZERO_ERROR;
  const USet* recommandes = uspoof_getRecommendedSet(&statut);
  const USet* inclus = uspoof_getInclusionSet(&statut);
  if (U_FAILURE(statut)) recommandes = inclus = nullptr;

  // The letters, marks and digits of identifiers, as typed.
  for (qsizetype i = 0; i < ALogin.size();) {
    qsizetype longueur = 1;
    const char32_t code = CodeA(ALogin, i, longueur);
    i += longueur;
    const UChar32 c = UChar32(code);
    if (recommandes && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 &&
        !uset_contains(recommandes, c) && !uset_contains(inclus, c))
      return defaut(TypeDefautEcritureLogin::HorsUsage, code);
  }

  // Each combining mark on its letter, letters decomposed (a mark already in "É" counts).
  QString decompose = ALogin.toString();
  statut = U_ZERO_ERROR;
  if (const UNormalizer2* nfd = unorm2_getNFDInstance(&statut); U_SUCCESS(statut)) {
    std::vector<UChar> tampon(size_t(ALogin.size()) * 4 + 16);
    const int32_t n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(ALogin.utf16()), int32_t(ALogin.size()),
                                       tampon.data(), int32_t(tampon.size()), &statut);
    if (U_SUCCESS(statut)) decompose = QString(reinterpret_cast<const QChar*>(tampon.data()), n);
  }
  constexpr int32_t CapaciteEcritures = 32;
  UScriptCode ecrituresLettre[CapaciteEcritures];
  int32_t nombreEcrituresLettre = -1;  // no letter yet
  std::vector<char32_t> marquesLettre;
  for (qsizetype i = 0; i < decompose.size();) {
    qsizetype longueur = 1;
    const char32_t code = CodeA(decompose, i, longueur);
    i += longueur;
    const UChar32 c = UChar32(code);
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) {
      nombreEcrituresLettre = EcrituresDe(code, ecrituresLettre, CapaciteEcritures);
      marquesLettre.clear();
      continue;
    }
    if (nombreEcrituresLettre < 0) return defaut(TypeDefautEcritureLogin::MarqueEtrangere, code);
    UScriptCode ecritures[CapaciteEcritures];
    const int32_t nombre = EcrituresDe(code, ecritures, CapaciteEcritures);
    const bool herite = Contient(ecritures, nombre, USCRIPT_INHERITED) || Contient(ecritures, nombre, USCRIPT_COMMON);
    bool commune = herite;
    for (int32_t e = 0; e < nombre && !commune; ++e)
      commune = Contient(ecrituresLettre, nombreEcrituresLettre, ecritures[e]);
    if (!commune) return defaut(TypeDefautEcritureLogin::MarqueEtrangere, code);
    if (u_charType(c) == U_NON_SPACING_MARK) {
      if (std::find(marquesLettre.begin(), marquesLettre.end(), code) != marquesLettre.end())
        return defaut(TypeDefautEcritureLogin::MarqueRepetee, code);
      marquesLettre.push_back(code);
    }
  }

  // The scripts of the whole login: the first character whose script one language does not write
  // with those before it.
  thread_local const TVerificateurConfusions niveau(USPOOF_HIGHLY_RESTRICTIVE);
  if (!niveau.Get()) return r;
  const int32_t longueur = int32_t(std::min<qsizetype>(ALogin.size(), INT32_MAX / 4));
  if (!EcrituresMelangees(niveau.Get(), ALogin.utf16(), longueur)) return r;
  for (qsizetype i = 0; i < longueur;) {
    qsizetype unites = 1;
    const char32_t code = CodeA(ALogin, i, unites);
    i += unites;
    if (EcrituresMelangees(niveau.Get(), ALogin.utf16(), int32_t(i))) return defaut(TypeDefautEcritureLogin::EcrituresMelangees, code);
  }
  return r;
}
