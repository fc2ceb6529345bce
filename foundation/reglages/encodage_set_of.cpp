/*
 * Converts a 256-bit byte set to and from bracketed text. Encoding scans the bits in order and
 * writes each run of consecutive members as one number or as first..last. Decoding trims the text,
 * checks the brackets and adds each comma-separated element or range.
 */
#include "encodage_set_of.h"

#include "sauvegardeur_xml.h"

namespace {

// Element n is bit n % 8 of byte n / 8: element 10 is bit 2 of byte 1.
bool EstMembre(const TypeByteSet& ASet, int AElement) { return (ASet[size_t(AElement / 8)] >> (AElement % 8)) & 1; }
void AjouterMembre(TypeByteSet& ASet, int AElement) { ASet[size_t(AElement / 8)] |= uint8_t(1u << (AElement % 8)); }

// Blanks and control characters at both ends go.
QString Nettoyer(const QString& ATexte) {
  qsizetype debut = 0;
  qsizetype fin = ATexte.size();
  while (debut < fin && ATexte.at(debut).unicode() <= u' ') ++debut;
  while (fin > debut && ATexte.at(fin - 1).unicode() <= u' ') --fin;
  return ATexte.mid(debut, fin - debut);
}

bool LireElement(const QString& ATexte, int& AElement) {
  int32_t v = 0;
  // Decimal or "$"-hexadecimal only; leading blanks are allowed, trailing ones are not.
  const QString t = ATexte.trimmed();
  // Trailing blanks are tested on the untrimmed text, and any 0x form is refused before
  // LireEntier32 sees it.
  if (t.isEmpty() || ATexte.back().unicode() <= u' ' || t.contains(QLatin1String("0x"), Qt::CaseInsensitive)) return false;
  if (!LireEntier32(ATexte, v)) return false;
  // Only the low 8 bits are kept, so 257 reads as element 1 and -1 as element 255.
  AElement = int(uint32_t(v) & 0xFF);
  return true;
}

}  // namespace

bool TEncodageSetOf::EncoderSetOfEnCHaine(QString& AChaine, const TypeByteSet& ASetOf) {
  QString r = QStringLiteral("[");
  bool premier = true;
  int i = 0;
  while (i < 256) {
    if (!EstMembre(ASetOf, i)) {
      ++i;
      continue;
    }
    int fin = i;
    while (fin + 1 < 256 && EstMembre(ASetOf, fin + 1)) ++fin;
    if (!premier) r += u',';
    premier = false;
    r += QString::number(i);
    if (fin > i) r += QStringLiteral("..") + QString::number(fin);
    i = fin + 1;
  }
  AChaine = r + u']';
  return true;
}

bool TEncodageSetOf::DecoderChaineEnSetOf(const QString& AChaine, TypeByteSet& ASetOf) {
  // The set is cleared first, so after a failure it holds only the elements read before the bad
  // piece.
  ASetOf.fill(0);
  const QString texte = Nettoyer(AChaine);
  if (texte.size() < 2 || !texte.startsWith(u'[') || !texte.endsWith(u']')) return false;
  QString reste = texte.mid(1, texte.size() - 2);
  while (true) {
    // The rest is trimmed, then cut at its first separator: blanks after a separator are ignored,
    // blanks before one stay in the piece.
    reste = Nettoyer(reste);
    if (reste.isEmpty()) return true;
    const qsizetype virgule = reste.indexOf(u',');
    const QString piece = virgule < 0 ? reste : reste.left(virgule);
    reste = virgule < 0 ? QString() : reste.mid(virgule + 1);
    const QStringList parties = piece.split(QStringLiteral(".."));
    // A piece such as 1..2..3 splits into three parts and makes the whole text invalid.
    if (parties.size() > 2) return false;
    int premier = 0;
    if (!LireElement(parties.at(0), premier)) return false;
    if (parties.size() == 1) {
      AjouterMembre(ASetOf, premier);
    } else {
      int dernier = 0;
      if (!LireElement(parties.at(1), dernier)) return false;
      // A reversed range such as 5..2 adds nothing, because the loop never runs.
      for (int e = premier; e <= dernier; ++e) AjouterMembre(ASetOf, e);
    }
    if (virgule < 0) return true;
  }
}
