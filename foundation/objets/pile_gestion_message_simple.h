#pragma once
// Message and confirmation boxes, whatever toolkit draws them: the request goes to the handler on
// top of a stack kept in the service locator. Off the main thread no box is ever shown.

#include "interface.h"
#include "objet_interfacable.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Modal results of a box.
enum TypeResultatModal : int32_t {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrHelp = 9,
  mrTryAgain = 10,
  mrContinue = 11,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};

// Kinds of box (AType).
inline constexpr uint8_t GMS_Information = 0;
inline constexpr uint8_t GMS_Confirmation = 1;
inline constexpr uint8_t GMS_Dialogue = 2;
inline constexpr uint8_t GMS_InformationOk = 3;
inline constexpr uint8_t GMS_Image = 4;

// Button bits (ABoutons).
inline constexpr uint8_t GMS_BoutonOui = 0x01;
inline constexpr uint8_t GMS_BoutonNon = 0x02;
inline constexpr uint8_t GMS_BoutonAnnuler = 0x04;
inline constexpr uint8_t GMS_BoutonFermer = 0x08;  // OK when the whole set is 12
inline constexpr uint8_t GMS_BoutonReessayer = 0x10;
inline constexpr uint8_t GMS_BoutonOuiPourTous = 0x40;
inline constexpr uint8_t GMS_BoutonNonPourTous = 0x80;

class IGestionMessageSimple : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{EA0808FA-1677-44C4-83C8-C5A7B6E6B68E}");
  // Shows a message and answers the modal result of the button chosen. AControle is a widget
  // embedded in the box, or nil.
  virtual int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                                  uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool ABloquant) = 0;
  // Shows a message in a box that closes by itself after ADelai milliseconds (0: its default).
  virtual void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                        uint8_t ABoutons, bool ABloquant) = 0;
  // The handler's setting.
  virtual bool GetValeur() = 0;

 protected:
  ~IGestionMessageSimple() = default;
};

class IPileGestionMessageSimple : public IGestionMessageSimple {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{14D6721D-98EB-431A-AE2A-FBA1A83AA75E}");
  // Pushes a handler; a nil handler is kept as a place that passes every message on to the handler
  // beneath it, so that each Empiler still goes with one Depiler.
  virtual void Empiler(const TRef<IGestionMessageSimple>& AGestionnaire) = 0;
  // Pops the top handler; an empty stack raises EListError.
  virtual void Depiler() = 0;

 protected:
  ~IPileGestionMessageSimple() = default;
};

// The answer of a box nobody can see: the default answer of the caller of AfficherMessageSimple
// when it named one; otherwise an information box answers as when it is not shown (Yes for kind
// 0, OK for kinds 3 and 4) and a question as if closed with Escape (Cancel, else No to all, else
// No, else the close button's OK), so that nothing goes ahead unasked.
int32_t ReponseSansInterface(uint8_t AType, uint8_t ABoutons);

class TPileGestionMessageSimple : public TObjetInterfacable,
                                  public IPileGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple, IPileGestionMessageSimple)
 public:
  explicit TPileGestionMessageSimple(const TRef<IGestionMessageSimple>& AGestionnaireInitial);

  // Forwarded to the top handler (nil places skipped); with none, the answer of a box nobody sees.
  int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                          uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool ABloquant) override;
  void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                uint8_t ABoutons, bool ABloquant) override;
  bool GetValeur() override { return false; }
  void Empiler(const TRef<IGestionMessageSimple>& AGestionnaire) override;
  void Depiler() override;
  int Nombre() const { return int(FPile.size()); }
  // The topmost handler that is not nil; nil when there is none.
  TRef<IGestionMessageSimple> Sommet() const;

 protected:
  ~TPileGestionMessageSimple() override = default;

 private:

  std::vector<TRef<IGestionMessageSimple>> FPile;
};

// The handler of a program without a screen: nobody can answer, so a message is written to the
// journal and a question gets the answer that does not go ahead.
class TGestionMessageSimpleSansInterface : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TGestionMessageSimpleSansInterface() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                          uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool ABloquant) override;
  void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                uint8_t ABoutons, bool ABloquant) override;
  bool GetValeur() override { return false; }

 protected:
  ~TGestionMessageSimpleSansInterface() override = default;
};

// Where the messages of TGestionMessageSimpleSansInterface go; the event journal replaces the
// default (the process's log) when it starts.
using TypeJournalMessageSimple = void (*)(const QString& ATitre, const QString& AMessage);
void DefinirJournalMessageSimple(TypeJournalMessageSimple AJournal);
// The default destination: the process's log (standard error, the system journal under systemd).
void JournalMessageSimpleProcessus(const QString& ATitre, const QString& AMessage);

// The registered stack on the main thread; nil when none, and always nil on any other thread.
TRef<IPileGestionMessageSimple> GetPileGestionMessageSimple();

// True when someone can answer a box: on the main thread, a stack whose top handler is not the one
// of a program without a screen.
bool QuelquUnPeutRepondre();

// Shows a message through the stack. When nobody can see it (no stack, an empty stack, the handler
// of a program without a screen, or a call off the main thread) the answer is AReponseParDefaut
// when given, else the answer of a box nobody sees.
int32_t AfficherMessageSimple(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                              uint8_t ABoutons, QObject* AControle = nullptr, bool AAjusterLargeur = false,
                              bool ABloquant = true, std::optional<int32_t> AReponseParDefaut = std::nullopt);
void AfficherMessageSimpleAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                    uint8_t ABoutons, bool ABloquant = false);
