#pragma once
// TFichierNetBase: the file of one network base. It knows the file's name and extension, opens and
// creates it through a network file (TFichierReseau) that holds the sharing mode of its opening,
// reads the whole base from it, rewrites it, appends committed commands at its end, copies it, and
// keeps the list of the base's data objects whose sections it writes. Failures are gathered into
// one tree of errors under the operation's heading and raised as EExceptionNet descendants.
//
// Nothing here may ever leave a base file damaged:
// - a whole rewrite builds the complete image in memory first and installs it only when no error
//   was gathered; it goes to a temporary file of the same folder, synced, then renamed over the
//   former file, so that a full disk or a dying disk leaves the former file whole and readable;
// - an append that fails is cut back to the former end of the file, and an append is synced before
//   it is reported done;
// - copies and emptied files take the place of their destination only once complete;
// - a creation makes the name appear only with a whole image (one atomic replacement);
// - before each append, one fstat and one stat check that the open file is still the one under the
//   base's name; when it is not, the append fails (the commit's retry reopens the file by name);
// - each append of a transaction's sections is closed by a "VAL" section that tells its start,
//   length and CRC-32; every whole image carries, in the zero fill that ends the application name
//   in the file header (a reader of the layout never looks there), the record of an empty journal,
//   which each commit moves on after its sync, and, before it, the image's generation when the
//   kind of base numbers its images (a number it counts, never a date). A read replays only the transactions whose closing
//   section checks: a last transaction cut by a crash, or not all on the disk, is set aside whole
//   with the bytes after it, in a dated file of the owner only beside the base
//   ("<file>.fin-ecartee-<date>"), journalled with its offset, and cut off the file; bytes the
//   record tells committed that no longer check are set aside the same way, as damage;
// - a replacement whose folder could not be synced takes no commit until a sync succeeds;
// - at an open for writing, temporary copies of the file left by a dead process are removed.
//
// Beside it: the serialisation contexts given to its formatters (TContexteSerialisation,
// TContexteSerialisationNetBase), what the file needs of its base (INetBaseFichier), and the plain
// file copy CopierFichier.

#include "fichier_reseau.h"
#include "evenements_multicast.h"
#include "net_database_formatter.h"
#include "net_formatter.h"
#include "progression.h"
#include "resultat.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TCustomNetDonnee;
class TCommandeModification;
class TListeProxiesServicesInvocables;

ORB_CHAINE_RESSOURCE(SNetFichierErreurLecture, "NetFichier", "SErreurLecture",
                     "TNetFichier.Lire : Erreur de lecture %s");
ORB_CHAINE_RESSOURCE(SNetFichierFormatInconnu, "NetFichier", "SFormatInconnu",
                     "TNetFichier.Lire : Format de fichier inconnu");
ORB_CHAINE_RESSOURCE(SNetFichierErreurLectureDonnees, "NetFichier", "SErreurLectureDonnees",
                     "Erreur de lecture donnees");
ORB_CHAINE_RESSOURCE(SNetFichierErreurLectureCommande, "NetFichier", "SErreurLectureCommande",
                     "%s : Erreur de lecture");
ORB_CHAINE_RESSOURCE(SNetFichierErreurEcriture, "NetFichier", "SErreurEcriture",
                     "TNetFichier.Ecrire : Erreur sur écriture %s");
ORB_CHAINE_RESSOURCE(SNetFichierAucuneClasseEcriture, "NetFichier", "SAucuneClasseEcriture",
                     "TNetFichier.Ecrire : Aucune classe d'écriture trouvée");
ORB_CHAINE_RESSOURCE(SNetFichierErreurEcritureDonnee, "NetFichier", "SErreurEcritureDonnee",
                     "%s : Erreur d'écriture");
ORB_CHAINE_RESSOURCE(SNetFichierDisquePlein_SSSS, "NetFichier", "SDisquePlein",
                     "Disque plein : le dossier %s n'a plus que %s, il en faut au moins %s pour écrire la base %s");
// The free bytes of that message, in the form their number asks.
ORB_CHAINE_NOMBRE(SNetFichierOctetsLibres_D, "NetFichier", "SOctetsLibres", "%d octet libre", "%d octets libres");
ORB_CHAINE_RESSOURCE(SNetFichierErreurEcritureCommandes, "NetFichier", "SErreurEcritureCommandes",
                     "TNetFichier.EcrireCommandes : Erreur sur écriture commandes %s");
ORB_CHAINE_RESSOURCE(SNetFichierOuvertureImpossible, "NetFichier", "SOuvertureImpossible",
                     "Impossible d'ouvrir le fichier %s");
ORB_CHAINE_RESSOURCE(SNetFichierInexistant, "NetFichier", "SFichierInexistant", "Le fichier %s n'existe pas");
ORB_CHAINE_RESSOURCE(SNetFichierOuvertInvalide, "NetFichier", "SOuvertInvalide", "Fichier ouvert invalide");
ORB_CHAINE_RESSOURCE(SNetFichierReouvertureImpossible, "NetFichier", "SReouvertureImpossible",
                     "RéOuverture fichier impossible");
ORB_CHAINE_RESSOURCE(SNetFichierCopieImpossible, "NetFichier", "SCopieImpossible",
                     "Impossible de copier le fichier %s en %s");
ORB_CHAINE_NOMBRE(SNetFichierNombreDonneesDifferent, "NetFichier", "SNombreDonneesDifferent",
                  "%d donnée dans la base, %d dans son fichier", "%d données dans la base, %d dans son fichier");
ORB_CHAINE_RESSOURCE(SNetFichierCommandesSurConversion, "NetFichier", "SCommandesSurConversion",
                     "Le fichier %s contient des commandes écrites par une version antérieure");
// A tail set aside, counted by its bytes (the count first, then where it began, the file, its
// whole sections and the bytes of a cut one, each in its own form, and where it is kept).
ORB_CHAINE_NOMBRE(SNetFichierFinEcartee, "NetFichier", "SFinEcartee",
                  "Fin de journal écartée à l'octet %1:s de %2:s : %0:d octet (%3:s, %4:s), gardé dans %5:s",
                  "Fin de journal écartée à l'octet %1:s de %2:s : %0:d octets (%3:s, %4:s), gardés dans %5:s");
ORB_CHAINE_NOMBRE(SNetFichierSectionsEntieres_D, "NetFichier", "SSectionsEntieres",
                  "%d section de commande entière d'une transaction non validée",
                  "%d sections de commande entières d'une transaction non validée");
ORB_CHAINE_NOMBRE(SNetFichierOctetsSectionCoupee_D, "NetFichier", "SOctetsSectionCoupee",
                  "%d octet d'une section coupée", "%d octets d'une section coupée");
// Committed bytes that no longer read back, counted by the bytes set aside (the count first, then
// where the damage begins, the file, the last committed byte that reads, and where they are kept).
ORB_CHAINE_NOMBRE(SNetFichierJournalEndommage, "NetFichier", "SJournalEndommage",
                  "Journal de la base endommagé à l'octet %1:s de %2:s : des transactions validées jusqu'à l'octet "
                  "%3:s ne se relisent plus ; %0:d octet mis de côté dans %4:s, la base est ouverte sans lui",
                  "Journal de la base endommagé à l'octet %1:s de %2:s : des transactions validées jusqu'à l'octet "
                  "%3:s ne se relisent plus ; %0:d octets mis de côté dans %4:s, la base est ouverte sans eux");
ORB_CHAINE_RESSOURCE(SNetFichierNomNonDurable, "NetFichier", "SNomNonDurable",
                     "Le dossier de %s n'a pas pu être synchronisé après son remplacement : aucune transaction n'y "
                     "est écrite avant qu'il le soit");
ORB_CHAINE_RESSOURCE(SNetFichierTemporaireSupprime, "NetFichier", "STemporaireSupprime",
                     "Copie temporaire abandonnée %s supprimée");
ORB_CHAINE_RESSOURCE(SNetFichierRemplaceSousBase, "NetFichier", "SRemplaceSousBase",
                     "Le fichier %s a été remplacé ou supprimé sous la base ouverte");
ORB_CHAINE_RESSOURCE(SElementIntrouvable, "RTLConsts", "SGenericItemNotFound", "Élément introuvable");

// The flags of a base kept in its file: bit 0, the base was made from nothing (a new default base)
// and has taken no change since (cleared by its first commit).
inline constexpr uint32_t DrapeauBaseCreeeDeRien = 0x1;

// Base options that the file consults.
inline constexpr uint32_t OptionNetBaseLectureSansArticlesParDefaut = 0x800;
inline constexpr uint32_t OptionNetBaseArticlesParDefautMalgreLecture = 0x1000;

// What a base file needs of its network base, beyond what its formatter needs (the base answers
// both; the file does not own it).
class INetBaseFichier : public INetBaseFormatter {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6D9822F1-B486-41DE-A1AF-414AA3B2A14C}");
  // The base as an object ("NetBase" of the serialisation context) and its in-memory tables ("BaseXi").
  virtual TObject* GetObjetNetBase() = 0;
  virtual TObject* GetObjetBaseXi() = 0;
  virtual TRef<IListeNetFormatterClass> GetListeNetFormatterClass() = 0;
  virtual void SetGenre(uint8_t AGenre) = 0;
  // The number of the base's network tables.
  virtual int32_t NombreNetTables() = 0;
  // The class name of the in-memory table of a data object ("" when it has none).
  virtual QString NomClasseTableXi(TCustomNetDonnee* ANetDonnee) = 0;
  // The translator of stored data-object names (nil: none).
  virtual void SetTranslateurNomNetDonnee(INetTranslateurNomNetDonnee* ATranslateur) = 0;
  // The version of the base, as its file gave it.
  virtual TypeVersion GetVersion() = 0;
  virtual TypeModeOuvertureFichier GetModeOuverture() = 0;
  // The list of the base's local service proxies (nil when it has none).
  virtual TListeProxiesServicesInvocables* GetListeProxiesLocale() = 0;

 protected:
  ~INetBaseFichier() = default;
};

// Told the name and open stream of a base file (TraiterFichierOuvert).
class ITraitementFichierOuvert : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{0F3E6B2A-9C51-4D7E-8A40-6B1D2C7E9F35}");
  virtual void TraiterFichierOuvert(const QString& ANomFichier, TStream* AFlux, bool AOuvert) = 0;

 protected:
  ~ITraitementFichierOuvert() = default;
};

class IFichierNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}");
  virtual void SetExtension(const QString& AExtension) = 0;
  virtual QString GetExtension() = 0;
  virtual QString GetNomFichier() = 0;
  virtual void SetNomFichier(const QString& ANom, bool APrendreExtension, TRef<IErreur>& AErreur) = 0;
  virtual bool EstOuvertValide() = 0;
  virtual bool Existe() = 0;
  virtual bool Supprimer() = 0;
  virtual TFichierReseau* GetFichierReseau() = 0;
  virtual void SetFichierReseau(TFichierReseau* AFichier) = 0;
  virtual INetBaseFichier* GetNetBase() = 0;
  virtual void ViderFichierDestination(const QString& ANom, TRef<IErreur>& AErreur) = 0;
  virtual void Copier(const QString& ADestination, int32_t AMode, TRef<IErreur>& AErreur) = 0;
  virtual void EcrireContenuDans(IBinaryFormatter* AFormatter) = 0;
  virtual bool TraiterFichierOuvert(ITraitementFichierOuvert* ATraitement) = 0;
  virtual void Creer(TypeModeOuvertureFichier AMode, TRef<IErreur>& AErreur) = 0;
  virtual void Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer, TRef<IErreur>& AErreur) = 0;
  virtual void Fermer() = 0;
  virtual void FlushFichier() = 0;
  virtual int64_t Taille() = 0;
  virtual int32_t InfoFormatParDefaut() = 0;
  virtual void Reouvrir(bool AAutorise) = 0;
  virtual void AjouterNetDonnee(TCustomNetDonnee* ANetDonnee) = 0;
  virtual bool GetCommandesEcrites() = 0;
  virtual void EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes, TRef<IErreur>& AErreur) = 0;
  virtual void SetGestionnaireEvenements(TMulticastEventsManager* AGestionnaire) = 0;
  virtual void Lire(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) = 0;
  virtual void Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) = 0;
  virtual void LireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) = 0;
  virtual void EcrireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) = 0;

 protected:
  ~IFichierNetBase() = default;
};

class INetEnvoiPartiel : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{79809FF8-A5A9-47E5-A885-26BF29C359D1}");
  virtual void ActiverEnvoiPartiel() = 0;
  virtual void DesactiverEnvoiPartiel() = 0;
  virtual bool GetEnvoiPartiel() = 0;
  virtual void SetEnvoiPartiel(bool AValeur) = 0;

 protected:
  ~INetEnvoiPartiel() = default;
};

// ---------------------------------------------------------------------------------------------

// Named objects (not owned) and interfaces offered to the writers and readers of a base.
class TContexteSerialisation : public TObjetInterfacable, public IContexteSerialisation {
  ORB_INTERFACES(TObjetInterfacable, IContexteSerialisation)
 public:
  TContexteSerialisation() : TObjetInterfacable(true) {}

  // An unknown name raises EListError.
  TObject* GetObjet(const QString& ANom) override;
  // Nil removes the name.
  void SetObjet(const QString& ANom, TObject* AObjet) override;
  TRef<IInterface> GetInterface(const QString& ANom) override;
  void SetInterface(const QString& ANom, IInterface* AInterface) override;

 protected:
  ~TContexteSerialisation() override = default;

 private:
  QHash<QString, TObject*> FObjets;
  QHash<QString, TRef<IInterface>> FInterfaces;
};

// The context of a base: a name is first looked for among the base's data objects. Made with the
// objects "NetBase" (the base) and "BaseXi" (its in-memory tables).
class TContexteSerialisationNetBase : public TContexteSerialisation {
 public:
  explicit TContexteSerialisationNetBase(INetBaseFichier* ANetBase);
  TObject* GetObjet(const QString& ANom) override;
  INetBaseFichier* NetBase() const { return FNetBase; }

 protected:
  ~TContexteSerialisationNetBase() override = default;

 private:
  INetBaseFichier* FNetBase;
};

// ---------------------------------------------------------------------------------------------

class TFichierNetBase : public TObjetInterfacable,
                        public IFichierNetBase,
                        public INetEnvoiPartiel,
                        public IFichierNetBaseFormatter {
  ORB_INTERFACES(TObjetInterfacable, IFichierNetBase, INetEnvoiPartiel, IFichierNetBaseFormatter)
 public:
  // Over the base (not owned), with the formatter class of its network files and its extension.
  TFichierNetBase(INetBaseFichier* ANetBase, TypeClasseFormatter AClasseFichier, const QString& AExtension);

  // INetEnvoiPartiel
  void ActiverEnvoiPartiel() override;
  void DesactiverEnvoiPartiel() override;
  bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
  void SetEnvoiPartiel(bool AValeur) override;

  // IFichierNetBase
  void SetExtension(const QString& AExtension) override;
  QString GetExtension() override { return FExtension; }
  QString GetNomFichier() override { return FNomFichier; }
  void SetNomFichier(const QString& ANom, bool APrendreExtension, TRef<IErreur>& AErreur) override;
  bool EstOuvertValide() override;
  bool Existe() override;
  bool Supprimer() override;
  TFichierReseau* GetFichierReseau() override { return FFichierReseau; }
  void SetFichierReseau(TFichierReseau* AFichier) override { FFichierReseau = AFichier; }
  INetBaseFichier* GetNetBase() override { return FNetBase; }
  INetBaseFormatter* GetNetBaseFormatter() override { return FNetBase; }
  void ViderFichierDestination(const QString& ANom, TRef<IErreur>& AErreur) override;
  // Mode 1: a copy of the file on disk; mode 0: a copy of the open stream.
  void Copier(const QString& ADestination, int32_t AMode, TRef<IErreur>& AErreur) override;
  // The file's committed image (ImageCommitee) as an embedded stream; raises on a closed file.
  void EcrireContenuDans(IBinaryFormatter* AFormatter) override;
  bool TraiterFichierOuvert(ITraitementFichierOuvert* ATraitement) override;
  // The former file keeps its content until a whole image (Ecrire) takes its place.
  void Creer(TypeModeOuvertureFichier AMode, TRef<IErreur>& AErreur) override;
  void Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer, TRef<IErreur>& AErreur) override;
  void Fermer() override;
  void FlushFichier() override;
  int64_t Taille() override;
  int32_t InfoFormatParDefaut() override;
  void Reouvrir(bool AAutorise) override;
  void AjouterNetDonnee(TCustomNetDonnee* ANetDonnee) override;
  bool GetCommandesEcrites() override { return FCommandesEcrites; }
  void EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes, TRef<IErreur>& AErreur) override;
  void SetGestionnaireEvenements(TMulticastEventsManager* AGestionnaire) override { FGestionnaireEvenements = AGestionnaire; }
  void Lire(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur) override;
  void Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) override;
  void LireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) override;
  void EcrireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) override;

  // Takes a data object out of the list (its deletion); the order of the others is kept.
  void RetirerNetDonnee(TCustomNetDonnee* ANetDonnee);
  // The registered data objects, in order (those freed since have left it).
  const std::vector<TCustomNetDonnee*>& NetDonnees();
  TRef<IContexteSerialisation> Contexte() const { return FContexte; }
  TypeClasseFormatter ClasseFichier() const { return FClasseFichier; }
  TMulticastEventsManager* GestionnaireEvenements() const { return FGestionnaireEvenements; }

  // After a read from the open file: the bytes after the last whole committed transaction (a tail
  // torn by a crash, or the whole sections of a transaction whose commit was never done) are kept
  // in a dated file of the owner only beside the base, journalled, and cut off the base file when it
  // is open for writing. Nothing when the read found no such tail. Answers the kept file's name.
  QString EcarterFinNonValidee();
  // The name of the file the last such tail went to (empty when none).
  const QString& DerniereFinEcartee() const { return FDerniereFinEcartee; }
  // What the last EcarterFinNonValidee journalled (empty when nothing was set aside), and whether
  // it was damage: bytes of transactions that the journal's record tells committed, which no
  // longer check (as opposed to a transaction a crash cut before its commit was done).
  const QString& TexteDerniereFinEcartee() const { return FTexteDerniereFinEcartee; }
  bool DerniereFinEndommagee() const { return FDerniereFinEndommagee; }
  // The flags of the base kept in the journal's record of every whole image (read with the file).
  uint32_t DrapeauxBase() const { return FDrapeaux; }
  void SetDrapeauxBase(uint32_t ADrapeaux) { FDrapeaux = ADrapeaux; }
  // The generation of the open file's whole image (read with the file, given by each whole write;
  // 0 when it has none): a number the kind of base gives its images (GenerationNouvelleImage).
  uint64_t Generation() const { return FGeneration; }
  void SetGeneration(uint64_t AGeneration) { FGeneration = AGeneration; }
  // False while the name of the open file may still be taken back by a power cut (the sync of its
  // folder failed after the rename that gave it): no commit goes into it until a sync succeeds.
  bool NomDurable() const { return FNomDurable; }
  // The open file took its name by a rename made outside (a restore) whose folder could not be
  // synced: as after a replacement of its own, no commit goes into it until a sync succeeds.
  void MarquerNomNonDurable() { FNomDurable = false; }
  // Removes the temporary copies of this file left in its folder by a process that died before it
  // put them in place (the process's user's, older than the running process or dated ahead of the
  // clock); each removal is journalled.
  void SupprimerTemporairesAbandonnes();

  // The command journal of the open file: where its sections start (the end of the data sections:
  // set by a read and by a whole write; -1 before either), how many commands it holds (replayed by
  // the read, or appended since), and its size in bytes (0 when it starts nowhere). A whole write
  // empties it.
  int64_t DebutJournal() const { return FDebutJournal; }
  int32_t NombreCommandesJournal() const { return FCommandesJournal; }
  int64_t OctetsJournal();

  // The base as a reader of the format reads it, holding only what was reported done: the bytes of
  // the open file before its journal, then the "CMD" sections of its committed transactions alone
  // (without their closing sections, and nothing after the committed journal: a transaction whose
  // commit was never done, a tail set aside), the file header's name fill zeroed. This is what goes
  // to a peer or another program in place of the file; the file keeps its checks. Raises
  // EExceptionLectureFichier when no file is open, its journal is not known yet (neither read nor
  // written), or its bytes are no longer those committed (their CRC-32 differs from the one kept
  // since the last whole rewrite, or since the first such image taken while the file was as read,
  // and with each commit: the file was written over in place).
  QByteArray ImageCommitee();
  // The whole base as memory holds it, as a whole rewrite would write it (its journal's record in
  // it, no generation): outside a transaction, the committed base. Raises when it cannot be built.
  QByteArray ImageMemoire();
  // The same base as it goes to a peer in place of the file: no journal, the header's name fill
  // zeroed as in ImageCommitee. Outside a transaction only: memory is then what was committed.
  QByteArray ImageCompacte();
  // Whether the open file was written over in place by another than this program since it last
  // wrote or read it: its change time moved and its committed bytes no longer check.
  bool EcritAilleurs();

 protected:
  ~TFichierNetBase() override;

  // The steps of a read and of a write, with the formatter of the operation in progress.
  virtual void LireEntete(TRef<IErreur>& AErreur);
  virtual void LireDonnees(QStringList& ANoms, IProgression* AProgression, TRef<IErreur>& AErreur);
  virtual void LireCommandes(TRef<IErreur>& AErreur);
  virtual void EcrireEntete(TRef<IErreur>& AErreur);
  virtual void EcrireDonnees(IProgression* AProgression, TRef<IErreur>& AErreur);

  TNetFormatter* FormatterEnCours() const { return FFormatter; }

  // Called by a whole rewrite of the file (not by a write to another destination) with the image
  // about to take the file's place, while the former file is still under its name.
  virtual void AvantInstallationImage(const QByteArray& AImage) { (void)AImage; }
  // The generation a whole image carries in its header (its records already in it): AVersFichier,
  // the image is to take the file's place; otherwise it goes to another destination. 0 writes
  // none. By default the open file's own.
  virtual uint64_t GenerationNouvelleImage(const QByteArray& AImage, bool AVersFichier) {
    (void)AImage;
    (void)AVersFichier;
    return FGeneration;
  }

 private:
  // The CRC-32 of a file's committed bytes [0, AFin) as FCrcCommite keeps it; false when they
  // cannot be read.
  static bool CalculerCrcCommite(TStream* AFlux, int64_t AFin, uint32_t& ACrc);
  // Notes the open file's change time after this program wrote or read it, and whether it is
  // unmoved since (EcritAilleurs).
  void NoterEtatFichier();
  bool FichierInchange();
  // Builds the whole base in memory through the registry's default class; the errors are gathered.
  QByteArray ConstruireImage(IProgression* AProgression, TRef<IErreur>& AErreur);
  // Puts AImage in the file's place (temporary file, sync, rename); raises on failure, the former
  // file then being left as it was and open again.
  void InstallerImage(const QByteArray& AImage);
  void LibererFormatter() noexcept;
  // Syncs the file's folder (its entries); answers the success.
  bool SynchroniserDossier();
  // Brings the journal's record of the open file back to AFin when it tells more (synced).
  void RamenerEnregistrementJournal(int64_t AFin);

  INetBaseFichier* FNetBase;
  TypeClasseFormatter FClasseFichier;
  QString FExtension;
  QString FNomFichier;
  std::vector<TCustomNetDonnee*> FNetDonnees;
  TRef<IContexteSerialisation> FContexte;
  TFichierReseau* FFichierReseau = nullptr;
  TypeModeOuvertureFichier FModeOuverture = GOF_Aucun;
  TNetFormatter* FFormatter = nullptr;
  bool FEnvoiPartiel = false;
  bool FCommandesEcrites = false;
  TMulticastEventsManager* FGestionnaireEvenements = nullptr;
  // The tail found by the last read, waiting to be set aside (position -1: none).
  int64_t FFinCoupee = -1;
  QByteArray FOctetsCoupes;
  int32_t FSectionsCoupees = 0;
  int64_t FOctetsSectionCoupee = 0;
  QString FDerniereFinEcartee;
  // The command journal (see DebutJournal), where its committed part ends (-1: not known), whether
  // the file has the record of this version, where that record says the journal was committed,
  // whether committed bytes were found damaged, whether the file was read by an older rule.
  int64_t FDebutJournal = -1;
  int32_t FCommandesJournal = 0;
  int64_t FFinJournal = -1;
  bool FEnregistrementJournal = false;
  int64_t FFinValideeEnregistree = -1;
  bool FFinEndommagee = false;
  bool FFinVersionAnterieure = false;
  bool FDerniereFinEndommagee = false;
  QString FTexteDerniereFinEcartee;
  uint32_t FDrapeaux = 0;
  uint64_t FGeneration = 0;
  bool FNomDurable = true;
  // The CRC-32 of the committed bytes [0, FFinJournal), the header's name fill counted as zeros
  // (known from a whole rewrite, or from the first ImageCommitee while the file is as read), which
  // ImageCommitee checks, and kept with each commit.
  uint32_t FCrcCommite = 0;
  bool FCrcCommiteConnu = false;
  // The open file's change time (seconds, nanoseconds) after this program's last write or read.
  int64_t FChangementFichier[2] = {0, 0};
  bool FEtatFichierConnu = false;
};

// The flags of the base in the journal's record of a base file on disk (0 when it has no record).
uint32_t LireDrapeauxBaseFichier(const QString& AFichier);
// The generation a base image, or the base file on disk, carries in its header (0 when none), and
// the generation put in an image's header (false when the header leaves no room for it: a short
// image, or an application name longer than 211 characters).
uint64_t GenerationImage(const QByteArray& AImage);
uint64_t LireGenerationFichier(const QString& AFichier);
bool PoserGenerationImage(QByteArray& AImage, uint64_t AGeneration);
// Zeroes the name fill of a base image's file header (after the application name, up to its 255
// characters), where this program keeps the journal's record: an image that leaves the program
// holds there the zero bytes of the format. An image shorter than the header is left as it is.
void EffacerRemplissageEntete(QByteArray& AImage);

// A plain file copy: with AEcraser an existing destination is replaced, without it the copy fails.
// The copy is complete and synced under a temporary name of the destination's folder before it
// takes the destination's name. Answers the success.
bool CopierFichier(const QString& ASource, const QString& ADestination, bool AEcraser);
// When the disk of AFichier's folder is full (the last failed write said so, or fewer than ABesoin
// bytes are free there): the text that says it, with the room free and the room needed; empty
// otherwise.
QString TexteDisquePlein(const QString& AFichier, int64_t ABesoin);
