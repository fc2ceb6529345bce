#pragma once
// The client of the maker's SMS service: every exchange is one HTTP/1.0 POST whose body is an XML
// request scrambled by the SMS stream scrambler (cryptage_sms.h), answered by an XML document
// scrambled the same way. Two protocol versions, 2.0 and 3.0, differ in the request's attributes and
// in how the answer's verdict is read.
//
// The exchange goes over HTTPS with certificate and host name verification to the service's host;
// the test server named by the options (SMS.ModeTest) is spoken to in plain HTTP. Connecting,
// sending and reading each have a time-out, an answer other than 2xx is a communication error and an
// answer larger than TailleMaxReponseSMS is refused. The body is sent as it is, without a
// Content-Type, so that it reaches the service untouched.
//
// The traces asked by SMS.TracerEnvoi and SMS.TracerReponse hold personal data: they are written in
// the user's data folder, readable by their owner only.

#include "chaines_ressources.h"
#include "types_application.h"

#include <QByteArray>
#include <QDate>
#include <QDomDocument>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_VersionInexistante, "GestionnaireSMS", "VersionInexistante",
                     "Version %d du serveur de SMS inexistante");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_IDManquant, "GestionnaireSMS", "IDManquant", "ID manquant");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_TelephoneManquant, "GestionnaireSMS", "TelephoneManquant",
                     "Numéro de téléphone manquant");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_MessageVide, "GestionnaireSMS", "MessageVide", "Message vide");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ErreurCommunication, "GestionnaireSMS", "ErreurCommunication",
                     "Erreur de communication (%s %d)");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ErreurHttp, "GestionnaireSMS", "ErreurHttp", "Erreur de communication (HTTP %d)");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ReponseTropLongue, "GestionnaireSMS", "ReponseTropLongue",
                     "Erreur de communication (réponse de plus de %d octets)");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ServeurNeRepondPas, "GestionnaireSMS", "ServeurNeRepondPas",
                     "Le serveur de SMS ne répond pas.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_Incident, "GestionnaireSMS", "Incident",
                     "Incident sur le Serveur de SMS.\r\nContactez le service d'assistance d'Velmora.\r\n"
                     "support@velmora.fr");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ContactezVelmora, "GestionnaireSMS", "GestionnaireSMS_RS_ContactezVelmora",
                     "Veuillez contacter VELMORA au 01 23 45 67 89.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_NonAutorise, "GestionnaireSMS", "GestionnaireSMS_RS_NonAutorise",
                     "Vous n'avez pas souscrit l'envoi de SMS.\r\n\r\nLe SPR peut faire la demande de cette "
                     "fonctionnalité en remplissant le bulletin d'inscription disponible dans le menu \"Fichier > "
                     "Imprimer le bulletin d'inscription pour l'envoi de SMS\".");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_NonReference, "GestionnaireSMS", "NonReference",
                     "Vérifier que votre numéro d'établissement est correctement renseigné dans Paramètres > "
                     "ÉTABLISSEMENT > Identité.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ContratResilie, "GestionnaireSMS", "GestionnaireSMS_RS_ContratResilie",
                     "Votre inscription pour l'envoi de SMS a été résiliée.\r\n\r\nLe SPR peut à nouveau demander "
                     "cette fonctionnalité en remplissant le bulletin d'inscription disponible dans le menu \"Fichier "
                     "> Imprimer le bulletin d'inscription pour l'envoi de SMS\".");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ErreurInconnue_SS, "GestionnaireSMS", "GestionnaireSMS_RS_ErreurInconnue_SS",
                     "Erreur inconnue (%s). Le Serveur de SMS a répondu \"%s\".");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ErreurVerifiez, "GestionnaireSMS", "GestionnaireSMS_RS_ErreurVerifiez",
                     "Vérifiez :\r\n- l'état de votre connexion,\r\n- la configuration de votre proxy si vous en "
                     "utilisez un (dans PARAMÈTRES INTERNET).");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_DetailErreur, "GestionnaireSMS", "DetailErreur", "Détail de l'erreur renvoyée :");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_AucunSMSEnvoye, "GestionnaireSMS", "AucunSMSEnvoye", "Aucun SMS envoyé");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_EnvoiImpossible, "GestionnaireSMS", "EnvoiImpossible", "Envoi impossible");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_EnvoiEchoue, "GestionnaireSMS", "EnvoiEchoue", "L'envoi des SMS a échoué.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_TitreErreurCommunication, "GestionnaireSMS", "TitreErreurCommunication",
                     "Erreur de communication avec le serveur de SMS");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_AucunSMSAMettreAJour, "GestionnaireSMS", "AucunSMSAMettreAJour",
                     "Aucun SMS à mettre à jour");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_Indisponible, "GestionnaireSMS", "Indisponible",
                     "Cette commande est momentanément indisponible, veuillez réessayer ultérieurement");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_MiseAJourImpossible, "GestionnaireSMS", "MiseAJourImpossible",
                     "Mise à jour impossible");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_MiseAJourEchouee, "GestionnaireSMS", "MiseAJourEchouee",
                     "La mise à jour des SMS a échoué.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_RemiseAJourEchouee, "GestionnaireSMS", "RemiseAJourEchouee",
                     "La remise à jour globale des SMS a échoué.");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_ValeurIncorrecte, "GestionnaireSMS", "ValeurIncorrecte",
                     "'%s' n'est pas une valeur numérique correcte");
ORB_CHAINE_RESSOURCE(GestionnaireSMS_RS_EnvoiDesactive, "GestionnaireSMS", "EnvoiDesactive",
                     "L'envoi au serveur de SMS est désactivé (option SMS.Envoyer) : aucune requête n'est émise.");

// The request header, passed to every operation.
struct TypeEnteteSMS {
  QString NoClient;
  QString NoEtablissement;
  QString Produit;
  uint32_t Version = 0, SousVersion = 0, Release = 0, SousRelease = 0;
  uint32_t IdentUtilConnecte = 0;  // 3.0 only, as the four fields below
  QString NomUtilConnecte;
  QString NomCategorieSMSType;
  QString LibelleSMSType;
  QString IpLocale;
};

struct TypeSMS {
  QString ID;
  QString Telephone;
  QString MessageSMS;
  int32_t GenreRessourceInt = 0;
  QString GenreRessourceStr;
  QString NomRessource;
  QString ClasseCible;
  QString NomCible;
  int32_t CodeStatut = 0;
  QString Erreur;
  double Cout = 0;
  QString NomCategorieSMSType;
  QString LibelleSMSType;
};

// The messages of an operation, numbered from 1 to TailleTabSMS.
inline constexpr int TailleTabSMS = 10000;
class TypeTabSMS {
 public:
  TypeTabSMS() : FEntrees(TailleTabSMS) {}
  TypeSMS& operator[](int ANumero) { return FEntrees.at(size_t(ANumero - 1)); }
  const TypeSMS& operator[](int ANumero) const { return FEntrees.at(size_t(ANumero - 1)); }

 private:
  std::vector<TypeSMS> FEntrees;
};

enum CodeRetourServeurSMS : uint8_t {
  CRSS_OK = 0,
  CRSS_ClientNonAutorise = 1,
  CRSS_ClientNonReference = 2,
  CRSS_ContratExpire = 3,
  CRSS_ContratResilie = 4,
  CRSS_Erreur = 5,
};

inline constexpr int CodeStatutSMSEnvoye = -1;
inline constexpr int CodeStatutSMSRefuse = 100;
inline constexpr qsizetype TailleMaxReponseSMS = 10 * 1024 * 1024;
// The zero of the dates given back: a date not found stays at it.
inline const QDate DateOrigineSMS{1899, 12, 30};

// Where the service lives (the test server is named by the options). A setting, so that a test can
// speak to its own TLS server.
struct TypeServeurSMS {
  QString Hote = QStringLiteral("sms.velmora.invalid");
  uint16_t Port = 443;
  int DelaiMs = 30000;  // each of connecting, sending, and reading the whole answer
  QString FichierAutorites;  // PEM certificates trusted besides the system's (empty: none)
};
TypeServeurSMS ServeurSMS();
void DefinirServeurSMS(const TypeServeurSMS& AServeur);

// The request document: elements with their attributes in the order they were set.
struct TypeElementSMS {
  QString Nom;
  std::vector<std::pair<QString, QString>> Attributs;
  QString Texte;
  std::vector<TypeElementSMS> Enfants;
  void Attribut(const QString& ANom, const QString& AValeur) { Attributs.emplace_back(ANom, AValeur); }
};
// The request text, declared ISO-8859-1, characters above 255 written as character references.
QByteArray EcrireRequeteSMS(const TypeElementSMS& ARacine);

// The body of an HTTP answer read to its close, after its status line and headers; raises the
// communication error without them, the HTTP error outside 2xx.
QByteArray CorpsReponseHttpSms(const QByteArray& AReponse);

// The first "yyyy-mm-dd" of the text, looking from hyphen to hyphen; an invalid QDate when none.
QDate ExtraireDateDuTexte(const QString& ATexte);

class TGestionnaireSMS {
 public:
  explicit TGestionnaireSMS(bool AModeTest);
  virtual ~TGestionnaireSMS();
  TGestionnaireSMS(const TGestionnaireSMS&) = delete;
  TGestionnaireSMS& operator=(const TGestionnaireSMS&) = delete;

  bool EnvoyerSMS(const TypeEnteteSMS& AEnteteSMS, int ANombreSMS, TypeTabSMS& ATabSMS, CodeRetourServeurSMS& ACodeErreur,
                  QString& ATexteErreur, QString& ATitreErreur, QDate& ADateFinContrat);
  bool RecupererListeDeSMS(const TypeEnteteSMS& AEnteteSMS, int& ANombreSMS, TypeTabSMS& ATabSMS,
                           CodeRetourServeurSMS& ACodeErreur, QString& ATexteErreur, QString& ATitreErreur,
                           QDate& ADateFinContrat);
  bool RecupererTousLesSMS(const TypeEnteteSMS& AEnteteSMS, int& ANombreSMS, TypeTabSMS& ATabSMS,
                           const QDate& ADateDebutImport, const QDate& ADateFinImport, CodeRetourServeurSMS& ACodeErreur,
                           QString& ATexteErreur, QString& ATitreErreur, QDate& ADateFinContrat);
  // Exceptions of the exchange reach the caller.
  bool GetDateEcheance(const TypeEnteteSMS& AEnteteSMS, QDate& ADateFinContrat, QString& ATitreErreur,
                       QString& ATexteErreur, CodeRetourServeurSMS& ACodeErreur);

  QString URLPourFacture(const QString& ARNE) const;
  // ACouleurs: the seven colours of a colour set, light to dark (fcLight to fcSombre), as the
  // toolkit's TColor values (0x00BBGGRR, red in the low byte); each is written as red, green, blue
  // and a zero byte, in upper-case hexadecimal.
  QString URLPourEtats(const QString& AProduit, const QString& ANoRef, const QDate& ADateDebut, const QDate& ADateFin,
                       uint8_t AGenre, int AHauteur, const uint32_t (&ACouleurs)[7]) const;

  const QString& VersionVSMS() const { return FVersionVSMS; }
  // The document of the last exchange: the answer, or the request when nothing was sent.
  const QDomDocument& Document() const { return FReponse; }
  bool DocumentActif() const { return FActif; }

 protected:
  virtual void Initialiser();
  virtual void PreparerEntete(const TypeEnteteSMS& AEntete) = 0;
  virtual bool PreparerEnvoi(const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre) = 0;
  virtual void PreparerMiseAJour(int APremier, int ANombre, const TypeTabSMS& ATab) = 0;
  virtual void PreparerMiseAJourGlobale(const QDate& ADebut, const QDate& AFin) = 0;
  virtual void LireSMSReponse(int& ANombre, TypeTabSMS& ATab) = 0;
  virtual bool LaReponseEstOK(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) = 0;

  // The common halves of the versions.
  void PreparerEnteteCommune(const TypeEnteteSMS& AEntete);
  void PreparerMiseAJourCommune(int APremier, int ANombre, const TypeTabSMS& ATab);
  void PreparerMiseAJourGlobaleCommune(const QDate& ADebut, const QDate& AFin);
  void LireSMSReponseCommune(int& ANombre, TypeTabSMS& ATab);
  bool LireVerdict(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat);

  void ExecuterRequeteSMS(const QString& AChemin, const QString& ARequete, const QString& AReponse);
  QString AdresseServeur() const;

  bool FModeTest = false;
  TypeElementSMS FRequete;
  QDomDocument FReponse;
  bool FActif = false;
  QString FVersionVSMS;
  QString FRequeteEnvoiSMS;
  QString FRequeteMajSMS;
  QString FRequeteMajGlobaleSMS;
  QString FRequeteDateEcheanceSMS;
  QString FRequeteFacturesSMS;
  QString FRequeteEtatsSMS;
};

class TGestionnaireSMSV20 : public TGestionnaireSMS {
 public:
  explicit TGestionnaireSMSV20(bool AModeTest);
  TGestionnaireSMSV20();

 protected:
  void Initialiser() override;
  void PreparerEntete(const TypeEnteteSMS& AEntete) override;
  bool PreparerEnvoi(const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre) override;
  void PreparerMiseAJour(int APremier, int ANombre, const TypeTabSMS& ATab) override;
  void PreparerMiseAJourGlobale(const QDate& ADebut, const QDate& AFin) override;
  void LireSMSReponse(int& ANombre, TypeTabSMS& ATab) override;
  bool LaReponseEstOK(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) override;
};

class TGestionnaireSMSV30 : public TGestionnaireSMS {
 public:
  explicit TGestionnaireSMSV30(bool AModeTest);
  TGestionnaireSMSV30();

 protected:
  void Initialiser() override;
  void PreparerEntete(const TypeEnteteSMS& AEntete) override;
  bool PreparerEnvoi(const TypeEnteteSMS& AEntete, int APremier, TypeTabSMS& ATab, int ANombre) override;
  void PreparerMiseAJour(int APremier, int ANombre, const TypeTabSMS& ATab) override;
  void PreparerMiseAJourGlobale(const QDate& ADebut, const QDate& AFin) override;
  void LireSMSReponse(int& ANombre, TypeTabSMS& ATab) override;
  bool LaReponseEstOK(CodeRetourServeurSMS& ACode, QString& ATexte, QDate& ADateFinContrat) override;
};

// A client of the version named by the option SMS.VersionGestionnaireSMS (20 or 30), in the mode
// of the option SMS.ModeTest; any other version raises "Version %d du serveur de SMS inexistante".
std::unique_ptr<TGestionnaireSMS> CreerGestionnaireSMS();

// The maker's web page on SMS for a product ("produit" KRV, NQ or Ob, empty for the others) in the
// installation's country (two letters).
QString URLPageInscriptionSMS(TypeProduitVelmora AProduit, const QString& ACodePays);
// The same for the running application: its product kind and its country code from the
// application information (both empty without it).
QString URLPageInscriptionSMS();
