#pragma once
// The mail profiles window: the list of the controller's profiles by name, the creation row, the
// server part of the selected profile in the settings frame. It works on a copy; only once it is
// validated do the deletions, creations and changes go to the controller's service.
//
// The list is a simple skinned column in a scroll box: the creation row is an edit (a name and
// Enter create the profile), each profile a button that selects it (the selected one is kept in
// view); the selected profile's name is edited above its settings (Enter or Tab renames it, the
// server part typed in the frame staying as it is), and the "Supprimer" button or the Delete key
// removes it.

#include "chaines_ressources.h"
#include "controles_pack.h"
#include "edition_profils_messagerie.h"
#include "fiche_parametres_internet.h"
#include "forme_arrondie.h"

#include <QLabel>

#include <vector>

ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Titre, "FicheGestionProfilsMessagerie", "Titre",
                     "Gestion des profils de messagerie");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Selectionner, "FicheGestionProfilsMessagerie", "Selectionner",
                     "Sélectionner un profil de messagerie dans la liste");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Nouveau, "FicheGestionProfilsMessagerie", "Nouveau",
                     "Nouveau profil de messagerie");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Nom, "FicheGestionProfilsMessagerie", "Nom", "Nom");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Supprimer, "FicheGestionProfilsMessagerie", "Supprimer",
                     "Supprimer");

class TFicheGestionProfilsMessagerie : public TVmSkinFormArrondie {
 public:
  static constexpr int LongueurMaxNom = 100;

  explicit TFicheGestionProfilsMessagerie(QWidget* AParent = nullptr);
  void Initialiser() override;

  // The service's list, every profile unchanged.
  void Remplir(const TArrayProfilMessagerie& AProfils);
  const TAffichageProfilMessagerie& Affichage() const { return FAffichage; }

  // The row selected (-1: none); the frame shows its server part, the frame's values being first
  // committed to the row selected before.
  int Selection() const { return FSelection; }
  void Selectionner(int ALigne);
  // The creation row's name; the existing name refused with its message.
  void CreerProfil(const QString& ANom);
  void RenommerSelection(const QString& ANom);
  void SupprimerSelection();
  // "Valider": the frame's values committed, the window closed with OK.
  void Valider();
  // The list's buttons in display order (by name).
  const std::vector<TVmbsSkinButton*>& BoutonsLignes() const { return FBoutons; }

  TypeMessageFenetreMessagerie OnMessage = &MessageFenetreMessagerie;

  QWidget* PanelListe = nullptr;
  TVmbsSkinEdit* EditCreation = nullptr;
  TVmbsSkinScrollBox* DefilementProfils = nullptr;
  QWidget* ListeProfils = nullptr;
  TVmbsSkinPanel* PanelParametres = nullptr;
  QLabel* LabelSelectionner = nullptr;
  QLabel* LabelNomProfil = nullptr;
  TVmbsSkinEdit* EditNomProfil = nullptr;
  TVmbsSkinButton* BtnSupprimer = nullptr;
  TFrameParametresMessagerie* FrameParametres = nullptr;
  QWidget* PanelBoutons = nullptr;
  TVmbsSkinButton* BtnAnnuler = nullptr;
  TVmbsSkinButton* BtnValider = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* AEvenement) override;

 private:
  void ValiderCadre();
  void RafraichirListe();
  // The selected row's name, the list's pressed button and, with ACadre, its server part in the
  // frame; the selected row's button is brought into view.
  void AfficherSelection(bool ACadre = true);
  TAffichageProfilMessagerie FAffichage;
  int FSelection = -1;
  std::vector<TVmbsSkinButton*> FBoutons;
};

// Runs the window on the service's profiles and sends the changes once it is validated; the
// failures are listed in one box.
void EditerProfilsMessagerie(IServiceProfilsMessagerie* AService,
                             const TypeMessageFenetreMessagerie& AMessage = &MessageFenetreMessagerie);
// The menu command: the service of interlocutor 8; nothing without it.
void EditerProfilsMessagerie();
