#pragma once
// The controller's client/server security settings. A security level from 1 to 4 sets the numbers
// of the IP blacklist and of the presence-request limiter; two modes of the blacklist (no
// blacklisting, by machine), the way addresses are judged (by interdiction or by authorisation,
// with or without filtering by kind of application) and the address ranges with their kind
// complete them. They are kept as one text in the application settings, under the node
// "PARAMETRESSECURITECLIENTSERVEUR", applied to the blacklist and the limiter they are attached to,
// and the connections are written every day to an HTML report under the program's folder
// (journaux/connexions_controleur/yyyy-mm-dd.log for the controller).
//
// The settings text: "version 1.0;" then items each ended by ";": "NiveauSecurite:n",
// "BOOLEAN:GererParInterdiction:b", "BOOLEAN:FiltrageDesApplications:b" and
// "IP:from:to:kind:forbidden kind" (a range, or with both addresses empty an interdiction of the
// forbidden kind of peer on the addresses of the kind). A text is checked whole before anything is
// changed: a text of this version with a malformed number, an address that is no IPv4 address, a
// level outside 1 to 4 or a character the settings file cannot carry is refused and the settings
// in force stay; a text of another version is kept as it is but not applied (the ranges and the
// level in force stay). An address item must give both addresses or neither, since a missing one
// would read as 0.0.0.0 and stretch the range down to it. Every change
// goes to the event journal (category "Sécurité"), with a warning when it lowers the protection
// (level 1, or the no-blacklisting mode), which the administrator may choose.
//
// The numbers of the blacklist's limits are recomputed from the level's own at each application,
// never multiplied again, so that toggling a mode leaves them where they were. Times (the
// report's date and hour) come from the clock given at construction. Main thread only.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "horloge_injectable.h"
#include "interface.h"
#include "objet_interfacable.h"

#include <QDate>
#include <QString>
#include <QTimer>

#include <cstdint>

class IPersistanceParametresApplicatif;
class TClassBlackListageClientServeur;
class TClassLimitationDemandeDePresence;

class IAdminParametresSecuriteClientServeur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{099109C2-DB67-4269-B8E5-31B2164AEE5B}");
  // The settings text in force.
  virtual QString GetTexteParametres() = 0;
  // The screen's display text, to be split at "?": "IPPosteConnecte", the blacklist's text,
  // "PosteConnecteIdentifie", "", "DateHeureSaturation", the limiter's text, "".
  virtual QString GetTexteAffichage() = 0;
  // Stores and applies a settings text; false when it was refused, could not be saved or is of
  // another version (the settings in force then stay applied; the journal says why).
  virtual bool SetTexteParametres(const QString& ATexte) = 0;
  virtual bool GetModePasDeBlacklistage() = 0;
  virtual void SetModePasDeBlacklistage(bool AValeur) = 0;
  virtual bool GetModeMachine() = 0;
  virtual void SetModeMachine(bool AValeur) = 0;
  virtual int32_t GetNiveauSecurite() = 0;
  // Stores the level only (1 to 4; another value is refused): it takes effect at the next
  // SetTexteParametres or Recharger.
  virtual void SetNiveauSecurite(int32_t AValeur) = 0;

 protected:
  ~IAdminParametresSecuriteClientServeur() = default;
};

class IFournisseurLogStatistiques : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{76411F22-03DC-4CE1-8D39-2141019E10C4}");
  // The path of yesterday's report file.
  virtual QString GetFichierLogVeille() = 0;
  // "ConnexionsTCP".
  virtual QString GetNomLog() = 0;

 protected:
  ~IFournisseurLogStatistiques() = default;
};

// A failure to write the connection report.
ORB_DECLARER_EXCEPTION(EJournalConnexions, Exception)

class TParametreSecuriteClientServeur : public TObjetInterfacable,
                                        public IAdminParametresSecuriteClientServeur,
                                        public IFournisseurLogStatistiques {
  ORB_INTERFACES(TObjetInterfacable, IAdminParametresSecuriteClientServeur, IFournisseurLogStatistiques)
 public:
  // The node and values in the application settings.
  static constexpr const char* NoeudParametres = "PARAMETRESSECURITECLIENTSERVEUR";
  static constexpr const char* ValeurTousParametres = "TOUSPARAMETRES";
  static constexpr const char* ValeurModePasDeBlacklistage = "MODEPASDEBLACKLISTAGE";
  static constexpr const char* ValeurModeMachine = "MODEMACHINE";
  static constexpr int IntervalleJournalNormal = 1'800'000;   // ms, levels 2 and 3
  static constexpr int IntervalleJournalNiveau4 = 600'000;    // ms, level 4

  // AParametres (may be nil: nothing is then read or saved); AConnexionLegere: the "Connexion"
  // event costs 1 point (the controller gives true). AHorloge, which must outlive the object, gives
  // the report's times; the system's clock when nil. Reads the stored settings.
  TParametreSecuriteClientServeur(const TRef<IPersistanceParametresApplicatif>& AParametres, bool AConnexionLegere,
                                  const THorloge* AHorloge = nullptr);

  // --- IAdminParametresSecuriteClientServeur ---
  QString GetTexteParametres() override { return FTexteParametres; }
  QString GetTexteAffichage() override;
  bool SetTexteParametres(const QString& ATexte) override;
  bool GetModePasDeBlacklistage() override { return FModePasDeBlacklistage; }
  void SetModePasDeBlacklistage(bool AValeur) override;
  bool GetModeMachine() override { return FModeMachine; }
  void SetModeMachine(bool AValeur) override;
  int32_t GetNiveauSecurite() override { return FNiveauSecurite; }
  void SetNiveauSecurite(int32_t AValeur) override;

  // --- IFournisseurLogStatistiques ---
  QString GetFichierLogVeille() override;
  QString GetNomLog() override { return QStringLiteral("ConnexionsTCP"); }

  // Keeps the blacklist and the limiter (not owned; either may be nil; both must outlive this
  // object or be detached by attaching others) and applies the level to both.
  void AttacherProtections(TClassBlackListageClientServeur* ABlackListe, TClassLimitationDemandeDePresence* ALimiteur);
  // Reads the stored settings again, then applies the stored text.
  void Recharger();
  // The report timer runs at levels 2 to 4: every 10 minutes at level 4, every 30 minutes otherwise.
  void ActualiserTimerJournal();
  // The display texts of the blacklist and of the limiter; empty when none is attached.
  QString GetTexteBlackListIP();
  QString GetTexteLimitationDemandeDePresence();
  // Appends the connections to today's report now; raises EJournalConnexions when a folder or the
  // file cannot be made or written.
  void EcrireJournalHTML();
  // What the report timer does: the report when no third-level folder is set. A failure goes to
  // the event journal (nothing raises out of a timer).
  void SurTimerJournal();

  // Stored settings: the node, its three values, and the file saved. A failed save is journalled
  // and answers false.
  void ChargerXML();
  bool EnregistrerXML();

  // --- The report's folders ---
  // The program's folder (by default the controller's data folder, which follows the program).
  QString GetDossierProgramme() const { return FDossierProgramme; }
  void SetDossierProgramme(const QString& AValeur) { FDossierProgramme = AValeur; }
  QString GetNomDossierJournal() const { return FNomDossierJournal; }
  void SetNomDossierJournal(const QString& AValeur) { FNomDossierJournal = AValeur; }
  QString GetNomSousDossierJournal() const { return FNomSousDossierJournal; }
  void SetNomSousDossierJournal(const QString& AValeur) { FNomSousDossierJournal = AValeur; }
  QString GetNomSousSousDossierJournal() const { return FNomSousSousDossierJournal; }
  void SetNomSousSousDossierJournal(const QString& AValeur) { FNomSousSousDossierJournal = AValeur; }
  // The report's file for a day ("yyyy-MM-dd.log" in the last folder).
  QString FichierJournal(const QDate& ADate) const;

  // --- The settings as they stand ---
  bool GetGererParInterdiction() const { return FGererParInterdiction; }
  bool GetFiltrageDesApplications() const { return FFiltrageDesApplications; }
  bool GetConnexionLegere() const { return FConnexionLegere; }
  const QTimer& TimerJournal() const { return FTimerJournal; }

  // The text the settings make themselves from the current level and flags.
  QString TexteParametresParDefaut() const;
  // The number of a kind of address by its name in the text (0 for any other text).
  static uint32_t NumeroGenreAdresse(const QString& ANom);

 protected:
  ~TParametreSecuriteClientServeur() override;

 private:
  struct TParametresLus;
  bool AnalyserTexte(const QString& ATexte, TParametresLus& AResultat, QString& ARaison) const;
  void AppliquerNiveauBlackList();
  void AppliquerNiveauLimitation();
  void AppliquerNiveau();
  void SignalerAbaissement();
  // Sets a mode of the blacklist, stores it and journals a change; true when it changed outside loading.
  // A mode that cannot be saved stays as it was.
  bool ChangerMode(bool& AMode, bool AValeur, const TypeChaineRessource& ANom);
  void Journaliser(const QString& APriorite, const QString& AAction, const QString& ATexte) const;
  QString DossierJournal() const;

  TRef<IPersistanceParametresApplicatif> FParametres;
  const THorloge* FHorloge;
  TClassBlackListageClientServeur* FBlackListe = nullptr;
  TClassLimitationDemandeDePresence* FLimiteur = nullptr;
  QString FTexteParametres;  // the text in force (or kept for another version)
  QString FTexteStocke;      // the text last read from the settings
  QString FDossierProgramme;
  QString FNomDossierJournal;
  QString FNomSousDossierJournal;
  QString FNomSousSousDossierJournal;
  bool FConnexionLegere;
  bool FModePasDeBlacklistage = false;
  bool FModeMachine = false;
  QTimer FTimerJournal;
  bool FGererParInterdiction = true;
  bool FFiltrageDesApplications = false;
  int32_t FNiveauSecurite = 3;
  // The blacklist's limits before the modes multiply them: the level's own, or the blacklist's
  // at attachment for a level that leaves them unchanged.
  uint32_t FLimiteMachineDeBase = 0;
  bool FChargement = false;
};

// Registration of this unit's resource strings.
void EnregistrerParametresSecurite();

ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_ActionModification, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_ActionModification", "Paramètres de sécurité");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Appliques, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Appliques",
                     "Paramètres de sécurité appliqués : niveau %d, gestion par interdiction %s, filtrage des "
                     "applications %s, %s, %s");
ORB_CHAINE_NOMBRE(ParametreSecuriteClientServeur_RS_PlagesAdresses_D, "ParametreSecuriteClientServeur",
                  "ParametreSecuriteClientServeur_RS_PlagesAdresses_D", "%d plage d'adresses", "%d plages d'adresses");
ORB_CHAINE_NOMBRE(ParametreSecuriteClientServeur_RS_InterdictionsApplications_D, "ParametreSecuriteClientServeur",
                  "ParametreSecuriteClientServeur_RS_InterdictionsApplications_D", "%d interdiction d'applications",
                  "%d interdictions d'applications");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Refuses, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Refuses",
                     "Paramètres de sécurité refusés (%s) ; les paramètres en vigueur restent appliqués");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_AutreVersion, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_AutreVersion",
                     "Paramètres de sécurité d'une autre version (%s) : enregistrés mais non appliqués ; les "
                     "paramètres en vigueur restent appliqués");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_ElementInvalide, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_ElementInvalide", "élément %d invalide : %s");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_CaractereInterdit, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_CaractereInterdit",
                     "caractère non enregistrable dans le texte");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_NiveauRefuse, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_NiveauRefuse",
                     "Niveau de sécurité %d refusé : il doit être compris entre 1 et 4");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_NiveauEnregistre, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_NiveauEnregistre",
                     "Niveau de sécurité %d enregistré ; il s'appliquera au prochain chargement des paramètres");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Mode, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Mode", "%s : %s");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_ModePasDeBlacklistage, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_ModePasDeBlacklistage", "Mode sans blacklistage");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_ModeMachine, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_ModeMachine", "Blacklistage par machine");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Active, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Active", "activé");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Desactive, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Desactive", "désactivé");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_Niveau1, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_Niveau1",
                     "Protection abaissée : niveau de sécurité 1, la blacklist est désactivée et le serveur répond "
                     "à 1000 demandes de présence par seconde");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_SansBlacklistage, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_SansBlacklistage",
                     "Protection abaissée : mode sans blacklistage, les limites de la blacklist sont multipliées par "
                     "1000");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_EnregistrementImpossible, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_EnregistrementImpossible",
                     "Impossible d'enregistrer les paramètres de sécurité : %s");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_DossierImpossible, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_DossierImpossible",
                     "Impossible de créer le dossier %s");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_DossierEtranger, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_DossierEtranger",
                     "Le dossier %s est un lien ou appartient à un autre utilisateur : rapport non écrit");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_FichierEtranger, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_FichierEtranger",
                     "Le fichier %s est un lien ou appartient à un autre utilisateur : rapport non écrit");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_FichierImpossible, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_FichierImpossible",
                     "Impossible d'écrire le fichier %s : %s");
ORB_CHAINE_RESSOURCE(ParametreSecuriteClientServeur_RS_ActionJournal, "ParametreSecuriteClientServeur",
                     "ParametreSecuriteClientServeur_RS_ActionJournal", "Suivi des connexions");
