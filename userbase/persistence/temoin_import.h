#pragma once
// The witness of an import that changes the user base: a small file beside the base file
// ("<base>.import-en-cours", readable by its owner only) made, synced, when the import starts, told
// how far the import's batches went as they go to the disk, and removed when the import ends, for
// whatever reason it ends. A witness that is still there at the next opening of the base tells of
// an import that a crash cut (a kill, a power cut): the opening says it in the journal and in the
// notices of the start, with the file imported and the lines whose changes were kept, then removes
// it, so that importing the same file again is a choice made knowing how far the first run went.
//
// Its progress is kept in two slots written in turn, each with its CRC. Before a batch is
// committed, a slot says which lines it holds, synced before the batch is, so that a crash during
// that commit is said as such; after the commit, a slot says the lines are on the disk (unsynced:
// the next announcement's sync takes it). After a kill the witness is exact; after a power cut it
// never tells less than the base kept (at worst a batch "being written" that was in fact kept).
//
// Only a regular file of the program's own user is read or removed. Main thread only.

#include <QString>

#include <cstdint>

class TTemoinImport {
 public:
  TTemoinImport() = default;
  ~TTemoinImport();
  TTemoinImport(const TTemoinImport&) = delete;
  TTemoinImport& operator=(const TTemoinImport&) = delete;

  // The witness of an import of ASource into the base file AFichierBase, made and synced. False
  // (and nothing written) when it cannot be made; the import goes on without it.
  bool Commencer(const QString& AFichierBase, const QString& ASource);
  // A batch holding the lines up to ADesignationEnCours is being committed; the lines up to
  // ADesignation (AImportees of them imported) are on the disk.
  void Avancer(int32_t AImportees, const QString& ADesignation, int32_t AImporteesEnCours,
               const QString& ADesignationEnCours);
  // The import ended: the witness goes.
  void Terminer();
  bool Actif() const { return FDescripteur >= 0; }

  // The name of the witness of a base file.
  static QString NomTemoin(const QString& AFichierBase);

 private:
  void EcrireEmplacement(bool AEnCours, int32_t AImportees, const QString& ADesignation, int32_t AImporteesEnCours,
                         const QString& ADesignationEnCours);

  QString FNom;
  int FDescripteur = -1;
  uint32_t FSequence = 0;
};

// At the opening of the base AFichierBase: a witness an import left (a crash cut it) is said in the
// "Import" journal and in the notices of the start, then removed. Answers the text said (empty when
// there was none).
QString SignalerImportCoupe(const QString& AFichierBase);

void DeclarerChainesTemoinImport();
