#pragma once
// The security parameters screen: the level, the controlled, privileged and server address ranges
// and the application filters of the controller's server. Every change made on the screen (mouse
// or keyboard) builds the whole settings text again and hands it to the change handler; the screen
// is read-only while the server runs. Main thread only.

#include "etat_parametres_securite.h"
#include "frame.h"

#include <QSet>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QResizeEvent;
class TListeSecurite;
class TParametreSecuriteClientServeur;
class TVmbsSkinSlider;
class TVmCustomCheckBox;
class TVmCustomRadioButton;
class TVmSkinCheckBoxGroupBox;
class TVmSkinGroupBox;
class TVmSkinPanelTitre;

class TFicheParametreSecuriteClientServeur : public TVmSkinFrame {
 public:
  explicit TFicheParametreSecuriteClientServeur(QWidget* AParent = nullptr);

  // Where the settings come from and go (may be nil: the screen then starts empty and the change
  // handler decides), and whether the server runs. Set before Construire.
  TParametreSecuriteClientServeur* Parametres = nullptr;
  std::function<bool()> EstActif;
  // The information boxes (by default the message service).
  std::function<void(const QString& AMessage)> OnMessage;
  // Receives each new settings text; installed after the screen has read the settings (by default
  // the settings object's SetTexteParametres then ActualiserTimerJournal).
  std::function<void(const QString& ATexte)> SurModification;

  // Reads a settings text into the screen (no change sent).
  void LireTexte(const QString& ATexte);
  // Enabling by the server's state, read from EstActif at each call (the window calls it on its
  // refreshes, among them the server's start and stop).
  void Actualiser();

  // The designed size, that of the main window's screen host; the screen fits any size given.
  static constexpr int LargeurConception = 823;
  static constexpr int HauteurConception = 458;

  const TEtatEcranParametreSecurite& Etat() const { return FEtat; }

  TVmSkinPanelTitre* KrVPanelTitre = nullptr;
  TVmSkinGroupBox* GroupBoxNiveauSecurite = nullptr;
  TVmbsSkinSlider* TrackBarNiveauSecurite = nullptr;
  std::array<QLabel*, 4> TextesNiveaux{};
  QLabel* LabelTitreTexteNiveauSecurite = nullptr;
  std::array<QLabel*, 3> LignesNiveau{};
  QLabel* LabelAutoriserserveur = nullptr;
  QLabel* Labelinterdirecesadressespour = nullptr;
  QLabel* Labelautoriserorbalisnet = nullptr;
  QLabel* Labelautoriserserviceweb = nullptr;
  TVmSkinGroupBox* GroupBoxPrivilegiees = nullptr;
  TVmSkinGroupBox* GroupBoxAddressesControlees = nullptr;
  TVmSkinCheckBoxGroupBox* GroupBoxAdresseServeur = nullptr;
  TVmSkinCheckBoxGroupBox* GroupBoxadresseorbalisnet = nullptr;
  TVmCustomRadioButton* RadioButtonadresseinterdiction = nullptr;
  TVmCustomRadioButton* RadioButtonadresseautorisation = nullptr;
  // The caption check boxes of the two filtering boxes.
  TVmCustomCheckBox* CaseFiltrageServeur = nullptr;
  TVmCustomCheckBox* CaseFiltrageNet = nullptr;
  // The five filter check boxes, in the order of the filters.
  std::array<TVmCustomCheckBox*, TEtatEcranParametreSecurite::NombreFiltres> CasesFiltres{};
  // The five lists: privileged, controlled, servers, HTTP servers, web service.
  std::array<TListeSecurite*, 5> Listes{};

 protected:
  bool ChargerRessourceFiche() override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  // Where the level's description starts in the level box, the box's height, and the least height
  // of the boxes of addresses.
  static constexpr int XDescriptionNiveau = 370;
  static constexpr int HauteurBoiteNiveau = 128;
  static constexpr int HauteurMinBoitesAdresses = 160;
  void Disposer();
  void DisposerContenu();
  int32_t GenreListe(int AIndex) const;
  void Appliquer();
  void AppliquerFiltrage();
  void CompterLignes();
  void ChangerLeNiveauDeSecurite(int ANiveau);
  void AfficherNiveau();
  void SurModificationCheckBox();
  void Message(const QString& ATexte);
  void RelierListe(int AIndex);

  TEtatEcranParametreSecurite FEtat;
  std::function<void(const QString&)> FGestionnaire;
  bool FLecture = false;
  // What the contents' layout follows, and whether it runs.
  QSet<QObject*> FSuivisDisposition;
  bool FDisposition = false;
};

ORB_CHAINE_RESSOURCE(RS_AdresseInvalide, "EcrParametreSecuriteClientServeur", "RS_AdresseInvalide", "Adresse invalide");
// A change the settings could not save is not in force: the screen shows again what is.
ORB_CHAINE_RESSOURCE(RS_ParametresNonEnregistres, "EcrParametreSecuriteClientServeur", "RS_ParametresNonEnregistres",
                     "Les paramètres de sécurité n'ont pas pu être enregistrés : la modification est annulée (le journal "
                     "des événements en donne la raison).");
