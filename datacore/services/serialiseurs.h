#pragma once
// Parameter serialisers: how the value of one parameter of a service call is held, copied,
// cleared, written and read. A serialiser is a counted serialisable object; proxies send their
// serialisers to peers (class name and own content) so that both sides read each other's values
// the same way. CreerSerialisateur builds the serialiser of a declared type (type descriptors of
// attributs_types.h), recursively for records and arrays.
//
// Values are not kept at addresses in a call frame: a parameter's value is a TValeurParametre (raw
// bytes, a string, a counted interface, a counted object holder, the values of a record's fields or
// of an array's elements, a shared dynamic-array block, an article number). The declared sizes
// (GetTaille, record sizes, field offsets) are those of the original 32-bit layout, because they
// travel on the wire inside descriptors.
//
// Also here, because serialisers and their own content need them: the parameter description
// (TInfoParametreServiceInvocable), the list of descriptions (TListeInfoParametresServiceInvocable),
// the registry of descriptions by full name, the containers and their manager.

#include "attributs_types.h"
#include "formatteur.h"
#include "guid.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "objet_serialisable.h"
#include "proxies_services.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TXiClientServeur_;
class TInfoParametreServiceInvocable;
class TListeInfoParametresServiceInvocable;
class TInfosParametresParNomComplet;
class TGestionnaireConteneurs;
class TConteneurParametre;
class ISerialisateurParametre;

// ---------------------------------------------------------------------------------------------
// Values

class TBlocTableauDynamique;
class TPorteurObjet;

// The value of one parameter (or of one field or element). Only the member that fits the
// parameter's serialiser is used. Copies share counted things (interfaces, object holders,
// dynamic-array blocks) and copy the rest.
class TValeurParametre {
 public:
  QByteArray Octets;                      // raw values: exactly the serialiser's byte count
  QString Chaine;                         // strings and wide strings
  TRef<IInterface> Interface;             // interfaces
  TRef<TPorteurObjet> Objet;              // objects (nil holder: nil object)
  std::vector<TValeurParametre> Elements; // record fields (in field order), static and open arrays
  TRef<TBlocTableauDynamique> Bloc;       // dynamic arrays (nil: the empty array)
  uint32_t Cardinal = 0;                  // cardinals and article numbers

  // Raw values of the simple types (little-endian bytes) and back.
  static TValeurParametre DepuisOctets(const QByteArray& AOctets);
  static TValeurParametre DepuisEntier(int32_t AValeur);
  static TValeurParametre DepuisChaine(const QString& AValeur);
  static TValeurParametre DepuisCardinal(uint32_t AValeur);
  // An object held by the value; AProprietaire: the object is freed (LibererInstance) when the
  // last value holding it lets it go.
  static TValeurParametre DepuisObjet(TObject* AObjet, bool AProprietaire);
  static TValeurParametre DepuisInterface(IInterface* AInterface);
  // The 4 first bytes as a signed integer (0 when fewer).
  int32_t EnEntier() const;
  TObject* EnObjet() const;
};

// An object held by values, counted: the object lives as long as a value holds it when the holder
// owns it.
class TPorteurObjet : public TObjetInterfacable {
 public:
  TPorteurObjet(TObject* AObjet, bool AProprietaire)
      : TObjetInterfacable(true), FObjet(AObjet), FProprietaire(AProprietaire) {}
  TObject* Objet() const { return FObjet; }
  bool Proprietaire() const { return FProprietaire; }
  // Gives the object up: it is no longer freed with the holder.
  TObject* Abandonner() {
    FProprietaire = false;
    return FObjet;
  }

 protected:
  ~TPorteurObjet() override;

 private:
  TObject* FObjet;
  bool FProprietaire;
};

// A dynamic array's block, shared by the values that copy it; freed with the last of them.
class TBlocTableauDynamique : public TObjetInterfacable {
 public:
  explicit TBlocTableauDynamique(std::vector<TValeurParametre> AElements)
      : TObjetInterfacable(true), Elements(std::move(AElements)) {}
  std::vector<TValeurParametre> Elements;

 protected:
  ~TBlocTableauDynamique() override = default;
};

// The values of a call, one per parameter of the method (the call's argument block).
using TBlocArguments = std::vector<TValeurParametre>;

// ---------------------------------------------------------------------------------------------
// Containers

// Where a parameter's value is kept while a call is written or read.
class TConteneurParametre {
 public:
  explicit TConteneurParametre(const QString& ANom) : FNom(ANom) {}
  virtual ~TConteneurParametre() = default;
  TConteneurParametre(const TConteneurParametre&) = delete;
  TConteneurParametre& operator=(const TConteneurParametre&) = delete;

  QString FNom;
  TValeurParametre FValeur;
};

// A record's container: one container per field (owned by the containers manager).
class TConteneurParametreRecord : public TConteneurParametre {
 public:
  using TConteneurParametre::TConteneurParametre;
  int32_t NombreChamps() const { return int32_t(FConteneursChamps.size()); }
  TConteneurParametre* ConteneurChamp(int32_t AIndice) const { return FConteneursChamps.at(std::size_t(AIndice)); }
  std::vector<TConteneurParametre*> FConteneursChamps;
};

// An array's container: the container of one element (owned by the containers manager).
class TConteneurParametreTableau : public TConteneurParametre {
 public:
  using TConteneurParametre::TConteneurParametre;
  TConteneurParametre* FConteneurElement = nullptr;
};

// The containers of one call, one per parameter description; owns them.
class TGestionnaireConteneurs {
 public:
  TGestionnaireConteneurs() = default;
  TGestionnaireConteneurs(const TGestionnaireConteneurs&) = delete;
  TGestionnaireConteneurs& operator=(const TGestionnaireConteneurs&) = delete;
  // The description's container, made by its serialiser on first demand.
  TConteneurParametre* GetOrCreate(TInfoParametreServiceInvocable* AInfo);
  std::size_t Nombre() const { return FConteneurs.size(); }

 private:
  // Keeps the descriptions alive while their containers exist (released after them).
  std::vector<TRef<IInterface>> FInfos;
  std::unordered_map<TInfoParametreServiceInvocable*, std::unique_ptr<TConteneurParametre>> FConteneurs;
};

// ---------------------------------------------------------------------------------------------
// Serialiser interface

class ISerialisateurParametre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{BAC53061-D6D5-4963-857D-48129418906F}");
  // The description of a sub-parameter by its dotted path; nil when none.
  virtual TInfoParametreServiceInvocable* GetInfoSousParametre(const QString& AChemin) = 0;
  virtual void EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) = 0;
  virtual void OperationReservee() = 0;
  // A new container (owned by the caller) with the type's empty value.
  virtual std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire,
                                                             const QString& ANom) = 0;
  virtual void ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) = 0;
  virtual void Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) = 0;
  virtual void PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) = 0;
  virtual void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) = 0;
  virtual void Vider(TValeurParametre& AValeur, bool ALibererPossedes) = 0;
  virtual void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) = 0;
  virtual void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) = 0;
  // Declared size in bytes of the value in a call frame (original 32-bit layout).
  virtual int32_t GetTaille() = 0;

 protected:
  ~ISerialisateurParametre() = default;
};

// ---------------------------------------------------------------------------------------------
// Parameter descriptions

// Bits of a parameter's mode.
inline constexpr uint8_t ModeParametreEnvoye = 1;
inline constexpr uint8_t ModeParametreRetourne = 2;
inline constexpr uint8_t ModeParametreParReference = 4;

// One parameter of a method, or one field or element of a compound parameter. Its content: name,
// full name, position, mode, then its serialiser as an object in the same format.
class TInfoParametreServiceInvocable : public TObjetInterfacable, public IFSComplet, public IFSTraceInfoInvocation {
  ORB_INTERFACES(TObjetInterfacable, IFSComplet, IFSTraceInfoInvocation)
 public:
  TInfoParametreServiceInvocable();
  TInfoParametreServiceInvocable(const QString& ANom, const QString& ANomComplet, int32_t APosition,
                                 uint8_t AMode, ISerialisateurParametre* ASerialisateur);

  QString Nom;
  QString NomComplet;
  int32_t Position = 0;
  uint8_t Mode = 0;
  TRef<ISerialisateurParametre> Serialisateur;
  // When set, the serialiser does not release the value.
  bool NePasLiberer = false;

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // A serialiser read that is not one (wrong class) raises; nil stays nil.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // "Classe", "Nom", "Mode" ("OUT" when not sent, "VAR" when sent and returned by reference,
  // "CONST" otherwise; none for modes 1 and 3) and "Serialisateur".
  void SerialiserTraceInfo(IFormatter* AFormateur) override;

  // The serialiser's operations with the free-owned Boolean the description allows.
  bool LibererPossedes(bool ALibererPossedes) const { return ALibererPossedes && !NePasLiberer; }

 protected:
  ~TInfoParametreServiceInvocable() override = default;
};

// Descriptions in order. Its content: the count, then each description's content.
class TListeInfoParametresServiceInvocable : public TObjetInterfacable, public IFSComplet, public IFSTraceInfoInvocation {
  ORB_INTERFACES(TObjetInterfacable, IFSComplet, IFSTraceInfoInvocation)
 public:
  TListeInfoParametresServiceInvocable() : TObjetInterfacable(true) {}

  int32_t Nombre() const { return int32_t(FParametres.size()); }
  TInfoParametreServiceInvocable* GetIemeParametre(int32_t AIndice) const;
  // The part before the first "." compared without case; the rest is looked up by the found
  // description's serialiser. Nil when absent.
  TInfoParametreServiceInvocable* GetParametre(const QString& ANom) const;
  void Ajouter(TInfoParametreServiceInvocable* AInfo);
  void Vider() { FParametres.clear(); }

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // The count read is checked against the bytes left before anything is made.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // One "Parametre" element per description.
  void SerialiserTraceInfo(IFormatter* AFormateur) override;

 protected:
  ~TListeInfoParametresServiceInvocable() override = default;

 private:
  std::vector<TRef<TInfoParametreServiceInvocable>> FParametres;
};

// Descriptions by full name (exact match), not owned.
class TInfosParametresParNomComplet {
 public:
  void EnregistrerParametre(TInfoParametreServiceInvocable* AParam);
  TInfoParametreServiceInvocable* Chercher(const QString& ANomComplet) const;
  std::size_t Nombre() const { return std::size_t(FParNom.size()); }

 private:
  QHash<QString, TInfoParametreServiceInvocable*> FParNom;
};

// ---------------------------------------------------------------------------------------------
// Serialisers

class TSerialisateurParametre : public TObjetSerialisable, public ISerialisateurParametre, public IFSTraceInfoInvocation {
  ORB_INTERFACES(TObjetSerialisable, ISerialisateurParametre, IFSTraceInfoInvocation)
  ORB_CLASSE(TSerialisateurParametre)
 public:
  // Serialisers are always freed at zero, whatever the Boolean says.
  explicit TSerialisateurParametre(bool ALibererAZero = true);

  TInfoParametreServiceInvocable* GetInfoSousParametre(const QString& AChemin) override;
  void EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) override;
  void OperationReservee() override {}
  void ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) override;
  void Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  void PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  // IFSTraceInfoInvocation: EcrireInfoInvocation in the trace format.
  void SerialiserTraceInfo(IFormatter* AFormateur) override;
  // Element "Classe" with the class name; descendants add theirs.
  virtual void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat);
  // The empty value of the type (what a new container holds).
  virtual TValeurParametre ValeurVide();

 protected:
  ~TSerialisateurParametre() override = default;
};

// N raw bytes; own content: N.
class TSerialisateurParametreRaw : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreRaw)
 public:
  // Largest byte count accepted from a stream.
  static constexpr int32_t TailleMaximale = 1 << 20;
  explicit TSerialisateurParametreRaw(bool ALibererAZero = true) : TSerialisateurParametre(ALibererAZero) {}
  TSerialisateurParametreRaw(int32_t ATaille);

  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return FTaille; }
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // A count below 0 or above TailleMaximale is refused (EReadError).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  TValeurParametre ValeurVide() override;

 protected:
  ~TSerialisateurParametreRaw() override = default;

 private:
  int32_t FTaille = 0;
};

class TSerialisateurParametreString : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreString)
 public:
  explicit TSerialisateurParametreString(bool ALibererAZero = true) : TSerialisateurParametre(ALibererAZero) {}
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 4; }

 protected:
  ~TSerialisateurParametreString() override = default;
};

// Wide strings: held as the same text; on the wire as a string.
class TSerialisateurParametreWideString : public TSerialisateurParametreString {
  ORB_CLASSE(TSerialisateurParametreWideString)
 public:
  explicit TSerialisateurParametreWideString(bool ALibererAZero = true) : TSerialisateurParametreString(ALibererAZero) {}

 protected:
  ~TSerialisateurParametreWideString() override = default;
};

class TSerialisateurParametreInterface : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreInterface)
 public:
  explicit TSerialisateurParametreInterface(bool ALibererAZero = true) : TSerialisateurParametre(ALibererAZero) {}
  TSerialisateurParametreInterface(const TGUID& AGuid);

  const TGUID& Guid() const { return FGuid; }
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 4; }
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TSerialisateurParametreInterface() override = default;

 private:
  TGUID FGuid{};
};

// Objects. A value holds its object through a counted holder: copies share it, and an object read
// from a stream is owned by the values holding it (freed with the last).
class TSerialisateurParametreObject : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreObject)
 public:
  explicit TSerialisateurParametreObject(bool ALibererAZero = true) : TSerialisateurParametre(ALibererAZero) {}
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 4; }

 protected:
  ~TSerialisateurParametreObject() override = default;
};

// Records: fields in order, each at its declared offset; on the wire the fields' values one after
// the other. Own content: the size, then the field list's content.
class TSerialisateurParametreRecord : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreRecord)
 public:
  explicit TSerialisateurParametreRecord(bool ALibererAZero = true);
  TSerialisateurParametreRecord(int32_t ATaille);

  TListeInfoParametresServiceInvocable* Champs() const { return FChamps.get(); }
  // Appends a field (its description's Position is its offset in the record).
  void AjouterChamp(TInfoParametreServiceInvocable* AChamp) { FChamps->Ajouter(AChamp); }

  TInfoParametreServiceInvocable* GetInfoSousParametre(const QString& AChemin) override;
  void EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) override;
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) override;
  void Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  void PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return FTaille; }
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // A negative size, a field without serialiser, or fields describing more leaf values than
  // TSerialisateurParametreTableauTailleFixe::NombreMaximal, is refused (EReadError).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  TValeurParametre ValeurVide() override;

 protected:
  ~TSerialisateurParametreRecord() override = default;

 private:
  int32_t FTaille = 0;
  TRef<TListeInfoParametresServiceInvocable> FChamps;
};

// The base of arrays: owns the element description "Elements".
class TSerialisateurParametreTableau : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreTableau)
 public:
  explicit TSerialisateurParametreTableau(bool ALibererAZero = true);

  TInfoParametreServiceInvocable* InfoElements() const { return FElements.get(); }
  void SetSerialisateurElements(ISerialisateurParametre* ASerialisateur);
  ISerialisateurParametre* SerialisateurElements() const { return FElements->Serialisateur.get(); }
  virtual TConteneurParametre* GetConteneurElement(TConteneurParametre* AConteneur);

  TInfoParametreServiceInvocable* GetInfoSousParametre(const QString& AChemin) override;
  void EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) override;
  void ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) override;
  void Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  void PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) override;
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // An element description without serialiser is refused (EReadError).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TSerialisateurParametreTableau() override = default;
  // A container with its element container from the manager.
  std::unique_ptr<TConteneurParametre> CreerConteneurTableau(TGestionnaireConteneurs* AGestionnaire, const QString& ANom);
  // Writes one element value through the element container; reads one back.
  void EcrireElement(TConteneurParametre* AConteneur, const TValeurParametre& AValeur, IFormatter* AFormatter,
                     bool AContenuSeul);
  TValeurParametre LireElement(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul);
  // Refuses (EReadError) a count of elements the bytes left cannot hold: each element takes at
  // least its fewest bytes, and is counted at least one byte per leaf value it makes.
  void VerifierNombreLu(IFormatter* AFormatter, int64_t ANombre);

 private:
  TRef<TInfoParametreServiceInvocable> FElements;
};

// Dynamic arrays: a shared block; on the wire the length then the elements.
class TSerialisateurParametreTableauDynamique : public TSerialisateurParametreTableau {
  ORB_CLASSE(TSerialisateurParametreTableauDynamique)
 public:
  explicit TSerialisateurParametreTableauDynamique(bool ALibererAZero = true)
      : TSerialisateurParametreTableau(ALibererAZero) {}
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  // A negative count, or one the bytes left cannot hold, is refused (EReadError) before anything
  // is reserved.
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 4; }

 protected:
  ~TSerialisateurParametreTableauDynamique() override = default;
};

// Open arrays: on the wire the last position (count - 1) then the elements.
class TSerialisateurParametreTableauOuvert : public TSerialisateurParametreTableau {
  ORB_CLASSE(TSerialisateurParametreTableauOuvert)
 public:
  explicit TSerialisateurParametreTableauOuvert(bool ALibererAZero = true)
      : TSerialisateurParametreTableau(ALibererAZero) {}
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  // A last position below -1, or a count the bytes left cannot hold, is refused (EReadError).
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 8; }

 protected:
  ~TSerialisateurParametreTableauOuvert() override = default;
};

// Static arrays of N elements: N elements, no count. Own content: the base's, then N.
class TSerialisateurParametreTableauTailleFixe : public TSerialisateurParametreTableau {
  ORB_CLASSE(TSerialisateurParametreTableauTailleFixe)
 public:
  // Most leaf values (elements of static arrays, fields of records, nested) that a serialiser read
  // from a stream may describe: an empty value of it is made before anything is read.
  static constexpr int32_t NombreMaximal = 1 << 16;
  explicit TSerialisateurParametreTableauTailleFixe(bool ALibererAZero = true)
      : TSerialisateurParametreTableau(ALibererAZero) {}
  TSerialisateurParametreTableauTailleFixe(int32_t ANombre);

  int32_t NombreElements() const { return FNombre; }
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  // N x the element's size (0 without element serialiser).
  int32_t GetTaille() override;
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // A negative count, or more leaf values than NombreMaximal, is refused (EReadError).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  TValeurParametre ValeurVide() override;

 protected:
  ~TSerialisateurParametreTableauTailleFixe() override = default;

 private:
  int32_t FNombre = 0;
};

// Cardinals (4 bytes); how they travel is left to descendants.
class TSerialisateurParametreCardinal : public TSerialisateurParametre {
  ORB_CLASSE(TSerialisateurParametreCardinal)
 public:
  explicit TSerialisateurParametreCardinal(bool ALibererAZero = true) : TSerialisateurParametre(ALibererAZero) {}
  std::unique_ptr<TConteneurParametre> CreerConteneur(TGestionnaireConteneurs* AGestionnaire, const QString& ANom) override;
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool ALibererPossedes) override;
  void Vider(TValeurParametre& AValeur, bool ALibererPossedes) override;
  // Abstract here (EAbstractError).
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  int32_t GetTaille() override { return 4; }

 protected:
  ~TSerialisateurParametreCardinal() override = default;
};

// Article numbers of a client/server table, travelling as the articles' identifiers. Own content:
// the name of the table; a reader finds the table under that name in its serialisation context.
class TSerialisateurNumeroArticle : public TSerialisateurParametreCardinal {
  ORB_CLASSE(TSerialisateurNumeroArticle)
 public:
  explicit TSerialisateurNumeroArticle(bool ALibererAZero = true) : TSerialisateurParametreCardinal(ALibererAZero) {}
  // ANomTable: the name under which peers find the table (its network data object's name).
  TSerialisateurNumeroArticle(TXiClientServeur_* ATable, const QString& ANomTable);

  TXiClientServeur_* Table() const { return FTable; }
  const QString& NomTable() const { return FNomTable; }
  // Without a table, both raise an Exception with RS_SerialisateurSansTable_S.
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override;
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // The table is the one the context gives under that name: the table itself or the network
  // table standing for it (nil when the context has none).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TSerialisateurNumeroArticle() override = default;

 private:
  TXiClientServeur_* FTable = nullptr;
  QString FNomTable;
};

ORB_CHAINE_RESSOURCE(RS_SerialisateurSansTable_S, "Services", "RS_SerialisateurSansTable_S",
                     "Aucune table \"%s\" n'est connue pour les numéros d'articles.");

// Declares the meta information of every serialiser class (module start).
void DeclarerClassesSerialiseurs();

// ---------------------------------------------------------------------------------------------
// Serialisers from type information

// Collects the classes met as parameter types.
class IInfosADeclarer {
 public:
  virtual void AjouterClasse(TClasse AClasse) = 0;

 protected:
  ~IInfosADeclarer() = default;
};

// A class type: its descriptor names the class. Each one is known while it exists, so that the
// class of any tkClass descriptor can be asked for (ClasseDeTypeInfo).
struct TypeInfoClasse : TypeInfoType {
  TypeInfoClasse(const char* ANom, TClasse AClasse);
  ~TypeInfoClasse();
  TypeInfoClasse(const TypeInfoClasse&) = delete;
  TypeInfoClasse& operator=(const TypeInfoClasse&) = delete;
  TClasse Classe = nullptr;
};
// The class of a class type; nil for a descriptor that is not a TypeInfoClasse (TypeInfoTObject).
TClasse ClasseDeTypeInfo(const TypeInfoType* AInfo);

// A field of a record as the analysis sees it.
struct TypeInfoChampEnregistement {
  const TypeInfoType* PtrInfoChamp = nullptr;  // nil: no type information
  int32_t Offset = 0;
  int32_t Taille = 0;
  QString Nom;
  // Taille := AOffsetSuivant - Offset; true when above 0.
  bool CalculerTaille(int32_t AOffsetSuivant);
};
using TypeInfoChampsEnregistement = std::vector<TypeInfoChampEnregistement>;

struct TypeInfoEnregistrement {
  int32_t TailleTotale = 0;
  TypeInfoChampsEnregistement InfoChamps;
};

// The fields of a record type in declaration order, a variant part ending the list as one entry
// without type ("PartieVariable" followed by the record type's name).
TypeInfoEnregistrement AnalyserChampsEnregistrement(const TypeInfoType* AInfo);

// The serialiser of a declared type, nil for the kinds that have none.
TRef<ISerialisateurParametre> CreerSerialisateur(const QString& ANomComplet, const TypeInfoType* AInfo,
                                                 bool AIndicateur, IInfosADeclarer* AInfosADeclarer);
// The serialiser of an open-array parameter of elements of the given type.
TRef<ISerialisateurParametre> CreerSerialisateurTableauOuvert(const QString& ANomComplet, const TypeInfoType* AInfoElement,
                                                              bool AIndicateur, IInfosADeclarer* AInfosADeclarer);
