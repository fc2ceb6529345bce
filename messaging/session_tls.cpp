/*
 * Runs a TLS client session over memory buffers and leaves the network to the caller, which passes
 * in the encrypted bytes it receives and takes out the encrypted bytes to send. FEtat follows the
 * session (handshake in progress, established, closing, closed, error) and FEtatEchange tells the
 * caller what to do next: send, wait for data, collect plaintext, or nothing. Initialiser must
 * come first; the caller then alternates DonneesChiffreesAEnvoyer and
 * TraiterDonneesChiffreesRecues until the session is established, uses ChiffrerDonnees and
 * DonneesRecuesDechiffrees, and ends with Finaliser. Client certificates are offered from a
 * folder, and GetInfoTLS describes the negotiated suite.
 */
#include "session_tls.h"

#include "dossiers.h"
#include "exceptions.h"
#include "format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <optional>

namespace {

// The folder the program chose; none chosen: the user's own.
std::optional<QString>& TlsDossierCertificatsChoisi() {
  // Empty means no folder was chosen. DefinirDossierCertificatsClient sets it and
  // RetablirDossierCertificatsClient clears it.
  static std::optional<QString> dossier;
  return dossier;
}

QString TlsDossierCertificatsUtilisateur() {
  const QString donnees = TDirectory::SpecialFolder(CSIDL_LOCAL_APPDATA);
  // Returns an empty string when the platform gives no local application data folder, so no
  // certificate is ever offered.
  return donnees.isEmpty() ? QString() : QDir(donnees).filePath(QStringLiteral("Velmora/CertificatsClient"));
}

// The folder whose certificates may be offered: made owner-only when it is the user's own and
// missing; empty when it cannot be used (missing, a link, another user's, or writable by others,
// who could put a certificate of their choosing there).
QString TlsDossierCertificatsUtilisable() {
  const QString dossier = DossierCertificatsClient();
  if (dossier.isEmpty()) return QString();
  // Only the user's own folder is created when missing; a chosen folder that is missing is
  // rejected by the checks below.
  if (!TlsDossierCertificatsChoisi() && !QFileInfo::exists(dossier)) {
    if (!QDir().mkpath(dossier) ||
        !QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
      return QString();
  }
  const QFileInfo info(dossier);
  // Ownership is compared with the effective user id, so a folder created by another account fails
  // even if it is readable.
  if (!info.isDir() || info.isSymLink() || info.ownerId() != ::geteuid() ||
      (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)))
    return QString();
  return dossier;
}

// The index of the application data slot that points an SSL object back to its context.
int TlsIndexDonnees() {
  // The function-local static allocates the slot once and reuses it for every session.
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The protocol names of the description, with their numbers. TLS 1.3, the protocol negotiated first
// here, has its name too (the security package's own for it) rather than "Protocole inconnu".
struct TypeTlsNomProtocole {
  uint32_t Valeur;
  const char* Nom;
};
constexpr TypeTlsNomProtocole TlsProtocoles[] = {
    {0x00000001, "SP_PROT_PCT1_SERVER"},   {0x00000002, "SP_PROT_PCT1_CLIENT"},
    {0x00000004, "SP_PROT_SSL2_SERVER"},   {0x00000008, "SP_PROT_SSL2_CLIENT"},
    {0x00000010, "SP_PROT_SSL3_SERVER"},   {0x00000020, "SP_PROT_SSL3_CLIENT"},
    {0x00000040, "SP_PROT_TLS1_SERVER"},   {0x00000080, "SP_PROT_TLS1_CLIENT"},
    {0x00000100, "SP_PROT_TLS1_1_SERVER"}, {0x00000200, "SP_PROT_TLS1_1_CLIENT"},
    {0x00000400, "SP_PROT_TLS1_2_SERVER"}, {0x00000800, "SP_PROT_TLS1_2_CLIENT"},
    {0x00001000, "SP_PROT_TLS1_3_SERVER"}, {0x00002000, "SP_PROT_TLS1_3_CLIENT"},
    {0x40000000, "SP_PROT_UNI_SERVER"},    {0x80000000, "SP_PROT_UNI_CLIENT"},
};

// The protocol number of the client side for an OpenSSL version.
uint32_t TlsNumeroProtocole(int AVersion) {
  // Maps to the client-side bit of TlsProtocoles. For example, TLS1_2_VERSION gives 0x800, which
  // GetInfoTLS prints as SP_PROT_TLS1_2_CLIENT; any other version gives 0, which matches no entry.
  switch (AVersion) {
    case SSL3_VERSION: return 0x20;
    case TLS1_VERSION: return 0x80;
    case TLS1_1_VERSION: return 0x200;
    case TLS1_2_VERSION: return 0x800;
    case TLS1_3_VERSION: return 0x2000;
    default: return 0;
  }
}

// Algorithm numbers of the description.
constexpr uint32_t CALG_RC2 = 0x6602, CALG_AES_128 = 0x660E, CALG_AES_192 = 0x660F, CALG_AES_256 = 0x6610,
                   CALG_RC4 = 0x6801, CALG_3DES = 0x6603, CALG_DES = 0x6601;
constexpr uint32_t CALG_MD5 = 0x8003, CALG_SHA = 0x8004, CALG_SHA_256 = 0x800C, CALG_SHA_384 = 0x800D,
                   CALG_SHA_512 = 0x800E;
constexpr uint32_t CALG_RSA_SIGN = 0x2400, CALG_RSA_KEYX = 0xA400, CALG_DH_EPHEM = 0xAA02, CALG_KEA_KEYX = 0xAA04,
                   CALG_ECDH_EPHEM = 0xAE06;

// The algorithm number of a cipher (the OpenSSL identifier when it has none).
uint32_t TlsNumeroChiffrement(int ANid) {
  switch (ANid) {
    case NID_aes_128_cbc: case NID_aes_128_gcm: case NID_aes_128_ccm: return CALG_AES_128;
    case NID_aes_192_cbc: case NID_aes_192_gcm: return CALG_AES_192;
    case NID_aes_256_cbc: case NID_aes_256_gcm: case NID_aes_256_ccm: return CALG_AES_256;
    case NID_rc4: return CALG_RC4;
    case NID_rc2_cbc: return CALG_RC2;
    case NID_des_ede3_cbc: return CALG_3DES;
    case NID_des_cbc: return CALG_DES;
    // Returning the OpenSSL identifier means GetInfoTLS shows an unmapped cipher by that number in
    // hexadecimal instead of losing it.
    default: return uint32_t(ANid);
  }
}

uint32_t TlsNumeroHachage(int ANid) {
  switch (ANid) {
    case NID_md5: return CALG_MD5;
    case NID_sha1: return CALG_SHA;
    case NID_sha256: return CALG_SHA_256;
    case NID_sha384: return CALG_SHA_384;
    case NID_sha512: return CALG_SHA_512;
    default: return uint32_t(ANid);
  }
}

// Zero-padded, upper-case hexadecimal, so 0x800C becomes "0000800C".
QString TlsHexa8(uint32_t AValeur) { return QStringLiteral("%1").arg(AValeur, 8, 16, QChar(u'0')).toUpper(); }

}  // namespace

QString DossierCertificatsClient() {
  return TlsDossierCertificatsChoisi() ? *TlsDossierCertificatsChoisi() : TlsDossierCertificatsUtilisateur();
}
void DefinirDossierCertificatsClient(const QString& ADossier) { TlsDossierCertificatsChoisi() = ADossier; }
void RetablirDossierCertificatsClient() { TlsDossierCertificatsChoisi().reset(); }

struct TypeContexteTLS {
  // Owned by this record; Liberer deletes the record and with it everything below.
  SSL_CTX* Ctx = nullptr;
  SSL* Ssl = nullptr;
  BIO* Entree = nullptr;  // the bytes received, read by the session
  BIO* Sortie = nullptr;  // the bytes the session writes, to send
  bool CertificatDemande = false;
  bool CertificatFourni = false;
  // The first authority the server listed, kept only for the missing-certificate message.
  QString Autorite;

  // The SSL object is freed before its context.
  ~TypeContexteTLS() {
    if (Ssl) SSL_free(Ssl);  // frees both memory BIOs with it
    if (Ctx) SSL_CTX_free(Ctx);
  }

  // Answers the server's request for a client certificate from the configured folder.
  static int ChoisirCertificat(SSL* ASsl, X509** ACertificat, EVP_PKEY** ACle) {
    // Returns 0 (no certificate) when the SSL object carries no back pointer to its context.
    auto* contexte = static_cast<TypeContexteTLS*>(SSL_get_ex_data(ASsl, TlsIndexDonnees()));
    if (!contexte) return 0;
    contexte->CertificatDemande = true;
    const STACK_OF(X509_NAME)* autorites = SSL_get_client_CA_list(ASsl);
    // Zero when the server named no authority; any matching certificate is then acceptable.
    const int nombre = autorites ? sk_X509_NAME_num(autorites) : 0;
    if (nombre > 0) {
      char nom[512];
      X509_NAME_oneline(sk_X509_NAME_value(autorites, 0), nom, sizeof nom);
      contexte->Autorite = QString::fromUtf8(nom);
    }
    const QString dossier = TlsDossierCertificatsUtilisable();
    if (dossier.isEmpty()) {
      // Errors queued while looking are dropped, so they do not surface in a later
      // LeverErreurSecurite text.
      ERR_clear_error();
      return 0;
    }
    // Files are tried in name order and the first one that fits wins, so renaming can change which
    // certificate is sent.
    const QStringList fichiers = QDir(dossier).entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name);
    for (const QString& f : fichiers) {
      QFile fichier(QDir(dossier).filePath(f));
      if (!fichier.open(QIODevice::ReadOnly)) continue;
      // Reads at most 1 MiB; the certificate and its private key must both be in this one file.
      const QByteArray pem = fichier.read(1 << 20);
      BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
      X509* certificat = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
      BIO_free(bio);
      bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
      EVP_PKEY* cle = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
      BIO_free(bio);
      // The key must belong to the certificate; encrypted keys are not read because no password
      // callback is given.
      bool convient = certificat && cle && X509_check_private_key(certificat, cle) == 1;
      if (convient && nombre > 0) {
        convient = false;
        for (int i = 0; i < nombre && !convient; ++i)
          convient = X509_NAME_cmp(X509_get_issuer_name(certificat), sk_X509_NAME_value(autorites, i)) == 0;
      }
      // On success, ownership of the certificate and key passes to the library through the out
      // parameters, so they are not freed here.
      if (convient) {
        *ACertificat = certificat;
        *ACle = cle;
        contexte->CertificatFourni = true;
        ERR_clear_error();
        return 1;
      }
      // A file that does not fit has both parsed objects freed; either may be null, which the free
      // calls accept.
      X509_free(certificat);
      EVP_PKEY_free(cle);
    }
    ERR_clear_error();
    return 0;
  }
};

TSessionTLSClient::TSessionTLSClient() = default;

TSessionTLSClient::~TSessionTLSClient() { Liberer(); }

void TSessionTLSClient::Liberer() {
  // Deleting the record frees the SSL object and its context.
  delete FContexte;
  FContexte = nullptr;
}

void TSessionTLSClient::LeverErreurSecurite(unsigned long ACode) {
  // A zero code takes the last error the library queued.
  unsigned long code = ACode ? ACode : ERR_peek_last_error();
  QString texte;
  if (code) {
    char tampon[256];
    ERR_error_string_n(code, tampon, sizeof tampon);
    texte = QString::fromUtf8(tampon);
  }
  if (FContexte && FContexte->Ssl) {
    const long verification = SSL_get_verify_result(FContexte->Ssl);
    // A failed certificate check adds its reason to the text, so "unable to get local issuer
    // certificate" appears after the library error.
    if (verification != X509_V_OK) {
      if (!texte.isEmpty()) texte += QStringLiteral(" : ");
      texte += QString::fromUtf8(X509_verify_cert_error_string(verification));
    } else if (FContexte->CertificatDemande && !FContexte->CertificatFourni && FEtat == estInitEnCours) {
      // The server would not go on without the certificate it asked for.
      const QString autorite = FContexte->Autorite;
      ERR_clear_error();
      throw Exception(LireChaine(SCertificatClientIntrouvable) + autorite);
    }
  }
  if (texte.isEmpty()) texte = QStringLiteral("erreur TLS");
  ERR_clear_error();
  // Both throws clear the error queue first, so the next operation starts clean.
  throw Exception(Format(LireChaine(SErreurSecuriteTLS), uint32_t(code), texte));
}

void TSessionTLSClient::RecupererSortie() {
  char tampon[16384];
  // Drains the output BIO in 16 KiB chunks into FDonneesAEnvoyer; the bytes stay there until the
  // caller takes them.
  while (FContexte && BIO_ctrl_pending(FContexte->Sortie) > 0) {
    const int n = BIO_read(FContexte->Sortie, tampon, int(sizeof tampon));
    if (n <= 0) break;
    FDonneesAEnvoyer.append(tampon, n);
  }
}

void TSessionTLSClient::Initialiser(const QString& ANomDest) {
  // Repeating Initialiser drops any previous session and its unsent or unread bytes.
  Liberer();
  FDonneesAEnvoyer.clear();
  FReponse.clear();
  FDernierEchange = false;
  ERR_clear_error();
  auto* contexte = new TypeContexteTLS;
  // FContexte owns the record before any step can raise, so a failure part way through leaves it
  // for Liberer or the destructor to free.
  FContexte = contexte;
  contexte->Ctx = SSL_CTX_new(TLS_client_method());
  if (!contexte->Ctx) LeverErreurSecurite();
  // Versions below TLS 1.2 are refused.
  SSL_CTX_set_min_proto_version(contexte->Ctx, TLS1_2_VERSION);
  // The handshake fails if the server's chain does not verify against the default trust store.
  SSL_CTX_set_verify(contexte->Ctx, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(contexte->Ctx) != 1) LeverErreurSecurite();
  SSL_CTX_set_client_cert_cb(contexte->Ctx, &TypeContexteTLS::ChoisirCertificat);
  contexte->Ssl = SSL_new(contexte->Ctx);
  if (!contexte->Ssl) LeverErreurSecurite();
  SSL_set_ex_data(contexte->Ssl, TlsIndexDonnees(), contexte);
  contexte->Entree = BIO_new(BIO_s_mem());
  contexte->Sortie = BIO_new(BIO_s_mem());
  if (!contexte->Entree || !contexte->Sortie) {
    BIO_free(contexte->Entree);
    BIO_free(contexte->Sortie);
    contexte->Entree = contexte->Sortie = nullptr;
    LeverErreurSecurite();
  }
  // An empty input buffer then reads as "retry" rather than end of file, so the session reports
  // SSL_ERROR_WANT_READ and waits for more bytes.
  BIO_set_mem_eof_return(contexte->Entree, -1);
  // Both BIOs now belong to the SSL object, which is why the destructor does not free them
  // separately.
  SSL_set_bio(contexte->Ssl, contexte->Entree, contexte->Sortie);
  // The certificate must name the server: an address by its IP entry, a name by its DNS entry.
  const QByteArray nom = ANomDest.toUtf8();
  // An empty name is refused up front, because nothing could be checked against it.
  if (nom.isEmpty()) LeverErreurSecurite(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_BAD_VALUE));
  // QHostAddress parses only literal addresses; anything else is treated as a host name and also
  // sent as SNI.
  if (!QHostAddress(ANomDest).isNull()) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(contexte->Ssl), nom.constData()) != 1) LeverErreurSecurite();
  } else {
    if (SSL_set1_host(contexte->Ssl, nom.constData()) != 1) LeverErreurSecurite();
    SSL_set_tlsext_host_name(contexte->Ssl, nom.constData());
  }
  SSL_set_connect_state(contexte->Ssl);
  FEtat = estInitEnCours;
  const int r = SSL_do_handshake(contexte->Ssl);
  // The first call only produces the ClientHello, so SSL_ERROR_WANT_READ is the expected result;
  // any other failure raises.
  if (r != 1 && SSL_get_error(contexte->Ssl, r) != SSL_ERROR_WANT_READ) LeverErreurSecurite();
  RecupererSortie();
  FEtatEchange = eetPreteAEnvoyer;
  // In practice this is false here, because a handshake cannot finish before the server answers.
  FDernierEchange = r == 1;
}

QByteArray TSessionTLSClient::DonneesChiffreesAEnvoyer() {
  QByteArray donnees;
  // Swapping hands over the buffer and leaves it empty for the next round.
  donnees.swap(FDonneesAEnvoyer);
  if (FDernierEchange) {
    FDernierEchange = false;
    // These bytes were the last of the handshake or of the shutdown, so the state moves on once
    // they are taken.
    Achever();
  } else {
    FEtatEchange = eetAttenteDonnees;
  }
  return donnees;
}

void TSessionTLSClient::Achever() {
  // During the handshake, Achever only marks the session established; after a shutdown it also
  // frees the context, after which ChiffrerDonnees and GetInfoTLS raise.
  if (FEtat == estInitEnCours) {
    FEtat = estInitialisee;
  } else if (FEtat == estFinalEnCours) {
    FEtat = estFinalisee;
    Liberer();
  }
  FEtatEchange = eetHorsEchange;
}

void TSessionTLSClient::UnMessageDoitArriver() {
  if (!FDonneesAEnvoyer.isEmpty()) {
    // Bytes the session produced while reading (a renegotiation) go out before anything is awaited.
    FDernierEchange = false;
    FEtatEchange = eetPreteAEnvoyer;
  } else if (FEtat == estInitialisee && FContexte && BIO_ctrl_pending(FContexte->Entree) > 0) {
    EtapeDechiffrement();
  } else {
    FEtatEchange = eetAttenteDonnees;
  }
}

void TSessionTLSClient::TraiterDonneesChiffreesRecues(const QByteArray& ADonnees) {
  if (!FContexte) return;
  // An empty input still goes through Distribuer, so buffered bytes are processed again. The input
  // BIO grows in memory, so a short write means a failure.
  if (!ADonnees.isEmpty() && BIO_write(FContexte->Entree, ADonnees.constData(), int(ADonnees.size())) != ADonnees.size())
    LeverErreurSecurite();
  Distribuer();
}

void TSessionTLSClient::Distribuer() {
  // Received bytes are ignored in any other state.
  if (FEtat == estInitialisee)
    EtapeDechiffrement();
  else if (FEtat == estInitEnCours)
    EtapeNegociation();
}

void TSessionTLSClient::EtapeNegociation() {
  ERR_clear_error();
  const int r = SSL_do_handshake(FContexte->Ssl);
  RecupererSortie();
  // The handshake is complete.
  if (r == 1) {
    if (!FDonneesAEnvoyer.isEmpty()) {
      // The client's last handshake message: the session counts as established once it is taken.
      FDernierEchange = true;
      FEtatEchange = eetPreteAEnvoyer;
    } else {
      Achever();
      // Records that came with the server's last handshake flight are already in the input BIO and
      // would otherwise wait for the next network read.
      if (BIO_ctrl_pending(FContexte->Entree) > 0) EtapeDechiffrement();
    }
    return;
  }
  if (SSL_get_error(FContexte->Ssl, r) == SSL_ERROR_WANT_READ) {
    FDernierEchange = false;
    // More server messages are needed; anything produced meanwhile goes out first.
    FEtatEchange = FDonneesAEnvoyer.isEmpty() ? eetAttenteDonnees : eetPreteAEnvoyer;
    return;
  }
  LeverErreurSecurite();
}

void TSessionTLSClient::EtapeDechiffrement() {
  QByteArray clair;
  char tampon[16384];
  for (;;) {
    size_t lus = 0;
    ERR_clear_error();
    // Reads until the input runs dry, so a single call can join several records into one response.
    const int r = SSL_read_ex(FContexte->Ssl, tampon, sizeof tampon, &lus);
    if (r == 1) {
      clair.append(tampon, qsizetype(lus));
      continue;
    }
    const int erreur = SSL_get_error(FContexte->Ssl, r);
    if (erreur == SSL_ERROR_WANT_READ) break;
    if (erreur == SSL_ERROR_ZERO_RETURN) {
      // The peer closed the session.
      FReponse.append(clair);
      // The context is freed at once; no close_notify is sent in return and unsent bytes are
      // dropped.
      FEtat = estFinalisee;
      Liberer();
      FDonneesAEnvoyer.clear();
      // Plaintext that arrived before the close is still delivered through
      // DonneesRecuesDechiffrees.
      FEtatEchange = clair.isEmpty() ? eetHorsEchange : eetDonneesRecues;
      return;
    }
    LeverErreurSecurite();
  }
  // Reading can produce bytes to send, such as handshake answers after the session is established.
  RecupererSortie();
  // Later received bytes then go to EtapeNegociation until the new handshake completes.
  if (SSL_in_init(FContexte->Ssl)) FEtat = estInitEnCours;  // the server asked to renegotiate
  // Plaintext takes precedence, so pending output waits until UnMessageDoitArriver.
  if (!clair.isEmpty()) {
    FReponse.append(clair);
    FEtatEchange = eetDonneesRecues;
  } else if (!FDonneesAEnvoyer.isEmpty()) {
    FDernierEchange = false;
    FEtatEchange = eetPreteAEnvoyer;
  } else {
    FEtatEchange = eetAttenteDonnees;
  }
}

QByteArray TSessionTLSClient::DonneesRecuesDechiffrees() {
  QByteArray r;
  r.swap(FReponse);
  // The exchange ends here; the caller decides whether to send or wait next.
  FEtatEchange = eetHorsEchange;
  return r;
}

QByteArray TSessionTLSClient::ChiffrerDonnees(const QByteArray& ADonnees) {
  // Only an established session can encrypt; empty data only collects output that is already
  // pending.
  if (!FContexte || FEtat != estInitialisee) LeverErreurSecurite(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNINITIALIZED));
  if (!ADonnees.isEmpty()) {
    ERR_clear_error();
    size_t ecrits = 0;
    if (SSL_write_ex(FContexte->Ssl, ADonnees.constData(), size_t(ADonnees.size()), &ecrits) != 1 ||
        ecrits != size_t(ADonnees.size()))
      LeverErreurSecurite();
  }
  RecupererSortie();
  QByteArray r;
  r.swap(FDonneesAEnvoyer);
  return r;
}

void TSessionTLSClient::Finaliser() {
  if (!FContexte) LeverErreurSecurite(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNINITIALIZED));
  ERR_clear_error();
  // Sends close_notify. A result of 0 means the peer's close_notify has not arrived, which is
  // accepted.
  const int r = SSL_shutdown(FContexte->Ssl);
  if (r < 0) LeverErreurSecurite();
  RecupererSortie();
  FEtat = estFinalEnCours;
  FEtatEchange = eetPreteAEnvoyer;
  // Taking these bytes through DonneesChiffreesAEnvoyer marks the session closed and frees it
  // without waiting for the server's close_notify.
  FDernierEchange = true;
}

void TSessionTLSClient::Abandonner() {
  // An established or closed session keeps its state; only an operation in progress becomes an
  // error.
  if (FEtat == estInitEnCours || FEtat == estFinalEnCours) FEtat = estErreur;
  FEtatEchange = eetHorsEchange;
}

QString TSessionTLSClient::GetInfoTLS() const {
  if (!FContexte || !FContexte->Ssl || !SSL_get_current_cipher(FContexte->Ssl))
    const_cast<TSessionTLSClient*>(this)->LeverErreurSecurite(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNINITIALIZED));
  SSL* ssl = FContexte->Ssl;
  const SSL_CIPHER* suite = SSL_get_current_cipher(ssl);
  QString r;
  const uint32_t protocole = TlsNumeroProtocole(SSL_version(ssl));
  const char* nomProtocole = nullptr;
  // Protocol number 0 matches no entry, so an unknown version prints as "Protocole inconnu : $"
  // followed by the version in hexadecimal.
  for (const auto& p : TlsProtocoles)
    if (p.Valeur == protocole) nomProtocole = p.Nom;
  if (nomProtocole)
    r = QStringLiteral("Protocole : ") + QString::fromLatin1(nomProtocole);
  else
    r = QStringLiteral("Protocole inconnu : $") + TlsHexa8(uint32_t(SSL_version(ssl)));

  int bitsChiffrement = 0;
  SSL_CIPHER_get_bits(suite, &bitsChiffrement);
  const uint32_t chiffrement = TlsNumeroChiffrement(SSL_CIPHER_get_cipher_nid(suite));
  // Only three ciphers have names here. AES-256 prints as " / Chiffrement : $00006610 [256]".
  switch (chiffrement) {
    case CALG_RC2: r += QStringLiteral(" / CALG_RC2"); break;
    case CALG_AES_128: r += QStringLiteral(" / CALG_AES_128"); break;
    case CALG_RC4: r += QStringLiteral(" / CALG_RC4"); break;
    default: r += QStringLiteral(" / Chiffrement : $") + TlsHexa8(chiffrement);
  }
  r += QStringLiteral(" [%1]").arg(bitsChiffrement);

  int nidHachage = SSL_CIPHER_get_digest_nid(suite);
  // AEAD suites report no MAC digest (NID_undef), so the handshake digest is used instead; for
  // example, SHA-384 prints as " / Hachage : $0000800D [384]".
  const EVP_MD* hachage = nidHachage == NID_undef ? SSL_CIPHER_get_handshake_digest(suite)
                                                  : EVP_get_digestbynid(nidHachage);
  if (nidHachage == NID_undef && hachage) nidHachage = EVP_MD_get_type(hachage);
  const uint32_t numeroHachage = TlsNumeroHachage(nidHachage);
  switch (numeroHachage) {
    case CALG_MD5: r += QStringLiteral(" / CALG_MD5"); break;
    case CALG_SHA: r += QStringLiteral(" / CALG_SHA"); break;
    default: r += QStringLiteral(" / Hachage : $") + TlsHexa8(numeroHachage);
  }
  r += QStringLiteral(" [%1]").arg(hachage ? EVP_MD_get_size(hachage) * 8 : 0);

  uint32_t echange = 0;
  int bitsEchange = 0;
  // TLS 1.3 suites report no specific exchange and fall to the default, ephemeral ECDH, which the
  // server's temporary key then refines.
  switch (SSL_CIPHER_get_kx_nid(suite)) {
    case NID_kx_rsa: {
      echange = CALG_RSA_KEYX;
      if (X509* pair = SSL_get1_peer_certificate(ssl)) {
        // For RSA key exchange, the size shown is the bits of the server certificate's public key.
        if (EVP_PKEY* cle = X509_get0_pubkey(pair)) bitsEchange = EVP_PKEY_get_bits(cle);
        X509_free(pair);
      }
      break;
    }
    case NID_kx_dhe: echange = CALG_DH_EPHEM; break;
    default: echange = CALG_ECDH_EPHEM; break;
  }
  if (echange != CALG_RSA_KEYX) {
    EVP_PKEY* cleTemporaire = nullptr;
    if (SSL_get_peer_tmp_key(ssl, &cleTemporaire) == 1 && cleTemporaire) {
      bitsEchange = EVP_PKEY_get_bits(cleTemporaire);
      // A finite-field DH temporary key overrides the ECDH default; the key is freed because the
      // call returned its own reference to it.
      if (EVP_PKEY_get_base_id(cleTemporaire) == EVP_PKEY_DH) echange = CALG_DH_EPHEM;
      EVP_PKEY_free(cleTemporaire);
    }
  }
  switch (echange) {
    case CALG_RSA_SIGN: r += QStringLiteral(" / CALG_RSA_SIGN"); break;
    case CALG_RSA_KEYX: r += QStringLiteral(" / CALG_RSA_KEYX"); break;
    case CALG_DH_EPHEM: r += QStringLiteral(" / CALG_DH_EPHEM"); break;
    case CALG_KEA_KEYX: r += QStringLiteral(" / CALG_KEA_KEYX"); break;
    // An ECDH exchange has no case here and prints in decimal, as " / Échange des clés : 44550".
    default: r += QStringLiteral(" / Échange des clés : %1").arg(echange);
  }
  r += QStringLiteral(" [%1]").arg(bitsEchange);
  // Errors queued while collecting this information are dropped so they do not affect later
  // operations.
  ERR_clear_error();
  return r;
}
