#pragma once
// Formatters: typed writers and readers over one byte stream. Every serialisable thing of the
// system writes itself by calling the typed operations of IFormatter and never touches bytes.
//
// Count convention: every typed operation answers a signed 32-bit count, the number of bytes
// transferred (0 when nothing was), or -1 when a transfer came short and the formatter is not
// strict; a strict formatter raises EReadError / EWriteError instead.
//
// Serialisation formats say which part of an object a write or read covers. A format is a class
// whose one constant instance stands for the class reference: formats are compared and tested for
// ancestry through that instance (EstFormat<T>).

#include "chaines_ressources.h"
#include "exceptions.h"
#include "guid.h"
#include "interface.h"
#include "meta_info.h"
#include "objet_interfacable.h"
#include "objet_serialisable.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>

struct TypeInfoType;

// The stream under a formatter: any Qt device (QBuffer for memory, QFile, QSaveFile).
using TStream = QIODevice;

// Puts a stream back where it was when the object is destroyed, raising or not.
class TPositionGardee {
 public:
  explicit TPositionGardee(TStream* AFlux) : FFlux(AFlux), FPosition(AFlux->pos()) {}
  ~TPositionGardee() { FFlux->seek(FPosition); }
  TPositionGardee(const TPositionGardee&) = delete;
  TPositionGardee& operator=(const TPositionGardee&) = delete;

 private:
  TStream* FFlux;
  qint64 FPosition;
};

// ---------------------------------------------------------------------------------------------
// Texts

ORB_CHAINE_RESSOURCE(RS_MetaInfoIncompletes_S, "Formatter", "RS_MetaInfoIncompletes_S",
                     "Les méta-informations de nom \"%s\" sont incomplètes ou manquantes.");
ORB_CHAINE_RESSOURCE(RS_WriteTypeNonGere_SS, "Formatter", "RS_WriteTypeNonGere_SS",
                     "%s.Write () ne sait pas écrire une donnée de type %s");
ORB_CHAINE_RESSOURCE(RS_ReadTypeNonGere_SS, "Formatter", "RS_ReadTypeNonGere_SS",
                     "%s.Read () ne sait pas lire une donnée de type %s");
ORB_CHAINE_RESSOURCE(RS_TableauSansInfoType_S, "Formatter", "RS_TableauSansInfoType_S",
                     "Les éléments d'un tableau de type %s n'ont pas d'informations de type à l'exécution");
ORB_CHAINE_RESSOURCE(RS_ObjetLibereAZero_S, "Formatter", "RS_ObjetLibereAZero_S",
                     "Les objets de classe \"%s\" se libèrent d'eux-mêmes et ne peuvent être lus que comme interfaces.");
ORB_CHAINE_RESSOURCE(RS_ObjetNonCompte_S, "Formatter", "RS_ObjetNonCompte_S",
                     "Les objets de classe \"%s\" ne sont pas comptés et ne peuvent être lus que comme objets.");

// ---------------------------------------------------------------------------------------------
// Exceptions of the streams


[[noreturn]] void LeverErreurLecture();
[[noreturn]] void LeverErreurEcriture();

// ---------------------------------------------------------------------------------------------
// Text encodings of the strings

enum class TEncoding : uint8_t {
  UTF8,     // no byte-order mark
  Unicode,  // UTF-16 little-endian, no byte-order mark
  ANSI      // the system's ANSI code page (Windows-1252)
};

QByteArray EncoderTexte(TEncoding AEncoding, const QString& ATexte);
QString DecoderTexte(TEncoding AEncoding, const char* AOctets, qsizetype ATaille);

// ---------------------------------------------------------------------------------------------
// Interfaces

class IFormatter;

// Named objects and interfaces offered to the writers and readers of a base.
class IContexteSerialisation : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{665A926C-FCCC-4A68-93AB-744271BB08A1}");
  virtual TObject* GetObjet(const QString& ANom) = 0;
  virtual void SetObjet(const QString& ANom, TObject* AObjet) = 0;
  virtual TRef<IInterface> GetInterface(const QString& ANom) = 0;
  virtual void SetInterface(const QString& ANom, IInterface* AInterface) = 0;

 protected:
  ~IContexteSerialisation() = default;
};

// A serialisation format. Formats have no state: each class has one constant instance, handed
// around as TypeClasseFormatSerialisation.
class TCustomFormatSerialisation {
 public:
  virtual ~TCustomFormatSerialisation() = default;
  virtual void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const = 0;
  virtual void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const = 0;
  // The class name ("TFSComplet").
  virtual const char* NomClasse() const = 0;
  // The class descriptor of the format, under which its class meta information is declared.
  virtual TClasse ClasseFormat() const = 0;
};
extern const TDescripteurClasse ClasseTCustomFormatSerialisation;
using TypeClasseFormatSerialisation = const TCustomFormatSerialisation*;

// True when AFormat is the format F or one of its descendants (the class reference's InheritsFrom).
template <class F>
bool EstFormat(TypeClasseFormatSerialisation AFormat) {
  return dynamic_cast<const F*>(AFormat) != nullptr;
}

// The format "everything": the object writes and reads its whole content (IFSComplet, declared
// with the serialisable objects).
class TFSComplet : public TCustomFormatSerialisation {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSComplet"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSComplet;

// The simple values.
class IFormatterTypesSimples : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{19CEF9EA-8FAD-4D17-AABF-FB3AC0893777}");

  virtual int32_t WriteBoolean(bool AValeur) = 0;
  // Any non-zero byte reads as true.
  virtual int32_t ReadBoolean(bool& AValeur) = 0;
  virtual int32_t WriteChar(char16_t AValeur) = 0;
  virtual int32_t ReadChar(char16_t& AValeur) = 0;
  virtual int32_t WriteShortInt(int8_t AValeur) = 0;
  virtual int32_t ReadShortInt(int8_t& AValeur) = 0;
  virtual int32_t WriteSmallInt(int16_t AValeur) = 0;
  virtual int32_t ReadSmallInt(int16_t& AValeur) = 0;
  virtual int32_t WriteInteger(int32_t AValeur) = 0;
  virtual int32_t ReadInteger(int32_t& AValeur) = 0;
  virtual int32_t WriteInt64(int64_t AValeur) = 0;
  virtual int32_t ReadInt64(int64_t& AValeur) = 0;
  virtual int32_t WriteLongint(int32_t AValeur) = 0;
  virtual int32_t ReadLongint(int32_t& AValeur) = 0;
  virtual int32_t WriteByte(uint8_t AValeur) = 0;
  virtual int32_t ReadByte(uint8_t& AValeur) = 0;
  virtual int32_t WriteWord(uint16_t AValeur) = 0;
  virtual int32_t ReadWord(uint16_t& AValeur) = 0;
  virtual int32_t WriteCardinal(uint32_t AValeur) = 0;
  virtual int32_t ReadCardinal(uint32_t& AValeur) = 0;
  virtual int32_t WriteLongWord(uint32_t AValeur) = 0;
  virtual int32_t ReadLongWord(uint32_t& AValeur) = 0;
  virtual int32_t WriteSingle(float AValeur) = 0;
  virtual int32_t ReadSingle(float& AValeur) = 0;
  virtual int32_t WriteDouble(double AValeur) = 0;
  virtual int32_t ReadDouble(double& AValeur) = 0;
  // The 10-byte extended real (x87 80-bit layout on the wire).
  virtual int32_t WriteExtended(long double AValeur) = 0;
  virtual int32_t ReadExtended(long double& AValeur) = 0;
  virtual int32_t WriteReal(double AValeur) = 0;
  virtual int32_t ReadReal(double& AValeur) = 0;
  // A date-time value: days since 30 December 1899, the fraction being the time of day.
  virtual int32_t WriteDateTime(double AValeur) = 0;
  virtual int32_t ReadDateTime(double& AValeur) = 0;
  virtual int32_t WriteString(const QString& AValeur) = 0;
  virtual int32_t ReadString(QString& AValeur) = 0;
  virtual int32_t EcrireClasse(TClasse AClasse) = 0;
  virtual int32_t LireClasse(TClasse& AClasse) = 0;
  virtual int32_t WriteGUID(const TGUID& AValeur) = 0;
  virtual int32_t ReadGUID(TGUID& AValeur) = 0;
  virtual int32_t WriteBytes(const void* ABuffer, int32_t ANombre) = 0;
  virtual int32_t ReadBytes(void* ABuffer, int32_t ANombre) = 0;
  // A value described by its type information.
  virtual int32_t Write(const void* AValeur, const TypeInfoType* AInfo) = 0;
  virtual int32_t Read(void* AValeur, const TypeInfoType* AInfo) = 0;
  virtual int32_t DebutEcritureElement(const QString& ANom) = 0;
  virtual int32_t DebutLectureElement(const QString& ANom) = 0;
  virtual int32_t FinEcritureElement() = 0;
  virtual int32_t FinLectureElement() = 0;
  virtual TStream* GetStream() = 0;
  virtual TEncoding GetEncoding() = 0;
  virtual void SetEncoding(TEncoding AEncoding) = 0;
  virtual bool GetModeStrict() = 0;
  virtual IFormatter* SetModeStrict(bool AStrict) = 0;

 protected:
  ~IFormatterTypesSimples() = default;
};

class IFormatter : public IFormatterTypesSimples {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}");

  virtual TRef<IContexteSerialisation> GetContexte() = 0;
  virtual void SetContexte(IContexteSerialisation* AContexte) = 0;
  // Writes the object (its class name, then its content in the format); nil writes "NIL".
  virtual void EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) = 0;
  // Reads an object written by EcrireInterface; nil for "NIL". A class named on the stream must be
  // registered with a factory and, when AClasseAttendue is given, be that class or a descendant.
  // These operations answer no count: a name that could not be read raises whatever the strict flag
  // (EReadError when strict, else the meta-information message for the empty name).
  virtual TRef<IInterface> LireInterface(TypeClasseFormatSerialisation AFormat,
                                         TClasse AClasseAttendue = nullptr) = 0;
  virtual void EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) = 0;
  // As LireInterface; the caller owns the object answered (and frees it with LibererInstance).
  virtual TObject* LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) = 0;

 protected:
  ~IFormatter() = default;
};

// Adds a part's count to a running total. A failed part (-1) makes the total -1, and it stays -1:
// a later success never hides an earlier short transfer.
int32_t AjouterCompte(int32_t& ATotal, int32_t APartie);

// The object's content in the format, without its class name; nothing for a nil object.
void SerialiserObjet(TypeClasseFormatSerialisation AFormat, IInterface* AObjet, IFormatter* AFormatter);
void DeserialiserObjet(TypeClasseFormatSerialisation AFormat, IInterface* AObjet, IFormatter* AFormatter);

// Receives one text at each module start and end; does nothing.
void TracerModule(const QString& ATexte);

// ---------------------------------------------------------------------------------------------
// The formatter base

// The simple values a concrete formatter writes and reads in its own way (the aliases, classes,
// bytes and elements have their own rules), declared in its class body.
#define ORB_FORMATTER_VALEURS_SIMPLES \
  int32_t WriteBoolean(bool AValeur) override;          \
  int32_t ReadBoolean(bool& AValeur) override;          \
  int32_t WriteChar(char16_t AValeur) override;         \
  int32_t ReadChar(char16_t& AValeur) override;         \
  int32_t WriteShortInt(int8_t AValeur) override;       \
  int32_t ReadShortInt(int8_t& AValeur) override;       \
  int32_t WriteSmallInt(int16_t AValeur) override;      \
  int32_t ReadSmallInt(int16_t& AValeur) override;      \
  int32_t WriteInteger(int32_t AValeur) override;       \
  int32_t ReadInteger(int32_t& AValeur) override;       \
  int32_t WriteInt64(int64_t AValeur) override;         \
  int32_t ReadInt64(int64_t& AValeur) override;         \
  int32_t WriteByte(uint8_t AValeur) override;          \
  int32_t ReadByte(uint8_t& AValeur) override;          \
  int32_t WriteWord(uint16_t AValeur) override;         \
  int32_t ReadWord(uint16_t& AValeur) override;         \
  int32_t WriteCardinal(uint32_t AValeur) override;     \
  int32_t ReadCardinal(uint32_t& AValeur) override;     \
  int32_t WriteSingle(float AValeur) override;          \
  int32_t ReadSingle(float& AValeur) override;          \
  int32_t WriteDouble(double AValeur) override;         \
  int32_t ReadDouble(double& AValeur) override;         \
  int32_t WriteExtended(long double AValeur) override;  \
  int32_t ReadExtended(long double& AValeur) override;  \
  int32_t WriteDateTime(double AValeur) override;       \
  int32_t ReadDateTime(double& AValeur) override;       \
  int32_t WriteString(const QString& AValeur) override; \
  int32_t ReadString(QString& AValeur) override;        \
  int32_t WriteGUID(const TGUID& AValeur) override;     \
  int32_t ReadGUID(TGUID& AValeur) override;

// IFormatter is a virtual base, so that interfaces deriving from it (IBinaryFormatter) share the
// one implementation the formatter classes give.
class TCustomFormatter : public TObjetInterfacable, public virtual IFormatter {
  ORB_INTERFACES(TObjetInterfacable, IFormatterTypesSimples, IFormatter)

 public:
  // Deepest nesting of objects (and of elements) a reader accepts from a stream.
  static constexpr int32_t ProfondeurLectureMaximale = 128;

  // A nil stream: the formatter writes into its own memory stream, which it owns whatever
  // AProprietaireFlux says. The formatter is not freed at zero: its creator frees it (Liberer).
  TCustomFormatter(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                   IInterface* AConteneur = nullptr);

  // The class name, as the messages show it.
  virtual QString NomClasse() const { return QStringLiteral("TCustomFormatter"); }
  // This formatter as IFormatter (unambiguous for every descendant).
  IFormatter* CommeFormatter() { return this; }

  TStream* GetStream() override;
  TEncoding GetEncoding() override { return FEncoding; }
  void SetEncoding(TEncoding AEncoding) override { FEncoding = AEncoding; }
  bool GetModeStrict() override { return FStrict; }
  IFormatter* SetModeStrict(bool AStrict) override;
  TRef<IContexteSerialisation> GetContexte() override { return FContexte; }
  void SetContexte(IContexteSerialisation* AContexte) override { FContexte = AContexte; }

  int32_t WriteLongint(int32_t AValeur) override { return WriteInteger(AValeur); }
  int32_t ReadLongint(int32_t& AValeur) override;
  int32_t WriteLongWord(uint32_t AValeur) override { return WriteCardinal(AValeur); }
  int32_t ReadLongWord(uint32_t& AValeur) override;
  int32_t WriteReal(double AValeur) override { return WriteDouble(AValeur); }
  int32_t ReadReal(double& AValeur) override;

  virtual int32_t EcrireMetaInfo(IMetaInfo* AMetaInfo);
  // Reads a name and answers its meta information (nil for "NIL"); raises for an unknown name.
  virtual TRef<IMetaInfo> LireMetaInfo(int32_t& ACompte);
  virtual int32_t ValeurFormatA() { return 0; }
  virtual int32_t ValeurFormatB() { return 0; }

  int32_t EcrireClasse(TClasse AClasse) override;
  int32_t LireClasse(TClasse& AClasse) override;
  int32_t Write(const void* AValeur, const TypeInfoType* AInfo) override;
  int32_t Read(void* AValeur, const TypeInfoType* AInfo) override;
  int32_t WriteBytes(const void* ABuffer, int32_t ANombre) override;
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override;

  void EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) override;
  TRef<IInterface> LireInterface(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override;
  void EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) override;
  TObject* LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override;

 protected:
  ~TCustomFormatter() override;

  // A short transfer: raises in strict mode, else answers -1.
  int32_t EchecLecture();
  int32_t EchecEcriture();
  // Raises the "cannot write/read this kind" messages.
  [[noreturn]] void TypeNonGere(bool AEcriture, const TypeInfoType* AInfo);

  TStream* Flux() const { return FFlux; }

 private:
  // Reads an object's name, creates it and reads its content: the shared part of LireInterface and
  // LireObjet. Answers the new object's IInterface (nil for "NIL").
  TRef<IInterface> LireObjetInterne(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue,
                                    bool APourInterface, TObject** AObjet);

  bool FProprietaireFlux;
  bool FStrict;
  TStream* FFlux;
  TEncoding FEncoding;
  TRef<IContexteSerialisation> FContexte;
  int32_t FProfondeurObjets = 0;
  // The factory found for the last meta information read (a stream of objects repeats a few
  // classes). Only a factory found is kept: a class's factories are added, never removed, so the
  // one found stays the one a new look-up would find.
  struct TCreation {
    TRef<IMetaInfo> Lue;
    TClasse Attendue = nullptr;
    bool PourInterface = false;
    TRef<IInstanciateurObjetSerialisable> Serialisable;
    TRef<IInstanciateur> Fabrique;
  };
  TCreation FCreation;
};
