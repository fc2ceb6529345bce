/*
 * Builds the SMS service's XML requests, sends each as one HTTP/1.0 POST, and reads back the XML
 * verdict and the list of messages. Each public operation of TGestionnaireSMS first calls the
 * version's PreparerEntete, which resets FRequete, and then adds a child element through the
 * version's Prepare hooks. ExecuterRequeteSMS serialises FRequete, scrambles it, sends it and
 * parses the descrambled answer into FReponse; FActif tells whether that answer parsed.
 * LaReponseEstOK then reads the verdict from FReponse, and LireSMSReponse copies the returned SMS
 * elements into the 1-based table, so preparing, exchanging and reading must happen in that order.
 * The server setting is process-wide and guarded by a mutex.
 */
#include "gestionnaire_sms.h"

#include "cryptage_sms.h"
#include "dictionnaire_extensions.h"
#include "dossiers.h"
#include "exceptions.h"
#include "interface_information_application.h"
#include "journal_evenements.h"
#include "options_declarees.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <mutex>

namespace {

// Guards ServeurSmsEnCours, since DefinirServeurSMS may run on a different thread from an
// exchange.
std::mutex VerrouServeurSms;
// The setting read by every exchange; it starts at TypeServeurSMS's defaults.
TypeServeurSMS ServeurSmsEnCours;

// Entries per send request: EnvoyerSMS cuts the table into batches of this size.
constexpr int LotEnvoiSms = 100;
// Entries per status-update request in RecupererListeDeSMS.
constexpr int LotMiseAJourSms = 50;
// Characters of a message kept in the request; PreparerEnvoiSms cuts the rest.
constexpr int LongueurMaxMessageSms = 160;

// Replaces the %s and %d of a resource text, in order.
QString RemplirTexteSms(QString AFormat, std::initializer_list<QString> AValeurs) {
  // depart moves past each inserted value, so a '%' inside a value is never taken as a
  // placeholder. Example: "Erreur (%s %d)" with {"A%d", "7"} gives "Erreur (A%d 7)".
  qsizetype depart = 0;
  for (const QString& v : AValeurs) {
    qsizetype p = depart;
    // A '%' followed by anything other than s or d, such as "%.8x", is stepped over and left in
    // place.
    while ((p = AFormat.indexOf(QLatin1Char('%'), p)) >= 0 && p + 1 < AFormat.size() &&
           AFormat[p + 1] != QLatin1Char('s') && AFormat[p + 1] != QLatin1Char('d'))
      ++p;
    // When no placeholder is left, or a '%' is the last character, the remaining values are
    // dropped.
    if (p < 0 || p + 1 >= AFormat.size()) break;
    AFormat.replace(p, 2, v);
    depart = p + v.size();
  }
  return AFormat;
}

void EchapperTexteSms(QByteArray& AOctets, const QString& ATexte, bool AAttribut) {
  // toUcs4 joins surrogate pairs, so a character beyond U+FFFF becomes a single reference;
  // U+1F600, for example, gives "&#128512;".
  for (const char32_t c : ATexte.toUcs4()) {
    switch (c) {
      case U'&': AOctets += "&amp;"; continue;
      case U'<': AOctets += "&lt;"; continue;
      case U'>': AOctets += "&gt;"; continue;
      default: break;
    }
    // In an attribute, a quote would end the value, and an XML reader's attribute normalisation
    // would turn a raw CR, LF or tab into a space; written as references, they come back
    // unchanged.
    if (AAttribut && (c == U'"' || c == U'\r' || c == U'\n' || c == U'\t')) {
      AOctets += "&#" + QByteArray::number(uint32_t(c)) + ';';
    } else if (c > 0xFF || (c < 0x20 && c != U'\r' && c != U'\n' && c != U'\t')) {
      // Characters outside the declared encoding; the control characters XML has no place for
      // are dropped.
      if (c >= 0x20) AOctets += "&#" + QByteArray::number(uint32_t(c)) + ';';
    } else {
      // Code points 0x20 to 0xFF map one to one onto ISO-8859-1 bytes, the encoding
      // EcrireRequeteSMS declares; CR, LF and tab in element text also end up here.
      AOctets += char(uint8_t(c));
    }
  }
}

void EcrireElementSms(QByteArray& AOctets, const TypeElementSMS& AElement) {
  // Element and attribute names are written as Latin-1 without escaping; only values and text go
  // through EchapperTexteSms.
  AOctets += '<' + AElement.Nom.toLatin1();
  for (const auto& [nom, valeur] : AElement.Attributs) {
    AOctets += ' ' + nom.toLatin1() + "=\"";
    EchapperTexteSms(AOctets, valeur, true);
    AOctets += '"';
  }
  // An element with neither text nor children is written self-closing, e.g. <MAJ/>.
  if (AElement.Texte.isEmpty() && AElement.Enfants.empty()) {
    AOctets += "/>";
    return;
  }
  AOctets += '>';
  // Text is written before the children, so an element with both yields mixed content.
  EchapperTexteSms(AOctets, AElement.Texte, false);
  for (const TypeElementSMS& e : AElement.Enfants) EcrireElementSms(AOctets, e);
  AOctets += "</" + AElement.Nom.toLatin1() + '>';
}

// The communication error text: for example, step "InternetConnect" and code 0 fill the resource's
// %s and %d.
QString ErreurCommunicationSms(const char* AEtape, int ACode) {
  return RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ErreurCommunication),
                         {QString::fromLatin1(AEtape), QString::number(ACode)});
}

// One HTTP/1.0 POST: the body exactly as given, no Content-Type, the answer read to the close.
QByteArray EnvoyerRequeteHttpSms(bool AModeTest, const QString& AChemin, const QByteArray& ACorps) {
  // One copy of the setting per exchange, so a concurrent DefinirServeurSMS cannot change the
  // host, time-out or authorities midway; DelaiMs comes from this copy in test mode too.
  const TypeServeurSMS serveur = ServeurSMS();
  const auto& options = OptionsCommunProduits().SMS;
  QString hote = serveur.Hote;
  int port = serveur.Port;
  std::unique_ptr<QTcpSocket> socket;
  if (AModeTest) {
    hote = options.NomServeurTest;
    port = options.PortServeurTest;
    // Test mode uses plain TCP to the test server named in the options.
    socket = std::make_unique<QTcpSocket>();
  } else {
    // Created as a QSslSocket so that the static_cast below is valid; both branches must stay
    // keyed on AModeTest.
    socket = std::make_unique<QSslSocket>();
  }
  // The test port comes from the options and may lie outside the TCP range; the stored port is a
  // uint16_t, so on that path only 0 fails here.
  if (port <= 0 || port > 65535) throw Exception(ErreurCommunicationSms("InternetConnect", 0));
  if (AModeTest) {
    socket->connectToHost(hote, quint16(port));
    if (!socket->waitForConnected(serveur.DelaiMs))
      throw Exception(ErreurCommunicationSms("InternetConnect", int(socket->error())));
  } else {
    auto* ssl = static_cast<QSslSocket*>(socket.get());
    // With VerifyPeer, the handshake fails on an untrusted certificate or a host name mismatch, so
    // waitForEncrypted returns false and the exchange raises.
    ssl->setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!serveur.FichierAutorites.isEmpty()) {
      QSslConfiguration configuration = ssl->sslConfiguration();
      // The PEM file's certificates are added to the socket's configuration, on top of the
      // authorities it already holds.
      configuration.addCaCertificates(serveur.FichierAutorites);
      ssl->setSslConfiguration(configuration);
    }
    ssl->connectToHostEncrypted(hote, quint16(port));
    if (!ssl->waitForEncrypted(serveur.DelaiMs))
      throw Exception(ErreurCommunicationSms("InternetConnect", int(ssl->error())));
  }
  // Host header: host h on port 8443 gives "Host: h:8443"; the port is left out when it is the
  // scheme's default (80 plain, 443 TLS).
  QByteArray requete = "POST " + AChemin.toLatin1() + " HTTP/1.0\r\nHost: " + hote.toLatin1();
  if (port != (AModeTest ? 80 : 443)) requete += ':' + QByteArray::number(port);
  // Content-Length is the byte size of the scrambled body; with HTTP/1.0 the server ends its
  // answer by closing the connection.
  requete += "\r\nUser-Agent: Velmora\r\nContent-Length: " + QByteArray::number(ACorps.size()) +
             "\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n\r\n" + ACorps;
  socket->write(requete);
  // Each wait for pending writes gets a full DelaiMs; a failed wait raises "HttpSendRequest".
  while (socket->bytesToWrite() > 0) {
    if (!socket->waitForBytesWritten(serveur.DelaiMs))
      throw Exception(ErreurCommunicationSms("HttpSendRequest", int(socket->error())));
  }
  // DelaiMs bounds the whole answer, however the server dribbles it.
  QElapsedTimer debut;
  debut.start();
  QByteArray reponse;
  // Reads until the server closes, that is until the state leaves ConnectedState or the wait
  // reports RemoteHostClosedError; any other wait failure raises.
  for (;;) {
    reponse += socket->readAll();
    // Checked after every read, so memory stays bounded near TailleMaxReponseSMS (10 MiB) even on
    // an endless stream.
    if (reponse.size() > TailleMaxReponseSMS)
      throw Exception(RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ReponseTropLongue),
                                      {QString::number(TailleMaxReponseSMS)}));
    if (socket->state() != QAbstractSocket::ConnectedState) break;
    // Time left of the single DelaiMs budget: with 30000 ms allowed and 29500 ms spent, the next
    // wait gets 500 ms.
    const qint64 reste = qint64(serveur.DelaiMs) - debut.elapsed();
    if (reste <= 0) throw Exception(ErreurCommunicationSms("InternetReadFile", int(QAbstractSocket::SocketTimeoutError)));
    if (!socket->waitForReadyRead(int(reste))) {
      if (socket->error() == QAbstractSocket::RemoteHostClosedError) break;
      throw Exception(ErreurCommunicationSms("InternetReadFile", int(socket->error())));
    }
  }
  // Bytes that arrived together with the close are still buffered; they are collected here and
  // checked against the limit once more.
  reponse += socket->readAll();
  if (reponse.size() > TailleMaxReponseSMS)
    throw Exception(
        RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ReponseTropLongue), {QString::number(TailleMaxReponseSMS)}));
  return CorpsReponseHttpSms(reponse);
}

}  // namespace

// Example: "HTTP/1.1 200 OK\r\nA: b\r\n\r\nX" gives status 200 and body "X", while a 404 status
// line raises the HTTP error with 404. A missing blank line, or a first line without "HTTP/" and a
// numeric second word, raises the communication error with code 0.
QByteArray CorpsReponseHttpSms(const QByteArray& AReponse) {
  // Status line, headers, body.
  const qsizetype finEntetes = AReponse.indexOf("\r\n\r\n");
  // Without any "\r\n" there can be no "\r\n\r\n" either, so the check below refuses that case
  // whatever left returns.
  const qsizetype finLigne = AReponse.indexOf("\r\n");
  const QList<QByteArray> ligne = AReponse.left(finLigne).split(' ');
  bool ok = false;
  const int statut = ligne.size() >= 2 && ligne[0].startsWith("HTTP/") ? ligne[1].toInt(&ok) : 0;
  if (finEntetes < 0 || !ok) throw Exception(ErreurCommunicationSms("InternetReadFile", 0));
  if (statut < 200 || statut > 299)
    throw Exception(RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ErreurHttp), {QString::number(statut)}));
  // The +4 skips the CR LF CR LF of the blank line.
  return AReponse.mid(finEntetes + 4);
}

namespace {

// The traces hold personal data: the user's data folder, readable by the owner only.
void TracerSms(const QString& ANom, const QByteArray& AOctets) {
  // With no local data folder, nothing is traced and the exchange goes on.
  QString dossier = TDirectory::SpecialFolder(CSIDL_LOCAL_APPDATA);
  if (dossier.isEmpty()) return;
  dossier = QDir(dossier).filePath(QStringLiteral("Velmora"));
  // QSaveFile writes to a temporary file and replaces the trace only on commit, so a trace is
  // never left half written.
  QDir().mkpath(dossier);
  QSaveFile f(QDir(dossier).filePath(ANom));
  // A trace that cannot be written is skipped, so tracing never stops an exchange.
  if (!f.open(QIODevice::WriteOnly)) return;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(AOctets);
  f.commit();
}

// The message reads: the operation's opening line, the check list, a blank line, the detail
// heading, then the exception's message.
QString TexteEchecSms(const TypeChaineRessource& AOuverture, const std::exception& AErreur) {
  return LireChaine(AOuverture) + QStringLiteral("\r\n") + LireChaine(GestionnaireSMS_RS_ErreurVerifiez) +
         QStringLiteral("\r\n\r\n") + LireChaine(GestionnaireSMS_RS_DetailErreur) + QStringLiteral("\r\n") +
         MessageException(AErreur);
}

// A null document yields a null element, whose lookups return null elements and empty text, so the
// readers below need no separate check on FReponse.
QDomElement RacineSms(const QDomDocument& ADocument) { return ADocument.documentElement(); }

}  // namespace

// Returns a copy taken under the lock.
TypeServeurSMS ServeurSMS() {
  std::lock_guard verrou(VerrouServeurSms);
  return ServeurSmsEnCours;
}

void DefinirServeurSMS(const TypeServeurSMS& AServeur) {
  std::lock_guard verrou(VerrouServeurSms);
  ServeurSmsEnCours = AServeur;
}

// The declared encoding matches EchapperTexteSms, which writes each character from 0x20 to 0xFF,
// and CR, LF and tab, as a single byte.
QByteArray EcrireRequeteSMS(const TypeElementSMS& ARacine) {
  QByteArray o = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
  EcrireElementSms(o, ARacine);
  o += "\r\n";
  return o;
}

QDate ExtraireDateDuTexte(const QString& ATexte) {
  // True when ALongueur characters exist from ADebut and all are ASCII digits; a hyphen at index
  // 2, for example, has no four characters before it and fails instead of reading before the text.
  const auto chiffres = [&](qsizetype ADebut, qsizetype ALongueur) {
    if (ADebut < 0 || ADebut + ALongueur > ATexte.size()) return false;
    for (qsizetype n = ADebut; n < ADebut + ALongueur; ++n)
      if (ATexte[n] < QLatin1Char('0') || ATexte[n] > QLatin1Char('9')) return false;
    return true;
  };
  // Each hyphen is tried as the one after the year: four digits before it, two after it, a second
  // hyphen at p+3, then two more digits. In "ref 12345-67-89" the hyphen at 9 reads 2345, 67, 89,
  // which is not a valid date, so the search moves to the hyphen at 12, which fails the digit
  // test.
  for (qsizetype p = ATexte.indexOf(QLatin1Char('-')); p >= 0; p = ATexte.indexOf(QLatin1Char('-'), p + 1)) {
    if (chiffres(p - 4, 4) && chiffres(p + 1, 2) && p + 3 < ATexte.size() && ATexte[p + 3] == QLatin1Char('-') &&
        chiffres(p + 4, 2)) {
      const QDate d(ATexte.mid(p - 4, 4).toInt(), ATexte.mid(p + 1, 2).toInt(), ATexte.mid(p + 4, 2).toInt());
      // An impossible day is no date: the search goes on.
      if (d.isValid()) return d;
    }
  }
  // A text with no hyphen, or with no valid match, returns this invalid date.
  return QDate();
}

// --- the common client ---

TGestionnaireSMS::TGestionnaireSMS(bool AModeTest) : FModeTest(AModeTest) { FActif = true; }

// The destructor is virtual in the header, so a std::unique_ptr<TGestionnaireSMS> from
// CreerGestionnaireSMS destroys the whole version object.
TGestionnaireSMS::~TGestionnaireSMS() = default;

// FRequeteFacturesSMS keeps a %s for the RNE, which URLPourFacture fills. FRequeteEtatsSMS is left
// empty, so URLPourEtats returns the server address alone unless a version sets it, as 3.0 does.
void TGestionnaireSMS::Initialiser() {
  FRequeteEnvoiSMS = QStringLiteral("/requetes_entrantes/req_sms.php");
  FRequeteMajSMS = QStringLiteral("/requetes_entrantes/req_maj.php");
  FRequeteMajGlobaleSMS = QStringLiteral("/4DACTION/VSMS_REQUETE_MAJGLOBALE");
  FRequeteDateEcheanceSMS = QStringLiteral("/requetes_entrantes/req_echeance_contrat.php");
  FRequeteFacturesSMS = QStringLiteral("/requetes_entrantes/req_factures.php?rne=%s");
  FRequeteEtatsSMS.clear();
}

QString TGestionnaireSMS::AdresseServeur() const {
  const TypeServeurSMS serveur = ServeurSMS();
  if (FModeTest) {
    const auto& options = OptionsCommunProduits().SMS;
    return QStringLiteral("http://%1:%2").arg(options.NomServeurTest).arg(options.PortServeurTest);
  }
  return QStringLiteral("https://%1:%2").arg(serveur.Hote).arg(serveur.Port);
}

void TGestionnaireSMS::PreparerEnteteCommune(const TypeEnteteSMS& AEntete) {
  // Resetting FRequete makes each batch a fresh document; without it, the previous batch's
  // children would be sent again.
  FRequete = TypeElementSMS{};
  FRequete.Nom = QStringLiteral("VSMS");
  // Attribut appends, so attributes appear in the request text in this order.
  FRequete.Attribut(QStringLiteral("VERSION"), FVersionVSMS);
  FRequete.Attribut(QStringLiteral("CLIENT"), AEntete.NoClient);
  FRequete.Attribut(QStringLiteral("ETABLISSEMENT"), AEntete.NoEtablissement);
  FRequete.Attribut(QStringLiteral("PRODUIT"), AEntete.Produit);
  FRequete.Attribut(QStringLiteral("VERSIONPRODUIT"), QString::number(AEntete.Version));
  FRequete.Attribut(QStringLiteral("SOUSVERSION"), QString::number(AEntete.SousVersion));
  FRequete.Attribut(QStringLiteral("RELEASE"), QString::number(AEntete.Release));
  FRequete.Attribut(QStringLiteral("SOUSRELEASE"), QString::number(AEntete.SousRelease));
}

// Covers entries APremier to APremier+ANombre-1, numbered from 1; an out-of-range number throws
// std::out_of_range from the table's at(), which the callers catch as std::exception.
void TGestionnaireSMS::PreparerMiseAJourCommune(int APremier, int ANombre, const TypeTabSMS& ATab) {
  TypeElementSMS maj;
  maj.Nom = QStringLiteral("MAJ");
  for (int n = APremier; n < APremier + ANombre; ++n) {
    const TypeSMS& sms = ATab[n];
    // An entry without an ID is not asked about, and its status stays as it was.
    if (sms.ID.isEmpty()) continue;
    TypeElementSMS e;
    e.Nom = QStringLiteral("SMS");
    e.Attribut(QStringLiteral("NQSMID"), sms.ID);
    e.Attribut(QStringLiteral("TEL"), sms.Telephone);
    maj.Enfants.push_back(std::move(e));
  }
  FRequete.Enfants.push_back(std::move(maj));
}

void TGestionnaireSMS::PreparerMiseAJourGlobaleCommune(const QDate& ADebut, const QDate& AFin) {
  TypeElementSMS g;
  g.Nom = QStringLiteral("MAJ_GLOBALE");
  // The dates use the machine's short locale format, so the request text depends on the user's
  // regional settings.
  const QLocale regional = QLocale::system();
  g.Attribut(QStringLiteral("DATE_DEBUT"), regional.toString(ADebut, QLocale::ShortFormat));
  g.Attribut(QStringLiteral("DATE_FIN"), regional.toString(AFin, QLocale::ShortFormat));
  FRequete.Enfants.push_back(std::move(g));
}

// Writes each SMS child of the answer's root at ANombre+1 and raises ANombre. With TailleTabSMS
// entries already filled, one more element raises the communication error before any write, so the
// table's bounds hold.
void TGestionnaireSMS::LireSMSReponseCommune(int& ANombre, TypeTabSMS& ATab) {
  const QLocale regional = QLocale::system();
  for (QDomElement e = RacineSms(FReponse).firstChildElement(QStringLiteral("SMS")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("SMS"))) {
    if (ANombre >= TailleTabSMS) throw Exception(ErreurCommunicationSms("InternetReadFile", 0));
    bool okStatut = false, okCout = false;
    const int statut = e.attribute(QStringLiteral("STATUT")).toInt(&okStatut);
    // COUT is read with the system locale, so its decimal separator must match the machine's, e.g.
    // "0,07" under a French locale.
    const double cout = regional.toDouble(e.attribute(QStringLiteral("COUT")), &okCout);
    // The message quotes the value that failed: STATUT if that did not parse, otherwise COUT.
    if (!okStatut || !okCout)
      throw EConvertError(RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ValeurIncorrecte),
                                          {e.attribute(okStatut ? QStringLiteral("COUT") : QStringLiteral("STATUT"))}));
    // Entries written before a refusal stay in ATab and remain counted in ANombre.
    TypeSMS& sms = ATab[ANombre + 1];
    sms.ID = e.attribute(QStringLiteral("NQSMID"));
    sms.Telephone = e.attribute(QStringLiteral("TEL"));
    sms.CodeStatut = statut;
    sms.Erreur = e.attribute(QStringLiteral("ERREUR"));
    sms.Cout = cout;
    // QDomElement::text gathers the text of the element and all its descendants.
    sms.MessageSMS = e.text();
    ++ANombre;
  }
}

// REPONSE is trimmed and read as an integer; text that is not a number becomes -1 and falls to the
// unknown-error case. The server's numbers differ from the enum's: 3 maps to CRSS_ContratResilie
// (4) and 4 to CRSS_ContratExpire (3).
bool TGestionnaireSMS::LireVerdict(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) {
  const QDomElement racine = RacineSms(FReponse);
  // MESSAGE may be missing, in which case its text is empty.
  const QString message = racine.firstChildElement(QStringLiteral("MESSAGE")).text();
  ATexte.clear();
  const QDomElement reponse = racine.firstChildElement(QStringLiteral("REPONSE"));
  if (reponse.isNull()) {
    // No REPONSE element, which includes a null document, gives the contact text with CRSS_Erreur.
    ATexte = LireChaine(GestionnaireSMS_RS_ContactezVelmora);
    ACode = CRSS_Erreur;
    return false;
  }
  const QString texteReponse = reponse.text();
  bool ok = false;
  int valeur = texteReponse.trimmed().toInt(&ok);
  if (!ok) valeur = -1;
  switch (valeur) {
    case 0:
      ACode = CRSS_OK;
      // On success ATexte stays empty.
      return true;
    case 1:
      ACode = CRSS_ClientNonAutorise;
      ATexte = LireChaine(GestionnaireSMS_RS_NonAutorise);
      return false;
    case 2:
      ACode = CRSS_ClientNonReference;
      ATexte = LireChaine(GestionnaireSMS_RS_NonReference);
      return false;
    case 3:
      ACode = CRSS_ContratResilie;
      ATexte = LireChaine(GestionnaireSMS_RS_ContratResilie);
      return false;
    case 4:
      // An expired contract counts only when MESSAGE holds a valid date; ATexte then stays empty
      // and the date goes to the caller. Without such a date, the code is reported as unknown.
      if (const QDate d = ExtraireDateDuTexte(message); d.isValid()) {
        ACode = CRSS_ContratExpire;
        ADateFinContrat = d;
        return false;
      }
      break;
    default:
      break;
  }
  ACode = CRSS_Erreur;
  // The raw REPONSE text and MESSAGE fill the resource's two %s.
  ATexte = RemplirTexteSms(LireChaine(GestionnaireSMS_RS_ErreurInconnue_SS), {texteReponse, message});
  return false;
}

// Serialises FRequete, traces it under the name ARequete when asked, and sets FReponse and FActif
// from the answer.
void TGestionnaireSMS::ExecuterRequeteSMS(const QString& AChemin, const QString& ARequete, const QString& AReponse) {
  const auto& options = OptionsCommunProduits().SMS;
  const QByteArray texte = EcrireRequeteSMS(FRequete);
  if (options.TracerEnvoi) TracerSms(ARequete, texte);
  QByteArray reponse;
  if (options.Envoyer) {
    QByteArray corps = texte;
    // Scrambling works on a copy, so texte stays the plain request.
    CrypterFluxSMS(corps);
    // Cleared before the network call, so that a throw leaves the client inactive with an empty
    // document instead of the previous answer.
    FActif = false;
    FReponse = QDomDocument();
    reponse = EnvoyerRequeteHttpSms(FModeTest, AChemin, corps);
    DecrypterFluxSMS(reponse);
  } else {
    // Nothing leaves: the document keeps the request.
    JournaliserDesQuePossible(QStringLiteral("Application"), LireChaine(PrioriteWarning),
                              LireChaine(GestionnaireSMS_RS_EnvoiDesactive));
    // With sending disabled, the request itself is parsed as the document; EnvoyerSMS and
    // GetDateEcheance skip the verdict on this path.
    reponse = texte;
  }
  QDomDocument document;
  // FActif is true only when the bytes parse as XML; otherwise FReponse is an empty document.
  FActif = bool(document.setContent(reponse));
  FReponse = FActif ? document : QDomDocument();
  // Only a parsed answer is traced.
  if (options.TracerReponse && FActif) TracerSms(AReponse, reponse);
}

bool TGestionnaireSMS::EnvoyerSMS(const TypeEnteteSMS& AEnteteSMS, int ANombreSMS, TypeTabSMS& ATabSMS,
                                  CodeRetourServeurSMS& ACodeErreur, QString& ATexteErreur, QString& ATitreErreur,
                                  QDate& ADateFinContrat) {
  ATexteErreur.clear();
  ATitreErreur.clear();
  ACodeErreur = CRSS_OK;
  // A count of zero or less sends nothing and reports CRSS_Erreur with the "no SMS sent" text.
  if (ANombreSMS <= 0) {
    ATexteErreur = LireChaine(GestionnaireSMS_RS_AucunSMSEnvoye);
    ACodeErreur = CRSS_Erreur;
    return false;
  }
  ANombreSMS = std::min(ANombreSMS, TailleTabSMS);
  // Set before any exchange, so a refusal read by LaReponseEstOK carries this title; an exception
  // replaces it.
  ATitreErreur = LireChaine(GestionnaireSMS_RS_EnvoiImpossible);
  bool resultat = true;
  try {
    // Batches of LotEnvoiSms starting from entry 1: 250 entries give 1–100, 101–200 and 201–250
    // (nombre 100, 100, 50). The loop stops after the first batch whose answer is not OK.
    for (int premier = 1; premier <= ANombreSMS && resultat; premier += LotEnvoiSms) {
      const int nombre = std::min(LotEnvoiSms, ANombreSMS - premier + 1);
      PreparerEntete(AEnteteSMS);
      // A batch whose entries are all refused is not sent, and those entries keep their refusal
      // status.
      if (!PreparerEnvoi(AEnteteSMS, premier, ATabSMS, nombre)) continue;
      ExecuterRequeteSMS(FRequeteEnvoiSMS, QStringLiteral("RequeteSms.xml"), QStringLiteral("ReponseSms.xml"));
      // With sending disabled, no verdict is read and the batch counts as accepted.
      resultat = OptionsCommunProduits().SMS.Envoyer ? LaReponseEstOK(ACodeErreur, ATexteErreur, ADateFinContrat) : true;
    }
  } catch (const std::exception& e) {
    ACodeErreur = CRSS_Erreur;
    ATexteErreur = TexteEchecSms(GestionnaireSMS_RS_EnvoiEchoue, e);
    ATitreErreur = LireChaine(GestionnaireSMS_RS_TitreErreurCommunication);
    return false;
  }
  return resultat;
}

bool TGestionnaireSMS::RecupererListeDeSMS(const TypeEnteteSMS& AEnteteSMS, int& ANombreSMS, TypeTabSMS& ATabSMS,
                                           CodeRetourServeurSMS& ACodeErreur, QString& ATexteErreur,
                                           QString& ATitreErreur, QDate& ADateFinContrat) {
  ACodeErreur = CRSS_OK;
  ATexteErreur.clear();
  ATitreErreur.clear();
  int reponses = 0;
  // The requested count is capped at the table size; answers are counted separately in reponses.
  const int demandes = std::min(ANombreSMS, TailleTabSMS);
  bool resultat = false;
  if (demandes <= 0) {
    ATexteErreur = LireChaine(GestionnaireSMS_RS_AucunSMSAMettreAJour);
  } else {
    try {
      resultat = true;
      // Batches of 50: 120 entries give 50, 50 and 20. The answers of all batches are written one
      // after another from entry 1 of ATabSMS.
      for (int premier = 1; premier <= demandes && resultat; premier += LotMiseAJourSms) {
        const int nombre = std::min(LotMiseAJourSms, demandes - premier + 1);
        PreparerEntete(AEnteteSMS);
        PreparerMiseAJour(premier, nombre, ATabSMS);
        ExecuterRequeteSMS(FRequeteMajSMS, QStringLiteral("RequeteMajSms.xml"), QStringLiteral("ReponseMajSms.xml"));
        resultat = LaReponseEstOK(ACodeErreur, ATexteErreur, ADateFinContrat);
        if (resultat) LireSMSReponse(reponses, ATabSMS);
      }
    } catch (const EMauvaisFormat&) {
      ACodeErreur = CRSS_Erreur;
      ATexteErreur = LireChaine(GestionnaireSMS_RS_Indisponible);
      ATitreErreur = LireChaine(GestionnaireSMS_RS_MiseAJourImpossible);
      resultat = false;
    } catch (const std::exception& e) {
      ACodeErreur = CRSS_Erreur;
      ATexteErreur = TexteEchecSms(GestionnaireSMS_RS_MiseAJourEchouee, e);
      ATitreErreur = LireChaine(GestionnaireSMS_RS_TitreErreurCommunication);
      resultat = false;
    }
  }
  // The number of answers read, set even after a failure, so entries read before it remain usable.
  ANombreSMS = reponses;
  return resultat;
}

// The whole date range goes in a single request, without batches.
bool TGestionnaireSMS::RecupererTousLesSMS(const TypeEnteteSMS& AEnteteSMS, int& ANombreSMS, TypeTabSMS& ATabSMS,
                                           const QDate& ADateDebutImport, const QDate& ADateFinImport,
                                           CodeRetourServeurSMS& ACodeErreur, QString& ATexteErreur,
                                           QString& ATitreErreur, QDate& ADateFinContrat) {
  ACodeErreur = CRSS_OK;
  ATexteErreur.clear();
  ATitreErreur.clear();
  try {
    PreparerEntete(AEnteteSMS);
    PreparerMiseAJourGlobale(ADateDebutImport, ADateFinImport);
    ExecuterRequeteSMS(FRequeteMajGlobaleSMS, QStringLiteral("RequeteMajGlobaleSms.xml"),
                       QStringLiteral("ReponseMajGlobaleSms.xml"));
    if (!LaReponseEstOK(ACodeErreur, ATexteErreur, ADateFinContrat)) return false;
    // The answers go after the caller's entries, in a copy of the count so that a failed reading
    // leaves it as it was.
    int nombre = std::clamp(ANombreSMS, 0, TailleTabSMS);
    LireSMSReponse(nombre, ATabSMS);
    ANombreSMS = nombre;
    return true;
  } catch (const std::exception& e) {
    ACodeErreur = CRSS_Erreur;
    ATexteErreur = TexteEchecSms(GestionnaireSMS_RS_RemiseAJourEchouee, e);
    ATitreErreur = LireChaine(GestionnaireSMS_RS_TitreErreurCommunication);
    return false;
  }
}

// Unlike the other operations, this one catches nothing.
bool TGestionnaireSMS::GetDateEcheance(const TypeEnteteSMS& AEnteteSMS, QDate& ADateFinContrat, QString& ATitreErreur,
                                       QString& ATexteErreur, CodeRetourServeurSMS& ACodeErreur) {
  ATitreErreur.clear();
  ATexteErreur.clear();
  ACodeErreur = CRSS_OK;
  PreparerEntete(AEnteteSMS);
  ExecuterRequeteSMS(FRequeteDateEcheanceSMS, QStringLiteral("RequeteDateEcheance.xml"),
                     QStringLiteral("ReponseDateEcheance.xml"));
  // With sending disabled, the contract is reported as ending 30 days from today.
  if (!OptionsCommunProduits().SMS.Envoyer) {
    ADateFinContrat = QDate::currentDate().addDays(30);
    return true;
  }
  const QDomElement message = RacineSms(FReponse).firstChildElement(QStringLiteral("MESSAGE"));
  // A missing MESSAGE gives CRSS_Erreur with no text.
  if (message.isNull()) {
    ACodeErreur = CRSS_Erreur;
    return false;
  }
  // A refusal for an expired contract may already have set ADateFinContrat from the message.
  if (!LaReponseEstOK(ACodeErreur, ATexteErreur, ADateFinContrat)) return false;
  // From here on, a failure returns false with the code still CRSS_OK and the date at
  // DateOrigineSMS.
  ADateFinContrat = DateOrigineSMS;
  // MESSAGE must be year, month and day separated by exactly two hyphens; each part is trimmed, so
  // spaces around the hyphens and single-digit months or days are accepted.
  const QStringList parties = message.text().split(QLatin1Char('-'));
  if (parties.size() != 3) return false;
  int valeurs[3];
  for (int n = 0; n < 3; ++n) {
    bool ok = false;
    valeurs[n] = parties[n].trimmed().toInt(&ok);
    if (!ok) return false;
  }
  const QDate d(valeurs[0], valeurs[1], valeurs[2]);
  if (!d.isValid()) return false;
  ADateFinContrat = d;
  return true;
}

// The RNE replaces the path's %s as given, and the result is appended to the server address.
QString TGestionnaireSMS::URLPourFacture(const QString& ARNE) const {
  return AdresseServeur() + RemplirTexteSms(FRequeteFacturesSMS, {ARNE});
}

QString TGestionnaireSMS::URLPourEtats(const QString& AProduit, const QString& ANoRef, const QDate& ADateDebut,
                                       const QDate& ADateFin, uint8_t AGenre, int AHauteur,
                                       const uint32_t (&ACouleurs)[7]) const {
  // Version 2.0 has no reports path, so only the server address is returned.
  if (FRequeteEtatsSMS.isEmpty()) return AdresseServeur();
  // The six %s and %d take the product, reference, both dates as yyyy-MM-dd, kind and height;
  // RemplirTexteSms steps over the seven "%.8x", which are replaced below.
  QString chemin = RemplirTexteSms(FRequeteEtatsSMS, {AProduit, ANoRef, ADateDebut.toString(QStringLiteral("yyyy-MM-dd")),
                                                      ADateFin.toString(QStringLiteral("yyyy-MM-dd")),
                                                      QString::number(AGenre), QString::number(AHauteur)});
  for (const uint32_t couleur : ACouleurs) {
    // The colour's bytes reversed: red (its low byte), green, blue, then a zero byte.
    const uint32_t rgb0 = (couleur & 0xFF) << 24 | ((couleur >> 8) & 0xFF) << 16 | ((couleur >> 16) & 0xFF) << 8;
    // Each colour fills the next "%.8x": 0x00ABCDEF gives rgb0 0xEFCDAB00, written "EFCDAB00"
    // after the "0x" already in the path. A path with fewer slots ends the loop early.
    const qsizetype p = chemin.indexOf(QLatin1String("%.8x"));
    if (p < 0) break;
    chemin.replace(p, 4, QStringLiteral("%1").arg(rgb0, 8, 16, QLatin1Char('0')).toUpper());
  }
  return AdresseServeur() + chemin;
}

// --- version 2.0 ---

TGestionnaireSMSV20::TGestionnaireSMSV20(bool AModeTest) : TGestionnaireSMS(AModeTest) { Initialiser(); }
// Takes the test mode from the options.
TGestionnaireSMSV20::TGestionnaireSMSV20() : TGestionnaireSMSV20(OptionsCommunProduits().SMS.ModeTest) {}

// Called from the version's constructor rather than the base one so that this override runs; a
// virtual call in the base constructor would reach only TGestionnaireSMS::Initialiser.
void TGestionnaireSMSV20::Initialiser() {
  TGestionnaireSMS::Initialiser();
  FVersionVSMS = QStringLiteral("2.0");
}

// Version 2.0 sends only the common header attributes.
void TGestionnaireSMSV20::PreparerEntete(const TypeEnteteSMS& AEntete) { PreparerEnteteCommune(AEntete); }

namespace {

// The entry's verdict before sending: empty when it can go, else the reason it cannot.
QString ControleEntreeSms(const TypeSMS& ASms) {
  // The first missing field gives the reason, checked in order: ID, telephone, message.
  if (ASms.ID.isEmpty()) return LireChaine(GestionnaireSMS_RS_IDManquant);
  if (ASms.Telephone.isEmpty()) return LireChaine(GestionnaireSMS_RS_TelephoneManquant);
  if (ASms.MessageSMS.isEmpty()) return LireChaine(GestionnaireSMS_RS_MessageVide);
  return QString();
}

// Adds one SMS element per acceptable entry to ARacine and marks every entry in the range, either
// refused with its reason or CodeStatutSMSEnvoye. Returns whether at least one element was added.
bool PreparerEnvoiSms(TypeElementSMS& ARacine, const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre,
                      bool AVersion30) {
  bool ajoute = false;
  for (int n = APremier; n < APremier + ANombre; ++n) {
    TypeSMS& sms = ATab[n];
    if (const QString refus = ControleEntreeSms(sms); !refus.isEmpty()) {
      // Refused entries are left out of the request, so the server never sees them.
      sms.CodeStatut = CodeStatutSMSRefuse;
      sms.Erreur = refus;
      continue;
    }
    TypeElementSMS e;
    e.Nom = QStringLiteral("SMS");
    e.Attribut(QStringLiteral("NQSMID"), sms.ID);
    e.Attribut(QStringLiteral("TEL"), sms.Telephone);
    if (AVersion30) {
      e.Attribut(QStringLiteral("CODEGENREDESTINATAIRE"), QString::number(sms.GenreRessourceInt));
      e.Attribut(QStringLiteral("GENREDESTINATAIRE"), sms.GenreRessourceStr);
      e.Attribut(QStringLiteral("NOMDESTINATAIRE"), QString());
      e.Attribut(QStringLiteral("CLASSECIBLE"), QString());
      e.Attribut(QStringLiteral("NOMCIBLE"), QString());
      // The model's name and category are written only where the entry's values differ from the
      // header's, which in 3.0 carries them for the whole request.
      if (sms.LibelleSMSType != AEntete.LibelleSMSType) e.Attribut(QStringLiteral("NOMMODELESMS"), sms.LibelleSMSType);
      if (sms.NomCategorieSMSType != AEntete.NomCategorieSMSType)
        e.Attribut(QStringLiteral("CATEGORIEMODELESMS"), sms.NomCategorieSMSType);
    }
    // Cut to 160 UTF-16 units, so a character beyond U+FFFF counts as two.
    e.Texte = sms.MessageSMS.left(LongueurMaxMessageSms);
    ARacine.Enfants.push_back(std::move(e));
    // Marked as sent before the exchange; a failed exchange does not reset the mark.
    sms.CodeStatut = CodeStatutSMSEnvoye;
    sms.Erreur.clear();
    ajoute = true;
  }
  return ajoute;
}

}  // namespace

bool TGestionnaireSMSV20::PreparerEnvoi(const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre) {
  return PreparerEnvoiSms(FRequete, AEntete, APremier, ATab, ANombre, false);
}
void TGestionnaireSMSV20::PreparerMiseAJour(int APremier, int ANombre, const TypeTabSMS& ATab) {
  PreparerMiseAJourCommune(APremier, ANombre, ATab);
}
void TGestionnaireSMSV20::PreparerMiseAJourGlobale(const QDate& ADebut, const QDate& AFin) {
  PreparerMiseAJourGlobaleCommune(ADebut, AFin);
}
void TGestionnaireSMSV20::LireSMSReponse(int& ANombre, TypeTabSMS& ATab) { LireSMSReponseCommune(ANombre, ATab); }

// Checks a 2.0 answer: an unparsed answer gives the "server does not answer" text, a root without
// VERSION "2.0" gives the incident text, and anything else goes to LireVerdict.
bool TGestionnaireSMSV20::LaReponseEstOK(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) {
  if (!FActif) {
    ATexte = LireChaine(GestionnaireSMS_RS_ServeurNeRepondPas) + QStringLiteral("\r\n") +
             LireChaine(GestionnaireSMS_RS_ContactezVelmora);
    ACode = CRSS_Erreur;
    return false;
  }
  // Compared with the literal "2.0", the value Initialiser gives FVersionVSMS for this version.
  if (RacineSms(FReponse).attribute(QStringLiteral("VERSION")) != QLatin1String("2.0")) {
    ATexte = LireChaine(GestionnaireSMS_RS_Incident);
    ACode = CRSS_Erreur;
    return false;
  }
  return LireVerdict(ACode, ATexte, ADateFinContrat);
}

// --- version 3.0 ---

TGestionnaireSMSV30::TGestionnaireSMSV30(bool AModeTest) : TGestionnaireSMS(AModeTest) { Initialiser(); }
TGestionnaireSMSV30::TGestionnaireSMSV30() : TGestionnaireSMSV30(OptionsCommunProduits().SMS.ModeTest) {}

void TGestionnaireSMSV30::Initialiser() {
  TGestionnaireSMS::Initialiser();
  FVersionVSMS = QStringLiteral("3.0");
  // The six %s and %d are filled by RemplirTexteSms, and the seven %.8x colour slots one by one in
  // URLPourEtats; their order must match ACouleurs, light to dark.
  FRequeteEtatsSMS = QStringLiteral(
      "/etats_sms.php?produit=%s&noref=%s&datedebut=%s&datefin=%s&genre=%d&hauteur=%d&cLight=0x%.8x&cLegere=0x%.8x"
      "&cClaire=0x%.8x&cMoyen1=0x%.8x&cMoyen2=0x%.8x&cFoncee=0x%.8x&cSombre=0x%.8x");
}

// The 3.0 header: the common attributes, followed by the user, model category, local address and
// model name, in that order.
void TGestionnaireSMSV30::PreparerEntete(const TypeEnteteSMS& AEntete) {
  PreparerEnteteCommune(AEntete);
  FRequete.Attribut(QStringLiteral("IDENTUTILISATEUR"), QString::number(AEntete.IdentUtilConnecte));
  FRequete.Attribut(QStringLiteral("NOMUTILISATEUR"), AEntete.NomUtilConnecte);
  FRequete.Attribut(QStringLiteral("CATEGORIESMSTYPE"), AEntete.NomCategorieSMSType);
  FRequete.Attribut(QStringLiteral("IPLOCALE"), AEntete.IpLocale);
  FRequete.Attribut(QStringLiteral("NOMSMSTYPE"), AEntete.LibelleSMSType);
}

bool TGestionnaireSMSV30::PreparerEnvoi(const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre) {
  return PreparerEnvoiSms(FRequete, AEntete, APremier, ATab, ANombre, true);
}
void TGestionnaireSMSV30::PreparerMiseAJour(int APremier, int ANombre, const TypeTabSMS& ATab) {
  PreparerMiseAJourCommune(APremier, ANombre, ATab);
}
void TGestionnaireSMSV30::PreparerMiseAJourGlobale(const QDate& ADebut, const QDate& AFin) {
  PreparerMiseAJourGlobaleCommune(ADebut, AFin);
}
void TGestionnaireSMSV30::LireSMSReponse(int& ANombre, TypeTabSMS& ATab) { LireSMSReponseCommune(ANombre, ATab); }

// Version 3.0 reads the verdict without checking the answer's VERSION.
bool TGestionnaireSMSV30::LaReponseEstOK(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) {
  if (!FActif) {
    ATexte = LireChaine(GestionnaireSMS_RS_ServeurNeRepondPas) + QStringLiteral("\r\n") +
             LireChaine(GestionnaireSMS_RS_ContactezVelmora);
    ACode = CRSS_Erreur;
    return false;
  }
  return LireVerdict(ACode, ATexte, ADateFinContrat);
}

// Only 20 and 30 are known; the client takes its test mode from the options.
std::unique_ptr<TGestionnaireSMS> CreerGestionnaireSMS() {
  const int version = OptionsCommunProduits().SMS.VersionGestionnaireSMS;
  if (version == 20) return std::make_unique<TGestionnaireSMSV20>();
  if (version == 30) return std::make_unique<TGestionnaireSMSV30>();
  throw Exception(RemplirTexteSms(LireChaine(GestionnaireSMS_RS_VersionInexistante), {QString::number(version)}));
}

QString URLPageInscriptionSMS(TypeProduitVelmora AProduit, const QString& ACodePays) {
  QString produit;
  // Any other product, PVM_NONASSIGNE included, leaves produit empty.
  switch (AProduit) {
    case PVM_KRV: produit = QStringLiteral("KRV"); break;
    case PVM_NOVARQ: produit = QStringLiteral("NQ"); break;
    case PVM_Ob: produit = QStringLiteral("Ob"); break;
    default: break;
  }
  // The two-argument arg replaces %1 and %2 in one pass, so a '%' in the country code is never
  // read as a placeholder.
  return QStringLiteral("https://www.velmora.invalid/redirect.php?produit=%1&lg=%2&page=sms").arg(produit, ACodePays);
}

QString URLPageInscriptionSMS() {
  // Without the application information service, the page is built with no product and an empty
  // country.
  const TRef<IInformationApplication> info = GetService<IInformationApplication>();
  if (!info) return URLPageInscriptionSMS(PVM_NONASSIGNE, QString());
  return URLPageInscriptionSMS(TypeProduitVelmora(info->GetGenreProduit()), info->GetCodePays());
}
