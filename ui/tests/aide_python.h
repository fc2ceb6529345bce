/*
 * Runs the reference script once per call: every command is written on its own line, and standard
 * input is closed so the script sees its end. Each non-empty output line is one answer, and a
 * count mismatch records a non-fatal failure with the script's standard error.
 */
#pragma once
// The tests' independent colour reference: tests/reference_couleurs.py on Python's colorsys, fed
// commands on its standard input, one answer line each.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline QStringList ReferenceCouleurs(const QStringList& ACommandes) {
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral(ORB_SOURCE_DIR "/ui/tests/reference_couleurs.py")});
  if (!python.waitForStarted(20000)) {
    ADD_FAILURE() << "python3 ne démarre pas";
    return {};
  }
  python.write(ACommandes.join(QLatin1Char('\n')).toUtf8() + "\n");
  python.closeWriteChannel();
  python.waitForFinished(60000);
  const QString sortie = QString::fromUtf8(python.readAllStandardOutput());
  QStringList lignes = sortie.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(lignes.size(), ACommandes.size()) << python.readAllStandardError().toStdString();
  return lignes;
}

// Low byte first: 0x00336699 gives "996633".
inline QString HexaRGB(uint32_t ATColor) {
  return QStringLiteral("%1%2%3")
      .arg(ATColor & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((ATColor >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((ATColor >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}
