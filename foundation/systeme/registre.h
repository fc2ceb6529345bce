#pragma once
// Registry access: two small wrappers over the registry (plateforme/registre_windows.h), neither of
// which raises. Each operation first clears the failure flag and text, and sets them when it fails;
// a failed read answers its default, a failed write or delete changes nothing, and nothing of it
// comes back later. A root file that is damaged or too large fails every operation on that root
// with the key's failure text and its own error number (1015, 223), and is left as it is.
//
// - TRegistre: a plain object over a key path (FPath) with string, integer and multi-string values
//   under the machine root (HKEY_LOCAL_MACHINE) and the user root (HKEY_CURRENT_USER), and the
//   two-root reads with their precedence.
// - VCLRegis::TRegistre: the component of the main window over the key path Racine, with string
//   and integer values.
//
// Strings hold at most 255 characters: a longer stored value fails to read; writing a longer one
// is refused (failure flag set, nothing written).

#include "chaines_ressources.h"
#include "objet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

// The registry view. On this platform there is one view: the argument is accepted and has no effect.
enum TypeRegistreAlternatif { RA_Defaut = 0, RA_Registre32 = 1, RA_Registre64 = 2 };

// The precedence of the two-root reads: the root read second wins.
enum TypeOrdreLectureClefs {
  OLC_MachineUser = 0,  // machine first, then user: the user value wins
  OLC_UserMachine = 1   // user first, then machine: the machine value wins
};

// Longest string value, in characters.
inline constexpr int TailleMaxChaineRegistre = 255;

ORB_CHAINE_RESSOURCE(SRacineRegistreRefusee, "VmRegistre", "SRacineRegistreRefusee",
                     "Fichier de registre \"%s\" refusé (%s) : ses valeurs sont ignorées (celles par défaut "
                     "s'appliquent, ports du serveur compris) jusqu'à ce qu'il soit réparé");
ORB_CHAINE_RESSOURCE(SRegistreLien, "VmRegistre", "SRegistreLien",
                     "c'est un lien symbolique, que d'autres utilisateurs pourraient faire pointer ailleurs");
ORB_CHAINE_RESSOURCE(SRegistrePasUnFichier, "VmRegistre", "SRegistrePasUnFichier",
                     "ce n'est pas un fichier ordinaire (tube nommé, dossier ou périphérique)");
ORB_CHAINE_RESSOURCE(SRegistreAutreProprietaire_S, "VmRegistre", "SRegistreAutreProprietaire_S",
                     "il appartient à l'utilisateur %s, ni ce compte ni root");
ORB_CHAINE_RESSOURCE(SRegistreModifiableParAutres, "VmRegistre", "SRegistreModifiableParAutres",
                     "d'autres utilisateurs que son propriétaire peuvent le modifier (droits %s)");
// A root whose path another user could steer: the level at fault, the path walked (as given or as
// its links resolve), and the owner or the folder's rights.
ORB_CHAINE_RESSOURCE(SRegistreCheminLien_SSS, "VmRegistre", "SRegistreCheminLien_SSS",
                     "%s, sur le chemin %s, est un lien symbolique de l'utilisateur %s, qui peut le faire pointer "
                     "ailleurs");
ORB_CHAINE_RESSOURCE(SRegistreCheminAutreProprietaire_SSS, "VmRegistre", "SRegistreCheminAutreProprietaire_SSS",
                     "%s, sur le chemin %s, appartient à l'utilisateur %s, qui peut le remplacer");
ORB_CHAINE_RESSOURCE(SRegistreCheminDossierModifiable_SSS, "VmRegistre", "SRegistreCheminDossierModifiable_SSS",
                     "%s est dans le dossier %s, où d'autres utilisateurs peuvent écrire (droits %s) et donc le "
                     "remplacer");
ORB_CHAINE_RESSOURCE(SRegistreVerrou_SS, "VmRegistre", "SRegistreVerrou_SS", "son fichier de verrou %s : %s");
// What mends a root file refused as one another user could steer, after its reason.
ORB_CHAINE_RESSOURCE(SRegistreRemede_SS, "VmRegistre", "SRegistreRemede_SS", "%s ; pour le reprendre : %s");
ORB_CHAINE_RESSOURCE(SRegistreRemedeChmod_S, "VmRegistre", "SRegistreRemedeChmod_S", "chmod go-w %s");
ORB_CHAINE_RESSOURCE(SRegistreRemedeChown_SS, "VmRegistre", "SRegistreRemedeChown_SS",
                     "vérifiez son contenu, puis chown %s %s");
ORB_CHAINE_RESSOURCE(SRegistreRemedeRemplacer_S, "VmRegistre", "SRegistreRemedeRemplacer_S",
                     "mettez à la place de %s un fichier ordinaire (le fichier lui-même pour un lien), ou retirez-le");
// What mends such a path; the last argument names the variable that places the root elsewhere.
ORB_CHAINE_RESSOURCE(SRegistreRemedeDossier_SSS, "VmRegistre", "SRegistreRemedeDossier_SSS",
                     "chmod go-w %s, ou chmod +t %s pour que chacun n'y renomme que ce qui est à lui, ou placez ce "
                     "registre dans un dossier hors de portée des autres utilisateurs avec %s");
ORB_CHAINE_RESSOURCE(SRegistreRemedeLienChemin_SS, "VmRegistre", "SRegistreRemedeLienChemin_SS",
                     "mettez à la place de %s le dossier lui-même ou un lien de root, ou placez ce registre dans un "
                     "dossier hors de portée des autres utilisateurs avec %s");
ORB_CHAINE_RESSOURCE(SRegistreRemedeAutreDossier_S, "VmRegistre", "SRegistreRemedeAutreDossier_S",
                     "placez ce registre dans un dossier hors de portée des autres utilisateurs avec %s");
ORB_CHAINE_RESSOURCE(SRegistreNonDurable, "VmRegistre", "SRegistreNonDurable",
                     "Le fichier de registre \"%s\" a été modifié, mais son dossier n'a pas pu être synchronisé "
                     "sur le disque (%s) : la modification est faite, mais une coupure de courant pourrait "
                     "encore ramener ses valeurs précédentes");
ORB_CHAINE_RESSOURCE(SEchecOuvertureCle, "VmRegistre", "SEchecOuvertureCle",
                     "Échec à l'ouverture de la clé de registre \"%s\". Erreur #%d");
ORB_CHAINE_RESSOURCE(SEchecLectureChaine, "VmRegistre", "SEchecLectureChaine",
                     "Impossible de lire la valeur chaîne de la clé \"%s\\%s\". Erreur #%d");
ORB_CHAINE_RESSOURCE(SEchecLectureEntier, "VmRegistre", "SEchecLectureEntier", "Key \"%s\" not found in path \"%s\"");
ORB_CHAINE_RESSOURCE(SEchecLectureMultiChaine, "VmRegistre", "SEchecLectureMultiChaine",
                     "Erreur en lisant la valeur (multi-chaînes) de la clé \"%s/%s\". Erreur #%d : %s");
ORB_CHAINE_RESSOURCE(SEchecCreationCle, "VmRegistre", "SEchecCreationCle",
                     "Échec de création de la clé de registre \"%s\". Erreur #%d");
ORB_CHAINE_RESSOURCE(SEchecEcritureValeur, "VmRegistre", "SEchecEcritureValeur",
                     "RegSetValueEx failed for path \"%s\" key \"%s\"");
// The system's texts for the error codes the registry answers.
ORB_CHAINE_RESSOURCE(SErreurSysteme0, "VmRegistre", "SErreurSysteme0", "L'opération a réussi.");
ORB_CHAINE_RESSOURCE(SErreurSysteme2, "VmRegistre", "SErreurSysteme2", "Le fichier spécifié est introuvable.");
ORB_CHAINE_RESSOURCE(SErreurSysteme5, "VmRegistre", "SErreurSysteme5", "Accès refusé.");
ORB_CHAINE_RESSOURCE(SErreurSysteme13, "VmRegistre", "SErreurSysteme13", "Les données ne sont pas valides.");
ORB_CHAINE_RESSOURCE(SErreurSysteme29, "VmRegistre", "SErreurSysteme29",
                     "Le fichier du registre n'a pas pu être écrit ; il est resté tel qu'il était.");
ORB_CHAINE_RESSOURCE(SErreurSysteme33, "VmRegistre", "SErreurSysteme33",
                     "Le fichier du registre est verrouillé par un autre processus.");
ORB_CHAINE_RESSOURCE(SErreurSysteme222, "VmRegistre", "SErreurSysteme222",
                     "Le fichier du registre pourrait avoir été fait ou modifié par un autre utilisateur : il n'est "
                     "ni lu ni modifié.");
ORB_CHAINE_RESSOURCE(SErreurSysteme223, "VmRegistre", "SErreurSysteme223",
                     "Le fichier du registre dépasse la taille autorisée : il n'est ni lu ni modifié.");
ORB_CHAINE_RESSOURCE(SErreurSysteme1015, "VmRegistre", "SErreurSysteme1015",
                     "Le fichier du registre est endommagé : il n'est ni lu ni modifié.");
ORB_CHAINE_RESSOURCE(SErreurSysteme234, "VmRegistre", "SErreurSysteme234", "Plus de données sont disponibles.");
ORB_CHAINE_RESSOURCE(SErreurSysteme1450, "VmRegistre", "SErreurSysteme1450",
                     "Ressources système insuffisantes pour terminer le service demandé.");
ORB_CHAINE_RESSOURCE(SErreurSystemeInconnue, "VmRegistre", "SErreurSystemeInconnue", "Erreur système %d.");

namespace plateforme {
enum class RacineRegistre;
}  // namespace plateforme

// The system's text for a registry error code.
QString TexteErreurRegistre(int ACode);
// Why the root's file (or its lock file) is refused as one another user could steer, with what
// mends it, as the journal says it; empty when it is not refused. The start says it among its
// notices: the values of that root (the server's ports among them) are the defaults meanwhile.
QString TexteRacineRegistreNonSure(plateforme::RacineRegistre ARacine);
// Whether that refusal went to standard error already, journalled before the journal wrote (the
// start's notice then says it in the window alone).
bool RacineRefuseeDiteSurSortieErreur(plateforme::RacineRegistre ARacine);
// From now on, a change of the registry whose folder could not be synced is journalled as one
// that a power cut may undo (called by the module's registration).
void InstallerAvisRegistre();

class TRegistre : public TObject {
 public:
  // The key path below the root used by the operations that take no path. Set directly.
  QString FPath;

  bool WasError() const { return FWasError; }
  const QString& ErrorMessage() const { return FErrorMessage; }

  // Reads of one root. The Path forms read under Path; the others under FPath.
  QString LireMachineClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  QString LireUserClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  QString LireMachineClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  QString LireUserClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  int32_t LireMachineClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  int32_t LireUserClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  // Fills Valeur (cleared first) with the strings of the value; left unchanged when unreadable.
  QStringList& LireMachineClefMultiStr(const QString& NomCle, QStringList& Valeur,
                                       TypeRegistreAlternatif aAlternate = RA_Defaut);
  QStringList& LireUserClefMultiStr(const QString& NomCle, QStringList& Valeur,
                                    TypeRegistreAlternatif aAlternate = RA_Defaut);

  // Writes of one root, creating the key.
  void EcrireMachineClef(const QString& Path, const QString& NomCle, const QString& Valeur,
                         TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireUserClef(const QString& Path, const QString& NomCle, const QString& Valeur,
                      TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireMachineClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireUserClefStr(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireMachineClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireUserClefInt(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireMachineClefMultiStr(const QString& NomCle, const QStringList& Valeur,
                                 TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireUserClefMultiStr(const QString& NomCle, const QStringList& Valeur,
                              TypeRegistreAlternatif aAlternate = RA_Defaut);

  // Deletes the subkey NomCle (with its own subkeys) of FPath, or of Path.
  void DetruireMachineClef(const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void DetruireUserClef(const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void DetruireMachineClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void DetruireUserClef(const QString& Path, const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);

  // Two-root reads: the root read second wins, then the first, then Valeur. An unknown Ordre
  // answers Valeur (and leaves the list).
  QString LireClefsStr(const QString& NomCle, const QString& Valeur, int Ordre);
  int32_t LireClefsInt(const QString& NomCle, int32_t Valeur, int Ordre);
  QStringList& LireClefsMultiStr(const QString& NomCle, QStringList& Valeur, int Ordre);
  // Two-root writes: the user root, then the machine root.
  void EcrireClefsStr(const QString& NomCle, const QString& Valeur);
  void EcrireClefsInt(const QString& NomCle, int32_t Valeur);
  void EcrireClefsMultiStr(const QString& NomCle, const QStringList& Valeur);
  // DetruireUserClef, then DetruireMachineClef.
  void DetruireClefs(const QString& NomCle);

 private:
  bool FWasError = false;
  QString FErrorMessage;
};

namespace VCLRegis {

// The main window's registry component, over the key path Racine.
class TRegistre : public TObject {
 public:
  const QString& Racine() const { return FRacine; }
  void SetRacine(const QString& ARacine) { FRacine = ARacine; }
  bool WasError() const { return FWasError; }
  const QString& ErrorMessage() const { return FErrorMessage; }

  QString LireChaineMachine(const QString& NomCle, const QString& Defaut, TypeRegistreAlternatif aAlternate = RA_Defaut);
  QString LireChaineUtilisateur(const QString& NomCle, const QString& Defaut,
                                TypeRegistreAlternatif aAlternate = RA_Defaut);
  int32_t LireEntierMachine(const QString& NomCle, int32_t Defaut, TypeRegistreAlternatif aAlternate = RA_Defaut);
  int32_t LireEntierUtilisateur(const QString& NomCle, int32_t Defaut, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireChaineMachine(const QString& NomCle, const QString& Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireChaineUtilisateur(const QString& NomCle, const QString& Valeur,
                               TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireEntierMachine(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void EcrireEntierUtilisateur(const QString& NomCle, int32_t Valeur, TypeRegistreAlternatif aAlternate = RA_Defaut);
  // Delete the value NomCle (a missing value is not reported).
  void SupprimerMachine(const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  void SupprimerUtilisateur(const QString& NomCle, TypeRegistreAlternatif aAlternate = RA_Defaut);
  // A string, an integer, or without either the value's deletion.
  struct TypeValeurComposant {
    QString Nom;
    std::variant<std::monostate, QString, int32_t> Valeur;
  };
  // The values under Racine in one change of each root's file (the user's, then the machine's):
  // a root takes all of them or none, never a part. True when at least one root took them all;
  // the failure flag and text tell the last root that did not.
  bool EcrireValeurs(const std::vector<TypeValeurComposant>& AValeurs);

  QString LireChaine(const QString& NomCle, const QString& Defaut, int Ordre);
  int32_t LireEntier(const QString& NomCle, int32_t Defaut, int Ordre);
  void EcrireChaine(const QString& NomCle, const QString& Valeur);
  void EcrireEntier(const QString& NomCle, int32_t Valeur);
  // Deletes the value from both roots (user first); the key stays.
  void SupprimerValeur(const QString& NomCle);

 private:
  QString FRacine;
  bool FWasError = false;
  QString FErrorMessage;
};

}  // namespace VCLRegis

// The component under a name of its own, for code that uses both wrappers.
using TRegistreComposant = VCLRegis::TRegistre;
