#pragma once
// Indexes of the in-memory tables. An index is a hook of its table (THookXi): it sees each
// creation, modification and deletion before it happens, refusing it when a unique key would be
// duplicated, and after it happened, when it updates its sorted list of article numbers. The lists
// are transactional collections that open, commit and roll back their levels with the table, so a
// table rollback puts every index back exactly as it was.
//
// A declaration says, for each record, whether and how the index holds it: not at all, as a
// unique entry or as a non-unique one. Plain declarations index every record one way; a filter on a
// Boolean field indexes only the records whose field is True (or False, with "!" before the name).
// Entries are ordered by (key, mode, article number): for equal keys unique entries come first,
// then the non-unique ones by increasing number. Unique entries are placed at once, since their
// uniqueness is checked; non-unique ones wait in a pending set and are placed in bulk, by one stable
// sort, on the next read of the index.
//
// While the table reads many articles (TXi::DebutChargement .. FinChargement), an index that starts
// empty and compares only fields with a byte key (whole numbers, Booleans, texts without case,
// logins) takes each entry's key once, refuses a duplicate unique key by a hash of the keys, and
// places every entry at the end by one sort of the keys; anything else that touches the index in
// between places the entries first. The keys are wiped when the placement is done. The count the
// table announces before the read (Reserver) sizes the entries, the keys and the unique keys' hash
// at once, and the hash slot of each new unique key is fetched ahead of its placement.
//
// An index may also be built on first use (SetConstructionDifferee): a read then notes only which
// articles it holds, and the keys are taken and sorted when the index is first needed — any read of
// it, any change of an article it concerns. Until then the index is empty and its levels change
// nothing, so the entries, once placed, count as placed before every level still open. Its unique
// entries are still checked during the read, by a hash of the fields' values with case folded
// (texts) or as they are (numbers), each match confirmed by the index's own comparison: what a read
// refused before is refused the same way, save for texts that only the collation finds equal
// (canonical equivalents, compatibility forms), which are then both kept, side by side, in number
// order.
// Such an index compares only texts without case and whole numbers; with any other field, or when
// the read happens inside a transaction, it is built at the end of the read as usual.
//
// TIndexCreation_ is the natural order of a table (by article number), worked out from the table's
// free numbers without a list of its own. Walks (TypeParcoursTri) follow an index in order and cope
// with the current article moving or disappearing under them.
//
// With the libraries' "verifindexes" option on (read through DefinirLectureOptionVerifIndexes), the
// sorted list is checked after every placement, insertion and move, and a fault raises an
// exception naming it.

#include "chaines_ressources.h"
#include "collection_transactionnelle.h"
#include "description_champs.h"
#include "exceptions.h"
#include "table_xi.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_ErreurTri, "IndexXi", "RS_ErreurTri", "Erreur de tri !");
ORB_CHAINE_RESSOURCE(RS_ErreurTriModeIndexation, "IndexXi", "RS_ErreurTriModeIndexation",
                     "Erreur de tri (mode indexation) !");
ORB_CHAINE_RESSOURCE(RS_ErreurTriDoublon, "IndexXi", "RS_ErreurTriDoublon", "Erreur de tri (doublon) !");
ORB_CHAINE_RESSOURCE(RS_ErreurTriNumeros, "IndexXi", "RS_ErreurTriNumeros",
                     "Erreur de tri (numéros articles sur tri non unique)");
ORB_CHAINE_RESSOURCE(RS_ChampFiltreInconnu, "IndexXi", "RS_ChampFiltreInconnu",
                     "Champ booléen inconnu pour le filtre d'un index : %1");
ORB_CHAINE_RESSOURCE(RS_IndexSurTableNonVide, "IndexXi", "RS_IndexSurTableNonVide",
                     "Un index se déclare sur une table vide et hors transaction");

// The libraries' "verifindexes" option, read at each check. Its owner installs the reader; without
// one the option is off.
using TypeLectureOptionVerifIndexes = bool (*)();
void DefinirLectureOptionVerifIndexes(TypeLectureOptionVerifIndexes ALecture);
bool OptionVerifIndexesActive();

// How one record is held by one index.
enum TypeModeIndexation : uint8_t {
  modeNonIndexe = 0,
  modeUnique = 1,
  modeNonUnique = 2,
};

// The declaration of an index: a function of (its object, record) and that object (shared, since
// declarations are handed around by value).
using TypeFonctionDeclaration = TypeModeIndexation (*)(const TObject* AObjet, const void* ADonnees);
struct TypeDeclarationIndex {
  TypeFonctionDeclaration Fonction = nullptr;
  std::shared_ptr<const TObject> Objet;
  TypeModeIndexation Mode(const void* ADonnees) const { return Fonction(Objet.get(), ADonnees); }
  bool EstSimple() const { return Objet == nullptr; }
};

class TAuxDeclIndex : public TClasseNonInstanciable {
 public:
  static TypeModeIndexation DeclIndexUnique(const TObject*, const void*) { return modeUnique; }
  static TypeModeIndexation DeclIndexNonUnique(const TObject*, const void*) { return modeNonUnique; }
};

// The plain declaration, unique or not.
TypeDeclarationIndex GetDeclarationUnicite(bool AUnique);

// A filter on a Boolean field: FVals[False], FVals[True]. Any non-zero byte (after the top bit is
// masked off) reads as True: a Boolean read from a file or a peer may hold any byte value.
class TFiltreChampBool : public TObject {
 public:
  int32_t FOffset = 0;
  TypeModeIndexation FVals[2] = {modeNonIndexe, modeNonIndexe};
  TypeModeIndexation Filtrer(const void* ADonnees) const {
    const uint8_t octet = static_cast<const uint8_t*>(ADonnees)[FOffset];
    return FVals[(octet & 0x7F) != 0 ? 1 : 0];
  }
  static TypeModeIndexation Declaration(const TObject* AObjet, const void* ADonnees) {
    return static_cast<const TFiltreChampBool*>(AObjet)->Filtrer(ADonnees);
  }
};

// Without a name, the plain declaration; with one, a filter on that Boolean field of the table's
// record (found without regard to case): True indexed (unique or not), False not indexed; a name
// starting with "!" swaps the two. An unknown field, or one that is not one byte long, raises
// EExceptionErreurCreationIndex.
TypeDeclarationIndex CreerFiltreChampBooleen(const TXi& ATable, const QString& ANomChamp, bool AUnique);

// An index of a table: a hook with reads in index order. Reads place pending entries first, hence
// are not const.
class TIndexXi : public THookXi {
 public:
  explicit TIndexXi(TXi& ATable) : FTable(&ATable) {}
  TXi* Table() const { return FTable; }
  std::unique_ptr<TObject> InitTransaction() override { return nullptr; }

  // One step of a walk: ARang moves on and ANumero becomes the number there (0 at the end).
  virtual void EtapeSuivante(int32_t& ARang, uint32_t& ANumero) = 0;
  // The number at rank ARang (from 1), 0 outside.
  virtual uint32_t NumeroAuRang(int32_t ARang) = 0;
  // The rank of ANumero, 0 when the index does not hold it.
  virtual int32_t RangDuNumero(uint32_t ANumero) = 0;
  virtual std::vector<uint32_t> TousLesNumeros() = 0;
  virtual int32_t NombreEntrees() = 0;
  // The index's comparison of two records on their first ALevel fields (all when ALevel <= 0):
  // negative, 0 or positive. The natural order compares nothing and answers 0.
  virtual int ComparerDonnees(const void* /*A*/, const void* /*B*/, int32_t /*ALevel*/) const { return 0; }

  virtual QString NomClasse() const = 0;
  // The class name, a blank and the text of what the index compares.
  virtual QString ToString() const;

 protected:
  virtual QString TexteObjet() const { return QString(); }
  TXi* FTable;
};

// The natural order of a table: by article number. Not a hook of the table.
class TIndexCreation_ : public TIndexXi {
 public:
  using TIndexXi::TIndexXi;
  void EtapeSuivante(int32_t& ARang, uint32_t& ANumero) override;
  uint32_t NumeroAuRang(int32_t ARang) override;
  int32_t RangDuNumero(uint32_t ANumero) override;
  std::vector<uint32_t> TousLesNumeros() override { return FTable->GetNumerosArticles(); }
  int32_t NombreEntrees() override { return FTable->NombreArticles(); }
  QString NomClasse() const override { return QStringLiteral("TIndexCreation_"); }
};

// A sorted index over fields compared by a TComparateurChamps, or by a comparison function of
// (its data, record A, record B, level) over a given field list.
class TIndexComparaisonInterne_;
using TypeFonctionComparaisonIndex = int (*)(const void* ADonneesComparaison, const void* A, const void* B,
                                             int32_t ALevel);

class TIndexComparaison_ : public TIndexXi {
 public:
  ~TIndexComparaison_() override;
  // Creates the index, registers it as the table's last hook (the table owns it) and answers it.
  // The table must be empty and outside transactions (else EInvalidOperation).
  static TIndexComparaison_* Creer(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                   std::unique_ptr<TComparateurChamps> AComparateur);
  // The same with a parent index, which the new index owns (nil for none).
  static TIndexComparaison_* Creer(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                   const TypeDeclarationIndex& ADeclaration,
                                   std::unique_ptr<TComparateurChamps> AComparateur);
  // The same over a comparison function and its data (not owned), with the fields it compares.
  static TIndexComparaison_* CreerAvecComparateur(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                                  const TypeDeclarationIndex& ADeclaration,
                                                  TypeFonctionComparaisonIndex AFonction,
                                                  const void* ADonneesComparaison,
                                                  std::vector<TInfoChamp*> AChamps);

  // ---- hook protocol
  bool AvantCreation(uint32_t ANumero, const void* ADonnees) override;
  void ApresCreation(uint32_t ANumero) override;
  bool AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) override;
  void ApresModification(uint32_t ANumero) override;
  bool AvantSuppression(uint32_t ANumero, const void* ADonnees) override;
  void ApresSuppression(uint32_t ANumero) override;
  void Vidage() override;
  // Room in the sorted list for ANombre more entries.
  void Reserver(int32_t ANombre) override;
  void DebutChargement() override;
  void FinChargement() override;
  std::unique_ptr<TObject> InitTransaction() override;
  void Commit(TObject* ACopie) override;
  void Rollback(TObject* ACopie) override;

  // ---- reads
  void EtapeSuivante(int32_t& ARang, uint32_t& ANumero) override;
  uint32_t NumeroAuRang(int32_t ARang) override;
  int32_t RangDuNumero(uint32_t ANumero) override;
  std::vector<uint32_t> TousLesNumeros() override;
  int32_t NombreEntrees() override;

  // The rank of the first entry whose first ALevel fields (all when ALevel <= 0) equal the
  // record's, or where it would be; ATrouve tells which.
  int32_t RechercherRang(const void* ADonnees, int32_t ALevel, bool& ATrouve);
  // The number of consecutive entries with an equal key, and the rank of the first.
  int32_t CompterCle(const void* ADonnees, int32_t ALevel, int32_t& APremierRang);
  std::vector<uint32_t> RechercherNumeros(const void* ADonnees, int32_t ALevel);
  std::vector<const TArticleXi_*> RechercherArticles(const void* ADonnees, int32_t ALevel);
  // The number of the first equal entry, 0 when none.
  uint32_t Rechercher(const void* ADonnees, int32_t ALevel);

  int ComparerDonnees(const void* A, const void* B, int32_t ALevel) const override { return Comparer(A, B, ALevel); }
  const TypeDeclarationIndex& Declaration() const { return FDeclaration; }
  // True for the plain unique declaration.
  bool EstUniqueSimple() const { return FDeclaration.EstSimple() && FDeclaration.Fonction == &TAuxDeclIndex::DeclIndexUnique; }
  TIndexXi* Parent() const { return FParent.get(); }
  // Built on first use after a read (see above); set on the empty index, before any read.
  void SetConstructionDifferee(bool ADifferee) { FConstructionDifferee = ADifferee; }
  bool ConstructionDifferee() const { return FConstructionDifferee; }
  // Whether a read's entries wait for the first use.
  bool ConstructionEnAttente() const { return FDiffere != nullptr; }
  // During a read, between the before-notice of a creation and its after-notice: the key this index
  // took of that record (ADonnees, the record the notice was given), its fields' keys one after the
  // other; nil otherwise. Another hook of the table reads it rather than work it out again.
  const std::string* CleDeLaCreationEnChargement(const void* ADonnees) const;
  std::vector<TInfoChamp*> Champs() const { return FComparateur ? FComparateur->GetChamps() : FChamps; }
  int32_t NombreEnAttente() const { return FEnAttente.Count(); }
  QString NomClasse() const override { return QStringLiteral("TIndexComparaison_"); }

 protected:
  TIndexComparaison_(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                     std::unique_ptr<TComparateurChamps> AComparateur);
  static TIndexComparaison_* Enregistrer(TXi& ATable, TIndexComparaison_* AIndex);
  friend TIndexComparaisonInterne_* CreerIndexReferencement(TXi&, std::unique_ptr<TComparateurChamps>);
  QString TexteObjet() const override { return FComparateur ? FComparateur->ToString() : QString(); }
  void DefinirParent(std::unique_ptr<TIndexXi> AParent) { FParent = std::move(AParent); }

 private:
  enum TypePlace : uint8_t { plAucune, plEnAttente, plListe };
  // The entries of a read (index_xi.cpp).
  struct TChargementIndex;

  const void* DonneesDe(uint32_t ANumero) const;
  int Comparer(const void* A, const void* B, int32_t ALevel) const {
    return FFonctionComparaison(FDonneesComparaison, A, B, ALevel);
  }
  // (key, mode, number) order of two numbers.
  bool Avant(uint32_t A, uint32_t B) const;
  // Lower bound of (record, mode, number) at ALevel from 0-based position ADebut: the 0-based
  // position of the first entry not before it.
  int32_t BorneInf(const void* ADonnees, int32_t ALevel, TypeModeIndexation AMode, uint32_t ANumero,
                   int32_t ADebut, bool& ATrouve) const;
  // True when an entry next to position APos other than ANumero has the record's full key.
  bool DoublonAutour(const void* ADonnees, int32_t APos, uint32_t ANumero) const;
  // Finds where the article is held, for the change in progress.
  void Localiser(uint32_t ANumero, const void* ADonnees, TypeModeIndexation AMode);
  void PlacerEnAttente() {
    if (FChargement) TerminerChargement();
    if (FDiffere) ConstruireDiffere();
    if (FEnAttente.Count() != 0) PlacerLesEntreesEnAttente();
  }
  // The entries of a read whose building waited: their keys taken from the articles as they are,
  // sorted and placed outside the levels' journals.
  void ConstruireDiffere();
  // The hash of the record by which a read built on first use checks its unique entries (texts with
  // case folded, numbers as they are); false when a field has no such value.
  bool HachageBrutDeChargement(const void* ADonnees, uint32_t& AHachage) const;
  // The entries of the read in progress placed in the sorted list (nothing changes if it fails);
  // ADeposer: dropped instead, their creations being rolled back.
  void TerminerChargement(bool ADeposer = false);
  // A read's entries sorted by key and placed at the end of the list (AHorsJournal: into the empty
  // list, outside the levels' journals).
  void PlacerChargement(TChargementIndex& AChargement, bool AHorsJournal);
  // The same entries with this index's keys, taken from the articles as they are now.
  std::unique_ptr<TChargementIndex> ClesDesEntrees(const TChargementIndex& AEntrees) const;
  // The byte key of the record for this index's comparison; false when a field has none.
  bool CleDeChargement(const void* ADonnees, std::string& ACle) const;
  void PlacerLesEntreesEnAttente();
  void Placer(uint32_t ANumero, TypeModeIndexation AMode, int32_t ARang);
  void VerifierOrdre() const;

  TListe_Transactionnelle FListe;     // sorted numbers
  TEnsemble_Transactionnel FEnAttente; // non-unique numbers not yet placed
  std::unique_ptr<TComparateurChamps> FComparateur;  // nil with a comparison function of the caller
  TypeFonctionComparaisonIndex FFonctionComparaison = nullptr;
  const void* FDonneesComparaison = nullptr;
  std::vector<TInfoChamp*> FChamps;                  // the compared fields, without comparer
  TypeDeclarationIndex FDeclaration;
  std::unique_ptr<TIndexXi> FParent;  // optional
  int32_t FDernierRang = 0;           // rank of the last hit, 0 when none
  // The change in progress, between a before-notice and its after-notice.
  bool FChangement = false;
  TypeModeIndexation FModeNouveau = modeNonIndexe;
  TypePlace FPlace = plAucune;
  int32_t FPosition = 0;              // 0-based, in the pending set or the sorted list
  int32_t FRangNouveau = 0;           // 0-based insertion position in the sorted list
  // The read in progress (nil outside one) and the creation announced during it.
  std::unique_ptr<TChargementIndex> FChargement;
  bool FCreationEnChargement = false;
  const void* FDonneesCreation = nullptr;  // the record of the creation announced during a read
  // Building on first use: the option, and the entries of the last read while they wait.
  bool FConstructionDifferee = false;
  std::unique_ptr<TChargementIndex> FDiffere;
  // The number of articles the table announced for the read about to begin (Reserver).
  std::size_t FReserveChargement = 0;
};

// The same for the records T of a typed table.
template <class T>
class TIndexComparaison : public TIndexComparaison_ {
 public:
  // The number of the first article whose key equals the record's; on a hit the record receives
  // the whole stored article, else it is left as it was.
  uint32_t RechercherEtLire(T& ADonnees, int32_t ALevel) {
    const uint32_t numero = Rechercher(&ADonnees, ALevel);
    if (numero != 0) FTable->Lire(numero, &ADonnees);
    return numero;
  }
  static TIndexComparaison* Creer(TXi& ATable, const TypeDeclarationIndex& ADeclaration,
                                  std::unique_ptr<TComparateurChamps> AComparateur) {
    return static_cast<TIndexComparaison*>(
        Enregistrer(ATable, new TIndexComparaison(ATable, ADeclaration, std::move(AComparateur))));
  }
  static TIndexComparaison* Creer(TXi& ATable, std::unique_ptr<TIndexXi> AParent,
                                  const TypeDeclarationIndex& ADeclaration,
                                  std::unique_ptr<TComparateurChamps> AComparateur) {
    auto* index = new TIndexComparaison(ATable, ADeclaration, std::move(AComparateur));
    index->DefinirParent(std::move(AParent));
    return static_cast<TIndexComparaison*>(Enregistrer(ATable, index));
  }

 protected:
  using TIndexComparaison_::TIndexComparaison_;
};

// The non-unique index a reference builds when no declared index fits.
class TIndexComparaisonInterne_ : public TIndexComparaison_ {
 public:
  QString NomClasse() const override { return QStringLiteral("TIndexComparaisonInterne_"); }
  QString ToString() const override { return QStringLiteral("IndexReferencement : ") + TIndexComparaison_::ToString(); }
  friend TIndexComparaisonInterne_* CreerIndexReferencement(TXi&, std::unique_ptr<TComparateurChamps>);

 protected:
  using TIndexComparaison_::TIndexComparaison_;
};
TIndexComparaisonInterne_* CreerIndexReferencement(TXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur);

// Among the table's sorted indexes with a plain declaration, the first unique one whose first
// ANombre fields include each of the first ANombre given fields, else the first such non-unique
// one, else nil.
TIndexComparaison_* TrouverIndex(const TXi& ATable, const std::vector<TInfoChamp*>& AChamps, int32_t ANombre);

// A walk over an index.
struct TypeParcoursTri {
  int32_t Etat = 0;  // 0 not started, 1 running, 2 ended
  int32_t Rang = 0;
  uint32_t Numero = 0;
  TIndexXi* Index = nullptr;
  TXi* Table = nullptr;
};
void ParcoursTriDepuisDebut(TypeParcoursTri& AParcours, TIndexXi& AIndex);
// True when the key was found.
bool ParcoursTriDepuisCle(TypeParcoursTri& AParcours, TIndexComparaison_& AIndex, const void* ADonnees,
                          int32_t ALevel);
// The next number of the walk; false once it has ended.
bool ParcoursTriSuivant(TypeParcoursTri& AParcours, uint32_t& ANumero);
