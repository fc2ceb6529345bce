/*
 * Produces the text of a MIME entity tree. EnChaine checks each header line, its own and the extra
 * ones, for CR or LF, cuts it at "; " with PlierEntete and passes each piece through
 * EncoderLigneEntete. A container then calls EnChaine on each section between boundary lines, and
 * a leaf writes its trimmed body. EncoderEnBase64 works on a stream, apart from the tree.
 */
#include "objet_mime.h"

#include "exceptions.h"
#include "format.h"

#include <QIODevice>

namespace {

// Only space and tab count as blanks, both for cutting tokens and for the folding test.
bool MimeEstBlanc(QChar c) { return c == u' ' || c == u'\t'; }

void MimeVerifierEntete(const QString& ALigne) {
  // The message names the header by its text before the first colon, cut to 80 characters.
  if (ALigne.contains(u'\r') || ALigne.contains(u'\n'))
    throw Exception(Format(LireChaine(SEnteteMimeRetourLigne), ALigne.section(u':', 0, 0).left(80)));
}

// The "Q" form of a token: its UTF-8 bytes, each outside the safe set as "=" and two digits.
QString MimeFormeQ(const QString& AJeton) {
  // Other bytes, "=", "?", "_" and space among them, become "=XX" in upper-case hexadecimal: "é"
  // (UTF-8 C3 A9) gives "=C3=A9".
  static const QByteArray surs = "!*+-/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  QString r;
  for (const char o : AJeton.toUtf8()) {
    if (surs.contains(o))
      r += QChar(uchar(o));
    else
      r += QStringLiteral("=%1").arg(uint(uchar(o)), 2, 16, QChar(u'0')).toUpper();
  }
  return r;
}

}  // namespace

TObjetMime::TObjetMime(const QString& ATypeMedia, const QString& ACodage) {
  AjouterEntete(QStringLiteral("Content-Type: ") + ATypeMedia);
  if (!ACodage.isEmpty()) AjouterEntete(QStringLiteral("Content-Transfer-Encoding: ") + ACodage);
}

TObjetMime::~TObjetMime() = default;

void TObjetMime::AjouterEntete(const QString& AEntete) {
  MimeVerifierEntete(AEntete);
  FEntetes.append(AEntete);
}

TObjetMime* TObjetMime::AjouterSection(const QString& ATypeMedia, const QString& ACodage) {
  FSections.push_back(std::make_unique<TObjetMime>(ATypeMedia, ACodage));
  return FSections.back().get();
}

QStringList TObjetMime::PlierEntete(const QString& ALigne) {
  QStringList r;
  QString courante;
  for (qsizetype i = 0; i < ALigne.size(); ++i) {
    // "text/plain; charset=utf-8" is cut into "text/plain;" and a tab followed by "charset=utf-8".
    const bool coupe = ALigne[i] == u';' && i + 1 < ALigne.size() && ALigne[i + 1] == u' ' &&
                       (i <= 1 || !MimeEstBlanc(ALigne[i - 1]));
    if (coupe) {
      r << courante + u';';
      courante = QStringLiteral("\t");
      // The tab that opens the next piece takes the place of this space.
      ++i;  // the blank after the ";"
    } else {
      courante += ALigne[i];
    }
  }
  r << courante;
  return r;
}

QString TObjetMime::EncoderLigneEntete(const QString& ALigne) {
  // Alternating runs of blanks and of other characters.
  QStringList jetons;
  for (qsizetype i = 0; i < ALigne.size();) {
    const bool blanc = MimeEstBlanc(ALigne[i]);
    qsizetype j = i;
    while (j < ALigne.size() && MimeEstBlanc(ALigne[j]) == blanc) ++j;
    jetons << ALigne.mid(i, j - i);
    i = j;
  }
  const qsizetype n = jetons.size();
  std::vector<bool> encoder(size_t(n), false);
  bool guillemetEncode = false;
  // A token holding a character above 127 is encoded; if such a token also holds a double quote,
  // every token with a quote is encoded as well.
  for (qsizetype k = 0; k < n; ++k) {
    for (const QChar c : jetons[k])
      if (c.unicode() > 127) encoder[size_t(k)] = true;
    if (encoder[size_t(k)] && jetons[k].contains(u'"')) guillemetEncode = true;
  }
  if (guillemetEncode)
    for (qsizetype k = 0; k < n; ++k)
      if (jetons[k].contains(u'"')) encoder[size_t(k)] = true;
  // Bridging: what lies between two encoded tokens is encoded too when that costs little.
  qsizetype precedent = -1;
  for (qsizetype k = 0; k < n; ++k) {
    if (!encoder[size_t(k)]) continue;
    if (precedent >= 0 && k - precedent > 1) {
      qsizetype surcout = 0;
      // One space between two encoded words grows from 1 to 3 characters ("=20"), a cost of 2,
      // under 12, so the three tokens join into one encoded word.
      for (qsizetype m = precedent + 1; m < k; ++m) surcout += MimeFormeQ(jetons[m]).size() - jetons[m].size();
      if (surcout < 12)
        for (qsizetype m = precedent + 1; m < k; ++m) encoder[size_t(m)] = true;
    }
    precedent = k;
  }
  QString r;
  for (qsizetype k = 0; k < n;) {
    if (!encoder[size_t(k)]) {
      r += jetons[k++];
      continue;
    }
    r += QStringLiteral("=?utf-8?Q?");
    while (k < n && encoder[size_t(k)]) r += MimeFormeQ(jetons[k++]);
    r += QStringLiteral("?=");
  }
  return r;
}

QString TObjetMime::EnChaine(const QStringList& AEntetesSuplementaires, bool AConteneur) const {
  // A one-section container that stands aside returns its section's text, passing on the extra
  // headers and the flag; its own header lines are dropped.
  if (FSections.size() == 1 && FReduireSiUneSeuleSection)
    return FSections.front()->EnChaine(AEntetesSuplementaires, AConteneur);
  QStringList lignes;
  if (AConteneur) lignes << QStringLiteral("MIME-Version: 1.0");
  lignes << FEntetes << AEntetesSuplementaires;
  QString r;
  for (const QString& ligne : lignes) {
    // Checked again because the extra header lines never went through AjouterEntete.
    MimeVerifierEntete(ligne);
    for (const QString& piece : PlierEntete(ligne)) r += EncoderLigneEntete(piece) + QStringLiteral("\r\n");
  }
  if (!FSections.empty()) {
    if (AConteneur) r += QStringLiteral("\r\n") + LireChaine(SPreambuleMultiPartie) + QStringLiteral("\r\n");
    for (const auto& s : FSections)
      r += QStringLiteral("\r\n--") + FSeparateur + QStringLiteral("\r\n") + s->EnChaine({}, false);
    r += QStringLiteral("\r\n--") + FSeparateur + QStringLiteral("--\r\n");
  } else {
    // The body loses every character up to 32 (controls and space) at both ends.
    qsizetype debut = 0, fin = FContenu.size();
    while (debut < fin && FContenu[debut].unicode() <= 32) ++debut;
    while (fin > debut && FContenu[fin - 1].unicode() <= 32) --fin;
    r += QStringLiteral("\r\n") + FContenu.mid(debut, fin - debut) + QStringLiteral("\r\n");
  }
  return r;
}

QString TObjetMime::EncoderEnBase64(QIODevice* AFlux) {
  if (!AFlux) return QString();
  AFlux->seek(0);
  const QByteArray b = AFlux->readAll().toBase64();
  QString r;
  // A CR LF follows each 76 characters except the last line, so size / 38 reserves 2 per line: 152
  // characters reserve 4, of which one break uses 2.
  r.reserve(b.size() + b.size() / 38);
  for (qsizetype i = 0; i < b.size(); i += 76) {
    r += QString::fromLatin1(b.mid(i, 76));
    if (i + 76 < b.size()) r += QStringLiteral("\r\n");
  }
  return r;
}
