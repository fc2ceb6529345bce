#pragma once
// Developer traces of objects that describe themselves: TCustomTraceur writes indented lines,
// optionally numbered and dated, to a file or to memory; TCustomTracable is the base of the
// objects that trace their declaration and values through one. Tracing never raises, and a line
// reaches a file whole or not at all (a full disk loses the line, never half of it).

#include "format.h"
#include "objet.h"
#include "objet_interfacable.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <initializer_list>

class TCustomTraceur;

// Called after each written line with the tracer and the line (without a byte-order mark).
using TTraceChangeEvent = std::function<void(TCustomTraceur* ATraceur, const QString& ALigne)>;

class TCustomTraceur : public TObject {
 public:
  // Over the file ANomFichier: an existing file is opened at its end, a missing one created; the
  // file is kept open, and other writers are kept out, until the tracer is freed. With an empty
  // name, or when the file cannot be opened, the tracer writes to memory.
  explicit TCustomTraceur(const QString& ANomFichier = QString());
  ~TCustomTraceur() override;
  TCustomTraceur(const TCustomTraceur&) = delete;
  TCustomTraceur& operator=(const TCustomTraceur&) = delete;

  bool Actif() const { return FActif; }
  void SetActif(bool AValeur) { FActif = AValeur; }
  int Indentation() const { return FIndentation; }
  void SetIndentation(int AValeur) { FIndentation = AValeur < 0 ? 0 : AValeur; }
  int TailleIndent() const { return FTailleIndent; }
  void SetTailleIndent(int AValeur) { FTailleIndent = AValeur < 1 ? 1 : (AValeur > 8 ? 8 : AValeur); }
  // The destination (a file or a memory buffer), owned by the tracer.
  QIODevice* Stream() const { return FStream; }
  int LigneCourante() const { return FLigneCourante; }
  bool AvecNumerosDeLigne() const { return FAvecNumerosDeLigne; }
  void SetAvecNumerosDeLigne(bool AValeur) { FAvecNumerosDeLigne = AValeur; }
  bool AvecDateEtHeure() const { return FAvecDateEtHeure; }
  void SetAvecDateEtHeure(bool AValeur) { FAvecDateEtHeure = AValeur; }
  const TTraceChangeEvent& OnTraceChangeEvent() const { return FOnTraceChangeEvent; }
  void SetOnTraceChangeEvent(TTraceChangeEvent AEvenement) { FOnTraceChangeEvent = std::move(AEvenement); }

  // Each answers the exact text it wrote, empty when nothing was written.
  // Traces ANomParagraphe alone (the type is not written).
  virtual QString TracerDebutParagraphe(const QString& ATypeParagraphe, const QString& ANomParagraphe);
  // One line: nothing when inactive or for an empty text. A line that cannot be written is lost
  // (nothing answered, the line counter and the event left as they were).
  virtual QString TracerChaine(const QString& AChaine);
  // The formatted text, then as above; a format that does not fit its arguments loses the line.
  virtual QString TracerChaine(const QString& AFormat, std::initializer_list<TVarRec> AArguments);
  // Writes nothing.
  virtual QString TracerFinParagraphe(const QString& ATypeParagraphe);
  // ANomAttribut + " = " + AValeur.
  virtual QString TracerAttribut(const QString& ANomAttribut, const QString& AValeur);

  // The same through a tracer that may be nil (nothing then).
  static QString TracerDebutParagraphe(TCustomTraceur* ATraceur, const QString& ATypeParagraphe,
                                       const QString& ANomParagraphe);
  static QString TracerChaine(TCustomTraceur* ATraceur, const QString& AChaine);
  static QString TracerChaine(TCustomTraceur* ATraceur, const QString& AFormat, std::initializer_list<TVarRec> AArguments);
  static QString TracerFinParagraphe(TCustomTraceur* ATraceur, const QString& ATypeParagraphe);
  static QString TracerAttribut(TCustomTraceur* ATraceur, const QString& ANomAttribut, const QString& AValeur);

  // Empties the destination.
  void Effacer();

 private:
  bool FActif = true;
  int FIndentation = 0;
  int FTailleIndent = 2;
  QIODevice* FStream = nullptr;
  int FLigneCourante = 0;
  bool FAvecNumerosDeLigne = false;
  bool FAvecDateEtHeure = false;
  TTraceChangeEvent FOnTraceChangeEvent;
};

// The process-wide tracer over memory, created on first request and freed at shut-down.
TCustomTraceur* TraceurParDefaut();

// Writes AOctets at AOffset of the open file ADescripteur, whole or not at all: after a failed or
// short write the file is cut back to AOffset, so that the next line does not follow a fragment.
// True when every byte was written.
bool EcrireEnEntier(int ADescripteur, qint64 AOffset, const QByteArray& AOctets);

class ITracable : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{454F9B8B-6D59-4B4D-A0D5-0B40AFB5F880}");
  virtual bool GetTracageActif() = 0;
  virtual void SetTracageActif(bool AValeur) = 0;
  virtual QString TracerDeclaration(TCustomTraceur* ATraceur) = 0;
  virtual QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) = 0;
  virtual QString Tracer(int ADetail, TCustomTraceur* ATraceur) = 0;
  virtual QString GetTexteTrace() = 0;

 protected:
  ~ITracable() = default;
};

// An object that traces itself: the paragraph of its class, then, one level in, its declaration
// and its values, which descendants provide.
class TCustomTracable : public TObjetInterfacable, public ITracable {
  ORB_INTERFACES(TObjetInterfacable, ITracable)

 public:
  TCustomTracable() : TObjetInterfacable(false) {}

  bool GetTracageActif() override { return FTracageActif; }
  void SetTracageActif(bool AValeur) override { FTracageActif = AValeur; }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override;
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override;
  // With ATraceur, or TraceurParDefaut when nil; nothing when tracing is disabled.
  QString Tracer(int ADetail, TCustomTraceur* ATraceur) override;
  QString GetTexteTrace() override;

  // The class name written at the head of the paragraph: each tracable class names itself (a
  // descendant overrides it unless it is to trace under its parent's name).
  virtual QString NomClasseTracable() const = 0;

 protected:
  ~TCustomTracable() override = default;

 private:
  bool FTracageActif = true;
};
