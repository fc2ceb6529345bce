/*
 * Runs a Python SMTP server script as a child process for one test, passing it a mode and a
 * temporary folder, and reads back what the script writes there. The constructor blocks until the
 * script prints "READY <port>". After that, every accessor reads the folder's files again on each
 * call, so it sees whatever has been written up to that moment. Destruction closes the child's
 * standard input and waits up to 10 s for it to exit before killing it.
 */
#pragma once
// A real SMTP server (aiosmtpd) started on loopback for one test, with its test certificate, its
// journal of commands and authentications, and the mails it received.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One received mail as the script recorded it: content, envelope sender, envelope recipients, and
// whether the session was under TLS.
struct TypeCourrierRecu {
  QByteArray Contenu;  // the bytes received after DATA, dot-stuffing removed
  QString De;
  QStringList A;
  bool Tls = false;
};

class TServeurSmtpEssai {
 public:
  explicit TServeurSmtpEssai(const QString& AMode) {
    FProcessus.setProcessChannelMode(QProcess::SeparateChannels);
    FProcessus.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORB_SOURCE_DIR "/messaging/tests/outils/serveur_smtp_essai.py"),
                      QStringLiteral("--mode"), AMode, QStringLiteral("--dir"), FDossier.path()});
    // If the interpreter cannot be started, Port stays 0. The tests assert on that before they
    // connect.
    if (!FProcessus.waitForStarted(10000)) {
      ADD_FAILURE() << "python3 did not start";
      return;
    }
    QByteArray ligne;
    while (!ligne.endsWith('\n') && FProcessus.waitForReadyRead(30000)) ligne += FProcessus.readLine();
    if (!ligne.startsWith("READY ")) {
      ADD_FAILURE() << "the SMTP server did not start: " << ligne.toStdString()
                    << FProcessus.readAllStandardError().toStdString();
      return;
    }
    // Example: "READY 41234\n" gives "41234\n" after the first six bytes, and trimming it yields
    // port 41234.
    FPort = quint16(ligne.mid(6).trimmed().toUInt());
  }
  ~TServeurSmtpEssai() {
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(10000)) {
      FProcessus.kill();
      FProcessus.waitForFinished();
    }
  }
  TServeurSmtpEssai(const TServeurSmtpEssai&) = delete;
  TServeurSmtpEssai& operator=(const TServeurSmtpEssai&) = delete;

  quint16 Port() const { return FPort; }
  QString Certificat() const { return FDossier.filePath(QStringLiteral("cert.pem")); }
  QString Dossier() const { return FDossier.path(); }
  // "VERB tls=0|1" per command received, in order.
  QStringList Commandes() const { return Lignes(QStringLiteral("commandes.txt")); }
  // "LOGIN tls=1 ok=1" per authentication attempt.
  QStringList Authentifications() const { return Lignes(QStringLiteral("auth.txt")); }
  QList<TypeCourrierRecu> Courriers() const {
    QList<TypeCourrierRecu> r;
    for (int n = 1;; ++n) {
      // Mails are numbered from 1 with three zero-padded digits: n = 1 gives "001" and n = 12
      // gives "012".
      const QString base = FDossier.filePath(QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')));
      QFile eml(base + QStringLiteral(".eml")), json(base + QStringLiteral(".json"));
      // The list ends at the first number that lacks either its .eml or its .json, so a gap hides
      // every later mail.
      if (!eml.open(QIODevice::ReadOnly) || !json.open(QIODevice::ReadOnly)) break;
      TypeCourrierRecu c;
      c.Contenu = eml.readAll();
      const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
      c.De = o.value(QStringLiteral("mail_from")).toString();
      for (const auto& v : o.value(QStringLiteral("rcpt_tos")).toArray()) c.A << v.toString();
      c.Tls = o.value(QStringLiteral("tls")).toBool();
      r << c;
    }
    return r;
  }

 private:
  QStringList Lignes(const QString& ANom) const {
    QFile f(FDossier.filePath(ANom));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A missing journal gives an empty list. SkipEmptyParts drops the empty piece after the final
    // newline.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  QTemporaryDir FDossier;
  QProcess FProcessus;
  quint16 FPort = 0;
};
