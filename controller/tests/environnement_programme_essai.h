#pragma once
// The environment of the built program when a test runs it: every folder it writes to (data,
// single-instance locks, journals, temporary files, both registry roots, home) under the test's own
// folder, no service manager socket nor Wayland display, no GoogleTest sharding passed on, leaks
// not reported.

#include <QProcessEnvironment>
#include <QString>

// ADonnees: the data folder (user base, settings); ADossier: the folder holding the others
// ("verrous", "appdata", "temp", "config", "runtime"), which the test creates.
inline void PlacerProgrammeEssai(QProcessEnvironment& AEnvironnement, const QString& ADonnees, const QString& ADossier) {
  for (const char* v : {"NOTIFY_SOCKET", "WAYLAND_DISPLAY", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"})
    AEnvironnement.remove(QLatin1String(v));
  const auto chemin = [&ADossier](const char* ANom) { return ADossier + QLatin1Char('/') + QLatin1String(ANom); };
  AEnvironnement.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), ADonnees);
  AEnvironnement.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), chemin("verrous"));
  AEnvironnement.insert(QStringLiteral("APPDATA"), chemin("appdata"));
  AEnvironnement.insert(QStringLiteral("TEMP"), chemin("temp"));
  AEnvironnement.insert(QStringLiteral("XDG_CONFIG_HOME"), chemin("config"));
  AEnvironnement.insert(QStringLiteral("XDG_RUNTIME_DIR"), chemin("runtime"));
  AEnvironnement.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), chemin("config"));
  AEnvironnement.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), chemin("config"));
  AEnvironnement.insert(QStringLiteral("HOME"), chemin(""));
  AEnvironnement.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
}
