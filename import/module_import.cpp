/*
 * Registers the import library in one call, for the code that starts the program. It gives the
 * string catalogue the address of every resource string used by the report import, the user
 * import, the directory (LDAP) source and the text sources. It then sets the field locale mode.
 * The includes are here only to declare those strings.
 */
#include "module_import.h"

#include "champs_import_export.h"
#include "import_avec_rapport.h"
#include "import_utilisateurs.h"
#include "source_ldap.h"
#include "sources_texte.h"

void EnregistrerModuleImport() {
  // Each entry is the address of a resource string variable. The singular/plural pair DetailAutres
  // is listed as its two forms, Singulier and Pluriel, since each form is a string of its own.
  TCatalogueChaines::Declarer({
      &ImportAvecRapport_RS_ImportAucuneDonneeTraitee, &ImportAvecRapport_RS_ImportAutreDonneeTraitee,
      &ImportAvecRapport_RS_ImportAutresDonneesTraitees, &ImportAvecRapport_RS_ImportUneLigneIgnoree,
      &ImportAvecRapport_RS_ImportPlusieursLignesIgnorees, &ImportAvecRapport_RS_ImportUneLigneEnErreur,
      &ImportAvecRapport_RS_ImportPlusieursLignesEnErreurs, &ImportAvecRapport_RS_DetailLigne,
      &ImportAvecRapport_RS_DetailAutres.Singulier, &ImportAvecRapport_RS_DetailAutres.Pluriel, &ImportAvecRapport_RS_Enregistrement,
      &ImportAvecRapport_RS_LigneIllisible,
      &ImportAvecRapport_RS_ValeurRefusee, &ImportAvecRapport_RS_LigneIncomplete, &ImportAvecRapport_RS_LigneVide,
      &ImportAvecRapport_RS_LigneRefusee,
      &SupImportUtilisateurs_RS_LigneSansCle, &SupImportUtilisateurs_RS_LigneUtilisateurProtege,
      &SupImportUtilisateurs_RS_LigneNomAmbigu, &SupImportUtilisateurs_RS_LigneIntrouvable,
      &SupImportUtilisateurs_RS_LigneRefuseeBase, &SupImportUtilisateurs_RS_LigneLoginAutrePersonne, &SupImportUtilisateurs_RS_ValeurTropLongue,
      &SupImportUtilisateurs_RS_CaractereControle, &SupImportUtilisateurs_RS_DetailModification,
      &SupImportUtilisateurs_RS_ImportCommence, &SupImportUtilisateurs_RS_SansTemoin_SS, &SupImportUtilisateurs_RS_SourceSansNom,
      &SupImportUtilisateurs_RS_ImportCreationUnUtilisateur, &SupImportUtilisateurs_RS_ImportCreationPlusieursUtilisateurs,
      &SupImportUtilisateurs_RS_ImportModificationUnUtilisateur,
      &SupImportUtilisateurs_RS_ImportModificationPlusieursUtilisateurs,
      &SupImportUtilisateurs_RS_ErreurCreationUnUtilisateur, &SupImportUtilisateurs_RS_ErreurCreationPlusieursUtilisateurs,
      &SupImportUtilisateurs_RS_ErreurModificationUnUtilisateur,
      &SupImportUtilisateurs_RS_ErreurModificationPlusieursUtilisateurs,
      &SupImportBaseUtilisateurs_RS_LibTableUtilisateurs, &SupImportUtilisateurs_RS_LibIdLDAP,
      &SupImportUtilisateurs_RS_LibCivUser, &SupImportUtilisateurs_RS_LibNomUser, &SupImportUtilisateurs_RS_LibPrenomUser,
      &SupImportUtilisateurs_RS_LibIDCas, &SupImportUtilisateurs_RS_LibNewCas, &SupImportUtilisateurs_RS_LibLogin,
      &SupImportUtilisateurs_RS_LibPwd, &SupImportUtilisateurs_RS_LibMail, &SupImportUtilisateurs_RS_LibTel,
      &SupImportUtilisateurs_RS_LibMobile, &SourceImportTxt_RS_Ligne, &ImportLDAP_RS_ErrConnexionImpossible,
      &ImportLDAP_RS_ErrRechercheInterrompue, &ImportLDAP_RS_ResultatTronque, &ImportLDAP_RS_Entree,
      &ImportLDAP_RS_MotDePasseTropLong, &SupImportUtilisateurs_RS_LigneHomonyme, &SourceImportTxt_RS_GuillemetOuvert,
      &SourceImportTxt_RS_SuiteGuillemetOuvert, &SourceImportTxt_RS_TropDeColonnes,
      &SourceImport_RS_TropDeColonnesChoisies,
  });
  // This runs after the declaration, in the same call. The mode value is passed as it stands to
  // TChampImportExport.
  TChampImportExport::SetLocaleMode(1024);
}
