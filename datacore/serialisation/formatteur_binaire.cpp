#include "formatteur_binaire.h"

#include "format.h"
#include "formatteur_types.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// The extended real

void EncoderExtendedParChamps(long double AValeur, uint8_t AOctets[10]) {
  uint64_t significande = 0;
  uint16_t exposant = 0;
  const bool negatif = std::signbit(AValeur);
  const long double absolue = negatif ? -AValeur : AValeur;
  if (std::isnan(AValeur)) {
    exposant = 0x7FFF;
    significande = 0xC000000000000000ull;  // the quiet NaN of the x87 unit
  } else if (std::isinf(AValeur)) {
    exposant = 0x7FFF;
    significande = 0x8000000000000000ull;
  } else if (absolue != 0) {
    int e = 0;
    const long double m = std::frexp(absolue, &e);  // absolue = m * 2^e, 0.5 <= m < 1
    int32_t biaise = e - 1 + 16383;
    if (biaise >= 0x7FFF) {
      exposant = 0x7FFF;  // beyond the range of the format: infinity
      significande = 0x8000000000000000ull;
    } else if (biaise <= 0) {
      // Denormal: the exponent field is 0 and the value is significand * 2^(-16382-63).
      significande = uint64_t(std::ldexp(absolue, 16382 + 63));
      exposant = 0;
    } else {
      significande = uint64_t(std::ldexp(m, 64));
      exposant = uint16_t(biaise);
    }
  }
  if (negatif) exposant |= 0x8000;
  qToLittleEndian(significande, AOctets);
  qToLittleEndian(exposant, AOctets + 8);
}

long double DecoderExtendedParChamps(const uint8_t AOctets[10]) {
  const uint64_t significande = qFromLittleEndian<uint64_t>(AOctets);
  const uint16_t champ = qFromLittleEndian<uint16_t>(AOctets + 8);
  const bool negatif = (champ & 0x8000) != 0;
  const int32_t exposant = champ & 0x7FFF;
  long double v;
  if (exposant == 0x7FFF) {
    v = (significande << 1) == 0 ? HUGE_VALL : std::nanl("");
  } else if (exposant == 0) {
    v = std::ldexp(static_cast<long double>(significande), -16382 - 63);
  } else {
    v = std::ldexp(static_cast<long double>(significande), exposant - 16383 - 63);
  }
  return negatif ? -v : v;
}

void EncoderExtended(long double AValeur, uint8_t AOctets[10]) {
  if constexpr (ExtendedNatif)
    std::memcpy(AOctets, &AValeur, 10);
  else
    EncoderExtendedParChamps(AValeur, AOctets);
}

void DecoderExtended(const uint8_t AOctets[10], long double& AValeur) {
  if constexpr (ExtendedNatif)
    std::memcpy(&AValeur, AOctets, 10);
  else
    AValeur = DecoderExtendedParChamps(AOctets);
}

long double DecoderExtended(const uint8_t AOctets[10]) {
  long double v = 0;
  DecoderExtended(AOctets, v);
  return v;
}

// ---------------------------------------------------------------------------------------------

namespace {
// Copies ANombre bytes of ASource (from its position) to ACible (at its position); the count copied.
qint64 Copier(TStream* ASource, TStream* ACible, qint64 ANombre) {
  char bloc[16384];
  qint64 copie = 0;
  while (copie < ANombre) {
    const qint64 lu = ASource->read(bloc, std::min<qint64>(qint64(sizeof bloc), ANombre - copie));
    if (lu <= 0) break;
    const qint64 ecrit = ACible->write(bloc, lu);
    if (ecrit > 0) copie += ecrit;
    if (ecrit != lu) break;
  }
  return copie;
}

// Copies bytes that do not overlap; the widths of the simple values are copied inline.
inline void CopierOctets(char* ACible, const char* ASource, qint64 ANombre) {
  switch (ANombre) {
    case 1: *ACible = *ASource; break;
    case 2: std::memcpy(ACible, ASource, 2); break;
    case 4: std::memcpy(ACible, ASource, 4); break;
    case 8: std::memcpy(ACible, ASource, 8); break;
    default: std::memmove(ACible, ASource, std::size_t(ANombre)); break;
  }
}

// The UTF-8 form of the UTF-16 units, byte for byte as QString::toUtf8 gives it (a surrogate that
// is not half of a pair becomes '?'); at most 3 bytes per unit. Answers the end of the bytes.
char* EncoderUtf8(const char16_t* AUnites, qsizetype ANombre, char* ACible) {
  for (qsizetype i = 0; i < ANombre; ++i) {
    // A run of ASCII, the common case, in a tight loop.
    while (i < ANombre && AUnites[i] < 0x80) *ACible++ = char(AUnites[i++]);
    if (i == ANombre) break;
    const char16_t c = AUnites[i];
    if (c < 0x80) {
      *ACible++ = char(c);
    } else if (c < 0x800) {
      *ACible++ = char(0xC0 | (c >> 6));
      *ACible++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
      *ACible++ = char(0xE0 | (c >> 12));
      *ACible++ = char(0x80 | ((c >> 6) & 0x3F));
      *ACible++ = char(0x80 | (c & 0x3F));
    } else if (c <= 0xDBFF && i + 1 < ANombre && AUnites[i + 1] >= 0xDC00 && AUnites[i + 1] <= 0xDFFF) {
      const uint32_t point = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(AUnites[i + 1]) - 0xDC00);
      *ACible++ = char(0xF0 | (point >> 18));
      *ACible++ = char(0x80 | ((point >> 12) & 0x3F));
      *ACible++ = char(0x80 | ((point >> 6) & 0x3F));
      *ACible++ = char(0x80 | (point & 0x3F));
      ++i;
    } else {
      *ACible++ = '?';
    }
  }
  return ACible;
}

// The text of the bytes in the encoding; UTF-8, the common case, without going through the
// encoding object (the same text).
inline QString Decoder(TEncoding AEncoding, const char* AOctets, qsizetype ATaille) {
  return AEncoding == TEncoding::UTF8 ? QString::fromUtf8(AOctets, ATaille) : DecoderTexte(AEncoding, AOctets, ATaille);
}
}  // namespace

TBinaryFormatter::TBinaryFormatter(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                                   IInterface* AConteneur)
    : TCustomFormatter(AEncoding, AStrict, AFlux, AProprietaireFlux, AConteneur) {}

// ---------------------------------------------------------------------------------------------
// The current stream and its memory

void TBinaryFormatter::Examiner() {
  FMemoire = TMemoire{};
  FMemoire.Examine = true;
  auto* tampon = qobject_cast<QBuffer*>(FluxCourant());
  // A text-mode device changes line ends, a transaction keeps its own copy of what is read: both
  // go through the device.
  if (!tampon || !tampon->isOpen() || tampon->isTextModeEnabled() || tampon->isTransactionStarted()) return;
  FMemoire.Tampon = tampon;
  FMemoire.Octets = &tampon->buffer();
  FMemoire.Lu = FMemoire.Octets->constData();
  FMemoire.Taille = FMemoire.Reserve = FMemoire.Octets->size();
  FMemoire.Position = FMemoire.PositionFlux = tampon->pos();
  FMemoire.Lecture = tampon->isReadable();
  FMemoire.Ecriture = tampon->isWritable();
  FMemoire.Direct = ValeursDirectes();
}

bool TBinaryFormatter::ValeursDirectes() const {
  // The type information objects themselves: a (never seen) copy of one only means the longer way.
  return &typeid(*this) == &typeid(TBinaryFormatter);
}

TBinaryFormatter::TLot::TLot(IFormatter* AFormatter)
    : FFormatter(AFormatter ? dynamic_cast<TBinaryFormatter*>(AFormatter) : nullptr) {
  if (FFormatter) ++FFormatter->FOperations;
}

TBinaryFormatter::TLot::~TLot() {
  if (FFormatter && --FFormatter->FOperations == 0) FFormatter->Delier();
}

void TBinaryFormatter::Rogner() {
  if (!FMemoire.Ecrit) return;
  // The room made ahead goes: the buffer's size is the stream's again.
  if (FMemoire.Octets->size() != FMemoire.Taille) FMemoire.Octets->resize(FMemoire.Taille);
  FMemoire.Ecrit = nullptr;
  FMemoire.Lu = FMemoire.Octets->constData();
  FMemoire.Reserve = FMemoire.Taille;
}

void TBinaryFormatter::Publier() {
  if (!FMemoire.Tampon) return;
  Rogner();
  if (FMemoire.Position != FMemoire.PositionFlux) {
    FMemoire.Tampon->seek(FMemoire.Position);
    FMemoire.PositionFlux = FMemoire.Position = FMemoire.Tampon->pos();
  }
}

void TBinaryFormatter::Suivre() {
  if (!FMemoire.Tampon) return;
  FMemoire.Position = FMemoire.PositionFlux = FMemoire.Tampon->pos();
  FMemoire.Ecrit = nullptr;
  FMemoire.Lu = FMemoire.Octets->constData();
  FMemoire.Taille = FMemoire.Reserve = FMemoire.Octets->size();
}

void TBinaryFormatter::Rattraper() {
  if (FMemoire.Ecrit) {
    // What the device wrote ends at its position; the rest of the room made ahead goes.
    const qint64 taille = std::max(FMemoire.Taille, std::min<qint64>(FMemoire.Tampon->pos(), FMemoire.Octets->size()));
    if (FMemoire.Octets->size() != taille) FMemoire.Octets->resize(taille);
  }
  Suivre();
}

void TBinaryFormatter::Delier() {
  Publier();
  FMemoire = TMemoire{};
}

TStream* TBinaryFormatter::Appareil() {
  Publier();
  return FluxCourant();
}

TStream* TBinaryFormatter::GetStream() {
  // The caller may use the stream directly: the formatter takes it up again where it is left.
  Delier();
  return FluxCourant();
}

char* TBinaryFormatter::Place(qint64 ANombre) {
  const qint64 fin = FMemoire.Position + ANombre;
  if (!FMemoire.Ecrit || fin > FMemoire.Reserve) {
    QByteArray& octets = *FMemoire.Octets;
    // The room already allocated is used whole; beyond it, the array grows geometrically (capped),
    // so that a stream of small values is not one resize each.
    qint64 reserve = octets.size();
    if (fin > reserve)
      reserve = fin <= octets.capacity() ? octets.capacity()
                                         : std::max(fin, reserve + std::clamp<qint64>(reserve / 2, 256, qint64(64) << 20));
    // data() first: the bytes are the buffer's own (not shared) before they are written.
    octets.data();
    if (octets.size() != reserve) octets.resize(reserve);
    FMemoire.Ecrit = octets.data();
    FMemoire.Lu = FMemoire.Ecrit;
    FMemoire.Reserve = reserve;
  }
  // A position past the end (never left by a buffer) would leave a gap of the room's old bytes.
  if (FMemoire.Position > FMemoire.Taille)
    std::memset(FMemoire.Ecrit + FMemoire.Taille, 0, std::size_t(FMemoire.Position - FMemoire.Taille));
  return FMemoire.Ecrit + FMemoire.Position;
}

void TBinaryFormatter::EcrireEnMemoire(const char* ABuffer, qint64 ANombre) {
  // Bytes of the buffer itself: copied first, as making room may move them.
  const auto source = reinterpret_cast<uintptr_t>(ABuffer);
  const auto debut = reinterpret_cast<uintptr_t>(FMemoire.Lu);
  if (FMemoire.Lu && source >= debut && source < debut + uintptr_t(FMemoire.Reserve)) {
    const QByteArray copie(ABuffer, ANombre);
    std::memcpy(Place(ANombre), copie.constData(), std::size_t(ANombre));
  } else {
    CopierOctets(Place(ANombre), ABuffer, ANombre);
  }
  Ecrit(ANombre);
}

qint64 TBinaryFormatter::EcrireOctets(const char* ABuffer, qint64 ANombre) {
  if (ANombre <= 0) return 0;
  TOperation operation(this);
  if (Memoire() && FMemoire.Ecriture) {
    EcrireEnMemoire(ABuffer, ANombre);
    return ANombre;
  }
  const qint64 ecrit = Appareil()->write(ABuffer, ANombre);
  Suivre();
  return ecrit;
}

int32_t TBinaryFormatter::EcrireBrut(const void* ABuffer, int32_t ANombre) {
  if (ANombre <= 0) return 0;
  if (EcrireOctets(static_cast<const char*>(ABuffer), ANombre) != ANombre) return EchecEcriture();
  return ANombre;
}

void TBinaryFormatter::CopierDeMemoire(void* ABuffer, int32_t ANombre) {
  const char* source = FMemoire.Lu + FMemoire.Position;
  auto* cible = static_cast<char*>(ABuffer);
  if (cible + ANombre <= source || source + ANombre <= cible)
    CopierOctets(cible, source, ANombre);
  else
    std::memmove(cible, source, std::size_t(ANombre));
  FMemoire.Position += ANombre;
}

int32_t TBinaryFormatter::LireBrut(void* ABuffer, int32_t ANombre) {
  if (ANombre <= 0) return 0;
  TOperation operation(this);
  if (Memoire() && FMemoire.Lecture && ANombre <= FMemoire.Taille - FMemoire.Position) {
    CopierDeMemoire(ABuffer, ANombre);
    return ANombre;
  }
  // A short read takes what there is, as the device does, then fails.
  const qint64 lu = Appareil()->read(static_cast<char*>(ABuffer), ANombre);
  Suivre();
  if (lu != ANombre) return EchecLecture();
  return ANombre;
}

qint64 TBinaryFormatter::OctetsRestants() {
  TOperation operation(this);
  if (Memoire()) return std::max<qint64>(0, FMemoire.Taille - FMemoire.Position);
  return Appareil()->bytesAvailable();
}

void TBinaryFormatter::Avancer(qint64 ANombre) {
  TOperation operation(this);
  if (Memoire()) {
    FMemoire.Position += ANombre;
    return;
  }
  TStream* flux = Appareil();
  flux->seek(flux->pos() + ANombre);
}

int32_t TBinaryFormatter::LireCompte(int32_t& ACompte) {
  uint8_t octets[4];
  const int32_t r = LireBrut(octets, 4);
  if (r >= 0) ACompte = qFromLittleEndian<int32_t>(octets);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Simple values

int32_t TBinaryFormatter::WriteBytes(const void* ABuffer, int32_t ANombre) { return EcrireBrut(ABuffer, ANombre); }
int32_t TBinaryFormatter::ReadBytes(void* ABuffer, int32_t ANombre) {
  // Inside an operation of a class whose values are direct, the memory is already looked at.
  if (FMemoire.Direct && FMemoire.Lecture && ANombre > 0 && ANombre <= FMemoire.Taille - FMemoire.Position) {
    CopierDeMemoire(ABuffer, ANombre);
    return ANombre;
  }
  return LireBrut(ABuffer, ANombre);
}

int32_t TBinaryFormatter::WriteBoolean(bool AValeur) { return EcrireFixe<uint8_t>(AValeur ? 1 : 0); }
int32_t TBinaryFormatter::ReadBoolean(bool& AValeur) {
  uint8_t o = 0;
  const int32_t r = LireFixe(o);
  if (r >= 0) AValeur = o != 0;
  return r;
}
int32_t TBinaryFormatter::WriteChar(char16_t AValeur) { return EcrireFixe<uint16_t>(AValeur); }
int32_t TBinaryFormatter::ReadChar(char16_t& AValeur) {
  uint16_t v = 0;
  const int32_t r = LireFixe(v);
  if (r >= 0) AValeur = char16_t(v);
  return r;
}
int32_t TBinaryFormatter::WriteShortInt(int8_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadShortInt(int8_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteSmallInt(int16_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadSmallInt(int16_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteInteger(int32_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadInteger(int32_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteInt64(int64_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadInt64(int64_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteByte(uint8_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadByte(uint8_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteWord(uint16_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadWord(uint16_t& AValeur) { return LireFixe(AValeur); }
int32_t TBinaryFormatter::WriteCardinal(uint32_t AValeur) { return EcrireFixe(AValeur); }
int32_t TBinaryFormatter::ReadCardinal(uint32_t& AValeur) { return LireFixe(AValeur); }

int32_t TBinaryFormatter::WriteSingle(float AValeur) {
  uint32_t bits;
  std::memcpy(&bits, &AValeur, 4);
  return EcrireFixe(bits);
}
int32_t TBinaryFormatter::ReadSingle(float& AValeur) {
  uint32_t bits = 0;
  const int32_t r = LireFixe(bits);
  if (r >= 0) std::memcpy(&AValeur, &bits, 4);
  return r;
}
int32_t TBinaryFormatter::WriteDouble(double AValeur) {
  uint64_t bits;
  std::memcpy(&bits, &AValeur, 8);
  return EcrireFixe(bits);
}
int32_t TBinaryFormatter::ReadDouble(double& AValeur) {
  uint64_t bits = 0;
  const int32_t r = LireFixe(bits);
  if (r >= 0) std::memcpy(&AValeur, &bits, 8);
  return r;
}
int32_t TBinaryFormatter::WriteExtended(long double AValeur) {
  uint8_t octets[10];
  EncoderExtended(AValeur, octets);
  return WriteBytes(octets, 10);
}
int32_t TBinaryFormatter::ReadExtended(long double& AValeur) {
  uint8_t octets[10];
  const int32_t r = ReadBytes(octets, 10);
  if (r >= 0) DecoderExtended(octets, AValeur);
  return r;
}
// Direct values need no call through the vtable.
int32_t TBinaryFormatter::WriteDateTime(double AValeur) {
  return FMemoire.Direct ? TBinaryFormatter::WriteDouble(AValeur) : WriteDouble(AValeur);
}
int32_t TBinaryFormatter::ReadDateTime(double& AValeur) {
  return FMemoire.Direct ? TBinaryFormatter::ReadDouble(AValeur) : ReadDouble(AValeur);
}

int32_t TBinaryFormatter::WriteGUID(const TGUID& AValeur) {
  const QByteArray octets = AValeur.VersOctets();
  return WriteBytes(octets.constData(), int32_t(TGUID::Taille));
}
int32_t TBinaryFormatter::ReadGUID(TGUID& AValeur) {
  char octets[TGUID::Taille];
  const int32_t r = ReadBytes(octets, int32_t(TGUID::Taille));
  if (r >= 0) AValeur = *TGUID::DepuisOctets(octets, TGUID::Taille);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Strings and embedded streams

int32_t TBinaryFormatter::WriteString(const QString& AValeur) {
  TOperation operation(this);
  // UTF-8 at the end of a memory stream: encoded in place, after room for the count.
  if (GetEncoding() == TEncoding::UTF8 && qint64(AValeur.size()) <= (INT32_MAX - 4) / 3) {
    // Inside an operation of a class whose values are direct, the memory is already looked at.
    if ((FMemoire.Direct || Memoire()) && FMemoire.Ecriture && FMemoire.Position == FMemoire.Taille) {
      char* debut = Place(4 + 3 * qint64(AValeur.size()));
      char* texte = debut + 4;
      const auto n = int32_t(EncoderUtf8(reinterpret_cast<const char16_t*>(AValeur.utf16()), AValeur.size(), texte) - texte);
      qToLittleEndian(n, debut);
      Ecrit(4 + qint64(n));
      return 4 + n;
    }
  }
  const QByteArray octets = EncoderTexte(GetEncoding(), AValeur);
  if (octets.size() > INT32_MAX - 4) return EchecEcriture();
  uint8_t compte[4];
  qToLittleEndian(int32_t(octets.size()), compte);
  if (EcrireBrut(compte, 4) < 0) return -1;
  if (octets.isEmpty()) return 4;
  if (EcrireBrut(octets.constData(), int32_t(octets.size())) < 0) return -1;
  return 4 + int32_t(octets.size());
}

int32_t TBinaryFormatter::ReadString(QString& AValeur) {
  TOperation operation(this);
  int32_t compte = 0;
  // Inside an operation of a class whose values are direct, the memory is already looked at.
  const bool direct = FMemoire.Direct && FMemoire.Lecture && FMemoire.Taille - FMemoire.Position >= 4;
  if (direct) {
    compte = qFromLittleEndian<int32_t>(FMemoire.Lu + FMemoire.Position);
    FMemoire.Position += 4;
  } else if (LireCompte(compte) < 0) {
    return -1;
  }
  if (compte <= 0) {
    AValeur.clear();
    return 4;
  }
  // The count comes from outside: nothing is allocated for bytes the stream does not hold.
  if (compte > (direct ? FMemoire.Taille - FMemoire.Position : OctetsRestants())) return EchecLecture();
  if (direct || (Memoire() && FMemoire.Lecture)) {
    const char* octets = FMemoire.Lu + FMemoire.Position;
    FMemoire.Position += compte;
    FNomLuEnMemoire = FLectureNom;
    if (FLectureNom) {
      if (FDernierNomOctets != QByteArrayView(octets, compte)) {
        FDernierNom = Decoder(GetEncoding(), octets, compte);
        FDernierNomOctets = QByteArray(octets, compte);
      }
      AValeur = FDernierNom;
    } else {
      AValeur = Decoder(GetEncoding(), octets, compte);
    }
    return 4 + compte;
  }
  QByteArray octets(compte, Qt::Uninitialized);
  if (LireBrut(octets.data(), compte) < 0) return -1;
  AValeur = Decoder(GetEncoding(), octets.constData(), octets.size());
  return 4 + compte;
}

int32_t TBinaryFormatter::EcrireFlux(TStream* AFlux) {
  TOperation operation(this);
  // The stream written may be the current one: its position must be the formatter's.
  Publier();
  const qint64 taille = AFlux ? AFlux->size() : 0;
  if (taille > INT32_MAX - 4) return EchecEcriture();
  uint8_t compte[4];
  qToLittleEndian(int32_t(taille), compte);
  const int32_t r = EcrireBrut(compte, 4);
  if (r < 0 || taille < 1) return r;
  const qint64 position = AFlux->pos();
  AFlux->seek(0);
  qint64 copie;
  if (auto* tampon = qobject_cast<QBuffer*>(AFlux)) {
    // A shared copy: the bytes stay valid whatever the writing does to the buffer. The room made
    // ahead goes first, as the buffer's bytes are shared (and written again only once copied).
    Rogner();
    const QByteArray source = tampon->data();
    copie = EcrireOctets(source.constData(), taille);
    AFlux->seek(taille);
  } else {
    copie = Copier(AFlux, Appareil(), taille);
    Suivre();
  }
  if (copie != taille) {
    AFlux->seek(position);
    return EchecEcriture();
  }
  return 4 + int32_t(taille);
}

int32_t TBinaryFormatter::LireFlux(TStream* AFlux) {
  TOperation operation(this);
  int32_t compte = 0;
  if (LireCompte(compte) < 0) return -1;
  if (compte <= 0) return 4;
  if (compte > OctetsRestants()) return EchecLecture();
  if (Memoire() && FMemoire.Lecture) {
    // A shared copy: the bytes stay valid even when AFlux is this very buffer. The room made ahead
    // goes first; the bytes are looked at again after the writing, which may have moved them.
    Rogner();
    const QByteArray source = *FMemoire.Octets;
    const qint64 ecrit = AFlux->write(source.constData() + FMemoire.Position, compte);
    FMemoire.Lu = FMemoire.Octets->constData();
    FMemoire.Taille = FMemoire.Reserve = FMemoire.Octets->size();
    if (ecrit > 0) FMemoire.Position += ecrit;
    if (ecrit != compte) return EchecLecture();
    return 4 + compte;
  }
  const qint64 copie = Copier(Appareil(), AFlux, compte);
  Suivre();
  if (copie != compte) return EchecLecture();
  return 4 + compte;
}

// ---------------------------------------------------------------------------------------------
// Classes and objects: one operation each, whatever they contain

int32_t TBinaryFormatter::EcrireClasse(TClasse AClasse) {
  TOperation operation(this);
  return TCustomFormatter::EcrireClasse(AClasse);
}

int32_t TBinaryFormatter::LireClasse(TClasse& AClasse) {
  TOperation operation(this);
  return TCustomFormatter::LireClasse(AClasse);
}

int32_t TBinaryFormatter::EcrireMetaInfo(IMetaInfo* AMetaInfo) {
  if (!AMetaInfo) return TCustomFormatter::EcrireMetaInfo(AMetaInfo);
  TOperation operation(this);
  // A meta information's name never changes: its bytes are made once per encoding, as WriteString
  // writes them (the 32-bit count, then the encoded name).
  if (AMetaInfo != FNomEcrit.Meta.get() || FNomEcrit.Encodage != GetEncoding()) {
    FNomEcrit = TNomEcrit{};
    const QByteArray nom = EncoderTexte(GetEncoding(), AMetaInfo->GetNom());
    if (nom.size() > INT32_MAX - 4) return EchecEcriture();
    QByteArray octets(4 + nom.size(), Qt::Uninitialized);
    qToLittleEndian(int32_t(nom.size()), octets.data());
    std::memcpy(octets.data() + 4, nom.constData(), std::size_t(nom.size()));
    FNomEcrit = TNomEcrit{TRef<IMetaInfo>(AMetaInfo), GetEncoding(), octets};
  }
  return EcrireBrut(FNomEcrit.Octets.constData(), int32_t(FNomEcrit.Octets.size()));
}

TRef<IMetaInfo> TBinaryFormatter::LireMetaInfo(int32_t& ACompte) {
  TOperation operation(this);
  TVerrouMetaInfo verrou;
  // The same bytes as the last name read, the same encoding and the registry's names unchanged
  // since: the same meta information.
  const uint64_t generation = TSingletonMetaInfo::GenerationNoms();
  if (FNomLu.Meta && FNomLu.Encodage == GetEncoding() && FNomLu.Generation == generation && Memoire() &&
      FMemoire.Lecture) {
    const qint64 reste = FMemoire.Taille - FMemoire.Position;
    const qint64 n = FNomLu.Octets.size();
    const char* octets = FMemoire.Lu + FMemoire.Position;
    if (reste >= 4 + n && qFromLittleEndian<int32_t>(octets) == n &&
        std::memcmp(octets + 4, FNomLu.Octets.constData(), std::size_t(n)) == 0) {
      FMemoire.Position += 4 + n;
      ACompte = int32_t(4 + n);
      return FNomLu.Meta;
    }
  }
  FNomLu = TNomLu{};
  // The encoding may change between two names: the text kept is only reused under the same one.
  if (FDernierNomEncodage != GetEncoding()) {
    FDernierNomOctets.clear();
    FDernierNomEncodage = GetEncoding();
  }
  FLectureNom = true;
  FNomLuEnMemoire = false;
  TRef<IMetaInfo> meta;
  try {
    meta = TCustomFormatter::LireMetaInfo(ACompte);
  } catch (...) {
    FLectureNom = false;
    throw;
  }
  FLectureNom = false;
  // Kept only for a name read whole from memory (its bytes are then those of FDernierNomOctets).
  if (meta && FNomLuEnMemoire && ACompte == 4 + FDernierNomOctets.size())
    FNomLu = TNomLu{FDernierNomOctets, meta, GetEncoding(), generation};
  return meta;
}

void TBinaryFormatter::EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) {
  TOperation operation(this);
  TCustomFormatter::EcrireInterface(AObjet, AFormat);
}

TRef<IInterface> TBinaryFormatter::LireInterface(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue) {
  TOperation operation(this);
  return TCustomFormatter::LireInterface(AFormat, AClasseAttendue);
}

void TBinaryFormatter::EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) {
  TOperation operation(this);
  TCustomFormatter::EcrireObjet(AObjet, AFormat);
}

TObject* TBinaryFormatter::LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue) {
  TOperation operation(this);
  return TCustomFormatter::LireObjet(AFormat, AClasseAttendue);
}

// ---------------------------------------------------------------------------------------------
// Elements: nothing in the plain format

int32_t TBinaryFormatter::DebutEcritureElement(const QString&) { return 0; }
int32_t TBinaryFormatter::DebutLectureElement(const QString&) { return 0; }
int32_t TBinaryFormatter::FinEcritureElement() { return 0; }
int32_t TBinaryFormatter::FinLectureElement() { return 0; }

// ---------------------------------------------------------------------------------------------
// The length-prefixed format

TBinaryFormatterWithSize::TBinaryFormatterWithSize(TEncoding AEncoding, bool AStrict, TStream* AFlux,
                                                   bool AProprietaireFlux, IInterface* AConteneur)
    : TBinaryFormatter(AEncoding, AStrict, AFlux, AProprietaireFlux, AConteneur) {}

TStream* TBinaryFormatterWithSize::FluxCourant() {
  return FProfondeur > 0 ? FTampons[std::size_t(FProfondeur - 1)].get() : TCustomFormatter::GetStream();
}

int32_t TBinaryFormatterWithSize::WriteBytes(const void* ABuffer, int32_t ANombre) {
  TOperation operation(this);
  uint8_t longueur[4];
  qToLittleEndian(ANombre, longueur);
  if (EcrireBrut(longueur, 4) < 0) return -1;
  if (EcrireBrut(ABuffer, ANombre) < 0) return -1;
  return 4 + ANombre;
}

int32_t TBinaryFormatterWithSize::ReadBytes(void* ABuffer, int32_t ANombre) {
  TOperation operation(this);
  int32_t longueur = 0;
  if (LireCompte(longueur) < 0) return -1;
  if (longueur == ANombre) {
    if (LireBrut(ABuffer, ANombre) < 0) return -1;
    return 4 + ANombre;
  }
  if (GetModeStrict()) LeverErreurLecture();
  // Not strict: the stored value is skipped, when the stream holds it.
  if (longueur > 0 && longueur <= OctetsRestants()) Avancer(longueur);
  return -1;
}

QBuffer* TBinaryFormatterWithSize::TamponVide(int32_t AProfondeur) {
  const auto i = std::size_t(AProfondeur);
  if (FTampons.size() <= i) FTampons.resize(i + 1);
  auto& tampon = FTampons[i];
  if (!tampon) tampon = std::make_unique<QBuffer>();
  // Emptied, its memory kept for the next element.
  tampon->close();
  tampon->buffer().resize(0);
  tampon->open(QIODevice::ReadWrite);
  return tampon.get();
}

int32_t TBinaryFormatterWithSize::DebutEcritureElement(const QString&) {
  TOperation operation(this);
  Delier();
  TamponVide(FProfondeur);
  ++FProfondeur;
  return 0;
}

int32_t TBinaryFormatterWithSize::FinEcritureElement() {
  if (FProfondeur <= 0) return -1;
  TOperation operation(this);
  Delier();
  --FProfondeur;
  // The enclosing level is now current: the element goes there as one block.
  return EcrireFlux(FTampons[std::size_t(FProfondeur)].get());
}

int32_t TBinaryFormatterWithSize::DebutLectureElement(const QString&) {
  if (FProfondeur >= ProfondeurLectureMaximale) LeverErreurLecture();
  TOperation operation(this);
  QBuffer* tampon = TamponVide(FProfondeur);
  const int32_t r = LireFlux(tampon);
  tampon->seek(0);
  Delier();
  ++FProfondeur;
  return r;
}

int32_t TBinaryFormatterWithSize::FinLectureElement() {
  if (FProfondeur <= 0) return -1;
  TOperation operation(this);
  Delier();
  --FProfondeur;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Enumerations, sets and dynamic arrays

namespace {
// True when a bit of the first byte below the lowest value, or of the last byte above the highest,
// is set.
bool BitsHorsEtendue(const TypeInfoType* AInfo, const uint8_t* AOctets) {
  const int n = TailleEnsemble(AInfo);
  int64_t min = 0, max = 0;
  EtendueEnsemble(AInfo, min, max);
  const uint8_t basPermis = uint8_t(0xFF << (min % 8));
  const uint8_t hautPermis = uint8_t(0xFF >> (7 - max % 8));
  if (AOctets[0] & ~basPermis) return true;
  return (AOctets[n - 1] & ~hautPermis) != 0;
}

// The fewest bytes a value of the type takes in the stream (elements of 0 bytes are possible).
int32_t TailleMinimale(const TypeInfoType* AInfo) {
  if (AInfo->Genre == TTypeKind::tkFloat &&
      (AInfo->TypeReel == TFloatType::ftComp || AInfo->TypeReel == TFloatType::ftCurr))
    return 0;
  return 1;
}
}  // namespace

// What TCustomFormatter::Write and Read do for these kinds, through this class's own operations
// (direct values only).
bool TBinaryFormatter::EcrireSimple(const void* AValeur, const TypeInfoType* AInfo, int32_t& ACompte) {
  if (!FMemoire.Direct || !AInfo) return false;
  switch (AInfo->Genre) {
    case TTypeKind::tkInteger:
      switch (AInfo->TypeOrdinal) {
        case TOrdType::otSByte: ACompte = EcrireFixe(*static_cast<const int8_t*>(AValeur)); return true;
        case TOrdType::otUByte: ACompte = EcrireFixe(*static_cast<const uint8_t*>(AValeur)); return true;
        case TOrdType::otSWord: ACompte = EcrireFixe(*static_cast<const int16_t*>(AValeur)); return true;
        case TOrdType::otUWord: ACompte = EcrireFixe(*static_cast<const uint16_t*>(AValeur)); return true;
        case TOrdType::otSLong: ACompte = EcrireFixe(*static_cast<const int32_t*>(AValeur)); return true;
        case TOrdType::otULong: ACompte = EcrireFixe(*static_cast<const uint32_t*>(AValeur)); return true;
      }
      return false;
    case TTypeKind::tkInt64: ACompte = EcrireFixe(*static_cast<const int64_t*>(AValeur)); return true;
    case TTypeKind::tkFloat:
      if (AInfo->TypeReel == TFloatType::ftSingle) {
        ACompte = TBinaryFormatter::WriteSingle(*static_cast<const float*>(AValeur));
        return true;
      }
      if (AInfo->TypeReel == TFloatType::ftDouble) {
        ACompte = TBinaryFormatter::WriteDouble(*static_cast<const double*>(AValeur));
        return true;
      }
      return false;
    default: return false;
  }
}

bool TBinaryFormatter::LireSimple(void* AValeur, const TypeInfoType* AInfo, int32_t& ACompte) {
  if (!FMemoire.Direct || !AInfo) return false;
  switch (AInfo->Genre) {
    case TTypeKind::tkInteger:
      switch (AInfo->TypeOrdinal) {
        case TOrdType::otSByte: ACompte = LireFixe(*static_cast<int8_t*>(AValeur)); return true;
        case TOrdType::otUByte: ACompte = LireFixe(*static_cast<uint8_t*>(AValeur)); return true;
        case TOrdType::otSWord: ACompte = LireFixe(*static_cast<int16_t*>(AValeur)); return true;
        case TOrdType::otUWord: ACompte = LireFixe(*static_cast<uint16_t*>(AValeur)); return true;
        case TOrdType::otSLong: ACompte = LireFixe(*static_cast<int32_t*>(AValeur)); return true;
        case TOrdType::otULong: ACompte = LireFixe(*static_cast<uint32_t*>(AValeur)); return true;
      }
      return false;
    case TTypeKind::tkInt64: ACompte = LireFixe(*static_cast<int64_t*>(AValeur)); return true;
    case TTypeKind::tkFloat:
      if (AInfo->TypeReel == TFloatType::ftSingle) {
        ACompte = TBinaryFormatter::ReadSingle(*static_cast<float*>(AValeur));
        return true;
      }
      if (AInfo->TypeReel == TFloatType::ftDouble) {
        ACompte = TBinaryFormatter::ReadDouble(*static_cast<double*>(AValeur));
        return true;
      }
      return false;
    default: return false;
  }
}

int32_t TBinaryFormatter::Write(const void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) return TCustomFormatter::Write(AValeur, AInfo);
  TOperation operation(this);
  switch (AInfo->Genre) {
    case TTypeKind::tkEnumeration: {
      const uint32_t ordinal = LireOrdinal(AValeur, TailleOrdinal(AInfo));
      if (GetModeStrict() && OrdinalHorsEtendue(AInfo, ordinal)) throw ERangeError(LireChaine(SWriteError));
      return WriteLongWord(ordinal);
    }
    case TTypeKind::tkSet: {
      const auto* octets = static_cast<const uint8_t*>(AValeur);
      if (TailleEnsemble(AInfo) == 0) TypeNonGere(true, AInfo);
      if (GetModeStrict() && BitsHorsEtendue(AInfo, octets)) throw ERangeError(LireChaine(SWriteError));
      return WriteBytes(octets, TailleEnsemble(AInfo));
    }
    case TTypeKind::tkDynArray: {
      const auto* tab = static_cast<const TypeInfoTableauDynamique*>(AInfo);
      if (!tab->TypeElement || !tab->Nombre || !tab->Element)
        throw Exception(Format(LireChaine(RS_TableauSansInfoType_S), QString::fromUtf8(tab->Nom)));
      auto* tableau = const_cast<void*>(AValeur);
      const int32_t nombre = tab->Nombre(tableau);
      int32_t total = WriteLongint(nombre);
      for (int32_t i = 0; i < nombre; ++i) {
        const void* element = tab->Element(tableau, i);
        int32_t r = 0;
        if (!EcrireSimple(element, tab->TypeElement, r)) r = Write(element, tab->TypeElement);
        AjouterCompte(total, r);
      }
      return total;
    }
    default:
      return TCustomFormatter::Write(AValeur, AInfo);
  }
}

int32_t TBinaryFormatter::Read(void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) return TCustomFormatter::Read(AValeur, AInfo);
  TOperation operation(this);
  switch (AInfo->Genre) {
    case TTypeKind::tkEnumeration: {
      uint32_t ordinal = 0;
      const int32_t r = ReadLongWord(ordinal);
      if (r > 0 && OrdinalHorsEtendue(AInfo, ordinal)) throw ERangeError(LireChaine(SReadError));
      if (r >= 0) EcrireOrdinal(AValeur, TailleOrdinal(AInfo), ordinal);
      return r;
    }
    case TTypeKind::tkSet: {
      uint8_t octets[32] = {};
      const int n = TailleEnsemble(AInfo);
      if (n == 0) TypeNonGere(false, AInfo);
      const int32_t r = ReadBytes(octets, n);
      if (r > 0 && BitsHorsEtendue(AInfo, octets)) throw ERangeError(LireChaine(SReadError));
      if (r >= 0) std::memcpy(AValeur, octets, std::size_t(n));
      return r;
    }
    case TTypeKind::tkDynArray: {
      const auto* tab = static_cast<const TypeInfoTableauDynamique*>(AInfo);
      if (!tab->TypeElement || !tab->Redimensionner || !tab->Element)
        throw Exception(Format(LireChaine(RS_TableauSansInfoType_S), QString::fromUtf8(tab->Nom)));
      int32_t nombre = 0;
      int32_t total = ReadLongint(nombre);
      // A failed count leaves the array as it was.
      if (total < 0) return total;
      // The count comes from outside: it must be one the rest of the stream can hold.
      const int32_t minimum = TailleMinimale(tab->TypeElement);
      const qint64 plafond = minimum > 0 ? OctetsRestants() / minimum : qint64(1) << 20;
      if (nombre < 0 || nombre > plafond) return EchecLecture();
      tab->Redimensionner(AValeur, nombre);
      for (int32_t i = 0; i < nombre; ++i) {
        void* element = tab->Element(AValeur, i);
        int32_t r = 0;
        if (!LireSimple(element, tab->TypeElement, r)) r = Read(element, tab->TypeElement);
        AjouterCompte(total, r);
      }
      return total;
    }
    default:
      return TCustomFormatter::Read(AValeur, AInfo);
  }
}
