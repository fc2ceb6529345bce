#pragma once
// The application's reading of its command line: switches written "-name" or "/name", each
// optionally followed by its value. A parameter "--" ends what the application interprets; the
// parameters after it are debug parameters. Positions are 1-based; 0 is the program path.

#include "objet.h"

#include <QString>
#include <QStringList>

class TCmdLine : public TClasseNonInstanciable {
 public:
  // Number of parameters before the first "--".
  static int ParamCount();
  // The parameter at a position; empty past ParamCount, so "--" and what follows never appear.
  static QString ParamStr(int APosition);
  // True when the parameter is exactly "-" or "/" followed by the name (case-sensitive).
  static bool IemeParametreEst(int APosition, const QString& ANom);
  // True when the switch is present; AValeur is then the parameter after its first occurrence
  // (empty when it is the last counted one). False leaves AValeur unchanged.
  static bool ValeurParam(const QString& ANom, QString& AValeur);
  // The parameters after the "--" marker, in order.
  static QStringList ParamsDbg();
};
