#pragma once
// Client/server tables: the tables that a base keeps, saves and sends to its peers. A
// TXiClientServeur_ is a table with a cursor whose records may carry an identifier: the Cardinal
// field named "ident" (without regard to case). Identifiers are given out once by a counter (the
// last one given, 0 at creation) and travel with the records; article numbers stay local to the
// table in memory. The counter is part of the table's state, so a rollback gives back the
// identifiers consumed in the level. A unique index on the identifier finds articles by identifier.
//
// References: a field of one table's records holding the article number (or the identifier) of an
// article of another table, or of the same one. Each declared reference (TReferencement) is kept
// by the table that declares it and registered with its target, which then refuses to delete an
// article still referenced (never cascading). Creer, Modifier and Supprimer check identifiers and
// references and raise on every refusal; the table is unchanged when a check fails. With a write
// delegate (IPersistanceXi, the network table) installed, the change itself is handed to it.
//
// TXiClientServeur<T> binds this to the records T; TXiTypee<T> (table_courante.h) is the same typed
// layer without identifiers, references or delegate.

#include "index_xi.h"
#include "objet_interfacable.h"
#include "table_courante.h"
#include "table_xi.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_ErreurReferencement, "XiClientServeur", "RS_ErreurReferencement", "Erreur de référencement");
ORB_CHAINE_RESSOURCE(RS_SuppressionArticleReference, "XiClientServeur", "RS_SuppressionArticleReference",
                     "Tentative de suppression d'un article référencé");
ORB_CHAINE_RESSOURCE(RS_ModificationChampProtege, "XiClientServeur", "RS_ModificationChampProtege",
                     "Tentative de modification d'un champ protégé");
ORB_CHAINE_RESSOURCE(RS_ModificationImpossible, "XiClientServeur", "RS_ModificationImpossible",
                     "Erreur : modification de l'article impossible");
ORB_CHAINE_RESSOURCE(RS_CreationImpossible, "XiClientServeur", "RS_CreationImpossible",
                     "Erreur : création de l'article impossible");
ORB_CHAINE_RESSOURCE(RS_ChampReferenceInvalide, "XiClientServeur", "RS_ChampReferenceInvalide",
                     "Champ de référence inexistant ou autre qu'un entier de 32 bits : %1");

class TXiClientServeur_;
template <class T>
class TXiClientServeur;

// The write delegate of a client/server table: it makes the changes the table is asked for (the
// network table, which gives identifiers and journals each change). The record handed to Creer
// and Modifier is the caller's own when the caller gave a modifiable one (else a copy): a delegate
// may refresh it with the article as stored, its identifier included.
class IPersistanceXi : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{138BD8AB-C48E-4CFB-A310-A11BED962A40}");
  // The new article's number.
  virtual uint32_t Creer(void* ADonnees) = 0;
  virtual bool Modifier(uint32_t ANumero, void* ADonnees) = 0;
  virtual bool Supprimer(uint32_t ANumero) = 0;

 protected:
  ~IPersistanceXi() = default;
};

class IXiClientServeur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{A2413BD6-3364-4962-806E-9F975AB2BE78}");
  virtual TRef<IPersistanceXi> GetDelegue() = 0;
  virtual void SetDelegue(IPersistanceXi* ADelegue) = 0;

 protected:
  ~IXiClientServeur() = default;
};

// The typed table behind an interface (no identifier: it is not asked through QueryInterface).
template <class T>
class IXiType : public IInterface {
 public:
  virtual TXiClientServeur<T>* Table() = 0;

 protected:
  ~IXiType() = default;
};

// The tables of a base by the value type of their identifiers; the base creates it and hands it to
// every table.
class TAssocParGenreValeurEtTable : public TObject {
 public:
  void Ajouter(const TypeInfoType* AType, TXiClientServeur_* ATable);
  std::vector<TXiClientServeur_*> Tables(const TypeInfoType* AType) const { return FAssoc.value(AType); }
  QHash<const TypeInfoType*, std::vector<TXiClientServeur_*>> FAssoc;
};

// Values refused by a reference even when the target article exists: a chain.
class TListeValInterdites : public TObject {
 public:
  explicit TListeValInterdites(uint32_t AValeur, std::unique_ptr<TListeValInterdites> ANext = nullptr)
      : FValeur(AValeur), FNext(std::move(ANext)) {}
  ~TListeValInterdites() override;
  bool Contient(uint32_t AValeur) const;
  uint32_t FValeur;
  std::unique_ptr<TListeValInterdites> FNext;
};

// Rewrites a reference value: (data, target table, value, by identifier) -> the value to store.
using TypeFonctionTraduction = uint32_t (*)(void* AData, TXiClientServeur_* ATable, uint32_t AValeur, bool AParIdent);

// A reference held by a field of the owner table's records.
class TReferencement : public TObject {
 public:
  ~TReferencement() override = default;
  virtual bool EstValide(const void* ADonnees) const = 0;
  virtual TXiClientServeur_* TableDest(const void* ADonnees) const = 0;
  // The referenced article number of the target.
  virtual uint32_t NumeroReference(const void* ADonnees) const = 0;
  // Reads the value (turned from identifier into number by the target for a reference by
  // identifier), hands it to AFonction and writes the answer into the field.
  virtual void Traduire(void* ADonnees, TypeFonctionTraduction AFonction, void* AData) const = 0;
  virtual bool EstAutoReference() const = 0;
  // Registers the reference among the target's incoming references.
  virtual void Enregistrer() = 0;
  // The field holds the same value in both records.
  virtual bool EstInchange(const void* ANouvelles, const void* AActuelles) const = 0;
  virtual std::vector<TXiClientServeur_*> TablesDest() const = 0;
  // The owner's articles that reference article ANumero of ATable (none when ATable is not a
  // target); with AIgnorerSoiMeme, article ANumero itself is left out of a self-reference.
  virtual void ListeNumerosReferencant(const TXiClientServeur_* ATable, uint32_t ANumero, std::vector<uint32_t>& ANumeros,
                                       bool AIgnorerSoiMeme) const = 0;
  virtual QString ToString() const = 0;
  // The text form followed by "[", the numbers separated by ", ", "]".
  QString ToStringAvecNumeros(const std::vector<uint32_t>& ANumeros) const;
  // The target table is being destroyed: the reference forgets it.
  virtual void OublierTable(const TXiClientServeur_* ATable) = 0;
};
using TReferencements = std::vector<TReferencement*>;

class TImplReferencement : public TReferencement {
 public:
  bool EstValide(const void* ADonnees) const override;
  uint32_t NumeroReference(const void* ADonnees) const override;
  void Traduire(void* ADonnees, TypeFonctionTraduction AFonction, void* AData) const override;
  bool EstAutoReference() const override;
  void Enregistrer() override;
  bool EstInchange(const void* ANouvelles, const void* AActuelles) const override;
  void ListeNumerosReferencant(const TXiClientServeur_* ATable, uint32_t ANumero, std::vector<uint32_t>& ANumeros,
                               bool AIgnorerSoiMeme) const override;
  // Owner : [(par_ident, null_ok) ]field -> target.
  QString ToString() const override;
  virtual const TListeValInterdites* ValeursInterdites() const { return nullptr; }
  // The target's class name, "NIL" without one.
  virtual QString DescriptionCible() const;

  // The 32-bit value of the field.
  uint32_t Valeur(const void* ADonnees) const;
  void SetValeur(void* ADonnees, uint32_t AValeur) const;

  TInfoChamp* FChamp = nullptr;
  TXiClientServeur_* FOwner = nullptr;
  bool FNullAutorise = false;
  bool FParIdent = false;
  TIndexComparaison_* FIndexRecherche = nullptr;
  int32_t FNbChamps = 1;

 protected:
  // Finds (or creates) the owner's index on the field.
  TImplReferencement(TXiClientServeur_& AOwner, bool ANullAutorise, TInfoChamp* AChamp, bool AParIdent);
};

class TReferencementSimple : public TImplReferencement {
 public:
  // By article number.
  TReferencementSimple(TXiClientServeur_& AOwner, bool ANullAutorise, TXiClientServeur_* ATableDest, TInfoChamp* AChamp);
  // By identifier.
  static std::unique_ptr<TReferencementSimple> CreateParIdent(TXiClientServeur_& AOwner, bool ANullAutorise,
                                                              TXiClientServeur_* ATableDest, TInfoChamp* AChamp);
  TXiClientServeur_* TableDest(const void* ADonnees) const override;
  std::vector<TXiClientServeur_*> TablesDest() const override;
  const TListeValInterdites* ValeursInterdites() const override { return FValsInterdites.get(); }
  void OublierTable(const TXiClientServeur_* ATable) override;

  TXiClientServeur_* FTableDest;
  std::unique_ptr<TListeValInterdites> FValsInterdites;

 private:
  TReferencementSimple(TXiClientServeur_& AOwner, bool ANullAutorise, TXiClientServeur_* ATableDest, TInfoChamp* AChamp,
                       bool AParIdent);
};

// ---- exceptions

class EExceptionReferencementInvalide : public Exception {
 public:
  explicit EExceptionReferencementInvalide(const TReferencements& AReferencements);
  QString NomClasse() const override { return QStringLiteral("EExceptionReferencementInvalide"); }
  TReferencements FReferencements;
};

class EExceptionReferencementArticleSurSuppression : public Exception {
 public:
  // With the libraries' debug option, the message lists each incoming reference that has
  // referencing articles, with their numbers.
  EExceptionReferencementArticleSurSuppression(const TXiClientServeur_* ATable, uint32_t ANumeroArticle);
  QString NomClasse() const override { return QStringLiteral("EExceptionReferencementArticleSurSuppression"); }
  const TXiClientServeur_* FTable;
  uint32_t FNumeroArticle;
  TReferencements FReferencements;
};

class EExceptionModificationIdent : public Exception {
 public:
  EExceptionModificationIdent();
  QString NomClasse() const override { return QStringLiteral("EExceptionModificationIdent"); }
};

class EExceptionModificationImpossible : public Exception {
 public:
  EExceptionModificationImpossible();
  QString NomClasse() const override { return QStringLiteral("EExceptionModificationImpossible"); }
};

class EExceptionCreationImpossible : public Exception {
 public:
  explicit EExceptionCreationImpossible(const TXi* ATable);
  QString NomClasse() const override { return QStringLiteral("EExceptionCreationImpossible"); }
};

// ---- the table

// The state a level's snapshot keeps: the table's, and the identifier counter.
struct TEtatXiClientServeur : TEtatXi {
  uint32_t FDernierIdent = 0;
};

// What a serialisation context may give under a table's name instead of the table itself: the
// network table of a base stands for its in-memory table. A plain mix-in (found by dynamic_cast),
// so that no count is taken on the object the context gives.
class TPorteurTableClientServeur {
 public:
  virtual TXiClientServeur_* TableClientServeur() const = 0;

 protected:
  ~TPorteurTableClientServeur() = default;
};

class TXiClientServeur_ : public TXiCourant, public IXiClientServeur {
  ORB_INTERFACES(TXiCourant, IXiClientServeur)

 public:
  // Frees the references the table declared and makes the references towards it forget it.
  ~TXiClientServeur_() override;

  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void Assigner(const TEtatXi& AEtat) override;

  // ---- set up by the base
  // Declares the table's references (none here); the base calls it once all its tables exist.
  virtual void DeclarerReferences();
  // Called by the base after every table declared its references (nothing here).
  virtual void ApresDeclarationReferences();
  void SetAssociation(TAssocParGenreValeurEtTable* AAssoc) { FAssoc = AAssoc; }
  TAssocParGenreValeurEtTable* Association() const { return FAssoc; }
  // The identifier-index mode: 0 none, 1 unique, 2 non-unique (given at construction).
  int32_t ModeIndexIdent() const { return FModeIndexIdent; }

  // ---- references
  // One reference by article number per field matching the name ("t[*]": one per value of the
  // array's enumeration index); an unknown field, or one that is not 32 bits wide, raises
  // EExceptionErreurCreationIndex.
  void DeclarerReference(const QString& ANomChamp, TXiClientServeur_* ATableDest, bool ANullAutorise);
  // Appends a reference made elsewhere (by identifier, say) and registers it with its target.
  TReferencement* AjouterReferencement(std::unique_ptr<TReferencement> AReferencement);
  // Called by a reference registering itself with this table as its target.
  void EnregistrerReferenceEntrante(TReferencement* AReferencement);
  const std::vector<std::unique_ptr<TReferencement>>& Referencements() const { return FReferencements; }
  const TReferencements& ReferencesEntrantes() const { return FReferencesEntrantes; }
  // Some incoming reference lists at least one referencing article.
  bool EstReference(uint32_t ANumero);
  // The referencing articles over every incoming reference.
  int32_t NombreReferences(uint32_t ANumero);

  // ---- changes (every caller goes through these)
  uint32_t Creer(const void* ADonnees);
  void Modifier(uint32_t ANumero, const void* ADonnees);
  // The same with the caller's record handed to the write delegate, which may refresh it.
  uint32_t Creer(void* ADonnees);
  void Modifier(uint32_t ANumero, void* ADonnees);
  void Supprimer(uint32_t ANumero);

  // ---- identifiers
  // 0 when unknown or without identifier index.
  uint32_t NumeroParIdent(uint32_t AIdent);
  uint32_t IdentParNumero(uint32_t ANumero) const;
  // 0 gives 0; an unknown identifier (or missing article) raises EExceptionArticleInexistant.
  uint32_t NumeroParIdentExistant(uint32_t AIdent);
  uint32_t IdentParNumeroExistant(uint32_t ANumero) const;
  // The record's identifier, 0 without identifier index; SetIdent is ignored without one.
  uint32_t GetIdent(const void* ADonnees) const;
  void SetIdent(void* ADonnees, uint32_t AIdent) const;
  uint32_t DernierIdent() const { return FDernierIdent; }
  void SetDernierIdent(uint32_t AValeur);
  bool AIdent() const { return FInfoIdent != nullptr; }
  const TInfoChamp* InfoIdent() const { return FInfoIdent; }
  TIndexComparaison_* IndexIdent() const { return FIndexIdent; }

  // ---- IXiClientServeur
  TRef<IPersistanceXi> GetDelegue() override { return FDelegue; }
  void SetDelegue(IPersistanceXi* ADelegue) override { FDelegue = ADelegue; }

  QString NomClasse() const override { return QStringLiteral("TXiClientServeur_"); }

 protected:
  TXiClientServeur_(const TypeDescripteurArticle& ADescripteur, int32_t AModeIndexIdent);
  // Creates the identifier index (unique or not).
  virtual TIndexComparaison_* CreerIndexIdent(bool AUnique) = 0;
  // Creates the identifier index by the mode when the record has an identifier; the typed table
  // calls it at the end of its construction.
  void InstallerIndexIdent();

 private:
  TReferencements ReferencesInvalides(const void* ADonnees, const void* AActuelles) const;
  // ARafraichi: the caller's record, given to the delegate (nil: the delegate gets a copy).
  uint32_t CreerArticleTable(const void* ADonnees, void* ARafraichi);
  void ModifierArticleTable(uint32_t ANumero, const void* ADonnees, void* ARafraichi);

  TInfoChamp* FInfoIdent = nullptr;  // the identifier field, nil when none
  int32_t FPositionIdent = -1;       // its offset in the record
  uint32_t FDernierIdent = 0;
  int32_t FModeIndexIdent = 1;
  TIndexComparaison_* FIndexIdent = nullptr;
  TAssocParGenreValeurEtTable* FAssoc = nullptr;
  std::vector<std::unique_ptr<TReferencement>> FReferencements;
  TReferencements FReferencesEntrantes;
  TRef<IPersistanceXi> FDelegue;
};

template <class T>
class TXiClientServeur : public TXiCoucheTypee<T, TXiClientServeur_>, public IXiType<T> {
  using Couche = TXiCoucheTypee<T, TXiClientServeur_>;

 public:
  // AInfoType: T's description. AModeIndexIdent: 0 no identifier index, 1 unique, 2 non-unique.
  explicit TXiClientServeur(const TypeInfoType* AInfoType, int32_t AModeIndexIdent = 1)
      : Couche(DescripteurArticle<T>(AInfoType), AModeIndexIdent) {
    this->InstallerGestionCourant();
    this->InstallerIndexIdent();
  }

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override { return TXiClientServeur_::QueryInterface(AIID, AObjet); }
  int32_t _AddRef() override { return TXiClientServeur_::_AddRef(); }
  int32_t _Release() override { return TXiClientServeur_::_Release(); }
  TXiClientServeur<T>* Table() override { return this; }

  uint32_t Creer(const T& ADonnees) { return TXiClientServeur_::Creer(static_cast<const void*>(&ADonnees)); }
  // The same, the record receiving the identifier given to the new article (and whatever the
  // write delegate refreshes).
  uint32_t Creer(T& ADonnees) {
    const uint32_t numero = TXiClientServeur_::Creer(static_cast<void*>(&ADonnees));
    if (numero != 0) this->SetIdent(&ADonnees, this->IdentParNumero(numero));
    return numero;
  }
  void Modifier(uint32_t ANumero, const T& ADonnees) {
    TXiClientServeur_::Modifier(ANumero, static_cast<const void*>(&ADonnees));
  }
  // The same, the record refreshed by the write delegate when it does so.
  void Modifier(uint32_t ANumero, T& ADonnees) { TXiClientServeur_::Modifier(ANumero, static_cast<void*>(&ADonnees)); }
  using TXiClientServeur_::Creer;
  using TXiClientServeur_::Modifier;

  QString NomClasse() const override {
    return QStringLiteral("TXiClientServeur<") +
           (this->Descripteur().InfoType ? this->Descripteur().InfoType->NomType() : QString()) + u'>';
  }

 protected:
  TIndexComparaison_* CreerIndexIdent(bool AUnique) override {
    return this->DeclarerIndex(AUnique, {FInfoIdentNom()});
  }

 private:
  QString FInfoIdentNom() const { return this->InfoIdent() ? this->InfoIdent()->FNomChamp : QStringLiteral("ident"); }
};