#pragma once
// Folder helpers. Listings take a folder and a mask ("*" or "*.*" for every entry; otherwise the
// usual wildcards, "*" and "?", with the file system's case rule). DeleteContent and SetReadOnly
// see every entry; the other operations skip the folders whose name begins with ".". No recursive
// operation follows a symbolic link: a link is deleted or copied as a link.

#include "objet.h"
#include "progression.h"

#include <QString>
#include <QStringList>

class TDirectory : public TClasseNonInstanciable {
 public:
  // False for an empty path; otherwise creates the folder with its missing parents and answers
  // whether it exists afterwards.
  static bool CreateDirectory(const QString& AChemin);
  // Copies every entry of the source into the destination, never overwriting a file there; each
  // file copied advances AProgression by one step; sub-folders are copied recursively, and a
  // destination folder is created before anything is in it only with ACopierDossiersVides.
  static void CopyDirectory(const QString& ASource, const QString& ADestination, IProgression* AProgression,
                            bool ACopierDossiersVides);
  // Deletes every matching entry (folders recursively); false at the first entry that cannot be
  // deleted, true otherwise (also when nothing matches).
  static bool DeleteContent(const QString& AChemin, const QString& AMasque);
  // With ARecursif, DeleteContent(path, "*.*") first; then removes the folder (a link to a folder
  // is removed itself). True only when all of that worked.
  static bool Delete(const QString& AChemin, bool ARecursif);
  // An existing folder, links followed.
  static bool Exists(const QString& AChemin);
  // The names of the sub-folders.
  static QStringList GetDirectories(const QString& AChemin);
  // The names of the matching files, and of the matching folders unless AFichiersSeulement.
  static QStringList GetFiles(const QString& AChemin, const QString& AMasque, bool AFichiersSeulement = true);
  // The number of files directly in the folder.
  static int FilesCount(const QString& AChemin);
  // The number of matching entries that are not folders; with sub-folders, also those of every
  // matching sub-folder, recursively.
  static int AllFilesCount(const QString& ARepertoire, const QString& AMasque, bool AAvecSousRepertoires);
  // The folder behind a shell special-folder number (CSIDL_*, below); "" when there is none here.
  static QString SpecialFolder(int AIdentifiant, void* AFenetre = nullptr);
  // Each \ / : * ? " < > | becomes "_".
  static QString DeleteDirectoryUnauthorizedChar(const QString& ANom);
  // Sets or clears the read-only state (the write permissions) of every matching file, recursing
  // into every sub-folder; false at the first failure. Links are left alone.
  static bool SetReadOnly(const QString& AChemin, bool ALectureSeule, const QString& AMasque);
};

// The special folders known here, with the shell's numbers.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;  // the user's desktop
inline constexpr int CSIDL_PERSONAL = 0x0005;          // the user's documents
inline constexpr int CSIDL_APPDATA = 0x001A;           // the user's settings ($XDG_CONFIG_HOME)
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;     // the user's data ($XDG_DATA_HOME)
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;    // the machine's data ($ORB_DONNEES_COMMUNES or /var/lib)
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;     // the programs' folder (/opt)
inline constexpr int CSIDL_PROFILE = 0x0028;           // the user's home folder
