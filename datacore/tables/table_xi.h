#pragma once
// In-memory tables of articles. TXi holds records of one fixed type; each stored record, an
// article, carries a number (a Cardinal from 1 up) that the table gives out itself, the smallest
// free one first, so that numbers freed by deletions are reused and the article list stays dense.
//
// State that a rollback must restore lives in transactional collections: the articles by number
// (TListeArticlesXi, slot n - 1 holds article n, nil for a free number) and the free numbers
// (TEnsemble_Transactionnel: numbers below the highest live one whose article was deleted). The
// highest live number is therefore always the live count plus the count of free numbers.
//
// Levels nest to any depth and cost nothing until the first change under them: InitTransaction only
// counts a pending level; the first creation, modification, deletion or emptying materialises it
// (TInfosTransaction: a snapshot of the table's own state, taken through CreerEtat and put back
// through Assigner, whose pending count says how many outer pending levels the new level covers).
// Inside a level an article modified for the first time is backed up once; a deleted article is
// kept, not copied; an article created and deleted in the same level is simply freed. Articles
// carry a stamp: -2 committed, L + 1 created in the level of stamp L, L + 2 backed up in it, -1
// released. Commit hands backups, creations and deletions to the enclosing level (or settles them
// when there is none); Rollback puts every record, number and count back as it was when the level
// opened. Commit or Rollback with no level open is a programming error: it raises
// EInvalidOperation and changes nothing.
//
// Hooks (THookXi) see every creation, modification and deletion before it happens (and may refuse
// it) and after; they open, commit and roll back levels with the table. The indexes are built on
// that protocol elsewhere; this file only calls it. Each table also owns its natural-order index
// (IndexCreation), which is not a hook. A refusal is not an exception: the result is 0
// or false and the refusing hook and the status stay readable until the next operation.
//
// Articles, backups and temporary record buffers come from block allocators. A table is used from
// one thread and nothing is locked.

#include "allocateur_par_bloc.h"
#include "attributs_types.h"
#include "chaines_ressources.h"
#include "collection_transactionnelle.h"
#include "description_champs.h"
#include "exceptions.h"
#include "interface.h"
#include "objet.h"

#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_ArticleInexistant, "Xi", "RS_ArticleInexistant", "Article inexistant");
ORB_CHAINE_RESSOURCE(RS_ValidationSansNiveau, "Xi", "RS_ValidationSansNiveau",
                     "Validation demandée sans niveau de transaction ouvert");
ORB_CHAINE_RESSOURCE(RS_AnnulationSansNiveau, "Xi", "RS_AnnulationSansNiveau",
                     "Annulation demandée sans niveau de transaction ouvert");

// An object handed out as an interface without reference counting: its owner frees it. The query
// answers S_OK for the interfaces the object implements, E_NOINTERFACE otherwise; adding and
// releasing a reference both answer -1 and never free.
class TObjIntf : public TObject, public IInterface {
 public:
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

 protected:
  // IInterface alone here; descendants add theirs.
  virtual bool ChercherInterface(const TGUID& AIID, void** AObjet);
};

// Stamps of articles.
inline constexpr int32_t KEstampilleValidee = -2;  // belongs to no open level
inline constexpr int32_t KEstampilleLiberee = -1;  // given back to the allocator

// An article: its stamp and its number; the record follows (TArticle<T>).
class TArticleXi_ : public TObject {
 public:
  int32_t FTransaction = KEstampilleValidee;
  uint32_t FNumero = 0;
};

template <class T>
class TArticle : public TArticleXi_ {
 public:
  T FDonnees{};
};

// What a table needs to know of its article class and record type.
struct TypeDescripteurArticle {
  const TypeInfoType* InfoType = nullptr;          // the record's description, nil when none
  bool CleanupNecessaire = false;                  // the record has fields needing finalisation
  bool DestructeurNecessaire = false;              // articles are released through their destructor
  int32_t OffsetDonnees = 0;                       // offset of the record inside the article
  int32_t TailleDonnees = 0;                       // record size in bytes
  int32_t AlignementDonnees = 1;                   // record alignment
  void (*Copier)(const void* ASource, void* ADestination) = nullptr;
  // The same, the destination taking the source's fields (the source is left moved-from).
  void (*Deplacer)(void* ASource, void* ADestination) = nullptr;
  // Finalises the record's managed fields; with AZero the record is left as a zero record.
  void (*Effacer)(void* ADonnees, bool AZero) = nullptr;
  void (*ConstruireDonnees)(void* AEmplacement) = nullptr;  // a zero record in raw storage
  void (*DetruireDonnees)(void* ADonnees) = nullptr;
  const TypeClasseObjetBrut* ClasseArticle = nullptr;
  // Value equality of two records, field by field (nil when the record type has no equality: the
  // field descriptions are used instead).
  bool (*Egal)(const void* A, const void* B) = nullptr;
};

// The descriptor of the articles of record type T (AInfoType: T's hand-declared description).
template <class T>
TypeDescripteurArticle DescripteurArticle(const TypeInfoType* AInfoType = nullptr) {
  TypeDescripteurArticle d;
  d.InfoType = AInfoType;
  d.CleanupNecessaire = !std::is_trivially_destructible_v<T>;
  d.DestructeurNecessaire = false;
  {
    const TArticle<T> modele;
    d.OffsetDonnees = int32_t(reinterpret_cast<const char*>(&modele.FDonnees) -
                              reinterpret_cast<const char*>(static_cast<const TArticleXi_*>(&modele)));
  }
  d.TailleDonnees = int32_t(sizeof(T));
  d.AlignementDonnees = int32_t(alignof(T));
  d.Copier = [](const void* ASource, void* ADestination) {
    *static_cast<T*>(ADestination) = *static_cast<const T*>(ASource);
  };
  d.Deplacer = [](void* ASource, void* ADestination) {
    *static_cast<T*>(ADestination) = std::move(*static_cast<T*>(ASource));
  };
  d.Effacer = [](void* ADonnees, bool) { *static_cast<T*>(ADonnees) = T{}; };
  d.ConstruireDonnees = [](void* AEmplacement) { ::new (AEmplacement) T{}; };
  d.DetruireDonnees = [](void* ADonnees) { static_cast<T*>(ADonnees)->~T(); };
  d.ClasseArticle = &ClasseObjetBrut<TArticle<T>>();
  if constexpr (std::equality_comparable<T>)
    d.Egal = [](const void* A, const void* B) { return *static_cast<const T*>(A) == *static_cast<const T*>(B); };
  return d;
}

// The articles by number: slot n - 1 holds article n, nil for a free number.
class TListeArticlesXi : public TCollection_Transactionnelle<TArticleXi_*> {
 public:
  void Append(TArticleXi_* AArticle) { Inserer(FCount, AArticle); }
  // Overwrites slot APos, journalling the pointer it held.
  void SetVal(int32_t APos, TArticleXi_* AArticle);
};

// Raised for a missing article. The message is "Article inexistant", preceded by the table's class
// name and a blank when the libraries' debug option is on and the table is known.
class TXi;
class TIndexXi;
class EExceptionArticleInexistant : public Exception {
 public:
  EExceptionArticleInexistant(const TXi* ATable, uint32_t ANumero);
  QString NomClasse() const override { return QStringLiteral("EExceptionArticleInexistant"); }
  const TXi* FTable;
  uint32_t FNumero;
};

// What a table calls on the objects that watch it (its indexes). Before-notices may refuse by
// answering false. When a level materialises, each hook hands a copy of its state (or nil when it
// keeps its own levels, as the indexes do on their transactional lists); the copy comes back to it
// at the level's commit or rollback and is freed by the table afterwards.
class THookXi : public TObjIntf {
 public:
  ~THookXi() override = default;
  virtual bool AvantCreation(uint32_t /*ANumero*/, const void* /*ADonnees*/) { return true; }
  virtual void ApresCreation(uint32_t /*ANumero*/) {}
  virtual bool AvantModification(uint32_t /*ANumero*/, const void* /*AActuelles*/, const void* /*ANouvelles*/) {
    return true;
  }
  virtual void ApresModification(uint32_t /*ANumero*/) {}
  virtual bool AvantSuppression(uint32_t /*ANumero*/, const void* /*ADonnees*/) { return true; }
  virtual void ApresSuppression(uint32_t /*ANumero*/) {}
  // The table is being emptied (no deletion notice follows).
  virtual void Vidage() {}
  // About ANombre more creations are coming (nothing here).
  virtual void Reserver(int32_t /*ANombre*/) {}
  // A read of many articles begins, and has ended (see TXi::DebutChargement).
  virtual void DebutChargement() {}
  virtual void FinChargement() {}
  virtual std::unique_ptr<TObject> InitTransaction() { return nullptr; }
  virtual void Commit(TObject* /*ACopie*/) {}
  virtual void Rollback(TObject* /*ACopie*/) {}
};

class TInfosTransaction;
class TIndexCreation_;

// The table's own state, as the snapshot of a level keeps it. Descendants with more state (an
// identifier counter) derive from it and override CreerEtat and Assigner.
struct TEtatXi {
  virtual ~TEtatXi() = default;
  TInfosTransaction* FTransaction = nullptr;  // the current level
  int32_t FNbTransactionsEnAttente = 0;       // pending levels
  int32_t FNombreArticles = 0;               // live articles
};

// One backup: a copy of the article's record and of its stamp before the level, and the article.
struct TypeSauvegardeArticle {
  TArticleXi_* FSauvegarde;
  TArticleXi_* FArticle;
};

// The articles created in one level, in creation order. Taking one out (its deletion in the same
// level) costs amortised constant time: past a few articles, a position index is built on the
// first removal and kept up to date; removed entries leave a hole (nil) that is skipped, and the
// list is compacted when holes make half of it.
class TCreationsNiveau {
 public:
  // May raise (no room): nothing is changed then.
  void Ajouter(TArticleXi_* AArticle);
  // False when the article is not in the list. Never raises (without room for the index, the
  // article is searched from the end).
  bool Retirer(TArticleXi_* AArticle) noexcept;
  // Room for the articles of ASource, so that AjouterSansEchec cannot fail (it drops the index,
  // which is rebuilt when needed).
  void PreparerReception(const TCreationsNiveau& ASource);
  void AjouterSansEchec(TArticleXi_* AArticle) noexcept;
  // Each article, in creation order.
  template <class F>
  void PourChaque(F AFonction) const {
    for (TArticleXi_* article : FListe)
      if (article) AFonction(article);
  }
  std::size_t Nombre() const { return FListe.size() - FTrous; }

 private:
  static constexpr std::size_t KTailleSansIndex = 32;
  void OublierIndex() noexcept;
  void Compacter() noexcept;

  std::vector<TArticleXi_*> FListe;  // nil: an article taken out
  std::size_t FTrous = 0;
  bool FIndexe = false;
  std::unordered_map<const TArticleXi_*, std::size_t> FPositions;  // valid when FIndexe
};

// One materialised level.
class TInfosTransaction : public TObject {
 public:
  std::unique_ptr<TEtatXi> FSnapshot;  // the table's state when the level materialised
  int32_t FEstampille = 0;             // 4 for the outermost level, else the enclosing one's + 4
  std::vector<TypeSauvegardeArticle> FSauvegardes;
  TCreationsNiveau FCreations;
  std::vector<TArticleXi_*> FSuppressions;                  // kept alive for a rollback
  std::vector<std::unique_ptr<TObject>> FCopiesHooks;       // one per hook present at materialisation
  TInfosTransaction* Englobant() const { return FSnapshot->FTransaction; }
};

// Debugging dumps of a table, read by a debugger: a block made of the 32-bit marker 0xDEADBEEF,
// the 32-bit length of the text that follows, then the text, a debug stream (TDebugStream) of
// strings. An empty block stands for nil (an error, or no table).
class TDbgXi : public TClasseNonInstanciable {
 public:
  static constexpr uint32_t KMarqueur = 0xDEADBEEFu;
  static void Initialiser() {}
  // The names of the record's fields.
  static QByteArray NomsChamps(const TXi* ATable);
  // ANombre articles of an index (the natural order when nil) from rank ARang (0-based): for each,
  // its number, then the text of each field (0 and "<>" per field when there is no article at
  // that rank).
  static QByteArray Contenu(const TXi* ATable, int32_t ANombre, int32_t ARang = 0, TIndexXi* AIndex = nullptr);
};

// Status of the last operation.
enum : int32_t {
  KStatutCree = 1,
  KStatutFait = 0,
  KStatutCreationRefusee = -2,
  KStatutSuppressionInexistant = -3,
  KStatutModificationInexistant = -4,
  KStatutModificationRefusee = -5,
};

class TXi : public TObjIntf {
 public:
  explicit TXi(const TypeDescripteurArticle& ADescripteur);
  // Rolls every open level back (pending or materialised), then frees the hooks, last registered
  // first.
  ~TXi() override;
  TXi(const TXi&) = delete;
  TXi& operator=(const TXi&) = delete;

  // ---- state of the table
  virtual std::unique_ptr<TEtatXi> CreerEtat() const;
  virtual void Assigner(const TEtatXi& AEtat);

  // ---- levels
  // Counts a pending level; answers the table.
  virtual TXi* InitTransaction();
  virtual void Commit();
  virtual void Rollback();
  bool EstEnTransaction() const { return FNbTransactionsEnAttente > 0 || FTransaction != nullptr; }
  int32_t NbTransactionsEnAttente() const { return FNbTransactionsEnAttente; }
  const TInfosTransaction* TransactionCourante() const { return FTransaction; }

  // ---- changes
  // The new article's number, 0 when a hook refused.
  virtual uint32_t CreerArticle(const void* ADonnees);
  // The same through CreerArticle, the new article taking the fields of the buffer rather than a
  // copy of them: once the article is created the buffer holds moved-from fields, to be filled
  // again before any other use (a refused creation leaves it as it was).
  uint32_t CreerArticleDepuisTampon(void* ATampon);
  virtual bool ModifierArticle(uint32_t ANumero, const void* ADonnees);
  virtual void RemplirParDefaut(void* /*ADonnees*/) {}
  virtual bool SupprimerArticle(uint32_t ANumero);
  virtual bool EstModifiable(uint32_t /*ANumero*/) { return true; }
  virtual bool EstSupprimable(uint32_t /*ANumero*/) { return true; }
  // Deletes every article; hooks get the emptying notice, no deletion notice.
  virtual void Vider();
  // Room for ANombre more articles (a read that knows its count): the article storage, the
  // article list and the hooks' own lists grow once instead of step by step.
  void ReserverArticles(int32_t ANombre);
  // Bracket a read of many articles (a file, a whole-base stream): the hooks may then hold what they
  // would place article by article and place it all at once when it ends. Whatever else happens in
  // between (a lookup, a change, a level opened or closed) is served as usual.
  void DebutChargement();
  void FinChargement();

  // ---- reading
  // Copies article ANumero into ADonnees; a missing one gives a zero record and false.
  bool Lire(uint32_t ANumero, void* ADonnees) const;
  // Mode 0: nil when missing; 1: raises EExceptionArticleInexistant; 2 and 3: the default article.
  const TArticleXi_* GetArticle(uint32_t ANumero, int32_t AMode) const {
    if (const TArticleXi_* article = ArticleOuNil(ANumero)) return article;
    return ArticleManquant(ANumero, AMode);
  }
  bool ArticleExiste(uint32_t ANumero) const;
  void VerifierArticle(uint32_t ANumero, bool AZeroAutorise) const;
  static int32_t NombreArticles(const TXi* ATable) { return ATable ? ATable->FNombreArticles : 0; }
  int32_t NombreArticles() const { return FNombreArticles; }
  std::vector<uint32_t> GetNumerosArticles() const;
  const TInfosChamps* GetInfosChamps() const;
  // The record inside an article.
  const void* Donnees(const TArticleXi_* AArticle) const {
    return reinterpret_cast<const char*>(AArticle) + FDescripteur.OffsetDonnees;
  }
  const TypeDescripteurArticle& Descripteur() const { return FDescripteur; }
  const TEnsemble_Transactionnel& NumerosLibres() const { return FLibres; }
  // The highest live number (0 for an empty table).
  uint32_t PlusGrandNumero() const { return uint32_t(FNombreArticles) + uint32_t(FLibres.Count()); }
  int32_t Statut() const { return FStatut; }
  THookXi* HookRefus() const { return FHookRefus; }

  // ---- hooks
  // Appends a hook; the table owns it.
  void AjouterHook(std::unique_ptr<THookXi> AHook);
  // The hooks in registration order.
  const std::vector<std::unique_ptr<THookXi>>& Hooks() const { return FHooks; }
  // The natural order of the table (by article number); not among the hooks.
  TIndexCreation_* IndexCreation() const { return FIndexCreation.get(); }

  // ---- temporary record buffers
  // A zero record from the buffer allocator.
  void* PrendreBuffer(bool AZero);
  // Gives a buffer back (its record is finalised in every case, since it was built on taking).
  void RendreBuffer(void* ABuffer, bool AFinaliser);

  virtual QString NomClasse() const { return QStringLiteral("TXi"); }

 protected:
  void Materialiser();
  // Releases an article as a deletion does, in the context of level ANiveau (nil: none).
  void LibererArticle(TArticleXi_* AArticle, TInfosTransaction* ANiveau);
  void DetruireArticle(TArticleXi_* AArticle);
  void* DonneesModifiables(TArticleXi_* AArticle) const {
    return reinterpret_cast<char*>(AArticle) + FDescripteur.OffsetDonnees;
  }
  // Slot n - 1, nil for a free number or one beyond the list (0 wraps round to beyond it).
  TArticleXi_* ArticleOuNil(uint32_t ANumero) const {
    const uint32_t position = ANumero - 1;
    return position < uint32_t(FArticles.Count()) ? FArticles.ValeurA(int32_t(position)) : nullptr;
  }
  // What GetArticle answers for a missing article.
  const TArticleXi_* ArticleManquant(uint32_t ANumero, int32_t AMode) const;

  TInfosTransaction* FTransaction = nullptr;
  TypeDescripteurArticle FDescripteur;
  TAllocateurRawObjects FAllocateurBackups;
  TAllocateurRawObjects FAllocateurArticles;
  TAllocateurParBloc FAllocateurBufferTmp;
  int32_t FNombreArticles = 0;
  std::vector<std::unique_ptr<THookXi>> FHooks;
  TListeArticlesXi FArticles;
  TArticleXi_* FArticleDefaut = nullptr;
  TEnsemble_Transactionnel FLibres;
  mutable std::unique_ptr<TInfosChamps> FInfosChamps;
  std::unique_ptr<TIndexCreation_> FIndexCreation;
  THookXi* FHookRefus = nullptr;
  int32_t FNbTransactionsEnAttente = 0;
  int32_t FStatut = KStatutFait;
  // The buffer of CreerArticleDepuisTampon while it runs.
  void* FTamponDeplacable = nullptr;
};
