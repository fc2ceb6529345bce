#pragma once
// Structured debug traces for developers: text sinks (memory, streams, the debugger output, a memo,
// a dialog, two at once), a chaining line logger with line prefixes, and an indenting,
// tag-filtering debug logger that keeps everything it writes in memory and can echo it to another
// sink. One global debug logger (YAML style, silent) exists for the whole run; a null logger
// swallows whatever a filtered call chains. One thread per logger.

#include "format.h"
#include "interface.h"
#include "objet_interfacable.h"

#include <QBuffer>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QPlainTextEdit;

// The debugger output: a line goes to the standard error while a debugger traces the process.
// Tests replace the destination; an empty function restores the default.
using TypeSortieDebogueur = std::function<void(const QString& ATexte)>;
void DefinirSortieDebogueur(TypeSortieDebogueur ASortie);
void EnvoyerSortieDebogueur(const QString& ATexte);

// --- Sinks ---------------------------------------------------------------------------------------

class TTextStorage {
 public:
  TTextStorage() = default;
  TTextStorage(const TTextStorage&) = delete;
  TTextStorage& operator=(const TTextStorage&) = delete;
  virtual ~TTextStorage() = default;
  virtual void clear() = 0;
  virtual void ad(const QString& AText) = 0;
  virtual void ad_() = 0;
  virtual void adln() = 0;
};

class TNilStorage : public TTextStorage {
 public:
  void clear() override {}
  void ad(const QString&) override {}
  void ad_() override {}
  void adln() override {}
};

class TStringStorage : public TTextStorage {
 public:
  void clear() override { fBuffer.clear(); }
  void ad(const QString& AText) override { fBuffer += AText; }
  void ad_() override { fBuffer += QLatin1Char(' '); }
  void adln() override { fBuffer += QStringLiteral("\r\n"); }
  QString GetAsString() const { return fBuffer; }

 protected:
  QString fBuffer;
};

// Line-buffered: each ended line goes whole, without its end, to flush.
class TStringBuffer : public TStringStorage {
 public:
  void adln() override;
  virtual void flush(const QString& ALine) = 0;

 protected:
  // Flushes what stands in the buffer; each concrete sink calls it from its destructor.
  void ViderTamponFinal();
};

class TDebugStorage : public TStringBuffer {
 public:
  ~TDebugStorage() override { ViderTamponFinal(); }
  void flush(const QString& ALine) override { EnvoyerSortieDebogueur(ALine); }
};

class TMemoStorage : public TStringBuffer {
 public:
  explicit TMemoStorage(QPlainTextEdit* AMemo) : FMemo(AMemo) {}
  ~TMemoStorage() override { ViderTamponFinal(); }
  void flush(const QString& ALine) override;

 private:
  QPlainTextEdit* FMemo;
};

class TDialogStorage : public TStringBuffer {
 public:
  ~TDialogStorage() override { ViderTamponFinal(); }
  void flush(const QString& ALine) override;
};

class TUTF8StreamStorage : public TTextStorage {
 public:
  explicit TUTF8StreamStorage(QIODevice* AStream) : FStream(AStream) {}
  void clear() override;
  void ad(const QString& AText) override;
  void ad_() override { FStream->write(" ", 1); }
  void adln() override { FStream->write("\r\n", 2); }

 protected:
  QIODevice* FStream;
};

class TMemStreamStorage : public TUTF8StreamStorage {
 public:
  explicit TMemStreamStorage(QBuffer* AStream) : TUTF8StreamStorage(AStream) {}
};

class TDualStorage : public TTextStorage {
 public:
  TDualStorage(TTextStorage* AStorage1, TTextStorage* AStorage2) : FStorage1(AStorage1), FStorage2(AStorage2) {}
  void clear() override;
  void ad(const QString& AText) override;
  void ad_() override;
  void adln() override;

 protected:
  TTextStorage* FStorage1;
  TTextStorage* FStorage2;
};

// Everything in memory, and an echo sink that can be switched.
class TDbgStorage : public TDualStorage {
 public:
  TDbgStorage();
  ~TDbgStorage() override;
  void adln() override;
  // Replaces the echo sink (the old one is freed).
  void SetEcho(std::unique_ptr<TTextStorage> AEcho);
  void SetLineEnd(const QString& AValeur) { FLineEnd = AValeur; }
  QByteArray Contenu() const { return FMemStream.data(); }

 private:
  QBuffer FMemStream;
  std::unique_ptr<TMemStreamStorage> FMem;
  std::unique_ptr<TTextStorage> FEcho;
  QString FLineEnd;
};

// --- Loggers -------------------------------------------------------------------------------------

class TLogger {
 public:
  // Takes ownership of the sink.
  explicit TLogger(TTextStorage* AStorage);
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;
  virtual ~TLogger();

  virtual TLogger& Clear();
  TLogger& ad(const QString& AValeur);
  TLogger& ad(const char* AValeur) { return ad(QString::fromUtf8(AValeur)); }
  TLogger& ad(double AValeur);
  TLogger& ad(uint16_t AValeur) { return ad(QString::number(AValeur)); }
  TLogger& ad(int32_t AValeur) { return ad(QString::number(AValeur)); }
  TLogger& ad(uint32_t AValeur) { return ad(QString::number(AValeur)); }
  TLogger& ad(bool AValeur) { return ad(QString::fromLatin1(AValeur ? "true" : "false")); }
  TLogger& ad_();
  template <class T>
  TLogger& ad_(const T& AValeur) {
    ad(AValeur);
    return ad_();
  }
  TLogger& adln();
  template <class T>
  TLogger& adln(const T& AValeur) {
    ad(AValeur);
    return adln();
  }
  template <class... A>
  TLogger& adfln(const QString& AFormat, const A&... AArguments) {
    ad(Format(AFormat, AArguments...));
    return adln();
  }
  void PushPrefixe(const QString& APrefixe);
  void PopPrefixe();

 protected:
  void EcrirePrefixes();
  bool FPrefixWritten = false;
  std::unique_ptr<TTextStorage> FStorage;
  QStringList FPrefixes;
};

// The logger that writes nothing: one instance for the process.
class TNilLogger : public TLogger {
 public:
  static TNilLogger& Instance();

 private:
  TNilLogger();
};

class TBaseDbgLogger : public TLogger {
 public:
  TBaseDbgLogger();
  // Saves everything written so far; never raises (a failure goes to the debugger output).
  void Dump(const QString& aFileName);
  void Silent();
  void ToDebugString();
  void ToDialog();
  void ToMemo(QPlainTextEdit* aMemo);
  QByteArray Contenu() const { return FDbgStorage->Contenu(); }

 protected:
  TDbgStorage* FDbgStorage;  // the logger's sink
};

class IIndentInterface : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6A1F0C52-3E8B-4D6F-9C27-5B4E0D81A3C9}");

 protected:
  ~IIndentInterface() = default;
};

enum TypeIndentStyle { indArrow, indXML, indYAML };

class TDbgIndenter : public TBaseDbgLogger {
 public:
  TDbgIndenter() = default;
  // The blocks still held elsewhere close nothing once the logger is gone.
  ~TDbgIndenter() override;
  void IndentArrow() { FIndentStyle = indArrow; }
  void IndentXML() { FIndentStyle = indXML; }
  void IndentYAML() { FIndentStyle = indYAML; }
  TypeIndentStyle Style() const { return FIndentStyle; }
  // Opens a block; releasing the last reference to the answer closes the innermost block.
  TRef<IIndentInterface> push(const QString& aStr);
  TLogger& log(const QString& aStr);
  TLogger& logln(const QString& aStr);
  TLogger& log_(const QString& aStr);
  // Closes the innermost block (nothing when none is open).
  void pop();

 protected:
  QString FIndentStr;
  QStringList FBlockNames;
  TypeIndentStyle FIndentStyle = indArrow;

 private:
  // Seen by the blocks it opened: empty once the logger is destroyed.
  std::shared_ptr<TDbgIndenter*> FPresence = std::make_shared<TDbgIndenter*>(this);
};

class TDbgTagLogger : public TDbgIndenter {
 public:
  void Tag(const void* AObjet) { FTaggedObjects[AObjet] = true; }
  void Untag(const void* AObjet) { FTaggedObjects.erase(AObjet); }
  void ClearTags() { FTaggedObjects.clear(); }
  bool isTagged(const void* AObjet) const { return FTaggedObjects.count(AObjet) != 0; }
  bool isNotTagged(const void* AObjet) const { return !isTagged(AObjet); }
  using TDbgIndenter::log;
  using TDbgIndenter::log_;
  using TDbgIndenter::logln;
  using TDbgIndenter::push;
  TRef<IIndentInterface> push(const void* AObjet, const QString& aStr);
  TLogger& log(const void* AObjet, const QString& aStr);
  TLogger& logln(const void* AObjet, const QString& aStr);
  TLogger& log_(const void* AObjet, const QString& aStr);

 private:
  std::map<const void*, bool> FTaggedObjects;
};

class TDebugLogger : public TDbgTagLogger {};

// The process's debug logger (YAML style, silent), made on first use and freed at the end.
TDebugLogger& DebugLogger();
