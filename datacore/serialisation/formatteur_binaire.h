#pragma once
// The binary formatter: the byte format in which the whole system stores and exchanges data. Each
// typed value is written in its natural width, little-endian, with no type tag and no name; strings
// carry a 32-bit byte count; objects are their class name followed by their content.
//
// TBinaryFormatterWithSize is the self-describing variant: every fixed-size value is preceded by
// its own 32-bit length and every element is one length-prefixed block, so a reader can detect and
// skip a value of another width, and leave an element before its end.
//
// Memory streams: when the current stream is an open QBuffer (not in text mode, no read
// transaction), the bytes are copied straight to and from its byte array, and the buffer's
// position is set once, when the outermost operation returns (or raises) — for an object, once
// for the whole object rather than once per value. In between, the buffer's own position lags
// behind: code that needs the stream in the middle of an operation (an object's Serialiser) asks
// GetStream(), which sets it first, and the formatter takes the stream up again where that code
// left it. So, while an operation runs, the stream belongs to it: another formatter over the same
// stream is used between two operations of this one, or after a GetStream(). The buffer's
// bytesWritten and readyRead signals are not emitted for those bytes. While an operation writes,
// the byte array is grown ahead of the bytes written, and cut back to the stream's size when the
// operation ends or hands the stream out. Any other stream is used through its device operations.
//
// A lot (TBinaryFormatter::TLot) holds one operation open across many calls, so that a long run of
// values (the articles of a table) looks at the stream once and sets its position once, when the
// lot ends. While it lives the stream belongs to the formatter as during one operation: code that
// uses the stream in between asks GetStream() first. Fixed-size values, byte blocks and strings go
// straight to and from the memory for this very class and for a descendant that says it reads
// and writes them as this class does (ValeursDirectes).

#include "formatteur.h"

#include <QBuffer>
#include <QtEndian>

#include <limits>
#include <memory>
#include <vector>

class IBinaryFormatter : public virtual IFormatter {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{8108BB82-8C3D-43F2-9B13-B5E18CE1B96A}");
  // WriteBytes and ReadBytes come with IFormatterTypesSimples.
  // The stream's size as 32 bits, then its whole content from its start.
  virtual int32_t EcrireFlux(TStream* AFlux) = 0;
  // A 32-bit count, then that many bytes written to AFlux at its position.
  virtual int32_t LireFlux(TStream* AFlux) = 0;

 protected:
  ~IBinaryFormatter() = default;
};

// The 10 bytes of an x87 80-bit extended real: the 64-bit significand (explicit integer bit), then
// the sign and the 15-bit exponent (bias 16383), little-endian. Where the compiler's long double is
// that format (x86), the 10 bytes are the value's own and travel unchanged both ways: NaN payloads,
// signalling NaNs and the encodings the x87 unit no longer produces included. Elsewhere they are
// encoded field by field from the value, and a NaN reads back as the quiet NaN.
constexpr bool ExtendedNatif = std::numeric_limits<long double>::digits == 64 &&
                               std::numeric_limits<long double>::max_exponent == 16384;
void EncoderExtended(long double AValeur, uint8_t AOctets[10]);
long double DecoderExtended(const uint8_t AOctets[10]);
// Stores the value of the 10 bytes into AValeur (on x86, the bytes themselves).
void DecoderExtended(const uint8_t AOctets[10], long double& AValeur);
// The field-by-field codec used where long double has another format.
void EncoderExtendedParChamps(long double AValeur, uint8_t AOctets[10]);
long double DecoderExtendedParChamps(const uint8_t AOctets[10]);

class TBinaryFormatter : public TCustomFormatter, public IBinaryFormatter {
  ORB_INTERFACES(TCustomFormatter, IBinaryFormatter)

 public:
  explicit TBinaryFormatter(TEncoding AEncoding = TEncoding::UTF8, bool AStrict = true, TStream* AFlux = nullptr,
                            bool AProprietaireFlux = false, IInterface* AConteneur = nullptr);

  QString NomClasse() const override { return QStringLiteral("TBinaryFormatter"); }

  ORB_FORMATTER_VALEURS_SIMPLES
  int32_t WriteBytes(const void* ABuffer, int32_t ANombre) override;
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override;
  int32_t Write(const void* AValeur, const TypeInfoType* AInfo) override;
  int32_t Read(void* AValeur, const TypeInfoType* AInfo) override;
  int32_t DebutEcritureElement(const QString& ANom) override;
  int32_t DebutLectureElement(const QString& ANom) override;
  int32_t FinEcritureElement() override;
  int32_t FinLectureElement() override;

  // The current stream, its position set to where the formatter is.
  TStream* GetStream() override;
  int32_t EcrireMetaInfo(IMetaInfo* AMetaInfo) override;
  TRef<IMetaInfo> LireMetaInfo(int32_t& ACompte) override;
  int32_t EcrireClasse(TClasse AClasse) override;
  int32_t LireClasse(TClasse& AClasse) override;
  void EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) override;
  TRef<IInterface> LireInterface(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override;
  void EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) override;
  TObject* LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override;

  int32_t EcrireFlux(TStream* AFlux) override;
  int32_t LireFlux(TStream* AFlux) override;

  // The bytes, through the current stream.
  virtual int32_t EcrireBrut(const void* ABuffer, int32_t ANombre);
  virtual int32_t LireBrut(void* ABuffer, int32_t ANombre);

  // One operation held open while the object lives, over a binary formatter (over any other
  // formatter, or nil, it does nothing); the formatter outlives it. Lots nest, within each other
  // and within operations.
  class TLot {
   public:
    explicit TLot(IFormatter* AFormatter);
    ~TLot();
    TLot(const TLot&) = delete;
    TLot& operator=(const TLot&) = delete;

   private:
    TBinaryFormatter* FFormatter;
  };

 protected:
  ~TBinaryFormatter() override = default;

  // The stream the values go to and come from (the length-prefixed variant redirects it into its
  // elements). Unlike GetStream, it does not set the stream's position.
  virtual TStream* FluxCourant() { return TCustomFormatter::GetStream(); }

  // True when this object reads and writes the simple values, byte blocks and strings exactly as
  // this class does: none of their operations (Read*, Write*, LireBrut, EcrireBrut, Read, Write)
  // nor FluxCourant is overridden by its class. They then go straight to and from the memory of
  // the stream. A descendant that keeps them answers true for its own class only (a class below it
  // may override them).
  virtual bool ValeursDirectes() const;

  // Holds the current stream's memory for the duration of an operation (see the top of this
  // file); the outermost one sets the stream's position when it ends, raising or not.
  class TOperation {
   public:
    explicit TOperation(TBinaryFormatter* AFormatter) : FFormatter(AFormatter) { ++FFormatter->FOperations; }
    ~TOperation() {
      if (--FFormatter->FOperations == 0) FFormatter->Delier();
    }
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

   private:
    TBinaryFormatter* FFormatter;
  };

  // Sets the stream's position to the formatter's and lets the memory go: called before the current
  // stream changes.
  void Delier();
  // Bytes left to read in the current stream.
  qint64 OctetsRestants();
  // Moves the reading position ANombre bytes on.
  void Avancer(qint64 ANombre);
  // Reads a 32-bit count written before a block; -1 on a short read.
  int32_t LireCompte(int32_t& ACompte);

 private:
  // The memory of the current stream, while an operation runs. While writing, the byte array is
  // grown ahead of the bytes written (Taille is the stream's size); it is cut back to Taille before
  // anything else sees the buffer (Publier).
  struct TMemoire {
    bool Examine = false;           // the current stream was looked at in this operation
    QBuffer* Tampon = nullptr;      // nil: the stream is used through its device operations
    QByteArray* Octets = nullptr;   // the buffer's bytes
    const char* Lu = nullptr;       // their data, for reading
    char* Ecrit = nullptr;          // their data, for writing, once made room in (else nil)
    qint64 Taille = 0;              // the stream's size
    qint64 Reserve = 0;             // the byte array's size while Ecrit is set
    qint64 Position = 0;            // the formatter's position in them
    qint64 PositionFlux = 0;        // the buffer's own position, as last set or seen
    bool Lecture = false;
    bool Ecriture = false;
    // The values are read and written as this class does (ValeursDirectes): fixed-size values,
    // byte blocks and strings go straight to and from the memory.
    bool Direct = false;
  };

  // The bytes of the current stream when they can be used directly, else nil.
  QByteArray* Memoire() {
    if (!FMemoire.Examine) Examiner();
    // Moved by its device operations since: the formatter follows.
    if (FMemoire.Tampon && FMemoire.Tampon->pos() != FMemoire.PositionFlux) Rattraper();
    return FMemoire.Octets;
  }
  void Examiner();
  // Cuts the byte array back to the stream's size (the room made ahead goes).
  void Rogner();
  // Cuts the byte array back to the stream's size and sets the buffer's position to the formatter's.
  void Publier();
  // The formatter's position and view of the bytes follow the buffer's (moved by its device operations).
  void Suivre();
  // The buffer was used through its device in the middle of an operation: cut back, then followed.
  void Rattraper();
  // The current stream for its device operations: its position set first.
  TStream* Appareil();
  // Room for ANombre bytes at the formatter's position (the memory is writable): the byte array
  // grown ahead as needed. Answers where to write; the caller then moves the position on (Ecrit).
  char* Place(qint64 ANombre);
  void Ecrit(qint64 ANombre) {
    FMemoire.Position += ANombre;
    if (FMemoire.Position > FMemoire.Taille) FMemoire.Taille = FMemoire.Position;
  }
  // Copies ANombre bytes of the memory from the formatter's position (they are there) to ABuffer,
  // and moves the position on.
  void CopierDeMemoire(void* ABuffer, int32_t ANombre);
  // Copies the bytes at the formatter's position in the memory, growing it as needed.
  void EcrireEnMemoire(const char* ABuffer, qint64 ANombre);
  // Writes the bytes to the current stream; answers the number written.
  qint64 EcrireOctets(const char* ABuffer, qint64 ANombre);

  // A fixed-size value, little-endian: straight into the memory when there is room, else through
  // WriteBytes (which a descendant may frame).
  template <class T>
  int32_t EcrireFixe(T AValeur) {
    if (FMemoire.Direct && FMemoire.Ecrit && FMemoire.Position + qint64(sizeof(T)) <= FMemoire.Reserve) {
      qToLittleEndian(AValeur, FMemoire.Ecrit + FMemoire.Position);
      Ecrit(qint64(sizeof(T)));
      return int32_t(sizeof(T));
    }
    uint8_t octets[sizeof(T)];
    qToLittleEndian(AValeur, octets);
    return WriteBytes(octets, int32_t(sizeof(T)));
  }
  template <class T>
  int32_t LireFixe(T& AValeur) {
    if (FMemoire.Direct && FMemoire.Lecture && qint64(sizeof(T)) <= FMemoire.Taille - FMemoire.Position) {
      AValeur = qFromLittleEndian<T>(FMemoire.Lu + FMemoire.Position);
      FMemoire.Position += qint64(sizeof(T));
      return int32_t(sizeof(T));
    }
    uint8_t octets[sizeof(T)];
    const int32_t r = ReadBytes(octets, int32_t(sizeof(T)));
    if (r >= 0) AValeur = qFromLittleEndian<T>(octets);
    return r;
  }
  // The simple kinds of Write and Read, for direct values (else nothing is done): true when done.
  bool EcrireSimple(const void* AValeur, const TypeInfoType* AInfo, int32_t& ACompte);
  bool LireSimple(void* AValeur, const TypeInfoType* AInfo, int32_t& ACompte);

  TMemoire FMemoire;
  int32_t FOperations = 0;
  // The last class name read, bytes and text: a stream of objects repeats a few names.
  bool FLectureNom = false;
  bool FNomLuEnMemoire = false;
  QByteArray FDernierNomOctets;
  QString FDernierNom;
  TEncoding FDernierNomEncodage = TEncoding::UTF8;
  // The meta information of the last name read, by its bytes, while the registry's names are those
  // of Generation.
  struct TNomLu {
    QByteArray Octets;
    TRef<IMetaInfo> Meta;
    TEncoding Encodage = TEncoding::UTF8;
    uint64_t Generation = 0;
  };
  TNomLu FNomLu;
  // The bytes (count and name) of the last meta information written.
  struct TNomEcrit {
    TRef<IMetaInfo> Meta;
    TEncoding Encodage = TEncoding::UTF8;
    QByteArray Octets;
  };
  TNomEcrit FNomEcrit;
};

class TBinaryFormatterWithSize : public TBinaryFormatter {
 public:
  explicit TBinaryFormatterWithSize(TEncoding AEncoding = TEncoding::UTF8, bool AStrict = true,
                                    TStream* AFlux = nullptr, bool AProprietaireFlux = false,
                                    IInterface* AConteneur = nullptr);

  QString NomClasse() const override { return QStringLiteral("TBinaryFormatterWithSize"); }

  int32_t ValeurFormatA() override { return 4; }

  // A 32-bit length, then the bytes. On reading, a stored length other than the one asked is a
  // read error (strict) or is skipped, answering -1.
  int32_t WriteBytes(const void* ABuffer, int32_t ANombre) override;
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override;

  int32_t DebutEcritureElement(const QString& ANom) override;
  int32_t DebutLectureElement(const QString& ANom) override;
  int32_t FinEcritureElement() override;
  int32_t FinLectureElement() override;

  int32_t Profondeur() const { return FProfondeur; }

 protected:
  ~TBinaryFormatterWithSize() override = default;

  // The buffer of the innermost open element, else the formatter's stream.
  TStream* FluxCourant() override;

 private:
  // The buffer of a depth, created or emptied.
  QBuffer* TamponVide(int32_t AProfondeur);

  std::vector<std::unique_ptr<QBuffer>> FTampons;
  int32_t FProfondeur = 0;
};
