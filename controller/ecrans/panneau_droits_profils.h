#pragma once
// The rights part of the user-profiles screen: the fifteen group boxes and seventy check boxes
// made from the rights table, filled from the current profile, and the clicks on them. A click
// writes the profile's stored set with only the clicked right and its linked rights changed, then
// fills the boxes again from what the user base holds. Main thread only.

#include "droits_profils.h"
#include "traitements_utilisateurs.h"

#include <QByteArray>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class TVmCustomCheckBox;
class TVmSkinGroupBox;

class TPanneauDroitsProfils : public QWidget {
 public:
  explicit TPanneauDroitsProfils(QWidget* AParent = nullptr);

  // Reads a profile (by default from the user base's groups table); false when it does not read.
  std::function<bool(uint32_t ANumero, TypeGroupeUtilisateurs& AGroupe)> LireGroupe;
  // Whether no assignment uses the profile (by default from the assignments table).
  std::function<bool(uint32_t ANumero)> SansAffectation;
  // Writes the profile's rights (by default the treatment ModifierDroitsOctetsGroupe).
  std::function<TypeResultatTraitement(uint32_t ANumero, const QByteArray& ADroits)> EcrireDroits;

  // The profile shown (0: none) and whether the operator is the supervisor; fills the boxes.
  void SetProfil(uint32_t ANumero, bool AEstSuperviseur);
  uint32_t Profil() const { return FNumero; }
  // Fills the boxes from the profile as stored (algorithm of the refresh); false when it does not read.
  bool Remplir();
  // Shows the box of a category kind for the profile's kind, and only that one.
  void AfficherCategorie(uint8_t AGenre);
  // The click on a check box, whose state has just changed.
  void CliquerCase(int AIndexElement);

  TVmSkinGroupBox* Boite(TypeBoiteDroits ABoite) const { return FBoites[std::size_t(ABoite)]; }
  // The height the tallest box needs to show all it holds (its note included).
  int HauteurNecessaire() const { return FHauteurNecessaire; }
  // The check box of element i of ElementsDroits (nil for a label).
  TVmCustomCheckBox* Case(int AIndexElement) const { return FCases[std::size_t(AIndexElement)]; }
  QWidget* PanelModif = nullptr;
  QWidget* PanelModifEtConsult = nullptr;

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  int FHauteurNecessaire = 0;
  void Construire();
  void PlacerBoites();

  std::array<TVmSkinGroupBox*, NombreBoitesDroits> FBoites{};
  std::array<TVmCustomCheckBox*, ElementsDroits.size()> FCases{};
  uint32_t FNumero = 0;
  bool FEstSuperviseur = false;
  bool FRemplissage = false;
  TypeGroupeUtilisateurs FGroupe;
  TypeEnsembleDroits FAffiches;
};
