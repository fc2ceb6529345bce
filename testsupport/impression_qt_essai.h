#pragma once
// How GoogleTest prints Qt texts in failure messages: as the quoted UTF-8 text, not as bytes or
// code units. The test binaries include this header in every one of their sources (see
// CMakeLists.txt), so the printers apply wherever a QString or a QStringList is compared.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& ATexte, std::ostream* ASortie) { *ASortie << '"' << ATexte.toStdString() << '"'; }

inline void PrintTo(const QStringList& ATextes, std::ostream* ASortie) {
  *ASortie << '{';
  for (qsizetype i = 0; i < ATextes.size(); ++i) {
    *ASortie << (i == 0 ? " " : ", ");
    PrintTo(ATextes.at(i), ASortie);
  }
  *ASortie << (ATextes.isEmpty() ? "}" : " }");
}
