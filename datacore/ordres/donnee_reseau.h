#pragma once
// The named network data objects of a base: the tables and the parameters that a network base
// writes one after the other into its file and sends to its peers. A data object has a name, under
// which commands and files find it again, and a version; it writes itself as a header followed by
// its data, with hooks before and after, every step running even when an earlier one failed, and
// the errors of all steps gathered into one result raised at the end. It can be sent partially
// (INetEnvoiPartiel), applies the modification commands made for it, and tells the handlers of its
// destruction event before anything of it is freed.
//
// IInfosNetBase is what a data object reads of its base (versions, options, number).

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "fichier_base.h"
#include "objet_serialisable.h"
#include "resultat.h"
#include "version.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

class TCommandeModification;
class TCustomNetDonnee;

ORB_CHAINE_RESSOURCE(SErreurSerialisationNetDonnee_S, "NetDonnee", "SErreurSerialisationNetDonnee_S",
                     "Erreur de sérialisation NetDonnee %s");
ORB_CHAINE_RESSOURCE(SErreurDeserialisationNetDonnee_S, "NetDonnee", "SErreurDeserialisationNetDonnee_S",
                     "Erreur de désérialisation NetDonnee %s");

// Base option bits that the data objects consult.
inline constexpr uint32_t OptionNetBaseLectureEnCours = 0x1;
inline constexpr uint32_t OptionNetBaseCopie = 0x200;
inline constexpr uint32_t OptionNetBaseChargee = 0x8000;

// What a data object reads of its network base.
class IInfosNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{21D37BB4-E6E1-4725-A068-48BD8F5B9CF1}");
  virtual TypeVersion GetVersionOrigine() = 0;
  virtual TypeVersion GetVersionCourante() = 0;
  virtual TypeVersion GetVersionProgramme() = 0;
  virtual uint32_t GetOptions() = 0;
  virtual int32_t GetNumeroBase() = 0;
  // Option 0x800 set and 0x1000 clear.
  virtual bool LectureSansArticlesParDefaut() = 0;

 protected:
  ~IInfosNetBase() = default;
};

// The destruction event of a data object: its handlers receive the object.
using TOnDeleteCustomNetDonnee = void(TCustomNetDonnee*);

class TCustomNetDonnee : public TObjetSerialisable, public INetEnvoiPartiel {
  ORB_INTERFACES(TObjetSerialisable, INetEnvoiPartiel)
  ORB_CLASSE(TCustomNetDonnee)
 public:
  // The virtual constructor's body: no base, no name, a zero version.
  explicit TCustomNetDonnee(bool ALibererAZero = false) : TObjetSerialisable(ALibererAZero) {}
  // Over its base (not owned; nil allowed), which answers IInfosNetBase when it is a network base.
  TCustomNetDonnee(TObject* ABase, const QString& ANom, bool ALibererAZero = false);

  const QString& GetNom() const { return FNom; }
  void SetNom(const QString& ANom) { FNom = ANom; }
  TObject* GetBase() const { return FBase; }
  IInfosNetBase* GetInfosNetBase() const { return FInfosNetBase; }
  // The base's options, 0 without base.
  uint32_t OptionsBase() const;
  const TypeVersion& GetVersion() const { return FVersion; }
  void SetVersion(const TypeVersion& AVersion) { FVersion = AVersion; }
  void SetVersion(std::initializer_list<uint8_t> AValeurs) { FVersion = TypeVersion(AValeurs); }

  // INetEnvoiPartiel. Setting the value it already has does nothing.
  void ActiverEnvoiPartiel() override {}
  void DesactiverEnvoiPartiel() override {}
  bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
  bool EnvoiPartiel() const { return FEnvoiPartiel; }
  void SetEnvoiPartiel(bool AValeur) override;

  // The steps of a read and of a write; each answers its error, nil when all went well. The header
  // and data steps raise EAbstractError here.
  virtual TRef<IResultat> LireEntete(IFormatter* AFormatter);
  virtual TRef<IResultat> LireDonnees(IFormatter* AFormatter);
  virtual TRef<IResultat> AvantLecture() { return nullptr; }
  virtual TRef<IResultat> ApresLecture() { return nullptr; }
  virtual TRef<IResultat> EcrireEntete(IFormatter* AFormatter);
  virtual TRef<IResultat> EcrireDonnees(IFormatter* AFormatter);
  virtual TRef<IResultat> AvantEcriture() { return nullptr; }
  virtual TRef<IResultat> ApresEcriture() { return nullptr; }
  // A text about the object (empty here).
  virtual QString TexteInformation() const { return QString(); }
  // Applies a modification command to the object; the error, nil when all went well (nil here).
  virtual TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande);

  // AvantEcriture, EcrireEntete, EcrireDonnees, ApresEcriture, each running whatever the others
  // gave; the errors gathered under "Erreur de sérialisation NetDonnee <name>" are raised at the
  // end as EExceptionSerializationNetDonnee. Reading is the same with its own steps, text and
  // EExceptionDeserializationNetDonnee.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

  // Raised with the object when its destruction begins, before anything of it is freed.
  TMulticastEvent<TOnDeleteCustomNetDonnee>& EvenementDestruction() { return FEvenementDestruction; }

 protected:
  ~TCustomNetDonnee() override = default;
  // Marks the destruction begun, then tells the destruction handlers.
  void BeforeDestruction() override;

 private:
  QString FNom;
  bool FEnvoiPartiel = false;
  TMulticastEvent<TOnDeleteCustomNetDonnee> FEvenementDestruction;
  TObject* FBase = nullptr;
  IInfosNetBase* FInfosNetBase = nullptr;
  TypeVersion FVersion;
};
