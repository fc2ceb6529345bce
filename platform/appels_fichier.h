#pragma once
// The system calls through which the program's files are written, synced and renamed, and the
// durable replacement of a whole file built on them.
//
// The calls go through a replaceable table, so that the tests can make them fail as a full disk or
// a dying disk would, or record them to rebuild what a power cut may leave. Every writer of a file
// that must survive a power cut uses them: the bases and their journals, the settings files, the
// registry stand-in's root files.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <sys/types.h>

// The calls through which the files write, sync and rename. Each answers as the system call does
// (-1 with errno set on failure).
struct TAppelsSystemeFichier {
  ssize_t (*Ecrire)(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition);
  // The system's: fdatasync for a file (its content and what reading it back needs, its size
  // included, without a write of the inode for its times alone, which costs a third more on a
  // commit that also changes the header's first page), fsync for a folder (its entries).
  int (*Synchroniser)(int ADescripteur);
  int (*Renommer)(const char* ASource, const char* ADestination);
  // mkdir; nil: the system's.
  int (*CreerDossier)(const char* AChemin, mode_t AMode) = nullptr;
};

// The table in use; nil puts the system's own calls back. Answers the former table.
const TAppelsSystemeFichier* DefinirAppelsSystemeFichier(const TAppelsSystemeFichier* AAppels);
const TAppelsSystemeFichier& AppelsSystemeFichier();

// Syncs the entries of the folder ADossier (a rename or a new entry in it then survives a power
// cut); a file system that cannot sync a folder counts as done. False with errno on failure.
bool SynchroniserDossierChemin(const QString& ADossier);
// Makes the missing levels of AChemin with AMode, each synced into its parent as it is made, so that
// a power cut never takes back a level that something was then put in. True when AChemin is a
// folder at the end; false with errno otherwise.
bool CreerDossiersSynchronises(const QString& AChemin, mode_t AMode);

// The reason (errno) of the last write or sync of a file that failed through these calls, 0 when
// none failed since it was forgotten: a full disk (ENOSPC) is then told as such.
int DerniereErreurEcriture();
void NoterErreurEcriture(int AErreur);
void OublierErreurEcriture();

// How a durable replacement ended.
enum class TResultatRemplacement {
  Fait,            // the new content is under the name, and the name survives a power cut
  Echec,           // nothing changed: the former file (or its absence) is still there
  NomNonDurable    // the new content took the name, but the folder could not be synced: a power
                   // cut may still bring back the former file
};

// Replaces the file AChemin by AOctets as a power cut allows it: the bytes are written whole to a
// fresh file beside it (every error seen), synced, given the name by one rename, and the folder is
// synced; until the rename the former file stays as it is. The new file takes AMode, or with
// AGarderDroits the permissions of the file it replaces when there is one. AErreur (when given)
// gets the system's reason of a failure (errno stays set to it).
TResultatRemplacement RemplacerFichierDurable(const QString& AChemin, const QByteArray& AOctets, mode_t AMode,
                                              bool AGarderDroits = true, QString* AErreur = nullptr);
