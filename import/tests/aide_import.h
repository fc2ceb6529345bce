#pragma once
// What the import tests share: a recording handler and readable texts in failures.

#include "champs_import_export.h"
#include "impression_qt_essai.h"
#include "objet_interfacable.h"
#include "pile_gestion_message_simple.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// A message handler that keeps the texts it is given and answers as nobody would.
class MessagesEssai : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  MessagesEssai() : TObjetInterfacable(true) {}
  QStringList Messages;
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AType, uint8_t ABoutons, QObject*, bool,
                          bool) override {
    Messages << AMessage;
    return ReponseSansInterface(AType, ABoutons);
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    Messages << AMessage;
  }
  bool GetValeur() override { return false; }

 protected:
  ~MessagesEssai() override = default;
};

// One report of a handler: the code, the sender, the exception's message, the record number and
// the paths.
struct EvenementImportEssai {
  TypeCodeValidationImportExport Code;
  const TObject* Emetteur;
  QString Message;
  int32_t Numero;
  QStringList Champs;
  bool operator==(const EvenementImportEssai&) const = default;
};
inline void PrintTo(const EvenementImportEssai& E, std::ostream* AFlux) {
  *AFlux << "{" << E.Code << ", " << E.Emetteur << ", \"" << E.Message.toStdString() << "\", " << E.Numero << ", ["
         << E.Champs.join(QStringLiteral(",")).toStdString() << "]}";
}

class JournalHandlerEssai {
 public:
  TypeHandlerImportExport Handler() {
    return [this](TypeCodeValidationImportExport ACode, TObject* ASender, const EExceptionImportExport* AExcept,
                  int32_t ANumero, const QStringList& AListe) {
      Evenements.push_back({ACode, ASender, AExcept ? AExcept->Message() : QString(), ANumero, AListe});
    };
  }
  std::vector<EvenementImportEssai> Evenements;
};
