/*
 * Holds the event sources, the optional sink and the open syslog identity in one state guarded by
 * a mutex. Registering numbers sources from 1 upward. Reporting looks the source up, then either
 * hands the event to the sink outside the lock or writes one sanitised line to syslog. Syslog is
 * reopened whenever the source's name, without trailing spaces, differs from the identity already
 * open.
 */
#include "journal_systeme.h"

#include <QByteArray>

#include <map>
#include <mutex>

#include <syslog.h>

namespace plateforme {

namespace {

struct TypeEtatJournalSysteme {
  std::mutex Verrou;
  TypePuitsJournalSysteme Puits;
  std::map<TypeSourceEvenements, QString> Sources;
  // The last number given; it only grows, so a forgotten source's number is not handed out again.
  TypeSourceEvenements Dernier = 0;
  // syslog keeps the identity's pointer: the text lives here as long as it is in use.
  QByteArray IdentiteOuverte;
};

TypeEtatJournalSysteme& Etat() {
  static TypeEtatJournalSysteme etat;
  return etat;
}

}  // namespace

void DefinirPuitsJournalSysteme(TypePuitsJournalSysteme APuits) {
  TypeEtatJournalSysteme& e = Etat();
  std::lock_guard<std::mutex> verrou(e.Verrou);
  e.Puits = std::move(APuits);
}

TypeSourceEvenements EnregistrerSourceEvenements(const QString& ANomSource) {
  if (ANomSource.trimmed().isEmpty()) return 0;
  TypeEtatJournalSysteme& e = Etat();
  std::lock_guard<std::mutex> verrou(e.Verrou);
  // The pre-increment makes the first source 1, keeping 0 for none.
  const TypeSourceEvenements source = ++e.Dernier;
  e.Sources[source] = ANomSource;
  return source;
}

void DesenregistrerSourceEvenements(TypeSourceEvenements ASource) {
  TypeEtatJournalSysteme& e = Etat();
  std::lock_guard<std::mutex> verrou(e.Verrou);
  e.Sources.erase(ASource);
}

QString LigneJournalSysteme(uint32_t AIdentifiant, const QString& AMessage) {
  QString texte = AMessage;
  // CRLF is folded first so that it yields one separator, not two.
  texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  while (texte.endsWith(QLatin1Char('\n')) || texte.endsWith(QLatin1Char('\r'))) texte.chop(1);
  // Example: identifier 7 and message "a\r\nb\n" become "a\nb\n", then "a\nb" once trailing breaks
  // are chopped, and the line is "[7] a | b".
  QString ligne = QStringLiteral("[%1] ").arg(AIdentifiant);
  ligne.reserve(ligne.size() + texte.size());
  for (const QChar c : texte) {
    const char16_t u = c.unicode();
    // Line and paragraph separators become " | ". Other C0 codes, DEL and C1 codes become \x with
    // two uppercase hex digits, so a tab is written \x09.
    if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029)
      ligne += QLatin1String(" | ");
    else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
      ligne += QLatin1String("\\x") + QString::number(int(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    else
      ligne += c;
  }
  return ligne;
}

// Errors and any unknown type fall to the default of daemon facility at error level; the audit
// types go to the private authorisation facility.
int PrioriteJournalSysteme(uint16_t AType) {
  switch (AType) {
    case EVENEMENT_AVERTISSEMENT: return LOG_DAEMON | LOG_WARNING;
    case EVENEMENT_INFORMATION: return LOG_DAEMON | LOG_INFO;
    case EVENEMENT_SUCCES_AUDIT: return LOG_AUTHPRIV | LOG_NOTICE;
    case EVENEMENT_ECHEC_AUDIT: return LOG_AUTHPRIV | LOG_WARNING;
    default: return LOG_DAEMON | LOG_ERR;
  }
}

bool SignalerEvenement(TypeSourceEvenements ASource, uint16_t AType, uint16_t ACategorie, uint32_t AIdentifiant,
                       const QString& AMessage) {
  TypeEtatJournalSysteme& e = Etat();
  // A unique_lock, because the sink branch releases it early.
  std::unique_lock<std::mutex> verrou(e.Verrou);
  const auto it = e.Sources.find(ASource);
  if (it == e.Sources.end()) return false;
  // The event carries a copy of the source's name, so the sink needs no access to the state.
  TypeEvenementSysteme evenement{it->second, AType, ACategorie, AIdentifiant, AMessage};
  if (e.Puits) {
    // The sink is called outside the lock, so that it may report in turn.
    TypePuitsJournalSysteme puits = e.Puits;
    verrou.unlock();
    puits(evenement);
    return true;
  }
  // Trailing spaces are dropped, so "App" and "App  " share one identity and do not reopen syslog.
  QString nom = evenement.Source;
  while (nom.endsWith(QLatin1Char(' '))) nom.chop(1);
  const QByteArray identite = nom.toUtf8();
  // openlog keeps the pointer it is given, so the bytes are stored in the state first and replaced
  // only after closelog.
  if (identite != e.IdentiteOuverte) {
    closelog();
    e.IdentiteOuverte = identite;
    openlog(e.IdentiteOuverte.constData(), LOG_PID, LOG_DAEMON);
  }
  // The line is passed as the argument of "%s", so a percent sign in the message is never read as
  // a format.
  syslog(PrioriteJournalSysteme(AType), "%s", LigneJournalSysteme(AIdentifiant, AMessage).toUtf8().constData());
  return true;
}

}  // namespace plateforme
