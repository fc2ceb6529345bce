#pragma once
// The import of users from a delimited text file (".txt", ".csv"): the file is asked first, then
// its columns are shown beside the user fields in the mapping grid with a preview; the separator
// and the header lines are chosen here, the settings are loaded and saved as an import format
// file, and the import runs with the user importer under a wait window, ends with its report and
// refreshes the users screen.
//
// Main thread only.

#include "chaines_ressources.h"
#include "fenetres_import_commun.h"
#include "forme_arrondie.h"

#include <QString>

#include <functional>
#include <memory>

class QFile;
class QGroupBox;
class QLabel;
class TCorrespondanceImport;
class TFrameImportSelectionChamps;
class TImportExportSauvegardeFormat;
class TViewImportBaseUtilisateurs;
class TViewImportSimulationUtilisateurs;
class TVmbsSkinButton;
class TVmbsSkinComboBox;
class TVmbsSkinEdit;
class TVmbsSkinPanel;
class TVmCustomCheckBox;
class TVmCustomRadioButton;

ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Titre, "FicheImportAscii", "FicheImportAscii_RS_Titre", "Import de données");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_FichierAImporter, "FicheImportAscii", "FicheImportAscii_RS_FichierAImporter",
                     "Choix du fichier à importer :");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Parcourir, "FicheImportAscii", "FicheImportAscii_RS_Parcourir", "Parcourir ...");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_SeparateurChamps, "FicheImportAscii", "FicheImportAscii_RS_SeparateurChamps",
                     "Séparateur de champs :");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Tabulation, "FicheImportAscii", "FicheImportAscii_RS_Tabulation", "Tabulation");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_PointVirgule, "FicheImportAscii", "FicheImportAscii_RS_PointVirgule", "Point virgule");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Espace, "FicheImportAscii", "FicheImportAscii_RS_Espace", "Espace");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Virgule, "FicheImportAscii", "FicheImportAscii_RS_Virgule", "Virgule");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Autre, "FicheImportAscii", "FicheImportAscii_RS_Autre", "Autre :");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_Options, "FicheImportAscii", "FicheImportAscii_RS_Options", " Options ");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_NePasImporter, "FicheImportAscii", "FicheImportAscii_RS_NePasImporter",
                     "Ne pas importer les ");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_PremieresLignes, "FicheImportAscii", "FicheImportAscii_RS_PremieresLignes",
                     " premières lignes");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_DefinitionRubriques, "FicheImportAscii", "FicheImportAscii_RS_DefinitionRubriques",
                     "Définitions des rubriques à importer :");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_ChoisirFichier, "FicheImportAscii", "FicheImportAscii_RS_ChoisirFichier",
                     "Choisissez le fichier à importer");
// A run that found no line to import in its file (an empty file, a pipe nobody wrote to): said.
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_AucuneLigne_S, "FicheImportAscii", "FicheImportAscii_RS_AucuneLigne_S",
                     "Le fichier %s ne contient aucune ligne à importer.");
// A named pipe chosen as the file: the wait for its writer, and the reason when none came.
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_AttenteTube_S, "FicheImportAscii", "FicheImportAscii_RS_AttenteTube_S",
                     "En attente des données du tube %s ...");
ORB_CHAINE_RESSOURCE(FicheImportAscii_RS_TubeSansEcrivain_S, "FicheImportAscii", "FicheImportAscii_RS_TubeSansEcrivain_S",
                     "Rien n'arrive par le tube %s : aucun programme n'y écrit. Lancez d'abord le programme qui "
                     "l'alimente, puis choisissez-le à nouveau.");
void DeclarerChainesFicheImportAscii();
// How long the window waits for the first bytes of a named pipe chosen as the file (30 s; the
// tests shorten it).
void DefinirDelaiAttenteTubeImport(int AMillisecondes);

class TFicheImportAsciiUtilisateurOb : public TVmSkinFormArrondie {
 public:
  explicit TFicheImportAsciiUtilisateurOb(QWidget* AParent = nullptr);
  ~TFicheImportAsciiUtilisateurOb() override;
  void Initialiser() override;  // FormCreate

  void PreparerFenetre();
  void SetEcran(IActualisable* AEcran) { FEcran = AEcran; }
  bool ChoisirFichierSource();
  void ChoisirTable(int APosition);
  void AfficherOptionsSource();
  void ActualiserVisualisation(bool APremiereFois);
  void SetFormatModifie(bool AValeur) { FFormatModifie = AValeur; }
  bool FormatModifie() const { return FFormatModifie; }
  void EnregistrerFormat();
  const QString& FichierFormat() const { return FFichierFormat; }
  TFrameImportSelectionChamps* Grille() const { return FGrille; }
  TViewImportSimulationUtilisateurs* VueSimulation() const { return FVue.get(); }
  TCorrespondanceImport* Reference() const { return FReference.get(); }
  // The modal result the window was closed with (0 while open).
  int ResultatFermeture() const { return FResultatFermeture; }

  // Handlers.
  void ChoixTypeDonneesChange();
  void BtnChangerSourceClick();
  void ChoixSeparateurClick(TVmCustomRadioButton* ARadio);
  void EditAutreChange();
  void ComboLignesIgnoreesChange();
  void ChampsPremiereLigneClick();
  void CBToutVisualiserClick();
  void CheckBoxFermerImportClick();
  void BtnImporterClick();
  void BtnSaveFormatClick() { EnregistrerFormat(); }
  void BtnLoadFormatClick();

  void done(int AResultat) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvenement) override;  // FormShow
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void Disposer();
  void AjusterHauteurs();
  void RemplirTypesDonnees();
  void ProposerEnregistrementFormat();
  void SurModificationCorrespondance() { SetFormatModifie(true); }
  void ModifierEtActualiser();

  IActualisable* FEcran = nullptr;
  std::unique_ptr<TViewImportBaseUtilisateurs> FVueBase;
  std::unique_ptr<TViewImportSimulationUtilisateurs> FVue;
  std::unique_ptr<TCorrespondanceImport> FReference;
  std::unique_ptr<TImportExportSauvegardeFormat> FFormat;
  std::unique_ptr<QFile> FFlux;
  QString FNomSource;
  QString FFichierFormat;
  bool FFormatModifie = false;
  bool FPremierAffichage = true;
  int FResultatFermeture = 0;

  TVmbsSkinPanel* FPanelHaut = nullptr;
  QLabel* FLabelTitreTypeDonnees = nullptr;
  TVmbsSkinComboBox* FCBChoixDonnees = nullptr;
  QLabel* FLabelLibelleNomFormat = nullptr;
  QLabel* FLabelNomFormat = nullptr;
  TVmbsSkinButton* FBtnLoadFormat = nullptr;
  TVmbsSkinButton* FBtnSaveFormat = nullptr;
  QLabel* FLabelTitreFichier = nullptr;
  TVmbsSkinButton* FBtnChangerSource = nullptr;
  QLabel* FLabelNomFichier = nullptr;
  QLabel* FLabelSeparateur = nullptr;
  TVmCustomRadioButton* FSelTab = nullptr;
  TVmCustomRadioButton* FSelPointVirgule = nullptr;
  TVmCustomRadioButton* FSelEspace = nullptr;
  TVmCustomRadioButton* FSelVirgule = nullptr;
  TVmCustomRadioButton* FSelAutre = nullptr;
  TVmbsSkinEdit* FEditAutre = nullptr;
  QGroupBox* FGroupBoxOptions = nullptr;
  TVmCustomCheckBox* FCBChampsPremiereLigne = nullptr;
  TVmbsSkinComboBox* FComboLignesIgnorees = nullptr;
  QLabel* FLabelFinLignesIgnorees = nullptr;
  QLabel* FLabelTitreVisualisation = nullptr;
  TVmCustomCheckBox* FCBToutVisualiser = nullptr;
  QWidget* FPanelFondVisualisation = nullptr;
  TVmCustomCheckBox* FCheckBoxFermerImport = nullptr;
  TVmbsSkinButton* FBtnFermer = nullptr;
  TVmbsSkinButton* FBtnImporter = nullptr;
  QLabel* FImageResizeBox = nullptr;
  TFrameImportSelectionChamps* FGrille = nullptr;
  bool FChargementOptions = false;
};

// Opens the window for the users screen: the file is asked first; the window shows only when one
// was chosen, and is freed in every case.
void OuvrirImportAsciiUtilisateurs(IActualisable* AEcran);
