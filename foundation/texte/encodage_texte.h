#pragma once
// Text encodings of the text files: the ANSI page (Windows-1252), US-ASCII, UTF-8 and UTF-16 in
// both byte orders, each with its byte-order mark (preamble), and the detection of the mark at
// the start of the bytes.
//
// The standard encodings are shared objects that live as long as the process and are never freed;
// an encoding made with new for one use belongs to whoever holds it and goes with LibererEncodage.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

class TEncodage {
 public:
  enum class Genre : uint8_t { Ansi, Ascii, Utf8, Utf16LE, Utf16BE };

  // An encoding of one's own (not shared); AAvecPreambule: written with its byte-order mark.
  explicit constexpr TEncodage(Genre AGenre, bool AAvecPreambule = true) : TEncodage(AGenre, AAvecPreambule, false) {}
  TEncodage(const TEncodage&) = delete;
  TEncodage& operator=(const TEncodage&) = delete;

  // The shared standard encodings.
  static const TEncodage* Ansi();              // Windows-1252, no mark
  static const TEncodage* ASCII();             // US-ASCII (20127), no mark
  static const TEncodage* UTF8();              // EF BB BF
  static const TEncodage* Unicode();           // UTF-16 little-endian, FF FE
  static const TEncodage* BigEndianUnicode();  // UTF-16 big-endian, FE FF
  // The process default: the ANSI page.
  static const TEncodage* Defaut();

  Genre GenreEncodage() const { return FGenre; }
  bool EstPartage() const { return FPartage; }
  // The code page number of the encoding (1252, 20127, 65001, 1200, 1201).
  int PageCode() const;
  // The byte-order mark written in front of the text; empty for encodings without one.
  QByteArray Preambule() const;

  // A character without a form in the encoding becomes "?"; bytes that do not decode become "?"
  // (single-byte pages) or U+FFFD (UTF-8, an odd last byte of UTF-16).
  QByteArray Encoder(QStringView ATexte) const;
  QString Decoder(QByteArrayView AOctets) const;

 private:
  friend struct TEncodagesStandard;
  constexpr TEncodage(Genre AGenre, bool AAvecPreambule, bool APartage)
      : FGenre(AGenre), FAvecPreambule(AAvecPreambule), FPartage(APartage) {}

  Genre FGenre;
  bool FAvecPreambule;
  bool FPartage;
};

// Frees an encoding of one's own (never a shared one) and sets the reference to null.
void LibererEncodage(const TEncodage*& AEncodage);

// The byte-order mark at the start of the bytes. With an encoding already given, only its own mark
// is looked for: its length when the bytes start with it, else 0. Otherwise EF BB BF selects UTF-8,
// FF FE UTF-16 little-endian, FE FF UTF-16 big-endian, and the mark's length is returned; without
// a mark the default is selected and 0 returned.
int DetecterEncodage(QByteArrayView AOctets, const TEncodage*& AEncodage, const TEncodage* ADefaut);

// The text encoded with the encoding and decoded again: what the encoding cannot represent shows.
QString ConvertirParEncodage(const QString& ATexte, const TEncodage* AEncodage);
