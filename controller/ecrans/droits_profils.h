#pragma once
// The rights of the user-profiles screen, without widgets: the one table from which the screen
// builds its fifteen group boxes and seventy check boxes (right, field of the rights record, object
// name, caption, box, indent, the right a box needs), the categories of rights and their rows, and
// the rules of a click on a right's check box.
//
// A click changes only the clicked right and the rights linked to it in the profile's stored set;
// every other bit (rights of other products or versions, rights the profile's kind does not show)
// stays as stored.

#include "chaines_ressources.h"
#include "droits_utilisateurs.h"
#include "enregistrements_utilisateurs.h"

#include <array>
#include <cstdint>

// The fifteen group boxes, in the order they are made.
enum class TypeBoiteDroits : uint8_t {
  GeneraliteModif,
  MatiereModif,
  Matiere,
  ProfModif,
  Prof,
  DiplomeModif,
  Diplome,
  EleveModif,
  SalleModif,
  Salle,
  CoursModif,
  Cours,
  CursusModif,
  Calendriers,
  AccesOnglets,
};
inline constexpr int NombreBoitesDroits = 15;

struct TypeDescriptionBoiteDroits {
  TypeBoiteDroits Boite;
  const char* Nom;  // object name
  TypeChaineRessource Legende;
  bool AvecNote;  // the note (*) at the bottom
};
extern const std::array<TypeDescriptionBoiteDroits, NombreBoitesDroits> BoitesDroits;
const TypeDescriptionBoiteDroits& DescriptionBoite(TypeBoiteDroits ABoite);

// What an element of a box is.
enum class TypeGenreElementDroits : uint8_t {
  Case,         // a right's check box
  Etiquette,    // a label
  Titre,        // a bold label
  Explication,  // an explanation, on several lines
};

// The halves of the "Généralités" box.
enum class TypePanneauDroits : uint8_t { Aucun, Modif, ModifEtConsult };

struct TypeElementDroits {
  TypeBoiteDroits Boite;
  TypeGenreElementDroits Genre;
  TypeDroit Droit;    // 0 for labels
  int8_t Champ;       // field of TypeCochesDroits (-1 for labels)
  const char* Nom;    // object name (empty for labels)
  TypeChaineRessource Legende;
  bool Etoile;        // the caption ends with " (*)"
  bool Retrait;       // indented
  TypeDroit Requis;   // the right the box needs to be enabled, 0 none
  TypePanneauDroits Panneau;
};
inline constexpr int NombreCasesDroits = 70;
// Every element of every box, box by box in screen order.
extern const std::array<TypeElementDroits, 78> ElementsDroits;

ORB_CHAINE_RESSOURCE(ProfilsUtilisateurs_RS_NoteEtoile, "EcrListeProfilsUtilisateurs", "ProfilsUtilisateurs_RS_NoteEtoile",
                     "(*) Autorisations utilisées aussi lors de la connexion à l'Espace Secrétariat");
ORB_CHAINE_RESSOURCE(ProfilsUtilisateurs_RS_Etoile, "EcrListeProfilsUtilisateurs", "ProfilsUtilisateurs_RS_Etoile", " (*)");

// The caption of an element as shown (with its " (*)").
QString LegendeElementDroits(const TypeElementDroits& AElement);

// ---- categories

// The kinds of category, 0 to 9, in the order of the modification list.
inline constexpr int NombreCategoriesModif = 10;
inline constexpr int NombreCategoriesConsult = 7;

struct TypeCategorieDroits {
  uint8_t Genre;
  TypeChaineRessource LibelleModif;
  TypeChaineRessource LibelleConsult;  // empty text: absent from the consultation list
  TypeBoiteDroits BoiteModif;
  TypeBoiteDroits BoiteConsult;
};
extern const std::array<TypeCategorieDroits, NombreCategoriesModif> CategoriesDroits;

// A profile of that kind shows the modification list (10 categories, rights 1 to 41 and 50 to 68).
bool ProfilDeModification(TypeGenreAutorisation AGenre);
// "ADMIN", "MODIF" or "CONSULT".
QString TexteGenreProfil(TypeGenreAutorisation AGenre);
// The rights a profile of that kind shows.
TypeEnsembleDroits MasqueDroitsProfil(TypeGenreAutorisation AGenre);
// The category kinds of the list, in row order.
std::array<uint8_t, NombreCategoriesModif> GenresCategories(bool AListeModif, int& ANombre);
// The row (from 1) to select for a remembered kind: a kind missing from the list, or above 9, counts as 0.
int LigneCategorie(uint8_t AGenre, bool AListeModif);
// The kind of row ALigne (from 1); 0 for a row out of the list.
uint8_t GenreCategorieDeLigne(int ALigne, bool AListeModif);
// The box of a category kind for a profile of that kind.
TypeBoiteDroits BoiteCategorie(uint8_t AGenre, bool AListeModif);

// ---- rules

// The rights as the screen shows them: the stored set brought to the current numbering, within the
// kind's mask.
TypeEnsembleDroits DroitsAffichesProfil(TypeGenreAutorisation AGenre, const TypeEnsembleDroits& AStocke);
// The profile's boxes may change: not an administration profile, and the operator is the
// supervisor or no assignment uses the profile.
bool ProfilModifiable(TypeGenreAutorisation AGenre, bool AEstSuperviseur, bool ASansAffectation);
// Whether a check box is enabled for the rights shown.
bool CaseDroitActive(const TypeElementDroits& AElement, bool AModifiable, const TypeEnsembleDroits& AAffiches);

struct TypeResultatClicDroit {
  bool Ecrire = false;           // the service is called with Droits
  TypeEnsembleDroits Droits;     // the set to write
  bool RemettreCochee = false;   // the last right of "Groupes de travail": the box goes back to checked
};
// A click that leaves the box of right ADroit in state ANouvelEtat on a profile of kind AGenre
// whose stored set is AStocke; ACase62Active: the box of right 62 is enabled.
TypeResultatClicDroit ClicDroit(TypeGenreAutorisation AGenre, const TypeEnsembleDroits& AStocke, TypeDroit ADroit,
                                bool ANouvelEtat, bool ACase62Active);

// ---- automatic disconnection

ORB_CHAINE_RESSOURCE(ProfilsUtilisateurs_RS_Deconnexion, "EcrListeProfilsUtilisateurs", "ProfilsUtilisateurs_RS_Deconnexion",
                     "Déconnecter les utilisateurs de ce profil en cas d'inactivité supérieure à %d mn.");
ORB_CHAINE_RESSOURCE(ProfilsUtilisateurs_RS_TitreDeconnexion, "EcrListeProfilsUtilisateurs",
                     "ProfilsUtilisateurs_RS_TitreDeconnexion", "Déconnexion automatique");
// The bounds of the delay editor, in minutes.
inline constexpr int32_t DelaiDeconnexionMinMinutes = 1;
inline constexpr int32_t DelaiDeconnexionMaxMinutes = 9999;

// The disconnection text cut at its first " %d ": the check box's caption before it, the label's
// caption from the blank after "%d" on; without " %d " the whole text is the caption.
void DecouperTexteDeconnexion(const QString& ATexte, QString& ALegendeCase, QString& ALegendeLabel);
// The minutes shown for a delay in seconds (whole minutes).
inline int32_t MinutesDeconnexion(uint32_t ASecondes) { return int32_t(ASecondes / 60); }
// The seconds stored for a delay typed in minutes; false out of the editor's bounds.
bool SecondesDeconnexion(int32_t AMinutes, int32_t& ASecondes);
