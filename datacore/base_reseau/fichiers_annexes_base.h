#pragma once
// The files around a base file. Beside its file (Dossier/Base.profils) a base owns the folder of
// its per-user parameter files, Dossier/Base/UTILISATEURS, whose files are named after two keys
// given by the caller ("01_0000002A.util"), and may have companion files of the same name with
// other extensions (Dossier/Base.cfg). Here: their names, their listing, their copy to the files
// of another base name.
//
// Paths use "/" between levels. File names are compared as this platform's file systems compare
// them (exactly), except where a base file is compared with a destination, where letter case is
// ignored as the base's own file names are; extensions compare ignoring the case of ASCII letters.

#include "chaines_ressources.h"
#include "resultat.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class IFichierNetBase;

ORB_CHAINE_RESSOURCE(SErreurCopieFichier_SS, "FichiersBase", "SErreurCopieFichier", "Erreur de copie du fichier %s en %s");
ORB_CHAINE_RESSOURCE(SCopieSousMemeFichier, "FichiersBase", "SCopieSousMemeFichier",
                     "Appel EnregistrerUneCopieSous avec même fichier que la base source");
ORB_CHAINE_RESSOURCE(SSuppressionAvantEcritureImpossible, "FichiersBase", "SSuppressionAvantEcritureImpossible",
                     "Impossible de supprimer les fichiers de meme nom avant écriture");
ORB_CHAINE_RESSOURCE(SChargementParametresUtilisateur, "FichiersBase", "SChargementParametresUtilisateur",
                     "Chargement des paramètres utilisateur");
ORB_CHAINE_RESSOURCE(SEnregistrementParametresUtilisateurs, "FichiersBase", "SEnregistrementParametresUtilisateurs",
                     "Enregistrement des paramètres utilisateurs");

// The user folder's name and the extensions of the per-user files.
inline const QString cRepertoireUtilisateurs = QStringLiteral("UTILISATEURS");
inline const QString cExtensionParametresUtilisateur = QStringLiteral("util");
inline const QString cExtensionParametresImport = QStringLiteral("imp");

// Dossier/Base.profils -> Dossier/Base: the folder of the file followed by its name without
// extension, leading and trailing blanks and control characters removed.
QString RepertoireBase(const QString& ANomFichierBase);
// Dossier/Base/UTILISATEURS.
QString RepertoireUtilisateursBase(const QString& ANomFichierBase);
// Creates the folder with its missing parents; the folder itself, when created here, is readable
// only by its owner (the per-user files it holds are private). False when it cannot be made.
bool CreerDossierPrive(const QString& ADossier);
// Dossier/Base/UTILISATEURS/KK_LLLLLLLL.ext: the first key in two capital hexadecimal digits, the
// second (unsigned) in eight.
QString NomFichierParametresBase(const QString& ANomFichierBase, uint8_t APremiereCle, uint32_t ASecondeCle,
                                 const QString& AExtension);

// The name of the file without folder and extension, and its extension with its dot ("" when none).
QString NomSansExtension(const QString& ANomFichier);
QString ExtensionDe(const QString& ANomFichier);
// Comparison of two texts ignoring the case of the ASCII letters only.
bool EgauxSansCasseAscii(const QString& A, const QString& B);
// Whether two paths name the same file ignoring letter case: the same file when both exist, else
// their absolute, cleaned forms compared without case.
bool MemeFichierSansCasse(const QString& A, const QString& B);

// The companion files of a base file and, with AAvecRepertoireUtilisateurs, every file of its user
// folder (companions first, full names). Companions are considered only with AExclusion or a non
// empty list: the files of the same folder and exactly the same name without extension; with
// AExclusion those whose extension ("." included) is not in the list are kept, without it those
// whose extension is. The file of AFichier (when given) is never kept.
QStringList ListerFichiersAnnexes(const QString& ANomFichier, const QStringList& AExtensions, IFichierNetBase* AFichier,
                                  bool AAvecRepertoireUtilisateurs, bool AExclusion);

// Copies the base file of AFichier (when given: emptied destination, then Copier with AModeCopie)
// and each existing file of AFichiers to the matching file of the destination base: a file under
// the source's base folder (Dossier/Base.ext, Dossier/Base/UTILISATEURS/x) goes under the
// destination's (Copie.ext, Copie/UTILISATEURS/x), its folders made as needed, an existing one
// replaced. The first failure stops the copy and becomes AErreur ("Erreur de copie du fichier %s
// en %s" for a companion; a file that does not lie under the source's base folder is not copied
// and is reported the same way). AErreur is cleared first.
void CopierFichiersBase(const QString& ASource, const QString& ADestination, TRef<IErreur>& AErreur,
                        int32_t AModeCopie, const QStringList& AFichiers, IFichierNetBase* AFichier);
