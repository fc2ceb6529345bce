/*
 * Sends file writes, syncs, renames and folder creation through a table held in GAppels, which
 * holds the system calls unless another table was set. Folder syncing, the creation of missing
 * folder levels and the durable replacement of a file are built on that table.
 * RemplacerFichierDurable writes a fresh hidden file beside the target, syncs it, renames it over
 * the name and syncs the folder. When it fails before the rename, it removes that file and leaves
 * the target as it was. Write and sync failures there are kept in an atomic last-error value.
 */
#include "appels_fichier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
ssize_t EcrireSysteme(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  return ::pwrite(ADescripteur, ABuffer, ANombre, APosition);
}
int SynchroniserSysteme(int ADescripteur) {
  struct stat etat {};
  // When fstat fails, or the descriptor is not a regular file, it falls through to fsync.
  if (::fstat(ADescripteur, &etat) == 0 && S_ISREG(etat.st_mode)) return ::fdatasync(ADescripteur);
  return ::fsync(ADescripteur);
}
int RenommerSysteme(const char* ASource, const char* ADestination) { return ::rename(ASource, ADestination); }

const TAppelsSystemeFichier AppelsSysteme{&EcrireSysteme, &SynchroniserSysteme, &RenommerSysteme};
const TAppelsSystemeFichier* GAppels = &AppelsSysteme;
std::atomic<int> GDerniereErreurEcriture{0};

QString TexteErreur(int AErreur) { return QString::fromLocal8Bit(std::strerror(AErreur)); }
}  // namespace

const TAppelsSystemeFichier* DefinirAppelsSystemeFichier(const TAppelsSystemeFichier* AAppels) {
  const TAppelsSystemeFichier* ancien = GAppels;
  // A null table puts the system's own calls back, so GAppels is never null and its users
  // dereference it without a test.
  GAppels = AAppels ? AAppels : &AppelsSysteme;
  return ancien;
}

const TAppelsSystemeFichier& AppelsSystemeFichier() { return *GAppels; }

int DerniereErreurEcriture() { return GDerniereErreurEcriture.load(std::memory_order_relaxed); }
void NoterErreurEcriture(int AErreur) { GDerniereErreurEcriture.store(AErreur, std::memory_order_relaxed); }
void OublierErreurEcriture() { GDerniereErreurEcriture.store(0, std::memory_order_relaxed); }

bool SynchroniserDossierChemin(const QString& ADossier) {
  int d;
  do d = ::open(QFile::encodeName(ADossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (d < 0 && errno == EINTR);
  if (d < 0) return false;
  int r;
  do r = GAppels->Synchroniser(d);
  while (r != 0 && errno == EINTR);
  // Saved before close, which may change errno. EINVAL from the sync means the file system cannot
  // sync a folder, and that counts as done.
  const int erreur = errno;
  ::close(d);
  if (r == 0 || erreur == EINVAL) return true;
  errno = erreur;
  return false;
}

bool CreerDossiersSynchronises(const QString& AChemin, mode_t AMode) {
  QStringList manquants;
  // Walks up from the cleaned absolute path while a level neither exists nor is a dangling link,
  // putting each one in front, and stops at the root, whose parent is itself. Example: with /a
  // present and AChemin /a/b/c, manquants is [/a/b, /a/b/c], outermost first.
  for (QString p = QDir::cleanPath(QDir(AChemin).absolutePath()); !QFileInfo::exists(p) && !QFileInfo(p).isSymLink();) {
    manquants.prepend(p);
    const QString parent = QFileInfo(p).absolutePath();
    if (parent == p) break;
    p = parent;
  }
  for (const QString& dossier : manquants) {
    const QByteArray chemin = QFile::encodeName(dossier);
    const int r = GAppels->CreerDossier ? GAppels->CreerDossier(chemin.constData(), AMode)
                                        : ::mkdir(chemin.constData(), AMode);
    // A level that appeared in between (EEXIST) is accepted but not synced here, since r is not 0.
    if (r != 0 && errno != EEXIST) return false;
    // The new level survives a power cut only once its parent is synced; what goes in it, once it is.
    if (r == 0 && (!SynchroniserDossierChemin(dossier) || !SynchroniserDossierChemin(QFileInfo(dossier).absolutePath())))
      return false;
  }
  // Catches a path that already existed but is a file, or a link to something that is not a
  // folder.
  if (!QFileInfo(AChemin).isDir()) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

TResultatRemplacement RemplacerFichierDurable(const QString& AChemin, const QByteArray& AOctets, mode_t AMode,
                                              bool AGarderDroits, QString* AErreur) {
  // Sets the text and errno together; the result is Echec unless the caller asks for another.
  const auto echec = [AErreur](int AErrno, TResultatRemplacement AResultat = TResultatRemplacement::Echec) {
    if (AErreur) *AErreur = TexteErreur(AErrno);
    errno = AErrno;
    return AResultat;
  };
  const QFileInfo cible(AChemin);
  const QByteArray dossier = QFile::encodeName(cible.absolutePath());
  const QByteArray nom = QFile::encodeName(cible.absoluteFilePath());
  // The rights of the file replaced may carry over (an administrator may have given them). A name held by something else than a file (a folder, a link) is not replaced.
  mode_t mode = AMode;
  struct stat existant {};
  // lstat does not follow a link at the name, so a link is refused with ELOOP rather than replaced
  // through.
  if (::lstat(nom.constData(), &existant) == 0) {
    if (!S_ISREG(existant.st_mode)) return echec(S_ISDIR(existant.st_mode) ? EISDIR : ELOOP);
    // The mask keeps the permission bits, setuid, setgid and sticky included, and drops the file
    // type.
    if (AGarderDroits) mode = existant.st_mode & 07777;
  } else if (errno != ENOENT) {
    return echec(errno);
  }
  QByteArray temporaire;
  int d = -1;
  // Up to 16 random names, each opened with O_EXCL: a name already taken tries another, and any
  // other error stops at once. The file is made 0600 and gets its final rights only through the
  // fchmod below.
  for (int i = 0; i < 16 && d < 0; ++i) {
    temporaire = dossier + "/." + QFile::encodeName(cible.fileName()) + "." +
                 QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
    do d = ::open(temporaire.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    while (d < 0 && errno == EINTR);
    if (d < 0 && errno != EEXIST) return echec(errno);
  }
  if (d < 0) return echec(EEXIST);
  const auto abandonner = [&](int AErrno) {
    NoterErreurEcriture(AErrno);
    ::close(d);
    ::unlink(temporaire.constData());
    return echec(AErrno);
  };
  if (::fchmod(d, mode) != 0) return abandonner(errno);
  for (qsizetype ecrits = 0; ecrits < AOctets.size();) {
    // Writes at the offset already reached, so a short write resumes at the right place. A write
    // of 0 bytes is told as ENOSPC, so the loop cannot spin.
    const ssize_t r = GAppels->Ecrire(d, AOctets.constData() + ecrits, size_t(AOctets.size() - ecrits), off_t(ecrits));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return abandonner(r == 0 ? ENOSPC : errno);
    ecrits += r;
  }
  int r;
  do r = GAppels->Synchroniser(d);
  while (r != 0 && errno == EINTR);
  if (r != 0) return abandonner(errno);
  // A close that fails with EINTR is not treated as a failure.
  if (::close(d) != 0 && errno != EINTR) {
    const int erreur = errno;
    ::unlink(temporaire.constData());
    return echec(erreur);
  }
  if (GAppels->Renommer(temporaire.constData(), nom.constData()) != 0) {
    const int erreur = errno;
    // A rename may fail after it took effect (a dying disk, a network file system): the fresh file
    // is then gone from its own name and holds the name asked for. Told as a failure, the change
    // would come back at the next start.
    struct stat reste {};
    // When the fresh file is gone from its own name, the rename took effect, so it is not unlinked
    // and the result is NomNonDurable.
    if (::lstat(temporaire.constData(), &reste) != 0 && errno == ENOENT)
      return echec(erreur, TResultatRemplacement::NomNonDurable);
    ::unlink(temporaire.constData());
    return echec(erreur);
  }
  if (!SynchroniserDossierChemin(cible.absolutePath())) return echec(errno, TResultatRemplacement::NomNonDurable);
  if (AErreur) AErreur->clear();
  return TResultatRemplacement::Fait;
}
