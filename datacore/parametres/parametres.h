#pragma once
// Typed parameters: small serialisable objects holding one named value of one value type. Orders,
// commands and every TSerializable keep their content as an array of them, so their complete form
// travels inside every order:
//
//   header Boolean (false) | name (string) | Liberer (Boolean) | 32-bit field | value
//
// The value is written as its methods class says (methodes_valeurs.h); interface and object
// values in the object form, with the enclosing format. No null marker travels.
//
// Each parameter class links its meta information with the value type's: the class's meta
// information holds the value type's (TAvecMetaInfoTypeDonnee), and the value type's points back
// to the first parameter class declared for it (TAvecClasseParametre), which is how a published
// property of a given type finds the parameter class that carries it.
//
// Ownership of object values: Liberer says whether the parameter frees its object. A parameter
// read from a stream always owns the object the reader created (the Liberer byte received is kept
// only to be written again), and a copy made by Assigner never owns the source's object. One
// process-wide table records which parameter owns which object, so that no later step (giving the
// copy its own value again, setting its Liberer) can make a second owner: a parameter only takes
// an object that no other parameter owns.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "format_elements.h"
#include "formatteur.h"
#include "meta_info.h"
#include "methodes_valeurs.h"
#include "objet_serialisable.h"
#include "trace.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_NomParametresInconnu, "Parametres", "RS_NomParametresInconnu", "Nom de paramètres inconnu");

// ----------------------------------------------------------------------------------------------
// Interfaces

class ICustomParametre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1E1B3732-7B06-4F59-AEFD-42FB1C176AE6}");
  virtual QString GetNom() = 0;
  // The parameter object itself (a TCustomParametre).
  virtual TObject* GetObjet() = 0;

 protected:
  ~ICustomParametre() = default;
};

class IInstanciateurParametre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{B69D7FFA-9184-4D80-A2AE-8C2B59264A76}");
  // A new parameter of the factory's class, with that name, freed at zero.
  virtual TRef<ICustomParametre> InstancierParametre(const QString& ANom) = 0;

 protected:
  ~IInstanciateurParametre() = default;
};

// On a parameter class's meta information: the meta information of its value type (counted).
class IAvecMetaInfoTypeDonnee : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{562E19EB-E9DE-4043-8C4C-C79148289B61}");
  virtual TRef<IMetaInfo> GetMetaInfoTypeDonnee() = 0;
  virtual void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) = 0;

 protected:
  ~IAvecMetaInfoTypeDonnee() = default;
};

// On a value type's meta information: the meta information of the parameter class that carries
// the type (held without counting; the getter answers a counted reference).
class IAvecClasseParametre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C4474EA3-44F0-4A50-B99A-5DFF3744F4F9}");
  virtual TRef<IMetaInfoClasse> GetMetaInfoClasseParametre() = 0;
  virtual void SetMetaInfoClasseParametre(IMetaInfoClasse* AMetaInfo) = 0;
  virtual TObject* GetObjet() = 0;

 protected:
  ~IAvecClasseParametre() = default;
};

// ----------------------------------------------------------------------------------------------
// Meta-information links

class TAvecMetaInfoTypeDonnee : public TObjetInterfacable, public IAvecMetaInfoTypeDonnee {
  ORB_INTERFACES(TObjetInterfacable, IAvecMetaInfoTypeDonnee)
 public:
  // AProprietaire: the parameter class's meta information that will hold this extension.
  TAvecMetaInfoTypeDonnee(IMetaInfo* AMetaInfoTypeDonnee, IMetaInfoClasse* AProprietaire);
  TRef<IMetaInfo> GetMetaInfoTypeDonnee() override { return FMetaInfoTypeDonnee; }
  void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) override { FMetaInfoTypeDonnee = AMetaInfo; }

 protected:
  // Clears the value type's back link when it names the owner.
  ~TAvecMetaInfoTypeDonnee() override;

 private:
  TRef<IMetaInfo> FMetaInfoTypeDonnee;
  IMetaInfoClasse* FProprietaire;
};

class TAvecClasseParametre : public TObjetInterfacable, public IAvecClasseParametre {
  ORB_INTERFACES(TObjetInterfacable, IAvecClasseParametre)
 public:
  explicit TAvecClasseParametre(IMetaInfoClasse* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  TRef<IMetaInfoClasse> GetMetaInfoClasseParametre() override { return TRef<IMetaInfoClasse>(FMetaInfo); }
  void SetMetaInfoClasseParametre(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }
  TObject* GetObjet() override { return this; }
  IMetaInfoClasse* MetaInfoClasseParametre() const { return FMetaInfo; }

 protected:
  ~TAvecClasseParametre() override = default;

 private:
  IMetaInfoClasse* FMetaInfo;
};

// ----------------------------------------------------------------------------------------------
// Parameters

class TCustomParametre : public TObjetSerialisable, public ICustomParametre, public IFSElements, public ITracable {
  ORB_INTERFACES(TObjetSerialisable, ICustomParametre, IFSElements, ITracable)
  ORB_CLASSE(TCustomParametre)
 public:
  // The virtual constructor: a parameter named ANom, freed at zero references when ALibererAZero.
  TCustomParametre(const QString& ANom, bool ALibererAZero) : TObjetSerialisable(ALibererAZero), FNom(ANom) {}

  QString GetNom() override { return FNom; }
  void SetNom(const QString& ANom) { FNom = ANom; }
  TObject* GetObjet() override { return this; }
  // The flag written with the parameter. Setting it also says whether the parameter frees its
  // object value.
  bool Liberer() const { return FLiberer; }
  // An object value owned by another parameter stays borrowed.
  void SetLiberer(bool AValeur) {
    FLiberer = AValeur;
    ChangerPossession(AValeur);
  }
  // Whether the parameter frees its object value when emptied or replaced.
  bool PossedeValeur() const { return FPossedeValeur; }
  // The 32-bit field this system never sets, carried through.
  int32_t ChampNonUtilise() const { return FChampNonUtilise; }

  // The complete form.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // IFSElements: the value alone.
  void SerialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    SerialiserValeur(AFormatter, AFormat);
  }
  void DeserialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    DeserialiserValeur(AFormatter, AFormat);
  }

  virtual void SerialiserValeur(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserValeur(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;
  // Copies the name and Liberer (each concrete class also copies the value).
  virtual void Assigner(TCustomParametre* ASource);

  // ITracable.
  bool GetTracageActif() override { return FTracageActif; }
  void SetTracageActif(bool AValeur) override { FTracageActif = AValeur; }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override;
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override;
  // The paragraph "classe" of the class name, with the declaration and the values one level in;
  // nothing when tracing is off. A nil tracer is the default one.
  QString Tracer(int ADetail, TCustomTraceur* ATraceur) override;
  QString GetTexteTrace() override;

  // Class operations.
  // Registers two TInstanciateurParametre, under IInstanciateur and IInstanciateurParametre.
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  // The class's meta information (with its factories), linked with the value type's meta
  // information that ADeclarerTypeDonnee gives, when it is not linked yet.
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasseAvecType(TClasse AClasse, TRef<IMetaInfo> (*ADeclarerTypeDonnee)());

 protected:
  ~TCustomParametre() override = default;

  // Takes or gives up the ownership of the value held (only object values have an owner).
  virtual void ChangerPossession(bool APosseder) { FPossedeValeur = APosseder; }

  // The table of owned objects. Prendre answers whether AProprietaire owns AObjet afterwards: it
  // takes it when no other parameter owns it (AForcer: whatever the table says, for an object just
  // created by a reader). Rendre forgets AProprietaire's ownership of AObjet.
  static bool PrendreObjet(TObject* AObjet, const TCustomParametre* AProprietaire, bool AForcer = false);
  static void RendreObjet(TObject* AObjet, const TCustomParametre* AProprietaire);

  bool FLiberer = false;
  bool FPossedeValeur = false;

 private:
  QString FNom;
  int32_t FChampNonUtilise = 0;
  bool FTracageActif = true;
};

// The parameters holding a value of type T, with T's methods.
template <class T>
class TParametreValeur : public TCustomParametre {
 public:
  using TypeValeur = T;
  using Methodes = TMethodes<T>;
  using TCustomParametre::TCustomParametre;

  const T& GetValeur() const { return FValeur; }
  // Empties the old value (freeing an owned object), then stores the new one, owned as Liberer
  // says. The object already held is kept, not freed and stored again; one that another parameter
  // owns is only borrowed.
  void SetValeur(const T& AValeur) {
    if constexpr (std::is_same_v<T, TObject*>) {
      if (AValeur == FValeur) {
        ChangerPossession(FLiberer);
        return;
      }
    }
    T nouvelle = AValeur;  // AValeur may be this parameter's own value
    ViderValeur();
    FValeur = std::move(nouvelle);
    ChangerPossession(FLiberer);
  }

  void SerialiserValeur(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    Methodes::Serialiser(AFormatter, FValeur, AFormat);
  }
  // The old value is emptied first; an object read belongs to the parameter.
  void DeserialiserValeur(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    T lu{};
    Methodes::Deserialiser(AFormatter, lu, AFormat);
    ViderValeur();
    FValeur = std::move(lu);
    if constexpr (std::is_same_v<T, TObject*>) FPossedeValeur = PrendreObjet(FValeur, this, true);
  }
  // The name, Liberer and the value; an object value is shared, never owned by the copy. Given
  // the object it already holds, the parameter keeps it as it held it.
  void Assigner(TCustomParametre* ASource) override {
    TCustomParametre::Assigner(ASource);
    auto* source = dynamic_cast<TParametreValeur<T>*>(ASource);
    if (!source || source == this) return;
    if constexpr (std::is_same_v<T, TObject*>) {
      if (source->FValeur == FValeur) return;
    }
    T nouvelle = source->FValeur;
    // The old value is emptied as this parameter held it, whatever the source says.
    ViderValeur();
    FValeur = std::move(nouvelle);
    if constexpr (std::is_same_v<T, TObject*>) FPossedeValeur = false;
  }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override {
    if (!GetTracageActif()) return QString();
    return Methodes::Tracer(FValeur, false, ATraceur);
  }

  static TRef<IMetaInfo> DeclarerMetaInfoTypeDonnee() { return Methodes::DeclarerMetaInfo(); }

 protected:
  ~TParametreValeur() override {
    try {
      ViderValeur();
    } catch (...) {
    }
  }

  void ChangerPossession(bool APosseder) override {
    if constexpr (std::is_same_v<T, TObject*>) {
      if (APosseder && FValeur) {
        FPossedeValeur = PrendreObjet(FValeur, this);
      } else {
        if (FPossedeValeur) RendreObjet(FValeur, this);
        FPossedeValeur = APosseder;
      }
    } else {
      FPossedeValeur = APosseder;
    }
  }

  // Empties the value as the parameter holds it (an owned object is freed and leaves the table).
  void ViderValeur() {
    if constexpr (std::is_same_v<T, TObject*>) {
      if (FPossedeValeur && FValeur) RendreObjet(FValeur, this);
    }
    Methodes::Vider(FValeur, FPossedeValeur);
  }

  T FValeur{};
};

// The class operation DeclarerMetaInfoClasse of a parameter class of value type T.
template <class T>
TRef<IMetaInfoClasse> DeclarerMetaInfoClasseParametre(TClasse AClasse) {
  return TCustomParametre::DeclarerMetaInfoClasseAvecType(AClasse, &TMethodes<T>::DeclarerMetaInfo);
}

// The virtual constructor of a parameter class given to its descriptor: an empty name.
template <class P>
TObject* ConstruireParametre(bool ALibererAZero) {
  return Creer<P>(QString(), ALibererAZero);
}

// Declares a concrete parameter class Nom of value type T, deriving from Parent.
#define ORB_DECLARER_PARAMETRE(Nom, Parent)  \
  class Nom : public Parent {                \
    ORB_CLASSE(Nom)                          \
   public:                                   \
    Nom(const QString& ANom, bool ALibererAZero) : Parent(ANom, ALibererAZero) {} \
                                             \
   protected:                                \
    ~Nom() override = default;               \
  };

// Defines its descriptor (the value type's meta information comes with the class's).
#define ORB_DEFINIR_PARAMETRE(Nom, Parent, T)                                                       \
  const TDescripteurClasse Nom::DescripteurClasse{#Nom, &Parent::DescripteurClasse,                 \
                                                  &ConstruireParametre<Nom>,                        \
                                                  &TCustomParametre::DeclarerInstanciateurs,       \
                                                  &DeclarerMetaInfoClasseParametre<T>};

ORB_DECLARER_PARAMETRE(TParametreBooleen, TParametreValeur<bool>)
ORB_DECLARER_PARAMETRE(TParametreCardinal, TParametreValeur<uint32_t>)
ORB_DECLARER_PARAMETRE(TParametreInteger, TParametreValeur<int32_t>)
ORB_DECLARER_PARAMETRE(TParametreInt64, TParametreValeur<int64_t>)
ORB_DECLARER_PARAMETRE(TParametreReal, TParametreValeur<double>)
ORB_DECLARER_PARAMETRE(TParametreSingle, TParametreValeur<float>)
ORB_DECLARER_PARAMETRE(TParametreDateTime, TParametreValeur<TDateTime>)
ORB_DECLARER_PARAMETRE(TParametreDuree, TParametreValeur<TypeDuree>)
ORB_DECLARER_PARAMETRE(TParametreDomaine, TParametreValeur<TypeDomaine>)
ORB_DECLARER_PARAMETRE(TParametreString, TParametreValeur<QString>)
ORB_DECLARER_PARAMETRE(TParametreInterface, TParametreValeur<TRef<IInterface>>)
ORB_DECLARER_PARAMETRE(TParametreObject, TParametreValeur<TObject*>)

// The factory of one parameter class.
class TInstanciateurParametre : public TCustomInstanciateur, public IInstanciateurParametre {
  ORB_INTERFACES(TCustomInstanciateur, IInstanciateurParametre)
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  // A parameter with an empty name (freed at zero).
  TObject* Instancier() override;
  TRef<ICustomParametre> InstancierParametre(const QString& ANom) override;

 protected:
  ~TInstanciateurParametre() override = default;

 private:
  TCustomParametre* Creer(const QString& ANom);
};

// Declares the meta information of the twelve parameter classes.
void DeclarerMetaInfoParametres();

// ----------------------------------------------------------------------------------------------
// Parameters by name

// Parameters by name (names compared exactly), in the order they were added.
class TDictionnaireParametres {
 public:
  TDictionnaireParametres() = default;

  // Adds or replaces the parameter under the name (its own name when ANom is not given).
  void Ajouter(const TRef<ICustomParametre>& AParametre);
  void Ajouter(const QString& ANom, const TRef<ICustomParametre>& AParametre);
  int32_t Nombre() const { return int32_t(FNoms.size()); }
  const QString& Nom(int32_t AIndex) const { return FNoms.at(std::size_t(AIndex)); }
  TRef<ICustomParametre> Parametre(int32_t AIndex) const;
  void Vider();

  // The parameter object, nil when the name is unknown.
  TCustomParametre* GetParametre(const QString& ANomParametre) const;

  // False when the name is unknown (AValeur unchanged); a parameter of another class raises
  // EInvalidCast.
  bool TryGetBoolean(const QString& ANomParametre, bool& AValeur) const;
  bool TryGetInteger(const QString& ANomParametre, int32_t& AValeur) const;
  bool TryGetCardinal(const QString& ANomParametre, uint32_t& AValeur) const;
  bool TryGetChaine(const QString& ANomParametre, QString& AValeur) const;
  bool TryGetReal(const QString& ANomParametre, double& AValeur) const;
  bool TryGetDateTime(const QString& ANomParametre, TDateTime& AValeur) const;
  bool TryGetInt64(const QString& ANomParametre, int64_t& AValeur) const;
  bool TryGetDomaine(const QString& ANomParametre, TypeDomaine& AValeur) const;

  // An unknown name raises EExceptionLectureFichier carrying the error "Nom de paramètres inconnu".
  bool GetBoolean(const QString& ANomParametre) const;
  int32_t GetInteger(const QString& ANomParametre) const;
  uint32_t GetCardinal(const QString& ANomParametre) const;
  QString GetChaine(const QString& ANomParametre) const;
  double GetReal(const QString& ANomParametre) const;
  TDateTime GetDateTime(const QString& ANomParametre) const;
  int64_t GetInt64(const QString& ANomParametre) const;
  TypeDomaine GetDomaine(const QString& ANomParametre) const;

 private:
  template <class P>
  bool TryGet(const QString& ANomParametre, typename P::TypeValeur& AValeur) const;
  template <class P>
  typename P::TypeValeur Get(const QString& ANomParametre) const;

  std::vector<QString> FNoms;
  std::vector<TRef<ICustomParametre>> FParametres;
  QHash<QString, std::size_t> FIndex;
};

// The parameter as class P; nil stays nil, another class raises EInvalidCast.
template <class P>
P* ParametreComme(TObject* AParametre) {
  if (!AParametre) return nullptr;
  P* p = dynamic_cast<P*>(AParametre);
  if (!p) throw EInvalidCast(LireChaine(SInvalidCast));
  return p;
}
