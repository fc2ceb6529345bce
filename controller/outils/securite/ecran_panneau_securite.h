#pragma once
// The security panel of connected addresses: a snapshot, taken when the screen is made and on each
// click of "Rafraîchir", of the addresses the IP blacklist follows and of the presence limiter's
// saturations, with the level reminder. It changes nothing. Main thread only.

#include "etat_panneau_securite.h"
#include "frame.h"

class QLabel;
class QResizeEvent;
class TListeSecurite;
class TVmbsSkinButton;
class TVmSkinPanelTitre;
class TClassBlackListageClientServeur;
class TClassLimitationDemandeDePresence;

class TFichePanneauControleSecuriteClientServeur : public TVmSkinFrame {
 public:
  explicit TFichePanneauControleSecuriteClientServeur(QWidget* AParent = nullptr);

  // Set before Construire: the protections (either may be nil) and the level kept for the reminder.
  TClassBlackListageClientServeur* BlackListe = nullptr;
  const TClassLimitationDemandeDePresence* Limiteur = nullptr;
  int Niveau = 3;

  // Writes the level reminder again (the window calls it on its refreshes).
  void Actualiser();
  void KrVSpeedButtonRafraichirClick();
  // A snapshot from records given by the caller.
  void Instantane(const std::vector<TypeBlackListageCSIP>& AAdresses,
                  const std::deque<TypeEvenementLimitationDemandeDePresence>& ASaturations);
  const TEtatPanneauSecurite& Etat() const { return FEtat; }
  // A date-time value as text ("dd/MM/yyyy" or "hh:mm:ss").
  static QString TexteDateHeure(double AValeur, const QString& AFormat);

  TVmSkinPanelTitre* LabelDerniereConnexion = nullptr;
  QLabel* LabelIPPosteConnecte = nullptr;
  TListeSecurite* KrVSortedStringListIPPosteConnecte = nullptr;
  TVmbsSkinButton* KrVSpeedButtonRafraichir = nullptr;
  TVmSkinPanelTitre* Labeltitredernieresaturation = nullptr;
  TListeSecurite* KrVStringListSaturation = nullptr;
  QLabel* LabelRappelNiveauSecurite = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  // The saturations' list height (an hour's saturations), and the least height of the addresses'.
  static constexpr int HauteurListeSaturations = 110;
  static constexpr int HauteurMinListeAdresses = 60;
  void DisposerColonnes();
  void Disposer();
  TEtatPanneauSecurite FEtat;
  std::vector<TypePointeurAffichageIPPosteConnecte> FLignes;
};
