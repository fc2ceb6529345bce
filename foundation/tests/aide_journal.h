#pragma once
// The surroundings of the journal tests: a temporary folder, the machine registry root moved into
// it, and the system's event log captured instead of going to syslog.

#include "journal_systeme.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class JournalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FAncienRegistre = qgetenv("ORB_REGISTRE_MACHINE");
    qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/registre").toUtf8());
    plateforme::DefinirPuitsJournalSysteme(
        [this](const plateforme::TypeEvenementSysteme& AEvenement) { FEvenements.push_back(AEvenement); });
  }
  void TearDown() override {
    plateforme::DefinirPuitsJournalSysteme(nullptr);
    qputenv("ORB_REGISTRE_MACHINE", FAncienRegistre);
  }

  static QByteArray Lire(const QString& AChemin) {
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  int NombreEvenements(uint16_t AType) const {
    int n = 0;
    for (const auto& e : FEvenements) n += e.Type == AType;
    return n;
  }

  QTemporaryDir FDossier;
  QByteArray FAncienRegistre;
  std::vector<plateforme::TypeEvenementSysteme> FEvenements;
};
