#pragma once
// A disk file as a stream, with the sharing modes of the network files.
//
// TFluxFichier is a QIODevice over an open file descriptor: every read and write goes straight to
// the descriptor at the stream's position (no buffering), and a write that fails (disk full, I/O
// error) is remembered, so that a replacement built on a failed stream is never put in place.
//
// Sharing modes: each open descriptor says what it does with the file and what it lets the others
// do, by shared locks on four bytes far beyond any real size (open-file-description locks, which
// also set two descriptors of one process apart): "has read access", "has write access", "denies
// read", "denies write". An opener checks that nobody denies what it asks and that nobody already
// does what it denies, then takes its own bytes; openers take turns on an flock gate of the file.
// Only the programs that follow this protocol are bound by it.
//
// The system calls that write, sync and rename go through a replaceable table, so that the tests
// can make them fail as a full disk or a dying disk would.

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <sys/types.h>

// The calls through which the network files write, sync and rename. Each answers as the system call
// does (-1 with errno set on failure).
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

// What a descriptor does with a file and what it lets the others do.
struct TAccesFichier {
  bool Lecture = true;
  bool Ecriture = false;
  bool PartageLecture = true;
  bool PartageEcriture = false;
};

enum class TResultatVerrou {
  Pose,      // the descriptor holds its bytes
  Conflit,   // another descriptor's access or denial is in the way
  Echec      // the locks could not be asked (errno set)
};

// Checks and takes the sharing bytes of AAcces on the descriptor (open for reading). With
// AExigerSeul, any other descriptor holding the file open is a conflict too (the file is about to
// be replaced).
TResultatVerrou PoserVerrousPartage(int ADescripteur, const TAccesFichier& AAcces, bool AExigerSeul = false);

class TFluxFichier : public QIODevice {
 public:
  // Adopts the descriptor (closed with the stream) and opens the stream unbuffered in AMode.
  TFluxFichier(int ADescripteur, QIODevice::OpenMode AMode, const QString& ANomFichier);
  ~TFluxFichier() override;
  TFluxFichier(const TFluxFichier&) = delete;
  TFluxFichier& operator=(const TFluxFichier&) = delete;

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 APosition) override;
  void close() override;

  // Cuts or extends the file.
  bool Redimensionner(qint64 ATaille);
  // Forces the file's content to disk; false (and the stream marked failed) on failure.
  bool Synchroniser();
  // A write or a sync failed since the stream was opened.
  bool EnErreur() const { return FEnErreur; }
  int Descripteur() const { return FDescripteur; }
  // The file's name when it was opened (a replacement in progress has none of its own yet).
  const QString& NomFichier() const { return FNomFichier; }
  // The file's times can be read.
  bool TempsLisibles() const;

 protected:
  qint64 readData(char* AData, qint64 ATaille) override;
  qint64 writeData(const char* AData, qint64 ATaille) override;

 private:
  int FDescripteur;
  qint64 FPosition = 0;
  bool FEnErreur = false;
  QString FNomFichier;
};
