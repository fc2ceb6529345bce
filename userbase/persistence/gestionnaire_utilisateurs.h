#pragma once
// The user-base manager: the one object that owns the controller's user base — the in-memory
// tables (TBaseXiUtilisateurs), the network base over them (TNetBaseUtilisateurs) and the path of
// the user-base file. It is registered in the service locator under two interfaces:
// IGestionBaseUtilisateurs for the code that only needs the tables, IGestionNetBaseUtilisateurs
// for the code that opens, saves, replaces or copies the base.
//
// Ouvrir opens the file, or creates it when it is missing, and may save it at once; open failures
// come back as false with a message (shown through the message service, which a program without a
// screen writes to its journal, and always journalled). Enregistrer rewrites the whole file; the
// file object replaces it atomically and keeps the former file as a dated generation
// ("<name>.profils.copie-<yyyyMMdd-HHmmss-zzz>.bak", kept by the rule of fichier_utilisateurs.h). Remplacer
// takes the base of another file: read only, into a base of its own, while the live base stays
// open; only a file read whole goes on. The current base is then kept as it stands, as the copy
// before a restore ("<name>.profils.copie-<date>.avant-restauration.bak", a generation pruned by the
// same rule), the other base is written to a temporary file beside it, synced and renamed over it,
// and the live base reads it again. A file
// that cannot be read, or a write that fails, leaves the live base and its file as they were. The
// whole-base stream (EcrireFlux / LireFlux) copies the base to and from a stream, in the
// length-prefixed binary format, followed by the extra state of the server profiles.
//
// An open that succeeds although the reading refused some articles (a reference to a missing
// article, a key already taken, a value that cannot be converted) journals the errors and keeps
// the file as it was read under a fresh name ("<name>.profils.erreur.bak", never overwritten)
// before anything rewrites it; when no copy can be made, the open does not save the base.
//
// A stream is read whole into a temporary base first, so that a stream that cannot be read raises
// before the live base is touched. Making the live base equal to the temporary one (mark, merge,
// initial articles, delete of the articles left unmarked) runs in one base transaction, rolled
// back when a step raises: a refused merge (two users swapping logins, say) leaves the live base
// as it was.
//
// A base file of 0 bytes at open (a disk that filled up, a copy cut short: nothing in it to lose) is
// replaced by the newest kept copy beside it that reads whole (the generations, the dated copies, a
// ".profils.bak" of an earlier version): the copy written and synced beside it first, the empty
// file set aside under a dated name ("<name>.profils.vide-<yyyyMMdd-HHmmss>"), the copy renamed to
// the base's name, the folder synced; with no such copy the default base is created. A missing base
// beside such a set-aside file is the same restore cut short, and is finished; a missing base beside
// kept copies (moved or deleted by mistake) is restored the same way. Only the program's own files
// count as copies and set-aside files (regular files of the program's user that nobody else may
// change, not links); a date ahead of the clock does not make a copy the newest. The "Sécurité"
// journal says which, and so does a start-up notice; a restore that fails stops the open. Once the
// base is open, what a process cut short left beside it (a restore's hidden file, a copy's or a
// compaction's temporary file, each a whole copy of the base) is removed when it is the program's
// own, and journalled. A file
// that is not empty and cannot be read stops the open with a message naming the file, the kept
// copies that read whole (newest first; those that do not, apart) and how to put one back; nothing
// is written to it. Committed transactions found damaged
// at open are set aside by the file layer and told in a start-up notice.
//
// Committed changes reach the file through its command journal (net_base_utilisateurs.h); the
// manager's stop (its destructor) folds the journal into a whole rewrite.
//
// When the base is open, the journal warns when the super user has an empty password.
// Main thread only.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "fichier_utilisateurs.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "instanciateur_base.h"
#include "interface.h"
#include "net_base.h"
#include "objet_interfacable.h"

#include <QString>

#include <cstdint>
#include <memory>

class TBaseXiUtilisateurs;
class TNetBaseUtilisateurs;

// An empty base file found at open is set aside as "<name>" DebutNomMiseDeCoteVide "<date>".
inline constexpr char DebutNomMiseDeCoteVide[] = ".vide-";

ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_LectureImpossible_S",
                     "Lecture de la base utilisateurs %s impossible");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_ErreurRelecture, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_ErreurRelecture",
                     "Erreur relecture fichier profils suite à remplacement");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_LectureSeule_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_LectureSeule_S", "Le fichier %s est en lecture seule.");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_EnCoursUtilisation_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_EnCoursUtilisation_S",
                     "Le fichier %s est en cours d'utilisation.");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_DroitsEcriture_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_DroitsEcriture_S",
                     "Vous ne possédez pas les droits permettant d'écrire le fichier %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseIllisible_SSSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseIllisible_SSSS",
                     "Lecture de la base utilisateurs %s impossible (fichier %s) : le contrôleur ne l'ouvre pas et n'y "
                     "écrit rien. Copies gardées à côté : %s. Pour en reprendre une, le contrôleur arrêté, copiez-la "
                     "sous le nom %s "
                     "(ou mettez ce fichier de côté et démarrez le contrôleur : il reprend la plus récente de ces "
                     "copies ; pour en reprendre une autre, onglet « Utilisateurs », cadre « Récupérer les "
                     "utilisateurs ... d'une version », bouton « Valider », et choisissez-la dans le dossier de "
                     "données, où la liste montre les copies).");
// Journal texts (category "Sécurité") of a base file found empty at open.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseVideReprise_SSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseVideReprise_SSS",
                     "Base utilisateurs %s vide (0 octet) à l'ouverture : mise de côté sous %s, base reprise de la "
                     "copie %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseVideDefaut_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseVideDefaut_SS",
                     "Base utilisateurs %s vide (0 octet) à l'ouverture : mise de côté sous %s ; aucune copie lisible "
                     "à côté, base par défaut créée");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseAbsenteReprise_SSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseAbsenteReprise_SSS",
                     "Base utilisateurs %s absente à l'ouverture, à côté de sa version vide mise de côté %s (une reprise "
                     "interrompue) : base reprise de la copie %s");
// A restore that could not put the copy in place stops the start.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_RepriseImpossible_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_RepriseImpossible_SS",
                     "Base utilisateurs %s vide ou absente : sa copie %s n'a pas pu être remise à sa place, le "
                     "contrôleur ne démarre pas");
// The kept copies that do not read whole, beside those proposed.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_CopiesIllisibles_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_CopiesIllisibles_S",
                     " (copies illisibles, à ne pas reprendre : %s)");
// Journal texts (category "Base").
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_MotDePasseSuperUtilisateurVide, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_MotDePasseSuperUtilisateurVide",
                     "Le super utilisateur de la base utilisateurs n'a pas de mot de passe");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_EchecEnregistrement_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_EchecEnregistrement_S",
                     "Échec de l'enregistrement de la base utilisateurs %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_ArticlesRefuses_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_ArticlesRefuses_S",
                     "Articles refusés à la lecture de la base utilisateurs %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_ArticlesProtegesIllisibles_SSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_ArticlesProtegesIllisibles_SSS",
                     "Base utilisateurs %s endommagée : %s illisible(s), la base n'est pas ouverte et rien n'y est "
                     "écrit. Copies gardées à côté : %s. Restaurez-en une.");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_AucuneCopie, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_AucuneCopie", "aucune");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_ArticlesRefusesCopie_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_ArticlesRefusesCopie_SS",
                     "Articles refusés à la lecture de la base utilisateurs %s ; fichier lu conservé sous %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_ArticlesRefusesSansCopie_S, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_ArticlesRefusesSansCopie_S",
                     "Articles refusés à la lecture de la base utilisateurs %s ; copie du fichier lu impossible, "
                     "fichier non réécrit à l'ouverture");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_EchecSynchronisation, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_EchecSynchronisation",
                     "Annulation de la synchronisation de la base utilisateurs impossible");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseEnModification, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseEnModification",
                     "La base utilisateurs est en cours de modification, redemandez-la dans un instant");

// A copy of the base kept before an operation that changes many users at once (category
// "Sauvegarde"), and its failure, which refuses the operation.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_CopieAvantOperation_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_CopieAvantOperation_SS",
                     "Base utilisateurs gardée telle quelle avant %s : %s");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS",
                     "Copie de la base utilisateurs %s avant %s impossible (%s) : rien n'est changé, l'opération est "
                     "abandonnée");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_OperationImport, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_OperationImport", "l'import");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_OperationRestauration, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_OperationRestauration", "la récupération");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_OperationSuppression, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_OperationSuppression", "la suppression de plusieurs utilisateurs");
// A missing base at open beside kept copies ("Sécurité", and a start-up notice).
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseAbsenteCopie_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseAbsenteCopie_SS",
                     "Base utilisateurs %s absente à l'ouverture : base reprise de la copie %s, la plus récente qui se "
                     "relit entière");
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseAbsenteDefaut_SS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseAbsenteDefaut_SS",
                     "Base utilisateurs %s absente à l'ouverture, à côté de copies dont aucune ne se relit entière "
                     "(%s) : base par défaut créée");
// A restore from a file another local user owns or may change is refused.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_RestaurationAutreCompte_SD, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_RestaurationAutreCompte_SD",
                     "Le fichier %s appartient à un autre utilisateur (uid %d) ou d'autres que son propriétaire peuvent "
                     "le modifier : récupération refusée (copiez-le dans un dossier à vous, chmod go-w)");
// A base gone (missing or empty) where the mark says a base was written, and no copy to take back:
// the start stops.
ORB_CHAINE_RESSOURCE(ImplGestionBaseUtilisateurs_RS_BaseDisparueMarque_SSSSS, "ImplGestionBaseUtilisateurs",
                     "ImplGestionBaseUtilisateurs_RS_BaseDisparueMarque_SSSSS",
                     "Base utilisateurs %s absente ou vide, alors qu'une base a déjà été écrite dans ce dossier (sa "
                     "marque %s est là), et aucune copie gardée à côté ne se relit entière (copies : %s) : le contrôleur ne "
                     "crée pas de base par défaut à sa place (son super utilisateur n'aurait pas de mot de passe) et "
                     "ne démarre pas. Remettez la base ou une copie sous le nom %s, le contrôleur arrêté ; pour "
                     "repartir exprès d'une base neuve, supprimez le fichier %s puis démarrez le contrôleur.");
// What a process cut short left beside the base, removed at the next open ("Base").
// Counted by its size (the count first, then the file).
ORB_CHAINE_NOMBRE(ImplGestionBaseUtilisateurs_RS_ResteSupprime_SD, "ImplGestionBaseUtilisateurs",
                  "ImplGestionBaseUtilisateurs_RS_ResteSupprime_SD",
                  "Fichier laissé par une opération interrompue supprimé : %1:s (%0:d octet)",
                  "Fichier laissé par une opération interrompue supprimé : %1:s (%0:d octets)");

// The name under which a base file read with refused articles is kept ("<file>.erreur.bak", then
// "<file>.erreur.1.bak" ... when taken).
inline constexpr const char* ExtensionCopieArticlesRefuses = ".erreur.bak";

// The number given to the instantiator for a temporary base: a base other than 0 is never
// published and keeps no accounting of its own.
inline constexpr int32_t NumeroBaseTemporaireUtilisateurs = 1;

class IGestionBaseUtilisateurs : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{56456DC1-F35D-45B6-9B82-E6DA9D29EDFE}");
  // Nil before Instancier and after Fermer.
  virtual TBaseXiUtilisateurs* GetBaseXi() = 0;

 protected:
  ~IGestionBaseUtilisateurs() = default;
};

// A temporary pair of tables and network base; frees both (network base first) when it dies.
class TBaseTemporaireUtilisateurs {
 public:
  TBaseTemporaireUtilisateurs() = default;
  ~TBaseTemporaireUtilisateurs() { Liberer(); }
  TBaseTemporaireUtilisateurs(const TBaseTemporaireUtilisateurs&) = delete;
  TBaseTemporaireUtilisateurs& operator=(const TBaseTemporaireUtilisateurs&) = delete;

  TBaseXiUtilisateurs* BaseXi() const { return FBaseXi; }
  TNetBaseUtilisateurs* NetBase() const { return FNetBase; }
  // Takes both (the former pair is freed first).
  void Prendre(TBaseXiUtilisateurs* ABaseXi, TNetBaseUtilisateurs* ANetBase);
  void Liberer();

 private:
  TBaseXiUtilisateurs* FBaseXi = nullptr;
  TNetBaseUtilisateurs* FNetBase = nullptr;
};

class IGestionNetBaseUtilisateurs : public IGestionBaseUtilisateurs {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{783C5CAB-2AAC-4BDD-9289-F35B5E566B7A}");
  virtual TNetBaseUtilisateurs* GetNetBase() = 0;
  virtual QString GetNomFichier() = 0;
  virtual void SetNomFichier(const QString& ANomFichier) = 0;
  // A new pair from the customisation (the former one closed first).
  virtual void Instancier() = 0;
  // Closes the network base (nothing written) and frees both; also run by the destructor.
  virtual void Fermer() = 0;
  // A temporary pair that the manager does not keep.
  virtual void CreerBaseTemporaire(TBaseTemporaireUtilisateurs& ABase) = 0;
  // Opens the stored file, or creates it; with AEnregistrer the base is then written. False (and
  // the message shown and journalled) when it fails; never raises.
  virtual bool Ouvrir(bool AEnregistrer) = 0;
  // The whole-base stream; with ATablesNommeesSeulement only the tables "Tessaly",
  // "GroupeUtilisateurs", "Utilisateur" and "AffectationUtilisateur" when the file's formatter
  // can write them alone (otherwise the whole base). The whole base is the file's image for peers
  // (LireImageFichier); the stream holds only what was reported done, so it is refused
  // (EExceptionEcritureFichier) while a transaction of the base is open: the tables and the
  // profiles' state in memory would carry changes not yet committed.
  virtual void EcrireFlux(TStream* AFlux, bool ATablesNommeesSeulement) = 0;
  // Reads the whole-base stream from its start: ADirectement into the live tables, otherwise
  // through a temporary base that the live base is made equal to. The stream is checked by a
  // whole read into a temporary base first: a stream that cannot be read raises
  // (EExceptionLectureStream or the reader's exception) with the live base untouched.
  virtual void LireFlux(TStream* AFlux, bool ADirectement) = 0;
  // Replaces the user base by the base of another file (current or older layout); a file another
  // local user (not root) owns, or that others may write to, is refused. The file is read
  // into a separate base first: when it cannot be read (or the new file cannot be written, or the
  // dated copy of the current file cannot be made) this raises with that error and the live base
  // and its file are exactly as before. Otherwise the current base is kept as the copy before a
  // restore (GarderCopieAvantOperation), the new file takes its name in one rename and the live base
  // reads it; when that read fails, the copy is put back and read, and this raises "Erreur
  // relecture fichier profils suite à remplacement".
  virtual bool Remplacer(const QString& AFichier) = 0;
  // Writes the whole base to its file now. True without writing when the base is not open for
  // writing; false when the write failed (journalled).
  virtual bool Enregistrer() = 0;
  // Reads a base from the formatter into a temporary base and makes the live base equal to it, in
  // one base transaction. A read error raises before the live base is touched; a step that raises
  // rolls the transaction back and the exception goes on.
  virtual void ChargerDepuisFlux(IBinaryFormatter* AFormatter) = 0;
  // The stream of the open base file; nil when no base or no file is open.
  virtual TStream* GetFluxFichier() = 0;
  // The base file as it goes to a peer: the base as its file holds it with only the transactions
  // reported done, in the format's bytes (TFichierNetBase::ImageCommitee), or that base built from
  // memory when its journal passed its bound (TNetBaseUtilisateurs::ImageCompactePourPairs). A batch
  // of a long operation open between two of its items is committed first, as for EcrireFlux (its
  // failure raises). False when no base or no file is open, or the file cannot be read.
  virtual bool LireImageFichier(QByteArray& AImage) = 0;

 protected:
  ~IGestionNetBaseUtilisateurs() = default;
};

// Given to the network base as its lock-result observer: when no opening mode could lock the
// file, raises EExceptionVerrouillageFichier with a TErreur naming the file without its folder.
class TGestionnaireResultatVerrouillageFichierUTI : public TObjetInterfacable,
                                                    public IGestionResultatVerrouillageFichier {
  ORB_INTERFACES(TObjetInterfacable, IGestionResultatVerrouillageFichier)
 public:
  explicit TGestionnaireResultatVerrouillageFichierUTI(TNetBase* ANetBase)
      : TObjetInterfacable(true), FNetBase(ANetBase) {}
  void EchecMode(TypeModeOuvertureFichier AMode, TypeModeOuvertureFichier AModeSuivant) override;
  void SuccesMode(TypeModeOuvertureFichier) override {}
  // The text for a file: read-only, in use, or no rights (the file does not exist).
  static QString TexteEchec(const QString& ANomFichier);

 protected:
  ~TGestionnaireResultatVerrouillageFichierUTI() override = default;

 private:
  TNetBase* FNetBase;
};

class TGestionBaseUtilisateurs : public TObjetInterfacable, public IGestionNetBaseUtilisateurs {
  ORB_INTERFACES(TObjetInterfacable, IGestionBaseUtilisateurs, IGestionNetBaseUtilisateurs)
 public:
  // A non-empty name is joined to the data folder (DossierDonneesControleur); AAutre is not used.
  TGestionBaseUtilisateurs(IInstanciateurBase* AInstanciateur, const QString& ANomFichier,
                           TMulticastEventsManager* AGestionnaireEvenements, IInterface* AAutre = nullptr);

  TBaseXiUtilisateurs* GetBaseXi() override { return FBaseXi; }
  TNetBaseUtilisateurs* GetNetBase() override { return FNetBase; }
  QString GetNomFichier() override { return FNomFichier; }
  void SetNomFichier(const QString& ANomFichier) override { FNomFichier = ANomFichier; }
  void Instancier() override;
  void Fermer() override;
  void CreerBaseTemporaire(TBaseTemporaireUtilisateurs& ABase) override;
  bool Ouvrir(bool AEnregistrer) override;
  void EcrireFlux(TStream* AFlux, bool ATablesNommeesSeulement) override;
  void LireFlux(TStream* AFlux, bool ADirectement) override;
  bool Remplacer(const QString& AFichier) override;
  bool Enregistrer() override;
  void ChargerDepuisFlux(IBinaryFormatter* AFormatter) override;
  TStream* GetFluxFichier() override;
  bool LireImageFichier(QByteArray& AImage) override;

  // Opens an existing file with the modes (none: the base's defaults); false with the error text
  // (and in ACause, when given, the reader's own message) when it fails. When the reading refused
  // articles, their errors go to AArticlesRefuses when given (empty when none), else to the journal.
  bool OuvrirFichierExistant(const QString& AFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                             QString& AErreur, QString* ACause = nullptr, QString* AArticlesRefuses = nullptr);

  // Keeps the base exactly as it stands (every committed change in it) as the copy before
  // AOperation ("<name>.profils.copie-<date>.avant-<operation>.bak", the journal folded), and
  // journals it ("Sauvegarde"). True when kept, or when no base is there to keep; false with the
  // reason (ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS) otherwise: the
  // operation is then not to run. ACopie (when given) gets the copy's name.
  bool GarderCopieAvantOperation(TypeOperationMassive AOperation, QString& AErreur, QString* ACopie = nullptr);
  // Removes what a process cut short left beside the base (a restore's hidden files, the
  // temporary files of a copy or of a compaction): only the program's own regular files made
  // before this process started (or dated ahead of the clock), each journalled.
  void SupprimerRestesAbandonnes();

 protected:
  ~TGestionBaseUtilisateurs() override;

 private:
  // Journals a warning when the super user's password is empty.
  void VerifierMotDePasseSuperUtilisateur();
  // The base file is empty (AVide), or missing beside an empty one set aside by a restore that did
  // not finish: the newest kept copy that reads whole is written beside it and synced, then takes
  // the base's name by one rename and the folder is synced; the empty file is set aside under a
  // dated name first (a power cut between the two renames leaves the missing base that the next
  // start restores the same way). With no such copy the empty file goes aside and the open creates
  // the default base. False, with the reason, when the copy could not be put in place: the start
  // stops then.
  bool ReprendreBaseVide(bool AVide, QString& AErreur, QString& ACause);
  // The kept copies beside the base that read whole, the newest first, with (AIllisibles) those
  // that do not.
  QStringList CopiesLisibles(QStringList* AIllisibles = nullptr);
  // The copies to name in a message: those that read whole (or "aucune"), then those that do not.
  QString TexteCopies();
  // The base's own figures for a cut import whose witness no longer counted: its users, and those
  // of the newest copy kept before an import.
  QString ChiffresAvantImport();
  // Publishes the opened base through the instantiator (its services reach the peers).
  void PublierBase();
  // Writes the named tables alone into the formatter; false when the file cannot.
  bool EcrireTablesNommees(TBinaryFormatterWithSize* AFormatter);
  // Makes the live base equal to ASource in one base transaction (rolled back when a step raises).
  void SynchroniserDepuis(TBaseXiUtilisateurs& ASource);

  TRef<IInstanciateurBase> FInstanciateur;
  QString FNomFichier;
  TBaseXiUtilisateurs* FBaseXi = nullptr;  // owned
  TNetBaseUtilisateurs* FNetBase = nullptr;  // owned (Liberer)
  TMulticastEventsManager* FGestionnaireEvenements;
  // The open read the file without some of its articles and could keep no copy of it: the stop
  // does not rewrite it unless a change was committed since (FReecrituresOuverture: the base's
  // count of written commits at the open).
  bool FSansCompactionArret = false;
  int32_t FReecrituresOuverture = 0;
};

// Keeps the base of the process's user-base manager as it stands before AOperation (see
// TGestionBaseUtilisateurs::GarderCopieAvantOperation): the one function every entry point of an
// import, a restore or a deletion of many users calls first. True when kept or when there is no
// base; false with the reason in AErreur, and the operation must not run.
bool GarderCopieBaseAvantOperation(TypeOperationMassive AOperation, QString& AErreur, QString* ACopie = nullptr);

// The two interfaces from the service locator (nil when absent).
TRef<IGestionBaseUtilisateurs> GetGestionBaseUtilisateurs();
TRef<IGestionNetBaseUtilisateurs> GetGestionNetBaseUtilisateurs();

void EnregistrerGestionnaireUtilisateurs();
