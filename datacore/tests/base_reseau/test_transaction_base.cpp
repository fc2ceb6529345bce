// Base transactions over a real base file: the commit writes (and syncs) the command sections
// before the tables change; a rollback or a simulation leaves the file's bytes and the peers
// untouched; a failing append is cut back, retried once after a reconnection, and then rolls the
// transaction back; nested levels hand their commands outwards; a forgotten inner transaction is
// unwound. The base parameters: backups per level, the "MP" command and its golden bytes.

#include "journaux_essai.h"
#include "aide_formatteur.h"
#include "commande_parametres.h"
#include "commandes.h"
#include "dictionnaire_extensions.h"
#include "fichier_base.h"
#include "flux_fichier.h"
#include "journal_evenements.h"
#include "meta_info.h"
#include "net_database_formatter.h"
#include "net_xi.h"
#include "publisher_base.h"
#include "reception_ordres.h"
#include "transaction_base.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <map>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct GroupeTransactionBase {
  uint32_t ident = 0;
  QString Nom;
};
const TypeChampInfo ChampsGroupeTransactionBase[] = {
    {"ident", 0, offsetof(GroupeTransactionBase, ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(GroupeTransactionBase, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeGroupeTransactionBase{.Genre = TTypeKind::tkRecord, .Nom = "GroupeTransactionBase", .Taille = 8,
                              .TailleMemoire = sizeof(GroupeTransactionBase), .Champs = ChampsGroupeTransactionBase, .NombreChamps = 2};

class TXiGroupesTrans : public TXiClientServeur<GroupeTransactionBase> {
 public:
  TXiGroupesTrans() : TXiClientServeur<GroupeTransactionBase>(&TypeGroupeTransactionBase) {}
  QString NomClasse() const override { return QStringLiteral("TXiGroupesTrans"); }
  uint32_t Ajouter(const QString& ANom) { return Creer(GroupeTransactionBase{0, ANom}); }
  QStringList Noms() const {
    QStringList noms;
    for (uint32_t n : GetNumerosArticles()) {
      GroupeTransactionBase g;
      Lire(n, g);
      noms << g.Nom;
    }
    noms.sort();
    return noms;
  }
};

class TBaseTransEssai : public TBaseXi {
 public:
  void CreerTables() override { Groupes = AjouterTable(std::make_unique<TXiGroupesTrans>()); }
  TXiGroupesTrans* Groupes = nullptr;
};

// The data object of the journalled changes: its section is empty, it records the commands applied.
class TDonneeTransEssai : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeTransEssai)
 public:
  explicit TDonneeTransEssai(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  void Serialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override;
  QStringList Appliquees;
};
ORB_DEFINIR_CLASSE(TDonneeTransEssai, TCustomNetDonnee, &ConstruireObjet<TDonneeTransEssai>)

// A change of the test: the name of the group created.
class TCommandeTransEssai : public TCommandeModification {
  ORB_CLASSE(TCommandeTransEssai)
 public:
  explicit TCommandeTransEssai(bool ALibererAZero = false) : TCommandeModification(ALibererAZero) {}
  TCommandeTransEssai(TCustomNetDonnee* ADonnee, const QString& ANom) : TCommandeModification(ADonnee), Nom(ANom) {}
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{5B1E7C20-3D44-4F61-9A0B-7E2C9D4F1A83}"), QStringLiteral("MT"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TCommandeModification::SerialiserCommande(AFormateur, AFormat);
    AFormateur->WriteString(Nom);
  }
  void DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TCommandeModification::DeserialiserCommande(AFormateur, AFormat);
    AFormateur->ReadString(Nom);
  }
  QString Nom;
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TCommandeTransEssai, TCommandeModification)

TRef<IResultat> TDonneeTransEssai::AppliquerCommande(TCommandeModification* ACommande) {
  if (auto* c = dynamic_cast<TCommandeTransEssai*>(ACommande)) Appliquees << c->Nom;
  return nullptr;
}

class TClasseFormatterTrans : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterTransEssai"; }
  uint16_t Signature() const override { return 343; }
  uint8_t GenreFichier() const override { return 6; }
};
const TClasseFormatterTrans ClasseFormatterTrans;

class TListeFormattersTrans : public TListeNetFormatterClass {
 protected:
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterTrans;
    FClasses = {&ClasseFormatterTrans};
  }
};

// A parameter object holding one integer, "Valeur".
class TParametresEssai : public TParametresBase {
 public:
  TParametresEssai() : TParametresBase(true) {}
  void SerialiserValeurs(IFormatter* AFormatter, bool AEnLecture) override {
    if (AEnLecture) AFormatter->ReadInteger(Valeur);
    else if (EcritureRefusee) throw Exception(QStringLiteral("écriture refusée"));
    else AFormatter->WriteInteger(Valeur);
  }
  void AppliquerModification(int32_t AGenre, const TDictionnaireParametres& AParametres) override {
    Genres << AGenre;
    AParametres.TryGetInteger(QStringLiteral("Valeur"), Valeur);
  }
  void Changer(int32_t AValeur) {
    AvantModification();
    Valeur = AValeur;
    TRef<ICustomParametre> p(Creer<TParametreInteger>(QStringLiteral("Valeur"), true));
    static_cast<TParametreInteger*>(p->GetObjet())->SetValeur(AValeur);
    ModificationEffectuee(5, 0, {p});
  }
  int32_t Valeur = 0;
  QList<int32_t> Genres;
  bool EcritureRefusee = false;
};

// A network base reduced to what its transactions and its file need.
class THoteEssai : public TObjetInterfacable, public INetBaseFichier, public TTransactionsNetBase {
  ORB_INTERFACES(TObjetInterfacable, INetBaseFormatter, INetBaseFichier, IBaseTrans, INetBaseTrans,
                 IGestionNetModifParametreBase, INetBaseCommandes)
 public:
  THoteEssai() : TObjetInterfacable(false), FListe(Creer<TListeFormattersTrans>()) {}

  // INetBaseFichier
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = Version; }
  void SetVersion(const TypeVersion&, bool) override {}
  int32_t NombreNetDonnees() override { return int32_t(Donnees.size()); }
  QString GetNomEnteteBase() override { return QStringLiteral("{00000000-0000-0000-0000-000000000002}"); }
  void SetIdentifiantBase(const QString&) override {}
  uint32_t GetOptions() override { return Options; }
  void ViderDonnees() override {}
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override {
    for (TCustomNetDonnee* d : Donnees)
      if (d->GetNom() == ANom) return d;
    return nullptr;
  }
  TObject* GetObjetNetBase() override { return this; }
  TObject* GetObjetBaseXi() override { return Base; }
  TRef<IListeNetFormatterClass> GetListeNetFormatterClass() override { return FListe; }
  void SetGenre(uint8_t) override {}
  int32_t NombreNetTables() override { return 0; }
  QString NomClasseTableXi(TCustomNetDonnee*) override { return QString(); }
  void SetTranslateurNomNetDonnee(INetTranslateurNomNetDonnee*) override {}
  TypeVersion GetVersion() override { return Version; }
  TypeModeOuvertureFichier GetModeOuverture() override { return GOF_LectureEcritureExclusive; }
  TListeProxiesServicesInvocables* GetListeProxiesLocale() override { return nullptr; }

  // The transactions' hooks
  TBaseXi* BaseXiTransactions() override { return Base; }
  IFichierNetBase* FichierTransactions() override { return Fichier; }
  TMulticastEventsManager* GestionnaireEvenementsTransactions() override { return &Evenements; }
  uint32_t OptionsTransactions() override { return Options; }
  bool JournalCommandesActif() override { return Journal; }
  TNetDonneeParametresBase* DonneeParametresBase() override { return ParamBase; }
  void NotifierCommandes(TListeCommandesModification ACommandes) override {
    for (const auto& c : ACommandes)
      if (auto* t = dynamic_cast<TCommandeTransEssai*>(c.get())) Notifiees << t->Nom;
      else Notifiees << QStringLiteral("MP");
  }

  TBaseXi* Base = nullptr;
  TFichierNetBase* Fichier = nullptr;
  TNetDonneeParametresBase* ParamBase = nullptr;
  std::vector<TCustomNetDonnee*> Donnees;
  TMulticastEventsManager Evenements;
  TypeVersion Version = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));
  uint32_t Options = OptionNetBaseChargee;
  bool Journal = true;
  QStringList Notifiees;

 protected:
  ~THoteEssai() override = default;

 private:
  TRef<IListeNetFormatterClass> FListe;
};

class TJournauxTransEssai : public TJournauxEssaiVides {
 public:
  QStringList Evenements;
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString&, uint32_t) override {
    Evenements << QStringList{ACategorie, APriorite, AInfos}.join(u'|');
  }

 protected:
  ~TJournauxTransEssai() override = default;
};

// Writes that fail on demand: the n next ones succeed, then every one fails until reset.
struct TPannesTrans {
  static inline int EcrituresAvantPanne = -1;  // -1: never
  static inline int Pannes = 0;                // failures left, once the count is reached
  static ssize_t Ecrire(int d, const void* b, size_t n, off_t p) {
    if (EcrituresAvantPanne == 0 && Pannes > 0) {
      --Pannes;
      errno = ENOSPC;
      return -1;
    }
    if (EcrituresAvantPanne > 0) --EcrituresAvantPanne;
    return ::pwrite(d, b, n, p);
  }
  static int Synchroniser(int d) { return ::fsync(d); }
  static int Renommer(const char* s, const char* d) { return ::rename(s, d); }
};
const TAppelsSystemeFichier AppelsPannesTrans{&TPannesTrans::Ecrire, &TPannesTrans::Synchroniser, &TPannesTrans::Renommer};

QByteArray ContenuFichier(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

class TransactionBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TDonneeTransEssai>();
    DeclarerMetaInfoClasse<TCommandeTransEssai>();
  }
  void SetUp() override {
    Journaux = Creer<TJournauxTransEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(Journaux));
    Base = CreerBaseXi<TBaseTransEssai>();
    Hote = Creer<THoteEssai>();
    Hote->Base = Base.get();
    Base->SetBaseTrans(Hote);
    Donnee = Creer<TDonneeTransEssai>();
    Donnee->SetNom(QStringLiteral("Groupes"));
    Hote->Donnees.push_back(Donnee);
    Hote->Fichier = Creer<TFichierNetBase>(Hote, &ClasseTBinaryFormatter, QStringLiteral(".trs"));
    Hote->Fichier->AjouterNetDonnee(Donnee);
    TRef<IErreur> erreur;
    Hote->Fichier->SetNomFichier(FDossier.filePath(QStringLiteral("base.trs")), false, erreur);
    Hote->Fichier->Creer(GOF_LectureEcritureExclusive, erreur);
    ASSERT_FALSE(erreur);
    Hote->Fichier->Ecrire(nullptr, nullptr, erreur);
    ASSERT_FALSE(erreur);
    Hote->Evenements.Event<TEvenementTransaction>().Add(this, [this](ITransactionBase* t, TypeEvenementTransaction e) {
      EvenementsTransaction << QStringLiteral("%1:%2").arg(t->GetNiveau()).arg(int(e));
      TailleAuxEvenements << ContenuFichier(NomFichier()).size();
    });
  }
  void TearDown() override {
    DefinirAppelsSystemeFichier(nullptr);
    TPannesTrans::EcrituresAvantPanne = -1;
    TPannesTrans::Pannes = 0;
    Hote->AnnulerTransactionsOuvertes();
    Base->SetBaseTrans(nullptr);
    Hote->Fichier->Liberer();
    if (Hote->ParamBase) Hote->ParamBase->Liberer();
    Donnee->Liberer();
    Hote->Liberer();
    Base.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  }
  QString NomFichier() const { return Hote->Fichier->GetNomFichier(); }
  // A change as a network table makes it: the table, the command when one is required, and a
  // notification to the subscribers after the commit.
  void Changer(const QString& ANom) {
    Base->Groupes->Ajouter(ANom);
    if (Hote->CommandesRequises())
      Hote->AjouterCommande(TCommandeModificationPossedee(Creer<TCommandeTransEssai>(Donnee, ANom)), 0);
    Hote->AjouterEffetApresCommit([this, ANom] { Effets << ANom; });
  }
  TRef<ITransactionBase> Ouvrir(bool ASimulation = false) {
    TRef<ITransactionBase> t;
    Base->CreerTransaction(ASimulation, t);
    return t;
  }
  // The commands replayed from the file by a fresh read.
  QStringList Rejouees() {
    Donnee->Appliquees.clear();
    QStringList noms;
    TRef<IErreur> erreur;
    Hote->Fichier->Lire(noms, nullptr, erreur);
    EXPECT_FALSE(erreur);
    return Donnee->Appliquees;
  }

  QTemporaryDir FDossier;
  TJournauxTransEssai* Journaux = nullptr;
  std::unique_ptr<TBaseTransEssai> Base;
  THoteEssai* Hote = nullptr;
  TDonneeTransEssai* Donnee = nullptr;
  QStringList EvenementsTransaction;
  QList<qint64> TailleAuxEvenements;
  QStringList Effets;
};

}  // namespace

TEST_F(TransactionBase, LeCommitEcritLeJournalAvantLesTablesPuisNotifie) {
  const qint64 avant = ContenuFichier(NomFichier()).size();
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  Changer(QStringLiteral("b"));
  EXPECT_EQ(ContenuFichier(NomFichier()).size(), avant);
  EXPECT_TRUE(Effets.isEmpty());
  t->Valider();
  // The commit event (tables committed) already saw the sections on disk.
  ASSERT_EQ(EvenementsTransaction, (QStringList{"0:0", "0:1"}));
  EXPECT_GT(TailleAuxEvenements[1], avant);
  EXPECT_EQ(Base->Groupes->Noms(), (QStringList{"a", "b"}));
  EXPECT_EQ(Hote->Notifiees, (QStringList{"a", "b"}));
  EXPECT_EQ(Effets, (QStringList{"a", "b"}));
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b"}));
  EXPECT_FALSE(Hote->TransactionEnCours());
  EXPECT_THROW(t->Valider(), std::logic_error);
}

TEST_F(TransactionBase, RollbackEtSimulationNeLaissentNiOctetsNiNotifications) {
  struct Cas {
    const char* Nom;
    bool Simulation;
    bool Valider;
    QStringList Groupes;  // after the end
  };
  const Cas cas[] = {
      {"rollback", false, false, {}},
      {"simulation annulée", true, false, {}},
      // A committed simulation keeps nothing: no command was made, so a later save must not find
      // its changes in the tables.
      {"simulation validée", true, true, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Base->Vider();
    Effets.clear();
    Hote->Notifiees.clear();
    const QByteArray avant = ContenuFichier(NomFichier());
    TRef<ITransactionBase> t = Ouvrir(c.Simulation);
    EXPECT_EQ(Hote->EstEnTransaction(), c.Simulation);
    EXPECT_EQ(Hote->NombreTransactionsSimulation(), c.Simulation ? 1 : 0);
    Changer(QStringLiteral("x"));
    EXPECT_EQ(Base->Groupes->Noms(), QStringList{"x"});
    if (c.Valider) t->Valider();
    else t->Annuler();
    EXPECT_EQ(ContenuFichier(NomFichier()), avant);
    EXPECT_TRUE(Hote->Notifiees.isEmpty());
    EXPECT_TRUE(Effets.isEmpty());
    EXPECT_EQ(Base->Groupes->Noms(), c.Groupes);
    EXPECT_EQ(Hote->NombreTransactionsSimulation(), 0);
    EXPECT_FALSE(Hote->TransactionEnCours());
  }
}

TEST_F(TransactionBase, UnAppendEnEchecEstRetenteUneFoisApresReconnexion) {
  const qint64 avant = ContenuFichier(NomFichier()).size();
  DefinirAppelsSystemeFichier(&AppelsPannesTrans);
  TPannesTrans::EcrituresAvantPanne = 0;
  TPannesTrans::Pannes = 1;
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  t->Valider();
  EXPECT_EQ(Journaux->Evenements,
            QStringList{"Base|Anomalie|Erreur écriture article mode client/serveur"});
  EXPECT_GT(ContenuFichier(NomFichier()).size(), avant);
  EXPECT_EQ(Hote->Notifiees, QStringList{"a"});
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_EQ(Rejouees(), QStringList{"a"});
}

TEST_F(TransactionBase, UnAppendQuiEchoueDeuxFoisAnnuleLaTransactionEtLeSignale) {
  const QByteArray avant = ContenuFichier(NomFichier());
  DefinirAppelsSystemeFichier(&AppelsPannesTrans);
  TPannesTrans::EcrituresAvantPanne = 0;
  TPannesTrans::Pannes = 2;
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  try {
    t->Valider();
    ADD_FAILURE() << "pas d'exception";
  } catch (const EExceptionArretServeurNecessaire&) {
    ADD_FAILURE() << "le serveur n'a pas à s'arrêter : le fichier est revenu à sa fin";
  } catch (const EExceptionEcritureFichier& e) {
    // The disk stayed full: the refusal names it, with the room it lacks.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Disque plein : le dossier "))) << e.Message().toStdString();
  }
  EXPECT_EQ(ContenuFichier(NomFichier()), avant);
  EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
  EXPECT_TRUE(Hote->Notifiees.isEmpty());
  EXPECT_TRUE(Effets.isEmpty());
  EXPECT_EQ(EvenementsTransaction, (QStringList{"0:0", "0:2"}));
  EXPECT_FALSE(Hote->TransactionEnCours());
  EXPECT_EQ(Journaux->Evenements.size(), 2);
}

TEST_F(TransactionBase, UnChangementHorsTransactionEstJournaliseSeulEtArreteLeServeurSiIlEchoue) {
  Changer(QStringLiteral("seul"));
  EXPECT_EQ(Hote->Notifiees, QStringList{"seul"});
  EXPECT_EQ(Effets, QStringList{"seul"});
  EXPECT_EQ(Rejouees(), QStringList{"seul"});

  // Without a transaction the table has already changed: memory would be ahead of the journal.
  DefinirAppelsSystemeFichier(&AppelsPannesTrans);
  TPannesTrans::EcrituresAvantPanne = 0;
  TPannesTrans::Pannes = 2;
  try {
    Changer(QStringLiteral("perdu"));
    ADD_FAILURE() << "pas d'exception";
  } catch (const EExceptionArretServeurNecessaire& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Disque plein : le dossier "))) << e.Message().toStdString();
  }
}

TEST_F(TransactionBase, LesNiveauxImbriquesRemontentLeursCommandes) {
  const QByteArray avant = ContenuFichier(NomFichier());
  TRef<ITransactionBase> externe = Ouvrir();
  Changer(QStringLiteral("e"));
  TRef<ITransactionBase> interne;
  externe->CreerTransactionImbriquee(false, interne);
  EXPECT_EQ(interne->GetNiveau(), 1);
  EXPECT_EQ(interne->GetTransactionEnglobante(), externe.get());
  Changer(QStringLiteral("i"));
  interne->Valider();
  EXPECT_EQ(Supports<ITransactionNetBase>(externe.get())->Commandes().size(), 2u);
  EXPECT_EQ(ContenuFichier(NomFichier()), avant);
  EXPECT_TRUE(Effets.isEmpty());
  externe->Annuler();
  EXPECT_EQ(ContenuFichier(NomFichier()), avant);
  EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
  EXPECT_TRUE(Hote->Notifiees.isEmpty());
  EXPECT_TRUE(Effets.isEmpty());
  EXPECT_EQ(EvenementsTransaction, (QStringList{"0:0", "1:0", "1:1", "0:2"}));

  // An inner rollback drops only its own level.
  externe = Ouvrir();
  Changer(QStringLiteral("e"));
  externe->CreerTransactionImbriquee(false, interne);
  Changer(QStringLiteral("i"));
  interne->Annuler();
  externe->Valider();
  EXPECT_EQ(Base->Groupes->Noms(), QStringList{"e"});
  EXPECT_EQ(Hote->Notifiees, QStringList{"e"});
  EXPECT_EQ(Effets, QStringList{"e"});
  EXPECT_EQ(Rejouees(), QStringList{"e"});
}

TEST_F(TransactionBase, ValiderLExterneAvecLInterneOuvertAnnuleLesDeux) {
  for (bool valider : {true, false}) {
    SCOPED_TRACE(valider ? "Valider" : "Annuler");
    Base->Vider();
    const QByteArray avant = ContenuFichier(NomFichier());
    TRef<ITransactionBase> externe = Ouvrir();
    Changer(QStringLiteral("e"));
    TRef<ITransactionBase> interne;
    externe->CreerTransactionImbriquee(false, interne);
    Changer(QStringLiteral("i"));
    try {
      if (valider) externe->Valider();
      else externe->Annuler();
      ADD_FAILURE() << "pas d'exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("GestionOubliFinTransaction"));
    }
    EXPECT_FALSE(Hote->TransactionEnCours());
    EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
    EXPECT_EQ(ContenuFichier(NomFichier()), avant);
    EXPECT_THROW(interne->Valider(), std::logic_error);
  }
}

TEST_F(TransactionBase, UneSimulationImbriqueeEtLesOptionsSansCommandes) {
  TRef<ITransactionBase> externe = Ouvrir();
  TRef<ITransactionBase> interne;
  externe->CreerTransactionImbriquee(true, interne);
  TRef<ITransactionBase> dessous;
  interne->CreerTransactionImbriquee(false, dessous);
  EXPECT_TRUE(dessous->EstSimulation());
  EXPECT_FALSE(Hote->CommandesRequises());
  dessous->Annuler();
  interne->Annuler();
  EXPECT_TRUE(Hote->CommandesRequises());
  for (uint32_t option : {OptionNetBaseLectureEnCours, OptionNetBaseSansCommandes}) {
    Hote->Options = OptionNetBaseChargee | option;
    EXPECT_FALSE(Hote->CommandesRequises());
  }
  Hote->Options = 0;
  EXPECT_FALSE(Hote->CommandesRequises());
  externe->Annuler();
}

// ---------------------------------------------------------------------------------------------
// Base parameters

class ParametresBaseTrans : public TransactionBase {
 protected:
  void SetUp() override {
    TransactionBase::SetUp();
    Hote->ParamBase = Creer<TNetDonneeParametresBase>();
    Parametres = new TParametresEssai();
    Parametres->AfterConstruction();
    Hote->ParamBase->Dictionnaire().AjouterNetParametresBase(Creer<TNetParametresBase>(QStringLiteral("Réglages"), Hote, Parametres));
  }
  TParametresEssai* Parametres = nullptr;
};

TEST_F(ParametresBaseTrans, UneSauvegardeParNiveauEtLeRollbackRendLaValeurDOrigine) {
  Parametres->Valeur = 1;
  TRef<ITransactionBase> externe = Ouvrir();
  Parametres->Changer(2);
  Parametres->Changer(3);
  TRef<ITransactionBase> interne;
  externe->CreerTransactionImbriquee(false, interne);
  Parametres->Changer(4);
  auto* infos = dynamic_cast<TInfosRollbackParametresBase*>(interne->GetInfosSupplementaires(NomInfosTransParamBase));
  ASSERT_TRUE(infos);
  EXPECT_TRUE(infos->AUneSauvegarde(QStringLiteral("Réglages")));
  interne->Annuler();
  EXPECT_EQ(Parametres->Valeur, 3);
  Parametres->Changer(5);
  externe->Annuler();
  EXPECT_EQ(Parametres->Valeur, 1);
  EXPECT_TRUE(Hote->Notifiees.isEmpty());

  // Committed: one "MP" command journalled and notified.
  externe = Ouvrir();
  Parametres->Changer(9);
  externe->Valider();
  EXPECT_EQ(Parametres->Valeur, 9);
  EXPECT_EQ(Hote->Notifiees, QStringList{"MP"});
}

TEST_F(ParametresBaseTrans, UneSauvegardeImpossibleRefuseLeChangement) {
  // A change whose backup cannot be taken would leave a later rollback unable to restore the
  // object: the change is refused, with the reason, and nothing moves.
  Parametres->Valeur = 1;
  TRef<ITransactionBase> externe = Ouvrir();
  Parametres->Changer(2);
  TRef<ITransactionBase> interne;
  externe->CreerTransactionImbriquee(false, interne);
  Parametres->EcritureRefusee = true;
  try {
    Parametres->Changer(3);
    ADD_FAILURE() << "pas d'exception";
  } catch (EExceptionEcritureFichier& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Sauvegarde des paramètres de base Réglages impossible"));
    EXPECT_EQ(FormaterResultat(e.GetResultat().get()),
              QStringLiteral("Sauvegarde des paramètres de base Réglages impossible\r\n\r\nDétail :\r\n\r\nécriture refusée"));
  }
  EXPECT_EQ(Parametres->Valeur, 2);
  auto* infos = dynamic_cast<TInfosRollbackParametresBase*>(interne->GetInfosSupplementaires(NomInfosTransParamBase));
  ASSERT_TRUE(infos);
  EXPECT_FALSE(infos->AUneSauvegarde(QStringLiteral("Réglages")));
  interne->Annuler();
  EXPECT_EQ(Parametres->Valeur, 2);
  // The outer level's backup, taken before the refusal, still restores the value it held.
  externe->Annuler();
  EXPECT_EQ(Parametres->Valeur, 1);
  EXPECT_TRUE(Hote->Notifiees.isEmpty());

  // Outside a transaction nothing is backed up: the change goes through.
  Parametres->Changer(4);
  EXPECT_EQ(Parametres->Valeur, 4);
}

TEST_F(ParametresBaseTrans, LaCommandeMPSesOctetsEtSonApplication) {
  const auto& vecteurs = VecteursDe(QStringLiteral("vecteurs_transactions.py"));
  TRef<ICustomParametre> delai(Creer<TParametreInteger>(QStringLiteral("Délai"), true));
  static_cast<TParametreInteger*>(delai->GetObjet())->SetValeur(-42);
  TRef<ICustomParametre> libelle(Creer<TParametreString>(QStringLiteral("Libellé"), true));
  static_cast<TParametreString*>(libelle->GetObjet())->SetValeur(QStringLiteral("été"));
  TCommandeModificationPossedee mp(
      Creer<TCommandeModificationParametreBase>(Hote->ParamBase, std::vector{delai, libelle}, 3, QStringLiteral("Réglages")));
  {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    mp->SerialiserCommande(f.Formatter(), nullptr);
    EXPECT_EQ(f.Octets().toHex(), vecteurs.value(QStringLiteral("mp_deux")).toHex());
  }

  // Read back through the context: the "PARAMBASE" object receives the kind and the values.
  TRef<IContexteSerialisation> contexte(Creer<TContexteSerialisation>());
  contexte->SetObjet(NomNetDonneeParamBase, Hote->ParamBase);
  std::unique_ptr<TBinaryFormatter, void (*)(TBinaryFormatter*)> lecteur(
      LecteurSur<TBinaryFormatter>(vecteurs.value(QStringLiteral("mp_deux"))), [](TBinaryFormatter* f) { f->Liberer(); });
  lecteur->SetContexte(contexte.get());
  std::unique_ptr<TCommandeModificationParametreBase, TLibererOrdre> lue(Creer<TCommandeModificationParametreBase>());
  lue->DeserialiserCommande(lecteur->CommeFormatter(), nullptr);
  EXPECT_EQ(lue->NomParametres(), QStringLiteral("Réglages"));
  ASSERT_EQ(lue->ParametresModifies().Nombre(), 2);
  EXPECT_EQ(lue->ParametresModifies().GetInteger(QStringLiteral("Délai")), -42);
  EXPECT_EQ(lue->ParametresModifies().GetChaine(QStringLiteral("Libellé")), QStringLiteral("été"));
  // Applied only by a "PARAMBASE" of a base that is replaying its journal: without a base, or
  // outside a read, the command is refused.
  EXPECT_TRUE(Hote->ParamBase->AppliquerCommande(lue.get()));
  EXPECT_TRUE(Parametres->Genres.isEmpty());
  class TBaseEnLecture : public TObjetInterfacable, public IInfosNetBase {
    ORB_INTERFACES(TObjetInterfacable, IInfosNetBase)
   public:
    TBaseEnLecture() : TObjetInterfacable(false) {}
    TypeVersion GetVersionOrigine() override { return {}; }
    TypeVersion GetVersionCourante() override { return {}; }
    TypeVersion GetVersionProgramme() override { return {}; }
    uint32_t GetOptions() override { return Options; }
    int32_t GetNumeroBase() override { return 1; }
    bool LectureSansArticlesParDefaut() override { return false; }
    uint32_t Options = OptionNetBaseLectureEnCours;
  };
  TBaseEnLecture base;
  std::unique_ptr<TNetDonneeParametresBase, void (*)(TNetDonneeParametresBase*)> enLecture(
      Creer<TNetDonneeParametresBase>(static_cast<TObject*>(&base)), [](TNetDonneeParametresBase* d) { d->Liberer(); });
  enLecture->Dictionnaire().AjouterNetParametresBase(Creer<TNetParametresBase>(QStringLiteral("Réglages"), Hote, Parametres));
  base.Options = 0;
  EXPECT_TRUE(enLecture->AppliquerCommande(lue.get()));
  EXPECT_TRUE(Parametres->Genres.isEmpty());
  base.Options = OptionNetBaseLectureEnCours;
  EXPECT_FALSE(enLecture->AppliquerCommande(lue.get()));
  EXPECT_EQ(Parametres->Genres, QList<int32_t>{3});

  // A name the base does not hold changes nothing.
  TCommandeModificationPossedee inconnue(
      Creer<TCommandeModificationParametreBase>(Hote->ParamBase, std::vector<TRef<ICustomParametre>>{}, 1, QStringLiteral("Autres")));
  EXPECT_FALSE(enLecture->AppliquerCommande(inconnue.get()));
  EXPECT_EQ(Parametres->Genres, QList<int32_t>{3});

  // A negative count is refused.
  QByteArray faux = vecteurs.value(QStringLiteral("mp_vide"));
  faux.replace(faux.size() - 4, 4, QByteArray::fromHex("ffffffff"));
  std::unique_ptr<TBinaryFormatter, void (*)(TBinaryFormatter*)> lecteurFaux(
      LecteurSur<TBinaryFormatter>(faux), [](TBinaryFormatter* f) { f->Liberer(); });
  lecteurFaux->SetContexte(contexte.get());
  TCommandeModificationPossedee fausse(Creer<TCommandeModificationParametreBase>());
  EXPECT_THROW(fausse->DeserialiserCommande(lecteurFaux->CommeFormatter(), nullptr), EExceptionLectureFichier);
}

TEST_F(ParametresBaseTrans, LeNomLuSeCompareSansCasseEtUnDecalageEstSignale) {
  TNetParametresBase* net = Hote->ParamBase->Dictionnaire().GetParametre(QStringLiteral("Réglages"));
  ASSERT_TRUE(net);
  for (const char* nom : {"RÉGLAGES", "Autre"}) {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    f->WriteString(QString::fromUtf8(nom));
    f->WriteInteger(77);
    std::unique_ptr<TBinaryFormatter, void (*)(TBinaryFormatter*)> lecteur(
        LecteurSur<TBinaryFormatter>(f.Octets()), [](TBinaryFormatter* l) { l->Liberer(); });
    if (QString::fromUtf8(nom) == QStringLiteral("Autre")) {
      try {
        net->Lire(lecteur->CommeFormatter());
        ADD_FAILURE();
      } catch (const EExceptionLectureFichier& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nom de paramètres de base incorrect (décalage ?)"));
      }
    } else {
      net->Lire(lecteur->CommeFormatter());
      EXPECT_EQ(Parametres->Valeur, 77);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Crash trials: a child process commits changes in a loop and is killed at a random moment; the
// file read again holds every change whose commit was reported, in order, and at most the one
// change whose commit was under way when the child died.

TEST_F(TransactionBase, EssaisDePlantageParSIGKILL) {
  std::mt19937 alea(20261212);
  // ORB_ESSAIS_PLANTAGE gives more trials for a longer run (20 by default, kept short for CI).
  const int essais = qEnvironmentVariableIntValue("ORB_ESSAIS_PLANTAGE") > 0 ? qEnvironmentVariableIntValue("ORB_ESSAIS_PLANTAGE") : 20;
  for (int essai = 0; essai < essais; ++essai) {
    SCOPED_TRACE(essai);
    // A fresh file, closed before the child opens it.
    Base->Vider();
    TRef<IErreur> erreur;
    Hote->Fichier->Creer(GOF_LectureEcritureExclusive, erreur);
    ASSERT_FALSE(erreur);
    Hote->Fichier->Ecrire(nullptr, nullptr, erreur);
    ASSERT_FALSE(erreur);
    Hote->Fichier->Fermer();

    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      ::close(tube[0]);
      TRef<IErreur> e;
      Hote->Fichier->Ouvrir(GOF_LectureEcritureExclusive, false, e);
      if (e) ::_exit(2);
      for (int32_t i = 0; i < 100000; ++i) {
        TRef<ITransactionBase> t;
        Base->CreerTransaction(false, t);
        Changer(QStringLiteral("n%1").arg(i));
        t->Valider();
        if (::write(tube[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(tube[1]);
    // Wait for a first report, then let the child run a random while.
    int32_t premier = -1;
    ASSERT_EQ(::read(tube[0], &premier, sizeof premier), ssize_t(sizeof premier));
    ::usleep(std::uniform_int_distribution<int>(0, 30000)(alea));
    ::kill(enfant, SIGKILL);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    ASSERT_TRUE(WIFSIGNALED(statut));
    QStringList rapportees{QStringLiteral("n%1").arg(premier)};
    for (int32_t i = 0; ::read(tube[0], &i, sizeof i) == ssize_t(sizeof i);) rapportees << QStringLiteral("n%1").arg(i);
    ::close(tube[0]);

    Hote->Fichier->Ouvrir(GOF_LectureEcritureExclusive, false, erreur);
    ASSERT_FALSE(erreur);
    const QStringList rejouees = Rejouees();
    ASSERT_GE(rejouees.size(), rapportees.size());
    ASSERT_LE(rejouees.size(), rapportees.size() + 1);
    EXPECT_EQ(rejouees.mid(0, rapportees.size()), rapportees);
    for (int i = 0; i < rejouees.size(); ++i) ASSERT_EQ(rejouees[i], QStringLiteral("n%1").arg(i));
  }
}

namespace {

// The part of a network base that its data objects read: its options.
class TInfosBaseEssai : public TObjetInterfacable, public IInfosNetBase {
  ORB_INTERFACES(TObjetInterfacable, IInfosNetBase)
 public:
  TInfosBaseEssai() : TObjetInterfacable(false) {}
  TypeVersion GetVersionOrigine() override { return {}; }
  TypeVersion GetVersionCourante() override { return {}; }
  TypeVersion GetVersionProgramme() override { return {}; }
  uint32_t GetOptions() override { return Options; }
  int32_t GetNumeroBase() override { return 0; }
  bool LectureSansArticlesParDefaut() override { return false; }
  uint32_t Options = OptionNetBaseChargee;

 protected:
  ~TInfosBaseEssai() override = default;
};

}  // namespace

// "MP" commands change a base only while it replays its own journal; no kind of peer may send one.
TEST_F(ParametresBaseTrans, UneCommandeMPNEstAppliqueeQuALaRelectureDuJournal) {
  auto* infos = Creer<TInfosBaseEssai>();
  auto* donnee = Creer<TNetDonneeParametresBase>(static_cast<TObject*>(infos));
  donnee->Dictionnaire().AjouterNetParametresBase(Creer<TNetParametresBase>(QStringLiteral("Réglages"), Hote, Parametres));
  TRef<ICustomParametre> p(Creer<TParametreInteger>(QStringLiteral("Valeur"), true));
  static_cast<TParametreInteger*>(p->GetObjet())->SetValeur(8);
  std::unique_ptr<TCommandeModificationParametreBase, TLibererOrdre> mp(
      Creer<TCommandeModificationParametreBase>(donnee, std::vector{p}, 2, QStringLiteral("Réglages")));

  TRef<IResultat> refus = donnee->AppliquerCommande(mp.get());
  ASSERT_TRUE(refus);
  EXPECT_EQ(refus->GetMessage(), QStringLiteral("Commande de paramètres de base refusée hors relecture du journal"));
  EXPECT_EQ(Parametres->Valeur, 0);
  infos->Options |= OptionNetBaseLectureEnCours;
  EXPECT_FALSE(donnee->AppliquerCommande(mp.get()));
  EXPECT_EQ(Parametres->Valeur, 8);

  for (uint32_t genre = 1; genre; genre <<= 1)
    EXPECT_FALSE(TOrdresAutorises::EstAutorise(&TCommandeModificationParametreBase::DescripteurClasse, genre));
  mp.reset();
  donnee->Liberer();
  infos->Liberer();
}

// --- After the commit ------------------------------------------------------------------------------------

namespace {

// A network table over the groups; no command is asked of it (the journal switch is off).
class TNetGroupesEssai : public TNetXiTrans {
 public:
  using TNetXiTrans::TNetXiTrans;
  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    TypeFormatNetTable format = FormatTable();
    format.SerialisationChamps = 0;
    return CreerSerialisateurArticle(nullptr, 8, format);
  }
  TRef<IResultat> ValeurVersArticle(void*, int32_t, const TValeurParametre&) override { return nullptr; }
  TRef<IResultat> ArticleVersValeur(const void*, TValeurParametre&, uint32_t, bool) override { return nullptr; }

 protected:
  ~TNetGroupesEssai() override = default;
};

}  // namespace

TEST_F(TransactionBase, LesAnnoncesApresUnChangementAttendentLeCommit) {
  Hote->Journal = false;
  auto* table = CreerNetTable<TNetGroupesEssai>(Hote, std::initializer_list<uint8_t>{1, 0}, nullptr,
                                                QStringLiteral("Groupes"), Base->Groupes, Base.get());
  QStringList annonces;
  const int jeton = 0;
  ASSERT_TRUE(Base->Publisher().GestionAbonnementTable(
      true, Base->Groupes,
      TypeCallbackNotification(&jeton, [&](TPublisher*, const QStringList& AEvenement, void*) {
        annonces << AEvenement.join(u'/');
      })));
  struct Cas {
    const char* Nom;
    bool Simulation;
    bool Valider;
    QStringList Attendues;
  };
  for (const Cas& c : {Cas{"commit", false, true, {"AvantCreation", "ApresCreation/1"}},
                       Cas{"rollback", false, false, {"AvantCreation"}},
                       Cas{"simulation", true, true, {}}}) {
    annonces.clear();
    Base->Groupes->Vider();
    TRef<ITransactionBase> t = Ouvrir(c.Simulation);
    Base->Groupes->Ajouter(QStringLiteral("a"));
    // Only the announcement before the change goes out while the transaction is open.
    EXPECT_EQ(annonces.filter(QStringLiteral("Apres")), QStringList()) << c.Nom;
    if (c.Valider) t->Valider();
    else t->Annuler();
    EXPECT_EQ(annonces, c.Attendues) << c.Nom;
  }
  // With no transaction open the announcement goes out at once.
  annonces.clear();
  Base->Groupes->Ajouter(QStringLiteral("b"));
  EXPECT_EQ(annonces.size(), 2);
  Base->Publisher().GestionAbonnementTable(false, Base->Groupes, TypeCallbackNotification(&jeton, {}));
  table->Liberer();
}

TEST_F(TransactionBase, UneExceptionApresLeJournalNeFaitPasEchouerLeCommit) {
  Hote->Evenements.Event<TEvenementTransaction>().Add(&Journaux, [](ITransactionBase*, TypeEvenementTransaction e) {
    if (e == evtCommitTransaction) throw Exception(QStringLiteral("gestionnaire en panne"));
  });
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  Hote->AjouterEffetApresCommit([] { throw std::runtime_error("effet en panne"); });
  Changer(QStringLiteral("b"));
  EXPECT_NO_THROW(t->Valider());
  // The change is durable, the other effects ran, the peers were told, and each failure is journalled.
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b"}));
  EXPECT_EQ(Effets, (QStringList{"a", "b"}));
  EXPECT_EQ(Hote->Notifiees, (QStringList{"a", "b"}));
  EXPECT_EQ(Journaux->Evenements.filter(QStringLiteral("Exception après la validation d'une transaction")).size(), 2);
  Hote->Evenements.Event<TEvenementTransaction>().Remove(&Journaux);
}

TEST_F(TransactionBase, ChaqueGestionnaireDuCommitEstAppele) {
  // The first handler fails: the ones after it are still told of the commit, and each failure
  // is journalled on its own.
  int jetons[3];
  QStringList appels;
  for (int i = 0; i < 3; ++i)
    Hote->Evenements.Event<TEvenementTransaction>().Add(&jetons[i], [i, &appels](ITransactionBase*, TypeEvenementTransaction e) {
      if (e != evtCommitTransaction) return;
      appels << QString::number(i);
      if (i != 1) throw Exception(QStringLiteral("gestionnaire %1 en panne").arg(i));
    });
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  EXPECT_NO_THROW(t->Valider());
  EXPECT_EQ(appels, (QStringList{"0", "1", "2"}));
  EXPECT_EQ(Rejouees(), (QStringList{"a"}));
  EXPECT_EQ(Journaux->Evenements.filter(QStringLiteral("Exception après la validation d'une transaction")).size(), 2);
  for (int& jeton : jetons) Hote->Evenements.Event<TEvenementTransaction>().Remove(&jeton);
}

// A long operation's batch: its items reach the journal together, and a caller that comes between
// two items (a peer's call run by the event loop) commits the batch first and stays apart from it:
// its change is on the disk when it returns, and a later rollback of the batch never takes it.
TEST_F(TransactionBase, UnLotNAccueilleAucunAutreAppelant) {
  const qint64 debut = ContenuFichier(NomFichier()).size();
  int validations = 0;
  TLotTransactions lot(Base.get(), 1000, std::chrono::hours(1));
  lot.ApresValidation = [&] { ++validations; };
  lot.Element([&] { Changer(QStringLiteral("a")); });
  lot.Element([&] { Changer(QStringLiteral("b")); });
  // An item that raises rolls back alone.
  EXPECT_THROW(lot.Element([&] {
    Changer(QStringLiteral("refuse"));
    throw std::runtime_error("refus");
  }),
               std::runtime_error);
  EXPECT_EQ(ContenuFichier(NomFichier()).size(), debut);
  EXPECT_EQ(lot.ElementsEnAttente(), 3);

  TRef<ITransactionBase> autre = Ouvrir();
  EXPECT_EQ(autre->GetNiveau(), 0);
  EXPECT_EQ(validations, 1);
  EXPECT_FALSE(lot.Ouvert());
  EXPECT_EQ(lot.ElementsValides(), 3);
  Changer(QStringLiteral("pair"));
  autre->Valider();
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b", "pair"}));

  // The owner's next item opens a new batch, which the owner rolls back: the other caller's change stays.
  lot.Element([&] { Changer(QStringLiteral("c")); });
  EXPECT_TRUE(lot.Ouvert());
  lot.Annuler();
  EXPECT_EQ(Base->Groupes->Noms(), (QStringList{"a", "b", "pair"}));
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b", "pair"}));
  // The batch's bound: a full batch is committed before the next item.
  lot.SetMaxElements(2);
  lot.Element([&] { Changer(QStringLiteral("d")); });
  lot.Element([&] { Changer(QStringLiteral("e")); });
  lot.Element([&] { Changer(QStringLiteral("f")); });
  EXPECT_EQ(validations, 2);
  lot.Valider();
  EXPECT_EQ(validations, 3);
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b", "pair", "d", "e", "f"}));
  // An item inside an item is only nested in it; the batch is not committed from inside an item.
  lot.Element([&] {
    lot.Element([&] { Changer(QStringLiteral("g")); });
    EXPECT_THROW(lot.Valider(), std::logic_error);
  });
  EXPECT_EQ(lot.ElementsEnAttente(), 1);
  lot.Valider();
  EXPECT_EQ(Rejouees(), (QStringList{"a", "b", "pair", "d", "e", "f", "g"}));
}

// The batch's commit that another caller caused fails (the disk is full): the batch is rolled back,
// that caller is told (its change is not made), and so is the owner at its next item, once.
TEST_F(TransactionBase, UnLotQuiNePeutEtreEcritLeDitAuxDeuxAppelants) {
  const QByteArray avant = ContenuFichier(NomFichier());
  int validations = 0;
  QStringList temoin;
  TLotTransactions lot(Base.get(), 1000, std::chrono::hours(1));
  lot.AvantValidation = [&] { temoin << QStringLiteral("avant %1").arg(lot.ElementsEnAttente()); };
  lot.ApresValidation = [&] { ++validations; };
  lot.Element([&] { Changer(QStringLiteral("a")); });
  lot.Element([&] { Changer(QStringLiteral("b")); });
  DefinirAppelsSystemeFichier(&AppelsPannesTrans);
  TPannesTrans::EcrituresAvantPanne = 0;
  TPannesTrans::Pannes = 2;
  EXPECT_THROW(Ouvrir(), EExceptionEcritureFichier);
  EXPECT_FALSE(Hote->TransactionEnCours());
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_EQ(ContenuFichier(NomFichier()), avant);
  EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
  EXPECT_EQ(temoin, QStringList{"avant 2"});
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(lot.ElementsValides(), 0);
  EXPECT_THROW(lot.Element([&] { Changer(QStringLiteral("c")); }), EExceptionEcritureFichier);
  EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
  // Told once: the run may go on, or end, on a base that writes again.
  lot.Element([&] { Changer(QStringLiteral("d")); });
  lot.Valider();
  EXPECT_EQ(Rejouees(), QStringList{"d"});
}

// Syncs that fail, the append's and the cut back's: the file's state on the disk is unknown. The
// program's stop is asked once, with the reason, and the base refuses every later commit.
TEST_F(TransactionBase, UnEtatDuDisqueInconnuArreteLeServeurEtRefuseLesCommitsSuivants) {
  struct TSyncEnPanne {
    static int Synchroniser(int) {
      errno = EIO;
      return -1;
    }
  };
  static const TAppelsSystemeFichier appels{&TPannesTrans::Ecrire, &TSyncEnPanne::Synchroniser, &TPannesTrans::Renommer};
  QStringList arrets;
  DefinirArretStockage([&](const QString& ARaison) { arrets << ARaison; });
  DefinirAppelsSystemeFichier(&appels);
  TRef<ITransactionBase> t = Ouvrir();
  Changer(QStringLiteral("a"));
  EXPECT_THROW(t->Valider(), EExceptionArretServeurNecessaire);
  DefinirAppelsSystemeFichier(nullptr);
  ASSERT_EQ(arrets.size(), 1);
  EXPECT_FALSE(arrets[0].isEmpty());
  EXPECT_EQ(Hote->RaisonArretStockage(), arrets[0]);
  // The disk answers again: nothing more is committed all the same.
  const QByteArray apres = ContenuFichier(NomFichier());
  t = Ouvrir();
  Changer(QStringLiteral("b"));
  try {
    t->Valider();
    ADD_FAILURE() << "commit accepté après l'arrêt";
  } catch (const EExceptionArretServeurNecessaire& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("le serveur s'arrête"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(Base->Groupes->Noms().isEmpty());
  EXPECT_EQ(ContenuFichier(NomFichier()), apres);
  EXPECT_EQ(arrets.size(), 1);
  DefinirArretStockage(nullptr);
}
