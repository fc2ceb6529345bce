#pragma once
// The question to the maker's support service: one HTML mail to the support address with the
// contact details, the software's version and the description of the problem, sent through the
// batch sender. Init takes the picture found on the clipboard (a screen capture) as PNG, through
// the reader the windows install; the controller's form offers neither a database nor that
// capture to attach.
//
// The object's temporary folder is a private folder of its own (owner-only, unique name), made at
// creation and removed with its content when the object goes; nothing else is ever deleted.
//
// The command asks its questions through TypeInterlocuteurAssistance: the question form, the mail
// settings window and the message boxes belong to the windows that call it. When the sending
// fails, the question typed is kept and offered again in the form, filled, unless the user
// declines.

#include "chaines_ressources.h"
#include "interface.h"
#include "parametres_internet.h"
#include "progression.h"
#include "version.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class IResultat;

ORB_CHAINE_RESSOURCE(SupEnvoiBaseAssistance_RS_EmailSAV, "SupEnvoiBaseAssistance", "SupEnvoiBaseAssistance_RS_EmailSAV",
                     "support@velmora.fr");
ORB_CHAINE_RESSOURCE(CourrierAssistance_RS_SAV, "CourrierAssistance", "SAV", "SAV");
ORB_CHAINE_RESSOURCE(CourrierAssistance_RS_EnvoiEnCours, "SupEnvoiBaseAssistance", "EnvoiEnCours",
                     "Envoi de l'e-mail en cours ...");
ORB_CHAINE_RESSOURCE(CourrierAssistance_RS_VerificationConnexion, "SupEnvoiBaseAssistance", "VerificationConnexion",
                     "Vérification de la connexion au serveur de messagerie");
ORB_CHAINE_RESSOURCE(CourrierAssistance_RS_EchecConnexion_S, "CourrierAssistance", "EchecConnexion",
                     "La connexion avec le serveur SMTP a échoué (%s). \r\nVeuillez compléter vos paramètres de connexion.");
ORB_CHAINE_RESSOURCE(CourrierAssistance_RS_NouvelEssai, "CourrierAssistance", "NouvelEssai",
                     "La question n'a pas pu être envoyée. Voulez-vous la reprendre et l'envoyer à nouveau ?");

enum TypeErreurConformiteInfos : uint8_t { TECIAucun, TECIBase, TECIDescription, TECINomExpediteur, TECITelephone, TECIEmail };

class TCourrierAssistance {
 public:
  TCourrierAssistance();
  virtual ~TCourrierAssistance();
  TCourrierAssistance(const TCourrierAssistance&) = delete;
  TCourrierAssistance& operator=(const TCourrierAssistance&) = delete;

  virtual QString GetTexteVersionLogiciel();
  virtual QString GetTexteVersionBase();
  virtual QString GetTitreProduit();
  virtual void Init();
  virtual void ActualiserVersionBase() {}

  // Padded with blanks to 12 characters for the form's masked field; blanks only give "".
  static QString FormatageTelephonePourAffichage(const QString& AStrTelephone);
  // The number trimmed (and kept so), a blank after every second character, the last included.
  QString FormatageTelephonePourCourrier();
  void SetTelephone(const QString& ATelephone);
  static bool VerificationExistenceBase(const QString& ANomBase);
  TypeErreurConformiteInfos VerificationConformiteInfos() const;

  // The stored settings (completed, or the silent abort) answer a test; false with AErreur the
  // message to show when the server does not answer.
  bool TestConnectionInternet(QString& AErreur);
  // The mail's subject and HTML body.
  QString Sujet();
  QString CorpsHtml();
  // Sends the mail with the stored settings; true when the batch's result is not an error, which
  // AResultat holds for the message box.
  bool EnvoyerMailAssistance(TRef<IResultat>& AResultat);

  bool AvecBase = true;
  QString NomBase;
  QString NomFichierZip;
  QStringList Description;
  QString NomEtablissement;
  QString NomExpediteur;
  const QString& Telephone() const { return FTelephone; }
  bool TelephoneDirect = true;
  QString NomContact;
  QString EMailContact;
  QString ExtensionBase, EmplacementBaseParDefaut, FiltreRecherche;
  QByteArray CaptureEcran;  // PNG: the clipboard's picture when Init ran; empty when none
  bool InclureCaptureEcran = false;
  QString RepertoireTempAssistance() const { return FRepertoireTemp.path(); }
  // The wait window shown while the mail goes (may be nil).
  TRef<IProgression> Progession;

 protected:
  bool FAvecVersionBase = false;
  TypeVersion FVersionBase;
  TypeVersion FVersionLogiciel;

 private:
  QString FTelephone;
  QTemporaryDir FRepertoireTemp;
};

class TCourrierAssistanceOb : public TCourrierAssistance {
 public:
  QString GetTexteVersionBase() override { return QString(); }
  QString GetTitreProduit() override;
  void Init() override;
};

// The reader of the clipboard's picture, as PNG (empty when it holds none), that Init uses;
// without one (a program without windows) Init takes no capture.
void DefinirLectureCaptureEcran(std::function<QByteArray()> ALecture);

// What the command asks of the windows.
struct TypeInterlocuteurAssistance {
  // The question form on the object; true when closed with "Envoyer".
  std::function<bool(TCourrierAssistance&)> Formulaire;
  // The mail settings window; true when validated (the settings are then written).
  std::function<bool()> EditerParametresSmtp;
  // A message box (AErreur: error icon, else information).
  std::function<void(const QString& ATexte, bool AErreur)> Message;
  // A Yes/No question; absent: No.
  std::function<bool(const QString& ATexte)> Confirmer;
  // A wait window showing the text, not yet shown; absent: none.
  std::function<TRef<IProgression>(const QString& ATexte)> Attente;
};

// The menu command: checks the server (offering the settings window while it fails), then the
// form, then the sending; true when the mail went.
bool LancerCourrierAssistance(const TypeInterlocuteurAssistance& AInterlocuteur);
