#pragma once
// A real slapd for the directory tests: one server in the foreground on a free loopback port,
// its configuration, database and certificates in a temporary folder, filled from
// tests/donnees/ldap (fixture.ldif and its schema). Without /usr/sbin/slapd the tests that use it
// are skipped, unless REQUIRE_SLAPD is set.

#include "annuaire_ldap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

inline const QString BaseLDAPEssai = QStringLiteral("dc=example,dc=test");
inline const QString LoginJDupont = QStringLiteral("uid=jdupont,ou=people,dc=example,dc=test");

inline QString FichierDonneesLDAP(const char* ANom) {
  return QStringLiteral(ORB_SOURCE_DIR "/import/tests/donnees/ldap/") + QString::fromUtf8(ANom);
}

// One slapd in the foreground on a free loopback port, its files in a temporary folder.
class SlapdEssai {
 public:
  ~SlapdEssai() { Arreter(); }

  // ALdif: the entries loaded (the fixture's when empty).
  bool Demarrer(bool AAvecTLS, int ALimite, QString& AErreur, const QString& ALdif = QString()) {
    if (!FDossier.isValid()) return (AErreur = QStringLiteral("dossier temporaire")), false;
    const QString dir = FDossier.path();
    QDir(dir).mkpath(QStringLiteral("db"));
    QFile::copy(FichierDonneesLDAP("test-extras.schema"), dir + QStringLiteral("/test-extras.schema"));
    QString conf = QStringLiteral(
                       "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
                       "include /etc/ldap/schema/inetorgperson.schema\ninclude /etc/ldap/schema/nis.schema\n"
                       "include %1/test-extras.schema\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                       "pidfile %1/slapd.pid\n")
                       .arg(dir);
    if (AAvecTLS) {
      if (!Certificat(dir + QStringLiteral("/cert.pem"), dir + QStringLiteral("/key.pem"), AErreur)) return false;
      if (!Certificat(dir + QStringLiteral("/autre.pem"), dir + QStringLiteral("/autre-key.pem"), AErreur)) return false;
      conf += QStringLiteral("TLSCertificateFile %1/cert.pem\nTLSCertificateKeyFile %1/key.pem\n").arg(dir);
      CA = dir + QStringLiteral("/cert.pem");
      AutreCA = dir + QStringLiteral("/autre.pem");
    }
    if (ALimite > 0) conf += QStringLiteral("sizelimit %1\n").arg(ALimite);
    conf += QStringLiteral(
                "database mdb\nmaxsize 104857600\nsuffix \"dc=example,dc=test\"\nrootdn \"cn=admin,dc=example,dc=test\"\n"
                "rootpw secret\ndirectory %1/db\n"
                "access to attrs=userPassword by self write by anonymous auth by * none\naccess to * by * read\n")
                .arg(dir);
    QFile f(dir + QStringLiteral("/slapd.conf"));
    if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0) return (AErreur = QStringLiteral("slapd.conf")), false;
    f.close();
    QProcess slapadd;
    slapadd.start(QStringLiteral("/usr/sbin/slapadd"),
                  {QStringLiteral("-q"), QStringLiteral("-f"), f.fileName(), QStringLiteral("-l"), ALdif.isEmpty() ? FichierDonneesLDAP("fixture.ldif") : ALdif});
    if (!slapadd.waitForFinished(300000) || slapadd.exitCode() != 0)
      return (AErreur = QStringLiteral("slapadd : ") + QString::fromLocal8Bit(slapadd.readAllStandardError())), false;
    for (int essai = 0; essai < 3; ++essai) {
      QTcpServer libre;
      if (!libre.listen(QHostAddress::LocalHost, 0)) continue;
      Port = libre.serverPort();
      libre.close();
      FProcessus.setProcessChannelMode(QProcess::MergedChannels);
      FProcessus.start(QStringLiteral("/usr/sbin/slapd"),
                       {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("-h"),
                        QStringLiteral("ldap://127.0.0.1:%1/").arg(Port), QStringLiteral("-f"), f.fileName()});
      if (!FProcessus.waitForStarted(10000)) continue;
      for (int attente = 0; attente < 50 && FProcessus.state() == QProcess::Running; ++attente) {
        try {
          TypeParametresAnnuaire p;
          p.URL = URL();
          auto annuaire = CreerConnexionAnnuaire(p);
          annuaire->Connecter();
          annuaire->ObjectClasses(BaseLDAPEssai);
          return true;
        } catch (const EErreurAnnuaire&) {
          QThread::msleep(100);
        }
      }
      AErreur = QStringLiteral("slapd n'écoute pas : ") + QString::fromLocal8Bit(FProcessus.readAll());
      Arreter();
    }
    return false;
  }

  void Arreter() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.terminate();
    if (!FProcessus.waitForFinished(5000)) {
      FProcessus.kill();
      FProcessus.waitForFinished(5000);
    }
  }

  QString URL() const { return QStringLiteral("ldap://127.0.0.1:%1").arg(Port); }
  // The window's form of the address.
  QString URLFenetre() const { return QStringLiteral("LDAP://127.0.0.1:%1/").arg(Port); }

  quint16 Port = 0;
  QString CA;
  QString AutreCA;

 private:
  static bool Certificat(const QString& ACert, const QString& ACle, QString& AErreur) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), ACle, QStringLiteral("-out"), ACert});
    if (openssl.waitForFinished(60000) && openssl.exitCode() == 0) return true;
    AErreur = QStringLiteral("openssl : ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    return false;
  }

  QTemporaryDir FDossier;
  QProcess FProcessus;
};

