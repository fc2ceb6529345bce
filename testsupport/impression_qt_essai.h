#pragma once
// How GoogleTest prints Qt texts in failure messages: as the quoted UTF-8 text, not as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& ATexte, std::ostream* ASortie) { *ASortie << '"' << ATexte.toStdString() << '"'; }
