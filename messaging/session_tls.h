#pragma once
// The client side of a TLS session that owns no socket: its driver moves the bytes. The session
// tells through its exchange state what it wants next (bytes to send, bytes to receive, decrypted
// bytes to hand over, nothing), takes the bytes received and gives back what to send. It carries
// the handshake towards a named server, the encryption and decryption of records, a renegotiation
// asked by the server, a client certificate when the server asks for one, the orderly closing and
// a description of what was negotiated.
//
// The server's certificate is always verified against the trusted authorities (the system's, or
// the file named by SSL_CERT_FILE) and against the name given to Initialiser (a host name or an IP
// address); TLS 1.2 is the oldest protocol accepted.
//
// Client certificates are looked for in the folder DossierCertificatsClient(), by default the
// user's own: "Velmora/CertificatsClient" in the user's data folder, made readable by its owner
// only when a server first asks for a certificate. Each "*.pem" file holds one certificate and its
// private key; the first whose issuer is among the authorities the server accepts is offered. No
// folder, a folder that another user owns or may write into, or no match: the handshake goes on
// without a certificate.

#include "chaines_ressources.h"
#include "objet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(SErreurSecuriteTLS, "SessionTLS", "SErreurSecuriteTLS",
                     "Impossible de sécuriser l'échange avec TLS (0x%0:8x - %1:s)");
ORB_CHAINE_RESSOURCE(SCertificatClientIntrouvable, "SessionTLS", "SCertificatClientIntrouvable",
                     "Impossible de trouver un certificat client pour poursuivre l'échange TLS - Autorité de "
                     "certification : ");

enum TypeEtatSessionTLS {
  estNonInitialisee = 0,
  estInitEnCours = 1,
  estInitialisee = 2,
  estFinalEnCours = 3,
  estFinalisee = 4,
  estErreur = 5
};

enum TypeEtatEchangeTLS { eetHorsEchange = 0, eetPreteAEnvoyer = 1, eetAttenteDonnees = 2, eetDonneesRecues = 3 };

// The folder of the client certificates (empty: none): the one the program chose, else the
// user's own folder (empty when the user has no data folder).
QString DossierCertificatsClient();
// The program's choice (empty: no client certificate at all), and back to the user's folder.
void DefinirDossierCertificatsClient(const QString& ADossier);
void RetablirDossierCertificatsClient();

struct TypeContexteTLS;

class TSessionTLSClient : public TObject {
 public:
  TSessionTLSClient();
  ~TSessionTLSClient() override;
  TSessionTLSClient(const TSessionTLSClient&) = delete;
  TSessionTLSClient& operator=(const TSessionTLSClient&) = delete;

  // Starts the handshake towards ANomDest (the name the certificate must carry).
  void Initialiser(const QString& ANomDest);
  // Starts the orderly closing (the close alert to send).
  void Finaliser();
  // Gives the session up after a failure of the driver; it is then only good for freeing.
  void Abandonner();
  // The driver expects a message from the peer.
  void UnMessageDoitArriver();
  void TraiterDonneesChiffreesRecues(const QByteArray& ADonnees);
  QByteArray DonneesChiffreesAEnvoyer();
  QByteArray ChiffrerDonnees(const QByteArray& ADonnees);
  QByteArray DonneesRecuesDechiffrees();
  // "Protocole : ... / cipher [bits] / hash [bits] / key exchange [bits]".
  QString GetInfoTLS() const;
  QString InfoTLS() const { return GetInfoTLS(); }

  TypeEtatSessionTLS Etat() const { return FEtat; }
  TypeEtatEchangeTLS EtatEchange() const { return FEtatEchange; }

 private:
  void EtapeNegociation();
  void EtapeDechiffrement();
  void Achever();
  void Distribuer();
  void RecupererSortie();
  [[noreturn]] void LeverErreurSecurite(unsigned long ACode = 0);
  void Liberer();

  TypeEtatSessionTLS FEtat = estNonInitialisee;
  TypeEtatEchangeTLS FEtatEchange = eetHorsEchange;
  bool FDernierEchange = false;
  TypeContexteTLS* FContexte = nullptr;
  QByteArray FDonneesAEnvoyer;
  QByteArray FReponse;
};
