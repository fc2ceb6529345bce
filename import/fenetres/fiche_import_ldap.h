#pragma once
// The import from an LDAP directory: the user types the server, the root and the credentials (or
// asks for an anonymous bind), connects, chooses one or several object classes and an optional
// filter, maps the offered attributes to the fields of the chosen table in the mapping grid with a
// preview, saves or loads the settings as an import format and runs the import with a final
// report. TFicheImportLDAP is generic over the base view it imports into; TFicheImportUtilisateurOb
// imports users and refreshes the users screen.
//
// Every directory call runs with the window disabled, and the input that arrived meanwhile is
// dropped before it is enabled again: a click made while the directory is waited for does nothing.
//
// Main thread only.

#include "chaines_ressources.h"
#include "fenetres_import_commun.h"
#include "forme_arrondie.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class TCorrespondanceImport;
class TFrameImportSelectionChamps;
class TImportExportSauvegardeFormat;
class TSourceImportLDAP;
class TViewImportBase;
class TViewImportSimulationLDAP;
class TVmbsSkinButton;
class TVmbsSkinComboBox;
class TVmbsSkinEdit;
class TVmCustomCheckBox;

ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_TitreImport, "FicheImportLDAP", "FicheImportLDAP_RS_TitreImport",
                     "Import de données depuis un LDAP");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_TitreConnexionLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_TitreConnexionLDAP",
                     "Connexion au serveur LDAP :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_URLLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_URLLDAP", "URL du serveur LDAP :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_RacineLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_RacineLDAP", "Racine :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_LoginLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_LoginLDAP", "Login :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_PasswordLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_PasswordLDAP", "Mot de passe :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_BtnConnexion, "FicheImportLDAP", "FicheImportLDAP_RS_BtnConnexion", "Se connecter");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_Type_LDAPanonyme, "FicheImportLDAP", "FicheImportLDAP_RS_Type_LDAPanonyme",
                     "Connexion anonyme");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_MemoriserPassword, "FicheImportLDAP", "FicheImportLDAP_RS_MemoriserPassword",
                     "Mémoriser le mot de passe");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_ObjetLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_ObjetLDAP", "Objet :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_FiltreLDAP, "FicheImportLDAP", "FicheImportLDAP_RS_FiltreLDAP", "Filtre (facultatif) :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_BtnAppliquer, "FicheImportLDAP", "FicheImportLDAP_RS_BtnAppliquer", "Appliquer");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_SelectionMultiple, "FicheImportLDAP", "FicheImportLDAP_RS_SelectionMultiple",
                     "-- Sélection multiple --");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_ConnexionEnCours, "FicheImportLDAP", "FicheImportLDAP_RS_ConnexionEnCours",
                     "Connexion au LDAP...");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_RecuperationDesDonnees, "FicheImportLDAP", "FicheImportLDAP_RS_RecuperationDesDonnees",
                     "Lecture des données du LDAP...");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_SelectionPersonnalisee, "FicheImportLDAP", "FicheImportLDAP_RS_SelectionPersonnalisee",
                     "Sélection des Classes");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_AutoriteCertification, "FicheImportLDAP", "FicheImportLDAP_RS_AutoriteCertification",
                     "Autorité de certification :");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_ChoisirAutorite, "FicheImportLDAP", "FicheImportLDAP_RS_ChoisirAutorite",
                     "Choisissez le certificat de l'autorité (ou tapez le nom du dossier qui en contient)");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_FichiersCertificats, "FicheImportLDAP", "FicheImportLDAP_RS_FichiersCertificats",
                     "Certificats (*.pem *.crt *.cer)|*.pem;*.crt;*.cer|Tous les fichiers (*.*)|*.*");
ORB_CHAINE_RESSOURCE(FicheImportLDAP_RS_DefinitionRubriques, "FicheImportLDAP", "FicheImportLDAP_RS_DefinitionRubriques",
                     "Définition des rubriques à importer");
void DeclarerChainesFicheImportLDAP();

// The pure rules of the window.
// "" stays ""; otherwise the text without a leading "LDAP://" (any case), prefixed with "LDAP://",
// with a final "/". An address typed with "ldaps://" (any case) keeps it as typed, with a final "/".
QString NormaliserURLLDAP(const QString& AURL);
// "(objectclass=*)", or "(&(objectclass=*)(" + the filter + "))".
QString FiltreRequeteLDAP(const QString& AFiltre);
// What the class combo shows: the multiple-selection item (position 0) with two or more chosen
// classes or one not in the list; the chosen class; with none the first class, or the
// multiple-selection item when there is none. AClasses: the combo's classes (after position 0).
int ClasseAfficheeLDAP(const QStringList& AClasses, const QStringList& AChoisies);

class TFicheImportLDAP : public TVmSkinFormArrondie {
 public:
  explicit TFicheImportLDAP(QWidget* AParent = nullptr);
  ~TFicheImportLDAP() override;
  void Initialiser() override;  // FormCreate

  // ---- the hooks of a concrete window
  virtual void CreerVueBase() = 0;
  virtual int PositionTableInitiale() { return 0; }
  virtual bool ConfirmerEnregistrementFormat() { return true; }
  virtual void ApresImport() {}
  virtual bool LancerImportEtRapport();
  virtual void ApresImportResultat(bool /*AResultat*/) {}
  virtual bool ImportAutorise() { return true; }
  virtual QString CheminFormatParDefaut();
  virtual QString NomValeurSessionFormat();

  // ---- operations
  QString NormaliserURL();
  QString FiltreRequete() const { return FiltreRequeteLDAP(FFiltreUtilisateur); }
  void CreerSourceLDAP();
  void ConnecterLDAP();
  void LireChampsLDAP();
  void ActualiserVisualisation();
  void AppliquerFiltre();
  void SelectionnerClasseAffichee();
  bool ChoisirClasses();
  void ChoisirTable(int APosition);
  void AfficherOptionsConnexion();
  void SetFormatModifie(bool AValeur) { FFormatModifie = AValeur; }
  bool FormatModifie() const { return FFormatModifie; }

  // ---- handlers
  void BtnConnexionClick();
  void CBChoixDonneesChange();
  void CBObjectClassChange();
  void BtnApplyClick();
  void CBAnonymeClick();
  void CBMemoriserMdpClick();
  void CBToutVisualiserClick();
  void CheckBoxFermerImportClick();
  void BtnImporterClick();
  void BtnSaveFormatClick();
  void BtnLoadFormatClick();
  // Chooses the certificate authority's file (a folder is typed in the edit).
  void BtnAutoriteCertificationClick();

  TFrameImportSelectionChamps* Grille() const { return FGrille; }
  TSourceImportLDAP* Source() const { return FSource.get(); }
  TViewImportSimulationLDAP* VueSimulation() const { return FVue.get(); }
  TCorrespondanceImport* Reference() const { return FReference.get(); }
  TCorrespondanceImport* Travail() const { return FTravail.get(); }
  const QStringList& ClassesChoisies() const { return FClassesChoisies; }
  void SetClassesChoisies(const QStringList& AClasses) { FClassesChoisies = AClasses; }
  int ResultatFermeture() const { return FResultatFermeture; }

  void done(int AResultat) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvenement) override;  // FormShow
  void resizeEvent(QResizeEvent* AEvenement) override;
  void RemplirTypesDonnees();
  // Runs a directory call behind the wait text with the window disabled; the input that came
  // meanwhile is dropped.
  void ExecuterAvecAttenteBloquee(const QString& ATexte, const std::function<void()>& ATache);
  void ProposerEnregistrementFormat();
  // Runs a task with the window disabled; the input that came meanwhile is dropped.
  void ExecuterBloquee(const std::function<void()>& ATache);

  std::unique_ptr<TViewImportBase> FVueBase;
  TVmbsSkinComboBox* FCBChoixDonnees = nullptr;

 private:
  void Disposer();
  void ActiverVisualisation();
  void DesactiverVisualisation();
  void SurModificationCorrespondance();
  bool EnregistrerFormatSous(const QString& ANom);

  std::unique_ptr<TViewImportSimulationLDAP> FVue;
  std::unique_ptr<TCorrespondanceImport> FReference;
  std::unique_ptr<TCorrespondanceImport> FTravail;
  std::unique_ptr<TCorrespondanceImport> FTravailPrecedent;
  std::unique_ptr<TImportExportSauvegardeFormat> FFormat;
  std::unique_ptr<TSourceImportLDAP> FSource;
  QStringList FClasses;
  QStringList FClassesChoisies;
  QString FFiltreUtilisateur;
  QString FFichierFormat;
  // What the last run that failed kept (its journal's sentence), for the box that shows the failure.
  QString FArretEchec;
  bool FReLister = false;
  bool FFormatModifie = false;
  bool FPremierAffichage = true;
  int FResultatFermeture = 0;

  QLabel* FLabelNomFormat = nullptr;
  TVmbsSkinEdit* FEditURL = nullptr;
  TVmbsSkinEdit* FEditRacine = nullptr;
  TVmbsSkinEdit* FEditLogin = nullptr;
  TVmbsSkinEdit* FEditPwd = nullptr;
  TVmbsSkinEdit* FEditAutorite = nullptr;
  TVmCustomCheckBox* FCBAnonyme = nullptr;
  TVmCustomCheckBox* FCBMemoriserMdp = nullptr;
  TVmbsSkinComboBox* FCBObjectClass = nullptr;
  TVmbsSkinEdit* FEditFiltre = nullptr;
  TVmCustomCheckBox* FCBToutVisualiser = nullptr;
  QWidget* FPanelVisualisation = nullptr;
  QWidget* FPanelFondVisualisation = nullptr;
  TVmCustomCheckBox* FCheckBoxFermerImport = nullptr;
  TVmbsSkinButton* FBtnImporter = nullptr;
  TFrameImportSelectionChamps* FGrille = nullptr;
};

class TFicheImportUtilisateurOb : public TFicheImportLDAP {
 public:
  explicit TFicheImportUtilisateurOb(QWidget* AParent = nullptr);
  void SetEcran(IActualisable* AEcran) { FEcran = AEcran; }
  void CreerVueBase() override;
  bool ConfirmerEnregistrementFormat() override;
  void ApresImport() override;
  QString CheminFormatParDefaut() override;
  QString NomValeurSessionFormat() override;

 private:
  IActualisable* FEcran = nullptr;
};

// Opens the product's directory import window for the users screen, modally; freed after.
void OuvrirImportUtilisateurs(IActualisable* AEcran);
