#pragma once
// A variable of the process's environment set for the length of a test or a fixture, then put back
// as it was: its earlier value restored, or the variable removed when it did not exist before.

#include <QByteArray>
#include <QtGlobal>

class TVariableEnvironnementEssai {
 public:
  TVariableEnvironnementEssai(const char* ANom, const QByteArray& AValeur)
      : FNom(ANom), FExistait(qEnvironmentVariableIsSet(ANom)), FAncienne(qgetenv(ANom)) {
    qputenv(ANom, AValeur);
  }
  ~TVariableEnvironnementEssai() {
    if (FExistait)
      qputenv(FNom, FAncienne);
    else
      qunsetenv(FNom);
  }
  TVariableEnvironnementEssai(const TVariableEnvironnementEssai&) = delete;
  TVariableEnvironnementEssai& operator=(const TVariableEnvironnementEssai&) = delete;

 private:
  const char* FNom;
  bool FExistait;
  QByteArray FAncienne;
};
