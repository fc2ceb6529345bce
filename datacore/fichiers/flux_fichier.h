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
// The system calls that write, sync and rename go through the replaceable table of
// appels_fichier.h, so that the tests can make them fail as a full disk or a dying disk would.

#include "appels_fichier.h"

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <sys/types.h>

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
