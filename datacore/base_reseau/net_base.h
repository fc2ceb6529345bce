#pragma once
// TNetBase: a base of named network data objects kept in one base file. The network tables (each
// over a table of an in-memory base TBaseXi) and the other data objects are written one after the
// other into the file; the base opens the file with a list of opening modes tried in order, reads
// the whole base from an in-memory copy of the locked file, replays the command journal found at
// its end, checks the file's version against the program's and lets a kind of base convert older
// files (at most once per opening, after a backup copy of the file), creates a new base file,
// writes it whole (which empties the journal), closes it, and tells its observers of each step
// through its events (TEvenementNetBase) and the open-close notification of its in-memory base
// (TNotifOpenCloseBaseXi).
//
// The base answers what its base file (INetBaseFichier) and the file's formatter
// (INetBaseFormatter) need of it, IInfosNetBase (versions and options, read by the data objects),
// IBaseDeDonnees (the batches) and IControleBase (the batch and journal switches). The kind of base
// derives from it (through TNetBaseTrans, which adds transactions) and gives its instantiator,
// tables, formatters and version rules through the virtual operations below.
//
// Beside it: the read-stream providers (TFournisseurFluxLecture and its two kinds), through which
// a read sees the whole file in memory.

#include "base_xi.h"
#include "donnee_reseau.h"
#include "evenements_multicast.h"
#include "fichier_base.h"
#include "instanciateur_base.h"
#include "net_xi.h"
#include "net_formatter.h"
#include "objet_interfacable.h"
#include "progression.h"
#include "publisher.h"
#include "resultat.h"
#include "session_travail.h"
#include "version.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class TNetBase;
class TCustomNetDonnee;
class TEnvoyeurNotifications;
class TListeProxiesServicesInvocables;

// ---------------------------------------------------------------------------------------------
// Texts

ORB_CHAINE_RESSOURCE(SNetBaseLectureUlterieure, "NetBase", "SLectureUlterieure",
                     "Lecture de base ultérieure impossible");
ORB_CHAINE_RESSOURCE(SNetBaseFichierInexistant, "NetBase", "SFichierInexistant", "Le fichier n'existe pas !");
ORB_CHAINE_RESSOURCE(SNetBaseFichierUtilise, "NetBase", "SFichierUtilise",
                     "Le fichier est utilisé par un autre processus");
ORB_CHAINE_RESSOURCE(SNetBaseFichierInvalide, "NetBase", "SFichierInvalide", "Fichier invalide");
ORB_CHAINE_RESSOURCE(SNetBaseLectureBase_S, "NetBase", "SLectureBase", "Lecture de la base %s");
ORB_CHAINE_RESSOURCE(SNetBaseConversionBase_SS, "NetBase", "SConversionBase", "Conversion de la base de %s en %s");
ORB_CHAINE_RESSOURCE(SNetBaseFichierNonVerrouille_S, "NetBase", "SFichierNonVerrouille", "Fichier %s non verrouillé");
ORB_CHAINE_RESSOURCE(SNetBaseErreurLectureBase, "NetBase", "SErreurLectureBase", "Erreur lecture base");
ORB_CHAINE_RESSOURCE(SNetBasePatchsCorrectifs, "NetBase", "SPatchsCorrectifs", "PATCHS CORRECTIFS");
ORB_CHAINE_RESSOURCE(SNetBaseCreationBase_S, "NetBase", "SCreationBase", "Création de la base %s");
ORB_CHAINE_RESSOURCE(SNetBaseEnregistrementEnCours, "NetBase", "SEnregistrementEnCours",
                     "Enregistrement base en cours");
ORB_CHAINE_RESSOURCE(SNetBaseErreurEcritureBase, "NetBase", "SErreurEcritureBase", "Erreur écriture base");
ORB_CHAINE_RESSOURCE(SNetBaseCategorieBase, "NetBase", "SCategorieBase", "Base");
ORB_CHAINE_RESSOURCE(SNetBaseAnomalie, "NetBase", "SAnomalie", "Anomalie");
ORB_CHAINE_RESSOURCE(SNetBaseFlushEnErreur, "NetBase", "SFlushEnErreur", "Flush en erreur");
ORB_CHAINE_RESSOURCE(SNetBaseFermetureSurErreurEcriture, "NetBase", "SFermetureSurErreurEcriture",
                     "Erreur écriture fichier : fermeture base");
ORB_CHAINE_RESSOURCE(SNetBaseErreurFlush, "NetBase", "SErreurFlush", "Erreur écriture fichier : Flush");
// A conversion that leaves a file the program still cannot read without converting it again.
ORB_CHAINE_RESSOURCE(SNetBaseConversionSansEffet_S, "NetBase", "SConversionSansEffet",
                     "La conversion du fichier %s n'a pas produit une base lisible");
// The backup copy made before a conversion could not be written: the file is not converted.
ORB_CHAINE_RESSOURCE(SNetBaseSauvegardeAvantConversion_SS, "NetBase", "SSauvegardeAvantConversion",
                     "Impossible de sauvegarder le fichier %s en %s avant sa conversion");

// ---------------------------------------------------------------------------------------------
// Options: a set of 32 bits given to the constructor, switched one bit at a time.

// 0x1 (OptionNetBaseLectureEnCours: a read or the journal replay is in progress), 0x200
// (OptionNetBaseCopie) and 0x8000 (OptionNetBaseChargee) are declared with the data objects.
inline constexpr uint32_t OptionNetBaseCreationEnCours = 0x4;       // creation; opening creates a missing file
inline constexpr uint32_t OptionNetBaseVersionAnterieure = 0x8;     // older than the program
inline constexpr uint32_t OptionNetBaseEnvoiPartiel = 0x100;        // partial sending of the base file
inline constexpr uint32_t OptionNetBaseCreerFichierAbsent = 0x400;  // opening creates a missing file
// 0x800 (OptionNetBaseLectureSansArticlesParDefaut) and 0x1000
// (OptionNetBaseArticlesParDefautMalgreLecture) are declared with the base file.
inline constexpr uint32_t OptionNetBaseSansIdentifiantEntete = 0x2000;  // no identifier in the base header
inline constexpr uint32_t OptionNetBaseEcritureEnCours = 0x4000;         // a write; opening creates a missing file
inline constexpr uint32_t OptionNetBaseGarderSession = 0x20000;          // a write keeps the work session

// ---------------------------------------------------------------------------------------------
// Events

enum TypeEvenementNetBase : uint8_t {
  evt_NomBaseChange = 0,
  evt_ChargementBaseChange = 1,
  evt_FinLectureDonnees = 2,
  evt_FinLectureBase = 3,
  evt_FinLectureParametresUtilisateurs = 4,
  evt_DestructionBase = 5
};

// Raised through the base's own events manager.
struct TEvenementNetBase {
  using Signature = void(TNetBase* ANetBase, TypeEvenementNetBase AEvenement);
};

// The opening and closing of an in-memory base (read starts, read ends, closing starts, closing
// ends: the publisher's opening operations), raised through the application's events manager.
struct TNotifOpenCloseBaseXi {
  using Signature = void(TBaseXi* ABaseXi, TypeOperationOuverture AEvenement);
};

// ---------------------------------------------------------------------------------------------
// Interfaces

class IBaseDeDonnees : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1BACC77D-01BF-4F8F-9AB9-72C21E996D57}");
  // The base number is not 0.
  virtual bool EstBaseSecondaire() = 0;
  // 0 here.
  virtual int32_t GetValeurBase() = 0;
  // False when a batch is already open.
  virtual bool DebutLot() = 0;
  virtual void FinLot() = 0;

 protected:
  ~IBaseDeDonnees() = default;
};

// The two switches of a base: the batch flag (a batch is open) and the journal flag (committed
// commands are journalled and broadcast).
class IControleBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1CD102C6-5150-4AA3-910F-4811F606704D}");
  virtual bool GetLot() = 0;
  virtual void SetLot(bool AValeur) = 0;
  virtual bool GetJournal() = 0;
  virtual void SetJournal(bool AValeur) = 0;

 protected:
  ~IControleBase() = default;
};

// Told of the opening modes of a base file: each mode that failed with the next one to try
// (GOF_Aucun when none), and the mode that succeeded.
class IGestionResultatVerrouillageFichier : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{5C0E4B7A-2D61-4F38-9A0B-7E3C1D9F4A26}");
  virtual void EchecMode(TypeModeOuvertureFichier AMode, TypeModeOuvertureFichier AModeSuivant) = 0;
  virtual void SuccesMode(TypeModeOuvertureFichier AMode) = 0;

 protected:
  ~IGestionResultatVerrouillageFichier() = default;
};

// Converts a base file written by an older version so that the program can read it. Answers the
// success; the file keeps its name.
class IConvertisseurBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{8E2A5F14-63B7-4C0D-9E81-2A4F6B3C7D95}");
  virtual bool ConvertirFichier(const QString& ANomFichier, uint8_t AGenre, IProgression* AProgression,
                                const TypeVersion& AVersion) = 0;

 protected:
  ~IConvertisseurBase() = default;
};

// Told after a whole write of the base to its file while the journal flag is set, and when the
// journal flag is set.
class IObservateurEcritureBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3B7D9C21-5A4E-4F60-8D13-C9E2A7F05B48}");
  virtual void BaseEcrite(TNetBase* ANetBase) = 0;

 protected:
  ~IObservateurEcritureBase() = default;
};

// Checks a base after its read; raises (EExceptionAbandonLecture, EExceptionControlePostLecture)
// to refuse it.
class IControleurPostLecture : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{D4A81E37-0B9C-4E52-A6F3-18C5B9E2D07A}");
  virtual void ControlerPostLecture(TNetBase* ANetBase) = 0;

 protected:
  ~IControleurPostLecture() = default;
};

// A patcher of a loaded base (given by the instantiator's PatchsNetBase).
class IPatchNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7A4C2E91-B35D-4F08-9C16-E0D4A8B27F63}");
  virtual void Appliquer(TNetBase* ANetBase, const TypeVersion& AVersionOrigine, bool AVersionAnterieure,
                         TRef<IErreur>& AErreur) = 0;

 protected:
  ~IPatchNetBase() = default;
};

// The checker of a base's loaded tables (given by the instantiator's ControleurTablesChargees).
class IControleurTablesChargees : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{2E9B5D70-C148-4A3F-8E6B-D5F1A903C2B7}");
  virtual void ControlerTables(TNetBase* ANetBase, TRef<IErreur>& AErreur) = 0;

 protected:
  ~IControleurTablesChargees() = default;
};

// ---------------------------------------------------------------------------------------------
// Read-stream providers

class IFournisseurFluxLecture : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{9D8C2F1C-8C9D-4605-9FC1-1A874942EE6A}");
  // An in-memory copy becomes the base file's open network file.
  virtual void Preparer(TFichierNetBase* AFichier) = 0;
  // The former open network file comes back.
  virtual void Restaurer(TFichierNetBase* AFichier) = 0;

 protected:
  ~IFournisseurFluxLecture() = default;
};

class TFournisseurFluxLecture : public TObjetInterfacable, public IFournisseurFluxLecture {
  ORB_INTERFACES(TObjetInterfacable, IFournisseurFluxLecture)
 public:
  TFournisseurFluxLecture() : TObjetInterfacable(true) {}
  void Preparer(TFichierNetBase* AFichier) override;
  void Restaurer(TFichierNetBase* AFichier) override;

 protected:
  ~TFournisseurFluxLecture() override;
  // Fills the memory stream (positioned at 0 afterwards by Preparer).
  virtual void Remplir(TStream* AMemoire, TFichierNetBase* AFichier) = 0;

 private:
  TFichierReseau* FMemoire = nullptr;
  TFichierReseau* FMisDeCote = nullptr;
  bool FPrepare = false;
};

// Copies the whole open file; without one "Fichier %s non verrouillé"; a short copy fails.
class TFournisseurFluxLectureFichiersVerrouilles : public TFournisseurFluxLecture {
 protected:
  ~TFournisseurFluxLectureFichiersVerrouilles() override = default;
  void Remplir(TStream* AMemoire, TFichierNetBase* AFichier) override;
};

// Reads an embedded stream (32-bit size, then the bytes) from a binary formatter.
class TFournisseurFluxLectureFluxAgglomere : public TFournisseurFluxLecture {
 public:
  explicit TFournisseurFluxLectureFluxAgglomere(IBinaryFormatter* AFormatter) : FFormatter(AFormatter) {}

 protected:
  ~TFournisseurFluxLectureFluxAgglomere() override = default;
  void Remplir(TStream* AMemoire, TFichierNetBase* AFichier) override;

 private:
  TRef<IBinaryFormatter> FFormatter;
};

// ---------------------------------------------------------------------------------------------
// The base

class TNetBase : public TObjetInterfacable,
                 public INetBaseFichier,
                 public IInfosNetBase,
                 public IBaseDeDonnees,
                 public IControleBase,
                 public INotificationModificationNetBase {
  ORB_INTERFACES(TObjetInterfacable, INetBaseFormatter, INetBaseFichier, IInfosNetBase, IBaseDeDonnees, IControleBase,
                 INotificationModificationNetBase)
 public:
  // Not freed at zero: its owner frees it with Liberer. The application's events manager, the
  // instantiator and the in-memory base are not owned (the instantiator is kept counted unless
  // option 0x200). The construction ends in AfterConstruction (Creer<T>), which makes the
  // registry, the base file and the work session through the instantiator and attaches the
  // in-memory base.
  TNetBase(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
           IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi);
  void AfterConstruction() override;

  // ---- opening, creation, writing, closing
  // An empty list of modes takes ModesOuvertureParDefaut. The observer defaults to the base's.
  // A failed opening raises EExceptionAbandonLecture (or EExceptionNet for a refused version)
  // and leaves the base closed with its tables emptied.
  void Ouvrir(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes, TRef<IErreur>& AErreur,
              IGestionResultatVerrouillageFichier* AObservateur = nullptr, uint32_t ACle2 = 0, uint8_t ACle1 = 0,
              IProgression* AProgression = nullptr);
  // A new base file (the program's version, a new identifier, initial articles), written, read
  // back and written again. AInitialiseur (may be empty) works on the base before the write.
  void Creer(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes, TRef<IErreur>& AErreur,
             IGestionResultatVerrouillageFichier* AObservateur = nullptr,
             const std::function<void(TNetBase*)>& AInitialiseur = {}, uint8_t ACle1 = 0, uint32_t ACle2 = 0,
             IProgression* AProgression = nullptr);
  // Reads a base embedded in a stream (32-bit size and bytes) into the tables.
  void LireDepuisFlux(IBinaryFormatter* AFormatter, IProgression* AProgression, TRef<IErreur>& AErreur);
  // Copies the base as its file holds it, committed transactions only and in the format's bytes
  // (TFichierNetBase::ImageCommitee), into the formatter as an embedded stream; with AVerrou the
  // file is first opened again when its open handle is no longer valid.
  void EcrireDansFlux(IBinaryFormatter* AFormatter, bool AVerrou);
  // Whether a peer gets the base built from memory (TFichierNetBase::ImageCompacte) rather than the
  // file's committed image: never here.
  virtual bool ImageCompactePourPairs() { return false; }
  // Writes nothing: empties the tables and the names; the base file stays as it is.
  virtual void Fermer();

  // ---- data objects and tables
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override;
  TCustomNetDonnee* GetNetTableParNom(const QString& ANom);
  TCustomNetDonnee* GetNetTableParNum(int32_t APosition) const;
  int32_t NombreNetDonnees() override { return int32_t(FNetDonnees.size()); }
  int32_t NombreNetTables() override { return int32_t(FNetTables.size()); }
  // Registers a data object under its name (not a table) and gives it to the base file. With
  // APosseder the base frees it when it forgets its data objects.
  void DeclarerNetDonnee(TCustomNetDonnee* ADonnee, bool APosseder);

  // The constructor of a network table over an in-memory table.
  using TypeFabriqueNetTable = std::function<TCustomNetDonnee*(TNetBase* ANetBase, TXiClientServeur_* ATable)>;
  // Finds the in-memory table of the class. With a constructor and a current version at least
  // AVersionMinimum (numbers), the network table is made, given the converter dictionary,
  // registered under ANom, appended to the tables and given to the base file; the base owns it.
  // Otherwise the in-memory table only gets a delegate that hands out identifiers and is not
  // stored. Answers the network table (nil when none was made).
  TCustomNetDonnee* CreerNetTable(const TypeFabriqueNetTable& AFabrique, std::type_index AClasseTable,
                                  const TypeVersion& AVersionMinimum, const QString& ANom);

  // ---- versions and options
  TypeVersion GetVersion() override { return FVersion; }
  TypeVersion GetVersionOrigine() override { return FVersionOrigine; }
  TypeVersion GetVersionCourante() override { return FVersion; }
  TypeVersion GetVersionProgramme() override;
  void SetVersion(const TypeVersion& AVersion, bool AOuverture) override;
  uint32_t GetOptions() override { return FOptions; }
  // Bit number 0 to 31; switching to the current state does nothing. Switching on tells each
  // network table first (ChangementOption), then sets the bit (and, for partial sending, switches
  // the base file's); switching off clears the bit (and the base file's partial sending), then
  // tells each network table.
  void ActiverOption(int ABit);
  void DesactiverOption(int ABit);
  int32_t GetNumeroBase() override { return FNumeroBase; }
  bool LectureSansArticlesParDefaut() override;
  // The identifier written in the base header (empty with option 0x2000).
  QString GetNomEnteteBase() override;
  QString GetIdentifiantBase() const { return FIdentifiant; }
  void SetIdentifiantBase(const QString& AIdentifiant) override { FIdentifiant = AIdentifiant; }
  uint8_t GetGenre() const { return FGenre; }
  void SetGenre(uint8_t AGenre) override { FGenre = AGenre; }
  TypeModeOuvertureFichier GetModeOuverture() override { return FModeOuverture; }
  QString GetNomFichier() const { return FNomFichier; }
  // The display name: the file name without its folder when none was given.
  QString GetNomAffichage() const;
  void SetNomAffichage(const QString& ANom) { FNomAffichage = ANom; }

  // ---- parts
  TFichierNetBase* GetFichier() const { return FFichier; }
  TBaseXi* GetBaseXi() const { return FBaseXi; }
  TRef<IListeNetFormatterClass> GetListeNetFormatterClass() override { return FListeFormatters; }
  IPersonnalisationNetBase* GetInstanciateur() const { return FInstanciateur.get(); }
  TRef<IInterface> GetSessionDeTravail() const { return FSessionDeTravail; }
  TMulticastEventsManager* GetGestionnaireEvenements() { return &FGestionnaireEvenements; }
  TMulticastEventsManager* GetGestionnaireApplication() const { return FGestionnaireApplication; }
  TDictionnaireConvertisseurs* GetDictionnaireConvertisseurs() const { return FConvertisseurs.get(); }
  // The local list is owned (the former one freed); the remote one is not.
  void SetProxiesServicesLocaux(std::unique_ptr<TListeProxiesServicesInvocables> AListe);
  void SetProxiesServicesDistants(TListeProxiesServicesInvocables* AListe);
  TListeProxiesServicesInvocables* GetListeProxiesLocale() override { return FProxiesLocaux.get(); }
  // The batch notifier (owned; nil: none).
  void SetNotificateurLot(std::unique_ptr<TEnvoyeurNotifications> ANotificateur);
  TEnvoyeurNotifications* GetNotificateurLot() const { return FNotificateurLot.get(); }
  // Set by the kind of base.
  void SetObservateurOuverture(IGestionResultatVerrouillageFichier* AObservateur) { FObservateurOuverture = AObservateur; }
  void SetConvertisseur(IConvertisseurBase* AConvertisseur) { FConvertisseur = AConvertisseur; }
  void SetObservateurEcriture(IObservateurEcritureBase* AObservateur) { FObservateurEcriture = AObservateur; }
  void AjouterControleurPostLecture(IControleurPostLecture* AControleur);
  void SetVerification(IVerificationFinLecture* AVerification) { FVerification = AVerification; }
  // Told after each change made through a network table's write delegate, and of each base
  // parameter change kept locally while the base is loaded (nil: nobody).
  void SetNotificateurModification(INotificationModificationNetBase* ANotificateur);

  // ---- INotificationModificationNetBase: the base's modification notifier, which the network
  // tables are given; forwards to the one set by the kind of base.
  void ModificationEffectuee() override;

  // ---- INetBaseFichier
  TObject* GetObjetNetBase() override { return this; }
  TObject* GetObjetBaseXi() override { return FBaseXi; }
  QString NomClasseTableXi(TCustomNetDonnee* ANetDonnee) override;
  void SetTranslateurNomNetDonnee(INetTranslateurNomNetDonnee* ATranslateur) override { FTranslateur = ATranslateur; }
  // Empties every in-memory table and singleton, then the clear hooks.
  void ViderDonnees() override;

  // ---- IBaseDeDonnees, IControleBase
  bool EstBaseSecondaire() override { return FNumeroBase != 0; }
  int32_t GetValeurBase() override { return 0; }
  bool DebutLot() override;
  void FinLot() override;
  bool GetLot() override { return FLot; }
  void SetLot(bool AValeur) override { FLot = AValeur; }
  bool GetJournal() override { return FJournal; }
  void SetJournal(bool AValeur) override;

  // ---- virtual operations of a kind of base
  virtual bool EstChargee() { return (FOptions & OptionNetBaseChargee) != 0; }
  // Keeps the in-memory base and gives it the current service proxies.
  virtual void SetBaseXi(TBaseXi* ABaseXi);
  virtual void AvantLecture(TRef<IErreur>& /*AErreur*/) {}
  virtual void ApresLecture(IProgression* /*AProgression*/, TRef<IErreur>& /*AErreur*/) {}
  virtual void DeclarerNetDonnees() { DeclarerNetDonneesSpecifiques(); }
  virtual void DeclarerNetDonneesSpecifiques() {}
  // Takes the source's kind, and its file extension when different.
  virtual void Assigner(TNetBase* ASource);
  virtual void ApresLectureDonnees(TRef<IErreur>& /*AErreur*/) {}
  // -1 refused (AErreur given), 0 no decision, other: accepted.
  virtual int32_t ControlerVersion(IListeNetFormatterClass* AListe, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                                   uint8_t AGenre, const TypeVersion& AVersion, TypeClasseNetFormatter AClasse);
  virtual std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() { return {GOF_LectureEcriture}; }
  // Tries each mode in order; the observer defaults to the base's.
  virtual void OuvrirFichier(const std::vector<TypeModeOuvertureFichier>& AModes,
                             IGestionResultatVerrouillageFichier* AObservateur);
  virtual bool GererParametresUtilisateur(bool /*ALecture*/) { return false; }
  virtual bool ParametresUtilisateurParDefautAutorises() { return true; }
  virtual void ApresLectureReussie(const TypeVersion& /*AVersion*/) {}
  // Remembers the file name in the user's list of bases (through the function installed by the
  // application, see DefinirMemorisationBases).
  virtual void MemoriserNomBase();
  virtual void PreparerCreation(const std::function<void(TNetBase*)>& AInitialiseur, bool ANotifier,
                                TRef<IErreur>& AErreur);
  virtual void CreerFichierBase(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
                                TRef<IErreur>& AErreur, uint8_t ACle1, uint32_t ACle2,
                                IGestionResultatVerrouillageFichier* AObservateur, IProgression* AProgression);
  virtual void LireBase(IFournisseurFluxLecture* AFournisseur, IProgression* AProgression, TRef<IErreur>& AErreur);
  virtual bool AvantLectureFichier() { return true; }
  virtual bool ApresOuverture(const TypeVersion& /*AVersion*/, bool /*ADrapeau*/, IProgression* /*AProgression*/) {
    return true;
  }
  // Saves the user parameters when asked and managed (errors ignored), then closes the base.
  virtual void FermerBase(bool ASauverParametres, uint8_t ACle1, IProgression* AProgression, uint32_t ACle2);
  // Writes the whole base to ADestination, or to its file (nil), which empties the journal.
  virtual void Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur);
  // Deletes the base file, then the files of the user folder (their failures ignored).
  virtual bool SupprimerBase();
  // May replace the two texts of an abandoned read (false: kept).
  virtual bool TexteAbandon(TypeCauseAbandonLecture /*ACause*/, const TypeVersion& /*AVersion*/, QString& /*ATexte1*/,
                            QString& /*ATexte2*/) {
    return false;
  }
  virtual void ApresEchecOuverture() {}
  // The version of the application-information service (empty without one).
  void GetVersionApplication(TypeVersion& AVersion) override;
  virtual void LibererDonnees();
  virtual void SauverCourants();
  virtual void RestaurerCourants();
  // "<base folder>/UTILISATEURS/<k1:%.2X>_<k2:%.8X>.util" and ".imp".
  virtual QString NomFichierParametresUtilisateur(uint8_t ACle1, uint32_t ACle2);
  virtual QString NomFichierParametresImport(uint8_t ACle1, uint32_t ACle2);
  virtual void ParametresUtilisateurParDefaut(TRef<IErreur>& /*AErreur*/) {}
  virtual void LireParametresUtilisateur(IFormatter* /*AFormatter*/, IProgression* /*AProgression*/,
                                         TRef<IErreur>& /*AErreur*/) {}
  virtual void EcrireParametresUtilisateur(IFormatter* /*AFormatter*/, TRef<IErreur>& /*AErreur*/) {}
  virtual void ApresParametresUtilisateur(TRef<IErreur>& /*AErreur*/) {}
  // Loads (or defaults) the user parameters of the two keys, a progress showing "Chargement des
  // paramètres utilisateur"; exceptions are ignored. Saves them as EnregistrerParametresUtilisateurDans
  // does ("Enregistrement des paramètres utilisateurs").
  virtual void ChargerParametresUtilisateur(uint8_t ACle1, uint32_t ACle2, IProgression* AProgression);
  virtual void EnregistrerParametresUtilisateur(uint8_t ACle1, uint32_t ACle2, IProgression* AProgression);
  // The name made absolute. Name-only: the base's name becomes it; otherwise the base file takes it
  // (with its extension), false and the former name kept on error. evt_NomBaseChange when changed.
  virtual bool SetNomFichier(const QString& ANom, bool ANomSeulement);

  // The folder of the base: its file's folder and name without extension.
  QString DossierBase() const;

  // Installs the function that remembers a base's file name (the application's MemoriserBase);
  // nil: nothing is remembered. Answers the former one.
  using TypeMemorisationBase = void (*)(const QString& ANomFichier);
  static TypeMemorisationBase DefinirMemorisationBases(TypeMemorisationBase AFonction);
  // Installs the function that withdraws a base's verification object from the application's
  // verification services when the base is destroyed (nil: nothing to withdraw). Answers the
  // former one.
  using TypeRetraitVerification = void (*)(IInterface* AVerification);
  static TypeRetraitVerification DefinirRetraitVerification(TypeRetraitVerification AFonction);

 protected:
  ~TNetBase() override;
  // The in-memory base lets go of the base before the base's references are counted down.
  void BeforeDestruction() override;

  void Signaler(TypeEvenementNetBase AEvenement);
  void NotifierOuvertureFermeture(TypeOperationOuverture AOperation);
  // Forgets the data objects and tables (and frees those the base owns).
  void OublierNetDonnees();
  // The proxy list given to the in-memory base: the remote one, else the local one.
  virtual TListeProxiesServicesInvocables* ListeProxiesCourante();
  // The in-memory base lets go of the proxy list this base gave it.
  void DetacherProxies();
  // Closes the work session (ISessionDeTravail::Terminer).
  void TerminerSessionDeTravail();
  // Runs AHook on each network table, in order.
  void PourChaqueNetTable(const std::function<void(TCustomNetTable*)>& AHook);
  bool LectureEnCours() const { return (FOptions & OptionNetBaseLectureEnCours) != 0; }

  int32_t FNumeroBase;
  TMulticastEventsManager* FGestionnaireApplication;
  TMulticastEventsManager FGestionnaireEvenements;
  TRef<IPersonnalisationNetBase> FInstanciateur;
  IPersonnalisationNetBase* FInstanciateurCreation;  // the one given, used during construction only
  TRef<IListeNetFormatterClass> FListeFormatters;
  TFichierNetBase* FFichier = nullptr;
  TRef<IInterface> FSessionDeTravail;
  TBaseXi* FBaseXi = nullptr;
  TBaseXi* FBaseXiDonnee = nullptr;  // the one given, attached in AfterConstruction
  uint32_t FOptions;
  TypeModeOuvertureFichier FModeOuverture = GOF_Aucun;
  QString FIdentifiant;
  QString FNomFichier;
  QString FNomAffichage;
  TypeVersion FVersion;
  TypeVersion FVersionOrigine;
  uint8_t FGenre = 0;

  struct TEntreeNetDonnee {
    TCustomNetDonnee* Donnee;
    bool Possedee;
    QString ClasseTableXi;  // the class name of the table under a network table
  };
  QHash<QString, TEntreeNetDonnee> FNetDonnees;
  std::vector<TCustomNetDonnee*> FNetTables;
  INetTranslateurNomNetDonnee* FTranslateur = nullptr;
  std::unique_ptr<TDictionnaireConvertisseurs> FConvertisseurs;
  std::unique_ptr<TListeProxiesServicesInvocables> FProxiesLocaux;
  TListeProxiesServicesInvocables* FProxiesDistants = nullptr;
  TListeProxiesServicesInvocables* FProxiesDonnes = nullptr;
  std::unique_ptr<TEnvoyeurNotifications> FNotificateurLot;
  bool FLot = false;
  bool FJournal = true;
  // Delegates that only hand out identifiers, installed on tables not stored in the file.
  std::vector<TRef<IPersistanceXi>> FDeleguesIdentsAuto;

  TRef<IGestionResultatVerrouillageFichier> FObservateurOuverture;
  TRef<IConvertisseurBase> FConvertisseur;
  TRef<IObservateurEcritureBase> FObservateurEcriture;
  std::vector<TRef<IControleurPostLecture>> FControleursPostLecture;
  TRef<IVerificationFinLecture> FVerification;
  TRef<INotificationModificationNetBase> FNotificateurModification;

 private:
  // One opening attempt (steps 1 to 9 without the conversion).
  void OuvrirUneFois(const QString& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                     TRef<IErreur>& AErreur, IGestionResultatVerrouillageFichier* AObservateur, uint32_t ACle2,
                     uint8_t ACle1, IProgression* AProgression);
  // The backup copy of a file before its conversion ("<name>.<n>.sauv" beside it); answers its name.
  QString SauvegarderAvantConversion(const QString& ANomFichier);
};
