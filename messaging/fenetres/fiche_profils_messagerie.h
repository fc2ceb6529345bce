#pragma once
// The mail profiles window: the list of the controller's profiles by name, the creation row, the
// server part of the selected profile in the settings frame. It works on a copy; only once it is
// validated do the deletions, creations and changes go to the controller's service.
//
// The list is a skinned list: its creation row "Nouveau profil de messagerie" creates a profile
// from the name typed in place, a click on a profile's name renames it in place (Enter or Tab),
// and the list's deletion (the Delete key) removes the selected profile.

#include "chaines_ressources.h"
#include "controles_pack.h"
#include "edition_profils_messagerie.h"
#include "fiche_parametres_internet.h"
#include "forme_arrondie.h"

#include <QLabel>

#include <functional>
#include <optional>
#include <vector>

ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Titre, "FicheGestionProfilsMessagerie", "Titre",
                     "Gestion des profils de messagerie");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Selectionner, "FicheGestionProfilsMessagerie", "Selectionner",
                     "Sélectionner un profil de messagerie dans la liste");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Nouveau, "FicheGestionProfilsMessagerie", "Nouveau",
                     "Nouveau profil de messagerie");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Nom, "FicheGestionProfilsMessagerie", "Nom", "Nom");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Annuler, "FicheGestionProfilsMessagerie", "BtnAnnuler",
                     "Annuler");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Valider, "FicheGestionProfilsMessagerie", "BtnValider",
                     "Valider");

class TVmSkinListe;

class TFicheGestionProfilsMessagerie : public TVmSkinFormArrondie {
 public:
  static constexpr int LongueurMaxNom = 100;

  explicit TFicheGestionProfilsMessagerie(QWidget* AParent = nullptr);
  void Initialiser() override;

  // The service's list, every profile unchanged.
  void Remplir(const TArrayProfilMessagerie& AProfils);
  const TAffichageProfilMessagerie& Affichage() const { return FAffichage; }

  // The row selected (-1: none); the frame shows its server part, the frame's values being first
  // committed to the row selected before. The list selects the row's line.
  int Selection() const { return FSelection; }
  void Selectionner(int ALigne);
  // The creation row's name; the existing name refused with its message.
  void CreerProfil(const QString& ANom);
  // A row's new name (the server part typed in the frame stays as it is).
  void RenommerLigne(int ALigne, const QString& ANom);
  void RenommerSelection(const QString& ANom) { RenommerLigne(FSelection, ANom); }
  void SupprimerSelection();
  // "Valider": the frame's values committed, the window closed with OK.
  void Valider();
  // The rows in the list's order (by name), and the names shown.
  const std::vector<int>& Ordre() const { return FOrdre; }
  QStringList NomsAffiches() const;
  // The list line (from its first data line, 1) of a row, 0 when not shown.
  int LigneListe(int ALigne) const;
  // The name cell edited in place, as a click on it or on the creation row does (grid row).
  void EditerNom(int ARow);

  TypeMessageFenetreMessagerie OnMessage = &MessageFenetreMessagerie;
  // The in-place editor of a name cell: the entry, or nothing when abandoned (tests answer it).
  std::function<std::optional<QString>(int ACol, int ARow, const QString& AInitial)> EditeurNom;

  TVmSkinListe* ListeProfils = nullptr;
  TVmbsSkinPanel* PanelParametres = nullptr;
  QLabel* LabelSelectionner = nullptr;
  TFrameParametresMessagerie* FrameParametres = nullptr;
  QWidget* PanelBoutons = nullptr;
  TVmbsSkinButton* BtnAnnuler = nullptr;
  TVmbsSkinButton* BtnValider = nullptr;

 private:
  void ConfigurerListe();
  void ValiderCadre();
  void RafraichirListe();
  // The frame shows the selected row's server part (with ACadre) and the list selects its line.
  void AfficherSelection(bool ACadre = true);
  // The list's selection changed: the row of its single selected line, or none.
  void ListeProfilsSurSelection();
  TAffichageProfilMessagerie FAffichage;
  int FSelection = -1;
  std::vector<int> FOrdre;
  bool FSelectionParProgramme = false;
};

// Runs the window on the service's profiles and sends the changes once it is validated; the
// failures are listed in one box.
void EditerProfilsMessagerie(IServiceProfilsMessagerie* AService,
                             const TypeMessageFenetreMessagerie& AMessage = &MessageFenetreMessagerie);
// The menu command: the service of interlocutor 8; nothing without it.
void EditerProfilsMessagerie();
