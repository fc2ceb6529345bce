#pragma once
// Paths, the program's folder, volumes and GUID creation: the helpers the rest of the system
// calls instead of the platform's functions. Paths are this platform's ("/" between levels; a path
// that starts with "/" carries its own root, as a drive or a UNC root does on Windows). Apart from
// the GUID factory, nothing here raises: failures answer false, 0 or an empty text.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "guid.h"
#include "objet.h"

#include <QString>

#include <cstdint>

class TPath : public TClasseNonInstanciable {
 public:
  // No folder: the file name; a file name with its own root: unchanged; else folder + "/" (only
  // when missing) + file name. With AEtendre the result is made absolute against the current folder.
  static QString Make(const QString& ARepertoire, const QString& ANomFichier, bool AEtendre = false);
  // An existing file (links followed) or folder.
  static bool Exists(const QString& AChemin);
  // Wildcard comparison: "*" in either text matches any run, "?" any one character. Both with a
  // folder part: their absolute forms are compared; otherwise their file names. A-Z are lower-cased.
  static bool Correspondent(const QString& AChemin1, const QString& AChemin2);
  // Every %NAME% of a defined environment variable replaced by its value (others are kept).
  static QString SubstituerVariablesDEnvironnement(const QString& AChemin);
  // The user's temporary folder with its trailing "/": $TMPDIR, or /tmp when it is unset or empty.
  static QString RepertoireTemporaire();
  // The short (8.3) form of an existing path, upper-cased: this platform's file systems have none,
  // so the answer is always "".
  static QString CheminCourt(const QString& AChemin);
};

// The program's folder, absolute, with its trailing "/"; worked out once.
QString RepertoireExecutable();
// The program's own file, absolute.
QString CheminExecutable();

class TVmPartition : public TClasseNonInstanciable {
 public:
  // The serial number of the volume holding the path when it is a fixed disk, else 0 (also for an
  // empty path).
  static uint32_t GetVolumeInformation(const QString& AChemin);
  // True unless the path lies on a fixed disk (removable, network, optical, memory and unknown
  // volumes are distant); false for an empty path.
  static bool EstDisqueDistant(const QString& AChemin);
};

ORB_CHAINE_RESSOURCE(SEchecCreationGUID, "VmFactoryGUID", "SEchecCreationGUID",
                     "Impossible de créer un identifiant unique (GUID).");
// The platform's COM error.
ORB_DECLARER_EXCEPTION(EOleSysError, Exception)

class TVmFactoryGUID : public TClasseNonInstanciable {
 public:
  // A new random GUID (version 4); EOleSysError when no random bytes can be had.
  static TGUID CreateTGUID();
  // Its registry text, in braces, 38 characters.
  static QString CreateGUID();
  // 32 upper-case hexadecimal digits, two per byte in memory order.
  static QString CreateGUIDHexa();
};
