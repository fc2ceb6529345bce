/*
 * Opens a file, or wraps a given stream, behind a formatter built from a class value, and carries
 * out the replace-on-validate scheme. The file constructor retries Ouvrir on EFCreateError. Ouvrir
 * checks the path and takes the sharing locks through PoserVerrousPartage. It then either opens
 * the file itself or, when replacing, locks the former file for sole use and opens a nameless or
 * hidden temporary file in its folder, kept in a TRemplacement. Valider names that content if
 * needed, renames it over the target and syncs the folder. Fermer frees the formatter and the
 * TRemplacement, whose destructor unlinks any leftover temporary name and closes its descriptors.
 */
#include "fichier_reseau.h"

#include "format.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The fields are in TAccesFichier's order: Lecture, Ecriture, PartageLecture, PartageEcriture.
// GOF_LectureSeule reads and lets others read and write. GOF_LectureEcriture lets others only
// read. The exclusive read-write mode shares nothing. Every other value, GOF_Aucun and
// GOF_LectureSeuleExclusive included, reads and lets others read but not write.
TAccesFichier ModeOuvertureFichierReseau(TypeModeOuvertureFichier AMode) {
  switch (AMode) {
    case GOF_LectureSeule:
      return {true, false, true, true};
    case GOF_LectureEcriture:
      return {true, true, true, false};
    case GOF_LectureEcritureExclusive:
      return {true, true, false, false};
    default:
      return {true, false, true, false};
  }
}

namespace {
// Gives each formatter class one constructor function with the exact signature
// TClasseFormatterReseau stores, so a class travels as a plain pointer.
template <class F>
TCustomFormatter* InstancierFormatter(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                                      IInterface* AConteneur) {
  return Creer<F>(AEncoding, AStrict, AFlux, AProprietaireFlux, AConteneur);
}

// Repeats open while a signal interrupts it (EINTR); any other failure returns a negative value
// with errno left for the caller.
int OuvrirSansInterruptionReseau(const char* AChemin, int ADrapeaux, mode_t AMode = 0) {
  int r;
  do r = ::open(AChemin, ADrapeaux, AMode);
  while (r < 0 && errno == EINTR);
  return r;
}

// The descriptor is set to -1 by reference, so a second call on the same field does nothing.
void FermerDescripteur(int& ADescripteur) {
  if (ADescripteur >= 0) ::close(ADescripteur);
  ADescripteur = -1;
}

// A name for a temporary file beside the file: hidden, and not a name the program gives a file.
QByteArray NomTemporaire(const QByteArray& ANomCible) {
  // A target named base.dat gives .base.dat.<random 64 bits in hex>.tmp. A clash is possible, so
  // callers create the name with O_EXCL and draw again on EEXIST.
  return "." + ANomCible + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}
}  // namespace

// The default class: a null class in any constructor resolves to this one.
const TClasseFormatterReseau ClasseTBinaryFormatter{"TBinaryFormatter", &InstancierFormatter<TBinaryFormatter>};
const TClasseFormatterReseau ClasseTBinaryFormatterWithSize{"TBinaryFormatterWithSize",
                                                            &InstancierFormatter<TBinaryFormatterWithSize>};

// A replacement in progress: the former file held open with the mode's locks, the folder, and the
// name the new content has in the folder (empty while it has none).
struct TFichierReseau::TRemplacement {
  // Read-only descriptor of the former file, -1 when there was none; the sole-use sharing locks
  // stay on it until the TRemplacement is destroyed.
  int Ancien = -1;
  // Folder descriptor used by openat and linkat and synced after the rename; Valider takes it out
  // and closes it itself.
  int Dossier = -1;
  QByteArray CheminDossier;
  QByteArray NomCible;
  QByteArray NomTemporaire;

  // Runs however the replacement ends. Valider clears NomTemporaire after a successful rename, so
  // only an unplaced temporary name is unlinked. A nameless O_TMPFILE file vanishes when its last
  // descriptor closes.
  ~TRemplacement() {
    if (!NomTemporaire.isEmpty() && Dossier >= 0) ::unlinkat(Dossier, NomTemporaire.constData(), 0);
    FermerDescripteur(Ancien);
    FermerDescripteur(Dossier);
  }
  // Renommer takes full paths, not the folder descriptor, so paths are rebuilt as folder plus
  // name.
  QByteArray Chemin(const QByteArray& ANom) const { return CheminDossier + "/" + ANom; }
};

// ---------------------------------------------------------------------------------------------

TFichierReseau::TFichierReseau(TypeClasseFormatter AClasse, TStream* AFlux, bool AProprietaireFlux)
    : TObjetInterfacable(false), FClasse(AClasse ? AClasse : &ClasseTBinaryFormatter) {
  // No file is opened here: FFluxFichier stays null, and EstFichierPhysique falls back to the
  // formatter's own stream.
  FFormatter = FClasse->Instancier(TEncoding::UTF8, true, AFlux, AProprietaireFlux, CommeInterface());
}

TFichierReseau::TFichierReseau(const QString& ANomFichier, TypeModeOuvertureFichier AMode,
                               TypeClasseFormatter AClasse, bool ACreer, bool ARemplacer, bool AReessayer)
    : TObjetInterfacable(false),
      FClasse(AClasse ? AClasse : &ClasseTBinaryFormatter),
      FNomFichier(QFileInfo(ANomFichier).absoluteFilePath()) {
  // A missing file that may not be created is not worth a second try.
  if (!ACreer && !QFileInfo::exists(FNomFichier)) ErreurCreation();
  // Only EFCreateError is retried. With 10 tries and 50 ms pauses, a busy file is attempted at
  // most 10 times over about 450 ms of pauses, then the last error is rethrown.
  for (int essai = 1;; ++essai) {
    try {
      Ouvrir(AMode, ACreer, ARemplacer);
      return;
    } catch (const EFCreateError&) {
      // Ouvrir sets FFormatter and FRemplacement only at its end; Fermer clears whatever a try
      // left set before the next one or the rethrow.
      Fermer();
      if (!AReessayer || essai >= NombreEssaisOuverture) throw;
    } catch (...) {
      Fermer();
      throw;
    }
    QThread::msleep(PauseEntreEssaisMs);
  }
}

TFichierReseau::TFichierReseau(TFichierReseau* ASource, const QString& ANomFichier, TypeModeOuvertureFichier AMode,
                               TypeClasseFormatter AClasse, bool ACreer, bool ARemplacer, bool AReessayer)
    : TFichierReseau(ANomFichier, AMode, AClasse ? AClasse : ASource->ClasseFormatter(), ACreer, ARemplacer,
                     AReessayer) {
  try {
    TStream* source = ASource->GetStream();
    // An absent or empty source copies nothing, but Valider still runs, so a replacement then puts
    // an empty file in place.
    if (source && source->size() > 0) {
      TStream* destination = GetStream();
      // The copy always reads from offset 0; the source's position is put back afterwards.
      const qint64 position = source->pos();
      source->seek(0);
      // Copies in 64 KiB chunks. A read of 0 ends the copy, and a negative read goes to
      // LeverErreurLecture. A write storing fewer bytes than given goes to LeverErreurEcriture, so
      // a full disk never reaches Valider.
      QByteArray morceau(64 * 1024, Qt::Uninitialized);
      for (;;) {
        const qint64 lus = source->read(morceau.data(), morceau.size());
        if (lus < 0) LeverErreurLecture();
        if (lus == 0) break;
        if (destination->write(morceau.constData(), lus) != lus) LeverErreurEcriture();
      }
      source->seek(position);
    }
    // The copy is the whole content: a replacement takes the former file's place now.
    Valider();
  } catch (...) {
    // Dropping the formatter and the pending replacement leaves the former file as it was.
    Fermer();
    throw;
  }
}

TFichierReseau* TFichierReseau::Create(TypeClasseFormatter AClasse, TStream* AFlux, bool AProprietaireFlux) {
  return Creer<TFichierReseau>(AClasse, AFlux, AProprietaireFlux);
}

TFichierReseau* TFichierReseau::OuvrirFichierReseau(const QString& ANomFichier, TypeModeOuvertureFichier AMode,
                                                    TypeClasseFormatter AClasse, bool ACreer, bool ARemplacer,
                                                    bool AReessayer) {
  return Creer<TFichierReseau>(ANomFichier, AMode, AClasse, ACreer, ARemplacer, AReessayer);
}

TFichierReseau* TFichierReseau::CreateCopie(TFichierReseau* ASource, const QString& ANomFichier,
                                            TypeModeOuvertureFichier AMode, TypeClasseFormatter AClasse,
                                            bool ACreer, bool ARemplacer, bool AReessayer) {
  return Creer<TFichierReseau>(ASource, ANomFichier, AMode, AClasse, ACreer, ARemplacer, AReessayer);
}

TFichierReseau::~TFichierReseau() { Fermer(); }

// The pointer is cleared before Liberer, so a later call (the destructor included) finds nothing
// to free. FFluxFichier is only cleared because the stream was handed to the formatter with the
// owner flag set.
void TFichierReseau::Fermer() noexcept {
  if (FFormatter) {
    TCustomFormatter* formatter = FFormatter;
    FFormatter = nullptr;
    FFluxFichier = nullptr;
    formatter->Liberer();
  }
  FRemplacement.reset();
}

void TFichierReseau::ErreurCreation() const {
  throw EFCreateError(Format(LireChaine(SFichierReseauCreationImpossible), FNomFichier));
}

// Every ErreurCreation throws. Each path closes a bare descriptor first or leaves it in the local
// TRemplacement, whose destructor cleans up.
void TFichierReseau::Ouvrir(TypeModeOuvertureFichier AMode, bool ACreer, bool ARemplacer) {
  const TAccesFichier acces = ModeOuvertureFichierReseau(AMode);
  const QByteArray chemin = QFile::encodeName(FNomFichier);
  struct stat etat {};
  // stat follows links: a link to a regular file passes, while a folder, device or other
  // non-regular target is refused even with ACreer.
  const bool existe = ::stat(chemin.constData(), &etat) == 0;
  if (existe && !S_ISREG(etat.st_mode)) ErreurCreation();
  if (!existe && !ACreer) ErreurCreation();

  int descripteur = -1;
  std::unique_ptr<TRemplacement> remplacement;
  if (ARemplacer) {
    remplacement = std::make_unique<TRemplacement>();
    const QFileInfo info(FNomFichier);
    remplacement->CheminDossier = QFile::encodeName(info.absolutePath());
    remplacement->NomCible = QFile::encodeName(info.fileName());
    if (existe) {
      // The former file stays whole and held until the new content takes its place; a file that
      // someone else holds open cannot be replaced.
      remplacement->Ancien = OuvrirSansInterruptionReseau(chemin.constData(), O_RDONLY | O_CLOEXEC);
      // Conflit and Echec both become EFCreateError, which the retrying constructor tries again.
      if (remplacement->Ancien < 0 ||
          PoserVerrousPartage(remplacement->Ancien, acces, true) != TResultatVerrou::Pose)
        ErreurCreation();
    }
    remplacement->Dossier =
        OuvrirSansInterruptionReseau(remplacement->CheminDossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (remplacement->Dossier < 0) ErreurCreation();
    // Makes a nameless file in the folder, mode 0600 until the fchmod below. EOPNOTSUPP, EISDIR
    // and EINVAL send it to the named fallback; any other error fails at once.
    descripteur = ::openat(remplacement->Dossier, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descripteur < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // No nameless files on this file system: a hidden temporary name in the same folder.
      for (int i = 0; i < 16 && descripteur < 0; ++i) {
        const QByteArray nom = NomTemporaire(remplacement->NomCible);
        descripteur =
            ::openat(remplacement->Dossier, nom.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        // Recorded at once so the TRemplacement destructor unlinks the name if a later step fails.
        if (descripteur >= 0)
          remplacement->NomTemporaire = nom;
        else if (errno != EEXIST)
          break;
      }
    }
    if (descripteur < 0) ErreurCreation();
    // The new content keeps the permissions of the file it replaces.
    struct stat ancien {};
    // With no former file, or a failed fstat, the new file keeps 0600; a failed fchmod is ignored.
    if (remplacement->Ancien >= 0 && ::fstat(remplacement->Ancien, &ancien) == 0)
      (void)::fchmod(descripteur, ancien.st_mode & 07777);
  } else {
    // Read-write only when the mode writes; O_CREAT and 0600 matter only for a file that did not
    // exist.
    descripteur = OuvrirSansInterruptionReseau(chemin.constData(),
                                         (acces.Ecriture ? O_RDWR : O_RDONLY) | O_CLOEXEC | (ACreer ? O_CREAT : 0),
                                         0600);
    if (descripteur < 0) ErreurCreation();
    struct stat ouvert {};
    // Checked again on the descriptor, since what the path names may have changed since the stat
    // above.
    if (::fstat(descripteur, &ouvert) != 0 || !S_ISREG(ouvert.st_mode)) {
      ::close(descripteur);
      ErreurCreation();
    }
  }

  // In replace mode the mode's bytes go on the new content's descriptor; the former file already
  // holds its sole-use bytes.
  if (PoserVerrousPartage(descripteur, acces) != TResultatVerrou::Pose) {
    ::close(descripteur);
    ErreurCreation();
  }

  // The stream adopts the descriptor from here; if the formatter cannot be built, deleting the
  // stream closes it.
  auto* flux = new TFluxFichier(descripteur, acces.Ecriture ? QIODevice::ReadWrite : QIODevice::ReadOnly, FNomFichier);
  try {
    FFormatter = FClasse->Instancier(TEncoding::UTF8, true, flux, true, CommeInterface());
  } catch (...) {
    delete flux;
    throw;
  }
  // Members are set only after every step succeeded, so a failed try leaves the object as it was.
  FFluxFichier = flux;
  FRemplacement = std::move(remplacement);
}

void TFichierReseau::Valider(bool AExigerDossierSynchronise) {
  // Returns at once when no replacement is pending: no replace flag, or already validated.
  if (!FRemplacement) return;
  TRemplacement& r = *FRemplacement;
  // A stream that ever failed a write or sync is refused before any rename. The sync must succeed
  // so the content is on disk before a name points to it.
  if (!FFluxFichier || FFluxFichier->EnErreur() || !FFluxFichier->Synchroniser()) ErreurCreation();

  if (r.NomTemporaire.isEmpty()) {
    // The new content gets a name in the folder first: a file without a name cannot be renamed.
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(FFluxFichier->Descripteur());
    for (int i = 0; i < 16 && r.NomTemporaire.isEmpty(); ++i) {
      const QByteArray nom = NomTemporaire(r.NomCible);
      if (::linkat(AT_FDCWD, source.constData(), r.Dossier, nom.constData(), AT_SYMLINK_FOLLOW) == 0)
        r.NomTemporaire = nom;
      else if (errno != EEXIST)
        break;
    }
    if (r.NomTemporaire.isEmpty()) ErreurCreation();
  }

  // If the rename fails, NomTemporaire is still set, so the destructor unlinks it and the former
  // file keeps its name.
  if (AppelsSystemeFichier().Renommer(r.Chemin(r.NomTemporaire).constData(), r.Chemin(r.NomCible).constData()) != 0)
    ErreurCreation();
  // Cleared right after the rename so the destructor does not unlink what is now the target.
  r.NomTemporaire.clear();

  // The new name must survive a power cut too.
  const int dossier = r.Dossier;
  // Taken out of the struct so it is closed once, here, and not again by the reset below.
  r.Dossier = -1;
  int resultat;
  do resultat = AppelsSystemeFichier().Synchroniser(dossier);
  while (resultat != 0 && errno == EINTR);
  // EINVAL counts as synced: the folder descriptor does not support syncing.
  const bool dossierSynchronise = resultat == 0 || errno == EINVAL;
  ::close(dossier);
  // The replacement is dropped before the possible throw, so even then the network file stays open
  // on the new file with nothing pending.
  FRemplacement.reset();
  FNomDurable = dossierSynchronise;
  if (!dossierSynchronise && AExigerDossierSynchronise) ErreurCreation();
}

// For a file opened here TempsLisibles decides; over a given stream only a QFileDevice with a
// descriptor on a regular file counts.
bool TFichierReseau::EstFichierPhysique() const {
  if (FFluxFichier) return FFluxFichier->TempsLisibles();
  if (!FFormatter) return false;
  // The qualified call skips any override and asks the formatter for its own stream.
  const auto* fichier = qobject_cast<const QFileDevice*>(FFormatter->TCustomFormatter::GetStream());
  if (!fichier || fichier->handle() < 0) return false;
  struct stat etat {};
  return ::fstat(fichier->handle(), &etat) == 0 && S_ISREG(etat.st_mode);
}

bool TFichierReseau::ChercherInterface(const TGUID& AIID, void** AObjet) {
  // The out pointer is cleared first, so a formatter without IBinaryFormatter leaves null and
  // false.
  if (AIID == IBinaryFormatter::IID) {
    *AObjet = nullptr;
    return FFormatter && FFormatter->ChercherInterface(AIID, AObjet);
  }
  // Other IIDs: IFormatter and IFormatterTypesSimples on this object, then the base class.
  return ::detail::TrouverInterface<TFichierReseau, IFormatterTypesSimples, IFormatter>(this, AIID, AObjet) ||
         TObjetInterfacable::ChercherInterface(AIID, AObjet);
}
