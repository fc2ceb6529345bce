/*
 * Reads the SMTP and proxy settings from the user's registry, saves them, and completes them when
 * they are incomplete. LireParametresSmtp tries five sources in a fixed order: the program's
 * current key, its older key, the mail account manager key, the messaging profiles and the account
 * file of a mail store. The first source that gives a result wins. A source that cannot be read
 * raises TypeStockageSourceIllisible from the Stockage* helpers, and the caller moves on to the
 * next source. EcrireParametresSmtp always writes to the current key only. ObtenirParametresSmtp
 * joins reading, the completion callback kept in StockageCompletion, and writing.
 */
#include "stockage_parametres_smtp.h"

#include "brouilleur.h"
#include "chaines_utilitaires.h"
#include "chemins.h"
#include "client_smtp.h"
#include "exceptions.h"
#include "format.h"
#include "registre.h"
#include "registre_windows.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QtEndian>

#include <vector>

namespace {

using plateforme::RacineRegistre;
using plateforme::TypeValeurBrute;
using plateforme::TypeValeurRegistre;

// Raised inside a source that cannot be read; the next source is tried.
struct TypeStockageSourceIllisible {};

// Every read, open, listing and write in this file goes under this root. A setting stored under
// another root is never seen.
const RacineRegistre StockageRacine = RacineRegistre::Utilisateur;

// A function-local static, so the callback exists before its first use whatever the order of
// static initialisation. It stays empty until DefinirCompletionParametresSmtp is called.
TypeCompletionParametresSmtp& StockageCompletion() {
  static TypeCompletionParametresSmtp completion;
  return completion;
}

// Decodes little-endian UTF-16. An odd byte count drops its last byte (7 bytes give 3 characters).
// The text is cut at its first NUL, so "ab\0junk" gives "ab".
QString StockageTexteUtf16(const QByteArray& AOctets) {
  QString r(AOctets.size() / 2, Qt::Uninitialized);
  if (!r.isEmpty()) qFromLittleEndian<char16_t>(AOctets.constData(), r.size(), reinterpret_cast<char16_t*>(r.data()));
  const qsizetype nul = r.indexOf(QChar(0));
  if (nul >= 0) r.truncate(nul);
  return r;
}

// The reverse of StockageTexteUtf16, two bytes per code unit with no terminating NUL: "ab" gives 4
// bytes.
QByteArray StockageOctetsUtf16(const QString& ATexte) {
  QByteArray r(ATexte.size() * 2, '\0');
  qToLittleEndian<char16_t>(ATexte.utf16(), ATexte.size(), r.data());
  return r;
}

// The value when present (true), absent (false); a failure of the file itself raises.
bool StockageLire(const QString& ACle, const QString& ANom, TypeValeurBrute& AValeur) {
  // The step is set by LireValeurRegistre. It separates a missing value, which counts as absent,
  // from a missing key, which raises and so fails the whole source.
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int e = plateforme::LireValeurRegistre(StockageRacine, ACle, ANom, AValeur, &etape);
  if (e == plateforme::ERREUR_AUCUNE) return true;
  if (e == plateforme::ERREUR_FICHIER_INTROUVABLE && etape == plateforme::EtapeRegistre::Valeur) return false;
  throw TypeStockageSourceIllisible{};
}

bool StockagePresent(const QString& ACle, const QString& ANom) {
  TypeValeurBrute v;
  return StockageLire(ACle, ANom, v);
}

// A string: empty when missing; a value of another type makes the source fail.
QString StockageChaine(const QString& ACle, const QString& ANom) {
  TypeValeurBrute v;
  if (!StockageLire(ACle, ANom, v)) return QString();
  if (v.Type != TypeValeurRegistre::Chaine) throw TypeStockageSourceIllisible{};
  return StockageTexteUtf16(v.Octets);
}

// An integer read without a presence test: missing or ill-typed makes the source fail.
int32_t StockageEntier(const QString& ACle, const QString& ANom) {
  TypeValeurBrute v;
  // Exactly 4 bytes are required, so a value of another width fails the source rather than being
  // read as truncated.
  if (!StockageLire(ACle, ANom, v) || v.Type != TypeValeurRegistre::Entier || v.Octets.size() != 4)
    throw TypeStockageSourceIllisible{};
  return qFromLittleEndian<int32_t>(v.Octets.constData());
}

// An integer read when present.
template <class T>
void StockageEntierSiPresent(const QString& ACle, const QString& ANom, T& AValeur) {
  // The value is read twice, once for presence and once for its content. When it is absent,
  // AValeur keeps the default the caller put in it.
  if (StockagePresent(ACle, ANom)) AValeur = T(StockageEntier(ACle, ANom));
}

// A binary value: false when absent or not binary.
bool StockageBinaire(const QString& ACle, const QString& ANom, QByteArray& AOctets) {
  TypeValeurBrute v;
  // A value that is present but not binary is treated like an absent one here, whereas
  // StockageChaine raises on a wrong type.
  if (!StockageLire(ACle, ANom, v) || v.Type != TypeValeurRegistre::Binaire) return false;
  AOctets = v.Octets;
  return true;
}

uint16_t StockagePort(int64_t AValeur) {
  // An out-of-range port, such as 70000 or -1, fails the whole source instead of being clamped.
  if (AValeur < 0 || AValeur > 65535) throw TypeStockageSourceIllisible{};
  return uint16_t(AValeur);
}

uint16_t StockagePortDecimal(const QString& ATexte) {
  int32_t v = 0;
  if (!EssayerChaineEnEntier(ATexte, v)) throw TypeStockageSourceIllisible{};
  return StockagePort(v);
}

// The decrypted bytes are taken as Latin-1, one character per byte.
QString StockageDechiffrerAnsi(const QByteArray& AOctets) {
  const QByteArray texte = DecrypterTamponEnChaineAnsi(reinterpret_cast<const uint8_t*>(AOctets.constData()),
                                                       int(AOctets.size()));
  return QString::fromLatin1(texte);
}

bool StockageSourceActuelle(TypeParametresSmtp& p) {
  const QString cle = QString::fromUtf16(CleParametresSmtp);
  // A key that cannot be opened is not an error. The next source is tried without raising.
  if (plateforme::OuvrirCleRegistre(StockageRacine, cle) != plateforme::ERREUR_AUCUNE) return false;
  p.Confirmes = true;
  p.NomServeur = StockageChaine(cle, QStringLiteral("NomServeur"));
  // PortIpServeur and AvecAuthentification are required: if either is missing or of the wrong
  // type, the source fails. Missing strings only come back empty.
  p.PortIpServeur = StockagePort(StockageEntier(cle, QStringLiteral("PortIpServeur")));
  p.NomExpediteur = StockageChaine(cle, QStringLiteral("NomExpediteur"));
  p.AdresseExpediteur = StockageChaine(cle, QStringLiteral("AdresseExpediteur"));
  p.AdresseReponse = StockageChaine(cle, QStringLiteral("AdresseReponse"));
  p.AvecAuthentification = StockageEntier(cle, QStringLiteral("AvecAuthentification")) != 0;
  p.Identifiant = StockageChaine(cle, QStringLiteral("Identifiant"));
  // The default of each optional flag is what a fresh TypeParametresSmtp holds. It is kept when
  // the value is absent.
  int32_t drapeau = p.TLSImplicite;
  StockageEntierSiPresent(cle, QStringLiteral("TLSImplicite"), drapeau);
  p.TLSImplicite = drapeau != 0;
  drapeau = p.IgnorerStartTls;
  StockageEntierSiPresent(cle, QStringLiteral("IgnorerStartTls"), drapeau);
  p.IgnorerStartTls = drapeau != 0;
  StockageEntierSiPresent(cle, QStringLiteral("TimeOut"), p.TimeOut);
  bool motDePasseLu = false;
  QByteArray chiffre;
  // The encrypted binary value, which is the one EcrireParametresSmtp writes, is preferred to the
  // older binary "MotDePasse".
  if (StockageBinaire(cle, QStringLiteral("MotDePasseCrypte"), chiffre)) {
    p.MotDePasse = DecrypterTamponEnChaine(reinterpret_cast<const uint8_t*>(chiffre.constData()), int(chiffre.size()));
    motDePasseLu = true;
  } else if (StockageBinaire(cle, QStringLiteral("MotDePasse"), chiffre)) {
    p.MotDePasse = StockageDechiffrerAnsi(chiffre);
    motDePasseLu = true;
  }
  // The copy settings cannot fail the source. A bad value stops this block, but the fields already
  // set in it stay set. For example, a valid ConserverUneCopie followed by an ill-typed
  // AdresseDesCopies keeps the flag and the default address.
  try {
    drapeau = p.ConserverUneCopie;
    StockageEntierSiPresent(cle, QStringLiteral("ConserverUneCopie"), drapeau);
    p.ConserverUneCopie = drapeau != 0;
    if (StockagePresent(cle, QStringLiteral("AdresseDesCopies")))
      p.AdresseDesCopies = StockageChaine(cle, QStringLiteral("AdresseDesCopies"));
    drapeau = p.TousEnCopieCachee;
    StockageEntierSiPresent(cle, QStringLiteral("TousEnCopieCachee"), drapeau);
    p.TousEnCopieCachee = drapeau != 0;
  } catch (...) {
  }
  // Without any password value the current key is passed over, and LireParametresSmtp goes on to
  // the older sources.
  return motDePasseLu;
}

bool StockageSourceAncienne(TypeParametresSmtp& p) {
  const QString cle = QString::fromUtf16(CleParametresInternet);
  if (plateforme::OuvrirCleRegistre(StockageRacine, cle) != plateforme::ERREUR_AUCUNE) return false;
  p.Confirmes = true;
  p.NomServeur = StockageChaine(cle, QStringLiteral("SMTP"));
  // Here the port is stored as text and parsed, unlike the integer value in the current key.
  p.PortIpServeur = StockagePortDecimal(StockageChaine(cle, QStringLiteral("PortSMTP")));
  p.NomExpediteur = StockageChaine(cle, QStringLiteral("Name"));
  p.AdresseExpediteur = StockageChaine(cle, QStringLiteral("Email"));
  p.AdresseReponse = StockageChaine(cle, QStringLiteral("ReplyTo"));
  p.AvecAuthentification = StockageEntier(cle, QStringLiteral("UtiliserAuthentificationSMTP")) != 0;
  p.Identifiant = StockageChaine(cle, QStringLiteral("StockageParametresInternet"));
  const QString hexa = StockageChaine(cle, QStringLiteral("MotDePasseSMTP"));
  // The password is hexadecimal text, two characters per byte: "a1b2" gives 2 bytes. An empty text
  // or an odd length rejects this source. The fields already filled are discarded, because each
  // source gets a fresh structure.
  if (hexa.isEmpty() || hexa.size() % 2 != 0) return false;
  QByteArray octets(hexa.size() / 2, '\0');
  if (!EssayerHexaEnOctets(hexa.toUpper(), octets.data(), octets.size())) return false;
  p.MotDePasse = StockageDechiffrerAnsi(octets);
  return true;
}

bool StockageSourceGestionnaireComptes(TypeParametresSmtp& p) {
  const QString racine = QStringLiteral("\\Software\\Microsoft\\Internet Account Manager");
  if (plateforme::OuvrirCleRegistre(StockageRacine, racine) != plateforme::ERREUR_AUCUNE) return false;
  // The default account's name selects the subkey under "\Accounts\" where the settings are read.
  const QString compte = StockageChaine(racine, QStringLiteral("Default Mail Account"));
  if (compte.isEmpty()) return false;
  const QString cle = racine + QStringLiteral("\\Accounts\\") + compte;
  if (plateforme::OuvrirCleRegistre(StockageRacine, cle) != plateforme::ERREUR_AUCUNE) return false;
  p.NomServeur = StockageChaine(cle, QStringLiteral("SMTP Server"));
  if (StockagePresent(cle, QStringLiteral("SMTP Port")))
    p.PortIpServeur = StockagePort(StockageEntier(cle, QStringLiteral("SMTP Port")));
  p.NomExpediteur = StockageChaine(cle, QStringLiteral("SMTP Display Name"));
  p.AdresseExpediteur = StockageChaine(cle, QStringLiteral("SMTP Email Address"));
  p.AdresseReponse = StockageChaine(cle, QStringLiteral("SMTP Reply To Email Address"));
  int32_t sicily = 0;
  StockageEntierSiPresent(cle, QStringLiteral("SMTP Use Sicily"), sicily);
  // Only the values 2 and 3 turn authentication on. Value 2 takes the POP3 user name and value 3
  // the SMTP user name; any other value leaves the identifier empty. Unlike the first two sources,
  // this one leaves Confirmes and the password untouched.
  p.AvecAuthentification = sicily == 2 || sicily == 3;
  p.Identifiant = sicily == 2   ? StockageChaine(cle, QStringLiteral("POP3 User Name"))
                  : sicily == 3 ? StockageChaine(cle, QStringLiteral("SMTP User Name"))
                                : QString();
  return true;
}

// The binary UTF-16 text of a Windows Messaging value, its terminating NUL dropped.
bool StockageTexteMessagerie(const QString& ACle, const QString& ANom, QString& ATexte) {
  QByteArray octets;
  if (!StockageBinaire(ACle, ANom, octets)) return false;
  octets.chop(2);
  ATexte = StockageTexteUtf16(octets);
  return true;
}

bool StockageChercherCompteMessagerie(const QString& ACle, TypeParametresSmtp& p, int AProfondeur) {
  // Bounds the recursion into the profile tree. A deeper branch counts as not found.
  if (AProfondeur > plateforme::ProfondeurMaxCleRegistre) return false;
  QString serveur, nom, adresse;
  // A key is taken as the account only when all three texts are present as binary values.
  if (StockageTexteMessagerie(ACle, QStringLiteral("SMTP Server"), serveur) &&
      StockageTexteMessagerie(ACle, QStringLiteral("Display Name"), nom) &&
      StockageTexteMessagerie(ACle, QStringLiteral("Email"), adresse)) {
    p.NomServeur = serveur;
    p.NomExpediteur = nom;
    p.AdresseExpediteur = adresse;
    if (StockagePresent(ACle, QStringLiteral("SMTP Port")))
      p.PortIpServeur = StockagePort(StockageEntier(ACle, QStringLiteral("SMTP Port")));
    if (StockagePresent(ACle, QStringLiteral("SMTP Use Auth")) && StockageEntier(ACle, QStringLiteral("SMTP Use Auth"))) {
      p.AvecAuthentification = true;
      QString identifiant;
      // Without an auth method the POP3 user is used. Method 1 takes the SMTP user; any other
      // method leaves the identifier empty.
      if (!StockagePresent(ACle, QStringLiteral("SMTP Auth Method")))
        StockageTexteMessagerie(ACle, QStringLiteral("POP3 User"), identifiant);
      else if (StockageEntier(ACle, QStringLiteral("SMTP Auth Method")) == 1)
        StockageTexteMessagerie(ACle, QStringLiteral("SMTP User"), identifiant);
      p.Identifiant = identifiant;
    }
    return true;
  }
  // A key that is not an account may still give the server name. A deeper key found later
  // overwrites it. If no account is found, the caller's result is dropped anyway.
  if (StockagePresent(ACle, QStringLiteral("001e6602")))
    p.NomServeur = StockageChaine(ACle, QStringLiteral("001e6602"));
  else if (StockagePresent(ACle, QStringLiteral("001e660c")))
    p.NomServeur = StockageChaine(ACle, QStringLiteral("001e660c"));
  QStringList sousCles;
  if (plateforme::ListerSousClesRegistre(StockageRacine, ACle, sousCles) != plateforme::ERREUR_AUCUNE) return false;
  // Depth-first search in listing order: the first subtree holding an account ends the search.
  for (const QString& s : sousCles)
    if (StockageChercherCompteMessagerie(ACle + u'\\' + s, p, AProfondeur + 1)) return true;
  return false;
}

bool StockageSourceMessagerie(TypeParametresSmtp& p) {
  for (const char16_t* cle : {u"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles",
                              u"\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles"}) {
    const QString chemin = QString::fromUtf16(cle);
    // Only the first profile root that opens is searched. If it holds no account, the second root
    // is not tried.
    if (plateforme::OuvrirCleRegistre(StockageRacine, chemin) == plateforme::ERREUR_AUCUNE)
      return StockageChercherCompteMessagerie(chemin, p, 0);
  }
  return false;
}

// The text of the first text node of /MessageAccount/<ANom>, if any.
bool StockageTexteCompte(const QDomDocument& ADocument, const QString& ANom, QString& ATexte) {
  const QDomElement racine = ADocument.documentElement();
  // A root element with any other name gives nothing, so every field read from such a file keeps
  // its default.
  if (racine.tagName() != QStringLiteral("MessageAccount")) return false;
  for (QDomNode n = racine.firstChildElement(ANom).firstChild(); !n.isNull(); n = n.nextSibling())
    if (n.isText()) {
      ATexte = n.nodeValue();
      return true;
    }
  return false;
}

bool StockageHexa(const QString& ATexte, int32_t& AValeur) {
  // The trimmed text is prefixed with '$' before parsing. A parse failure leaves the field
  // unchanged.
  return EssayerChaineEnEntier(QString(u'$' + ATexte.trimmed()), AValeur);
}

bool StockageSourceWindowsMail(TypeParametresSmtp& p) {
  const QString cle = QStringLiteral("\\Software\\Microsoft\\Windows Mail");
  if (plateforme::OuvrirCleRegistre(StockageRacine, cle) != plateforme::ERREUR_AUCUNE) return false;
  if (!StockagePresent(cle, QStringLiteral("Store Root"))) return false;
  // Environment variables in the store root are expanded, and the path is given forward slashes
  // and a trailing one before "Local Folders/" is added.
  QString dossier = TPath::SubstituerVariablesDEnvironnement(StockageChaine(cle, QStringLiteral("Store Root")));
  dossier.replace(u'\\', u'/');
  if (!dossier.endsWith(u'/')) dossier += u'/';
  dossier += QStringLiteral("Local Folders/");
  // When several account files exist, the first by name is used.
  const QStringList fichiers = QDir(dossier).entryList({QStringLiteral("*.oeaccount")}, QDir::Files, QDir::Name);
  if (fichiers.isEmpty()) return false;
  QFile f(dossier + fichiers.first());
  if (!f.open(QIODevice::ReadOnly)) return false;
  QDomDocument document;
  // At most 1 MiB (1 << 20 bytes) is read. A longer file is parsed from that prefix only.
  if (!document.setContent(f.read(1 << 20))) return false;
  QString t;
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Server"), t)) p.NomServeur = t;
  int32_t v = 0;
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Port"), t) && StockageHexa(t, v) && v >= 0 && v <= 65535)
    p.PortIpServeur = uint16_t(v);
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Display_Name"), t)) p.NomExpediteur = t;
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Email_Address"), t)) p.AdresseExpediteur = t;
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Reply_To_Email_Address"), t)) p.AdresseReponse = t;
  if (StockageTexteCompte(document, QStringLiteral("SMTP_Use_Sicily"), t) && StockageHexa(t, v) && (v == 2 || v == 3)) {
    p.AvecAuthentification = true;
    QString identifiant;
    StockageTexteCompte(document, v == 2 ? QStringLiteral("POP3_User_Name") : QStringLiteral("SMTP_User_Name"),
                        identifiant);
    p.Identifiant = identifiant;
  }
  // Once the file parses, the source succeeds even if no field was found in it.
  return true;
}

}  // namespace

TypeParametresSmtp LireParametresSmtp() {
  using TypeSource = bool (*)(TypeParametresSmtp&);
  for (const TypeSource source : {&StockageSourceActuelle, &StockageSourceAncienne, &StockageSourceGestionnaireComptes,
                                  &StockageSourceMessagerie, &StockageSourceWindowsMail}) {
    // A fresh structure for each source, so nothing a failed or rejected source filled in reaches
    // the next one.
    TypeParametresSmtp p;
    try {
      if (source(p)) return p;
    } catch (...) {
    }
  }
  // When every source fails, the defaults are returned, and the caller can detect them through
  // SontIncomplets.
  return TypeParametresSmtp();
}

void EcrireParametresSmtp(const TypeParametresSmtp& AParametres) {
  const QString cle = QString::fromUtf16(CleParametresSmtp);
  std::vector<plateforme::TypeEcritureRegistre> valeurs;
  const auto chaine = [&](const char* ANom, const QString& AValeur) {
    // Strings are written as UTF-16 without a terminating NUL; StockageTexteUtf16 reads them back
    // the same way.
    valeurs.push_back({QString::fromLatin1(ANom), TypeValeurBrute{TypeValeurRegistre::Chaine, StockageOctetsUtf16(AValeur)}});
  };
  const auto entier = [&](const char* ANom, uint32_t AValeur) {
    QByteArray o(4, '\0');
    // Integers and flags are written as 4 little-endian bytes, with a flag giving 0 or 1. This
    // matches the 4-byte check in StockageEntier.
    qToLittleEndian(AValeur, o.data());
    valeurs.push_back({QString::fromLatin1(ANom), TypeValeurBrute{TypeValeurRegistre::Entier, o}});
  };
  chaine("NomServeur", AParametres.NomServeur);
  entier("PortIpServeur", AParametres.PortIpServeur);
  chaine("NomExpediteur", AParametres.NomExpediteur);
  chaine("AdresseExpediteur", AParametres.AdresseExpediteur);
  chaine("AdresseReponse", AParametres.AdresseReponse);
  entier("ConserverUneCopie", AParametres.ConserverUneCopie);
  chaine("AdresseDesCopies", AParametres.AdresseDesCopies);
  entier("TousEnCopieCachee", AParametres.TousEnCopieCachee);
  entier("AvecAuthentification", AParametres.AvecAuthentification);
  chaine("Identifiant", AParametres.Identifiant);
  // The buffer holds two bytes per character plus four, with 16 at least: a 10-character password
  // gets 24 bytes and an empty one 16. Only MotDePasseCrypte is written, never the older
  // "MotDePasse".
  const int taille = std::max(16, int(AParametres.MotDePasse.size()) * 2 + 4);
  QByteArray chiffre(taille, '\0');
  CrypterChaineDansTampon(AParametres.MotDePasse, reinterpret_cast<uint8_t*>(chiffre.data()), taille);
  valeurs.push_back({QStringLiteral("MotDePasseCrypte"), TypeValeurBrute{TypeValeurRegistre::Binaire, chiffre}});
  entier("TLSImplicite", AParametres.TLSImplicite);
  entier("IgnorerStartTls", AParametres.IgnorerStartTls);
  entier("TimeOut", AParametres.TimeOut);
  // One change of the file for them all: settings reported not written are not half there (a new
  // server with the former password) at the next start.
  plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
  const int code = plateforme::EcrireValeursRegistre(StockageRacine, cle, valeurs, &etape);
  if (code == plateforme::ERREUR_AUCUNE) return;
  // A failure at the key step means the key itself could not be created or opened. Any other step
  // is reported against the first value.
  if (etape == plateforme::EtapeRegistre::Cle) throw Exception(Format(LireChaine(SEchecCreationCle), cle, code));
  // None was written: the first one failed as the others.
  throw Exception(Format(LireChaine(SEchecEcritureValeur), cle, valeurs.front().Nom) + QStringLiteral(" (") +
                  TexteErreurRegistre(code) + QLatin1Char(')'));
}

TypeParametresProxy LireParametresProxy() {
  // The try covers both keys. A raise while reading the current key (a bad port, for instance)
  // returns the defaults without trying the older key.
  try {
    const QString actuelle = QString::fromUtf16(CleParametresSmtp);
    // The current key is used only when it holds UtiliserProxy. Otherwise the older key is tried,
    // with its own value names and a port stored as text.
    if (plateforme::OuvrirCleRegistre(StockageRacine, actuelle) == plateforme::ERREUR_AUCUNE &&
        StockagePresent(actuelle, QStringLiteral("UtiliserProxy"))) {
      TypeParametresProxy p;
      p.UtiliserProxy = StockageEntier(actuelle, QStringLiteral("UtiliserProxy")) != 0;
      p.NomProxy = StockageChaine(actuelle, QStringLiteral("NomProxy"));
      p.PortIpProxy = StockagePort(StockageEntier(actuelle, QStringLiteral("PortIpProxy")));
      return p;
    }
    const QString ancienne = QString::fromUtf16(CleParametresInternet);
    if (plateforme::OuvrirCleRegistre(StockageRacine, ancienne) == plateforme::ERREUR_AUCUNE &&
        StockagePresent(ancienne, QStringLiteral("UtiliserProxy"))) {
      TypeParametresProxy p;
      p.UtiliserProxy = StockageEntier(ancienne, QStringLiteral("UtiliserProxy")) != 0;
      p.NomProxy = StockageChaine(ancienne, QStringLiteral("ServeurProxy"));
      p.PortIpProxy = StockagePortDecimal(StockageChaine(ancienne, QStringLiteral("PortProxy")));
      return p;
    }
  } catch (...) {
  }
  return TypeParametresProxy();
}

void DefinirCompletionParametresSmtp(TypeCompletionParametresSmtp ACompletion) {
  // Replaces the stored callback for every later call of the overload without arguments. An empty
  // one turns completion off.
  StockageCompletion() = std::move(ACompletion);
}

const TypeCompletionParametresSmtp& CompletionParametresSmtp() { return StockageCompletion(); }

TypeParametresSmtp ObtenirParametresSmtp(const TypeCompletionParametresSmtp& ACompletion) {
  TypeParametresSmtp p = LireParametresSmtp();
  if (!p.SontIncomplets()) return p;
  // The callback may fill in the settings. Only when it returns true are they saved and returned.
  // A failed save raises from EcrireParametresSmtp, and the settings are not returned.
  if (ACompletion && ACompletion(p)) {
    EcrireParametresSmtp(p);
    return p;
  }
  // Incomplete settings with no callback, or with a callback that returns false, end in an abort.
  throw EAbort(LireChaine(SParametresSmtpIncomplets));
}

TypeParametresSmtp ObtenirParametresSmtp() { return ObtenirParametresSmtp(StockageCompletion()); }
