/*
 * Builds three self-signed certificates, each with its key left unencrypted, by running openssl
 * while the object is constructed, in a temporary folder that lasts as long as the object.
 * Certificat and Cle give the PEM path for a name. DossierClient joins the client certificate and
 * its key into one file the first time it is called. "serveur" and "inconnu" carry the same
 * subject and alternative names but are separate self-signed certificates, so a trust store that
 * holds one does not accept a server that presents the other.
 */
#pragma once
// Test certificates made by openssl at test time in a temporary folder: a server certificate for
// "localhost" and 127.0.0.1, another one nobody trusts, and a client certificate.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TCertificatsEssai {
 public:
  // Each Creer runs openssl to the end, so construction can take several seconds. A failure is
  // recorded against the running test but does not stop the constructor.
  TCertificatsEssai() {
    Creer(QStringLiteral("serveur"), QStringLiteral("/CN=localhost"),
          QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"));
    Creer(QStringLiteral("inconnu"), QStringLiteral("/CN=localhost"),
          QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"));
    Creer(QStringLiteral("client"), QStringLiteral("/CN=Client essai/O=Essais"), QString());
  }
  QString Dossier() const { return FDossier.path(); }
  QString Certificat(const QString& ANom) const { return FDossier.filePath(ANom + QStringLiteral("_cert.pem")); }
  QString Cle(const QString& ANom) const { return FDossier.filePath(ANom + QStringLiteral("_cle.pem")); }
  // A folder holding the client certificate and its key in one PEM file.
  QString DossierClient() const {
    QDir(FDossier.path()).mkpath(QStringLiteral("client"));
    const QString cible = FDossier.filePath(QStringLiteral("client/client.pem"));
    // The file is written only once, and later calls reuse it. If any of the three files fails to
    // open, nothing is written, yet the folder is still returned.
    if (!QFile::exists(cible)) {
      QFile c(Certificat(QStringLiteral("client"))), k(Cle(QStringLiteral("client"))), f(cible);
      if (c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly) && f.open(QIODevice::WriteOnly)) {
        f.write(c.readAll());
        f.write(k.readAll());
      }
    }
    return FDossier.filePath(QStringLiteral("client"));
  }

 private:
  // "-nodes" leaves the key unencrypted, so the tests need no passphrase. "-days 1" limits
  // validity to one day from creation.
  void Creer(const QString& ANom, const QString& ASujet, const QString& AExtension) {
    QStringList args{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("1"), QStringLiteral("-subj"), ASujet, QStringLiteral("-keyout"),
                     Cle(ANom), QStringLiteral("-out"), Certificat(ANom)};
    if (!AExtension.isEmpty()) args << QStringLiteral("-addext") << AExtension;
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    const bool fini = p.waitForFinished(60000);
    // openssl gets up to 60 s. A time-out or a non-zero exit adds a non-fatal failure that carries
    // openssl's error output.
    if (!fini || p.exitCode() != 0) ADD_FAILURE() << "openssl req: " << p.readAllStandardError().toStdString();
  }
  QTemporaryDir FDossier;
};
