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
// Files and folders created here are readable by their owner only; every write replaces the file
// atomically. Operations answer a Windows error code (0 on success) and never raise.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace plateforme {

enum class RacineRegistre { Machine, Utilisateur };

// The value types used by the system, with their Windows numbers.
enum class TypeValeurRegistre : uint32_t { Chaine = 1 /*REG_SZ*/, Entier = 4 /*REG_DWORD*/, MultiChaine = 7 /*REG_MULTI_SZ*/ };

// The Windows error codes these operations answer.
inline constexpr int ERREUR_AUCUNE = 0;
inline constexpr int ERREUR_FICHIER_INTROUVABLE = 2;  // ERROR_FILE_NOT_FOUND: missing key or value
inline constexpr int ERREUR_ACCES_REFUSE = 5;         // ERROR_ACCESS_DENIED
inline constexpr int ERREUR_DONNEES_INVALIDES = 13;   // ERROR_INVALID_DATA: unreadable root file
inline constexpr int ERREUR_PLUS_DE_DONNEES = 234;    // ERROR_MORE_DATA: the buffer is too small
inline constexpr int ERREUR_TROP_GRAND = 1450;        // ERROR_NO_SYSTEM_RESOURCES: refused size

struct TypeValeurBrute {
  TypeValeurRegistre Type = TypeValeurRegistre::Chaine;
  // The bytes as the registry gives them: a string is its UTF-16LE units and a terminating NUL,
  // an integer its 4 little-endian bytes, a multi-string its UTF-16LE units (each string, a NUL,
  // and one more NUL at the end).
  QByteArray Octets;
};

// The folder and the file of a root.
QString DossierRacineRegistre(RacineRegistre ARacine);
QString FichierRacineRegistre(RacineRegistre ARacine);

// 0 when the key exists, else ERREUR_FICHIER_INTROUVABLE (or the error met reading the root).
int OuvrirCleRegistre(RacineRegistre ARacine, const QString& AChemin);
// Creates the key with its missing parents; 0 or the error.
int CreerCleRegistre(RacineRegistre ARacine, const QString& AChemin);
// Reads a value of an existing key.
int LireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeValeurBrute& AValeur);
// Writes a value, creating the key; the bytes are those of TypeValeurBrute (a string's final NUL
// may be left out).
int EcrireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                         const TypeValeurBrute& AValeur);
// Removes one value; the key stays.
int SupprimerValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom);
// Removes a key with its values and subkeys.
int SupprimerCleRegistre(RacineRegistre ARacine, const QString& AChemin);

}  // namespace plateforme
