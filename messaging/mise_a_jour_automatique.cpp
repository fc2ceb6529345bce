/*
 * Asks a SOAP web service whether a newer build of the running application is published, reads its
 * answer, and can download the package with a detached Ed25519 signature that is checked before
 * anything is written to disk. MAJAuto drives the flow: at launch it checks connectivity and the
 * on/off switch kept in the registry, builds a TMAJAuto, calls DemanderUrlMaj (which stores the
 * parsed answer in FReponse), decides with EstMiseAJourNecessaire, then lets the caller's Fiche
 * callback choose whether to call TelechargeLaVersion. The access key and public key are
 * process-wide settings guarded by one mutex. Failures travel as typed exceptions, which MAJAuto
 * turns into messages through the caller's callbacks before returning false.
 */
#include "mise_a_jour_automatique.h"

#include "application_ob.h"
#include "attente_retour_asynchrone.h"
#include "chemins.h"
#include "client_http.h"
#include "dossiers.h"
#include "exceptions.h"
#include "format.h"
#include "interface_information_application.h"
#include "dictionnaire_extensions.h"
#include "options_declarees.h"
#include "registre_windows.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QtEndian>
#include <QSaveFile>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <mutex>
#include <optional>

namespace {

// Guards both settings below; the getters return a copy taken under the lock, so a concurrent
// setter never leaves a caller with a half-replaced value.
std::mutex VerrouReglagesMaj;
// Sent as the MagicKey element of every request built by ConstruireDemandeUrlMaj.
QString CleAccesMajEnCours = QString::fromLatin1(CleAccesMajParDefaut);
// The maker's update key; replaced by a setting (tests, another publisher).
QByteArray ClePubliqueMajEnCours =
    "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAQvgDGZreoZlfhXRZSZfknGTdPxYaA+gKkZqbQDJIdmw=\n-----END PUBLIC KEY-----\n";

// Used both to create Envelope and Body and to find a Fault in the answer, so requests and answers
// must share it.
const QString EspaceSoapMaj = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Also forms the SOAPAction header, as this namespace followed by "#DemanderURLMiseAJour".
const QString EspaceServiceMaj = QStringLiteral("urn:InfosDynamiques-InfosDynamiquesPort");
// Cap given to each download request: 512 × 1024 × 1024 = 536,870,912 bytes.
constexpr qint64 TailleMaxPaquetMaj = 512LL * 1024 * 1024;
// Per-request time limit for downloads: 30 × 60 × 1000 = 1,800,000 ms, thirty minutes.
constexpr int DelaiPaquetMaj = 30 * 60 * 1000;

// Heading line that starts most error texts, usually followed by a blank line and the detail.
QString PremiereLigneMaj() { return LireChaine(MAJAutomatique_RS_ErreurMaj); }

void AjouterElementMaj(QDomDocument& ADocument, QDomElement& AParent, const QString& ANom, const QString& ATexte) {
  QDomElement e = ADocument.createElement(ANom);
  e.appendChild(ADocument.createTextNode(ATexte));
  AParent.appendChild(e);
}

// Yields 0 when the element is missing or its text is not an integer: " 7 " trims to 7, "abc"
// gives 0.
int EntierMaj(const QDomElement& ARacine, const QString& ANom) {
  bool ok = false;
  const int v = ARacine.firstChildElement(ANom).text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

// The numbers of a version are bytes: a value out of their range is no version the program can hold.
uint8_t NumeroVersionMaj(int AValeur) { return uint8_t(std::clamp(AValeur, 0, 255)); }

// Deleters so that each unique_ptr in VerifierSignatureMiseAJour frees its OpenSSL object on every
// early return.
struct TLibereCleMaj {
  void operator()(EVP_PKEY* ACle) const { EVP_PKEY_free(ACle); }
};
struct TLibereContexteMaj {
  void operator()(EVP_MD_CTX* AContexte) const { EVP_MD_CTX_free(AContexte); }
};

}  // namespace

QString CleAccesMiseAJour() {
  std::lock_guard v(VerrouReglagesMaj);
  return CleAccesMajEnCours;
}
void DefinirCleAccesMiseAJour(const QString& ACle) {
  std::lock_guard v(VerrouReglagesMaj);
  CleAccesMajEnCours = ACle;
}
QByteArray ClePubliqueMiseAJour() {
  std::lock_guard v(VerrouReglagesMaj);
  return ClePubliqueMajEnCours;
}
void DefinirClePubliqueMiseAJour(const QByteArray& APem) {
  std::lock_guard v(VerrouReglagesMaj);
  ClePubliqueMajEnCours = APem;
}

// Builds the request as compact XML text (toString(-1) adds no indentation): product, component,
// lowercased language, the four version numbers, the access key, and a Test element only when
// ATest is true.
QString ConstruireDemandeUrlMaj(const QString& AProduit, const QString& AComposant, const QString& ALangue,
                                const TypeVersion& AVersion, bool ATest) {
  QDomDocument d;
  QDomElement racine = d.createElement(QStringLiteral("DemandeUrlMaj"));
  d.appendChild(racine);
  AjouterElementMaj(d, racine, QStringLiteral("Produit"), AProduit);
  AjouterElementMaj(d, racine, QStringLiteral("Composant"), AComposant);
  AjouterElementMaj(d, racine, QStringLiteral("Langue"), ALangue.toLower());
  // The version is taken through TypeVersion::Create(…, 4) before the loop reads indices 0 to 3.
  const TypeVersion v = TypeVersion::Create(AVersion, 4);
  const char* noms[] = {"Version", "SousVersion", "Release", "SousRelease"};
  for (int n = 0; n < 4; ++n) AjouterElementMaj(d, racine, QString::fromLatin1(noms[n]), QString::number(v.Numeros[size_t(n)]));
  AjouterElementMaj(d, racine, QStringLiteral("MagicKey"), CleAccesMiseAJour());
  if (ATest) AjouterElementMaj(d, racine, QStringLiteral("Test"), QStringLiteral("true"));
  return d.toString(-1);
}

// Wraps the request text in a SOAP envelope: the request is a text node, so its markup is escaped,
// inside an inner Demande typed as string, inside an outer Demande typed as the service's request
// type.
QByteArray EnveloppeSoapDemande(const QString& ADemande) {
  QDomDocument d;
  d.appendChild(d.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement enveloppe = d.createElementNS(EspaceSoapMaj, QStringLiteral("SOAP-ENV:Envelope"));
  enveloppe.setAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
  enveloppe.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
  d.appendChild(enveloppe);
  QDomElement corps = d.createElementNS(EspaceSoapMaj, QStringLiteral("SOAP-ENV:Body"));
  enveloppe.appendChild(corps);
  QDomElement appel = d.createElementNS(EspaceServiceMaj, QStringLiteral("NS1:DemanderURLMiseAJour"));
  corps.appendChild(appel);
  QDomElement parametre = d.createElement(QStringLiteral("Demande"));
  parametre.setAttribute(QStringLiteral("xsi:type"), QStringLiteral("NS1:TDemandeInfos"));
  appel.appendChild(parametre);
  QDomElement texte = d.createElement(QStringLiteral("Demande"));
  texte.setAttribute(QStringLiteral("xsi:type"), QStringLiteral("xsd:string"));
  texte.appendChild(d.createTextNode(ADemande));
  parametre.appendChild(texte);
  return d.toByteArray(-1);
}

// Parsed with namespaces on, so a Fault is found by the SOAP namespace whatever prefix the server
// uses; a fault becomes EExceptionMiseAJour carrying the server's faultstring.
QString LireReponseSoap(const QByteArray& AEnveloppe) {
  QDomDocument d;
  if (!d.setContent(AEnveloppe, true)) throw EExceptionMauvaiseConnection(LireChaine(MAJAutomatique_RS_ReponseInvalide));
  const QDomNodeList fautes = d.elementsByTagNameNS(EspaceSoapMaj, QStringLiteral("Fault"));
  if (!fautes.isEmpty()) {
    const QString message = fautes.at(0).toElement().firstChildElement(QStringLiteral("faultstring")).text();
    throw EExceptionMiseAJour(PremiereLigneMaj() + QStringLiteral("\r\n\r\n") + LireChaine(MAJAutomatique_RS_MessageServeur) +
                              message);
  }
  // The innermost "Reponse": the text property of the returned object.
  const QDomNodeList reponses = d.elementsByTagName(QStringLiteral("Reponse"));
  // Walks the Reponse elements from the last one back and takes the first that has no child
  // element, a leaf holding the text; with none found the empty string makes LireReponseMiseAJour
  // return a default answer.
  for (int n = reponses.size() - 1; n >= 0; --n) {
    const QDomElement e = reponses.at(n).toElement();
    if (e.firstChildElement().isNull()) return e.text();
  }
  return QString();
}

// Empty text, or a root other than MiseAJour, gives a default answer; text that is not XML raises
// EExceptionReceptionXml.
TypeReponseMiseAJour LireReponseMiseAJour(const QString& AReponse) {
  TypeReponseMiseAJour r;
  if (AReponse.isEmpty()) return r;
  QDomDocument d;
  if (!d.setContent(AReponse))
    throw EExceptionReceptionXml(PremiereLigneMaj() + QStringLiteral("\r\n") + LireChaine(MAJAutomatique_RS_ReponseInvalide));
  const QDomElement racine = d.documentElement();
  if (racine.tagName() != QLatin1String("MiseAJour")) return r;
  r.UrlDetailMAJ = racine.firstChildElement(QStringLiteral("URLDetailMAJ")).text();
  r.UrlMAJ = racine.firstChildElement(QStringLiteral("URL")).text();
  r.VersionCommerciale = racine.firstChildElement(QStringLiteral("VersionCommerciale")).text();
  // Each number is clamped to a byte: 300 becomes 255, -1 becomes 0, and a missing element becomes
  // 0.
  r.Version = TypeVersion({NumeroVersionMaj(EntierMaj(racine, QStringLiteral("Version"))),
                           NumeroVersionMaj(EntierMaj(racine, QStringLiteral("SousVersion"))),
                           NumeroVersionMaj(EntierMaj(racine, QStringLiteral("Release"))),
                           NumeroVersionMaj(EntierMaj(racine, QStringLiteral("SousRelease")))});
  r.DateMAJ = racine.firstChildElement(QStringLiteral("DateMAJ")).text();
  return r;
}

// Returns true only when the running version is lower than the one offered. An equal version
// returns false under MajOR_VersionSuperieure, or under MajOR_VersionExacte for the listed
// application codes; otherwise it raises EExceptionControleVersion. A higher running version
// raises EExceptionControleVersionNonProduite.
bool EstMiseAJourNecessaire(const TypeVersion& AVersionPropre, const TypeVersion& AVersionDisponible, uint8_t AOptions,
                            const QString& ACodeApplication, const QString& ANomProduit) {
  // No numbers in the offered version means no update is known.
  if (AVersionDisponible.Numeros.empty()) return false;
  const int ordre = TypeVersion::ComparerNumeros(AVersionPropre, AVersionDisponible);
  if (ordre == 0 && (AOptions & MajOR_VersionSuperieure)) return false;
  // The exact-version option counts only for these application codes, and for the server code only
  // together with that product name.
  const bool regleExacte = ACodeApplication == QLatin1String("CLIENT") || ACodeApplication == QLatin1String("RELAIS") ||
                           ACodeApplication == QLatin1String("POINTNET") ||
                           ACodeApplication == QLatin1String("SERVICEWEB") ||
                           (ACodeApplication == QLatin1String("SERVEUR") && ANomProduit == QLatin1String("ORBALIS"));
  if (regleExacte && (AOptions & MajOR_VersionExacte) && ordre == 0) return false;
  if (ordre < 0) return true;
  const QString debut = PremiereLigneMaj() + QStringLiteral("\r\n\r\n") + LireChaine(MAJAutomatique_RS_ControleVersion);
  if (ordre > 0)
    throw EExceptionControleVersionNonProduite(debut + QStringLiteral("\r\n") + LireChaine(MAJAutomatique_RS_VersionNonProduite) +
                                               QStringLiteral(" ( ") + AVersionPropre.EnChaine() + QStringLiteral(" ) "));
  throw EExceptionControleVersion(debut);
}

// Every failure gives false, never an exception: wrong signature length (Ed25519 signatures are 64
// bytes), unreadable PEM, a key of another type, or a failed verification.
bool VerifierSignatureMiseAJour(const QByteArray& ADonnees, const QByteArray& ASignature, const QByteArray& AClePem) {
  if (ASignature.size() != 64) return false;
  // A read-only BIO over the PEM bytes; AClePem outlives it because both live until the function
  // returns.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(AClePem.constData(), int(AClePem.size())), &BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, TLibereCleMaj> cle(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!cle || EVP_PKEY_id(cle.get()) != EVP_PKEY_ED25519) return false;
  std::unique_ptr<EVP_MD_CTX, TLibereContexteMaj> contexte(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest, hence the null digest; it is verified in one shot by
  // EVP_DigestVerify over the whole data rather than with update calls.
  if (!contexte || EVP_DigestVerifyInit(contexte.get(), nullptr, nullptr, nullptr, cle.get()) != 1) return false;
  return EVP_DigestVerify(contexte.get(), reinterpret_cast<const unsigned char*>(ASignature.constData()),
                          size_t(ASignature.size()), reinterpret_cast<const unsigned char*>(ADonnees.constData()),
                          size_t(ADonnees.size())) == 1;
}

namespace {

// The former place of the switch: the user's "Session" key named after the application alone.
QString AncienneCleSessionMaj(const QString& ANomApplication) {
  // Unlike the newer key, this path begins with a backslash and carries no version numbers.
  return QStringLiteral("\\Software\\Velmora\\") + ANomApplication + QStringLiteral("\\Session");
}
// Value name shared by the former and the current key.
const QString ValeurSessionMaj = QStringLiteral("MAJ Automatique");

// The application's "Session" key, where the toolkit keeps its Session values: the version's
// application name and its first two numbers (empty without application information).
QString CleSessionApplicationMaj() {
  // Without application information the key is empty, so reads return nothing and writes fail.
  const TRef<IInformationApplication> info = GetService<IInformationApplication>();
  if (!info) return QString();
  const TypeVersion version = info->GetVersion();
  return QStringLiteral("Software\\Velmora\\") + version.NomApplication + QLatin1Char('\\') +
         TypeVersion::Create(version, 2).EnChaine(QStringLiteral(".")) + QStringLiteral("\\Session");
}

// A text value; nullopt when absent or of another type.
std::optional<QString> LireTexteRegistreMaj(plateforme::RacineRegistre ARacine, const QString& ACle) {
  // The raw bytes are read as UTF-16 little-endian, stopping at the first NUL unit.
  plateforme::TypeValeurBrute v;
  if (ACle.isEmpty() || plateforme::LireValeurRegistre(ARacine, ACle, ValeurSessionMaj, v) != 0 ||
      v.Type != plateforme::TypeValeurRegistre::Chaine)
    return std::nullopt;
  QString texte;
  // n + 1 < size makes sure both bytes of a unit exist: 5 bytes give units at 0 and 2, and the
  // last byte is ignored.
  for (qsizetype n = 0; n + 1 < v.Octets.size(); n += 2) {
    const char16_t c = qFromLittleEndian<char16_t>(v.Octets.constData() + n);
    if (c == 0) break;
    texte += QChar(c);
  }
  return texte;
}

bool EcrireTexteRegistreMaj(plateforme::RacineRegistre ARacine, const QString& ACle, const QString& ATexte) {
  // Two bytes per UTF-16 unit, in little-endian order; no terminating NUL is added, and the reader
  // stops at the end of the data without one.
  QByteArray octets(ATexte.size() * 2, '\0');
  qToLittleEndian<char16_t>(ATexte.utf16(), ATexte.size(), octets.data());
  // An empty key gives false before the registry is touched; the key is created first so the value
  // has a place to go.
  return !ACle.isEmpty() && plateforme::CreerCleRegistre(ARacine, ACle) == 0 &&
         plateforme::EcrireValeurRegistre(ARacine, ACle, ValeurSessionMaj,
                                          {plateforme::TypeValeurRegistre::Chaine, octets}) == 0;
}

// The Session value: the machine's root first, the user's when the machine's gives no text.
QString LireValeurSessionMaj() {
  const QString cle = CleSessionApplicationMaj();
  // A missing value or one of another type reads as empty, so it falls through to the user's root.
  QString texte = LireTexteRegistreMaj(plateforme::RacineRegistre::Machine, cle).value_or(QString());
  if (texte.isEmpty()) texte = LireTexteRegistreMaj(plateforme::RacineRegistre::Utilisateur, cle).value_or(QString());
  return texte;
}

// Written to the machine's root; when that root cannot be written (a user without the right),
// to the user's, so that the choice is not lost.
bool EcrireValeurSessionMaj(const QString& ATexte) {
  const QString cle = CleSessionApplicationMaj();
  // The user's root is written only when the machine's write fails.
  return EcrireTexteRegistreMaj(plateforme::RacineRegistre::Machine, cle, ATexte) ||
         EcrireTexteRegistreMaj(plateforme::RacineRegistre::Utilisateur, cle, ATexte);
}

}  // namespace

// Any value other than "0" counts as on, so an absent switch means on. The former value is moved
// only when the current one is empty, and it is deleted only after the copy was written, so a
// failed write leaves it to be tried again next time.
bool EstMAJAutoActive(const QString& ANomApplication) {
  QString texte = LireValeurSessionMaj();
  if (texte.isEmpty() && !ANomApplication.isEmpty()) {
    // A switch kept by an earlier version under the former key: taken over once.
    const QString ancienne = AncienneCleSessionMaj(ANomApplication);
    if (const auto avant = LireTexteRegistreMaj(plateforme::RacineRegistre::Utilisateur, ancienne)) {
      texte = *avant;
      if (EcrireValeurSessionMaj(texte))
        plateforme::SupprimerValeurRegistre(plateforme::RacineRegistre::Utilisateur, ancienne, ValeurSessionMaj);
    }
  }
  // "", "1" or "yes" give true; only "0" gives false.
  return texte != QLatin1String("0");
}

// The name argument is unused: the storage place follows the application information. A failed
// write raises an Exception.
void SetMAJAutoActive(const QString&, bool AActive) {
  if (!EcrireValeurSessionMaj(AActive ? QStringLiteral("1") : QStringLiteral("0")))
    throw Exception(LireChaine(SWriteError));
}

// Reads the current state and writes its opposite.
void BasculerMAJAuto(const QString& ANomApplication) { SetMAJAutoActive(ANomApplication, !EstMAJAutoActive(ANomApplication)); }

// True when any interface is up, running and not loopback; this says nothing about reaching the
// update server.
bool MachineConnecteeMaj() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto f = i.flags();
    if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack)) return true;
  }
  return false;
}

// Chooses the message from the failure's probable cause. Offline gives the not-connected text. A
// name that resolves leads to a TCP attempt on its first address with a 10 s wait: success gives
// the generic update heading, failure the site-unreachable text. A name that does not resolve
// gives the DNS text. Both the lookup and the wait block the calling thread.
QString DiagnostiquerConnexionMaj(bool AConnecte, const QString& AHote, uint16_t APort, const QString& ADetail) {
  QString texte;
  if (!AConnecte) {
    texte = LireChaine(MAJAutomatique_RS_NonConnecte);
  } else {
    const QHostInfo info = QHostInfo::fromName(AHote);
    if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
      QTcpSocket essai;
      essai.connectToHost(info.addresses().constFirst(), APort);
      texte = essai.waitForConnected(10000) ? PremiereLigneMaj() : LireChaine(MAJAutomatique_RS_SiteVelmoraInaccessible);
    } else {
      texte = Format(LireChaine(MAJAutomatique_RS_DnsInconnu_S), AHote);
    }
  }
  if (!ADetail.isEmpty()) texte += QStringLiteral("\r\n\r\n") + LireChaine(MAJAutomatique_RS_Details) + QStringLiteral("\r\n") + ADetail;
  return texte;
}

// Empty when local application data has no folder; TelechargeLaVersion then refuses the empty
// path.
QString DossierMisesAJour() {
  const QString donnees = TDirectory::SpecialFolder(CSIDL_LOCAL_APPDATA);
  return donnees.isEmpty() ? QString() : QDir(donnees).filePath(QStringLiteral("Velmora/MisesAJour"));
}

TMAJAuto::TMAJAuto(const QString& AUrlServiceWeb, bool AAdresseDeTest, uint8_t AOptions, const TypeVersion& AVersion)
    : FUrlServiceWeb(AUrlServiceWeb), FAdresseDeTest(AAdresseDeTest), FOptions(AOptions), FVersion(AVersion) {}

// Plain HTTP is refused unless the test address is in use. The status goes back through AStatut
// unchecked, and the body is returned whatever the status.
QByteArray TMAJAuto::Obtenir(const QString& AUrl, int& AStatut,
                             const std::function<void(qint64 AFait, qint64 ATotal)>& AProgression) {
  TypeUrlDecomposee url;
  url.SetUrlComplete(AUrl);
  if (!url.Https && !FAdresseDeTest)
    throw EExceptionEchecTelech(Format(LireChaine(MAJAutomatique_RS_AdresseNonSure), url.UrlSansIdentifiants()));
  TClientHttp client(nullptr, url.NomServeur, url.PortIp);
  TRequeteHttp requete(client, QStringLiteral("GET"), url.ParamUrl + url.ExtraInfo, url.Https);
  requete.DefinirDelaiMaximal(DelaiPaquetMaj);
  requete.DefinirTailleMaximale(TailleMaxPaquetMaj);
  requete.OnProgression = AProgression;
  requete.Executer();
  AStatut = requete.StatutReponse();
  return requete.Reponse();
}

// Three stages with separate errors: building the request raises EExceptionCreationXmlDemande,
// sending raises a diagnosed EExceptionMauvaiseConnection, and reading lets the parsers'
// exceptions through. FReponse changes only when all three succeed.
void TMAJAuto::DemanderUrlMaj(const QString& AProduit, const QString& AComposant, const QString& ALangue) {
  QString demande;
  try {
    demande = ConstruireDemandeUrlMaj(AProduit, AComposant, ALangue, FVersion, FAdresseDeTest);
  } catch (const std::exception& e) {
    throw EExceptionCreationXmlDemande(PremiereLigneMaj() + QStringLiteral("\r\n\r\n") +
                                       LireChaine(MAJAutomatique_RS_DemandeNonCreee) + QStringLiteral("\r\n") +
                                       QString::fromUtf8(e.what()));
  }
  QByteArray reponse;
  try {
    TypeUrlDecomposee url;
    url.SetUrlComplete(FUrlServiceWeb);
    if (!url.Https && !FAdresseDeTest)
      throw Exception(Format(LireChaine(MAJAutomatique_RS_AdresseNonSure), url.UrlSansIdentifiants()));
    TClientHttp client(nullptr, url.NomServeur, url.PortIp);
    TRequeteHttp requete(client, QStringLiteral("POST"), url.ParamUrl + url.ExtraInfo, url.Https);
    requete.Executer(EnveloppeSoapDemande(demande),
                     QStringLiteral("Content-Type: text/xml; charset=utf-8\r\nSOAPAction: \"%1#DemanderURLMiseAJour\"")
                         .arg(EspaceServiceMaj));
    reponse = requete.Reponse();
    // A SOAP fault comes with status 500 and is read below; other statuses are failures.
    if (requete.StatutReponse() != 200 && !reponse.contains("Fault"))
      throw Exception(QStringLiteral("HTTP %1").arg(requete.StatutReponse()));
  } catch (const EExceptionMiseAJour&) {
    throw;
  } catch (const std::exception& e) {
    TypeUrlDecomposee url;
    // Reparsed without throwing; when the address cannot be parsed, the whole address stands as
    // the host with port 443.
    const bool lue = url.TrySetUrlComplete(FUrlServiceWeb);
    throw EExceptionMauvaiseConnection(DiagnostiquerConnexionMaj(MachineConnecteeMaj(), lue ? url.NomServeur : FUrlServiceWeb,
                                                                 lue ? url.PortIp : 443,
                                                                 MessageException(e)));
  }
  // A SOAP fault raises EExceptionMiseAJour here; a malformed envelope raises
  // EExceptionMauvaiseConnection, and malformed inner XML raises EExceptionReceptionXml.
  FReponse = LireReponseMiseAJour(LireReponseSoap(reponse));
}

// Creates the folder and restricts it to the owner, fetches the package and then its ".sig" file
// from the same address, and treats any status outside 200–299 as failure. The signature is
// checked against the current public key before anything is written, and the package is saved
// under a new name whose full path is returned.
QString TMAJAuto::TelechargeLaVersion(const QString& ADossier,
                                     const std::function<void(qint64 AFait, qint64 ATotal)>& AProgression) {
  if (ADossier.isEmpty() || !QDir().mkpath(ADossier))
    throw EExceptionEchecTelech(PremiereLigneMaj() + QStringLiteral("\r\n\r\n") + LireChaine(MAJAutomatique_RS_DossierTemporaire));
  QFile::setPermissions(ADossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QByteArray paquet, signature;
  try {
    int statut = 0;
    paquet = Obtenir(FReponse.UrlMAJ, statut, AProgression);
    if (statut < 200 || statut > 299) throw Exception(QStringLiteral("HTTP %1").arg(statut));
    // The signature is fetched without progress reports.
    signature = Obtenir(FReponse.UrlMAJ + QStringLiteral(".sig"), statut);
    if (statut < 200 || statut > 299) throw Exception(QStringLiteral("HTTP %1").arg(statut));
  } catch (const EExceptionEchecTelech&) {
    throw;
  } catch (const std::exception& e) {
    throw EExceptionEchecTelech(LireChaine(MAJAutomatique_RS_AccesImpossible) + QStringLiteral("\r\n") +
                                LireChaine(MAJAutomatique_RS_EchecTelechargement) + QStringLiteral("\r\n\r\n") +
                                LireChaine(MAJAutomatique_RS_Details) + QStringLiteral("\r\n") +
                                MessageException(e));
  }
  if (!VerifierSignatureMiseAJour(paquet, signature, ClePubliqueMiseAJour()))
    throw EExceptionEchecTelech(LireChaine(MAJAutomatique_RS_SignatureInvalide));
  // completeSuffix keeps everything after the first dot of the file name: a path ending in
  // "paquet.tar.gz" gives "tar.gz", and one ending in "setup" gives no suffix. Only the URL path
  // is used, so a query string does not leak into the name.
  const QString suffixe = QFileInfo(QUrl(FReponse.UrlMAJ).path()).completeSuffix();
  // A new GUID per download keeps repeated or concurrent downloads from overwriting one another.
  const QString nom = QDir(ADossier).filePath(QStringLiteral("Setup_") + TVmFactoryGUID::CreateGUID() +
                                              (suffixe.isEmpty() ? QString() : QLatin1Char('.') + suffixe));
  // QSaveFile writes to a temporary file and renames it only on commit, so a partial package never
  // appears under the final name.
  QSaveFile f(nom);
  if (!f.open(QIODevice::WriteOnly) ||
      !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(paquet) != paquet.size() ||
      !f.commit())
    throw EExceptionEchecTelech(LireChaine(MAJAutomatique_RS_EchecTelechargement) + QStringLiteral("\r\n") + f.errorString());
  return nom;
}

namespace {

QString TroisNumerosMaj(const TypeVersion& AVersion) {
  const TypeVersion v = TypeVersion::Create(AVersion, 4);
  return QStringLiteral("%1.%2.%3").arg(v.Numeros[1]).arg(v.Numeros[2]).arg(v.Numeros[3]);
}

}  // namespace

// Returns true only when an update was offered, the caller's Fiche accepted it and a package was
// downloaded. At launch (ALancement) it quits quietly when offline, when the host does not
// resolve, or when the switch is off.
bool MAJAuto(bool AAutorisation, bool ALancement, uint8_t AOptions, const TypeVersion& AVersion,
             const QString& ADossierProgramme, const TypeInterlocuteurMaj& AInterlocuteur) {
  // A zero from GetVolumeInformation for the program folder ends the check with false before any
  // network use.
  if (!AAutorisation || TVmPartition::GetVolumeInformation(ADossierProgramme) == 0) return false;
  const auto message = [&](const QString& ATexte, bool AErreur) {
    if (AInterlocuteur.Message) AInterlocuteur.Message(ATexte, AErreur);
  };
  const TRef<IInformationApplication> info = GetService<IInformationApplication>();
  const QString nomApplication = info ? info->GetNomApplication() : AVersion.NomApplication;
  const auto& options = OptionsCommunProduits().majautoserviceweb;
  const bool test = options.urltestactive;
  const QString adresse = test ? options.urltest : QString::fromLatin1(AdresseServiceMajParDefaut);
  try {
    if (ALancement) {
      TypeUrlDecomposee url;
      const QString hote = url.TrySetUrlComplete(adresse) ? url.NomServeur : QString();
      // The caller may supply its own reachability test; otherwise only a DNS lookup of the host
      // is made.
      const bool joignable = AInterlocuteur.HoteJoignable ? AInterlocuteur.HoteJoignable(hote)
                                                         : QHostInfo::fromName(hote).error() == QHostInfo::NoError;
      if (!MachineConnecteeMaj() || !joignable || !EstMAJAutoActive(nomApplication)) return false;
    }
    if (test) message(LireChaine(MAJAutomatique_RS_ConfigTest), false);
    TMAJAuto maj(adresse, test, AOptions, AVersion);
    // The distribution country's code, as the application information gives it ("it" for the
    // controller).
    maj.DemanderUrlMaj(info ? info->GetNomProduit() : QString(), info ? info->GetIdentifiantApplication() : QString(),
                       info ? info->GetCodePays() : CodeVersionPays());
    TypeFicheMaj fiche;
    // The form starts from the current switch state, and the user's choice is saved once the form
    // returns true.
    fiche.AlerteMaj = EstMAJAutoActive(nomApplication);
    const TypeReponseMiseAJour& r = maj.Reponse();
    const TypeVersion propre = info ? info->GetVersion() : AVersion;
    if (maj.EstMiseAJourNecessaire(propre, info ? info->GetIdentifiantApplication() : QString(),
                                   info ? info->GetNomProduit() : QString())) {
      fiche.MiseAJourDisponible = true;
      fiche.LabelVersionDisponible =
          LireChaine(MAJAutomatique_RS_NouvelleVersion) + r.VersionCommerciale + QStringLiteral("  ") + TroisNumerosMaj(r.Version);
      fiche.LabelDateMaj = LireChaine(MAJAutomatique_RS_DisponibleDepuis) + r.DateMAJ + LireChaine(MAJAutomatique_RS_SiteVelmora);
      fiche.LienHypertexte = r.UrlDetailMAJ;
      QString paquet;
      // Handed to Fiche so the form decides when to download; paquet is captured by reference so
      // the code below can see whether a download happened. Download errors that leave Fiche reach
      // the catch clauses below.
      const auto telecharger = [&]() {
        paquet = maj.TelechargeLaVersion(DossierMisesAJour(), AInterlocuteur.Progression);
        return paquet;
      };
      // True needs a Fiche callback, its consent and a non-empty package path.
      if (!AInterlocuteur.Fiche || !AInterlocuteur.Fiche(fiche, telecharger) || paquet.isEmpty()) return false;
      SetMAJAutoActive(nomApplication, fiche.AlerteMaj);
      // Never run here: the administrator installs it.
      if (AInterlocuteur.PaquetDisponible) AInterlocuteur.PaquetDisponible(paquet);
      return true;
    }
    // The same-version text is built from AVersion, not from the application information, and ends
    // in a trailing dot, as in "3.4.5.".
    const TypeVersion v = TypeVersion::Create(AVersion, 4);
    fiche.LabelVersionDisponible = LireChaine(MAJAutomatique_RS_MemeVersion) + QStringLiteral(" ") +
                                   (info ? info->GetNomProduit() : QString()) + QStringLiteral(" ") +
                                   (info ? info->GetAnnee() : QString()) + QStringLiteral("  ") +
                                   QStringLiteral("%1.%2.%3.").arg(v.Numeros[1]).arg(v.Numeros[2]).arg(v.Numeros[3]) +
                                   QStringLiteral("\r\n") + LireChaine(MAJAutomatique_RS_PeutEtrePlusRecente);
    // At launch nothing is shown when the program is up to date; a manual check shows the form
    // with a download function that always returns empty.
    if (!ALancement && AInterlocuteur.Fiche && AInterlocuteur.Fiche(fiche, [] { return QString(); }))
      SetMAJAutoActive(nomApplication, fiche.AlerteMaj);
    return false;
  } catch (const EExceptionMauvaiseConnection& e) {
    if (!ALancement) message(e.Message(), true);
  } catch (const EExceptionControleVersionNonProduite&) {
  } catch (const std::exception& e) {
    message(MessageException(e), true);
  }
  return false;
}
