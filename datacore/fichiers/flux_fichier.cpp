/*
 * Implements the sharing-lock protocol and the descriptor-backed stream. PoserVerrousPartage holds
 * an exclusive flock gate. Under it, it checks with F_OFD_GETLK the bytes that would conflict,
 * then takes its own bytes as F_OFD_SETLK read locks. TFluxFichier reads with pread at its own
 * FPosition and passes that position to the write call. Failed writes and syncs set FEnErreur,
 * which Valider checks before placing a replacement.
 */
#include "flux_fichier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The four sharing bytes, far beyond any size a file of ours reaches.
constexpr off_t DebutOctetsPartage = off_t(0x7FFF'FFFF'0000'0000LL);
// Offsets from DebutOctetsPartage: what a descriptor does (0, 1) and what it denies others (2, 3).
enum : int { OctetLecture = 0, OctetEcriture = 1, OctetRefusLecture = 2, OctetRefusEcriture = 3 };

// True when another open file description holds a lock on the byte (errno set on failure, -1).
int OctetTenu(int ADescripteur, int AOctet) {
  // A write-lock probe reports any read lock held by another open file description; this
  // description's own locks never show.
  struct flock verrou {};
  verrou.l_type = F_WRLCK;
  verrou.l_whence = SEEK_SET;
  verrou.l_start = DebutOctetsPartage + AOctet;
  verrou.l_len = 1;
  verrou.l_pid = 0;
  if (::fcntl(ADescripteur, F_OFD_GETLK, &verrou) != 0) return -1;
  return verrou.l_type != F_UNLCK ? 1 : 0;
}

bool TenirOctet(int ADescripteur, int AOctet) {
  struct flock verrou {};
  // Shared read locks let many openers hold the same byte; only OctetTenu's probe sees them.
  verrou.l_type = F_RDLCK;
  verrou.l_whence = SEEK_SET;
  verrou.l_start = DebutOctetsPartage + AOctet;
  verrou.l_len = 1;
  verrou.l_pid = 0;
  return ::fcntl(ADescripteur, F_OFD_SETLK, &verrou) == 0;
}

// Holds the flock gate of a file while an opener checks and takes its bytes.
class TPorte {
 public:
  // Blocks until the gate is free, retrying on EINTR, so no other opener checks and takes bytes
  // between this opener's check and take.
  explicit TPorte(int ADescripteur) : FDescripteur(ADescripteur) {
    int r;
    do r = ::flock(FDescripteur, LOCK_EX);
    while (r != 0 && errno == EINTR);
    FTenue = r == 0;
  }
  ~TPorte() {
    if (FTenue) ::flock(FDescripteur, LOCK_UN);
  }
  TPorte(const TPorte&) = delete;
  TPorte& operator=(const TPorte&) = delete;
  bool Tenue() const { return FTenue; }

 private:
  int FDescripteur;
  bool FTenue = false;
};
}  // namespace

// Example GOF_LectureEcriture {read, write, share read, no share write}: it checks bytes 2, 3 and
// 1, then holds 0, 1 and 3.
TResultatVerrou PoserVerrousPartage(int ADescripteur, const TAccesFichier& AAcces, bool AExigerSeul) {
  TPorte porte(ADescripteur);
  if (!porte.Tenue()) return TResultatVerrou::Echec;

  int aVerifier[4];
  int nombre = 0;
  if (AAcces.Lecture) aVerifier[nombre++] = OctetRefusLecture;
  if (AAcces.Ecriture) aVerifier[nombre++] = OctetRefusEcriture;
  // AExigerSeul adds bytes 0 and 1, so any other opener following the protocol that reads or
  // writes is a conflict.
  if (!AAcces.PartageLecture || AExigerSeul) aVerifier[nombre++] = OctetLecture;
  if (!AAcces.PartageEcriture || AExigerSeul) aVerifier[nombre++] = OctetEcriture;
  for (int i = 0; i < nombre; ++i) {
    const int tenu = OctetTenu(ADescripteur, aVerifier[i]);
    if (tenu < 0) return TResultatVerrou::Echec;
    if (tenu > 0) return TResultatVerrou::Conflit;
  }

  // A take failing partway leaves earlier bytes held on the descriptor until the caller closes it.
  if ((AAcces.Lecture && !TenirOctet(ADescripteur, OctetLecture)) ||
      (AAcces.Ecriture && !TenirOctet(ADescripteur, OctetEcriture)) ||
      (!AAcces.PartageLecture && !TenirOctet(ADescripteur, OctetRefusLecture)) ||
      (!AAcces.PartageEcriture && !TenirOctet(ADescripteur, OctetRefusEcriture)))
    return TResultatVerrou::Echec;
  return TResultatVerrou::Pose;
}

// ---------------------------------------------------------------------------------------------

TFluxFichier::TFluxFichier(int ADescripteur, QIODevice::OpenMode AMode, const QString& ANomFichier)
    : FDescripteur(ADescripteur), FNomFichier(ANomFichier) {
  // Unbuffered so every read and write reaches readData/writeData at once, keeping FPosition in
  // step with QIODevice's position.
  QIODevice::open(AMode | QIODevice::Unbuffered);
}

TFluxFichier::~TFluxFichier() { TFluxFichier::close(); }

void TFluxFichier::close() {
  if (isOpen()) QIODevice::close();
  if (FDescripteur >= 0) {
    ::close(FDescripteur);
    FDescripteur = -1;
  }
}

// Asks the file each time, so writes through other descriptors are seen; 0 when closed or fstat
// fails.
qint64 TFluxFichier::size() const {
  struct stat etat {};
  if (FDescripteur < 0 || ::fstat(FDescripteur, &etat) != 0) return 0;
  return qint64(etat.st_size);
}

// Only a position QIODevice accepts becomes FPosition.
bool TFluxFichier::seek(qint64 APosition) {
  if (APosition < 0 || !QIODevice::seek(APosition)) return false;
  FPosition = APosition;
  return true;
}

bool TFluxFichier::TempsLisibles() const {
  struct stat etat {};
  return FDescripteur >= 0 && ::fstat(FDescripteur, &etat) == 0 && S_ISREG(etat.st_mode);
}

bool TFluxFichier::Redimensionner(qint64 ATaille) {
  if (FDescripteur < 0 || ATaille < 0) return false;
  int r;
  do r = ::ftruncate(FDescripteur, off_t(ATaille));
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    FEnErreur = true;
    return false;
  }
  // A position past the new end is pulled back to it.
  if (FPosition > ATaille) seek(ATaille);
  return true;
}

bool TFluxFichier::Synchroniser() {
  if (FDescripteur < 0) return false;
  int r;
  do r = AppelsSystemeFichier().Synchroniser(FDescripteur);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    FEnErreur = true;
    NoterErreurEcriture(errno);
  }
  return r == 0;
}

// Loops to ATaille bytes or end of file. An error after some bytes returns the short count; an
// error before any returns -1.
qint64 TFluxFichier::readData(char* AData, qint64 ATaille) {
  qint64 lus = 0;
  while (lus < ATaille) {
    const ssize_t r = ::pread(FDescripteur, AData + lus, size_t(ATaille - lus), off_t(FPosition + lus));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (lus == 0) return -1;
      break;
    }
    if (r == 0) break;
    lus += r;
  }
  FPosition += lus;
  return lus;
}

qint64 TFluxFichier::writeData(const char* AData, qint64 ATaille) {
  qint64 ecrits = 0;
  while (ecrits < ATaille) {
    const ssize_t r = AppelsSystemeFichier().Ecrire(FDescripteur, AData + ecrits, size_t(ATaille - ecrits), off_t(FPosition + ecrits));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // A short write leaves bytes of unknown worth behind: the stream is failed from now on.
      FEnErreur = true;
      // A write returning 0 is recorded as a full disk (ENOSPC).
      NoterErreurEcriture(r == 0 ? ENOSPC : errno);
      FPosition += ecrits;
      return ecrits > 0 ? ecrits : -1;
    }
    ecrits += r;
  }
  FPosition += ecrits;
  return ecrits;
}
