#pragma once
// The body of every test binary's main: the Qt application object (of the kind the binary needs)
// exists for the whole run, the binary's modules are registered first, and the process-wide state
// is released at the end.

#include "module_fondation.h"
#include "parametres_processus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/stat.h>

#include <gtest/gtest.h>

// Registers the modules a test binary links (each binary's tests/aide_modules.cpp).
void EnregistrerModulesTest();

// Every file a test makes, and every file a program it starts makes, stays in the run's own
// folder: the user's folders (home, XDG) and the machine's (the common data folder, the lock
// folder, the registry stand-in's roots) are moved into it, whoever runs the tests (root too, whose
// defaults are /var/lib and /run). A test that needs one elsewhere sets it itself. Parallel runs
// get different folders, so no two of them meet on a lock or a settings file.
inline void IsolerDossiersTests(const QTemporaryDir& ADossier) {
  for (const char* nom : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                          "ORB_DONNEES_COMMUNES", "ORB_DOSSIER_VERROUS", "ORB_REGISTRE_MACHINE",
                          "ORB_REGISTRE_UTILISATEUR"}) {
    const QString chemin = ADossier.filePath(QString::fromLatin1(nom).toLower());
    QDir().mkpath(chemin);
    ::chmod(QFile::encodeName(chemin).constData(), 0700);
    qputenv(nom, QFile::encodeName(chemin));
  }
}

template <class TApplicationQt>
int ExecuterTests(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir dossiers(QDir::tempPath() + QStringLiteral("/orb-tests-XXXXXX"));
  if (dossiers.isValid()) IsolerDossiersTests(dossiers);
  plateforme::DefinirParametres(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int resultat;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModulesTest();
    resultat = RUN_ALL_TESTS();
    TerminerModules();
  }
  return resultat;
}
