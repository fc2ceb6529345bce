#pragma once
// Tables with a cursor. Screens and services often work on one current article: they put a key in
// an edit buffer, seek it through an index, step forwards and backwards, change the buffer and
// write it back. TXiCourant is a table that owns such a cursor (TGestionCourant_, typed
// TGestionCourant<T> holding the buffer itself) and keeps it in step with the table: the buffer
// follows modifications of the current article, is cleared when that article is deleted or the
// table emptied, and is reloaded after a rollback.
//
// The outcome of the last cursor access, or of the last creation, modification or deletion made
// through a TXiCourant, is kept per thread in EtatAccesCourant: after an access, 0 when no article
// was reached, 1 when one was, 2 when one was reached through an index but its key differs from the
// key that was in the buffer; after a change, the table's status (1 created, 0 done, -2 to -5
// refused or missing).
//
// With the libraries' "verifximodifie" option on (read through DefinirLectureOptionVerifXiModifie),
// NonModifie compares the buffer with the stored record, field by field; off, it answers true.

#include "index_xi.h"
#include "table_xi.h"

#include <cstdint>
#include <memory>
#include <vector>

// The calling thread's access status.
extern thread_local int32_t EtatAccesCourant;

// The libraries' "verifximodifie" option. Its owner installs the reader; without one the option is
// off.
using TypeLectureOptionVerifXiModifie = bool (*)();
void DefinirLectureOptionVerifXiModifie(TypeLectureOptionVerifXiModifie ALecture);
bool OptionVerifXiModifieActive();

// A stack of article numbers: 10 slots at first, n + n div 2 + 1 when full.
struct TypePile {
  std::vector<uint32_t> FElements;
  int32_t FNombre = 0;
  void Empiler(uint32_t ANumero);
  // False on an empty stack.
  bool Depiler(uint32_t& ANumero);
  bool EstVide() const { return FNombre == 0; }
};

class TXiCourant;

// The cursor of a table: the current article, the index of the last positioned access and the
// edit buffer (a record of the table's type).
class TGestionCourant_ : public TObject {
 public:
  explicit TGestionCourant_(TXiCourant& ATable);
  ~TGestionCourant_() override = default;
  TGestionCourant_(const TGestionCourant_&) = delete;
  TGestionCourant_& operator=(const TGestionCourant_&) = delete;

  // Direct access: clears the current index.
  bool Acceder(uint32_t ANumero);
  // The article at rank ARang of the index (none outside), which becomes the current index.
  bool AccederParRang(TIndexXi& AIndex, int32_t ARang);
  bool AccederAuPremier(TIndexXi& AIndex) { return AccederParRang(AIndex, 1); }
  // The index's last entry. Its rank is the index's own count, not the table's: an index that
  // filters the table holds fewer entries, and the table's count would reach past its end.
  bool AccederAuDernier(TIndexXi& AIndex);
  // The rank after the current article's in the index (rank 1 when the index does not hold it).
  bool Avancer(TIndexXi& AIndex);
  // The rank before the current article's (none when it was first); the index's last rank when
  // it does not hold it (as AccederAuDernier).
  bool Reculer(TIndexXi& AIndex);
  // Seeks the buffer's key (all fields) and accesses the first equal entry or the one that
  // follows; answers the rank. The status tells which: 1 found, 2 a following article, 0 none.
  int32_t Chercher(TIndexComparaison_& AIndex);
  void Sauver();
  // False on an empty stack; otherwise pops a number and accesses it as Acceder does.
  bool Restaurer();
  // Creates an article from the buffer through the table's CreerArticle and makes it current; 0
  // when refused. For the table's own use: it goes past the identifier and reference checks of
  // the client/server tables.
  uint32_t CreerEtAcceder();
  // Reloads the current article into the buffer, discarding its changes; clears the index.
  bool AnnulerModifications();
  bool NonModifie() const;
  static int32_t EtatAccesCourant() { return ::EtatAccesCourant; }

  uint32_t NumeroArticleCourant() const { return FNumeroArticleCourant; }
  TIndexXi* IndexCourant() const { return FIndexCourant; }
  void* Fenetre() { return FPointeurFenetre; }
  const void* Fenetre() const { return FPointeurFenetre; }
  int32_t ProfondeurPile() const { return FPileSauvegarde.FNombre; }

 protected:
  friend class TXiCourant;
  // Loads article ANumero into the buffer (or clears it when missing) and answers whether it
  // exists; the status of the load is kept in FStatutChargement.
  bool ChargerArticle(uint32_t ANumero);
  void ViderFenetre();

  TypePile FPileSauvegarde;
  TXiCourant* FXi;
  TIndexXi* FIndexCourant = nullptr;
  uint32_t FNumeroArticleCourant = 0;
  void* FPointeurFenetre = nullptr;
  int32_t FStatutChargement = 0;
};

// The cursor of a table of records T: the buffer is a T.
template <class T>
class TGestionCourant : public TGestionCourant_ {
 public:
  explicit TGestionCourant(TXiCourant& ATable) : TGestionCourant_(ATable) { FPointeurFenetre = &FFenetre; }
  T& Courant() { return FFenetre; }
  const T& Courant() const { return FFenetre; }

 private:
  T FFenetre{};
};

class TXiCourant : public TXi {
 public:
  explicit TXiCourant(const TypeDescripteurArticle& ADescripteur);
  // Frees the cursor first.
  ~TXiCourant() override;

  // The cursor (nil when the table has none).
  TGestionCourant_* GestionCourant() const { return FGestionCourant.get(); }

  uint32_t CreerArticle(const void* ADonnees) override;
  bool ModifierArticle(uint32_t ANumero, const void* ADonnees) override;
  bool SupprimerArticle(uint32_t ANumero) override;
  void Rollback() override;
  void Vider() override;

  QString NomClasse() const override { return QStringLiteral("TXiCourant"); }

 protected:
  // The cursor of this table: none here; the typed tables create a TGestionCourant<T>. A virtual
  // cannot answer for a descendant while the table is built, so the typed tables call
  // InstallerGestionCourant at the end of their construction.
  virtual std::unique_ptr<TGestionCourant_> CreerGestionCourant() { return nullptr; }
  void InstallerGestionCourant();

 private:
  std::unique_ptr<TGestionCourant_> FGestionCourant;
};

// What every typed table of records T adds to its untyped class B (TXiCourant or a descendant):
// its cursor, its indexes TIndexComparaison<T>, default records and typed reads.
template <class T, class B>
class TXiCoucheTypee : public B {
 public:
  using B::B;

  TGestionCourant<T>* Courant() { return static_cast<TGestionCourant<T>*>(this->GestionCourant()); }

  // A sorted index on the named fields ("!" before a name: descending), plain declaration, no
  // parent; an unknown name raises EExceptionErreurCreationIndex. The table must be empty and
  // outside transactions.
  TIndexComparaison<T>* DeclarerIndex(bool AUnique, const QStringList& ANomsChamps) {
    auto comparateur = std::make_unique<TComparateurChamps>();
    comparateur->CreerDepuisChamps(this->GetInfosChamps(), ANomsChamps);
    return TIndexComparaison<T>::Creer(*this, GetDeclarationUnicite(AUnique), std::move(comparateur));
  }

  // Fills a new record with its default values: here a zero record.
  virtual void InitialiserArticle(T& ADonnees) { ADonnees = T{}; }
  void RemplirParDefaut(void* ADonnees) override { InitialiserArticle(*static_cast<T*>(ADonnees)); }

  // Article ANumero; a missing one raises EExceptionArticleInexistant.
  void Lire(uint32_t ANumero, T& ADonnees) const {
    if (!TXi::Lire(ANumero, &ADonnees)) throw EExceptionArticleInexistant(this, ANumero);
  }
  // The same without raising: a missing article gives a zero record and false.
  bool EssayerLire(uint32_t ANumero, T& ADonnees) const { return TXi::Lire(ANumero, &ADonnees); }
  using TXi::Lire;

 protected:
  std::unique_ptr<TGestionCourant_> CreerGestionCourant() override {
    return std::make_unique<TGestionCourant<T>>(*this);
  }
};

// The typed table of records T with a cursor, without identifiers, references or write delegate:
// articles TArticle<T>, indexes TIndexComparaison<T>.
template <class T>
class TXiTypee : public TXiCoucheTypee<T, TXiCourant> {
 public:
  explicit TXiTypee(const TypeInfoType* AInfoType) : TXiCoucheTypee<T, TXiCourant>(DescripteurArticle<T>(AInfoType)) {
    this->InstallerGestionCourant();
  }

  QString NomClasse() const override {
    return QStringLiteral("TXi<") + (this->Descripteur().InfoType ? this->Descripteur().InfoType->NomType() : QString()) +
           u'>';
  }
};
