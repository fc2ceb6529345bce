#pragma once
// The binary formatter: the byte format in which the whole system stores and exchanges data. Each
// typed value is written in its natural width, little-endian, with no type tag and no name; strings
// carry a 32-bit byte count; objects are their class name followed by their content.
//
// TBinaryFormatterWithSize is the self-describing variant: every fixed-size value is preceded by
// its own 32-bit length and every element is one length-prefixed block, so a reader can detect and
// skip a value of another width, and leave an element before its end.

#include "formatteur.h"

#include <QBuffer>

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
// the sign and the 15-bit exponent (bias 16383), little-endian. Encoded field by field.
void EncoderExtended(long double AValeur, uint8_t AOctets[10]);
long double DecoderExtended(const uint8_t AOctets[10]);

class TBinaryFormatter : public TCustomFormatter, public IBinaryFormatter {
  ORB_INTERFACES(TCustomFormatter, IBinaryFormatter)

 public:
  explicit TBinaryFormatter(TEncoding AEncoding = TEncoding::UTF8, bool AStrict = true, TStream* AFlux = nullptr,
                            bool AProprietaireFlux = false, IInterface* AConteneur = nullptr);

  QString NomClasse() const override { return QStringLiteral("TBinaryFormatter"); }

  int32_t WriteBoolean(bool AValeur) override;
  int32_t ReadBoolean(bool& AValeur) override;
  int32_t WriteChar(char16_t AValeur) override;
  int32_t ReadChar(char16_t& AValeur) override;
  int32_t WriteShortInt(int8_t AValeur) override;
  int32_t ReadShortInt(int8_t& AValeur) override;
  int32_t WriteSmallInt(int16_t AValeur) override;
  int32_t ReadSmallInt(int16_t& AValeur) override;
  int32_t WriteInteger(int32_t AValeur) override;
  int32_t ReadInteger(int32_t& AValeur) override;
  int32_t WriteInt64(int64_t AValeur) override;
  int32_t ReadInt64(int64_t& AValeur) override;
  int32_t WriteByte(uint8_t AValeur) override;
  int32_t ReadByte(uint8_t& AValeur) override;
  int32_t WriteWord(uint16_t AValeur) override;
  int32_t ReadWord(uint16_t& AValeur) override;
  int32_t WriteCardinal(uint32_t AValeur) override;
  int32_t ReadCardinal(uint32_t& AValeur) override;
  int32_t WriteSingle(float AValeur) override;
  int32_t ReadSingle(float& AValeur) override;
  int32_t WriteDouble(double AValeur) override;
  int32_t ReadDouble(double& AValeur) override;
  int32_t WriteExtended(long double AValeur) override;
  int32_t ReadExtended(long double& AValeur) override;
  int32_t WriteDateTime(double AValeur) override;
  int32_t ReadDateTime(double& AValeur) override;
  int32_t WriteString(const QString& AValeur) override;
  int32_t ReadString(QString& AValeur) override;
  int32_t WriteGUID(const TGUID& AValeur) override;
  int32_t ReadGUID(TGUID& AValeur) override;
  int32_t WriteBytes(const void* ABuffer, int32_t ANombre) override;
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override;
  int32_t Write(const void* AValeur, const TypeInfoType* AInfo) override;
  int32_t Read(void* AValeur, const TypeInfoType* AInfo) override;
  int32_t DebutEcritureElement(const QString& ANom) override;
  int32_t DebutLectureElement(const QString& ANom) override;
  int32_t FinEcritureElement() override;
  int32_t FinLectureElement() override;

  int32_t EcrireFlux(TStream* AFlux) override;
  int32_t LireFlux(TStream* AFlux) override;

  // The bytes, through the current stream (GetStream).
  virtual int32_t EcrireBrut(const void* ABuffer, int32_t ANombre);
  virtual int32_t LireBrut(void* ABuffer, int32_t ANombre);

 protected:
  ~TBinaryFormatter() override = default;

  // Bytes left to read in the current stream.
  qint64 OctetsRestants();
  // Reads a 32-bit count written before a block; -1 on a short read.
  int32_t LireCompte(int32_t& ACompte);
};

class TBinaryFormatterWithSize : public TBinaryFormatter {
 public:
  explicit TBinaryFormatterWithSize(TEncoding AEncoding = TEncoding::UTF8, bool AStrict = true,
                                    TStream* AFlux = nullptr, bool AProprietaireFlux = false,
                                    IInterface* AConteneur = nullptr);

  QString NomClasse() const override { return QStringLiteral("TBinaryFormatterWithSize"); }

  // The buffer of the innermost open element, else the formatter's stream.
  TStream* GetStream() override;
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

 private:
  // The buffer of a depth, created or emptied.
  QBuffer* TamponVide(int32_t AProfondeur);

  std::vector<std::unique_ptr<QBuffer>> FTampons;
  int32_t FProfondeur = 0;
};
