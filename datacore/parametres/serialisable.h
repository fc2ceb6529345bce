#pragma once
// Serialisable parameter objects: TSerializable is the base of every object whose content is a
// fixed list of typed parameters (orders, commands, notifications). A class declares its
// parameters once, as published properties each with a position; every instance carries one
// parameter per declaration, in position order, and writes and reads itself by writing and reading
// them in turn (with the complete format, each parameter's complete form; nothing else, not even
// a count). Reading is positional: the stream fills the receiver's own declared parameters.
//
// Publishing properties: a descendant lists its own, which follow its parent's, in one line, and
// reads and writes them through the typed accessors by position:
//
//   class TOrdreExemple : public TOrdreParent {
//     ORB_CLASSE(TOrdreExemple)
//     ORB_PROPRIETES_PUBLIEES(TOrdreParent, {1, "IdentifiantConnexion", "Cardinal", TTypeKind::tkInteger})
//    public:
//     uint32_t IdentifiantConnexion() { return GetParametreCardinal(1); }
//   };
//   ORB_DEFINIR_SERIALIZABLE(TOrdreExemple, TOrdreParent, &ConstruireObjet<TOrdreExemple>)
//
// A property's type finds its parameter class through the value type's meta information: a
// class-typed property (kind tkClass) through its class and then its ancestors, up to TObject
// (TParametreObject); an interface-typed one (tkInterface) through "IINTERFACE"; any other through
// the meta information named after its type ("Cardinal", "String" ...). A type without a parameter
// class, or a gap in the positions, makes the class unusable: its first instance raises
// "Les méta-informations de nom "%s" sont incomplètes ou manquantes.", and so does every later one.

#include "attributs_types.h"
#include "parametres.h"

#include <initializer_list>
#include <vector>

using TTableauParametres = std::vector<TRef<ICustomParametre>>;

// The parameter declaration of one class, kept on the class's meta information.
class IInstanciateurParametres : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{AD956616-1388-44EB-856F-2999D8559100}");
  virtual void DeclarerParametre(const QString& ANom, IInstanciateurParametre* AInstanciateur) = 0;
  // A new array: for each declaration in order, its factory's parameter of that name.
  virtual TTableauParametres InstancierParametres() = 0;
  virtual int32_t NombreParametres() = 0;
  virtual QString NomParametre(int32_t AIndex) = 0;

 protected:
  ~IInstanciateurParametres() = default;
};

class TInstanciateurParametres : public TObjetInterfacable, public IInstanciateurParametres {
  ORB_INTERFACES(TObjetInterfacable, IInstanciateurParametres)
 public:
  TInstanciateurParametres() : TObjetInterfacable(true) {}
  void DeclarerParametre(const QString& ANom, IInstanciateurParametre* AInstanciateur) override;
  TTableauParametres InstancierParametres() override;
  int32_t NombreParametres() override { return int32_t(FNoms.size()); }
  QString NomParametre(int32_t AIndex) override { return FNoms.at(std::size_t(AIndex)); }

 protected:
  ~TInstanciateurParametres() override = default;

 private:
  std::vector<QString> FNoms;
  std::vector<TRef<IInstanciateurParametre>> FInstanciateurs;
};

// ----------------------------------------------------------------------------------------------
// Published properties

// The declaration of one published property, as a class lists it.
struct TDeclarationPropriete {
  int32_t Position = 0;
  const char* Libelle = "";
  const char* NomDuType = "";
  TTypeKind Type = TTypeKind::tkUnknown;
  // For a class-typed property, its class.
  TClasse Classe = nullptr;
  bool Stocke = true;
};
using TDeclarationsProprietes = std::vector<TDeclarationPropriete>;

// The ancestor's declarations followed by the class's own.
TDeclarationsProprietes ConcatenerProprietes(const TDeclarationsProprietes& AParent,
                                             std::initializer_list<TDeclarationPropriete> APropres);

// The descriptor of one published property.
class TProprietePubliee : public TObjetInterfacable, public ITracable {
  ORB_INTERFACES(TObjetInterfacable, ITracable)
 public:
  TProprietePubliee(TClasse AClasseParente, bool AStocke, TClasse AClasse, TTypeKind AType, const QString& ANomDuType,
                    const QString& ALibelle);
  // From a declaration.
  TProprietePubliee(TClasse AClasseParente, const TDeclarationPropriete& AInfoPropriete);

  TClasse ClasseParente() const { return FClasseParente; }
  const QString& Libelle() const { return FLibelle; }
  const QString& NomDuType() const { return FNomDuType; }
  TTypeKind Type() const { return FType; }
  // The property's class for a class kind, else TObject.
  TClasse Classe() const { return FClasse; }
  bool Stocke() const { return FStocke; }

  bool GetTracageActif() override { return FTracageActif; }
  void SetTracageActif(bool AValeur) override { FTracageActif = AValeur; }
  // "Libelle", "NomDuType", "Type" (the kind's name) and, for a class, "Classe".
  QString TracerDeclaration(TCustomTraceur* ATraceur) override;
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override;
  QString Tracer(int ADetail, TCustomTraceur* ATraceur) override;
  QString GetTexteTrace() override;
  // The trace text of a descriptor, "NULL" for nil.
  static QString TexteTrace(TProprietePubliee* APropriete);

 protected:
  ~TProprietePubliee() override = default;

 private:
  TClasse FClasseParente;
  bool FStocke;
  TClasse FClasse;
  TTypeKind FType;
  QString FNomDuType;
  QString FLibelle;
  bool FTracageActif = true;
};

// The virtual constructor of a descriptor class.
using TypeClasseProprietePubliee = TProprietePubliee* (*)(TClasse AClasseParente, bool AStocke, TClasse AClasse,
                                                         TTypeKind AType, const QString& ANomDuType,
                                                         const QString& ALibelle);
template <class P>
TProprietePubliee* CreerProprietePubliee(TClasse AClasseParente, bool AStocke, TClasse AClasse, TTypeKind AType,
                                         const QString& ANomDuType, const QString& ALibelle) {
  return Creer<P>(AClasseParente, AStocke, AClasse, AType, ANomDuType, ALibelle);
}

// The published properties of a class, owned, each at its declared position.
class TListeProprietesPubliees {
 public:
  // AClasseElements nil: TProprietePubliee.
  explicit TListeProprietesPubliees(TClasse AClasseParente, TypeClasseProprietePubliee AClasseElements = nullptr);
  ~TListeProprietesPubliees();
  TListeProprietesPubliees(const TListeProprietesPubliees&) = delete;
  TListeProprietesPubliees& operator=(const TListeProprietesPubliees&) = delete;

  // Appends an empty descriptor (no names, kind 0, class TObject); answers its position.
  int32_t AjouterProprieteVide();
  // Places the property at its position, the positions skipped before it filled with empty
  // descriptors.
  void Placer(const TDeclarationPropriete& AInfoPropriete);
  // The properties of the declarations, in their order.
  void PlacerTout(const TDeclarationsProprietes& ADeclarations);

  int32_t Nombre() const { return int32_t(FElements.size()); }
  TProprietePubliee* Element(int32_t AIndex) const { return FElements.at(std::size_t(AIndex)); }
  TClasse ClasseParente() const { return FClasseParente; }

 private:
  TProprietePubliee* Creer(bool AStocke, TClasse AClasse, TTypeKind AType, const QString& ANomDuType,
                           const QString& ALibelle);

  TClasse FClasseParente;
  TypeClasseProprietePubliee FClasseElements;
  std::vector<TProprietePubliee*> FElements;
};

// ----------------------------------------------------------------------------------------------

class TSerializable : public TObjetSerialisable, public ITracable {
  ORB_INTERFACES(TObjetSerialisable, ITracable)
  ORB_CLASSE(TSerializable)
 public:
  // The parameter array is built when construction ends (AfterConstruction), from the class's
  // declaration; a class that cannot be declared raises there and the object is freed.
  explicit TSerializable(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  void AfterConstruction() override;

  // Each parameter in order through the format.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

  int32_t NombreParametres() const { return int32_t(FParametres.size()); }
  const TTableauParametres& Parametres() const { return FParametres; }
  // The parameter at the position (ERangeError outside).
  TCustomParametre* ParametreA(int32_t APosition) const;
  // The parameter at the position as class P (EInvalidCast for another class).
  template <class P>
  P* ParametreComme(int32_t APosition) const {
    return ::ParametreComme<P>(ParametreA(APosition));
  }
  template <class P>
  typename P::TypeValeur GetValeurParametre(int32_t APosition) const {
    return ParametreComme<P>(APosition)->GetValeur();
  }
  template <class P>
  void SetValeurParametre(int32_t APosition, const typename P::TypeValeur& AValeur) {
    ParametreComme<P>(APosition)->SetValeur(AValeur);
  }

  // The typed accessors of the published properties, by position.
  TRef<IInterface> GetParametreInterface(int32_t APosition) const { return GetValeurParametre<TParametreInterface>(APosition); }
  void SetParametreInterface(int32_t APosition, const TRef<IInterface>& AValeur) {
    SetValeurParametre<TParametreInterface>(APosition, AValeur);
  }
  TObject* GetParametreObject(int32_t APosition) const { return GetValeurParametre<TParametreObject>(APosition); }
  void SetParametreObject(int32_t APosition, TObject* AValeur) { SetValeurParametre<TParametreObject>(APosition, AValeur); }
  uint32_t GetParametreCardinal(int32_t APosition) const { return GetValeurParametre<TParametreCardinal>(APosition); }
  void SetParametreCardinal(int32_t APosition, uint32_t AValeur) { SetValeurParametre<TParametreCardinal>(APosition, AValeur); }
  int32_t GetParametreInteger(int32_t APosition) const { return GetValeurParametre<TParametreInteger>(APosition); }
  void SetParametreInteger(int32_t APosition, int32_t AValeur) { SetValeurParametre<TParametreInteger>(APosition, AValeur); }
  int64_t GetParametreInt64(int32_t APosition) const { return GetValeurParametre<TParametreInt64>(APosition); }
  void SetParametreInt64(int32_t APosition, int64_t AValeur) { SetValeurParametre<TParametreInt64>(APosition, AValeur); }
  bool GetParametreBooleen(int32_t APosition) const { return GetValeurParametre<TParametreBooleen>(APosition); }
  void SetParametreBooleen(int32_t APosition, bool AValeur) { SetValeurParametre<TParametreBooleen>(APosition, AValeur); }
  float GetParametreSingle(int32_t APosition) const { return GetValeurParametre<TParametreSingle>(APosition); }
  void SetParametreSingle(int32_t APosition, float AValeur) { SetValeurParametre<TParametreSingle>(APosition, AValeur); }
  double GetParametreReal(int32_t APosition) const { return GetValeurParametre<TParametreReal>(APosition); }
  void SetParametreReal(int32_t APosition, double AValeur) { SetValeurParametre<TParametreReal>(APosition, AValeur); }
  TypeDuree GetParametreDuree(int32_t APosition) const { return GetValeurParametre<TParametreDuree>(APosition); }
  void SetParametreDuree(int32_t APosition, TypeDuree AValeur) { SetValeurParametre<TParametreDuree>(APosition, AValeur); }
  QString GetParametreString(int32_t APosition) const { return GetValeurParametre<TParametreString>(APosition); }
  void SetParametreString(int32_t APosition, const QString& AValeur) { SetValeurParametre<TParametreString>(APosition, AValeur); }
  TDateTime GetParametreDateTime(int32_t APosition) const { return GetValeurParametre<TParametreDateTime>(APosition); }
  void SetParametreDateTime(int32_t APosition, TDateTime AValeur) { SetValeurParametre<TParametreDateTime>(APosition, AValeur); }
  TypeDomaine GetParametreDomaine(int32_t APosition) const { return GetValeurParametre<TParametreDomaine>(APosition); }
  void SetParametreDomaine(int32_t APosition, const TypeDomaine& AValeur) {
    SetValeurParametre<TParametreDomaine>(APosition, AValeur);
  }

  // ITracable.
  bool GetTracageActif() override { return FTracageActif; }
  void SetTracageActif(bool AValeur) override { FTracageActif = AValeur; }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override;
  // Each parameter's trace, concatenated.
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override;
  QString Tracer(int ADetail, TCustomTraceur* ATraceur) override;
  QString GetTexteTrace() override;

  // Class operations. A descendant that publishes a property of a type whose parameter class is
  // not among the standard ones (TParametreDomaine ...) hides DeclarerClassesParametres with its
  // own, calling this one first.
  static void DeclarerClassesParametres();
  // One parameter per published property, in position order.
  static void DeclarerProprietesPubliees(TClasse AClasse, IInstanciateurParametres* AInstanciateurs,
                                         const TDeclarationsProprietes& AProprietes);
  // The published properties of the class and its ancestors (none here).
  static const TDeclarationsProprietes& ProprietesPubliees();
  // The shared DeclarerMetaInfoClasse: the class meta information, with the parameter declaration
  // made from the properties when it has none yet.
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasseAvec(TClasse AClasse, void (*ADeclarerClassesParametres)(),
                                                          const TDeclarationsProprietes& (*AProprietes)());

 protected:
  ~TSerializable() override = default;

 private:
  TTableauParametres FParametres;
  bool FTracageActif = true;
};

// The class operation DeclarerMetaInfoClasse of a TSerializable class T.
template <class T>
TRef<IMetaInfoClasse> DeclarerMetaInfoClasseSerializable(TClasse AClasse) {
  return TSerializable::DeclarerMetaInfoClasseAvec(AClasse, &T::DeclarerClassesParametres, &T::ProprietesPubliees);
}

// The published properties of a class: its parent's, then these.
#define ORB_PROPRIETES_PUBLIEES(Parent, ...)                                                        \
 public:                                                                                             \
  static const TDeclarationsProprietes& ProprietesPubliees() {                                       \
    static const TDeclarationsProprietes proprietes = ConcatenerProprietes(Parent::ProprietesPubliees(), {__VA_ARGS__}); \
    return proprietes;                                                                               \
  }                                                                                                  \
                                                                                                     \
 private:

// Defines the descriptor of a TSerializable class.
#define ORB_DEFINIR_SERIALIZABLE(T, Parent, Constructeur)                                           \
  const TDescripteurClasse T::DescripteurClasse{#T, &Parent::DescripteurClasse, Constructeur, nullptr, \
                                                &DeclarerMetaInfoClasseSerializable<T>};

// The trace of an object: the paragraph "classe" of its class name, its declaration and values one
// level in. Nothing when its tracing is off; a nil tracer is the default one.
QString TracerParagrapheClasse(ITracable* AObjet, const QString& ANomClasse, int ADetail, TCustomTraceur* ATraceur);
