#pragma once
// TNetBaseUtilisateurs: the user base as a transactional network base. It groups the five network
// tables of the user base (net_tables_utilisateurs.h), created in their fixed order ("Tessaly",
// "ProfilServeur", "Utilisateur", "GroupeUtilisateurs", "AffectationUtilisateur", which is also
// their order in the file and in streams), over the container of tables TBaseXiUtilisateurs given
// at construction. It carries its own version (3.0.2.n with the product name), written in the file
// header, refuses only files of a later version, tells the interventions object the version of the
// file it read, and never adds itself to the list of remembered bases.
//
// A committed change is made durable by the command journal: the outermost commit appends the
// transaction's "MA" sections at the end of the file and syncs them before the tables commit (the
// network base's own work), and a read replays them. The whole file is no longer rewritten after
// every change, as it once was: a rewrite of a 10,000-user base costs a copy of the former file,
// a temporary file, three syncs and a rename for each created user, which held a peer creating a
// school's users to a score a second. The rewrite is now a compaction that folds the journal into
// a fresh whole file: planned once the journal passes its bound (a share of the base's own bytes,
// at least a floor, or a number of commands: TypeReglagesCompaction), done at a quiet moment of
// the event loop (when it is about to wait, never while a transaction is open, at the latest a
// second later), and also done at open (the manager saves at once) and at the manager's stop. It
// is the base file's atomic rewrite, so the former file (journal included, which opens to the same
// base) is kept as a dated generation ".profils.copie-<date>.bak" by each one. Inside a transaction nothing is written before the
// outermost commit; a rollback or a simulation writes nothing.
//
// A change that produces no command (the application's commit mode without commands, the journal
// switched off) is still written the former way: the whole file once after the commit. A failed
// write is journalled; the former file is whole, and the next change or compaction writes again.
// Closing the base writes nothing.

#include "net_base_trans.h"
#include "net_tables_utilisateurs.h"
#include "version.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class QObject;
class QTimer;

class TBaseXiUtilisateurs;
class IInterventionsBaseUtilisateurs;
class IGestionnaireArticlesInitiaux;

ORB_CHAINE_RESSOURCE(SNetBaseUtiReecritureEchouee_S, "NetBaseUtilisateurs", "SReecritureEchouee",
                     "Réécriture de la base utilisateurs %s impossible");
ORB_CHAINE_RESSOURCE(SNetBaseUtiCompactionEchouee_S, "NetBaseUtilisateurs", "SCompactionEchouee",
                     "Compaction du journal de la base utilisateurs %s impossible : le journal est gardé");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierDisparu_S, "NetBaseUtilisateurs", "SFichierDisparu",
                     "Le fichier de la base utilisateurs %s a été supprimé ou déplacé pendant le fonctionnement : "
                     "la base a été réécrite à sa place");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierDisparuEchec_SS, "NetBaseUtilisateurs", "SFichierDisparuEchec",
                     "Le fichier de la base utilisateurs %s a été supprimé ou déplacé pendant le fonctionnement et la "
                     "base n'a pas pu être réécrite à sa place (%s) : plus aucun changement n'est accepté");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierRemplaceGarde_SS, "NetBaseUtilisateurs", "SFichierRemplaceGarde",
                     "Le fichier de la base utilisateurs %s a été remplacé ou réécrit par un autre programme pendant "
                     "le fonctionnement (ce qui est à son nom est laissé tel quel et aucun changement n'y est écrit) : "
                     "la base validée jusque-là est gardée dans la copie %s");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierRemplaceNonGarde_SS, "NetBaseUtilisateurs", "SFichierRemplaceNonGarde",
                     "Le fichier de la base utilisateurs %s a été remplacé ou réécrit par un autre programme pendant "
                     "le fonctionnement (ce qui est à son nom est laissé tel quel et aucun changement n'y est écrit) et "
                     "la base validée jusque-là n'a pas pu être gardée dans une copie (%s)");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierVide_S, "NetBaseUtilisateurs", "SFichierVide",
                     "Le fichier de la base utilisateurs %s a été vidé pendant le fonctionnement : la base a été "
                     "réécrite à sa place");
ORB_CHAINE_RESSOURCE(SNetBaseUtiFichierVideEchec_SS, "NetBaseUtilisateurs", "SFichierVideEchec",
                     "Le fichier de la base utilisateurs %s a été vidé pendant le fonctionnement et la base n'a pas pu "
                     "être réécrite à sa place (%s) : plus aucun changement n'est accepté");
ORB_CHAINE_NOMBRE(SNetBaseLoginsNormalises_D, "NetBaseUtilisateurs", "SLoginsNormalises",
                  "%d identifiant de connexion lu en minuscules ou entouré de blancs ramené à la forme d'un "
                  "identifiant (majuscules, sans blanc autour)",
                  "%d identifiants de connexion lus en minuscules ou entourés de blancs ramenés à la forme d'un "
                  "identifiant (majuscules, sans blanc autour)");
ORB_CHAINE_RESSOURCE(SNetBaseLoginLaisse_S, "NetBaseUtilisateurs", "SLoginLaisse",
                     "Identifiant de connexion %s gardé tel qu'il a été lu : sa forme en majuscules est déjà celle d'un "
                     "autre utilisateur, ou il est vide ; donnez-lui un autre identifiant dans l'écran des utilisateurs");

// When the command journal of the user-base file is folded into a whole rewrite (a compaction): once
// it holds more bytes than PartBase times the base's own bytes (the file without its journal) and
// at least OctetsMin, or at least CommandesMax commands and at least as many commands as the base
// has users. The defaults keep the journal below half the base (a start replays at most that) and
// a small base from being rewritten every few changes; the count that grows with the base keeps a
// large base from being rewritten whole every few thousand changes (an import of many users would
// otherwise spend more and more of its time rewriting the base as it grows).
struct TypeReglagesCompaction {
  double PartBase = 0.5;
  int64_t OctetsMin = 64 * 1024;
  int32_t CommandesMax = 10000;

  // The defaults, each replaced by its environment variable when that holds a valid positive value:
  // ORB_COMPACTION_PART (a decimal share), ORB_COMPACTION_OCTETS_MIN, ORB_COMPACTION_COMMANDES.
  static TypeReglagesCompaction DepuisEnvironnement();
};

// Option bit 0 of the user base (also set while a file is read): changes are not written to the file.
inline constexpr uint32_t OptionNetBaseUtiSansReecriture = 0x1;

// The longest a planned compaction waits for a quiet moment of the event loop.
inline constexpr int DelaiCompactionMaxMs = 1000;
// After a failed compaction, the next waits for the journal to grow by another bound or this long.
inline constexpr int64_t DelaiReprisCompactionMs = 60 * 1000;
// How often the event loop looks whether the base's file is still at its name.
inline constexpr int DelaiSurveillanceFichierMs = 1000;

// The version numbers of the user-base layouts.
inline const TypeVersion VersionUtilisateurs_3_0_1{3, 0, 1};
inline const TypeVersion VersionUtilisateurs_3_0_2{3, 0, 2};

class TNetBaseUtilisateurs : public TNetBaseTrans {
 public:
  // As the generic base; the further accepted names are empty and OuvertureNonExclusive False.
  TNetBaseUtilisateurs(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                       IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi);

  // ---- product version
  // The base's own version becomes 3.0.2.ANumero with that product name; AAutresNoms the further
  // accepted product names.
  void DefinirVersionProduit(const QString& ANomProduit, uint8_t ANumero,
                             std::initializer_list<QString> AAutresNoms = {});
  // The base's product name without case, or one of the further accepted names.
  bool EstProduitAccepte(const QString& ANomProduit) const;
  const TypeVersion& VersionPropre() const { return FVersionPropre; }
  const QStringList& AutresNomsAcceptes() const { return FAutresNomsAcceptes; }

  // ---- parts
  TBaseXiUtilisateurs* BaseXiUtilisateurs() const { return FBaseXiUtilisateurs; }
  IInterventionsBaseUtilisateurs* Interventions() const { return FInterventions.get(); }
  // Given to every table but the online-service accounts (now and when the tables are made again).
  void SetInterventions(IInterventionsBaseUtilisateurs* AInterventions);
  bool OuvertureNonExclusive() const { return FOuvertureNonExclusive; }
  void SetOuvertureNonExclusive(bool AValeur) { FOuvertureNonExclusive = AValeur; }

  // The initial-article managers (nil allowed), registered with the container for their tables
  // when the network tables are made.
  void SetGestionnaireArticlesInitiauxProfils(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxUtilisateurs(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxGroupes(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxAffectations(IGestionnaireArticlesInitiaux* AGestionnaire);

  // The five network tables, found by name (nil while the base has none).
  TNetTessalyUTI* NetTableTessaly();
  TNetProfilServeur* NetTableProfilServeur();
  TNetXiBaseUtilisateurs* NetTableUtilisateur();
  TNetXiBaseUtilisateurs* NetTableGroupeUtilisateurs();
  TNetAffectationUtilisateur* NetTableAffectationUtilisateur();
  // The five tables in their order (those that exist).
  std::vector<TNetXiBaseUtilisateurs*> NetTablesUtilisateurs();

  // ---- durability of the changes
  // Called by the tables after each change of an article: with the file open for writing and
  // option bit 0 clear, once the change is committed its journal sections are on the disk (the
  // commit's own work) and a compaction is planned when the journal passed its bound; a change
  // that made no command rewrites the whole file after its commit.
  void ArticleModifie();
  // The number of outermost commits whose changes were written to the file (by the journal, or by
  // a whole rewrite for changes without commands), successful or not, since construction; a
  // compaction is not counted.
  int32_t NombreReecritures() const { return FNombreReecritures; }

  // ---- compaction of the journal
  const TypeReglagesCompaction& ReglagesCompaction() const { return FReglagesCompaction; }
  void SetReglagesCompaction(const TypeReglagesCompaction& AReglages) { FReglagesCompaction = AReglages; }
  // Whether the journal passed its bound.
  bool CompactionNecessaire();
  // A peer gets the base built from memory when the journal passed its bound (compactions wait
  // while an import runs: its journal grows to several times the base, and every byte of it would
  // be copied, compressed, sent and replayed) and a compaction could run but for a suspension;
  // otherwise the file's committed image, cheaper to take.
  bool ImageCompactePourPairs() override;
  // Whether a compaction may run now: the base loaded, its file open for writing and still the
  // one under its name, no transaction open, no read in progress, compactions not suspended.
  bool CompactionPossible();
  // Folds the journal into a whole rewrite now when it holds anything and a compaction may run;
  // true when the file was rewritten. A failure leaves the file as it was; it is journalled once
  // until a compaction succeeds again (a full disk named with the room it lacks, on standard
  // error too), and the bound is not tried again before the journal grew by another OctetsMin or
  // DelaiReprisCompactionMs went by.
  bool Compacter();
  // When nothing of the base stands at its name any more (its file deleted, moved away or emptied
  // while the base is loaded and open for writing: NomSansFichier), writes the whole base anew
  // there (owner-only, no generation of the former file, which is gone) and keeps the file open
  // for the later commits; said once in the event journal. A name that holds anything else
  // (another file, a link) is left alone. True when the base was written. Runs before each outermost transaction, at the quiet
  // moments of the event loop (SurveillerFichier) and in Compacter, never while a transaction is
  // open (the commit then does it itself: TNetFichierParametresUtilisateurs::EcrireCommandes). A
  // failure is a failing disk's: the committed base is on no disk any more, so the base stops
  // writing (ArreterEcritures).
  bool ReecrireSiFichierDisparu();
  // When the open file is no longer the one at the base's name and something else stands there (a
  // file renamed over it, a directory or a link put in its place, which are never written over):
  // the committed base, which the open file still holds, is kept once as a copy of the newest
  // generation beside it, and said in the event journal. So is the base as memory holds it when
  // the file at the name was written over in place by another program (a copy copied over it:
  // TFichierNetBase::EcritAilleurs), outside a transaction only. Runs where
  // ReecrireSiFichierDisparu runs, and before a commit's append (which that file then refuses).
  void GarderBaseRemplacee();
  // Whether nothing of a base stands at its name: nothing at all, or an empty file of the
  // program's own (the file emptied in place, or an empty one made in its place; AVide then).
  bool NomSansFichier(bool* AVide = nullptr);
  // The rewrite itself, also from inside a commit (the transaction's changes then go with it,
  // synced with the folder before the commit is reported); false after ArreterEcritures.
  bool EcrireFichierDisparu();
  // Looks at the quiet moments of the event loop (every DelaiSurveillanceFichierMs) whether the
  // file is still at its name, and writes it back at once when nothing of it is there; and puts
  // back the mark of a base written when nothing stands at its name any more.
  void SurveillerFichier();
  // The base stops writing: every later commit is refused (EExceptionArretServeurNecessaire, so
  // that the transactions' own storage stop follows), nothing more is compacted or rewritten, the
  // reason is journalled and the program's storage stop is asked (DemanderArretStockage). The
  // first reason stays.
  void ArreterEcritures(const QString& ARaison);
  const QString& RaisonArretEcritures() const { return FRaisonArretEcritures; }
  // Once the base holds a base of its own (read from a file, or changed since it was made from
  // nothing), the mark that a base was written in its folder is put beside it (once; a failure is
  // journalled once).
  void MarquerBaseEcrite();
  // While a bulk change runs (an import of many users), the planned compactions wait for its end
  // (CompactionPossible is false), which plans one when the journal calls for it: a base that
  // grows is not rewritten whole again and again while it grows. The calls nest.
  void SuspendreCompactions() { ++FCompactionsSuspendues; }
  void ReprendreCompactions();
  // Successful compactions since construction, and whether one waits for a quiet moment.
  int32_t NombreCompactions() const { return FNombreCompactions; }
  bool CompactionPlanifiee() const { return FCompactionPlanifiee; }

  // ---- protected articles made again
  // The initial-article managers report each protected article (the super user, the administration
  // group) they had to make again in a table that was not empty: its record could not be read, and
  // the new one would open the base with an empty super-user password.
  void SignalerArticleProtegeRecree(const QString& ANom) { FArticlesProtegesRecrees.append(ANom); }
  const QStringList& ArticlesProtegesRecrees() const { return FArticlesProtegesRecrees; }
  void OublierArticlesProtegesRecrees() { FArticlesProtegesRecrees.clear(); }

  // ---- overrides of the generic base
  void SetBaseXi(TBaseXi* ABaseXi) override;
  // The inherited end of a read, the interventions' adaptation, then the logins read brought to
  // the form a login takes (each change, and each login that could not be, in the journal).
  void ApresLecture(IProgression* AProgression, TRef<IErreur>& AErreur) override;
  void DeclarerNetDonnees() override;
  // The file gone under the base is written anew before the transaction's changes go to its
  // journal (ReecrireSiFichierDisparu).
  void AvantTransactionExterieure() override;
  void Assigner(TNetBase* ASource) override;
  // Refuses a readable file whose version is later on its first three numbers ("Lecture de base
  // ultérieure impossible"); accepts every other outcome, the opening then reporting it.
  int32_t ControlerVersion(IListeNetFormatterClass* AListe, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                           uint8_t AGenre, const TypeVersion& AVersion, TypeClasseNetFormatter AClasse) override;
  // The user base is never remembered.
  void MemoriserNomBase() override {}
  // The base's own version.
  TypeVersion GetVersionProgramme() override { return FVersionPropre; }
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = FVersionPropre; }

 protected:
  ~TNetBaseUtilisateurs() override;

 private:
  // The bound of CompactionNecessaire, whatever a failed compaction holds back.
  bool JournalAuDelaDeSaBorne();
  // CompactionPossible, whether compactions are suspended or not: memory holds the committed base
  // and the file is the base's own, open for writing.
  bool ReecritureEntierePossible();
  // The rewrite itself (after the commit); its failure is journalled.
  void Reecrire();
  // After a commit whose changes went to the journal.
  void ChangementsJournalises();
  // Waits for the event loop's next quiet moment (at the latest DelaiCompactionMaxMs) to compact.
  void PlanifierCompaction();
  void CompacterAuRepos(uint64_t AGeneration);
  // See ApresLecture.
  void NormaliserLoginsLus();
  int32_t FCompactionsSuspendues = 0;

  TypeVersion FVersionPropre;
  QStringList FAutresNomsAcceptes;
  TBaseXiUtilisateurs* FBaseXiUtilisateurs = nullptr;
  TRef<IInterventionsBaseUtilisateurs> FInterventions;
  bool FOuvertureNonExclusive = false;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireProfils;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireUtilisateurs;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireGroupes;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireAffectations;
  // A change waits for its rewrite, or for the count of a journalled commit; cleared by them.
  bool FReecritureEnAttente = false;
  bool FJournalEnAttente = false;
  int32_t FNombreReecritures = 0;
  TypeReglagesCompaction FReglagesCompaction = TypeReglagesCompaction::DepuisEnvironnement();
  int32_t FNombreCompactions = 0;
  bool FCompactionPlanifiee = false;
  // The last compaction failed (told once): when, and how long the journal was then.
  bool FEchecCompaction = false;
  int64_t FOctetsJournalEchec = 0;
  QElapsedTimer FDepuisEchec;
  // Each planning has its number: what an older one left waiting does nothing.
  uint64_t FGenerationCompaction = 0;
  // The context of the waits (their connections go with it).
  std::unique_ptr<QObject> FContexteCompaction;
  QStringList FArticlesProtegesRecrees;
  QTimer* FSurveillanceFichier = nullptr;  // owned by FContexteCompaction
  QString FRaisonArretEcritures;
  bool FMarqueEcrite = false;
  // The file (device, inode, and change time when written over in place) whose base
  // GarderBaseRemplacee kept last.
  std::array<int64_t, 4> FBaseRemplaceeGardee{0, 0, 0, 0};
  bool FEchecMarqueDit = false;
};
