#pragma once
// Network tables: the data objects of a network base that hold an in-memory client/server table.
//
// - TCustomNetTable: a data object whose articles travel one at a time through an article
//   serialiser and its container; the table's format says whether each article is preceded by a
//   canary marker and whether the serialiser goes field by field.
// - TNetXi: joins a client/server table to its network base. It writes the table into the base
//   file and reads it back (identifier counter, article count, then each article behind its
//   marker "ArTi", or "AnEc" for an article that could not be converted), and it is the table's
//   write delegate: each creation, modification and deletion gets its identifier, is announced
//   before and after, and becomes a modification command ("MA", commande_article.h). Commands
//   read back from the journal are applied through TraiterCommande.
// - TNetXiTrans: the network table of transactional bases; it publishes the changes on the base's
//   publisher and hands the commands to its base.
// - TPersistanceBidonPourIdentsAuto: a write delegate that only gives out identifiers, for tables
//   that a base keeps in memory without storing them.
// - TDictionnaireConvertisseurs and TTranslateurCardinal: while an older base is read, the
//   translators from identifiers found in the file to the identifiers given out in memory.
//
// What a network table needs of its base beyond IInfosNetBase: INetBaseCommandes (whether
// commands are to be made, and where they go) and INotificationModificationNetBase (told after
// each change made through the delegate).

#include "base_xi.h"
#include "chaines_ressources.h"
#include "donnee_reseau.h"
#include "resultat.h"
#include "serialiseurs.h"
#include "table_client_serveur.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TCommandeModification;
class TCommandeModificationArticle;

ORB_CHAINE_RESSOURCE(SArticleInexistantNetXi_SS, "NetXi", "SArticleInexistant_SS", "Article inexistant %s (%s)");
ORB_CHAINE_RESSOURCE(SErreurEcritureEntete_S, "NetXi", "SErreurEcritureEntete_S", "%s : Erreur écriture entête");
ORB_CHAINE_RESSOURCE(SErreurLectureEntete_S, "NetXi", "SErreurLectureEntete_S", "%s : Erreur lecture entête");
ORB_CHAINE_RESSOURCE(SErreurEcritureDonneesTable_S, "NetXi", "SErreurEcritureDonneesTable_S",
                     "Erreur écriture données de la table %s");
ORB_CHAINE_RESSOURCE(SEcritureArticleInexistant, "NetXi", "SEcritureArticleInexistant",
                     "Demande écriture article inexistant");
ORB_CHAINE_RESSOURCE(SExceptionEgal, "NetXi", "SExceptionEgal", "Exception = ");
ORB_CHAINE_RESSOURCE(SErreurEcritureMarqueur_S, "NetXi", "SErreurEcritureMarqueur_S",
                     "%s : Erreur écriture marqueur d'article");
// Counted by the articles written (its first argument): the table's name is the second.
ORB_CHAINE_NOMBRE(SNombreArticlesEcrits_SDD, "NetXi", "SNombreArticlesEcrits_SDD",
                  "%1:s : %0:d article écrit alors que l'entête en annonce %2:d",
                  "%1:s : %0:d articles écrits alors que l'entête en annonce %2:d");
ORB_CHAINE_RESSOURCE(SLireDonneeErreurChargement_S, "NetXi", "SLireDonneeErreurChargement_S",
                     "LireDonnee %s : Erreur chargement");
ORB_CHAINE_RESSOURCE(SCanaryNonVerifie_S, "NetXi", "SCanaryNonVerifie_S", "%s - Canary article non vérifié (décalage ?)");
ORB_CHAINE_RESSOURCE(SArticleNonEcrit_S, "NetXi", "SArticleNonEcrit_S", "%s - Article non écrit");
ORB_CHAINE_RESSOURCE(SLireArticleErreurConvertion_S, "NetXi", "SLireArticleErreurConvertion_S",
                     "LireArticle %s : Erreur de convertion");
ORB_CHAINE_RESSOURCE(SLireArticleIdentZero_S, "NetXi", "SLireArticleIdentZero_S", "LireArticle %s : Ident = 0");
ORB_CHAINE_RESSOURCE(SLireArticleErreurCreation_SS, "NetXi", "SLireArticleErreurCreation_SS",
                     "LireArticle %s : Erreur de création - %s");
ORB_CHAINE_RESSOURCE(SImpossibleCreerArticle_SD, "NetXi", "SImpossibleCreerArticle_SD",
                     "Impossible de créer un article (%s) - Erreur = %d");
ORB_CHAINE_RESSOURCE(SImpossibleModifierArticle_SD, "NetXi", "SImpossibleModifierArticle_SD",
                     "Impossible de modifier unarticle (%s) - Erreur = %d");
ORB_CHAINE_RESSOURCE(SImpossibleSupprimerArticle_SD, "NetXi", "SImpossibleSupprimerArticle_SD",
                     "Impossible de supprimer un article (%s) - Erreur = %d");
ORB_CHAINE_RESSOURCE(SSeparateurVerifications, "NetXi", "SSeparateurVerifications",
                     "---------------------------------------");
ORB_CHAINE_RESSOURCE(SErreursVerificationsFinLecture, "NetXi", "SErreursVerificationsFinLecture",
                     "ERREURS VERIFICATIONS FIN LECTURE");

// Base option bits that the network tables consult (with those of donnee_reseau.h).
inline constexpr uint32_t OptionNetBaseRejeu = OptionNetBaseLectureEnCours;

// Kinds of change of an article.
enum : int32_t {
  KChangementCreation = 0,
  KChangementModification = 1,
  KChangementSuppression = 2,
};

// Article markers of a table's data.
inline constexpr uint32_t KMarqueurArticle = 0x69547241u;        // "ArTi": the article follows
inline constexpr uint32_t KMarqueurArticleNonEcrit = 0x63456E41u;  // "AnEc": nothing follows

// Told after each change made through a network table's write delegate.
class INotificationModificationNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{A71A2345-9E4F-4469-BEC7-C09D44ECD765}");
  virtual void ModificationEffectuee() = 0;

 protected:
  ~INotificationModificationNetBase() = default;
};

// What a transactional network table needs of its base to make its modification commands.
class INetBaseCommandes : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{9A4E23E1-9B0A-4A23-A53E-E71E65252F7B}");
  // The change-tracking switch and the command-journal switch of the base's IControleBase.
  virtual bool SuiviModificationsActif() = 0;
  virtual bool JournalCommandesActif() = 0;
  // Whether commands must be produced now (never inside a simulation, nor while the journal is
  // replayed).
  virtual bool CommandesRequises() = 0;
  // Takes the command: it joins the open transaction, or is committed alone with the mode.
  virtual void AjouterCommande(TCommandeModification* ACommande, int32_t AMode) = 0;

 protected:
  ~INetBaseCommandes() = default;
};

// The verification run at the end of a base's read; its errors go to AErreur.
class IVerificationFinLecture : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F48C229B-A7B5-49B4-86DB-DD9EB5544757}");
  virtual void Verifier(uint32_t AOptions, TRef<IErreur>& AErreur) = 0;

 protected:
  ~IVerificationFinLecture() = default;
};

// Marks a conversion result that drops the article silently while a table is read.
class IArticleIgnore : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4400596D-8305-4A5E-9609-E67E28546F7B}");

 protected:
  ~IArticleIgnore() = default;
};

class TResultatArticleIgnore : public TResultat, public IArticleIgnore {
  ORB_INTERFACES(TResultat, IArticleIgnore)
  ORB_CLASSE(TResultatArticleIgnore)
 public:
  using TResultat::TResultat;

 protected:
  ~TResultatArticleIgnore() override = default;
};

// Runs the verification (nil: nothing) with the options 0xC, plus 1 when AOptionSupplementaire (the
// developer's request), its errors gathered under the separator, a line break and
// "ERREURS VERIFICATIONS FIN LECTURE".
void VerifierFinLecture(IVerificationFinLecture* AVerification, bool AOptionSupplementaire, TRef<IErreur>& AErreur);

// ---------------------------------------------------------------------------------------------
// Network tables of articles

// The three bytes of a table's format.
struct TypeFormatNetTable {
  uint8_t ArticlesPropres = 0;     // the table reads and writes its articles itself
  uint8_t Canary = 1;              // a 32-bit marker precedes each article
  uint8_t SerialisationChamps = 1; // the article serialiser goes field by field
};

class TCustomNetTable : public TCustomNetDonnee {
  ORB_CLASSE(TCustomNetTable)
 public:
  explicit TCustomNetTable(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  TCustomNetTable(TObject* ABase, std::initializer_list<uint8_t> AVersion, const QString& ANom,
                  bool ALibererAZero = false);

  // Runs Initialiser once the object is built (Creer<T>).
  void AfterConstruction() override;
  // The second construction step, which calls the virtual operations: fills the format, creates
  // the serialiser and the article container.
  void Initialiser();

  const TypeFormatNetTable& FormatTable() const { return FFormat; }
  ISerialisateurParametre* Serialisateur() const { return FSerialisateur.get(); }
  TConteneurParametre* ConteneurArticle() const { return FConteneurArticle.get(); }
  // The name of the article container (the table's class name).
  QString NomConteneur() const;

  virtual void RemplirFormat(TypeFormatNetTable& AFormat);
  virtual TRef<ISerialisateurParametre> CreerSerialisateur() = 0;
  virtual void AvantCommande(int32_t /*AGenre*/, uint32_t /*ANumero*/) {}
  virtual void ApresCommande(int32_t /*AGenre*/, uint32_t /*ANumero*/) {}
  // Container value -> record; AGenreLecture: 0 a read, 1 a command.
  virtual TRef<IResultat> ValeurVersArticle(void* ADonnees, int32_t AGenreLecture, const TValeurParametre& AValeur) = 0;
  // Record -> container value.
  virtual TRef<IResultat> ArticleVersValeur(const void* ADonnees, TValeurParametre& AValeur, uint32_t ANumero,
                                            bool ADrapeau) = 0;
  virtual int32_t NombreArticles() = 0;
  // After an article was created by a read or a replayed command (nil here). ADonnees is the buffer
  // it was created from; an article read from the file took that buffer's fields (moved-from
  // there): its values are those of article ANumero.
  virtual TRef<IResultat> ApresCreationParLecture(const TValeurParametre& /*AValeur*/, uint32_t /*ANumero*/,
                                                  void* /*ADonnees*/) {
    return nullptr;
  }

  // Through the container: ValeurVersArticle with the container's value.
  TRef<IResultat> LireArticle(TConteneurParametre* AConteneur, void* ADonnees, int32_t AGenreLecture);
  // The container's value emptied through the serialiser, then ArticleVersValeur.
  TRef<IResultat> EcrireArticle(const void* ADonnees, TConteneurParametre* AConteneur, uint32_t ANumero, bool ADrapeau);

  // A serialiser by fields from the record's description when the format's third byte is set,
  // else a raw serialiser of the record size.
  static TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfoType* AInfoType, int32_t ATaille,
                                                                 const TypeFormatNetTable& AFormat,
                                                                 const QString& ANom = QString());
  // The format number given by the article serialiser in the article commands (0 here).
  virtual int32_t NumeroFormatSerialisateur() const { return 0; }

  // Hooks the network base calls on each of its tables (empty here): an option bit switched (before
  // the bit is set when switched on, after it is cleared when switched off), a new base prepared,
  // and the end of a load (a read or a creation).
  virtual void ChangementOption(int /*ABit*/, bool /*AActive*/) {}
  virtual void CreationBase() {}
  virtual void ApresChargement() {}

 protected:
  ~TCustomNetTable() override;

  TypeFormatNetTable FFormat;
  TRef<ISerialisateurParametre> FSerialisateur;
  std::unique_ptr<TGestionnaireConteneurs> FGestionnaireConteneurs;
  std::unique_ptr<TConteneurParametre> FConteneurArticle;
};

class TNetXi : public TCustomNetTable, public IPersistanceXi, public TPorteurTableClientServeur {
  ORB_INTERFACES(TCustomNetTable, IPersistanceXi)
  ORB_CLASSE(TNetXi)
 public:
  explicit TNetXi(bool ALibererAZero = false) : TCustomNetTable(ALibererAZero) {}
  // The virtual constructor: base (answering IInfosNetBase), version, the base's modification
  // notifier (nil allowed), name, the in-memory table and its base of tables.
  TNetXi(TObject* ABase, std::initializer_list<uint8_t> AVersion, INotificationModificationNetBase* ANotificateur,
         const QString& ANom, TXiClientServeur_* ATable, TBaseXi* ABaseXi, bool ALibererAZero = false);

  TXiClientServeur_* Table() const { return FTable; }
  // In a serialisation context, the network table stands for its in-memory table.
  TXiClientServeur_* TableClientServeur() const override { return FTable; }
  TBaseXi* BaseXi() const { return FBaseXi; }
  const std::set<uint32_t>& IdentsEnvoiPartiel() const { return FIdentsEnvoiPartiel; }
  // Adds an identifier to send while partial send is on.
  void AjouterIdentEnvoiPartiel(uint32_t AIdent) { FIdentsEnvoiPartiel.insert(AIdent); }
  // The article count of the header last read or written.
  uint32_t NombreArticlesEntete() const { return FNombreArticlesEntete; }

  // Initialiser, then the write delegate, installed unless the base is a copy (option 0x200).
  void AfterConstruction() override;

  // Both empty the identifier set.
  void ActiverEnvoiPartiel() override;
  void DesactiverEnvoiPartiel() override;

  // IPersistanceXi. Each raises its error result (EResultat) when it fails. Creer and Modifier
  // refresh the caller's record with the article as the table holds it (its identifier included).
  uint32_t Creer(void* ADonnees) override;
  bool Modifier(uint32_t ANumero, void* ADonnees) override;
  bool Supprimer(uint32_t ANumero) override;
  // The same on a record that stays as it is.
  uint32_t Creer(const void* ADonnees);
  bool Modifier(uint32_t ANumero, const void* ADonnees);

  virtual void AvantChangementArticle(int32_t /*AGenre*/, uint32_t /*ANumero*/, const void* /*ADonnees*/) {}
  virtual void ApresChangementArticle(int32_t /*AGenre*/, uint32_t /*ANumero*/) {}
  // Reads an article's container value through the serialiser, or, for a table that handles its
  // articles itself, empties it and calls LireArticlePropre.
  virtual void LireValeurConteneur(IFormatter* AFormatter, TConteneurParametre* AConteneur);
  virtual void EcrireValeurConteneur(IFormatter* AFormatter, TConteneurParametre* AConteneur);
  virtual void LireArticlePropre(IFormatter* /*AFormatter*/, TConteneurParametre* /*AConteneur*/) {}
  virtual void EcrireArticlePropre(IFormatter* /*AFormatter*/, TConteneurParametre* /*AConteneur*/) {}
  // A change was made through the delegate (the command is made here in TNetXiTrans). For a
  // deletion it runs while the article still exists, and FinSuppression follows with the outcome.
  virtual void ChangementEffectue(int32_t AGenre, uint32_t ANumero) = 0;
  virtual void FinSuppression(bool /*AEffectuee*/) {}
  // Runs one creation, modification or deletion through the delegate (by default as it is).
  virtual void Changer(const std::function<void()>& AChangement) { AChangement(); }
  // "Article inexistant <name> (<class name>)".
  virtual QString TexteArticleInexistant() const;

  // Applies a received or replayed command's article: container, kind, identifier. An unknown
  // identifier for a modification or deletion does nothing.
  void TraiterCommande(TConteneurParametre* AConteneur, int32_t AGenre, TRef<IErreur>& AErreur, uint32_t AIdent);
  // An article command goes to TraiterCommande; any exception becomes a TErreur of its message.
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override;

  // The in-memory table's live count.
  int32_t NombreArticles() override;
  // The inherited hook, then the initial articles of this table's class.
  TRef<IResultat> ApresLecture() override;

  // The table's data in a base file.
  TRef<IResultat> LireEntete(IFormatter* AFormatter) override;
  TRef<IResultat> LireDonnees(IFormatter* AFormatter) override;
  TRef<IResultat> EcrireEntete(IFormatter* AFormatter) override;
  TRef<IResultat> EcrireDonnees(IFormatter* AFormatter) override;

 protected:
  ~TNetXi() override;
  // The delegate is removed (under the same condition) when destruction begins. The in-memory
  // table must still exist: a base frees its network tables before its tables.
  void BeforeDestruction() override;
  bool EstRejeu() const { return (OptionsBase() & OptionNetBaseRejeu) != 0; }
  // The identifiers that the header announces and the data holds, in increasing order.
  std::vector<uint32_t> IdentsAEcrire() const;

  std::set<uint32_t> FIdentsEnvoiPartiel;
  uint32_t FNombreArticlesEntete = 0;
  TXiClientServeur_* FTable = nullptr;
  TBaseXi* FBaseXi = nullptr;
  INotificationModificationNetBase* FNotificateur = nullptr;  // the base, which outlives its tables
  bool FDelegueInstalle = false;
  // The fields of an article read straight into the container's value: a raw value of that many
  // bytes, or a string (-1). Empty: through the serialiser.
  std::vector<int32_t> FChampsLectureDirecte;
  int64_t FTailleMinimaleArticle = 0;

 private:
  // Reads one article into ATampon, a record buffer of the table reused from one article to the
  // next (its errors under "LireDonnee <name> : Erreur chargement"); raises on a misplaced canary.
  void LireUnArticle(IFormatter* AFormatter, TRef<IErreur>& AErreur, void* ATampon);
  // Works out, once per read, whether the article serialiser is a record of raw values and
  // strings only, in which case the fields are read straight into the container's elements
  // (reused from one article to the next) with the same checks as the serialiser's; and the
  // fewest bytes an article then takes (0 when unknown).
  void PreparerLectureDirecte();
  bool LireValeurDirecte(IFormatter* AFormatter, TConteneurParametre* AConteneur);
  // Writes one article; false when it was marked "AnEc". Without canary an article that cannot be
  // written cannot be marked: the write raises rather than drop it.
  bool EcrireUnArticle(IFormatter* AFormatter, uint32_t AIdent, TRef<IErreur>& AErreur);
  // The delegate's work, each change run through Changer; ARafraichi (nil: none) receives the
  // stored article.
  uint32_t CreerArticleDelegue(const void* ADonnees, void* ARafraichi);
  bool ModifierArticleDelegue(uint32_t ANumero, const void* ADonnees, void* ARafraichi);
  uint32_t EffectuerCreation(const void* ADonnees, void* ARafraichi);
  void EffectuerModification(uint32_t ANumero, const void* ADonnees, void* ARafraichi);
  // AAvant receives what a subscriber raised before the deletion (the deletion goes on).
  void EffectuerSuppression(uint32_t ANumero, std::exception_ptr& AAvant);
  // The refusing hook's text (empty when none).
  QString TexteRefus() const;
};

class TNetXiTrans : public TNetXi {
  ORB_CLASSE(TNetXiTrans)
 public:
  using TNetXi::TNetXi;

  // "AvantCreation", "AvantModification" or "AvantSuppression" with the record and the number.
  void AvantChangementArticle(int32_t AGenre, uint32_t ANumero, const void* ADonnees) override;
  // "ApresCreation" or "ApresModification" with the number, "ApresSuppression" without. Inside a
  // transaction of the base they are published after its outermost commit (dropped on rollback and
  // in simulation); otherwise at once.
  void ApresChangementArticle(int32_t AGenre, uint32_t ANumero) override;
  // Makes the "MA" command when the base asks for commands and hands it to the base; a deletion's
  // command is handed over only once the deletion is done.
  void ChangementEffectue(int32_t AGenre, uint32_t ANumero) override;
  void FinSuppression(bool AEffectuee) override;
  // A change made outside any transaction of the base, when the base journals its commands, runs
  // in a transaction of its own: refused at its commit, it is rolled back in the table.
  void Changer(const std::function<void()>& AChangement) override;

 protected:
  ~TNetXiTrans() override;

 private:
  TCommandeModification* FCommandeSuppression = nullptr;
};

// Creates a network table of class T (its construction steps run in AfterConstruction).
template <class T, class... A>
T* CreerNetTable(A&&... AArguments) {
  return Creer<T>(std::forward<A>(AArguments)...);
}

// A write delegate that only gives out identifiers and otherwise changes the table directly.
class TPersistanceBidonPourIdentsAuto : public TObjetInterfacable, public IPersistanceXi {
  ORB_INTERFACES(TObjetInterfacable, IPersistanceXi)
 public:
  explicit TPersistanceBidonPourIdentsAuto(TXiClientServeur_* ATable) : TObjetInterfacable(true), FTable(ATable) {}

  // Raises EExceptionCreationImpossible (the identifier given back), EExceptionModificationImpossible,
  // EExceptionArticleInexistant.
  uint32_t Creer(void* ADonnees) override;
  bool Modifier(uint32_t ANumero, void* ADonnees) override;
  bool Supprimer(uint32_t ANumero) override;
  // The table's class name followed by "_tmp".
  QString GetNom() const;

 protected:
  ~TPersistanceBidonPourIdentsAuto() override = default;

 private:
  TXiClientServeur_* FTable;
};

// ---------------------------------------------------------------------------------------------
// Identifier converters

class IConvertisseurPostLecture : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6A3B7C8F-2DAA-4215-9293-DA0BCF316013}");
  virtual void TraiterPostLecture() = 0;

 protected:
  ~IConvertisseurPostLecture() = default;
};

class ITranslateurCardinal : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{358A3FD6-F4DD-4D9A-AE31-524E338B13A7}");
  // A second translation of the same old value raises EListError.
  virtual void AjouterTranslation(uint32_t AAncien, uint32_t ANouveau) = 0;
  // 0 for 0 and for an unknown value.
  virtual uint32_t Translater(uint32_t AAncien) = 0;

 protected:
  ~ITranslateurCardinal() = default;
};

// Not freed at zero: its dictionary owns it.
class TTranslateurCardinal : public TObjetInterfacable, public ITranslateurCardinal {
  ORB_INTERFACES(TObjetInterfacable, ITranslateurCardinal)
 public:
  TTranslateurCardinal() : TObjetInterfacable(false) {}
  void AjouterTranslation(uint32_t AAncien, uint32_t ANouveau) override;
  uint32_t Translater(uint32_t AAncien) override;

 protected:
  ~TTranslateurCardinal() override = default;

 private:
  std::map<uint32_t, uint32_t> FTranslations;
};

// Translators by name; owns them (each is freed with Liberer).
class TDictionnaireConvertisseurs : public TObject {
 public:
  TDictionnaireConvertisseurs() = default;
  ~TDictionnaireConvertisseurs() override;
  TDictionnaireConvertisseurs(const TDictionnaireConvertisseurs&) = delete;
  TDictionnaireConvertisseurs& operator=(const TDictionnaireConvertisseurs&) = delete;

  // Nil when none.
  TObjetInterfacable* Get(const QString& ANom) const;
  // Takes the translator; a name already present raises EListError (the translator is then freed).
  void AjouterTranslateur(const QString& ANom, TObjetInterfacable* ATranslateur);
  void AjouterTranslateurCardinal(const QString& ANom);
  // Nothing when the translator is missing or not a Cardinal translator.
  void AjouterTranslation(const QString& ANom, uint32_t AAncien, uint32_t ANouveau);
  // 0 when the translator is missing or not a Cardinal translator.
  uint32_t Translater(const QString& ANom, uint32_t AAncien) const;
  // Each post-read translator in order; their exceptions are swallowed.
  void TraiterPostLecture();
  const QStringList& ListeConvertisseursPostLecture() const { return FListeConvertisseursPostLecture; }

 private:
  std::map<QString, TObjetInterfacable*> FConvertisseurs;
  QStringList FListeConvertisseursPostLecture;
};
