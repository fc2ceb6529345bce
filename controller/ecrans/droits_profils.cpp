/*
 * Holds the data tables of the profile-rights screen and the pure functions over them.
 * BoitesDroits and CategoriesDroits are indexed directly by box and category kind, so their order
 * must follow the enum and the kind numbers. The category functions rebuild the row list on every
 * call from CategoriesDroits, leaving out of the consultation list the categories whose
 * consultation caption is empty. ClicDroit derives the shown rights from the stored set and
 * changes them, then merges only the changed rights back into the stored set brought to the
 * current numbering.
 */
#include "droits_profils.h"

#include <QString>

namespace {

// The module of every text built here, the same module name the header's ProfilsUtilisateurs texts
// use.
constexpr const char* ModuleProfilsDroits = "EcrListeProfilsUtilisateurs";

// Being constexpr, it lets the tables below be filled with constant expressions.
constexpr TypeChaineRessource RsProfilsDroits(const char* AIdentifiant, const char* ATexte) {
  return TypeChaineRessource{ModuleProfilsDroits, AIdentifiant, ATexte};
}

using B = TypeBoiteDroits;
using P = TypePanneauDroits;

// A right's check box.
constexpr TypeElementDroits CaseProfilsDroits(B ABoite, TypeDroit ADroit, int8_t AChamp, const char* ANom,
                                              const char* ALegende, bool AEtoile = false, bool ARetrait = false,
                                              TypeDroit ARequis = 0, P APanneau = P::Aucun) {
  // The caption is registered under the box's object name ANom. Two boxes of one right in
  // different boxes, such as right 5 in Salles and in Cours, therefore still get separate
  // identifiers.
  return TypeElementDroits{ABoite, TypeGenreElementDroits::Case, ADroit, AChamp, ANom,
                           RsProfilsDroits(ANom, ALegende), AEtoile, ARetrait, ARequis, APanneau};
}
// A label of a box.
constexpr TypeElementDroits LabelProfilsDroits(B ABoite, TypeGenreElementDroits AGenre, const char* AIdentifiant,
                                               const char* ALegende) {
  // Labels carry right 0 and field -1, so they match no right and no field of TypeCochesDroits.
  return TypeElementDroits{ABoite, AGenre, 0, -1, "", RsProfilsDroits(AIdentifiant, ALegende), false, false, 0, P::Aucun};
}

// Shared by the Salles and Cours boxes, each registering it under its own identifier.
constexpr const char* TexteGestionSallesProfilsDroits = "Gestion des salles dans les cours";
constexpr const char* TexteExplicationProfilsDroits =
    "Un utilisateur ayant accès à une salle pourra toujours l'affecter à un cours dont l'accès n'est pas limité";

constexpr TypeGenreElementDroits EtiquetteProfilsDroits = TypeGenreElementDroits::Etiquette;
constexpr TypeGenreElementDroits TitreProfilsDroits = TypeGenreElementDroits::Titre;
constexpr TypeGenreElementDroits ExplicationProfilsDroits = TypeGenreElementDroits::Explication;

// The rights of "Groupes de travail", of which one at least stays set.
constexpr TypeEnsembleDroits DroitsGroupesDeTravail{{61, 65}};
// The right set instead when a click finds the Groupes de travail rights all empty; its box is
// "Accéder aux plannings".
constexpr TypeDroit DroitAccesPlannings = 62;

}  // namespace

// One entry per box, in the enum's order, because DescriptionBoite indexes this array by the enum
// value. AvecNote is true exactly for the five boxes that hold a starred check box, so a box given
// a starred right needs its flag set too.
const std::array<TypeDescriptionBoiteDroits, NombreBoitesDroits> BoitesDroits{{
    {B::GeneraliteModif, "GBAutorisationGeneraliteModif",
     RsProfilsDroits("GBAutorisationGeneraliteModif", "Autorisations concernant les généralités"), false},
    {B::MatiereModif, "GBAutorisationMatiereModif",
     RsProfilsDroits("GBAutorisationMatiereModif", "Autorisations concernant les matières"), false},
    {B::Matiere, "GBAutorisationMatiere", RsProfilsDroits("GBAutorisationMatiere", "Autorisations concernant les matières"),
     false},
    {B::ProfModif, "GBAutorisationProfModif",
     RsProfilsDroits("GBAutorisationProfModif", "Autorisations concernant les enseignants"), true},
    {B::Prof, "GBAutorisationProf", RsProfilsDroits("GBAutorisationProf", "Autorisations concernant les enseignants"), false},
    {B::DiplomeModif, "GBAutorisationDiplomeModif",
     RsProfilsDroits("GBAutorisationDiplomeModif", "Autorisations concernant les promotions"), true},
    {B::Diplome, "GBAutorisationDiplome", RsProfilsDroits("GBAutorisationDiplome", "Autorisations concernant les promotions"),
     false},
    {B::EleveModif, "GBAutorisationEleveModif",
     RsProfilsDroits("GBAutorisationEleveModif", "Autorisations concernant les étudiants"), false},
    {B::SalleModif, "GBAutorisationSalleModif",
     RsProfilsDroits("GBAutorisationSalleModif", "Autorisations concernant les salles"), true},
    {B::Salle, "GBAutorisationSalle", RsProfilsDroits("GBAutorisationSalle", "Autorisations concernant les salles"), false},
    {B::CoursModif, "GBAutorisationCoursModif",
     RsProfilsDroits("GBAutorisationCoursModif", "Autorisations concernant les cours"), true},
    {B::Cours, "GBAutorisationCours", RsProfilsDroits("GBAutorisationCours", "Autorisations concernant les cours"), false},
    {B::CursusModif, "GBAutorisationCursusModif",
     RsProfilsDroits("GBAutorisationCursusModif", "Autorisations concernant les cursus"), false},
    {B::Calendriers, "GBAutorisationCalendriers",
     RsProfilsDroits("GBAutorisationCalendriers", "Autorisations concernant les calendriers"), false},
    {B::AccesOnglets, "GBAutorisationAccesOnglets", RsProfilsDroits("GBAutorisationAccesOnglets", "Groupes de travail"),
     true},
}};

// Holds 70 check boxes (NombreCasesDroits) and 8 labels. One right can sit in several boxes with
// the same field, such as right 50 in both Matières boxes or rights 3, 4, 5, 36 and 37 in Salles
// and Cours, so both boxes show one stored bit. Each Requis here (27 and 33 on 1, 102 and 51 of
// the Prof box on 100, 37 on 36) has a matching cascade in ClicDroit. In Généralités the first six
// boxes go to the Modif half and the last five to ModifEtConsult.
const std::array<TypeElementDroits, 78> ElementsDroits{{
    // Généralités: the modification half, then the common half.
    CaseProfilsDroits(B::GeneraliteModif, 1, 0, "SBActiverUsageExclusif1", "Activer le mode Usage Exclusif", false, false, 0, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 27, 33, "SBPlacementAutomatique1", "Lancer le placement automatique", false, true, 1, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 33, 34, "SBRepartirSalles1", "Répartir les cours dans les salles", false, true, 1, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 28, 35, "SBActiverServiceWeb1", "Utiliser le Service web", false, false, 0, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 34, 45, "SBActiverEnvoiSMS1", "Autoriser l'envoi de SMS", false, false, 0, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 35, 46, "SBActiverGenerationPagesHTML1", "Autoriser la génération de pages HTML", false, false, 0, P::Modif),
    CaseProfilsDroits(B::GeneraliteModif, 55, 37, "SBActiverEnvoiMails1", "Autoriser l'envoi d'e-mail", false, false, 0, P::ModifEtConsult),
    CaseProfilsDroits(B::GeneraliteModif, 56, 41, "SBActiverImpressions1", "Autoriser les impressions", false, false, 0, P::ModifEtConsult),
    CaseProfilsDroits(B::GeneraliteModif, 57, 42, "SBActiverGenerationPDF1", "Autoriser la génération de fichier PDF", false, false, 0, P::ModifEtConsult),
    CaseProfilsDroits(B::GeneraliteModif, 58, 43, "SBActiverExportKrvEnICal1", "Autoriser l'export des emplois du temps au format iCal", false, false, 0, P::ModifEtConsult),
    CaseProfilsDroits(B::GeneraliteModif, 59, 44, "SBActiverLettresEtSMSTypes1", "Autoriser l'édition des lettres et SMS types", false, false, 0, P::ModifEtConsult),
    // Matières.
    CaseProfilsDroits(B::MatiereModif, 6, 12, "SBCreerMatiere1", "Créer des matières"),
    CaseProfilsDroits(B::MatiereModif, 7, 13, "SBSupprimerMatiere1", "Supprimer des matières"),
    CaseProfilsDroits(B::MatiereModif, 8, 14, "SBModifierMatiere1", "Modifier des matières"),
    CaseProfilsDroits(B::MatiereModif, 50, 8, "SBServiceMatiere1", "Consulter les décomptes horaires des matières"),
    CaseProfilsDroits(B::Matiere, 50, 8, "SBAutorisationMatiere1", "Consulter les décomptes horaires des matières"),
    // Enseignants.
    CaseProfilsDroits(B::ProfModif, 9, 15, "SBCreerProf1", "Créer des enseignants"),
    CaseProfilsDroits(B::ProfModif, 10, 16, "SBSupprimerProf1", "Supprimer des enseignants"),
    CaseProfilsDroits(B::ProfModif, 11, 17, "SBModifierProf1", "Modifier des enseignants", true),
    CaseProfilsDroits(B::ProfModif, 51, 9, "SBServiceProf1", "Consulter les décomptes horaires des enseignants"),
    CaseProfilsDroits(B::ProfModif, 41, 62, "SBModifierCoutHoraire", "Consulter/Modifier les coûts horaires"),
    CaseProfilsDroits(B::Prof, 100, 5, "SBConsulterEnseignant1", "Consulter les enseignants (liste, emplois du temps...)"),
    CaseProfilsDroits(B::Prof, 102, 6, "SBConsulterOccEnseignant1", "Accéder à leur occupation", false, true, 100),
    CaseProfilsDroits(B::Prof, 51, 9, "SBAutorisationProf1", "Consulter les décomptes horaires des enseignants", false, true, 100),
    CaseProfilsDroits(B::Prof, 66, 61, "SBConsulterCoutHoraire", "Consulter les coûts horaires"),
    // Promotions.
    LabelProfilsDroits(B::DiplomeModif, EtiquetteProfilsDroits, "LabelPromotions", "Promotions"),
    CaseProfilsDroits(B::DiplomeModif, 12, 18, "SBCreerDiplome1", "Créer des promotions"),
    CaseProfilsDroits(B::DiplomeModif, 13, 19, "SBSupprimerDiplome1", "Supprimer des promotions"),
    CaseProfilsDroits(B::DiplomeModif, 14, 20, "SBModifierDiplome1", "Modifier des promotions", true),
    CaseProfilsDroits(B::DiplomeModif, 52, 10, "SBServiceDiplome1", "Consulter les décomptes horaires des promotions"),
    LabelProfilsDroits(B::DiplomeModif, EtiquetteProfilsDroits, "LabelTDEtOptions", "TD et options"),
    CaseProfilsDroits(B::DiplomeModif, 15, 21, "SBCreerTD1", "Créer des TD et options"),
    CaseProfilsDroits(B::DiplomeModif, 16, 22, "SBSupprimerTD1", "Supprimer des TD et options"),
    CaseProfilsDroits(B::DiplomeModif, 17, 23, "SBModifierTD1", "Modifier des TD et options"),
    CaseProfilsDroits(B::Diplome, 52, 10, "SBAutorisationDiplome1", "Consulter les décomptes horaires des promotions"),
    // Etudiants/Parents.
    LabelProfilsDroits(B::EleveModif, EtiquetteProfilsDroits, "LabelEtudiants", "Étudiants"),
    CaseProfilsDroits(B::EleveModif, 18, 24, "SBCreerEleve", "Créer des étudiants"),
    CaseProfilsDroits(B::EleveModif, 19, 25, "SBSupprimerEleve", "Supprimer des étudiants"),
    CaseProfilsDroits(B::EleveModif, 20, 26, "SBModifierEleve", "Modifier des étudiants"),
    LabelProfilsDroits(B::EleveModif, EtiquetteProfilsDroits, "LabelParents", "Parents"),
    CaseProfilsDroits(B::EleveModif, 38, 58, "SBCreerParent", "Créer des parents"),
    CaseProfilsDroits(B::EleveModif, 39, 59, "SBSupprimerParent", "Supprimer des parents"),
    CaseProfilsDroits(B::EleveModif, 40, 60, "SBModifierParent", "Modifier des parents"),
    // Salles.
    CaseProfilsDroits(B::SalleModif, 21, 27, "SBCreerSalle1", "Créer des salles"),
    CaseProfilsDroits(B::SalleModif, 22, 28, "SBSupprimerSalle1", "Supprimer des salles"),
    CaseProfilsDroits(B::SalleModif, 23, 29, "SBModifierSalle1", "Modifier des salles", true),
    CaseProfilsDroits(B::SalleModif, 53, 11, "SBAutorisationSalleModif1", "Consulter les décomptes horaires des salles"),
    LabelProfilsDroits(B::SalleModif, TitreProfilsDroits, "LabelGestionSallesSalle", TexteGestionSallesProfilsDroits),
    LabelProfilsDroits(B::SalleModif, ExplicationProfilsDroits, "LabelExplicationSalle", TexteExplicationProfilsDroits),
    CaseProfilsDroits(B::SalleModif, 5, 4, "SBGestionSalleModif1", "Gérer les salles pour les cours dont l'accès est limité", true),
    CaseProfilsDroits(B::SalleModif, 4, 3, "SBRechercheSalleModif1", "Rechercher des salles pour les cours existants"),
    CaseProfilsDroits(B::SalleModif, 3, 2, "SBReserversalleModif1", "Réserver des salles en créant des cours"),
    CaseProfilsDroits(B::SalleModif, 36, 56, "SBCreationDemandeReservation2", "Permettre les demandes de réservation pour les salles dont l'accès est limité", true),
    CaseProfilsDroits(B::SalleModif, 37, 57, "SBCreationDEmandeReservationSiSalleOccupe2", "Même si les salles sont occupées", false, true, 36),
    CaseProfilsDroits(B::Salle, 53, 11, "SBAutorisationSalle1", "Consulter les décomptes horaires des salles"),
    CaseProfilsDroits(B::Salle, 103, 36, "SBVisualisationReservationSalle", "Simuler une recherche et une réservation de salles"),
    // Cours.
    CaseProfilsDroits(B::CoursModif, 24, 30, "SBCreerCours1", "Créer des cours", true),
    CaseProfilsDroits(B::CoursModif, 25, 31, "SBSupprimerCours1", "Supprimer des cours", true),
    CaseProfilsDroits(B::CoursModif, 26, 32, "SBModifierCours1", "Modifier des cours (sauf les salles)", true),
    LabelProfilsDroits(B::CoursModif, TitreProfilsDroits, "LabelGestionSallesCours", TexteGestionSallesProfilsDroits),
    LabelProfilsDroits(B::CoursModif, ExplicationProfilsDroits, "LabelExplicationCours", TexteExplicationProfilsDroits),
    CaseProfilsDroits(B::CoursModif, 5, 4, "SBGestionSalleCoursModif1", "Gérer les salles pour les cours dont l'accès est limité", true),
    CaseProfilsDroits(B::CoursModif, 4, 3, "SBRechercheSalleCoursModif1", "Rechercher des salles pour les cours existants"),
    CaseProfilsDroits(B::CoursModif, 3, 2, "SBReserverSalleCoursModif1", "Réserver des salles en créant des cours"),
    CaseProfilsDroits(B::CoursModif, 36, 56, "SBCreationDemandeReservation", "Permettre les demandes de réservation pour les salles dont l'accès est limité", true),
    CaseProfilsDroits(B::CoursModif, 37, 57, "SBCreationDemandeReservationSiSalleOccupe", "Même si les salles sont occupées", false, true, 36),
    CaseProfilsDroits(B::Cours, 101, 7, "SBConsulterCours1", "Consulter les cours"),
    // Cursus/modules.
    CaseProfilsDroits(B::CursusModif, 30, 38, "SBCreerCursus1", "Créer des cursus/modules"),
    CaseProfilsDroits(B::CursusModif, 31, 39, "SBSupprimerCursus1", "Supprimer des cursus/modules"),
    CaseProfilsDroits(B::CursusModif, 32, 40, "SBModifierCursus1", "Modifier des cursus/modules"),
    // Calendriers.
    CaseProfilsDroits(B::Calendriers, 67, 47, "SBCreerCalendriers", "Créer des calendriers"),
    CaseProfilsDroits(B::Calendriers, 68, 49, "SBSupprimerCalendriers", "Supprimer des calendriers"),
    CaseProfilsDroits(B::Calendriers, 60, 48, "SBModifierCalendriers", "Modifier des calendriers"),
    // Groupes de travail.
    CaseProfilsDroits(B::AccesOnglets, 62, 51, "SBAutoriserAccesPlanning", "Accéder aux plannings", true),
    CaseProfilsDroits(B::AccesOnglets, 63, 52, "SBAutoriserAccesEtatsRecap", "Accéder aux états récapitulatifs"),
    CaseProfilsDroits(B::AccesOnglets, 61, 50, "SBAutoriserAccesAbsences", "Accéder aux absences", true),
    CaseProfilsDroits(B::AccesOnglets, 65, 54, "SBAutoriserAccesStage", "Accéder aux stages"),
    CaseProfilsDroits(B::AccesOnglets, 64, 53, "SBAutoriserAccesCourriersSMS", "Accéder aux courriers et SMS"),
}};

// The position of each entry must equal its Genre, since BoiteCategorie indexes by kind.
// Categories 4, 7 and 8 have an empty consultation caption, which removes them from the
// consultation list and leaves its seven rows. Their BoiteConsult is only what BoiteCategorie
// returns if asked for them on that list.
const std::array<TypeCategorieDroits, NombreCategoriesModif> CategoriesDroits{{
    {0, RsProfilsDroits("Categorie0", "Généralités"), RsProfilsDroits("CategorieConsult0", "Généralités"), B::GeneraliteModif, B::GeneraliteModif},
    {1, RsProfilsDroits("Categorie1", "Matières"), RsProfilsDroits("CategorieConsult1", "Matières"), B::MatiereModif, B::Matiere},
    {2, RsProfilsDroits("Categorie2", "Enseignants"), RsProfilsDroits("CategorieConsult2", "Enseignants"), B::ProfModif, B::Prof},
    {3, RsProfilsDroits("Categorie3", "Promotions/TD/Options"), RsProfilsDroits("CategorieConsult3", "Promotions"), B::DiplomeModif, B::Diplome},
    {4, RsProfilsDroits("Categorie4", "Etudiants/Parents"), RsProfilsDroits("CategorieConsult4", ""), B::EleveModif, B::GeneraliteModif},
    {5, RsProfilsDroits("Categorie5", "Salles"), RsProfilsDroits("CategorieConsult5", "Salles"), B::SalleModif, B::Salle},
    {6, RsProfilsDroits("Categorie6", "Cours"), RsProfilsDroits("CategorieConsult6", "Cours"), B::CoursModif, B::Cours},
    {7, RsProfilsDroits("Categorie7", "Cursus/modules"), RsProfilsDroits("CategorieConsult7", ""), B::CursusModif, B::GeneraliteModif},
    {8, RsProfilsDroits("Categorie8", "Calendriers"), RsProfilsDroits("CategorieConsult8", ""), B::Calendriers, B::GeneraliteModif},
    {9, RsProfilsDroits("Categorie9", "Groupes de travail"), RsProfilsDroits("CategorieConsult9", "Groupes de travail"), B::AccesOnglets, B::AccesOnglets},
}};

// Precondition: ABoite is one of the fifteen enumerators, as the value is used unchecked as the
// index.
const TypeDescriptionBoiteDroits& DescriptionBoite(TypeBoiteDroits ABoite) { return BoitesDroits[std::size_t(ABoite)]; }

// The suffix is read from ProfilsUtilisateurs_RS_Etoile rather than written literally, so it
// follows that text's catalogue entry.
QString LegendeElementDroits(const TypeElementDroits& AElement) {
  QString t = LireChaine(AElement.Legende);
  if (AElement.Etoile) t += LireChaine(ProfilsUtilisateurs_RS_Etoile);
  return t;
}

bool ProfilDeModification(TypeGenreAutorisation AGenre) { return AGenre == GA_Admin || AGenre == GA_Modif; }

// Any kind other than admin or modification, unknown values included, gives "CONSULT".
QString TexteGenreProfil(TypeGenreAutorisation AGenre) {
  switch (AGenre) {
    case GA_Admin: return QStringLiteral("ADMIN");
    case GA_Modif: return QStringLiteral("MODIF");
    default: return QStringLiteral("CONSULT");
  }
}

TypeEnsembleDroits MasqueDroitsProfil(TypeGenreAutorisation AGenre) {
  return ProfilDeModification(AGenre) ? MasqueDroitsAdminModif : MasqueDroitsAutres;
}

// The modification list takes all ten kinds in table order. The consultation list skips those with
// an empty consultation caption, giving 0, 1, 2, 3, 5, 6, 9 and ANombre = 7. Entries past ANombre
// stay 0, so only the first ANombre are meaningful.
std::array<uint8_t, NombreCategoriesModif> GenresCategories(bool AListeModif, int& ANombre) {
  std::array<uint8_t, NombreCategoriesModif> r{};
  ANombre = 0;
  for (const TypeCategorieDroits& c : CategoriesDroits)
    if (AListeModif || c.LibelleConsult.Texte[0] != '\0') r[std::size_t(ANombre++)] = c.Genre;
  return r;
}

// On the consultation list, kind 5 is row 5 and kind 9 is row 7. Kind 4, or kind 12, falls back to
// row 1.
int LigneCategorie(uint8_t AGenre, bool AListeModif) {
  int n = 0;
  const auto genres = GenresCategories(AListeModif, n);
  for (int i = 0; i < n; ++i)
    if (genres[std::size_t(i)] == AGenre) return i + 1;
  return 1;
}

// The inverse of LigneCategorie: on the consultation list, row 7 gives kind 9, while row 0 or row
// 8 gives 0.
uint8_t GenreCategorieDeLigne(int ALigne, bool AListeModif) {
  int n = 0;
  const auto genres = GenresCategories(AListeModif, n);
  return ALigne >= 1 && ALigne <= n ? genres[std::size_t(ALigne - 1)] : 0;
}

TypeBoiteDroits BoiteCategorie(uint8_t AGenre, bool AListeModif) {
  // A kind of 10 or more is taken as 0, so a bad remembered kind shows the Généralités box rather
  // than reading past the table.
  if (AGenre >= NombreCategoriesModif) AGenre = 0;
  const TypeCategorieDroits& c = CategoriesDroits[AGenre];
  return AListeModif ? c.BoiteModif : c.BoiteConsult;
}

namespace {

// The stored set in the current numbering, every other bit kept.
TypeEnsembleDroits DroitsCourantsProfilsDroits(const TypeEnsembleDroits& AStocke) {
  // A set already holding DroitVersion2 is returned unchanged. Otherwise "connus" is every right
  // any field yields, and "mis" is the rights of the fields this set fills. Dropping the former
  // and adding the latter re-derives each field-mapped right, while rights tied to no field pass
  // through untouched.
  if (AStocke.Contient(DroitVersion2)) return AStocke;
  TypeCochesDroits coches;
  DroitsEnCoches(AStocke, coches);
  TypeEnsembleDroits connus;
  TypeCochesDroits tous;
  for (int i = 0; i < TypeCochesDroits::NombreChamps; ++i) tous.Champ(i) = true;
  CochesEnDroits(tous, connus);
  TypeEnsembleDroits mis;
  CochesEnDroits(coches, mis);
  return (AStocke - connus) + mis;
}

}  // namespace

// Masks first, then goes through the check-box fields and back. Only rights that have a field
// survive, each as CochesEnDroits writes it.
TypeEnsembleDroits DroitsAffichesProfil(TypeGenreAutorisation AGenre, const TypeEnsembleDroits& AStocke) {
  TypeCochesDroits coches;
  DroitsEnCoches(AStocke * MasqueDroitsProfil(AGenre), coches);
  TypeEnsembleDroits r;
  CochesEnDroits(coches, r);
  return r;
}

// An administration profile is never modifiable. Any other profile can be changed by the
// supervisor, and by others only when ASansAffectation is true.
bool ProfilModifiable(TypeGenreAutorisation AGenre, bool AEstSuperviseur, bool ASansAffectation) {
  return AGenre != GA_Admin && (AEstSuperviseur || ASansAffectation);
}

// A box with a required right is enabled only while that right is shown. For example, with 100
// unchecked, boxes 102 and 51 of the Prof box are greyed even on a modifiable profile.
bool CaseDroitActive(const TypeElementDroits& AElement, bool AModifiable, const TypeEnsembleDroits& AAffiches) {
  return AModifiable && (AElement.Requis == 0 || AAffiches.Contient(AElement.Requis));
}

TypeResultatClicDroit ClicDroit(TypeGenreAutorisation AGenre, const TypeEnsembleDroits& AStocke, TypeDroit ADroit,
                                bool ANouvelEtat, bool ACase62Active) {
  TypeResultatClicDroit r;
  // Administration profiles are never changed: the default result writes nothing and does not
  // recheck the box.
  if (AGenre == GA_Admin) return r;
  TypeEnsembleDroits affiches = DroitsAffichesProfil(AGenre, AStocke);
  TypeEnsembleDroits changes;
  // Sets a right's shown state and records it in changes; only recorded rights are merged back at
  // the end.
  auto poser = [&](TypeDroit ADroitPose, bool AEtat) {
    if (AEtat) affiches.Ajouter(ADroitPose);
    else affiches.Retirer(ADroitPose);
    changes.Ajouter(ADroitPose);
  };
  if (DroitsGroupesDeTravail.Contient(ADroit)) {
    TypeEnsembleDroits autres = DroitsGroupesDeTravail;
    autres.Retirer(ADroit);
    // No other right of the group is shown, so the clicked state is not applied and the box is to
    // be checked again. For example, unchecking 61 on a profile showing only 61 changes nothing
    // and writes nothing.
    if ((affiches * autres).EstVide()) {
      r.RemettreCochee = true;
      // None of the five set: access to the plannings is given.
      if ((affiches * DroitsGroupesDeTravail).EstVide() && ACase62Active) poser(DroitAccesPlannings, true);
    } else {
      poser(ADroit, ANouvelEtat);
    }
  } else {
    poser(ADroit, ANouvelEtat);
    // Unchecking a right also clears the rights whose boxes require it, so no dependent right
    // stays stored under a greyed box.
    if (!ANouvelEtat) {
      if (ADroit == 1) { poser(27, false); poser(33, false); }
      if (ADroit == 100) { poser(102, false); poser(51, false); }
      if (ADroit == 36) poser(37, false);
    }
    // Right 41 carries right 66 along in both directions.
    if (ADroit == 41) poser(66, ANouvelEtat);
  }
  // Nothing was posed, as when the group's last right is unchecked, so there is nothing to write.
  if (changes.EstVide()) return r;
  // Starts from the stored set in the current numbering, drops every changed right, then adds back
  // those now shown. For example, unchecking 1 on a set holding 1, 27 and 33 removes all three,
  // and every other stored bit stays.
  r.Droits = (DroitsCourantsProfilsDroits(AStocke) - changes) + (affiches * changes);
  // Ecrire is false when the merged set equals AStocke as stored.
  r.Ecrire = !(r.Droits == AStocke);
  return r;
}

void DecouperTexteDeconnexion(const QString& ATexte, QString& ALegendeCase, QString& ALegendeLabel) {
  // The marker includes both blanks, so a "%d" not surrounded by spaces is no cut point.
  const QString marque = QStringLiteral(" %d ");
  const int i = ATexte.indexOf(marque);
  if (i < 0) {
    ALegendeCase = ATexte;
    ALegendeLabel.clear();
    return;
  }
  // The label starts at i + 3, the blank after "%d". With the default text, the box reads up to
  // "supérieure à" and the label is " mn.".
  ALegendeCase = ATexte.left(i);
  ALegendeLabel = ATexte.mid(i + 3);
}

bool SecondesDeconnexion(int32_t AMinutes, int32_t& ASecondes) {
  // Accepts 1 to 9999 minutes; out of range, ASecondes is left as it was. For example, 15 gives
  // 900, and 9999 gives 599940, which fits an int32_t.
  if (AMinutes < DelaiDeconnexionMinMinutes || AMinutes > DelaiDeconnexionMaxMinutes) return false;
  ASecondes = AMinutes * 60;
  return true;
}
