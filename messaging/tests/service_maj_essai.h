/*
 * Provides the update tests with a Python HTTP service script, run as a child process on a
 * temporary folder, and an Ed25519 key pair generated with OpenSSL. The test drives the service by
 * writing files into the folder it passes with --dir. Repondre turns a text into a SOAP envelope
 * saved as reponse_soap.xml. Offrir builds that text from a download address on the same service
 * and four version numbers. TCleEssaiMaj exports its public key as PEM so the code under test can
 * be given it, and Signer produces the matching 64-byte signatures over any bytes.
 */
#pragma once
// The update tests' stand-ins: the update service (Python, on loopback) serving the answer to the
// question and the packages from a folder of its own, and an Ed25519 key that signs packages.

#include "version.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

class TServiceMajEssai {
 public:
  TServiceMajEssai() {
    // The "fichiers" subfolder exists before the script starts.
    QDir(FDossier.path()).mkpath(QStringLiteral("fichiers"));
    FProcessus.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORB_SOURCE_DIR "/messaging/tests/outils/service_maj_essai.py"), QStringLiteral("--dir"),
                      FDossier.path()});
    QByteArray ligne;
    while (!ligne.endsWith('\n') && FProcessus.waitForReadyRead(30000)) ligne += FProcessus.readLine();
    // Startup is judged only by the READY line. The failure is non-fatal, so construction goes on,
    // and toInt leaves the port at 0 when the line is missing.
    if (!ligne.startsWith("READY ")) ADD_FAILURE() << "the update stand-in did not start";
    FPort = ligne.mid(6).trimmed().toInt();
  }
  ~TServiceMajEssai() {
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(10000)) {
      FProcessus.kill();
      FProcessus.waitForFinished();
    }
  }
  TServiceMajEssai(const TServiceMajEssai&) = delete;
  TServiceMajEssai& operator=(const TServiceMajEssai&) = delete;

  // AChemin is appended after a slash, so it is given without a leading slash. One that starts
  // with "/" would produce a double slash.
  QString Adresse(const QString& AChemin) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(AChemin); }
  void Ecrire(const QString& ANom, const QByteArray& AOctets) {
    QFile f(FDossier.filePath(ANom));
    // ASSERT_TRUE in a void method returns from it on failure, so nothing is written and the test
    // is marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AOctets);
  }
  QByteArray Lire(const QString& ANom) const {
    QFile f(FDossier.filePath(ANom));
    // A missing file reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Answers the question with this "Reponse" text.
  void Repondre(const QString& AReponse) {
    // Envelope and Body take the SOAP envelope namespace with the "SOAP-ENV" prefix. The response
    // element takes "urn:x", and "return" and "Reponse" take no namespace.
    QDomDocument d;
    const QString ns = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    QDomElement e = d.createElementNS(ns, QStringLiteral("SOAP-ENV:Envelope"));
    d.appendChild(e);
    QDomElement b = d.createElementNS(ns, QStringLiteral("SOAP-ENV:Body"));
    e.appendChild(b);
    QDomElement r = d.createElementNS(QStringLiteral("urn:x"), QStringLiteral("NS1:DemanderURLMiseAJourResponse"));
    b.appendChild(r);
    QDomElement ret = d.createElement(QStringLiteral("return"));
    r.appendChild(ret);
    QDomElement rep = d.createElement(QStringLiteral("Reponse"));
    // AReponse goes in as a text node, so any markup it holds is escaped in the XML rather than
    // nested as elements.
    rep.appendChild(d.createTextNode(AReponse));
    ret.appendChild(rep);
    Ecrire(QStringLiteral("reponse_soap.xml"), d.toByteArray());
  }
  // Offers "Orbalis 2027" in that version (dated 01/02/2027) at that file of the service.
  void Offrir(const TypeVersion& AVersion, const QString& AFichier) {
    // The markup here ends up as escaped text inside "Reponse". The URL points back at this same
    // service. AVersion.Numeros must have at least four entries, which are placed in the order of
    // %2 to %5.
    Repondre(QStringLiteral("<MiseAJour><URL>%1</URL><VersionCommerciale>Orbalis 2027</VersionCommerciale>"
                            "<Version>%2</Version><SousVersion>%3</SousVersion><Release>%4</Release>"
                            "<SousRelease>%5</SousRelease><DateMAJ>01/02/2027</DateMAJ></MiseAJour>")
                 .arg(Adresse(AFichier))
                 .arg(AVersion.Numeros[0])
                 .arg(AVersion.Numeros[1])
                 .arg(AVersion.Numeros[2])
                 .arg(AVersion.Numeros[3]));
  }

 private:
  QTemporaryDir FDossier;
  QProcess FProcessus;
  int FPort = 0;
};

struct TCleEssaiMaj {
  TCleEssaiMaj() {
    // A fresh key is generated for each object, so every test signs with its own key.
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(c);
    EVP_PKEY_keygen(c, &Cle);
    EVP_PKEY_CTX_free(c);
    // The public half is written as PEM to a memory BIO. Its bytes are copied into Publique before
    // the BIO is freed, because p points inside the BIO.
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, Cle);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    Publique = QByteArray(p, int(n));
    BIO_free(b);
  }
  ~TCleEssaiMaj() { EVP_PKEY_free(Cle); }
  TCleEssaiMaj(const TCleEssaiMaj&) = delete;
  TCleEssaiMaj& operator=(const TCleEssaiMaj&) = delete;
  QByteArray Signer(const QByteArray& ADonnees) const {
    EVP_MD_CTX* m = EVP_MD_CTX_new();
    // Ed25519 signs the message itself, with no separate digest, which is why the digest argument
    // is null.
    EVP_DigestSignInit(m, nullptr, nullptr, nullptr, Cle);
    // An Ed25519 signature is always 64 bytes, so the buffer size is fixed and t is not used to
    // shrink it.
    QByteArray s(64, '\0');
    size_t t = 64;
    EVP_DigestSign(m, reinterpret_cast<unsigned char*>(s.data()), &t,
                   reinterpret_cast<const unsigned char*>(ADonnees.constData()), size_t(ADonnees.size()));
    EVP_MD_CTX_free(m);
    return s;
  }
  // Owned by this object and freed in the destructor. Copying is deleted so the key is freed once.
  EVP_PKEY* Cle = nullptr;
  QByteArray Publique;
};
