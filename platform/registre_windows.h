#pragma once
// Our stand-in for the Windows registry: two roots, the machine's and the user's, each one INI file
// read and written through QSettings. Keys keep their Windows paths ("Software\Velmora\...",
// "\" between levels) and are found without regard to case, as on Windows. Each value keeps its
// type (string, 32-bit integer, multi-string), and a read answers the value's raw bytes as the
// registry functions do, so callers see a type mismatch exactly where Windows shows one.
//
// Where the roots live:
//   machine: $ORB_REGISTRE_MACHINE, or /etc/velmora, file "HKEY_LOCAL_MACHINE.ini";
//   user:    $ORB_REGISTRE_UTILISATEUR, or $XDG_CONFIG_HOME/velmora (~/.config/velmora), file
//            "HKEY_CURRENT_USER.ini".
// Files and folders created here are readable by their owner only. Operations answer a Windows
// error code (0 on success) and never raise.
//
// Each operation reads and parses its root file once, and a change writes it once: the file is
// read whole (at most TailleMaxFichierRegistre bytes), changed in memory, then replaced atomically
// under the lock file "<file>.lock" (the one QSettings takes, so both may share a file). Nothing is
// kept between operations: a write that fails leaves the file as it was and nothing of it behind.
// A file larger than the limit is refused unread (ERREUR_FICHIER_TROP_GRAND); a file that is not
// a well-formed INI file (invalid UTF-8, a line that is neither a section, a key=value pair nor a
// comment, an unclosed quote, keys nested deeper than the registry allows) is refused whole
// (ERREUR_REGISTRE_ENDOMMAGE): no read answers from it and no write touches it, until someone
// repairs or removes it. So is, unopened, a root file or lock file that another local user could
// have made or may change (ERREUR_FICHIER_NON_SUR): a link, something else than a plain file (a
// named pipe would hold the reader forever), a file of another owner than this account or root, a
// file its group or others may write to; and so is a root whose path another local user could
// steer: a folder or link of theirs on it, or a level of it (the file, its folder or one above) in
// a folder others may write into without the sticky bit, as given or as its links resolve (see
// chemins_surs.h). RefusFichierRacineRegistre says which. A missing folder is not made there.
//
// A change is done once its file took the name. When only the sync of the folder failed after
// that (a power cut may still bring the former file back), the change stands and answers 0, as a
// clean restart shows it; the notice given to DefinirAvisRegistreNonDurable says so.

#include "chemins_surs.h"

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace plateforme {

enum class RacineRegistre { Machine, Utilisateur };

// The value types used by the system, with their Windows numbers.
enum class TypeValeurRegistre : uint32_t {
  Chaine = 1 /*REG_SZ*/,
  Binaire = 3 /*REG_BINARY*/,
  Entier = 4 /*REG_DWORD*/,
  MultiChaine = 7 /*REG_MULTI_SZ*/
};

// The Windows error codes these operations answer.
inline constexpr int ERREUR_AUCUNE = 0;
inline constexpr int ERREUR_FICHIER_INTROUVABLE = 2;  // ERROR_FILE_NOT_FOUND: missing key or value
inline constexpr int ERREUR_ACCES_REFUSE = 5;         // ERROR_ACCESS_DENIED
inline constexpr int ERREUR_DONNEES_INVALIDES = 13;   // ERROR_INVALID_DATA: a value of the wrong form
inline constexpr int ERREUR_ECRITURE = 29;            // ERROR_WRITE_FAULT: the file could not be replaced
inline constexpr int ERREUR_VERROU = 33;              // ERROR_LOCK_VIOLATION: the file stays locked
inline constexpr int ERREUR_FICHIER_NON_SUR = 222;    // ERROR_BAD_FILE_TYPE: root file another user may steer
inline constexpr int ERREUR_FICHIER_TROP_GRAND = 223; // ERROR_FILE_TOO_LARGE: root file over the limit
inline constexpr int ERREUR_PLUS_DE_DONNEES = 234;    // ERROR_MORE_DATA: the buffer is too small
inline constexpr int ERREUR_REGISTRE_ENDOMMAGE = 1015;  // ERROR_REGISTRY_CORRUPT: unreadable root file
inline constexpr int ERREUR_TROP_GRAND = 1450;        // ERROR_NO_SYSTEM_RESOURCES: refused size

// The largest root file read or written. The system keeps a few dozen short values there.
inline constexpr qint64 TailleMaxFichierRegistre = 4 * 1024 * 1024;
// The deepest key, in levels, as on Windows.
inline constexpr int ProfondeurMaxCleRegistre = 512;
// The most keys a root file may hold (every level of every key counts once).
inline constexpr qsizetype NombreMaxNoeudsRegistre = 65536;

// Where a failed operation stopped: at its key (opening or creating it, and everything about the
// root file itself), or at the value (querying, setting or deleting it).
enum class EtapeRegistre { Cle, Valeur };

struct TypeValeurBrute {
  TypeValeurRegistre Type = TypeValeurRegistre::Chaine;
  // The bytes as the registry gives them: a string is its UTF-16LE units and a terminating NUL,
  // an integer its 4 little-endian bytes, a binary value its bytes as they are, a multi-string its UTF-16LE units (each string, a NUL,
  // and one more NUL at the end).
  QByteArray Octets;
};

// The folder and the file of a root.
QString DossierRacineRegistre(RacineRegistre ARacine);
QString FichierRacineRegistre(RacineRegistre ARacine);

// Why a root's file (or its lock file) is not used.
enum class RaisonRefusFichierRegistre { Aucune, Lien, PasUnFichier, AutreProprietaire, ModifiableParAutres, Chemin };
struct TypeRefusFichierRegistre {
  RaisonRefusFichierRegistre Raison = RaisonRefusFichierRegistre::Aucune;
  QString Fichier;         // the file refused: the root's, or its lock file
  qint64 Proprietaire = -1;
  uint Droits = 0;         // its type and permission bits (st_mode)
  TypeRefusChemin Chemin;  // Chemin: the level of the root file's path another user could replace
};
// The refusal the root's files get as they stand (Aucune: none, or none there).
TypeRefusFichierRegistre RefusFichierRacineRegistre(RacineRegistre ARacine);

// Told of every change whose file took its name while the folder could not be synced: the change
// stands, but a power cut may still bring back the former file. AErreur is the system's (errno).
// Nil: nobody is told.
using TypeAvisRegistreNonDurable = void (*)(RacineRegistre ARacine, const QString& AFichier, int AErreur);
void DefinirAvisRegistreNonDurable(TypeAvisRegistreNonDurable AAvis);

// 0 when the key exists, else ERREUR_FICHIER_INTROUVABLE (or the error met reading the root).
int OuvrirCleRegistre(RacineRegistre ARacine, const QString& AChemin);
// The names of the direct subkeys of an existing key, in the stored order; 0 or the error.
int ListerSousClesRegistre(RacineRegistre ARacine, const QString& AChemin, QStringList& ANoms);
// Creates the key with its missing parents; 0 or the error.
int CreerCleRegistre(RacineRegistre ARacine, const QString& AChemin);
// The operations below tell through AEtape, when given, where a failure stopped.
// The text a change would write for a root file holding AOctets: 0 and the text, or the error
// that refuses the file (ATexte empty). Reading that text again gives the same keys and values.
int TexteRacineRelue(const QByteArray& AOctets, QByteArray& ATexte);
// Reads a value of an existing key.
int LireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeValeurBrute& AValeur,
                       EtapeRegistre* AEtape = nullptr);
// Writes a value, creating the key; the bytes are those of TypeValeurBrute (a string's final NUL
// may be left out). A file that would grow past the limit is not written (ERREUR_FICHIER_TROP_GRAND).
int EcrireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                         const TypeValeurBrute& AValeur, EtapeRegistre* AEtape = nullptr);
// One value of a change of several: written, or without Valeur removed (a missing value is then
// no error).
struct TypeEcritureRegistre {
  QString Nom;
  std::optional<TypeValeurBrute> Valeur;
};
// Writes and removes values of one key in one change, creating the key: all of them, or on a
// failure none (the file is replaced once).
int EcrireValeursRegistre(RacineRegistre ARacine, const QString& AChemin, const std::vector<TypeEcritureRegistre>& AValeurs,
                          EtapeRegistre* AEtape = nullptr);
// Removes one value of an existing key; the key stays.
int SupprimerValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                            EtapeRegistre* AEtape = nullptr);
// Removes the subkey ANom (a path below AChemin) with its values and subkeys; AChemin must exist.
// A root is never removed (ERREUR_ACCES_REFUSE).
int SupprimerCleRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                         EtapeRegistre* AEtape = nullptr);

}  // namespace plateforme
