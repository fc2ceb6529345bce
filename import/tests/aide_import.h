#pragma once
// What the import tests share: a recording handler and readable texts in failures.

#include "champs_import_export.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& ATexte, std::ostream* AFlux) { *AFlux << '"' << ATexte.toStdString() << '"'; }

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
