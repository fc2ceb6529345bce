// Registration of the user-base file and of the readers of its older versions: their resource strings.

#include "chaines_ressources.h"
#include "fichier_utilisateurs.h"
#include "lecteurs_versions_utilisateurs.h"

// Gives the string catalogue every resource string of the current user-base file and of the reader
// of its older versions, in two calls: first the plain texts, then the texts with a singular and a
// plural form chosen by a count.
void EnregistrerFichierUtilisateurs() {
  // Five texts of the current file come first, then all twelve plain texts of the older-version
  // reader, among them the summary and refusal texts that the counted texts fill.
  TCatalogueChaines::Declarer({&SFichierProfilsMauvaisProduit, &SGenerationImpossible_S, &SFichierIllisible, &SMarqueBaseTexte, &SMarqueBasePrise_S,
                               &SLectureProfilsServeur,
                               &SLectureUtilisateurs,
                               &SVersionProfilServeurInconnue,
                               &SVersionUtilisateursInconnue,
                               &SVersionGroupeInconnue,
                               &SLectureGroupes,
                               &SLectureAffectations,
                               &SAncienFichierTronque_SSS,
                               &SAncienFichierNombre_SD,
                               &SAncienFichierPertes_SSSSS,
                               &SAncienFichierCategorie,
                               &SAncienArticleRefuse_SDS});
  // All seven counted texts of the reader, the byte counts of a truncated list and the loss counts
  // of the summary alike.
  TCatalogueChaines::Declarer({&SAncienFichierAffectations_D, &SAncienFichierProfils_D, &SAncienFichierGroupes_D,
                               &SAncienFichierAutorisations_D, &SAncienFichierDoubles_D,
                               &SAncienFichierOctetsAttendus_D, &SAncienFichierOctetsRestants_D});
}
