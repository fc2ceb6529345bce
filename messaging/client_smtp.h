#pragma once
// The SMTP client: one session per object (connection, greeting, EHLO or HELO, STARTTLS and the
// TLS handshake, AUTH LOGIN), any number of mails on it (MAIL FROM, RCPT TO, DATA and the text),
// then QUIT. TLS, from the first byte or after STARTTLS, goes through a TSessionTLSClient whose
// exchange this client drives over its socket. Every line sent and received can be traced; the
// authentication lines are traced masked.
//
// Without a wait object the client waits on its socket in short slices; with one, every wait lets
// the thread's loop run (the window stays alive and Interrompre can be called from it). Either way
// the longest wait for a whole reply is TimeOut, however the server dribbles it; a client without a wait object and without a limit still gives up
// after LimiteAttenteSansDelaiMs, since nothing else could stop it.
//
// Safety: a password never goes over a connection in clear unless the settings chose the plain
// connection (IgnorerStartTls); addresses holding CR, LF, NUL, "<" or ">" are refused; line ends of
// the mail text are made CR LF before the dot-stuffing; replies are read to their last line
// ("ddd "), and a reply longer than TailleMaxReponse fails the exchange; clear bytes received
// before the TLS handshake are dropped.
//
// The login and the password go as base64 of their bytes in the system's code page, which is UTF-8
// here: what a server on this platform expects, and the same bytes as before for ASCII texts.

#include "chaines_ressources.h"
#include "interface.h"
#include "objet.h"
#include "parametres_internet.h"
#include "session_tls.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpSocket;
class TCustomTraceur;
class IAttenteRetourAsynchrone;

ORB_CHAINE_RESSOURCE(SParametresSmtpIncomplets, "ClientSmtp", "SParametresSmtpIncomplets",
                     "Les paramètres d'envoi des e-mails sont incomplets.");
ORB_CHAINE_RESSOURCE(SDelaiSmtpDepasse, "ClientSmtp", "SDelaiSmtpDepasse",
                     "Délai d'attente dépassé, le serveur SMTP n'a pas répondu.");
ORB_CHAINE_RESSOURCE(SBufferNulSmtp, "ClientSmtp", "SBufferNulSmtp", "Reçu buffer de taille nulle. Déconnecté ?");
ORB_CHAINE_RESSOURCE(SErreurSocketAsynchrone, "ClientSmtp", "SErreurSocketAsynchrone", "Erreur socket asynchrone %d");
ORB_CHAINE_RESSOURCE(SEchecEchangeSmtp, "ClientSmtp", "SEchecEchangeSmtp",
                     "Echec de l'échange SMTP. Message du serveur : %s");
ORB_CHAINE_RESSOURCE(SEnvoiInterrompu, "ClientSmtp", "SEnvoiInterrompu",
                     "L'envoi d'un courrier électronique a été interrompu.");
ORB_CHAINE_RESSOURCE(SSansDestinataire, "ClientSmtp", "SSansDestinataire",
                     "Impossible d'envoyer un courrier électronique sans destinataire.");
ORB_CHAINE_RESSOURCE(SNonDelivreA, "ClientSmtp", "SNonDelivreA",
                     "Le courrier électronique n'a pas pu être délivré à %s.");
ORB_CHAINE_RESSOURCE(SNonDelivreAListe, "ClientSmtp", "SNonDelivreAListe",
                     "Le courrier électronique n'a pas pu être délivré à :");
ORB_CHAINE_RESSOURCE(STitreConfirmationInterne, "ClientSmtp", "STitreConfirmationInterne",
                     "Message interne : confirmation d'envoi d'un courrier électronique");
ORB_CHAINE_RESSOURCE(STexteConfirmationInterne, "ClientSmtp", "STexteConfirmationInterne",
                     "Le destinataire %s n'appartient pas au domaine de l'éditeur.\r\nConfirmez l'envoi (OK) ou "
                     "annulez-le (Annuler).");
ORB_CHAINE_RESSOURCE(SAuthentificationSansChiffrement, "ClientSmtp", "SAuthentificationSansChiffrement",
                     "Le serveur SMTP n'a pas proposé de connexion chiffrée : le mot de passe n'a pas été envoyé. "
                     "Pour l'envoyer sans chiffrement, choisissez la connexion non chiffrée dans les paramètres "
                     "d'envoi des e-mails.");
ORB_CHAINE_RESSOURCE(SAdresseInterdite, "ClientSmtp", "SAdresseInterdite",
                     "L'adresse électronique \"%s\" contient un caractère interdit.");

// The two marks of the maker's own mail domains: a sender holding one of them confirms every
// recipient outside them.
inline constexpr const char16_t* MarqueDomaineEditeur = u"@velmora.";
inline constexpr const char16_t* MarqueDomaineProduit = u"@orbalis.";

// Text to bytes for the server: US-ASCII, an accented letter losing its accent, any other
// character outside US-ASCII becoming "?".
QByteArray SmtpVersAscii(const QString& ATexte);
// Standard base64 with CR LF after every 76 characters.
QString SmtpBase64(const QByteArray& AOctets);
// True for an address that can stand in MAIL FROM / RCPT TO (no CR, LF, NUL, "<" or ">").
bool AdresseSmtpAcceptable(const QString& AAdresse);

// The text received from a server and not yet handed over as a reply. Each byte is looked at once
// however the reply arrives: the search for the end of the first reply resumes where it stopped.
class TTamponReponseSmtp {
 public:
  void Ajouter(QByteArrayView AOctets) { FOctets.append(AOctets); }
  // The end of the first complete reply (after its last line, "ddd " or "ddd"), or -1. A line that
  // does not read as a continuation ("ddd-") ends the reply.
  qsizetype FinReponse();
  // Takes the first AFin bytes out.
  QByteArray Extraire(qsizetype AFin);
  const QByteArray& Octets() const { return FOctets; }
  qsizetype Taille() const { return FOctets.size(); }
  void Vider() { Extraire(FOctets.size()); }

 private:
  QByteArray FOctets;
  qsizetype FDebutLigne = 0;  // the first line not known to be a continuation
  qsizetype FRecherche = 0;   // where the search for that line's end resumes
  qsizetype FFin = -1;
};

class TClientSmtp : public TObject {
 public:
  // The longest wait of a client that has neither a wait object nor a time limit.
  static constexpr int LimiteAttenteSansDelaiMs = 5 * 60 * 1000;
  // The slice of a wait on the socket.
  static constexpr int TrancheAttenteMs = 100;
  // The longest reply taken from a server: a longer one fails the exchange.
  static constexpr qsizetype TailleMaxReponse = 1 << 20;

  // Raises "Les paramètres d'envoi des e-mails sont incomplets." when the settings are.
  TClientSmtp(const TypeParametresSmtp& AParametres, TCustomTraceur* ATraceur, IAttenteRetourAsynchrone* AAttente);
  ~TClientSmtp() override;
  TClientSmtp(const TClientSmtp&) = delete;
  TClientSmtp& operator=(const TClientSmtp&) = delete;

  void DebutSessionSmtp();
  void Envoyer(const QString& ADonnees, const QStringList& ADestinataires);
  void FinSessionSmtp();
  void Tester();
  void Interrompre();

  QString Connecter();
  void Deconnecter();
  QString DebutTLS();
  QString FinTLS();
  QString EnvoyerEhlo();
  QString EnvoyerStartTls();
  QString EnvoyerAuthLogin();
  QString EnvoyerIdentifiantBase64();
  QString EnvoyerMotDePasseBase64();
  QString EnvoyerQuit();
  QString EnvoyerRSet();
  QString EnvoyerMailFrom();
  QString EnvoyerRcptTo(const QString& ADestinataire);
  QString EnvoyerData();
  QString EnvoyerDonnees(const QString& ADonnees);

  // Asks whether a recipient outside the maker's domains is kept (OK); by default the message box.
  using TypeConfirmationDestinataire = std::function<bool(const QString& ATitre, const QString& ATexte)>;
  void SetConfirmationDestinataire(TypeConfirmationDestinataire AConfirmation) {
    FConfirmationDestinataire = std::move(AConfirmation);
  }

  const TSessionTLSClient& SessionTLS() const { return FSessionTLS; }

 private:
  enum class TypeAttente { Connexion, Reception, Emission };
  void VerifierAttente(const QElapsedTimer& ADebut, TypeAttente AType);
  // The time limit of a whole exchange, checked at every turn of its loop, whatever arrives.
  void VerifierDelai(const QElapsedTimer& ADebut) const;
  void VerifierInterruption();
  QByteArray Recevoir();
  void EcrireOctets(const QByteArray& AOctets);
  QString LireReponse();
  QString LireReponseEnClair();
  QString BoucleEchangeTLS(bool AReponseAttendue);
  QString EnvoyerCommande(const QString& ACommande, const QString& ATrace = QString());
  static void VerifierCode(const QString& AReponse, const char* ACode);
  void Tracer(const QString& ATexte);
  QString ExtraireReponse(bool AToutSiIncomplete);
  void VerifierTailleReponse();

  TCustomTraceur* FTraceur = nullptr;
  TypeParametresSmtp FParametres;
  std::unique_ptr<QTcpSocket> FSocket;
  QString FErreursSocket;
  TSessionTLSClient FSessionTLS;
  bool FESmtp = false;
  bool FReinitialisationNecessaire = false;
  bool FInterrompu = false;
  TRef<IAttenteRetourAsynchrone> FAttente;
  TTamponReponseSmtp FTamponClair;  // received text not yet handed over as a reply
  TypeConfirmationDestinataire FConfirmationDestinataire;
};
