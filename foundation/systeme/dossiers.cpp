/*
 * Folder operations over QDir and QFileInfo. Every listing goes through Entrees, which applies the
 * mask unless it means everything, sorts by name, includes hidden and system entries and can drop
 * dot-named real folders. The recursive operations (copy, delete, count, read-only) call
 * themselves on each real sub-folder and treat a symbolic link as an entry in its own right, never
 * descending into it. File deletion and name cleaning are handed to TFile.
 */
#include "dossiers.h"

#include "chemins.h"
#include "fichiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool EstMasqueTout(const QString& AMasque) {
  // Empty, "*" and "*.*" all mean no filter: given to QDir as a name filter, "*.*" would miss
  // every name without a dot.
  return AMasque.isEmpty() || AMasque == QStringLiteral("*") || AMasque == QStringLiteral("*.*");
}

// The entries of folder + mask, "." and ".." excepted, links not followed; with ASansDossiersPoint
// the folders whose name begins with "." are left out as well.
QFileInfoList Entrees(const QString& ADossier, const QString& AMasque, bool ASansDossiersPoint) {
  QDir dossier(ADossier);
  // The name filter applies to folders as well, so a mask such as "*.txt" also hides sub-folders
  // not matching it.
  if (!EstMasqueTout(AMasque)) dossier.setNameFilters({AMasque});
  QFileInfoList r =
      dossier.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  if (ASansDossiersPoint)
    r.removeIf([](const QFileInfo& i) { return i.isDir() && !i.isSymLink() && i.fileName().startsWith(u'.'); });
  return r;
}

// A real folder, not a link to one.
bool EstVraiDossier(const QFileInfo& AInfo) { return AInfo.isDir() && !AInfo.isSymLink(); }

}  // namespace

bool TDirectory::CreateDirectory(const QString& AChemin) {
  if (AChemin.isEmpty()) return false;
  // The result of mkpath is not used; checking Exists afterwards makes an already existing folder
  // a success, and a file at that path a failure.
  QDir().mkpath(AChemin);
  return Exists(AChemin);
}

void TDirectory::CopyDirectory(const QString& ASource, const QString& ADestination, IProgression* AProgression,
                               bool ACopierDossiersVides) {
  // Without ACopierDossiersVides, the destination is created only before its first file or link,
  // so an empty source folder leaves nothing behind.
  if (ACopierDossiersVides) CreateDirectory(ADestination);
  for (const QFileInfo& e : Entrees(ASource, QStringLiteral("*.*"), true)) {
    const QString cible = TPath::Make(ADestination, e.fileName());
    if (e.isSymLink()) {
      // A link is copied as a link, never followed.
      CreateDirectory(ADestination);
      // exists() follows links and isSymLink() catches a dangling one, so neither a file nor a
      // link already at the target is replaced.
      if (!QFileInfo(cible).exists() && !QFileInfo(cible).isSymLink()) QFile::link(e.symLinkTarget(), cible);
      // A link to a file counts as a progress step; a link to a folder does not.
      if (!e.isDir() && AProgression) AProgression->Incrementer(1);
    } else if (e.isDir()) {
      // The recursion creates the sub-folder itself, under the same ACopierDossiersVides rule.
      CopyDirectory(e.filePath(), cible, AProgression, ACopierDossiersVides);
    } else {
      CreateDirectory(ADestination);
      if (!QFileInfo(cible).exists() && !QFileInfo(cible).isSymLink()) QFile::copy(e.filePath(), cible);
      if (AProgression) AProgression->Incrementer(1);
    }
  }
}

bool TDirectory::DeleteContent(const QString& AChemin, const QString& AMasque) {
  for (const QFileInfo& e : Entrees(AChemin, AMasque, false)) {
    // A link to a folder is not a real folder, so TFile::Delete removes the link and leaves its
    // target alone.
    const bool ok = EstVraiDossier(e) ? Delete(e.filePath(), true) : TFile::Delete(e.filePath());
    // Entries deleted before the failing one stay deleted.
    if (!ok) return false;
  }
  return true;
}

bool TDirectory::Delete(const QString& AChemin, bool ARecursif) {
  if (AChemin.isEmpty()) return false;
  const QFileInfo info(AChemin);
  // A link is removed before any recursion, so the contents of its target are never touched.
  if (info.isSymLink()) return QFile::remove(AChemin);
  if (ARecursif && !DeleteContent(AChemin, QStringLiteral("*.*"))) return false;
  // rmdir only removes an empty folder, so without ARecursif a folder with entries is kept and
  // false comes back.
  return QDir().rmdir(AChemin);
}

bool TDirectory::Exists(const QString& AChemin) { return !AChemin.isEmpty() && QFileInfo(AChemin).isDir(); }

QStringList TDirectory::GetDirectories(const QString& AChemin) {
  QStringList r;
  for (const QFileInfo& e : Entrees(AChemin, QStringLiteral("*.*"), true))
    if (e.isDir()) r << e.fileName();
  return r;
}

QStringList TDirectory::GetFiles(const QString& AChemin, const QString& AMasque, bool AFichiersSeulement) {
  QStringList r;
  for (const QFileInfo& e : Entrees(AChemin, AMasque, true))
    if (!e.isDir() || !AFichiersSeulement) r << e.fileName();
  return r;
}

int TDirectory::FilesCount(const QString& AChemin) {
  int n = 0;
  for (const QFileInfo& e : Entrees(AChemin, QStringLiteral("*.*"), true))
    if (!e.isDir()) ++n;
  return n;
}

int TDirectory::AllFilesCount(const QString& ARepertoire, const QString& AMasque, bool AAvecSousRepertoires) {
  int n = 0;
  for (const QFileInfo& e : Entrees(ARepertoire, AMasque, true)) {
    if (!e.isDir()) ++n;
    else if (AAvecSousRepertoires && !e.isSymLink()) n += AllFilesCount(e.filePath(), AMasque, true);
  }
  return n;
}

QString TDirectory::SpecialFolder(int AIdentifiant, void*) {
  auto standard = [](QStandardPaths::StandardLocation AEmplacement) {
    return QStandardPaths::writableLocation(AEmplacement);
  };
  switch (AIdentifiant) {
    case CSIDL_DESKTOPDIRECTORY: return standard(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL: return standard(QStandardPaths::DocumentsLocation);
    case CSIDL_APPDATA: return standard(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA: return standard(QStandardPaths::GenericDataLocation);
    case CSIDL_COMMON_APPDATA: {
      const QString d = qEnvironmentVariable("ORB_DONNEES_COMMUNES");
      // A relative value is made absolute against the current folder and cleaned, so "data/../x"
      // becomes the current folder + "/x".
      return d.isEmpty() ? QStringLiteral("/var/lib") : QDir::cleanPath(QDir(d).absolutePath());
    }
    case CSIDL_PROGRAM_FILES: return QStringLiteral("/opt");
    case CSIDL_PROFILE: return QDir::homePath();
    // Unknown numbers answer ""; the window argument is not used.
    default: return QString();
  }
}

QString TDirectory::DeleteDirectoryUnauthorizedChar(const QString& ANom) {
  return TFile::ReplaceIllegalChars(ANom, u'_');
}

bool TDirectory::SetReadOnly(const QString& AChemin, bool ALectureSeule, const QString& AMasque) {
  constexpr QFile::Permissions Ecriture = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
  for (const QFileInfo& e : Entrees(AChemin, AMasque, false)) {
    if (e.isSymLink() || e.isDir()) continue;
    const QFile::Permissions p = e.permissions();
    // Read-only clears every write bit, but clearing it gives write back to the owner only: 0664
    // becomes 0444, then 0644.
    const QFile::Permissions n = ALectureSeule ? (p & ~Ecriture) : (p | QFile::WriteOwner | QFile::WriteUser);
    // Unchanged permissions are not written, so a file already in the wanted state cannot fail.
    if (n != p && !QFile::setPermissions(e.filePath(), n)) return false;
  }
  // A second, unfiltered pass reaches every real sub-folder, dot-named ones too, whatever the
  // mask.
  for (const QFileInfo& e : Entrees(AChemin, QStringLiteral("*.*"), false))
    if (EstVraiDossier(e) && !SetReadOnly(e.filePath(), ALectureSeule, AMasque)) return false;
  return true;
}
