/*
 * Implements the SGML entity table as two maps kept in step by SetVal: code to name for writing
 * entities, and name to code for reading them. The constructor fills in the four SGML names, and
 * TEntitesXml adds &apos;. Both replacement methods walk the text from one entity to the next,
 * copying the text in between. They raise EConvertError for an "&" with no later ";", for an
 * invalid number, and (for names) for an unknown name.
 */
#include "entites_sgml.h"

#include "chaines_utilitaires.h"
#include "exceptions.h"
#include "format.h"

namespace {

// Capping the value at each step keeps the arithmetic in range: at most 65535 × 16 + 15 before the
// next check.
inline constexpr uint32_t CodeEntiteMaximal = 65535;

// The code of a numeric entity's number: decimal digits, or hexadecimal digits after "$" or "x".
// False for anything else or a code above the maximum.
bool LireNombreEntite(QStringView ANombre, char32_t& ACode) {
  // Unlike the header's "&#x", "$" is accepted too: "&#$3C;" and "&#x3C;" both read as 60.
  int base = 10;
  if (!ANombre.isEmpty() && (ANombre[0] == u'$' || ANombre[0] == u'x' || ANombre[0] == u'X')) {
    base = 16;
    ANombre = ANombre.sliced(1);
  }
  if (ANombre.isEmpty()) return false;
  uint32_t valeur = 0;
  for (QChar c : ANombre) {
    const int chiffre = ValeurChiffre(c, base == 16);
    if (chiffre < 0) return false;
    valeur = valeur * uint32_t(base) + uint32_t(chiffre);
    if (valeur > CodeEntiteMaximal) return false;
  }
  ACode = valeur;
  return true;
}

// The position of the ";" that ends the entity starting at APosition; raises when there is none.
qsizetype FinEntite(const QString& ATexte, qsizetype APosition) {
  const qsizetype fin = ATexte.indexOf(u';', APosition + 1);
  // The position in the message counts from 1.
  if (fin < 0) throw EConvertError(Format(LireChaine(EntitesSgml_RS_EntiteNonTerminee), ATexte, int(APosition + 1)));
  return fin;
}

// The code of the numeric entity ATexte[APosition..AFin]; raises when it is invalid.
char32_t CodeEntiteNumerique(const QString& ATexte, qsizetype APosition, qsizetype AFin) {
  // The number lies between "&#" and ";": for "&#60;" at 0, fin is 4 and the slice is "60".
  const QStringView nombre = QStringView(ATexte).sliced(APosition + 2, AFin - APosition - 2);
  char32_t code = 0;
  if (!LireNombreEntite(nombre, code))
    throw EConvertError(Format(LireChaine(EntitesSgml_RS_EntiteInvalide), nombre, ATexte, int(APosition + 1)));
  return code;
}

QString FormeNumerique(char32_t ACode) { return QStringLiteral("&#") + QString::number(ACode) + u';'; }

}  // namespace

TEntitesSgml::TEntitesSgml() {
  SetVal(34, QStringLiteral("&quot;"));
  SetVal(38, QStringLiteral("&amp;"));
  SetVal(60, QStringLiteral("&lt;"));
  SetVal(62, QStringLiteral("&gt;"));
}

// Both directions are filled in on each call, so a name found in one map is found in the other.
void TEntitesSgml::SetVal(char32_t ACode, const QString& AEntite) {
  FEntitesParCode.insert(ACode, AEntite);
  FCodesParEntite.insert(AEntite, ACode);
}

QString TEntitesSgml::EntiteDuCaractere(char32_t ACode) const {
  const auto it = FEntitesParCode.constFind(ACode);
  // A code without a name gets its decimal form: 233 gives "&#233;".
  return it != FEntitesParCode.cend() ? it.value() : FormeNumerique(ACode);
}

QString TEntitesSgml::RemplacerNomsEntitesParCodes(const QString& ATexte) const {
  QString r;
  r.reserve(ATexte.size());
  qsizetype debut = 0;
  // Each "&" must open an entity ending at the next ";"; "a & b" raises. The whole text from "&"
  // to ";" is the lookup key, so "a &lt; b" gives "a &#60; b".
  for (qsizetype p = ATexte.indexOf(u'&'); p >= 0; p = ATexte.indexOf(u'&', debut)) {
    r += QStringView(ATexte).sliced(debut, p - debut);
    const qsizetype fin = FinEntite(ATexte, p);
    const QStringView entite = QStringView(ATexte).sliced(p, fin - p + 1);
    if (entite.startsWith(u"&#")) {
      // Numeric entities are only checked here and copied unchanged.
      CodeEntiteNumerique(ATexte, p, fin);
      r += entite;
    } else {
      const auto it = FCodesParEntite.constFind(entite.toString());
      if (it == FCodesParEntite.cend()) throw EConvertError(Format(LireChaine(EntitesSgml_RS_EntiteInconnue), entite));
      r += FormeNumerique(it.value());
    }
    debut = fin + 1;
  }
  r += QStringView(ATexte).sliced(debut);
  return r;
}

QString TEntitesSgml::RemplacerCodesEntitesParNoms(const QString& ATexte) const {
  QString r;
  r.reserve(ATexte.size());
  qsizetype debut = 0;
  // Only "&#" starts an entity here; named ones and lone "&" are copied as they are.
  for (qsizetype p = ATexte.indexOf(u"&#"); p >= 0; p = ATexte.indexOf(u"&#", debut)) {
    r += QStringView(ATexte).sliced(debut, p - debut);
    const qsizetype fin = FinEntite(ATexte, p);
    const char32_t code = CodeEntiteNumerique(ATexte, p, fin);
    const auto it = FEntitesParCode.constFind(code);
    // "&#60;" and "&#x3C;" both become "&lt;"; a code without a name, such as "&#233;", is copied
    // as written.
    if (it != FEntitesParCode.cend())
      r += it.value();
    else
      r += QStringView(ATexte).sliced(p, fin - p + 1);
    debut = fin + 1;
  }
  r += QStringView(ATexte).sliced(debut);
  return r;
}

// Adds &apos; for code 39 to the table.
TEntitesXml::TEntitesXml() { SetVal(39, QStringLiteral("&apos;")); }
