#pragma once
// Choosing files and folders: open one or several files, save a file, choose a folder, save a file
// with a group of check boxes under the file list, save a set of files under a name or into a
// folder (the folder made when missing and removed again when it was not used), delete a file,
// open a folder in the desktop's file manager.
//
// Every dialog is Qt's own file dialog (never the platform's), run through an executor that the
// tests replace to script the answers; the file manager is reached through an opener that can be
// replaced the same way. The process's current directory changes only when a folder choice asks
// for it. Main thread only.

#include "chaines_ressources.h"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Options of the open and save dialogs (those this toolkit sets).
using TOpenOptions = uint32_t;
inline constexpr TOpenOptions ofHideReadOnly = 1u << 0;
inline constexpr TOpenOptions ofOverwritePrompt = 1u << 1;
inline constexpr TOpenOptions ofEnableSizing = 1u << 2;
inline constexpr TOpenOptions ofPathMustExist = 1u << 3;
inline constexpr TOpenOptions ofFileMustExist = 1u << 4;
inline constexpr TOpenOptions ofAllowMultiSelect = 1u << 5;

// What a dialog is asked to show.
struct TypeDemandeDialogueFichier {
  enum class Genre { Ouvrir, OuvrirPlusieurs, Enregistrer, Repertoire };
  Genre Type = Genre::Ouvrir;
  QString Titre;
  QString Filtre;  // "Description|*.ext;*.ex2|Description|*.*"
  QString RepertoireInitial;
  QString FichierInitial;
  QString ExtensionParDefaut;  // without its dot
  QString LibelleOK;           // empty: the dialog's own
  TOpenOptions Options = 0;
  // Check boxes under the file list (a save dialog): their number, captions and states.
  int NombreCases = 0;
  QStringList LibellesCases;
  QList<bool> Coches;
  QString TitreGroupe;
  // Where the dialog opens (screen coordinates); none when negative.
  QPoint Position{-1, -1};
};

// What the user answered.
struct TypeReponseDialogueFichier {
  bool Ok = false;
  QStringList Fichiers;  // the chosen files, or the chosen folder
  QList<bool> Coches;
};

// Runs a dialog and answers the user's choice.
class IExecuteurDialogueFichier {
 public:
  virtual ~IExecuteurDialogueFichier() = default;
  virtual TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget* AOwner) = 0;
};

// The executor over Qt's file dialog.
class TExecuteurDialogueFichierQt : public IExecuteurDialogueFichier {
 public:
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget* AOwner) override;
  // The file dialog set up as asked (not shown).
  static void Configurer(QFileDialog& ADialogue, const TypeDemandeDialogueFichier& ADemande);
  // "Description|*.a;*.b|..." as Qt's name filters "Description (*.a *.b)".
  static QStringList FiltresQt(const QString& AFiltre);
};

// A file dialog between two containers: one above it ("MonConteneurHaut") and one under the file
// list ("MonConteneurMilieu"), each 50 pixels high and shown unless its flag is off.
class TCustomConteneursOpenDialog : public QDialog {
 public:
  explicit TCustomConteneursOpenDialog(QWidget* AParent = nullptr);
  QFileDialog* Dialogue() const { return FDialogue; }
  QWidget* ConteneurHaut() const { return FHaut; }
  QWidget* ConteneurMilieu() const { return FMilieu; }
  bool PanelHautVisible() const { return FHautVisible; }
  bool PanelMilieuVisible() const { return FMilieuVisible; }
  void SetPanelHautVisible(bool AVisible);
  void SetPanelMilieuVisible(bool AVisible);
  // Fired after the containers followed a resize of the dialog.
  std::function<void()> SurRedimensionnementHaut;
  std::function<void()> SurRedimensionnementMilieu;

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  QFileDialog* FDialogue;
  QWidget* FHaut;
  QWidget* FMilieu;
  bool FHautVisible = true;
  bool FMilieuVisible = true;
};

// The bottom container holds a group "Paramètres" of ten check boxes "Parametre 1" ... "Parametre
// 10", 20 pixels apart, of which the first NombreDeParametre show (4 at creation, at most 10).
class TCustomCheckBoxOpenDialog : public TCustomConteneursOpenDialog {
 public:
  static constexpr int NombreMaxParametres = 10;
  explicit TCustomCheckBoxOpenDialog(QWidget* AParent = nullptr);
  int NombreDeParametre() const { return FNombre; }
  void SetNombreDeParametre(int ANombre);
  QGroupBox* GroupBoxParametres() const { return FGroupe; }
  QCheckBox* Parametre(int i) const { return FCases[i]; }  // 0-based

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void PlacerCases();
  QGroupBox* FGroupe;
  QCheckBox* FCases[NombreMaxParametres] = {};
  int FNombre = 4;
};

// The same, run as a save dialog.
class TCustomCheckBoxSaveDialog : public TCustomCheckBoxOpenDialog {
 public:
  explicit TCustomCheckBoxSaveDialog(QWidget* AParent = nullptr);
};

// A white lowered panel showing a text, edited in place when clicked (at most 255 characters;
// Enter or leaving keeps the text, Escape restores it).
class TFichiersPanelEdit : public QLabel {
 public:
  static constexpr int LongueurMax = 255;
  explicit TFichiersPanelEdit(QWidget* AParent = nullptr);
  bool EnEdition() const { return FEdition != nullptr; }
  void CommencerEdition();
  void TerminerEdition(bool AGarder);

 protected:
  void mousePressEvent(QMouseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  QLineEdit* FEdition = nullptr;
};

// The save dialog of a base compacted into a zip file: above the file dialog, the base to compact
// (a label, the panel showing it, and "Parcourir" choosing it through an inner open dialog that
// proposes the zip's name); under it the compaction options.
class TParametreZipSaveDialog : public TCustomCheckBoxSaveDialog {
 public:
  explicit TParametreZipSaveDialog(QWidget* AParent = nullptr);
  QLabel* LabelBase() const { return FLabel; }
  TFichiersPanelEdit* PanelBase() const { return FPanel; }
  QPushButton* BoutonParcourir() const { return FParcourir; }
  QCheckBox* Parametre01() const { return Parametre(0); }
  QCheckBox* Parametre02() const { return Parametre(1); }
  QCheckBox* Parametre03() const { return Parametre(2); }
  QCheckBox* Parametre04() const { return Parametre(3); }
  QCheckBox* Parametre05() const { return Parametre(4); }
  // The inner open dialog's request (its position is set when it runs).
  TypeDemandeDialogueFichier ParcourirOpenDialog;
  // The base shown (without the leading space the panel shows).
  QString Base() const;
  // Runs the inner open dialog; on OK the panel shows the base and the file name proposes the zip.
  bool Parcourir();
  // The zip proposed for a base: its path without its extension, the extension in brackets, ".zip".
  static QString NomZipPropose(const QString& ABase);

 private:
  QLabel* FLabel;
  TFichiersPanelEdit* FPanel;
  QPushButton* FParcourir;
};

class TVmDialogueFichiers {
 public:
  TVmDialogueFichiers() = delete;

  // The executor of the dialogs and the opener of folders (nil: the real ones).
  static void DefinirExecuteur(std::shared_ptr<IExecuteurDialogueFichier> AExecuteur);
  static IExecuteurDialogueFichier& Executeur();
  static void DefinirOuvreurRepertoire(std::function<bool(const QString&)> AOuvreur);
  // The folder under which the local default folders are made (nil: the user's documents).
  static void DefinirRacineFichiersLocaux(const QString& ARacine);

  static bool ChoisirRepertoire(QString& ANomPath, const QString& ATitre, bool AActualiseCurrentDir, QWidget* AOwner,
                                const QString& ALabelButton);
  static bool ChoisirFichier(QString& ANomFile, const QString& AFilter, QWidget* AOwner, TOpenOptions AOptions,
                             const QString& ALabelButton = {}, const QString& ATitre = {},
                             const QString& AInitialRep = {}, const QString& AExtension = {});
  static bool ChoisirFichiers(QStringList& AFiles, const QString& AFilter, QWidget* AOwner, TOpenOptions AOptions,
                              const QString& ALabelButton = {}, const QString& ATitre = {},
                              const QString& AInitialRep = {}, const QString& AExtension = {});
  static bool ChoisirFichierPourSauvegarde(QString& ANomFile, const QString& AFilter, QWidget* AOwner,
                                           TOpenOptions AOptions, const QString& ALabelButton = {},
                                           const QString& ATitre = {}, const QString& AInitialRep = {},
                                           const QString& AExtension = {});
  // ANombre + 1 check boxes (at most 10) captioned by ALibelles; the first five take their state
  // from ACoches, which receives every box's state on OK.
  static bool ChoisirFichierPourSauvegardeAvecBoitesACocher(QString& ANomFile, const QString& AFilter,
                                                            QWidget* AOwner, TOpenOptions AOptions,
                                                            const QString& ATitre, const QString& AInitialRep,
                                                            int ANombre, QList<bool>& ACoches,
                                                            const QStringList& ALibelles,
                                                            const QString& ATitreGroupe, const QString& AExtension);
  // The local folder of a type of file.
  static QString RepertoireFichierLocalParDefaut(const QString& ATypeFichier);
  // Makes the folder when missing, with the parents it lacks (the type's local folder when it
  // cannot be made; empty when that cannot be made either); true when a folder was made. ACrees
  // receives the folders made, the deepest last, so that they can be removed again.
  static bool CreerRepertoireSiAbsent(QString& ANomRepertoire, const QString& ATypeFichier);
  static bool CreerRepertoireSiAbsent(QString& ANomRepertoire, const QString& ATypeFichier, QStringList& ACrees);
  static bool EnregistrerLeFichierSous(QString& ANomRepertoire, QString& ANomFichier, const QString& AExtension,
                                       const QString& ATypeFichier, bool AConfirmationEcrasement);
  static bool EnregistrerLesFichiersDans(QString& ANomRepertoire, const QString& ATypeFichier,
                                         bool AActualiseCurrentDir);
  static bool SupprimerFichierExistant(const QString& ANomFichier);
  static void OuvertureExplorateur(const QString& ARepertoire);
};

// Texts of the dialogs.
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_EnregistrerLesFichiers, "FichiersDialogues",
                     "FichiersDialogues_RS_EnregistrerLesFichiers", "Enregistrer les fichiers");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_Sous, "FichiersDialogues", "FichiersDialogues_RS_Sous", "sous");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_Fichiers, "FichiersDialogues", "FichiersDialogues_RS_Fichiers", "Fichiers");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_EnregistrerDans, "FichiersDialogues", "FichiersDialogues_RS_EnregistrerDans",
                     "Enregistrer dans");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_Valider, "FichiersDialogues", "FichiersDialogues_RS_Valider", "Valider");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_Parametres, "FichiersDialogues", "FichiersDialogues_RS_Parametres",
                     "Paramètres");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_BaseACompacter, "FichiersDialogues", "FichiersDialogues_RS_BaseACompacter",
                     "Base à compacter");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_Parcourir, "FichiersDialogues", "FichiersDialogues_RS_Parcourir", "Parcourir");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_OptionsCompactage, "FichiersDialogues",
                     "FichiersDialogues_RS_OptionsCompactage", "Options de compactage");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_AvecPhotos, "FichiersDialogues", "FichiersDialogues_RS_AvecPhotos",
                     "Avec les photos");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_AvecLettresTypes, "FichiersDialogues", "FichiersDialogues_RS_AvecLettresTypes",
                     "Avec les lettres types");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_AvecCourriersArchives, "FichiersDialogues",
                     "FichiersDialogues_RS_AvecCourriersArchives", "Avec les courriers archivés");
ORB_CHAINE_RESSOURCE(FichiersDialogues_RS_AvecDocumentsJoints, "FichiersDialogues",
                     "FichiersDialogues_RS_AvecDocumentsJoints", "Avec les documents joints");
// Declares the texts above to the translation catalogue.
void DeclarerChainesFichiersDialogues();
