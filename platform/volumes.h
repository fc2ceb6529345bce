#pragma once
// Our stand-in for the drive functions: the "drive" of a path is the mount point of the file
// system that holds it, and its type is worked out from that file system as Windows would class it.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace plateforme {

// The drive types, with their Windows numbers.
enum class TypeLecteur : uint32_t {
  Inconnu = 0,      // DRIVE_UNKNOWN
  SansRacine = 1,   // DRIVE_NO_ROOT_DIR: nothing there
  Amovible = 2,     // DRIVE_REMOVABLE
  Fixe = 3,         // DRIVE_FIXED
  Distant = 4,      // DRIVE_REMOTE
  Optique = 5,      // DRIVE_CDROM
  MemoireVive = 6   // DRIVE_RAMDISK
};

// The class of a file system by its type name (as /proc/mounts gives it) and whether its block
// device is removable.
TypeLecteur TypeLecteurPourSysteme(const QByteArray& ATypeSysteme, bool AAmovible);

// The mount point holding the path (its nearest existing folder); empty when there is none.
QString RacineVolume(const QString& AChemin);
// The type of the drive holding the path.
TypeLecteur TypeLecteurChemin(const QString& AChemin);
// The 32-bit serial number of the file system holding the path; 0 when it cannot be known.
uint32_t NumeroSerieVolume(const QString& AChemin);

}  // namespace plateforme
