#pragma once
// One mail whose body is an HTML page in 7-bit US-ASCII, with optional attachments: a MIME entity
// with a fixed tree (multipart/mixed > multipart/related > text/html, attachments after the
// related part; a container with one section stands aside). It keeps its recipients (direct,
// copy, blind copy), subject, sender on whose behalf it goes, mailer, identifier and date, gives
// the mail text and the addresses for RCPT TO, and can turn itself into its kept copy.
// Characters that US-ASCII cannot carry are written as HTML entities.
//
// Dates come from the mail clock, the local time by default; tests set their own.

#include "objet_mime.h"
#include "parametres_internet.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <functional>

class QIODevice;

ORB_CHAINE_RESSOURCE(SMailEnvoyeLe, "CourrierHtml", "SMailEnvoyeLe", "Mail envoyé le ");
ORB_CHAINE_RESSOURCE(SAuxDestinatairesSuivants, "CourrierHtml", "SAuxDestinatairesSuivants",
                     "aux destinataires suivants :");

// The clock of the mails (dates, banners, identifiers).
using TypeHorlogeCourrier = std::function<QDateTime()>;
QDateTime MaintenantCourrier();
// Replaces the clock; an empty function restores the local time.
void DefinirHorlogeCourrier(TypeHorlogeCourrier AHorloge);

class TCourrierHtml : public TObjetMime {
 public:
  enum TypeDestinataire { Direct = 0, EnCopie = 1, EnCopieCachee = 2 };

  explicit TCourrierHtml(const QString& ASeparateur);

  void AjouterDestinataire(const QString& ADestinataire, TypeDestinataire AType);
  void AjouterDestinataire(const QStringList& ADestinataires, TypeDestinataire AType);
  QStringList GetDestinataires(TypeDestinataire AType) const { return FDestinataires[size_t(AType)]; }
  QStringList Destinataires(TypeDestinataire AType) const { return GetDestinataires(AType); }

  // The whole mail text: headers, then the body.
  QString EntetesEtContenu(const TypeParametresSmtp& AParametres) const;
  // The addresses for RCPT TO: every recipient of the three lists, in order, duplicates kept.
  QStringList AdressesDestinataires() const;
  // A base64 attachment after the HTML part; without a stream the caller fills its content.
  TObjetMime* AjouterPieceJointe(QIODevice* APieceJointe, const QString& ANomPieceJointe);
  // Turns the mail into its kept copy, for the addresses of AAdresseCopie (";" between them).
  void CreerCopieDeSauvegarde(const QString& AAdresseCopie);

  static QStringList FormerAdresseEMail(const QString& APrenom, const QString& ANom, const QString& AEmail);
  static QString GetDateRfc822();
  static QString DateRfc822De(const QDateTime& AMoment);
  static QString ExtraireExtension(const QString& ANomCompletFichier);
  static QString DebutHTML(const QString& ATitre);
  static QString FinHTML();
  static QString TypeMediaExtension(const QString& AExtension);

  TObjetMime* Corps() const { return Section(0); }
  TObjetMime* SectionHtml() const { return Corps()->Section(0); }
  QString ContenuHtml() const;
  void SetContenuHtml(const QString& AValeur);
  const QString& Titre() const { return FTitre; }
  void SetTitre(const QString& AValeur) { FTitre = AValeur; }
  const QString& NomMailer() const { return FNomMailer; }
  void SetNomMailer(const QString& AValeur) { FNomMailer = AValeur; }
  const QString& Identifiant() const { return FIdentifiant; }
  void SetIdentifiant(const QString& AValeur) { FIdentifiant = AValeur; }
  const QString& DateRfc822() const { return FDateRfc822; }
  void SetDateRfc822(const QString& AValeur) { FDateRfc822 = AValeur; }
  const QString& DeLaPartDe() const { return FDeLaPartDe; }
  void SetDeLaPartDe(const QString& AValeur) { FDeLaPartDe = AValeur; }

 private:
  std::array<QStringList, 3> FDestinataires;
  QString FTitre;
  QString FNomMailer;
  QString FIdentifiant;
  QString FDateRfc822;
  QString FDeLaPartDe;
};
