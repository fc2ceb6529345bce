/*
 * Starts and ends work sessions and judges whether the drive under a path can take a write. A
 * session changes FCommencee only on a real change and then fires TSessionDeTravailChangeEvent
 * through its events manager. For disks, a path is first reduced to its drive by LecteurDe. The
 * drive is then probed, by the replaceable probe when one is installed, otherwise by
 * SonderLecteur. StatutDepuisSonde turns the probe into a status, which decides readiness, and
 * ErreurDeSonde turns it into an errno, which gives the message. The installed probe is one
 * function-local static shared by every TDisqueInfos.
 */
#include "session_travail.h"

#include "format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/statvfs.h>

// --- Work session ---------------------------------------------------------------------------------

TNetSessionDeTravail::TNetSessionDeTravail(TMulticastEventsManager* AGestionnaireEvenements, IControleBase* AControleBase)
    : TObjetInterfacable(true), FGestionnaireEvenements(AGestionnaireEvenements), FControleBase(AControleBase) {}

void TNetSessionDeTravail::Commencer() {
  // A second Commencer fires nothing. While EstActivable answers false, as this class does, the
  // session never starts.
  if (FCommencee || !EstActivable()) return;
  FCommencee = true;
  Signaler();
}

void TNetSessionDeTravail::Terminer() {
  // Ending a session that is not started is silent, so Terminer twice signals only once.
  if (!FCommencee) return;
  FCommencee = false;
  Signaler();
}

void TNetSessionDeTravail::Signaler() {
  // With no events manager (allowed), the state still changes but nobody is told.
  if (!FGestionnaireEvenements) return;
  // The handlers may take and drop references on the session: keep it alive meanwhile.
  TRef<ISessionDeTravail> session(static_cast<ISessionDeTravail*>(this));
  FGestionnaireEvenements->Event<TSessionDeTravailChangeEvent>().Invoke(session.get());
}

// --- Disk readiness -------------------------------------------------------------------------------

namespace {

TDisqueInfos::TypeFonctionSonde& SondeCourante() {
  // The static is built on first use. While it is empty, GetStatutDisque falls back to
  // SonderLecteur.
  static TDisqueInfos::TypeFonctionSonde sonde;
  return sonde;
}

}  // namespace

TDisqueInfos::TDisqueInfos(const QString& ALecteurOuChemin) : FStrLecteur(LecteurDe(ALecteurOuChemin)) {}

EDiskStatus TDisqueInfos::GetStatutDisque(QString* AMessage) const { return GetStatutDisque(FStrLecteur, AMessage, true); }

plateforme::TypeLecteur TDisqueInfos::GetTypeDisque() const { return GetTypeDisque(FStrLecteur, true); }

bool TDisqueInfos::LeDisqueEstPret(QString* AMessage) const { return LeDisqueEstPret(FStrLecteur, AMessage, true); }

QString TDisqueInfos::LecteurDe(const QString& AChemin) {
  if (AChemin.isEmpty()) return QString();
  // The path is made absolute, and "." and ".." are collapsed before the mount lookup: from
  // /home/u, "a/../b" becomes /home/u/b.
  const QString absolu = QDir::cleanPath(QFileInfo(AChemin).absoluteFilePath());
  const QString racine = plateforme::RacineVolume(absolu);
  if (!racine.isEmpty()) return racine;
  // No mount point found: the nearest existing folder, or the root.
  QString dossier = absolu;
  // This climbs to the nearest existing folder. For /data/x/new.txt where only /data exists, it
  // goes /data/x/new.txt, then /data/x, then /data, which is returned.
  while (!dossier.isEmpty() && !QFileInfo(dossier).isDir()) {
    const QString parent = QFileInfo(dossier).path();
    // The parent of "/" is "/" itself, so the climb stops at the root instead of looping.
    if (parent == dossier) break;
    dossier = parent;
  }
  return dossier.isEmpty() ? QStringLiteral("/") : dossier;
}

TypeSondeDisque TDisqueInfos::SonderLecteur(const QString& ALecteur) {
  TypeSondeDisque sonde;
  // An empty drive is probed as the root "/".
  const QByteArray chemin = QFile::encodeName(ALecteur.isEmpty() ? QStringLiteral("/") : ALecteur);
  DIR* dossier = ::opendir(chemin.constData());
  if (!dossier) {
    // When opendir fails, its errno is the probe's whole answer; the content and file-system flags
    // stay false.
    sonde.Erreur = errno;
    return sonde;
  }
  // readdir returns null both at the end and on an error. Clearing errno first makes a nonzero
  // value afterwards mean a read error.
  errno = 0;
  while (const dirent* entree = ::readdir(dossier)) {
    if (std::strcmp(entree->d_name, ".") == 0 || std::strcmp(entree->d_name, "..") == 0) continue;
    sonde.AvecFichiers = true;
    break;
  }
  // errno is taken before closedir, which may overwrite it.
  const int erreurLecture = errno;
  ::closedir(dossier);
  // A read error after an entry was found is ignored; it counts only when no entry was seen.
  if (!sonde.AvecFichiers && erreurLecture != 0) {
    sonde.Erreur = erreurLecture;
    return sonde;
  }
  struct statvfs etat {};
  if (::statvfs(chemin.constData(), &etat) == 0) {
    sonde.LectureSeule = (etat.f_flag & ST_RDONLY) != 0;
    // Full means no blocks are left for unprivileged writes. A file system that reports zero
    // blocks in all is not taken as full.
    sonde.Plein = etat.f_bavail == 0 && etat.f_blocks != 0;
  } else {
    sonde.Erreur = errno;
  }
  return sonde;
}

EDiskStatus TDisqueInfos::StatutDepuisSonde(const TypeSondeDisque& ASonde) {
  switch (ASonde.Erreur) {
    // With no error, read-only wins over full, and full wins over the content check: a read-only
    // full disk is write-protected.
    case 0:
      if (ASonde.LectureSeule) return DS_DiskIsWriteProtected;
      if (ASonde.Plein) return DS_DiskIsFull;
      return ASonde.AvecFichiers ? DS_DiskHasFiles : DS_DiskIsEmpty;
    case ENOENT:
    case ENOTDIR:
      return DS_PathNotFound;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return DS_NoDiskInDrive;
    case EACCES:
    case EPERM:
      return DS_DiskIsUnAccessible;
    case ENOSPC:
    case EDQUOT:
      return DS_DiskIsFull;
    case EIO:
    case EUCLEAN:
      return DS_DiskIsCorrupted;
    case EMEDIUMTYPE:
      return DS_DiskIsUnFormatted;
    case EROFS:
      return DS_DiskIsWriteProtected;
    case ENOTCONN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ESTALE:
    case ECONNABORTED:
      return DS_NetworkUnReachable;
    // Any other errno gives DS_UnKnown, which makes GetStatutDisque use the generic "indeterminate
    // state" text.
    default:
      return DS_UnKnown;
  }
}

int TDisqueInfos::ErreurDeSonde(const TypeSondeDisque& ASonde) {
  // A status found without an error still gets an errno so a message can be built: read-only gives
  // EROFS and full gives ENOSPC. An empty or non-empty writable disk gives 0, and so no message.
  if (ASonde.Erreur != 0) return ASonde.Erreur;
  if (ASonde.LectureSeule) return EROFS;
  if (ASonde.Plein) return ENOSPC;
  return 0;
}

TDisqueInfos::TypeFonctionSonde TDisqueInfos::RemplacerSonde(TypeFonctionSonde ASonde) {
  // The former probe is moved out and returned, so a caller can restore it by passing it back
  // later.
  TypeFonctionSonde ancienne = std::move(SondeCourante());
  SondeCourante() = std::move(ASonde);
  return ancienne;
}

EDiskStatus TDisqueInfos::GetStatutDisque(const QString& ALecteur, QString* AMessage, bool AEstLecteur) {
  const QString lecteur = AEstLecteur ? ALecteur : LecteurDe(ALecteur);
  // The installed probe is read on every call, so replacing it takes effect at once for every
  // instance.
  const TypeSondeDisque sonde = SondeCourante() ? SondeCourante()(lecteur) : SonderLecteur(lecteur);
  const EDiskStatus statut = StatutDepuisSonde(sonde);
  const int erreur = ErreurDeSonde(sonde);
  if (AMessage && erreur != 0) {
    QString racine = lecteur;
    // The drive always ends with a slash in the message: "/mnt/usb" shows as "(/mnt/usb/)", and
    // "/" stays "(/)".
    if (!racine.endsWith(QLatin1Char('/'))) racine += QLatin1Char('/');
    const QString texte = statut == DS_UnKnown ? LireChaine(SDisqueEtatIndetermine)
                                               : QString::fromLocal8Bit(std::strerror(erreur));
    *AMessage = texte + Format(QStringLiteral(" (%s)"), racine);
  }
  return statut;
}

plateforme::TypeLecteur TDisqueInfos::GetTypeDisque(const QString& ALecteur, bool AEstLecteur) {
  // A drive named that does not exist has no root.
  if (AEstLecteur && !QFileInfo(ALecteur).isDir()) return plateforme::TypeLecteur::SansRacine;
  return plateforme::TypeLecteurChemin(AEstLecteur ? ALecteur : LecteurDe(ALecteur));
}

bool TDisqueInfos::LeDisqueEstPret(const QString& ALecteur, QString* AMessage, bool AEstLecteur) {
  // A full disk counts as ready, because reading and deleting still work on it. Every error status
  // counts as not ready.
  switch (GetStatutDisque(ALecteur, AMessage, AEstLecteur)) {
    case DS_Success:
    case DS_FileNotFound:
    case DS_DiskHasFiles:
    case DS_DiskIsEmpty:
    case DS_DiskIsFull:
      return true;
    default:
      return false;
  }
}
