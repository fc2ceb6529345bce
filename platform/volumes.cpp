/*
 * Answers drive questions about a path from the file system mounted under it. Each public function
 * first climbs to the nearest existing folder with DossierExistant, then asks QStorageInfo or
 * statvfs about that folder. TypeLecteurChemin pairs the mount's file system type name with
 * whether its block device is removable, read from sysfs, and hands both to
 * TypeLecteurPourSysteme. An empty path, or one with no existing ancestor, gives an empty root,
 * SansRacine or a zero serial.
 */
#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

#include <cstring>

namespace plateforme {

namespace {

// The nearest existing folder of a path (the path itself when it exists).
QString DossierExistant(const QString& AChemin) {
  // An empty path would otherwise resolve, through QDir, to the working directory.
  if (AChemin.isEmpty()) return QString();
  QString c = QDir::cleanPath(QDir(AChemin).absolutePath());
  // Climbs one parent at a time: for /home/u/neuf/a.txt where only /home/u exists, the loop ends
  // on /home/u.
  while (!QFileInfo::exists(c)) {
    const QString parent = QFileInfo(c).absolutePath();
    // The parent of the root is the root itself, so this ends the climb when not even the root
    // exists.
    if (parent == c) return QString();
    c = parent;
  }
  return c;
}

// Whether the block device behind a mount is removable (/sys/block/<disk>/removable).
bool DeviceAmovible(const QByteArray& ADevice) {
  // Only device nodes can be looked up in sysfs; a share such as server:/export or a tmpfs counts
  // as not removable.
  if (!ADevice.startsWith("/dev/")) return false;
  // Resolves links such as /dev/disk/by-label/X to the real node, e.g. sdb1, and keeps the given
  // name when that fails.
  QString nom = QFileInfo(QString::fromLocal8Bit(ADevice)).canonicalFilePath();
  if (nom.isEmpty()) nom = QString::fromLocal8Bit(ADevice);
  nom = QFileInfo(nom).fileName();
  // A partition lies under its disk: /sys/class/block/sdb1/.. is the disk's folder.
  const QString classe = QStringLiteral("/sys/class/block/") + nom;
  QString disque = QFileInfo(classe).canonicalFilePath();
  if (disque.isEmpty()) return false;
  // For sdb1 the resolved class folder holds a partition file, so its parent, the disk sdb, is the
  // one whose removable flag is read.
  if (QFileInfo::exists(disque + QStringLiteral("/partition"))) disque = QFileInfo(disque).absolutePath();
  QFile f(disque + QStringLiteral("/removable"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.readAll().trimmed() == "1";
}

}  // namespace

TypeLecteur TypeLecteurPourSysteme(const QByteArray& ATypeSysteme, bool AAmovible) {
  static const char* const distants[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
                                         "glusterfs", "lustre", "gpfs", "davfs", "fuse.sshfs", "fuse.rclone",
                                         "fuse.s3fs", "fuse.glusterfs", "fuse.cephfs", "fuse.davfs2"};
  static const char* const optiques[] = {"iso9660", "udf"};
  static const char* const memoires[] = {"tmpfs", "ramfs"};
  const QByteArray t = ATypeSysteme.toLower();
  if (t.isEmpty()) return TypeLecteur::Inconnu;
  // Names are checked before the removable flag, so a removable disk formatted udf counts as
  // Optique; only a name in none of the lists consults AAmovible.
  for (const char* d : distants)
    if (t == d) return TypeLecteur::Distant;
  for (const char* o : optiques)
    if (t == o) return TypeLecteur::Optique;
  for (const char* m : memoires)
    if (t == m) return TypeLecteur::MemoireVive;
  if (AAmovible) return TypeLecteur::Amovible;
  return TypeLecteur::Fixe;
}

QString RacineVolume(const QString& AChemin) {
  const QString dossier = DossierExistant(AChemin);
  if (dossier.isEmpty()) return QString();
  const QStorageInfo info(dossier);
  return info.isValid() ? info.rootPath() : QString();
}

TypeLecteur TypeLecteurChemin(const QString& AChemin) {
  const QString dossier = DossierExistant(AChemin);
  if (dossier.isEmpty()) return TypeLecteur::SansRacine;
  const QStorageInfo info(dossier);
  if (!info.isValid()) return TypeLecteur::SansRacine;
  return TypeLecteurPourSysteme(info.fileSystemType(), DeviceAmovible(info.device()));
}

uint32_t NumeroSerieVolume(const QString& AChemin) {
  const QString dossier = DossierExistant(AChemin);
  if (dossier.isEmpty()) return 0;
  struct statvfs s;
  std::memset(&s, 0, sizeof s);
  if (statvfs(QFile::encodeName(dossier).constData(), &s) != 0) return 0;
  // Folds the 64-bit id into 32 bits: 0x0000000100000002 gives 3.
  const uint64_t fsid = uint64_t(s.f_fsid);
  return uint32_t(fsid ^ (fsid >> 32));
}

}  // namespace plateforme
