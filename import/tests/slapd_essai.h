#pragma once
// A real slapd for the directory tests: one server in the foreground on free loopback ports,
// its configuration, database and certificates in a temporary folder, filled from
// tests/donnees/ldap (fixture.ldif and its schema) or a given LDIF. With TLS, the server's
// certificate is signed by a private authority made for the test (its certificate in CA, and alone
// in the folder DossierCA), and the server also listens for ldaps:// (PortTLS); AutreCA is an
// authority that signed nothing. Without /usr/sbin/slapd the tests that use it are skipped, unless
// REQUIRE_SLAPD is set.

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

// How a test server is made.
struct TypeOptionsSlapdEssai {
  bool AvecTLS = false;
  // What follows "sizelimit" in the configuration (nothing: the server's default, 500).
  QString Limites;
  // The entries loaded (the fixture's when empty).
  QString Ldif;
  // A schema of the test's own (its text), included after the fixture's.
  QString Schema;
};

// The fixture's entries followed by ANombre people "uid=u00000" ... under ou=people, each with a
// name, a first name and a mail; from the position APremierExtras on they also carry the class
// testExtras. Written into AFichier.
inline bool EcrireLdifPersonnesEssai(const QString& AFichier, int ANombre, int APremierExtras = -1) {
  QFile fixture(FichierDonneesLDAP("fixture.ldif"));
  if (!fixture.open(QIODevice::ReadOnly)) return false;
  QByteArray ldif = fixture.readAll() + "\n";
  for (int i = 0; i < ANombre; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    ldif += QStringLiteral("dn: uid=u%1,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\n%2uid: u%1\ncn: P%1 N%1\n"
                           "sn: N%1\ngivenName: P%1\nmail: u%1@example.test\n\n")
                .arg(n, APremierExtras >= 0 && i >= APremierExtras ? QStringLiteral("objectClass: testExtras\n") : QString())
                .toUtf8();
  }
  QFile f(AFichier);
  return f.open(QIODevice::WriteOnly) && f.write(ldif) == ldif.size();
}

// One slapd in the foreground on a free loopback port, its files in a temporary folder.
class SlapdEssai {
 public:
  ~SlapdEssai() { Arreter(); }

  // ALimite > 0: "sizelimit ALimite"; ALdif: the entries loaded (the fixture's when empty).
  bool Demarrer(bool AAvecTLS, int ALimite, QString& AErreur, const QString& ALdif = QString()) {
    TypeOptionsSlapdEssai options;
    options.AvecTLS = AAvecTLS;
    if (ALimite > 0) options.Limites = QString::number(ALimite);
    options.Ldif = ALdif;
    return Demarrer(options, AErreur);
  }

  bool Demarrer(const TypeOptionsSlapdEssai& AOptions, QString& AErreur) {
    const bool AAvecTLS = AOptions.AvecTLS;
    const QString& ALdif = AOptions.Ldif;
    if (!FDossier.isValid()) return (AErreur = QStringLiteral("dossier temporaire")), false;
    const QString dir = FDossier.path();
    QDir(dir).mkpath(QStringLiteral("db"));
    QFile::copy(FichierDonneesLDAP("test-extras.schema"), dir + QStringLiteral("/test-extras.schema"));
    QString conf = QStringLiteral(
                       "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
                       "include /etc/ldap/schema/inetorgperson.schema\ninclude /etc/ldap/schema/nis.schema\n"
                       "include %1/test-extras.schema\n")
                       .arg(dir);
    if (!AOptions.Schema.isEmpty()) {
      QFile schema(dir + QStringLiteral("/test-propre.schema"));
      if (!schema.open(QIODevice::WriteOnly) || schema.write(AOptions.Schema.toUtf8()) < 0)
        return (AErreur = QStringLiteral("schéma")), false;
      conf += QStringLiteral("include %1\n").arg(schema.fileName());
    }
    conf += QStringLiteral("modulepath /usr/lib/ldap\nmoduleload back_mdb\npidfile %1/slapd.pid\n").arg(dir);
    if (AAvecTLS) {
      CA = dir + QStringLiteral("/ca.pem");
      AutreCA = dir + QStringLiteral("/autre.pem");
      DossierCA = dir + QStringLiteral("/autorites");
      if (!Autorite(CA, dir + QStringLiteral("/ca-key.pem"), AErreur)) return false;
      if (!Autorite(AutreCA, dir + QStringLiteral("/autre-key.pem"), AErreur)) return false;
      if (!Certificat(dir + QStringLiteral("/cert.pem"), dir + QStringLiteral("/key.pem"), CA, dir + QStringLiteral("/ca-key.pem"),
                      AErreur))
        return false;
      QDir(dir).mkpath(DossierCA);
      QFile::copy(CA, DossierCA + QStringLiteral("/autorite-essai.pem"));
      conf += QStringLiteral("TLSCertificateFile %1/cert.pem\nTLSCertificateKeyFile %1/key.pem\n").arg(dir);
    }
    if (!AOptions.Limites.isEmpty()) conf += QStringLiteral("sizelimit %1\n").arg(AOptions.Limites);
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
      QTcpServer libre, libreTLS;
      if (!libre.listen(QHostAddress::LocalHost, 0) || !libreTLS.listen(QHostAddress::LocalHost, 0)) continue;
      Port = libre.serverPort();
      PortTLS = AAvecTLS ? libreTLS.serverPort() : 0;
      libre.close();
      libreTLS.close();
      QString ecoutes = QStringLiteral("ldap://127.0.0.1:%1/").arg(Port);
      if (AAvecTLS) ecoutes += QStringLiteral(" ldaps://127.0.0.1:%1/").arg(PortTLS);
      FProcessus.setProcessChannelMode(QProcess::MergedChannels);
      FProcessus.start(QStringLiteral("/usr/sbin/slapd"),
                       {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("-h"), ecoutes, QStringLiteral("-f"), f.fileName()});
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
  // The ldaps:// address, as typed in the window.
  QString URLTLS() const { return QStringLiteral("ldaps://127.0.0.1:%1").arg(PortTLS); }

  quint16 Port = 0;
  quint16 PortTLS = 0;
  QString CA;
  QString DossierCA;
  QString AutreCA;

 private:
  static bool OpenSSL(const QStringList& AArguments, QString& AErreur) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), AArguments);
    if (openssl.waitForFinished(60000) && openssl.exitCode() == 0) return true;
    AErreur = QStringLiteral("openssl : ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    return false;
  }
  // A certificate authority of the test's own.
  static bool Autorite(const QString& ACert, const QString& ACle, QString& AErreur) {
    return OpenSSL({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Autorite privee d'essai"), QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"), QStringLiteral("-keyout"), ACle,
                    QStringLiteral("-out"), ACert},
                   AErreur);
  }
  // The server's certificate for 127.0.0.1, signed by the authority.
  static bool Certificat(const QString& ACert, const QString& ACle, const QString& AAutorite, const QString& ACleAutorite,
                         QString& AErreur) {
    return OpenSSL({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:FALSE"), QStringLiteral("-CA"),
                    AAutorite, QStringLiteral("-CAkey"), ACleAutorite, QStringLiteral("-keyout"), ACle, QStringLiteral("-out"),
                    ACert},
                   AErreur);
  }

  QTemporaryDir FDossier;
  QProcess FProcessus;
};

