/*
 * Implements a blocking SMTP client over a QTcpSocket, with optional TLS. Waiting is done in one
 * of two ways: short blocking slices of TrancheAttenteMs when no IAttenteRetourAsynchrone is
 * given, or that object's Attendre otherwise. Socket errors raised by the error signal are
 * collected in FErreursSocket and thrown at the next wait. Replies, whether received in clear or
 * decrypted by FSessionTLS, pile up in FTamponClair, which finds where a multi-line reply ends. A
 * session runs in this order: DebutSessionSmtp, then Envoyer once per message, then
 * FinSessionSmtp. Interrompre ends any loop at its next check.
 */
#include "client_smtp.h"

#include "attente_retour_asynchrone.h"
#include "exceptions.h"
#include "format.h"
#include "pile_gestion_message_simple.h"
#include "trace.h"

#include <QHostInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cctype>

namespace {

// The code of a socket error as the system's sockets number it.
int SmtpCodeErreurSocket(QAbstractSocket::SocketError AErreur) {
  // Qt errors that are not listed fall to the default case and keep their own Qt enum value. For
  // example, UnknownSocketError gives -1 rather than a number in the 10000 range.
  switch (AErreur) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10065;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return int(AErreur);
  }
}

QString SmtpTexteDesOctets(const QByteArray& AOctets) {
  QString r(AOctets.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < AOctets.size(); ++i) {
    const uchar c = uchar(AOctets[i]);
    r[i] = c < 128 ? QChar(c) : QChar(u'?');
  }
  return r;
}

}  // namespace

// The scan restarts at FRecherche, so bytes already scanned are not searched again. A line is a
// continuation when its fourth byte is '-' after three digits, as in "250-SIZE". The first line
// without that ends the reply, and FFin is set to the byte after its LF. For example,
// "250-A\r\n250 B\r\n" gives 14. A line shorter than four bytes also ends the reply. FFin stays
// cached until Extraire resets it.
qsizetype TTamponReponseSmtp::FinReponse() {
  while (FFin < 0) {
    const qsizetype fin = FOctets.indexOf('\n', FRecherche);
    if (fin < 0) {
      // When no LF is found, the scan skips to the end while FDebutLigne keeps the start of the
      // partial line. The next call then only looks at newly added bytes.
      FRecherche = FOctets.size();
      return -1;
    }
    const QByteArrayView ligne(FOctets.constData() + FDebutLigne, fin - FDebutLigne);
    const bool suite = ligne.size() >= 4 && ligne[3] == '-' && std::isdigit(uchar(ligne[0])) &&
                       std::isdigit(uchar(ligne[1])) && std::isdigit(uchar(ligne[2]));
    FDebutLigne = FRecherche = fin + 1;
    if (!suite) FFin = fin + 1;
  }
  return FFin;
}

QByteArray TTamponReponseSmtp::Extraire(qsizetype AFin) {
  // AFin is clamped to the range 0 to the buffer size, so a -1 or an overlong end cannot cut
  // outside the buffer. Bytes after AFin stay buffered for the next reply, and the scan state is
  // reset so they are searched from their start.
  AFin = std::clamp<qsizetype>(AFin, 0, FOctets.size());
  QByteArray tete = FOctets.left(AFin);
  FOctets.remove(0, AFin);
  FDebutLigne = FRecherche = 0;
  FFin = -1;
  return tete;
}

// Produces one byte per code point. ASCII is kept as is. Any other character is decomposed (NFD)
// and its base letter is kept when that letter is ASCII, so 'é' becomes 'e'; otherwise it becomes
// '?', as '€' does. No byte of 128 or above ever reaches the socket from the commands or the
// message data.
QByteArray SmtpVersAscii(const QString& ATexte) {
  QByteArray r;
  r.reserve(ATexte.size());
  for (const char32_t c : ATexte.toUcs4()) {
    if (c < 128) {
      r.append(char(c));
      continue;
    }
    const QString decompose = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    r.append(!decompose.isEmpty() && decompose[0].unicode() < 128 ? char(decompose[0].unicode()) : '?');
  }
  return r;
}

// The Base64 text is cut every 76 characters with CR LF between the pieces and none at the end.
// For example, 100 Base64 characters give 76, CR LF, then 24.
QString SmtpBase64(const QByteArray& AOctets) {
  const QByteArray b = AOctets.toBase64();
  QString r;
  for (qsizetype i = 0; i < b.size(); i += 76) {
    if (i > 0) r += QStringLiteral("\r\n");
    r += QString::fromLatin1(b.mid(i, 76));
  }
  return r;
}

// Rejects CR, LF and NUL, which would end or corrupt the command line, and '<' and '>', which
// would break the angle brackets placed around the address. An empty address is accepted.
bool AdresseSmtpAcceptable(const QString& AAdresse) {
  for (const QChar c : AAdresse)
    if (c == u'\r' || c == u'\n' || c == QChar(0) || c == u'<' || c == u'>') return false;
  return true;
}

TClientSmtp::TClientSmtp(const TypeParametresSmtp& AParametres, TCustomTraceur* ATraceur,
                         IAttenteRetourAsynchrone* AAttente)
    : FTraceur(ATraceur), FParametres(AParametres), FSocket(std::make_unique<QTcpSocket>()), FAttente(AAttente) {
  // The socket is the context object, so this handler, which captures this, goes away together
  // with the socket.
  QObject::connect(FSocket.get(), &QAbstractSocket::errorOccurred, FSocket.get(),
                   [this](QAbstractSocket::SocketError AErreur) {
                     // A slice of a wait that ends empty is no error: the time limit is the client's.
                     if (AErreur == QAbstractSocket::SocketTimeoutError) return;
                     // Errors accumulate, one per line, until VerifierAttente throws them all
                     // together as one exception.
                     if (!FErreursSocket.isEmpty()) FErreursSocket += QStringLiteral("\r\n");
                     FErreursSocket += Format(LireChaine(SErreurSocketAsynchrone), SmtpCodeErreurSocket(AErreur));
                   });
  // The check comes after the socket is created. On incomplete parameters the constructor throws,
  // so no client exists without them.
  if (AParametres.SontIncomplets()) throw Exception(LireChaine(SParametresSmtpIncomplets));
}

TClientSmtp::~TClientSmtp() {
  if (FSocket) {
    // Cutting every signal connection first means the error handler that captures this cannot run
    // while abort tears the connection down.
    FSocket->disconnect();
    FSocket->abort();
  }
}

void TClientSmtp::Tracer(const QString& ATexte) { TCustomTraceur::TracerChaine(FTraceur, ATexte); }

void TClientSmtp::VerifierInterruption() {
  if (FInterrompu) throw EAbort(LireChaine(SEnvoiInterrompu));
}

// The timer is started by each loop, so the limit applies to each wait, not to the whole session.
// A TimeOut of 0 means no limit only when an asynchronous wait is given. Without one,
// LimiteAttenteSansDelaiMs is used, so that a blocking loop cannot run forever.
void TClientSmtp::VerifierDelai(const QElapsedTimer& ADebut) const {
  uint32_t limite = FParametres.TimeOut;
  if (limite == 0 && !FAttente) limite = LimiteAttenteSansDelaiMs;
  if (limite != 0 && ADebut.elapsed() > qint64(limite)) throw Exception(LireChaine(SDelaiSmtpDepasse));
}

// Without an asynchronous wait, the caller has already blocked in a waitFor call, and a reception
// on a socket that is no longer connected and has nothing to read is an error. With an
// asynchronous wait, an EAbort raised by Attendre is rethrown with the interruption text when
// Interrompre caused it, and rethrown unchanged otherwise.
void TClientSmtp::VerifierAttente(const QElapsedTimer& ADebut, TypeAttente AType) {
  VerifierDelai(ADebut);
  if (!FAttente) {
    if (AType == TypeAttente::Reception && FSocket->state() != QAbstractSocket::ConnectedState &&
        FSocket->bytesAvailable() == 0)
      throw Exception(LireChaine(SBufferNulSmtp));
  } else {
    try {
      FAttente->Attendre();
    } catch (const EAbort&) {
      if (FInterrompu) throw EAbort(LireChaine(SEnvoiInterrompu));
      throw;
    }
  }
  if (!FErreursSocket.isEmpty()) {
    QString erreurs;
    // Swapping empties FErreursSocket before the throw, so the same errors are not reported again
    // at the next wait.
    erreurs.swap(FErreursSocket);
    throw Exception(erreurs);
  }
  // A connection lost and already reported: nothing more can come.
  if (AType != TypeAttente::Connexion && FSocket->state() == QAbstractSocket::UnconnectedState &&
      FSocket->bytesAvailable() == 0)
    throw Exception(LireChaine(SBufferNulSmtp));
}

// Blocks for at most one slice, and only when there is no asynchronous wait and no pending byte.
// Reads at most 65536 bytes at a time, and returns an empty array when nothing has arrived.
QByteArray TClientSmtp::Recevoir() {
  if (FSocket->bytesAvailable() == 0 && !FAttente && FSocket->state() == QAbstractSocket::ConnectedState)
    FSocket->waitForReadyRead(TrancheAttenteMs);
  return FSocket->read(65536);
}

void TClientSmtp::EcrireOctets(const QByteArray& AOctets) {
  if (AOctets.isEmpty()) return;
  FSocket->write(AOctets);
  QElapsedTimer debut;
  debut.start();
  // write only queues the bytes, so the loop waits until the queue is empty. Each pass checks for
  // an interruption, the time limit and any socket errors.
  while (FSocket->bytesToWrite() > 0) {
    VerifierInterruption();
    if (!FAttente && FSocket->state() == QAbstractSocket::ConnectedState) FSocket->waitForBytesWritten(TrancheAttenteMs);
    if (FSocket->bytesToWrite() == 0) break;
    VerifierAttente(debut, TypeAttente::Emission);
    if (FSocket->state() != QAbstractSocket::ConnectedState) throw Exception(LireChaine(SBufferNulSmtp));
  }
}

// When no complete reply is buffered, this returns an empty text, or everything that is buffered
// when AToutSiIncomplete is set (which may also be empty).
QString TClientSmtp::ExtraireReponse(bool AToutSiIncomplete) {
  qsizetype fin = FTamponClair.FinReponse();
  if (fin < 0) {
    if (!AToutSiIncomplete) return QString();
    fin = FTamponClair.Taille();
  }
  return SmtpTexteDesOctets(FTamponClair.Extraire(fin));
}

void TClientSmtp::VerifierTailleReponse() {
  // Only a buffer that is larger than TailleMaxReponse and still has no end of reply fails. The
  // message quotes its first 200 bytes.
  if (FTamponClair.Taille() > TailleMaxReponse && FTamponClair.FinReponse() < 0)
    throw Exception(Format(LireChaine(SEchecEchangeSmtp), SmtpTexteDesOctets(FTamponClair.Octets().left(200))));
}

QString TClientSmtp::LireReponseEnClair() {
  QElapsedTimer debut;
  debut.start();
  while (FTamponClair.FinReponse() < 0) {
    VerifierInterruption();
    VerifierDelai(debut);
    const QByteArray recus = Recevoir();
    if (recus.isEmpty())
      VerifierAttente(debut, TypeAttente::Reception);
    else
      FTamponClair.Ajouter(recus);
    VerifierTailleReponse();
  }
  const QString texte = ExtraireReponse(false);
  Tracer(QStringLiteral("<< ") + texte);
  return texte;
}

// Drives the TLS session's exchange states. It sends the encrypted data that is ready, reads when
// the session waits for data, and moves decrypted data into FTamponClair. The loop ends when the
// session leaves the exchange or, if AReponseAttendue is set, as soon as a complete reply is
// buffered. Any exception abandons the session before it propagates.
QString TClientSmtp::BoucleEchangeTLS(bool AReponseAttendue) {
  QElapsedTimer debut;
  debut.start();
  try {
    for (bool fini = false; !fini;) {
      VerifierInterruption();
      if (AReponseAttendue && FTamponClair.FinReponse() >= 0) break;
      VerifierDelai(debut);
      switch (FSessionTLS.EtatEchange()) {
        case eetHorsEchange:
          fini = true;
          break;
        case eetPreteAEnvoyer: {
          const QByteArray octets = FSessionTLS.DonneesChiffreesAEnvoyer();
          EcrireOctets(octets);
          Tracer(Format("  [TLS] >> %d octets", int(octets.size())));
          break;
        }
        case eetAttenteDonnees: {
          const QByteArray recus = Recevoir();
          if (recus.isEmpty()) {
            VerifierAttente(debut, TypeAttente::Reception);
          } else {
            Tracer(Format("  [TLS] << %d octets", int(recus.size())));
            FSessionTLS.TraiterDonneesChiffreesRecues(recus);
          }
          break;
        }
        case eetDonneesRecues:
          FTamponClair.Ajouter(FSessionTLS.DonneesRecuesDechiffrees());
          VerifierTailleReponse();
          // Only part of a reply was decrypted, so the session is told to keep waiting for another
          // message.
          if (FTamponClair.FinReponse() < 0) FSessionTLS.UnMessageDoitArriver();
          break;
      }
    }
  } catch (...) {
    FSessionTLS.Abandonner();
    throw;
  }
  // After a handshake or a close (AReponseAttendue false), only a complete reply is returned, for
  // example an implicit-TLS greeting; anything else gives an empty text.
  const QString texte = ExtraireReponse(AReponseAttendue);
  if (!texte.isEmpty()) Tracer(QStringLiteral("<< ") + texte);
  return texte;
}

QString TClientSmtp::LireReponse() {
  if (FSessionTLS.Etat() == estNonInitialisee) return LireReponseEnClair();
  // When a complete reply is already buffered, no new message is requested, and the loop stops at
  // its first check.
  if (FTamponClair.FinReponse() < 0) FSessionTLS.UnMessageDoitArriver();
  return BoucleEchangeTLS(true);
}

QString TClientSmtp::EnvoyerCommande(const QString& ACommande, const QString& ATrace) {
  VerifierInterruption();
  const QString ligne = ACommande + QStringLiteral("\r\n");
  // When ATrace is given, it is traced instead of the command, which keeps the credentials out of
  // the trace.
  Tracer(QStringLiteral(">> ") + (ATrace.isEmpty() ? ligne : ATrace + QStringLiteral("\r\n")));
  const QByteArray octets = SmtpVersAscii(ligne);
  if (FSessionTLS.Etat() != estNonInitialisee) {
    QByteArray chiffres;
    try {
      chiffres = FSessionTLS.ChiffrerDonnees(octets);
      EcrireOctets(chiffres);
    } catch (...) {
      FSessionTLS.Abandonner();
      throw;
    }
    Tracer(Format("  [TLS] >> %d octets", int(chiffres.size())));
    // One command is always followed by reading exactly one reply, over TLS or in clear.
    return LireReponse();
  }
  EcrireOctets(octets);
  return LireReponseEnClair();
}

void TClientSmtp::VerifierCode(const QString& AReponse, const char* ACode) {
  // The check is a plain prefix match against the start of the reply. On a mismatch, the whole
  // reply text goes into the exception.
  if (!AReponse.startsWith(QLatin1String(ACode))) throw Exception(Format(LireChaine(SEchecEchangeSmtp), AReponse));
}

// Empties the reply buffer, then connects within the same time limit as the other loops. With
// implicit TLS, the handshake comes first, and the greeting is read afterwards only when the
// handshake did not already deliver it. FESmtp, set from the greeting, decides between EHLO and
// HELO.
QString TClientSmtp::Connecter() {
  FTamponClair.Vider();
  FSocket->connectToHost(FParametres.NomServeur, FParametres.PortIpServeur);
  QElapsedTimer debut;
  debut.start();
  while (FSocket->state() != QAbstractSocket::ConnectedState) {
    VerifierInterruption();
    if (!FAttente) FSocket->waitForConnected(TrancheAttenteMs);
    if (FSocket->state() == QAbstractSocket::ConnectedState) break;
    VerifierAttente(debut, TypeAttente::Connexion);
  }
  QString reponse;
  if (FParametres.TLSImplicite) {
    reponse = DebutTLS();
    if (reponse.isEmpty()) reponse = LireReponse();
  } else {
    reponse = LireReponse();
  }
  VerifierCode(reponse, "220");
  // The match is case-insensitive. A greeting that mentions a proxy is followed by a second 220
  // line, which is the one kept.
  if (reponse.toLower().contains(QStringLiteral("proxy"))) {
    // A relay greets before the real server.
    reponse = LireReponse();
    VerifierCode(reponse, "220");
  }
  FESmtp = reponse.contains(QStringLiteral("ESMTP"));
  return reponse;
}

void TClientSmtp::Deconnecter() {
  // The TLS close is sent only for an established session. abort then drops whatever
  // disconnectFromHost could not close at once.
  if (FSessionTLS.Etat() == estInitialisee) FinTLS();
  FSocket->disconnectFromHost();
  if (FSocket->state() != QAbstractSocket::UnconnectedState) FSocket->abort();
}

QString TClientSmtp::DebutTLS() {
  Tracer(QStringLiteral("(Négociation TLS)"));
  // Nothing received in clear before the handshake may pass for a reply inside TLS.
  FTamponClair.Vider();
  FSocket->readAll();
  QString texte;
  try {
    FSessionTLS.Initialiser(FParametres.NomServeur);
  } catch (...) {
    FSessionTLS.Abandonner();
    throw;
  }
  // Returns any complete reply that was decrypted during the handshake. With implicit TLS, this
  // can be the greeting.
  texte = BoucleEchangeTLS(false);
  if (FTraceur) Tracer(QStringLiteral("Info TLS : ") + FSessionTLS.GetInfoTLS());
  return texte;
}

QString TClientSmtp::FinTLS() {
  Tracer(QStringLiteral("(Fin TLS)"));
  try {
    FSessionTLS.Finaliser();
  } catch (...) {
    FSessionTLS.Abandonner();
    throw;
  }
  return BoucleEchangeTLS(false);
}

QString TClientSmtp::EnvoyerEhlo() {
  QString hote = QHostInfo::localHostName();
  // An empty local host name is replaced by "localhost", so that the command always carries a
  // name.
  if (hote.isEmpty()) hote = QStringLiteral("localhost");
  // The reply is read to its last line, continuation lines included.
  const QString reponse = EnvoyerCommande((FESmtp ? QStringLiteral("EHLO ") : QStringLiteral("HELO ")) + hote);
  VerifierCode(reponse, "250");
  return reponse;
}

QString TClientSmtp::EnvoyerStartTls() {
  const QString r = EnvoyerCommande(QStringLiteral("STARTTLS"));
  VerifierCode(r, "220");
  return r;
}

QString TClientSmtp::EnvoyerAuthLogin() {
  const QString r = EnvoyerCommande(QStringLiteral("AUTH LOGIN"));
  VerifierCode(r, "334");
  return r;
}

QString TClientSmtp::EnvoyerIdentifiantBase64() {
  // The identifier is sent as UTF-8 in Base64. The trace shows only the mask text.
  const QString r = EnvoyerCommande(SmtpBase64(FParametres.Identifiant.toUtf8()), QStringLiteral("<masqué>"));
  VerifierCode(r, "334");
  return r;
}

QString TClientSmtp::EnvoyerMotDePasseBase64() {
  const QString r = EnvoyerCommande(SmtpBase64(FParametres.MotDePasse.toUtf8()), QStringLiteral("<masqué>"));
  VerifierCode(r, "235");
  return r;
}

QString TClientSmtp::EnvoyerQuit() {
  const QString r = EnvoyerCommande(QStringLiteral("QUIT"));
  VerifierCode(r, "221");
  return r;
}

QString TClientSmtp::EnvoyerRSet() { return EnvoyerCommande(QStringLiteral("RSET")); }

QString TClientSmtp::EnvoyerMailFrom() {
  if (!AdresseSmtpAcceptable(FParametres.AdresseExpediteur))
    throw Exception(Format(LireChaine(SAdresseInterdite), FParametres.AdresseExpediteur));
  const QString r = EnvoyerCommande(QStringLiteral("MAIL FROM: <") + FParametres.AdresseExpediteur + u'>');
  VerifierCode(r, "250");
  return r;
}

QString TClientSmtp::EnvoyerRcptTo(const QString& ADestinataire) {
  if (!AdresseSmtpAcceptable(ADestinataire)) throw Exception(Format(LireChaine(SAdresseInterdite), ADestinataire));
  const QString r = EnvoyerCommande(QStringLiteral("RCPT TO: <") + ADestinataire + u'>');
  VerifierCode(r, "250");
  return r;
}

QString TClientSmtp::EnvoyerData() {
  const QString r = EnvoyerCommande(QStringLiteral("DATA"));
  VerifierCode(r, "354");
  return r;
}

QString TClientSmtp::EnvoyerDonnees(const QString& ADonnees) {
  // Every line end becomes CR LF first, so that no lone CR or LF before a dot escapes the stuffing.
  QString texte = ADonnees;
  texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texte.replace(u'\r', u'\n');
  texte.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  if (!texte.isEmpty() && !texte.endsWith(QStringLiteral("\r\n"))) texte += QStringLiteral("\r\n");
  texte.replace(QStringLiteral("\r\n."), QStringLiteral("\r\n.."));
  // The first line is a line too: its dot would be taken away by the server.
  if (texte.startsWith(u'.')) texte.prepend(u'.');
  const QString r = EnvoyerCommande(texte + u'.');
  VerifierCode(r, "250");
  return r;
}

// The steps are: connect, EHLO, STARTTLS when the server offers it and it is allowed, then a new
// EHLO inside TLS, then AUTH LOGIN. Authentication needs an encrypted session unless
// IgnorerStartTls is set. Any failure is traced and then rethrown.
void TClientSmtp::DebutSessionSmtp() {
  try {
    Connecter();
    const QString ehlo = EnvoyerEhlo();
    // A session already encrypted from its first byte does not take up a STARTTLS offered inside it.
    if (!FParametres.IgnorerStartTls && FSessionTLS.Etat() == estNonInitialisee &&
        ehlo.contains(QStringLiteral("STARTTLS"))) {
      EnvoyerStartTls();
      DebutTLS();
      EnvoyerEhlo();
    }
    if (FParametres.AvecAuthentification) {
      if (FSessionTLS.Etat() != estInitialisee && !FParametres.IgnorerStartTls)
        throw Exception(LireChaine(SAuthentificationSansChiffrement));
      EnvoyerAuthLogin();
      EnvoyerIdentifiantBase64();
      EnvoyerMotDePasseBase64();
    }
  } catch (const std::exception& e) {
    Tracer(QStringLiteral("Exception : ") + MessageException(e));
    throw;
  }
}

// When the sender address contains either domain mark (case-insensitive), each recipient outside
// those marks must be confirmed, either by FConfirmationDestinataire or by a message box answered
// with OK. Otherwise every recipient is kept. All addresses are checked before any command is
// sent.
void TClientSmtp::Envoyer(const QString& ADonnees, const QStringList& ADestinataires) {
  const bool expediteurInterne =
      FParametres.AdresseExpediteur.contains(QString::fromUtf16(MarqueDomaineEditeur), Qt::CaseInsensitive) ||
      FParametres.AdresseExpediteur.contains(QString::fromUtf16(MarqueDomaineProduit), Qt::CaseInsensitive);
  QStringList gardes;
  for (const QString& d : ADestinataires) {
    const bool interne = d.contains(QString::fromUtf16(MarqueDomaineEditeur), Qt::CaseInsensitive) ||
                         d.contains(QString::fromUtf16(MarqueDomaineProduit), Qt::CaseInsensitive);
    if (!expediteurInterne || interne) {
      gardes.append(d);
      continue;
    }
    const QString titre = LireChaine(STitreConfirmationInterne);
    const QString texte = Format(LireChaine(STexteConfirmationInterne), d);
    const bool garde = FConfirmationDestinataire
                           ? FConfirmationDestinataire(titre, texte)
                           : AfficherMessageSimple(true, texte, titre, GMS_Confirmation,
                                                   GMS_BoutonFermer | GMS_BoutonAnnuler) == mrOk;
    if (garde) gardes.append(d);
  }
  // When no recipient remains, the method throws before anything is sent, and the session is left
  // untouched.
  if (gardes.isEmpty()) throw Exception(LireChaine(SSansDestinataire));
  try {
    for (const QString& d : gardes)
      if (!AdresseSmtpAcceptable(d)) throw Exception(Format(LireChaine(SAdresseInterdite), d));
    // Every message after the first, and every message after a failure, begins with RSET, so a
    // half-finished transaction cannot carry over.
    if (FReinitialisationNecessaire) EnvoyerRSet();
    FReinitialisationNecessaire = true;
    EnvoyerMailFrom();
    for (const QString& d : gardes) EnvoyerRcptTo(d);
    EnvoyerData();
    EnvoyerDonnees(ADonnees);
  } catch (Exception& e) {
    FReinitialisationNecessaire = true;
    QString prefixe;
    // The failure message names the recipients. With two of them, it reads as the list text
    // followed by a tab-indented line for each, then the original message.
    if (gardes.size() == 1) {
      prefixe = Format(LireChaine(SNonDelivreA), gardes.first());
    } else {
      prefixe = LireChaine(SNonDelivreAListe);
      for (const QString& d : gardes) prefixe += QStringLiteral("\r\n\t") + d;
    }
    e.SetMessage(prefixe + QStringLiteral("\r\n") + e.Message());
    Tracer(QStringLiteral("Exception : ") + e.Message());
    throw;
  }
}

// QUIT and the disconnection are best effort. A failure is traced and the socket is aborted, but
// nothing is rethrown.
void TClientSmtp::FinSessionSmtp() {
  try {
    EnvoyerQuit();
    Deconnecter();
  } catch (const std::exception& e) {
    Tracer(QStringLiteral("Exception ignorée : ") + MessageException(e));
    FSocket->abort();
  }
}

// Checks the connection, the authentication and the sender's acceptance with MAIL FROM, then quits
// without sending any mail.
void TClientSmtp::Tester() {
  DebutSessionSmtp();
  EnvoyerMailFrom();
  FinSessionSmtp();
}

// Sets the flag checked by every loop and wakes any asynchronous wait. The current operation then
// ends with the interruption message.
void TClientSmtp::Interrompre() {
  FInterrompu = true;
  if (FAttente) FAttente->Interrompre();
}
