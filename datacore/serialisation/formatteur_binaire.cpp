#include "formatteur_binaire.h"

#include "format.h"
#include "formatteur_types.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// The extended real, field by field

void EncoderExtended(long double AValeur, uint8_t AOctets[10]) {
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

long double DecoderExtended(const uint8_t AOctets[10]) {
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

// ---------------------------------------------------------------------------------------------

namespace {
template <class T>
int32_t EcrireEntier(TBinaryFormatter* AFormatter, T AValeur) {
  uint8_t octets[sizeof(T)];
  qToLittleEndian(AValeur, octets);
  return AFormatter->WriteBytes(octets, int32_t(sizeof(T)));
}

template <class T>
int32_t LireEntier(TBinaryFormatter* AFormatter, T& AValeur) {
  uint8_t octets[sizeof(T)];
  const int32_t r = AFormatter->ReadBytes(octets, int32_t(sizeof(T)));
  if (r >= 0) AValeur = qFromLittleEndian<T>(octets);
  return r;
}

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
}  // namespace

TBinaryFormatter::TBinaryFormatter(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                                   IInterface* AConteneur)
    : TCustomFormatter(AEncoding, AStrict, AFlux, AProprietaireFlux, AConteneur) {}

int32_t TBinaryFormatter::EcrireBrut(const void* ABuffer, int32_t ANombre) {
  if (ANombre <= 0) return 0;
  if (GetStream()->write(static_cast<const char*>(ABuffer), ANombre) != ANombre) return EchecEcriture();
  return ANombre;
}

int32_t TBinaryFormatter::LireBrut(void* ABuffer, int32_t ANombre) {
  if (ANombre <= 0) return 0;
  if (GetStream()->read(static_cast<char*>(ABuffer), ANombre) != ANombre) return EchecLecture();
  return ANombre;
}

qint64 TBinaryFormatter::OctetsRestants() { return GetStream()->bytesAvailable(); }

int32_t TBinaryFormatter::LireCompte(int32_t& ACompte) {
  uint8_t octets[4];
  const int32_t r = LireBrut(octets, 4);
  if (r >= 0) ACompte = qFromLittleEndian<int32_t>(octets);
  return r;
}

int32_t TBinaryFormatter::WriteBytes(const void* ABuffer, int32_t ANombre) { return EcrireBrut(ABuffer, ANombre); }
int32_t TBinaryFormatter::ReadBytes(void* ABuffer, int32_t ANombre) { return LireBrut(ABuffer, ANombre); }

int32_t TBinaryFormatter::WriteBoolean(bool AValeur) { return EcrireEntier<uint8_t>(this, AValeur ? 1 : 0); }
int32_t TBinaryFormatter::ReadBoolean(bool& AValeur) {
  uint8_t o = 0;
  const int32_t r = LireEntier(this, o);
  if (r >= 0) AValeur = o != 0;
  return r;
}
int32_t TBinaryFormatter::WriteChar(char16_t AValeur) { return EcrireEntier<uint16_t>(this, AValeur); }
int32_t TBinaryFormatter::ReadChar(char16_t& AValeur) {
  uint16_t v = 0;
  const int32_t r = LireEntier(this, v);
  if (r >= 0) AValeur = char16_t(v);
  return r;
}
int32_t TBinaryFormatter::WriteShortInt(int8_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadShortInt(int8_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteSmallInt(int16_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadSmallInt(int16_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteInteger(int32_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadInteger(int32_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteInt64(int64_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadInt64(int64_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteByte(uint8_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadByte(uint8_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteWord(uint16_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadWord(uint16_t& AValeur) { return LireEntier(this, AValeur); }
int32_t TBinaryFormatter::WriteCardinal(uint32_t AValeur) { return EcrireEntier(this, AValeur); }
int32_t TBinaryFormatter::ReadCardinal(uint32_t& AValeur) { return LireEntier(this, AValeur); }

int32_t TBinaryFormatter::WriteSingle(float AValeur) {
  uint32_t bits;
  std::memcpy(&bits, &AValeur, 4);
  return EcrireEntier(this, bits);
}
int32_t TBinaryFormatter::ReadSingle(float& AValeur) {
  uint32_t bits = 0;
  const int32_t r = LireEntier(this, bits);
  if (r >= 0) std::memcpy(&AValeur, &bits, 4);
  return r;
}
int32_t TBinaryFormatter::WriteDouble(double AValeur) {
  uint64_t bits;
  std::memcpy(&bits, &AValeur, 8);
  return EcrireEntier(this, bits);
}
int32_t TBinaryFormatter::ReadDouble(double& AValeur) {
  uint64_t bits = 0;
  const int32_t r = LireEntier(this, bits);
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
  if (r >= 0) AValeur = DecoderExtended(octets);
  return r;
}
int32_t TBinaryFormatter::WriteDateTime(double AValeur) { return WriteDouble(AValeur); }
int32_t TBinaryFormatter::ReadDateTime(double& AValeur) { return ReadDouble(AValeur); }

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
  int32_t compte = 0;
  if (LireCompte(compte) < 0) return -1;
  if (compte <= 0) {
    AValeur.clear();
    return 4;
  }
  // The count comes from outside: nothing is allocated for bytes the stream does not hold.
  if (compte > OctetsRestants()) return EchecLecture();
  QByteArray octets(compte, Qt::Uninitialized);
  if (LireBrut(octets.data(), compte) < 0) return -1;
  AValeur = DecoderTexte(GetEncoding(), octets.constData(), octets.size());
  return 4 + compte;
}

int32_t TBinaryFormatter::EcrireFlux(TStream* AFlux) {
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
    copie = GetStream()->write(tampon->data().constData(), taille);
    AFlux->seek(taille);
  } else {
    copie = Copier(AFlux, GetStream(), taille);
  }
  if (copie != taille) {
    AFlux->seek(position);
    return EchecEcriture();
  }
  return 4 + int32_t(taille);
}

int32_t TBinaryFormatter::LireFlux(TStream* AFlux) {
  int32_t compte = 0;
  if (LireCompte(compte) < 0) return -1;
  if (compte <= 0) return 4;
  if (compte > OctetsRestants()) return EchecLecture();
  if (Copier(GetStream(), AFlux, compte) != compte) return EchecLecture();
  return 4 + compte;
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

TStream* TBinaryFormatterWithSize::GetStream() {
  return FProfondeur > 0 ? FTampons[std::size_t(FProfondeur - 1)].get() : TCustomFormatter::GetStream();
}

int32_t TBinaryFormatterWithSize::WriteBytes(const void* ABuffer, int32_t ANombre) {
  uint8_t longueur[4];
  qToLittleEndian(ANombre, longueur);
  if (EcrireBrut(longueur, 4) < 0) return -1;
  if (EcrireBrut(ABuffer, ANombre) < 0) return -1;
  return 4 + ANombre;
}

int32_t TBinaryFormatterWithSize::ReadBytes(void* ABuffer, int32_t ANombre) {
  int32_t longueur = 0;
  if (LireCompte(longueur) < 0) return -1;
  if (longueur == ANombre) {
    if (LireBrut(ABuffer, ANombre) < 0) return -1;
    return 4 + ANombre;
  }
  if (GetModeStrict()) LeverErreurLecture();
  // Not strict: the stored value is skipped, when the stream holds it.
  if (longueur > 0 && longueur <= OctetsRestants()) GetStream()->seek(GetStream()->pos() + longueur);
  return -1;
}

QBuffer* TBinaryFormatterWithSize::TamponVide(int32_t AProfondeur) {
  const auto i = std::size_t(AProfondeur);
  if (FTampons.size() <= i) FTampons.resize(i + 1);
  auto& tampon = FTampons[i];
  if (!tampon) tampon = std::make_unique<QBuffer>();
  tampon->close();
  tampon->buffer().clear();
  tampon->open(QIODevice::ReadWrite);
  return tampon.get();
}

int32_t TBinaryFormatterWithSize::DebutEcritureElement(const QString&) {
  TamponVide(FProfondeur);
  ++FProfondeur;
  return 0;
}

int32_t TBinaryFormatterWithSize::FinEcritureElement() {
  if (FProfondeur <= 0) return -1;
  --FProfondeur;
  // The enclosing level is now current: the element goes there as one block.
  return EcrireFlux(FTampons[std::size_t(FProfondeur)].get());
}

int32_t TBinaryFormatterWithSize::DebutLectureElement(const QString&) {
  if (FProfondeur >= ProfondeurLectureMaximale) LeverErreurLecture();
  QBuffer* tampon = TamponVide(FProfondeur);
  const int32_t r = LireFlux(tampon);
  tampon->seek(0);
  ++FProfondeur;
  return r;
}

int32_t TBinaryFormatterWithSize::FinLectureElement() {
  if (FProfondeur <= 0) return -1;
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

int32_t TBinaryFormatter::Write(const void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) return TCustomFormatter::Write(AValeur, AInfo);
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
      for (int32_t i = 0; i < nombre; ++i) AjouterCompte(total, Write(tab->Element(tableau, i), tab->TypeElement));
      return total;
    }
    default:
      return TCustomFormatter::Write(AValeur, AInfo);
  }
}

int32_t TBinaryFormatter::Read(void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) return TCustomFormatter::Read(AValeur, AInfo);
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
      for (int32_t i = 0; i < nombre; ++i) AjouterCompte(total, Read(tab->Element(AValeur, i), tab->TypeElement));
      return total;
    }
    default:
      return TCustomFormatter::Read(AValeur, AInfo);
  }
}
