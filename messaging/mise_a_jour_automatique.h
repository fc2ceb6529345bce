#pragma once
// The automatic update's core without windows: the question put to the maker's update web service
// (a SOAP call whose request and answer are small XML documents carried as text), the decision
// whether the available version is an update, and the download of the package.
//
// The service is spoken to over HTTPS with certificate verification; plain HTTP is accepted only
// for the test address of the options. A package is accepted only with its detached signature (the
// 64 bytes of an Ed25519 signature, fetched from the package's address followed by ".sig") that
// verifies against the update public key, a setting whose default is built into the program. The
// verified package is saved into a private folder of the user's data folder and handed to the
// administrator: the program never runs it. The service's access key is a setting too, with the
// specified value as default.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "version.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

ORB_DECLARER_EXCEPTION(EExceptionMiseAJour, Exception)
ORB_DECLARER_EXCEPTION(EExceptionCreationXmlDemande, EExceptionMiseAJour)
ORB_DECLARER_EXCEPTION(EExceptionReceptionXml, EExceptionMiseAJour)
ORB_DECLARER_EXCEPTION(EExceptionMauvaiseConnection, EExceptionMiseAJour)
ORB_DECLARER_EXCEPTION(EExceptionControleVersion, EExceptionMiseAJour)
ORB_DECLARER_EXCEPTION(EExceptionControleVersionNonProduite, EExceptionMiseAJour)
ORB_DECLARER_EXCEPTION(EExceptionEchecTelech, EExceptionMiseAJour)

ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_ErreurMaj, "MAJAutomatique", "ErreurMaj",
                     "Une erreur est survenue pendant la mise à jour du logiciel.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_DemandeNonCreee, "MAJAutomatique", "DemandeNonCreee",
                     "La demande xml au service web n' pas été créée. ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_MessageServeur, "MAJAutomatique", "MessageServeur", "Message du serveur : ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_ReponseInvalide, "MAJAutomatique", "ReponseInvalide",
                     "La réponse xml n'est pas valide. ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_ControleVersion, "MAJAutomatique", "ControleVersion",
                     "Probleme de contrôle de version avant Mise à Jour du logiciel");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_VersionNonProduite, "MAJAutomatique", "VersionNonProduite",
                     "Vous executez une version qui n'a pas été produite !");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_EchecTelechargement, "MAJAutomatique", "EchecTelechargement",
                     "Une erreur est survenue lors du téléchargement de la nouvelle version du logiciel.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_AccesImpossible, "MAJAutomatique", "AccesImpossible",
                     "Accès au serveur de mise à jour impossible!");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_SignatureInvalide, "MAJAutomatique", "SignatureInvalide",
                     "La signature de la mise à jour téléchargée n'est pas valide : elle n'a pas été conservée.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_AdresseNonSure, "MAJAutomatique", "AdresseNonSure",
                     "L'adresse de la mise à jour n'est pas une adresse https : %s");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_DossierTemporaire, "MAJAutomatique", "DossierTemporaire",
                     "Impossible d'accéder au dossier temporaire de Windows");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_Details, "MAJAutomatique", "Details", "Détails : ");

ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_NonConnecte, "MAJAutomatique", "NonConnecte", "Vous n'êtes pas connecté à Internet.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_SiteVelmoraInaccessible, "MAJAutomatique", "MAJAutomatique_RS_SiteVelmoraInaccessible",
                     "Ce service est momentanément indisponible.\r\nRéessayez ultérieurement ou contactez notre service "
                     "après-vente par e-mail (vous recevrez une réponse sous 24h00).\r\nMerci de votre compréhension.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_DnsInconnu_S, "MAJAutomatique", "DnsInconnu",
                     "Votre serveur DNS ne connaît pas l'adresse %s.\r\nVeuillez contacter votre administrateur réseau.");

// Search options (bits).
enum TypeMajOptionRecherche : uint8_t { MajOR_VersionSuperieure = 1, MajOR_VersionExacte = 2 };

inline constexpr char AdresseServiceMajParDefaut[] = "https://maj.velmora.invalid/soapInfos.php";
inline constexpr char CleAccesMajParDefaut[] = "Qx7mLp2RkV9sNd4HwZ8cTf3GbY6jAe5U";

// Settings: the access key of the service, and the public key (PEM) packages are checked against.
QString CleAccesMiseAJour();
void DefinirCleAccesMiseAJour(const QString& ACle);
QByteArray ClePubliqueMiseAJour();
void DefinirClePubliqueMiseAJour(const QByteArray& APem);

// The service's answer.
struct TypeReponseMiseAJour {
  QString UrlDetailMAJ;
  QString UrlMAJ;
  QString VersionCommerciale;
  TypeVersion Version;
  QString DateMAJ;
};

// The request document's text.
QString ConstruireDemandeUrlMaj(const QString& AProduit, const QString& AComposant, const QString& ALangue,
                                const TypeVersion& AVersion, bool ATest);
// The SOAP envelope of DemanderURLMiseAJour carrying ADemande, and the text of "Reponse" read from
// an answer envelope (a SOAP fault raises with its message after the opening texts).
QByteArray EnveloppeSoapDemande(const QString& ADemande);
QString LireReponseSoap(const QByteArray& AEnveloppe);
// The answer's fields: empty when the document element is not "MiseAJour" or the text is empty;
// EExceptionReceptionXml for a text that is not well-formed XML.
TypeReponseMiseAJour LireReponseMiseAJour(const QString& AReponse);

// Whether AVersionDisponible is an update of AVersionPropre for the application code and the
// product name; EExceptionControleVersionNonProduite when the own version is higher.
bool EstMiseAJourNecessaire(const TypeVersion& AVersionPropre, const TypeVersion& AVersionDisponible, uint8_t AOptions,
                            const QString& ACodeApplication, const QString& ANomProduit);

// Whether the signature (64 bytes) of the data verifies with the public key (PEM, Ed25519).
bool VerifierSignatureMiseAJour(const QByteArray& ADonnees, const QByteArray& ASignature, const QByteArray& AClePem);

class TMAJAuto {
 public:
  // AUrlServiceWeb: the service address (the options' test address when their test switch is on;
  // that one alone may be plain http).
  TMAJAuto(const QString& AUrlServiceWeb, bool AAdresseDeTest, uint8_t AOptions, const TypeVersion& AVersion);

  // Asks the service; the answer is then in Reponse().
  void DemanderUrlMaj(const QString& AProduit, const QString& AComposant, const QString& ALangue);
  const TypeReponseMiseAJour& Reponse() const { return FReponse; }
  // The rule above applied to the answer with this check's options.
  bool EstMiseAJourNecessaire(const TypeVersion& AVersionPropre, const QString& ACodeApplication,
                              const QString& ANomProduit) const {
    return ::EstMiseAJourNecessaire(AVersionPropre, FReponse.Version, FOptions, ACodeApplication, ANomProduit);
  }
  // Downloads the package and its signature, checks it, and saves it into ADossier (a private
  // folder made when missing); answers the saved file's path. EExceptionEchecTelech on any failure
  // (the message tells why); nothing is left behind then.
  // AProgression follows the package's download (bytes received, total or -1).
  QString TelechargeLaVersion(const QString& ADossier,
                              const std::function<void(qint64 AFait, qint64 ATotal)>& AProgression = {});

 private:
  QByteArray Obtenir(const QString& AUrl, int& AStatut,
                     const std::function<void(qint64 AFait, qint64 ATotal)>& AProgression = {});
  QString FUrlServiceWeb;
  bool FAdresseDeTest;
  uint8_t FOptions;
  TypeVersion FVersion;
  TypeReponseMiseAJour FReponse;
};

// The automatic-update switch: the Session value "MAJ Automatique" ("1" or "0"; on unless it reads
// "0") under the application's "Session" key, the one the toolkit's Session values use (the
// application information's version: "Software\Velmora\" + its application name + "\" + its first
// two numbers + "\Session"), read from the machine's root first, then from the user's, written to
// the machine's root (to the user's when the machine's cannot be written). A value an earlier
// version kept under the user's "Software\Velmora\" + ANomApplication + "\Session" is taken over
// once, when the Session key holds none.
bool EstMAJAutoActive(const QString& ANomApplication);
void SetMAJAutoActive(const QString& ANomApplication, bool AActive);
void BasculerMAJAuto(const QString& ANomApplication);

// Whether the machine has a network interface up other than loopback.
bool MachineConnecteeMaj();
// The message of a failed exchange with the service at AHote:APort: not connected; the host name
// resolves and the site answers a connection; it resolves and does not answer; it does not
// resolve. A non-empty ADetail is appended after "Détails : ".
QString DiagnostiquerConnexionMaj(bool AConnecte, const QString& AHote, uint16_t APort, const QString& ADetail);

ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_ConfigTest, "MAJAutomatique", "ConfigTest",
                     "CONFIG TEST DE LA MISE A JOUR AUTO : Voir Options Dynamiques");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_NouvelleVersion, "MAJAutomatique", "NouvelleVersion",
                     "Nouvelle mise à jour disponible : ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_DisponibleDepuis, "MAJAutomatique", "DisponibleDepuis",
                     "Une nouvelle mise à jour est disponible depuis le ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_SiteVelmora, "MAJAutomatique", "SiteVelmora", " sur le site www.velmora.fr.");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_VersionInconnue, "MAJAutomatique", "VersionInconnue", "Version inconnue");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_MemeVersion, "MAJAutomatique", "MemeVersion",
                     "Cette application est bien dans la même version que les autres applications : ");
ORB_CHAINE_RESSOURCE(MAJAutomatique_RS_PeutEtrePlusRecente, "MAJAutomatique", "PeutEtrePlusRecente",
                     "Une mise à jour plus récente est peut-être disponible sur le site VELMORA.");

// What the update window shows, and what the user did with it.
struct TypeFicheMaj {
  bool MiseAJourDisponible = false;  // false: the "same version" mode, with "Fermer" only
  QString LabelVersionDisponible;
  QString LabelDateMaj;
  QString LienHypertexte;            // shown only when not empty
  bool AlerteMaj = true;             // the "Me prévenir ..." box, as the window closes
};
struct TypeInterlocuteurMaj {
  // Shows the window; true when it closed with Yes (from the available mode: the user asked for the
  // package, which is then fetched while ATelecharger runs).
  std::function<bool(TypeFicheMaj& AFiche, const std::function<QString()>& ATelecharger)> Fiche;
  std::function<void(const QString& ATexte, bool AErreur)> Message;
  // The verified package, for the administrator to install.
  std::function<void(const QString& AFichier)> PaquetDisponible;
  // The package's download as it goes (bytes received, total or -1); absent: not followed.
  std::function<void(qint64 AFait, qint64 ATotal)> Progression;
  // Whether the update service's host name resolves (start-up only); absent: by the system.
  std::function<bool(const QString& AHote)> HoteJoignable;
};
// The whole check (the options of the product family give the test address; the application
// information gives the product, component and own version): true when a verified package was
// handed over. From the menu (ALancement false) failures are shown; at start-up a connection
// failure stays silent, and nothing is asked unless the switch is on and the machine connected.
bool MAJAuto(bool AAutorisation, bool ALancement, uint8_t AOptions, const TypeVersion& AVersion,
             const QString& ADossierProgramme, const TypeInterlocuteurMaj& AInterlocuteur);

// The private folder where verified packages are kept (the user's data folder).
QString DossierMisesAJour();
