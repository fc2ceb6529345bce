/*
 * Runs two Python scripts from the source tree with /usr/bin/python3 and turns what they print
 * into Qt values: a table of golden files, a JSON reading of a user-base file, and a JSON reading
 * of raw bytes. Each run may take at most 60 seconds. A timeout or a nonzero exit gives an empty
 * result, and the script's standard error goes to gtest or to AErreur when it is given.
 */
#include "aide_vecteurs_utilisateurs.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {
const QString Script = QStringLiteral(ORB_SOURCE_DIR "/userbase/tests/vecteurs_fichier_utilisateurs.py");
const QString ScriptFormat = QStringLiteral(ORB_SOURCE_DIR "/userbase/tests/lecteur_base_format.py");
}

const QMap<QString, QByteArray>& VecteursFichierUtilisateurs() {
  static const QMap<QString, QByteArray> vecteurs = [] {
    QMap<QString, QByteArray> r;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {Script});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
      ADD_FAILURE() << python.readAllStandardError().toStdString();
      return r;
    }
    for (const QByteArray& ligne : python.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> champs = ligne.trimmed().split(' ');
      // Each line is a name followed by hexadecimal bytes, or a name alone: "a 0a0b" maps a to two
      // bytes, and a lone "b" maps b to empty bytes; blank lines and lines with any other field
      // count are skipped.
      if (champs.size() == 2) r.insert(QString::fromLatin1(champs[0]), QByteArray::fromHex(champs[1]));
      else if (champs.size() == 1 && !champs[0].isEmpty()) r.insert(QString::fromLatin1(champs[0]), QByteArray());
    }
    return r;
  }();
  return vecteurs;
}

QJsonObject LireFichierUtilisateursPython(const QString& ANomFichier, QString* AErreur) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {Script, QStringLiteral("lire"), ANomFichier});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    if (AErreur) *AErreur = QString::fromUtf8(python.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QJsonObject LireBaseFormatPython(const QByteArray& AOctets, QString* AErreur) {
  QTemporaryFile fichier;
  // The temporary file stays open until return, and flush puts the bytes on disk before the script
  // reads the file by name.
  if (!fichier.open() || fichier.write(AOctets) != AOctets.size() || !fichier.flush()) {
    if (AErreur) *AErreur = QStringLiteral("fichier temporaire");
    return {};
  }
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {ScriptFormat, fichier.fileName()});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    if (AErreur) *AErreur = QString::fromUtf8(python.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
