/*
 * Provides the base formatter and the complete serialisation format. A formatter writes to a
 * stream it either borrows or owns, and reports failures in one of two ways: a strict formatter
 * throws, a lenient one returns -1 counts that AjouterCompte propagates. An object is written as
 * the name of its class meta information followed by content that a serialisation format produces.
 * Reading looks the name up, creates an instance through a registered factory (cached per
 * formatter), checks ownership rules and lets the format fill it. Values described by type
 * information are dispatched to the typed Read and Write methods, which descendants supply.
 */
#include "formatteur.h"

#include "encodage_texte.h"
#include "format.h"
#include "formatteur_types.h"
#include "objet_serialisable.h"

#include <QBuffer>

// Both raisers carry only the resource text, not the position or the value that failed.
void LeverErreurLecture() { throw EReadError(LireChaine(SReadError)); }
void LeverErreurEcriture() { throw EWriteError(LireChaine(SWriteError)); }

// ---------------------------------------------------------------------------------------------

namespace {
// The text encoding behind each formatter encoding (none writes a byte-order mark here).
const TEncodage* Encodage(TEncoding AEncoding) {
  // UTF8, and any value outside the listed cases, falls through to UTF-8.
  switch (AEncoding) {
    case TEncoding::Unicode:
      return TEncodage::Unicode();
    case TEncoding::ANSI:
      return TEncodage::Ansi();
    case TEncoding::UTF8:
      break;
  }
  return TEncodage::UTF8();
}
}  // namespace

QByteArray EncoderTexte(TEncoding AEncoding, const QString& ATexte) { return Encodage(AEncoding)->Encoder(ATexte); }

QString DecoderTexte(TEncoding AEncoding, const char* AOctets, qsizetype ATaille) {
  return Encodage(AEncoding)->Decoder(QByteArrayView(AOctets, ATaille));
}

// ---------------------------------------------------------------------------------------------

const TDescripteurClasse ClasseTCustomFormatSerialisation{"TCustomFormatSerialisation", &ClasseTObjetInterfacable,
                                                          nullptr, nullptr, nullptr};
// The descriptor chain makes TFSComplet a TCustomFormatSerialisation and, through it, a
// TObjetInterfacable.
const TDescripteurClasse ClasseTFSComplet{"TFSComplet", &ClasseTCustomFormatSerialisation, nullptr, nullptr, nullptr};

TClasse TFSComplet::ClasseFormat() const { return &ClasseTFSComplet; }

TypeClasseFormatSerialisation TFSComplet::Classe() {
  static const TFSComplet instance;
  return &instance;
}

// Passes the TFSComplet singleton rather than this. An object that does not answer IFSComplet is
// skipped without writing anything.
void TFSComplet::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet)) complet->Serialiser(AFormatter, Classe());
}

void TFSComplet::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet)) complet->Deserialiser(AFormatter, Classe());
}

// -1 sticks: once either side is -1, the total stays -1. Example: total 4 plus 2 gives 6; then
// plus -1 gives -1; then plus 3 still gives -1.
int32_t AjouterCompte(int32_t& ATotal, int32_t APartie) {
  if (ATotal == -1 || APartie == -1)
    ATotal = -1;
  else
    ATotal += APartie;
  return ATotal;
}

// A null object or null format does nothing and writes nothing.
void SerialiserObjet(TypeClasseFormatSerialisation AFormat, IInterface* AObjet, IFormatter* AFormatter) {
  if (AObjet && AFormat) AFormat->Serialiser(AObjet, AFormatter);
}

void DeserialiserObjet(TypeClasseFormatSerialisation AFormat, IInterface* AObjet, IFormatter* AFormatter) {
  if (AObjet && AFormat) AFormat->Deserialiser(AObjet, AFormatter);
}

void TracerModule(const QString&) {}

// ---------------------------------------------------------------------------------------------

namespace {
const QString TexteNil = QStringLiteral("NIL");

// Counts the nesting of objects being read, and refuses streams nested beyond the limit.
class TNiveauLecture {
 public:
  // The check comes before the increment, so once the depth reaches ProfondeurLectureMaximale the
  // next nested read throws. The destructor restores the depth even when a nested read throws.
  explicit TNiveauLecture(int32_t& AProfondeur) : FProfondeur(AProfondeur) {
    if (FProfondeur >= TCustomFormatter::ProfondeurLectureMaximale) LeverErreurLecture();
    ++FProfondeur;
  }
  ~TNiveauLecture() { --FProfondeur; }
  TNiveauLecture(const TNiveauLecture&) = delete;
  TNiveauLecture& operator=(const TNiveauLecture&) = delete;

 private:
  int32_t& FProfondeur;
};
}  // namespace

TCustomFormatter::TCustomFormatter(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                                   IInterface* AConteneur)
    : TObjetInterfacable(AConteneur, false),
      FProprietaireFlux(AProprietaireFlux),
      FStrict(AStrict),
      FFlux(AFlux),
      FEncoding(AEncoding) {
  // Without a given stream, the formatter works on an in-memory buffer opened for reading and
  // writing, and owns it.
  if (!FFlux) {
    auto* tampon = new QBuffer();
    tampon->open(QIODevice::ReadWrite);
    FFlux = tampon;
    FProprietaireFlux = true;
  }
}

TCustomFormatter::~TCustomFormatter() {
  // A borrowed stream is left to its owner.
  if (FProprietaireFlux) delete FFlux;
}

TStream* TCustomFormatter::GetStream() { return FFlux; }

// Returns itself so calls can be chained.
IFormatter* TCustomFormatter::SetModeStrict(bool AStrict) {
  FStrict = AStrict;
  return this;
}

// Strict mode throws; lenient mode returns -1 so callers can fold the failure into a count.
int32_t TCustomFormatter::EchecLecture() {
  if (FStrict) LeverErreurLecture();
  return -1;
}

int32_t TCustomFormatter::EchecEcriture() {
  if (FStrict) LeverErreurEcriture();
  return -1;
}

// Reads into a local and copies it only on success, so a failed read leaves the caller's variable
// unchanged. The two methods below do the same.
int32_t TCustomFormatter::ReadLongint(int32_t& AValeur) {
  int32_t v = 0;
  const int32_t r = ReadInteger(v);
  if (r >= 0) AValeur = v;
  return r;
}

int32_t TCustomFormatter::ReadLongWord(uint32_t& AValeur) {
  uint32_t v = 0;
  const int32_t r = ReadCardinal(v);
  if (r >= 0) AValeur = v;
  return r;
}

int32_t TCustomFormatter::ReadReal(double& AValeur) {
  double v = 0;
  const int32_t r = ReadDouble(v);
  if (r >= 0) AValeur = v;
  return r;
}

// Writes byte by byte and keeps going after a failure; the total becomes -1 if any byte failed. A
// count of zero or less writes nothing and returns 0.
int32_t TCustomFormatter::WriteBytes(const void* ABuffer, int32_t ANombre) {
  const auto* octets = static_cast<const uint8_t*>(ABuffer);
  int32_t total = 0;
  for (int32_t i = 0; i < ANombre; ++i) AjouterCompte(total, WriteByte(octets[i]));
  return total;
}

int32_t TCustomFormatter::ReadBytes(void* ABuffer, int32_t ANombre) {
  auto* octets = static_cast<uint8_t*>(ABuffer);
  int32_t total = 0;
  for (int32_t i = 0; i < ANombre; ++i) AjouterCompte(total, ReadByte(octets[i]));
  return total;
}

// ---------------------------------------------------------------------------------------------
// Meta information, classes and objects

int32_t TCustomFormatter::EcrireMetaInfo(IMetaInfo* AMetaInfo) {
  // A null meta information is written as the text "NIL".
  return WriteString(AMetaInfo ? AMetaInfo->GetNom() : TexteNil);
}

// Callers tell the outcomes apart by ACompte. A negative count means the read failed and null is
// returned; "NIL" gives null with a non-negative count. An unknown name throws instead of
// returning null.
TRef<IMetaInfo> TCustomFormatter::LireMetaInfo(int32_t& ACompte) {
  QString nom;
  ACompte = ReadString(nom);
  if (ACompte < 0) return nullptr;
  if (nom == TexteNil) return nullptr;
  TRef<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(nom);
  if (!meta) throw Exception(Format(LireChaine(RS_MetaInfoIncompletes_S), nom));
  return meta;
}

int32_t TCustomFormatter::EcrireClasse(TClasse AClasse) {
  // The lock is held across both the look-up and the write.
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
  return EcrireMetaInfo(meta.get());
}

int32_t TCustomFormatter::LireClasse(TClasse& AClasse) {
  TVerrouMetaInfo verrou;
  int32_t compte = 0;
  TRef<IMetaInfo> meta = LireMetaInfo(compte);
  if (compte < 0) return compte;
  TRef<IMetaInfoClasse> classe = Supports<IMetaInfoClasse>(meta);
  // A name that resolves to meta information that is not a class gives a null class, with the
  // count kept.
  AClasse = classe ? classe->GetClasse() : nullptr;
  return compte;
}

// A null object is written as NIL. An object without class meta information counts as a write
// failure. If the name cannot be written, the content is skipped.
void TCustomFormatter::EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) {
  if (!AObjet) {
    EcrireMetaInfo(nullptr);
    return;
  }
  TRef<IAvecMetaInfoClasse> avecMeta = Supports<IAvecMetaInfoClasse>(AObjet);
  if (!avecMeta) {
    // Writing nothing would leave a stream its reader misreads from here on.
    EchecEcriture();
    return;
  }
  {
    // The look-up takes the registry's section itself when it needs it; the name of a meta
    // information never changes, and the reference keeps it alive while it is written.
    TRef<IMetaInfoClasse> meta = avecMeta->GetMetaInfoClasse();
    if (EcrireMetaInfo(meta.get()) < 0) return;
  }
  if (AFormat) AFormat->Serialiser(AObjet, this);
}

void TCustomFormatter::EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) {
  if (!AObjet) {
    EcrireMetaInfo(nullptr);
    return;
  }
  // Converts the object to its interface; an object that has none counts as a write failure.
  IInterface* intf = InterfaceInstance(AObjet);
  if (!intf) {
    EchecEcriture();
    return;
  }
  EcrireInterface(intf, AFormat);
}

// Results of the factory look-up are cached in FCreation under the meta information, expected
// class and interface flag. Repeated reads of one class therefore skip the look-up.
TRef<IInterface> TCustomFormatter::LireObjetInterne(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue,
                                                    bool APourInterface, TObject** AObjet) {
  *AObjet = nullptr;
  // The depth guard covers the whole read, including the nested reads done by Deserialiser.
  TNiveauLecture niveau(FProfondeurObjets);
  TObject* objet = nullptr;
  TRef<IMetaInfo> lue;
  {
    TVerrouMetaInfo verrou;
    // The name goes through LireMetaInfo, which descendants override (aliases). A name that could
    // not be read (a lenient formatter) is refused: reading an object answers no count, and must
    // never take a short read for nil.
    int32_t compte = 0;
    lue = LireMetaInfo(compte);
    if (compte < 0) throw Exception(Format(LireChaine(RS_MetaInfoIncompletes_S), QString()));
    if (!lue) return nullptr;
    // Only a registered class with a factory, of the expected kind, is created; an unknown name
    // adds nothing to the registry. A class without factory cannot be read: its content would be
    // left in the stream and misread.
    if (lue.get() != FCreation.Lue.get() || AClasseAttendue != FCreation.Attendue ||
        APourInterface != FCreation.PourInterface) {
      // Cleared before the look-up so that a failed look-up does not leave the previous class's
      // factory in place.
      FCreation = TCreation{};
      if (TRef<IMetaInfoClasse> meta = ClasseAttendue(lue.get(), AClasseAttendue)) {
        // An object handed out as an interface only must free itself with its last reference.
        TCreation creation{lue, AClasseAttendue, APourInterface, nullptr, nullptr};
        // An interface read prefers the serialisable factory, and falls back to the plain factory
        // when there is none.
        if (APourInterface) creation.Serialisable = Supports<IInstanciateurObjetSerialisable>(meta);
        if (!creation.Serialisable) creation.Fabrique = Supports<IInstanciateur>(meta);
        // Without the serialisable factory, one may still be added later: not kept.
        if (APourInterface ? creation.Serialisable != nullptr : creation.Fabrique != nullptr)
          FCreation = std::move(creation);
        else if (creation.Fabrique)
          objet = creation.Fabrique->Instancier();
      }
    }
    if (FCreation.Serialisable)
      objet = FCreation.Serialisable->InstancierSerialisable(true);
    else if (FCreation.Fabrique)
      objet = FCreation.Fabrique->Instancier();
    // No factory at all, or a factory that returned nothing, throws with the class name instead of
    // leaving the object's content unread.
    if (!objet) throw Exception(Format(LireChaine(RS_MetaInfoIncompletes_S), lue->GetNom()));
  }
  auto* compte = dynamic_cast<TObjetInterfacable*>(objet);
  const bool libereAZero = compte && compte->LibererAZero();
  // A counted object gives its own interface; any other object goes through InterfaceInstance.
  TRef<IInterface> intf = compte ? compte->CommeInterface() : InterfaceInstance(objet);
  try {
    if (!APourInterface && libereAZero)
      // The caller could never own an object that frees itself with its last reference.
      throw EInvalidOperation(Format(LireChaine(RS_ObjetLibereAZero_S), lue->GetNom()));
    if (APourInterface && !compte)
      // Nothing would ever free an uncounted object (an exception) handed out as an interface.
      throw EInvalidOperation(Format(LireChaine(RS_ObjetNonCompte_S), lue->GetNom()));
    if (intf && AFormat) AFormat->Deserialiser(intf.get(), this);
  } catch (...) {
    // The reference is dropped first. A self-freeing object is freed by that release, and any
    // other object is freed explicitly before the exception is rethrown.
    intf = nullptr;
    if (!libereAZero) LibererInstance(objet);
    throw;
  }
  *AObjet = objet;
  return intf;
}

TRef<IInterface> TCustomFormatter::LireInterface(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue) {
  TObject* objet = nullptr;
  // The raw pointer is discarded; the returned reference controls the object's life.
  return LireObjetInterne(AFormat, AClasseAttendue, true, &objet);
}

TObject* TCustomFormatter::LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue) {
  TObject* objet = nullptr;
  // The returned reference is dropped here. Because only objects that do not free themselves at
  // zero reach this point, the caller owns the raw object.
  LireObjetInterne(AFormat, AClasseAttendue, false, &objet);
  return objet;
}

// ---------------------------------------------------------------------------------------------
// Values described by their type information

int TailleOrdinal(const TypeInfoType* AInfo) {
  // Signed and unsigned 32-bit, and any ordinal kind not listed, take 4 bytes.
  switch (AInfo->TypeOrdinal) {
    case TOrdType::otSByte:
    case TOrdType::otUByte:
      return 1;
    case TOrdType::otSWord:
    case TOrdType::otUWord:
      return 2;
    case TOrdType::otSLong:
    case TOrdType::otULong:
      break;
  }
  return 4;
}

// Zero-extends to 32 bits; any size other than 1 or 2 reads 4 bytes.
uint32_t LireOrdinal(const void* AValeur, int ATaille) {
  switch (ATaille) {
    case 1: return *static_cast<const uint8_t*>(AValeur);
    case 2: return *static_cast<const uint16_t*>(AValeur);
    default: return *static_cast<const uint32_t*>(AValeur);
  }
}

// Keeps only the low bytes. Example: 0x1234 with size 1 stores 0x34.
void EcrireOrdinal(void* AValeur, int ATaille, uint32_t AOrdinal) {
  switch (ATaille) {
    case 1: *static_cast<uint8_t*>(AValeur) = uint8_t(AOrdinal); break;
    case 2: *static_cast<uint16_t*>(AValeur) = uint16_t(AOrdinal); break;
    default: *static_cast<uint32_t*>(AValeur) = AOrdinal; break;
  }
}

bool OrdinalHorsEtendue(const TypeInfoType* AInfo, uint32_t AOrdinal) {
  return AOrdinal < uint32_t(AInfo->ValeurMin) || AOrdinal > uint32_t(AInfo->ValeurMax);
}

void EtendueEnsemble(const TypeInfoType* AInfo, int64_t& AMin, int64_t& AMax) {
  // A set takes its range from its element type; without one, the type's own range is used.
  const TypeInfoType* base = AInfo->TypeElement ? AInfo->TypeElement : AInfo;
  AMin = base->ValeurMin;
  AMax = base->ValeurMax;
}

int TailleEnsemble(const TypeInfoType* AInfo) {
  int64_t min = 0, max = 0;
  EtendueEnsemble(AInfo, min, max);
  // Ranges outside 0 to 255, and empty ranges, give 0 bytes.
  if (min < 0 || max > 255 || min > max) return 0;
  // Counts the bytes from the one that holds min through the one that holds max. Example: min 3
  // and max 17 give (16 - 0) / 8 + 1 = 3; min 0 and max 255 give 32.
  return int((max / 8 * 8 - min / 8 * 8) / 8 + 1);
}

void TCustomFormatter::TypeNonGere(bool AEcriture, const TypeInfoType* AInfo) {
  const QString genre = NomGenreType(AInfo ? AInfo->Genre : TTypeKind::tkUnknown);
  // The message names the formatter's class and the kind of the type.
  throw Exception(Format(LireChaine(AEcriture ? RS_WriteTypeNonGere_SS : RS_ReadTypeNonGere_SS), NomClasse(), genre));
}

// Each kind goes to the matching typed writer. Comp and currency report 0 without writing
// anything. Other kinds, and unlisted ordinal or real subtypes, fall through to TypeNonGere, which
// throws.
int32_t TCustomFormatter::Write(const void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) TypeNonGere(true, AInfo);
  switch (AInfo->Genre) {
    case TTypeKind::tkInteger:
      switch (AInfo->TypeOrdinal) {
        case TOrdType::otSByte: return WriteShortInt(*static_cast<const int8_t*>(AValeur));
        case TOrdType::otUByte: return WriteByte(*static_cast<const uint8_t*>(AValeur));
        case TOrdType::otSWord: return WriteSmallInt(*static_cast<const int16_t*>(AValeur));
        case TOrdType::otUWord: return WriteWord(*static_cast<const uint16_t*>(AValeur));
        case TOrdType::otSLong: return WriteLongint(*static_cast<const int32_t*>(AValeur));
        case TOrdType::otULong: return WriteLongWord(*static_cast<const uint32_t*>(AValeur));
      }
      break;
    case TTypeKind::tkFloat:
      switch (AInfo->TypeReel) {
        case TFloatType::ftSingle: return WriteSingle(*static_cast<const float*>(AValeur));
        case TFloatType::ftDouble: return WriteDouble(*static_cast<const double*>(AValeur));
        case TFloatType::ftExtended: return WriteExtended(*static_cast<const long double*>(AValeur));
        case TFloatType::ftComp:
        case TFloatType::ftCurr: return 0;
      }
      break;
    case TTypeKind::tkInt64: return WriteInt64(*static_cast<const int64_t*>(AValeur));
    case TTypeKind::tkUString: return WriteString(*static_cast<const QString*>(AValeur));
    case TTypeKind::tkClassRef: return EcrireClasse(*static_cast<const TClasse*>(AValeur));
    default: break;
  }
  TypeNonGere(true, AInfo);
}

int32_t TCustomFormatter::Read(void* AValeur, const TypeInfoType* AInfo) {
  if (!AInfo) TypeNonGere(false, AInfo);
  switch (AInfo->Genre) {
    case TTypeKind::tkInteger:
      switch (AInfo->TypeOrdinal) {
        case TOrdType::otSByte: return ReadShortInt(*static_cast<int8_t*>(AValeur));
        case TOrdType::otUByte: return ReadByte(*static_cast<uint8_t*>(AValeur));
        case TOrdType::otSWord: return ReadSmallInt(*static_cast<int16_t*>(AValeur));
        case TOrdType::otUWord: return ReadWord(*static_cast<uint16_t*>(AValeur));
        case TOrdType::otSLong: return ReadLongint(*static_cast<int32_t*>(AValeur));
        case TOrdType::otULong: return ReadLongWord(*static_cast<uint32_t*>(AValeur));
      }
      break;
    case TTypeKind::tkFloat:
      switch (AInfo->TypeReel) {
        case TFloatType::ftSingle: return ReadSingle(*static_cast<float*>(AValeur));
        case TFloatType::ftDouble: return ReadDouble(*static_cast<double*>(AValeur));
        case TFloatType::ftExtended: return ReadExtended(*static_cast<long double*>(AValeur));
        case TFloatType::ftComp:
        case TFloatType::ftCurr: return 0;
      }
      break;
    case TTypeKind::tkInt64: return ReadInt64(*static_cast<int64_t*>(AValeur));
    case TTypeKind::tkUString: {
      auto* chaine = static_cast<QString*>(AValeur);
      // Unlike ReadLongint, which keeps the caller's value on failure, the string is emptied
      // before the read starts.
      chaine->clear();
      return ReadString(*chaine);
    }
    // Reading a class resolves it by name; an unknown name throws rather than giving null.
    case TTypeKind::tkClassRef: return LireClasse(*static_cast<TClasse*>(AValeur));
    default: break;
  }
  TypeNonGere(false, AInfo);
}
