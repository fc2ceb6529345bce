#pragma once
// A trace that keeps its lines in memory.

#include "trace.h"

#include <QStringList>

class TTraceurEssai : public TCustomTraceur {
 public:
  QString TracerChaine(const QString& AChaine) override {
    Lignes << AChaine;
    return AChaine;
  }
  QString Tout() const { return Lignes.join(QStringLiteral("\n")); }
  QStringList Lignes;
};
