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
// An announcement that cannot be written or synced (a failing disk) leaves a witness that may say
// less than the base will keep: from then on it no longer counts. It is written anew whole, in
// another file renamed over it and synced with its folder, saying that the count is unknown; the
// next opening then says so with the base's own figures. When even that cannot be made durable,
// the import cannot go on knowing what it kept: the base stops writing, the batch about to be
// committed is refused and the import ends with the reason (the program stops as on a failing
// disk).
//
// Only a regular file of the program's own user is read or removed. Main thread only.

#include <QString>

#include <cstdint>
#include <functional>

class TTemoinImport {
 public:
  TTemoinImport() = default;
  ~TTemoinImport();
  TTemoinImport(const TTemoinImport&) = delete;
  TTemoinImport& operator=(const TTemoinImport&) = delete;

  // The witness of an import of ASource into the base file AFichierBase, made and synced. False
  // (and nothing written) when it cannot be made, with why in ARaison (when given): the import goes
  // on without it, and the caller says that a crash during it would not be told.
  bool Commencer(const QString& AFichierBase, const QString& ASource, QString* ARaison = nullptr);
  // A batch holding the lines up to ADesignationEnCours is being committed; the lines up to
  // ADesignation (AImportees of them imported) are on the disk.
  void Avancer(int32_t AImportees, const QString& ADesignation, int32_t AImporteesEnCours,
               const QString& ADesignationEnCours);
  // The import ended: the witness goes.
  void Terminer();
  bool Actif() const { return FDescripteur >= 0; }
  // The witness no longer counts the lines (see above).
  bool CompteInconnu() const { return FCompteInconnu; }

  // The name of the witness of a base file.
  static QString NomTemoin(const QString& AFichierBase);

 private:
  void EcrireEmplacement(bool AEnCours, int32_t AImportees, const QString& ADesignation, int32_t AImporteesEnCours,
                         const QString& ADesignationEnCours);
  // The witness written anew, durably, as one whose count is unknown; false when it could not be.
  bool PasserEnCompteInconnu();

  QString FNom;
  int FDescripteur = -1;
  uint32_t FSequence = 0;
  // The start of the import as the witness holds it (the source and the date), for a rewrite.
  QByteArray FDebut;
  bool FCompteInconnu = false;
};

// At the opening of the base AFichierBase: a witness an import left (a crash cut it) is said in the
// "Import" journal and in the notices of the start, then removed. Answers the text said (empty when
// there was none). ABaseRemplacee: the base file was missing or empty at this opening and was taken
// back from a kept copy or made anew, so none of what the witness says was imported is in it, and
// that is what is said. AChiffresBase gives the base's own figures, said when the witness no longer
// counted the lines (asked only then).
QString SignalerImportCoupe(const QString& AFichierBase, bool ABaseRemplacee = false,
                            const std::function<QString()>& AChiffresBase = {});

// The base's own figures as that notice says them: the users the base AFichierBase holds and, when
// ACopie is given, those of the copy kept before the import.
QString TexteChiffresBase(const QString& AFichierBase, int32_t AUtilisateurs, const QString& ACopie = {},
                          int32_t AUtilisateursCopie = 0);

void DeclarerChainesTemoinImport();
