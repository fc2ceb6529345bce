#pragma once
// The mail settings (the SMTP server, the sender, the copies, the authentication, TLS and the
// longest wait) and the proxy settings of earlier versions. Plain value records, copied on
// assignment.

#include <QString>

#include <cstdint>

struct TypeParametresSmtp {
  bool Confirmes = false;           // validated in the settings window or read back from their key
  QString NomServeur;               // host name or address of the SMTP server
  uint16_t PortIpServeur = 25;      // TCP port of the server
  QString NomExpediteur;            // display name of the sender
  QString AdresseExpediteur;        // address of the sender (MAIL FROM and "From")
  QString AdresseReponse;           // "Reply-To" when not empty
  bool ConserverUneCopie = false;   // each mail is sent again as a copy to AdresseDesCopies
  QString AdresseDesCopies;         // the addresses of the copies, separated by ";"
  bool TousEnCopieCachee = true;    // stored and edited only
  bool AvecAuthentification = false;  // AUTH LOGIN
  QString Identifiant;              // login
  QString MotDePasse;               // password, clear in memory only
  bool TLSImplicite = false;        // TLS from the first byte of the connection
  // STARTTLS is never used, even when offered: the administrator's explicit choice of a plain
  // connection, the only case in which a password may go over it.
  bool IgnorerStartTls = false;
  uint32_t TimeOut = 10000;         // the longest wait in milliseconds; 0: no limit

  // False only when the settings are confirmed and hold everything a sending needs.
  bool SontIncomplets() const;

  bool operator==(const TypeParametresSmtp&) const = default;
};

struct TypeParametresProxy {
  bool UtiliserProxy = false;
  QString NomProxy;
  uint16_t PortIpProxy = 8080;

  bool operator==(const TypeParametresProxy&) const = default;
};
