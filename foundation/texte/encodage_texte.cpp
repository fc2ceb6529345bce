/*
 * Each TEncodage holds only a genre, a mark flag and a shared flag, and PageCode, Preambule,
 * Encoder and Decoder all switch on the genre: ASCII and UTF-16 go to the local helpers, UTF-8 to
 * Qt, and the ANSI page to TexteVersAnsi and AnsiVersTexte. TEncodagesStandard is the friend that
 * builds the five shared instances through the private constructor. DetecterEncodage hands out
 * those same instances, so LibererEncodage can take a pointer from any of these paths and delete
 * only an encoding of one's own.
 */
#include "encodage_texte.h"

#include "page_code_ansi.h"

#include <QtEndian>

namespace {

QByteArray EncoderAscii(QStringView ATexte) {
  QByteArray octets(ATexte.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const char16_t c = ATexte[i].unicode();
    octets[i] = c < 0x80 ? char(c) : '?';
  }
  return octets;
}

// The output has as many units as there are input bytes; bytes 0x80 to 0xFF give "?".
QString DecoderAscii(QByteArrayView AOctets) {
  QString texte(AOctets.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < AOctets.size(); ++i) {
    const auto o = uint8_t(AOctets[i]);
    texte[i] = QChar(o < 0x80 ? char16_t(o) : u'?');
  }
  return texte;
}

// The byte order is written explicitly whatever the host's order: 'A' (0x0041) gives 00 41
// big-endian and 41 00 little-endian. No mark is added here.
QByteArray EncoderUtf16(QStringView ATexte, bool AGrosBoutiste) {
  QByteArray octets(ATexte.size() * 2, Qt::Uninitialized);
  if (ATexte.isEmpty()) return octets;  // (the conversion must not see a null buffer)
  if (AGrosBoutiste)
    qToBigEndian<char16_t>(ATexte.utf16(), ATexte.size(), octets.data());
  else
    qToLittleEndian<char16_t>(ATexte.utf16(), ATexte.size(), octets.data());
  return octets;
}

QString DecoderUtf16(QByteArrayView AOctets, bool AGrosBoutiste) {
  const qsizetype unites = AOctets.size() / 2;
  // One extra unit is reserved for an odd byte count: 3 bytes give one decoded unit followed by
  // U+FFFD.
  QString texte(unites + (AOctets.size() % 2), Qt::Uninitialized);
  // (The conversion must not see a null buffer, which an empty input may have.)
  if (unites > 0) {
    auto* unitesTexte = reinterpret_cast<char16_t*>(texte.data());
    if (AGrosBoutiste)
      qFromBigEndian<char16_t>(AOctets.data(), unites, unitesTexte);
    else
      qFromLittleEndian<char16_t>(AOctets.data(), unites, unitesTexte);
  }
  // An odd last byte is half a character.
  if (AOctets.size() % 2) texte[unites] = QChar(QChar::ReplacementCharacter);
  return texte;
}

// The shared standard encodings, constant-initialised: nothing runs at start-up, nothing to free.
constexpr bool Partage = true;

}  // namespace

// Access to the private constructor for the shared instances.
struct TEncodagesStandard {
  // Function-local constexpr objects, so each returned pointer stays the same for the whole
  // process. Any genre without a case of its own falls back on the ANSI instance.
  static const TEncodage* Instance(TEncodage::Genre AGenre) {
    static constexpr TEncodage ansi(TEncodage::Genre::Ansi, false, Partage);
    static constexpr TEncodage ascii(TEncodage::Genre::Ascii, false, Partage);
    static constexpr TEncodage utf8(TEncodage::Genre::Utf8, true, Partage);
    static constexpr TEncodage utf16le(TEncodage::Genre::Utf16LE, true, Partage);
    static constexpr TEncodage utf16be(TEncodage::Genre::Utf16BE, true, Partage);
    switch (AGenre) {
      case TEncodage::Genre::Ascii: return &ascii;
      case TEncodage::Genre::Utf8: return &utf8;
      case TEncodage::Genre::Utf16LE: return &utf16le;
      case TEncodage::Genre::Utf16BE: return &utf16be;
      case TEncodage::Genre::Ansi: break;
    }
    return &ansi;
  }
};

const TEncodage* TEncodage::Ansi() { return TEncodagesStandard::Instance(Genre::Ansi); }
const TEncodage* TEncodage::ASCII() { return TEncodagesStandard::Instance(Genre::Ascii); }
const TEncodage* TEncodage::UTF8() { return TEncodagesStandard::Instance(Genre::Utf8); }
const TEncodage* TEncodage::Unicode() { return TEncodagesStandard::Instance(Genre::Utf16LE); }
const TEncodage* TEncodage::BigEndianUnicode() { return TEncodagesStandard::Instance(Genre::Utf16BE); }
const TEncodage* TEncodage::Defaut() { return Ansi(); }

// Ansi leaves the switch, so 1252 is also the answer for any value without a case.
int TEncodage::PageCode() const {
  switch (FGenre) {
    case Genre::Ascii: return 20127;
    case Genre::Utf8: return 65001;
    case Genre::Utf16LE: return 1200;
    case Genre::Utf16BE: return 1201;
    case Genre::Ansi: break;
  }
  return 1252;
}

// A UTF encoding built with AAvecPreambule false answers empty here, just like ANSI and ASCII.
QByteArray TEncodage::Preambule() const {
  if (!FAvecPreambule) return QByteArray();
  switch (FGenre) {
    case Genre::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case Genre::Utf16LE: return QByteArray("\xFF\xFE", 2);
    case Genre::Utf16BE: return QByteArray("\xFE\xFF", 2);
    case Genre::Ansi:
    case Genre::Ascii: break;
  }
  return QByteArray();
}

// Only the text is encoded; a caller writing a file puts Preambule() in front itself.
QByteArray TEncodage::Encoder(QStringView ATexte) const {
  switch (FGenre) {
    case Genre::Ascii: return EncoderAscii(ATexte);
    case Genre::Utf8: return ATexte.toUtf8();
    case Genre::Utf16LE: return EncoderUtf16(ATexte, false);
    case Genre::Utf16BE: return EncoderUtf16(ATexte, true);
    case Genre::Ansi: break;
  }
  return TexteVersAnsi(ATexte);
}

// A leading mark is not stripped here: callers skip the length that DetecterEncodage returns.
QString TEncodage::Decoder(QByteArrayView AOctets) const {
  switch (FGenre) {
    case Genre::Ascii: return DecoderAscii(AOctets);
    case Genre::Utf8: return QString::fromUtf8(AOctets);
    case Genre::Utf16LE: return DecoderUtf16(AOctets, false);
    case Genre::Utf16BE: return DecoderUtf16(AOctets, true);
    case Genre::Ansi: break;
  }
  return AnsiVersTexte(AOctets.data(), int(AOctets.size()));
}

// The reference is nulled even for a shared encoding, so a second call does nothing.
void LibererEncodage(const TEncodage*& AEncodage) {
  if (AEncodage && !AEncodage->EstPartage()) delete AEncodage;
  AEncodage = nullptr;
}

// A given encoding without a mark (built with AAvecPreambule false) answers 0 even when the bytes
// start with a byte-order mark.
int DetecterEncodage(QByteArrayView AOctets, const TEncodage*& AEncodage, const TEncodage* ADefaut) {
  if (AEncodage) {
    const QByteArray marque = AEncodage->Preambule();
    return !marque.isEmpty() && AOctets.startsWith(marque) ? int(marque.size()) : 0;
  }
  static constexpr struct {
    const char* Marque;
    int Longueur;
    TEncodage::Genre Genre;
  } marques[] = {{"\xEF\xBB\xBF", 3, TEncodage::Genre::Utf8},
                 {"\xFF\xFE", 2, TEncodage::Genre::Utf16LE},
                 {"\xFE\xFF", 2, TEncodage::Genre::Utf16BE}};
  for (const auto& m : marques) {
    if (AOctets.startsWith(QByteArrayView(m.Marque, m.Longueur))) {
      // The detected encoding is the shared instance, which carries its mark, so text written back
      // with it gets the same mark again.
      AEncodage = TEncodagesStandard::Instance(m.Genre);
      return m.Longueur;
    }
  }
  // ADefaut is taken as given, null included.
  AEncodage = ADefaut;
  return 0;
}

// A null encoding means the ANSI default; "é" through ASCII comes back as "?".
QString ConvertirParEncodage(const QString& ATexte, const TEncodage* AEncodage) {
  const TEncodage* e = AEncodage ? AEncodage : TEncodage::Defaut();
  return e->Decoder(e->Encoder(ATexte));
}
