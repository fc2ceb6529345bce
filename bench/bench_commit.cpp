// The cost of a durable commit: one change committed in a base transaction (its command encoded,
// appended as a command section at the end of the base file and synced with fdatasync before the
// table commits) beside its floor, a bare write of the same bytes at the end of a file followed by
// fdatasync, in the same run and the same folder. The difference is what the transaction, the
// encoding and the cut-back bookkeeping add to the disk's own sync time.

#include "base_xi.h"
#include "commandes.h"
#include "fichier_base.h"
#include "meta_info.h"
#include "net_database_formatter.h"
#include "transaction_base.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The record held by the bench's one table. ChampsGroupe and TypeGroupe describe its layout by
// hand, so a field added or reordered here must be mirrored there.
struct Groupe {
  uint32_t ident = 0;
  QString Nom;
};
// Each field has two positions. The first (0, 4) lies within the 8-byte Taille that TypeGroupe
// declares. The second is the offsetof within the C++ struct, whose full size TypeGroupe gives
// apart as TailleMemoire.
const TypeChampInfo ChampsGroupe[] = {
    {"ident", 0, offsetof(Groupe, ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(Groupe, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeGroupe{.Genre = TTypeKind::tkRecord, .Nom = "Groupe", .Taille = 8,
                              .TailleMemoire = sizeof(Groupe), .Champs = ChampsGroupe, .NombreChamps = 2};

// A table of Groupe records, bound to TypeGroupe through the base-class constructor.
class TXiGroupesBanc : public TXiClientServeur<Groupe> {
 public:
  TXiGroupesBanc() : TXiClientServeur<Groupe>(&TypeGroupe) {}
  QString NomClasse() const override { return QStringLiteral("TXiGroupesBanc"); }
};

class TBaseBanc : public TBaseXi {
 public:
  // The table's pointer is kept in Groupes. It stays null until CreerTables runs, and the commit
  // benchmark creates records through it.
  void CreerTables() override { Groupes = AjouterTable(std::make_unique<TXiGroupesBanc>()); }
  TXiGroupesBanc* Groupes = nullptr;
};

// A data item whose serialisation writes and reads nothing. It only needs a name ("Groupes") and a
// place in the file, so that each command can be built on it.
class TDonneeBanc : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeBanc)
 public:
  explicit TDonneeBanc(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  void Serialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
};
ORB_DEFINIR_CLASSE(TDonneeBanc, TCustomNetDonnee, &ConstruireObjet<TDonneeBanc>)

class TCommandeBanc : public TCommandeModification {
  ORB_CLASSE(TCommandeBanc)
 public:
  explicit TCommandeBanc(bool ALibererAZero = false) : TCommandeModification(ALibererAZero) {}
  TCommandeBanc(TCustomNetDonnee* ADonnee, const QString& ANom) : TCommandeModification(ADonnee), Nom(ANom) {}
  // Every instance returns the meta info found under one fixed GUID and the alias "MB", so all
  // commands of this class share it.
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{0C9D2E61-5A7B-4C3D-8E1F-2A3B4C5D6E7F}"), QStringLiteral("MB"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
  // The base class's part is written first, then Nom. The command's encoded size therefore grows
  // with the name's length.
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TCommandeModification::SerialiserCommande(AFormateur, AFormat);
    AFormateur->WriteString(Nom);
  }
  QString Nom;
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TCommandeBanc, TCommandeModification)

class TClasseFormatterBanc : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterBanc"; }
  uint16_t Signature() const override { return 345; }
  uint8_t GenreFichier() const override { return 7; }
};
const TClasseFormatterBanc ClasseFormatterBanc;

class TListeFormattersBanc : public TListeNetFormatterClass {
 protected:
  // ClasseFormatterBanc becomes both the default and the only entry. THoteBanc hands this list out
  // through GetListeNetFormatterClass.
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterBanc;
    FClasses = {&ClasseFormatterBanc};
  }
};

// The host that the base and its file query. Most of its methods return fixed values or do
// nothing. Base, Fichier and Donnee start null and are set by the benchmark after creation.
class THoteBanc : public TObjetInterfacable, public INetBaseFichier, public TTransactionsNetBase {
  ORB_INTERFACES(TObjetInterfacable, INetBaseFormatter, INetBaseFichier, IBaseTrans, INetBaseTrans,
                 IGestionNetModifParametreBase, INetBaseCommandes)
 public:
  THoteBanc() : TObjetInterfacable(false), FListe(Creer<TListeFormattersBanc>()) {}
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = Version; }
  void SetVersion(const TypeVersion&, bool) override {}
  int32_t NombreNetDonnees() override { return 1; }
  QString GetNomEnteteBase() override { return QStringLiteral("{00000000-0000-0000-0000-000000000003}"); }
  void SetIdentifiantBase(const QString&) override {}
  uint32_t GetOptions() override { return OptionNetBaseChargee; }
  void ViderDonnees() override {}
  // Returns null while Donnee is unset, or when the name asked for differs.
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override {
    return Donnee && Donnee->GetNom() == ANom ? Donnee : nullptr;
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

  TBaseXi* BaseXiTransactions() override { return Base; }
  IFichierNetBase* FichierTransactions() override { return Fichier; }
  TMulticastEventsManager* GestionnaireEvenementsTransactions() override { return &Evenements; }
  uint32_t OptionsTransactions() override { return OptionNetBaseChargee; }
  bool JournalCommandesActif() override { return true; }

  TBaseBanc* Base = nullptr;
  TFichierNetBase* Fichier = nullptr;
  TDonneeBanc* Donnee = nullptr;
  TMulticastEventsManager Evenements;
  TypeVersion Version = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));

 protected:
  // With a protected destructor the host can't be deleted from outside; the benchmark ends it with
  // Liberer.
  ~THoteBanc() override = default;

 private:
  TRef<IListeNetFormatterClass> FListe;
};

void Commit_UnChangementDurable(benchmark::State& AEtat) {
  DeclarerMetaInfoClasse<TDonneeBanc>();
  DeclarerMetaInfoClasse<TCommandeBanc>();
  // Declared first, so it is destroyed last: the file is removed only after every object above has
  // been released.
  QTemporaryDir dossier;
  auto base = CreerBaseXi<TBaseBanc>();
  auto* hote = Creer<THoteBanc>();
  hote->Base = base.get();
  // Links the base to the host for its transactions. This is undone before the host is released.
  base->SetBaseTrans(hote);
  hote->Donnee = Creer<TDonneeBanc>();
  hote->Donnee->SetNom(QStringLiteral("Groupes"));
  hote->Fichier = Creer<TFichierNetBase>(hote, &ClasseTBinaryFormatter, QStringLiteral(".banc"));
  hote->Fichier->AjouterNetDonnee(hote->Donnee);
  TRef<IErreur> erreur;
  // One error reference passes through all three calls and is tested once. SkipWithError before
  // the loop means the loop runs no iteration.
  hote->Fichier->SetNomFichier(dossier.filePath(QStringLiteral("base.banc")), false, erreur);
  hote->Fichier->Creer(GOF_LectureEcritureExclusive, erreur);
  hote->Fichier->Ecrire(nullptr, nullptr, erreur);
  if (erreur) AEtat.SkipWithError("fichier de base");
  const QString nom = QStringLiteral("groupe de banc");
  int64_t octets = 0;
  for (auto _ : AEtat) {
    // The file's growth over one commit. Only the last iteration's value survives into
    // octets_par_commit, which gives the floor its argument of 46.
    const int64_t avant = hote->Fichier->Taille();
    TRef<ITransactionBase> t;
    // Both the new record and its command come between CreerTransaction and Valider, so a single
    // Valider commits both. Each iteration adds one more record, so the table grows over the run.
    base->CreerTransaction(false, t);
    base->Groupes->Creer(Groupe{0, nom});
    hote->AjouterCommande(TCommandeModificationPossedee(Creer<TCommandeBanc>(hote->Donnee, nom)), 0);
    t->Valider();
    octets = hote->Fichier->Taille() - avant;
  }
  AEtat.counters["octets_par_commit"] = double(octets);
  // Teardown runs in reverse order of linking: the base is unlinked from the host, then the file,
  // the data item and the host are released. The base itself goes at the end of the scope.
  base->SetBaseTrans(nullptr);
  hote->Fichier->Liberer();
  hote->Donnee->Liberer();
  hote->Liberer();
}

// The floor: the same number of bytes as one commit appends (46: the section of this command, as
// octets_par_commit shows) written at the end of a file and synced.
void Plancher_EcritureEtFdatasync(benchmark::State& AEtat) {
  QTemporaryDir dossier;
  const QByteArray chemin = QFile::encodeName(dossier.filePath(QStringLiteral("plancher")));
  // O_TRUNC starts the file empty on each run.
  const int d = ::open(chemin.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (d < 0) {
    AEtat.SkipWithError("open");
    return;
  }
  const QByteArray section(int(AEtat.range(0)), 'x');
  off_t fin = 0;
  for (auto _ : AEtat) {
    // Each write lands at the current end, which then moves forward, so the file grows as the base
    // file does. A short write or a failed sync stops the loop.
    if (::pwrite(d, section.constData(), size_t(section.size()), fin) != section.size() || ::fdatasync(d) != 0) {
      AEtat.SkipWithError("écriture");
      break;
    }
    fin += section.size();
  }
  ::close(d);
}

}  // namespace

BENCHMARK(Commit_UnChangementDurable)->Unit(benchmark::kMicrosecond);
BENCHMARK(Plancher_EcritureEtFdatasync)->Arg(46)->Unit(benchmark::kMicrosecond);
