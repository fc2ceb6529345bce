#pragma once
// File helpers. Apart from SameFile, whose opening failures raise EFOpenError, nothing here
// raises: failures answer false, 0, an invalid date or an empty text.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "objet.h"

#include <QDateTime>
#include <QString>

#include <cstdint>


class TFile : public TClasseNonInstanciable {
 public:
  // Deletes the file; a link (also one to a folder) is removed itself, never its target.
  static bool Delete(const QString& AChemin);
  // An existing file, links followed.
  static bool Exists(const QString& AChemin);
  // Same size and same bytes. A file that cannot be opened raises EFOpenError.
  static bool SameFile(const QString& AChemin1, const QString& AChemin2);
  // The local times of the first entry matching the path (its file name may be a mask); invalid
  // when none matches. A file system that does not record creation gives the last write.
  static QDateTime CreationTime(const QString& AChemin);
  static QDateTime LastWriteTime(const QString& AChemin);
  // The size of the first matching entry; 0 when none.
  static int64_t GetSize(const QString& AChemin);
  // Every \ / : * ? " < > | and every character of AAutres replaced by ARemplacement.
  static QString ReplaceIllegalChars(const QString& AChemin, QChar ARemplacement, const QString& AAutres = QString());
  // The absolute folder of the path + the name, as stored on disk, of the entry whose name equals
  // the path's file name without regard to case; "" when there is no file name or no such entry.
  static QString ExactFileCase(const QString& AChemin);
  // A bare file name made absolute against the current folder; a path with a folder unchanged.
  static QString ExpandName(const QString& AChemin);
  // Sets only the creation time of the file, where the file system allows it; nothing when the
  // file cannot be opened for writing.
  static void ModifierDateDeCreationDuFichier(const QString& ANomFichier, const QDateTime& ADate);
  // Creates, closes and deletes a file named by a new GUID in the folder: true when all worked.
  static bool DroitReelDEcrireDansRepertoire(const QString& ARepertoire);
  // Starts with "\\" (or "//").
  static bool EstCheminUNC(const QString& AChemin);
  // Creates a new, empty, private file with a unique name in the folder (the temporary folder when
  // empty): the first three characters of the prefix, a unique part, then the extension (".tmp"
  // when none is given). The file is created exclusively and left on disk, also when an extension
  // is given; "" on failure.
  static QString NomFichierTemporaire(const QString& ARepertoire, const QString& APrefixe,
                                      const QString& AExtension = QString());
};
