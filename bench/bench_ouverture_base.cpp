// Opening a network base of 100,000 articles beside its floor, in the same run and on the same
// file: a transactional network base whose one network table holds records shaped like the users
// of the user base (a Cardinal ident, a Cardinal kind, three strings, a Boolean), written once
// through the base itself. The measured opening reads the file, checks its headers and rebuilds the
// in-memory table; the floor reads the same file's bytes and decodes the same records into plain
// structs with a decoder written for this one layout (no checks beyond the bounds). The counter
// "octets_fiches" is the size of the decoded records (structs plus their UTF-16 strings), the
// yardstick for the memory that the opened base keeps ("octets_alloues_nets": bytes allocated and
// not released by the opening, and "octets_pic", the peak above the start, both counted by the
// allocator of compteur_allocations.h). The opening also runs the floor in each of its iterations
// and gives "ratio", its time over the floor's.

#include "base_xi.h"
#include "fichier_base.h"
#include "instanciateur_base.h"
#include "meta_info.h"
#include "net_base.h"
#include "net_base_trans.h"
#include "net_database_formatter.h"
#include "net_xi.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <malloc.h>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeindex>
#include <vector>

#include "compteur_allocations.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The base: one table of user-like records.

struct Fiche {
  uint32_t Ident = 0;
  uint32_t Genre = 0;
  QString Nom;
  QString Prenom;
  QString Email;
  bool Actif = false;
};
const TypeChampInfo ChampsFiche[] = {
    {"Ident", 0, offsetof(Fiche, Ident), &TypeInfoCardinal},
    {"Genre", 4, offsetof(Fiche, Genre), &TypeInfoCardinal},
    {"Nom", 8, offsetof(Fiche, Nom), &TypeInfoUnicodeString},
    {"Prenom", 12, offsetof(Fiche, Prenom), &TypeInfoUnicodeString},
    {"Email", 16, offsetof(Fiche, Email), &TypeInfoUnicodeString},
    {"Actif", 20, offsetof(Fiche, Actif), &TypeInfoBoolean},
};
const TypeInfoType TypeFiche{.Genre = TTypeKind::tkRecord, .Nom = "Fiche", .Taille = 24,
                             .TailleMemoire = sizeof(Fiche), .Champs = ChampsFiche, .NombreChamps = 6};

constexpr int32_t KNombre = 100000;

class TXiFiches : public TXiClientServeur<Fiche> {
 public:
  TXiFiches() : TXiClientServeur<Fiche>(&TypeFiche) {}
  QString NomClasse() const override { return QStringLiteral("TXiFiches"); }
};

class TBaseXiBanc : public TBaseXi {
 public:
  void CreerTables() override { Fiches = AjouterTable(std::make_unique<TXiFiches>()); }
  TXiFiches* Fiches = nullptr;
};

// The network form goes field by field (the default table format: canary, serialiser by fields).
class TNetFiches : public TNetXiTrans {
  ORB_CLASSE(TNetFiches)
 public:
  using TNetXiTrans::TNetXiTrans;
  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    return CreerSerialisateurArticle(&TypeFiche, 24, FormatTable());
  }
  TRef<IResultat> ValeurVersArticle(void* ADonnees, int32_t, const TValeurParametre& AValeur) override {
    if (AValeur.Elements.size() != 6) return TRef<IResultat>(CreerErreur(QStringLiteral("champs")));
    auto* f = static_cast<Fiche*>(ADonnees);
    const auto& e = AValeur.Elements;
    if (e[0].Octets.size() != 4 || e[1].Octets.size() != 4 || e[5].Octets.size() != 1)
      return TRef<IResultat>(CreerErreur(QStringLiteral("taille")));
    f->Ident = qFromLittleEndian<uint32_t>(e[0].Octets.constData());
    f->Genre = qFromLittleEndian<uint32_t>(e[1].Octets.constData());
    f->Nom = e[2].Chaine;
    f->Prenom = e[3].Chaine;
    f->Email = e[4].Chaine;
    f->Actif = e[5].Octets.at(0) != 0;
    return nullptr;
  }
  TRef<IResultat> ArticleVersValeur(const void* ADonnees, TValeurParametre& AValeur, uint32_t, bool) override {
    const auto* f = static_cast<const Fiche*>(ADonnees);
    AValeur.Elements.resize(6);
    QByteArray octets(4, '\0');
    qToLittleEndian(f->Ident, octets.data());
    AValeur.Elements[0].Octets = octets;
    qToLittleEndian(f->Genre, octets.data());
    AValeur.Elements[1].Octets = octets;
    AValeur.Elements[2].Chaine = f->Nom;
    AValeur.Elements[3].Chaine = f->Prenom;
    AValeur.Elements[4].Chaine = f->Email;
    AValeur.Elements[5].Octets = QByteArray(1, f->Actif ? '\1' : '\0');
    return nullptr;
  }

 protected:
  ~TNetFiches() override = default;
};
ORB_DEFINIR_CLASSE(TNetFiches, TNetXiTrans, nullptr)

class TClasseFormatterBanc : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterOuvertureBanc"; }
  uint16_t Signature() const override { return 346; }
  uint8_t GenreFichier() const override { return 7; }
};
const TClasseFormatterBanc ClasseFormatterBanc;

class TListeFormattersBanc : public TListeNetFormatterClass {
 protected:
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterBanc;
    FClasses = {&ClasseFormatterBanc};
  }
};

class TInstanciateurBanc : public TCustomInstanciateurBase {
 public:
  TInstanciateurBanc() : TCustomInstanciateurBase(false) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t) override { return {}; }
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override {
    return Creer<TFichierNetBase>(ANetBase, &ClasseTBinaryFormatter, QStringLiteral(".banc"));
  }
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override {
    return TRef<IListeNetFormatterClass>(Creer<TListeFormattersBanc>());
  }
};

TMulticastEventsManager& GestionnaireApplication() {
  static TMulticastEventsManager* gestionnaire = new TMulticastEventsManager();
  return *gestionnaire;
}

class TNetBaseBanc : public TNetBaseTrans {
 public:
  TNetBaseBanc(IPersonnalisationNetBase* AInstanciateur, TBaseXi* ABaseXi)
      : TNetBaseTrans(0, &GestionnaireApplication(), AInstanciateur, 0, ABaseXi) {}
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = Version(); }
  static TypeVersion Version() { return TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS")); }
  void DeclarerNetDonneesSpecifiques() override {
    CreerNetTable(
        [](TNetBase* ABase, TXiClientServeur_* ATable) -> TCustomNetDonnee* {
          return ::CreerNetTable<TNetFiches>(ABase, std::initializer_list<uint8_t>{1, 0}, nullptr, QStringLiteral("Fiches"),
                                             ATable, ABase->GetBaseXi());
        },
        std::type_index(typeid(TXiFiches)), TypeVersion(), QStringLiteral("Fiches"));
  }
  int32_t ControlerVersion(IListeNetFormatterClass* AListe, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                           uint8_t AGenre, const TypeVersion& AVersion, TypeClasseNetFormatter AClasse) override {
    const int32_t decision = TNetBase::ControlerVersion(AListe, AResultatInfos, AErreur, AGenre, AVersion, AClasse);
    return (decision == 0 && AResultatInfos == 1) ? 1 : decision;
  }

 protected:
  ~TNetBaseBanc() override = default;
};

Fiche FicheNumero(int32_t i) {
  Fiche f;
  f.Genre = uint32_t(i % 5);
  f.Nom = QStringLiteral("Nom%1").arg(i);
  f.Prenom = QStringLiteral("Prénom %1").arg(i % 977);
  f.Email = QStringLiteral("utilisateur.%1@exemple.fr").arg(i);
  f.Actif = (i % 3) != 0;
  return f;
}

QString DossierARetirer;

// The file, written once per program run through the base itself.
struct FichierBanc {
  QTemporaryDir Dossier;
  QString Nom;
  TRef<IPersonnalisationNetBase> Instanciateur;
  bool Pret = false;
  FichierBanc() {
    // The object is kept to the end of the run and never destroyed: its folder goes at exit.
    DossierARetirer = Dossier.path();
    std::atexit([] { QDir(DossierARetirer).removeRecursively(); });
    DeclarerMetaInfoClasse<TNetFiches>();
    Instanciateur = TRef<IPersonnalisationNetBase>(Creer<TInstanciateurBanc>());
    Nom = Dossier.filePath(QStringLiteral("fiches.banc"));
    auto baseXi = CreerBaseXi<TBaseXiBanc>();
    auto* base = Creer<TNetBaseBanc>(Instanciateur.get(), baseXi.get());
    TRef<IErreur> erreur;
    base->Creer(Nom, {GOF_LectureEcritureExclusive}, erreur, nullptr, [&](TNetBase*) {
      for (int32_t i = 0; i < KNombre; ++i) baseXi->Fiches->Creer(FicheNumero(i));
    });
    Pret = !erreur && baseXi->Fiches->NombreArticles() == KNombre;
    base->Fermer();
    base->Liberer();
  }
};

FichierBanc& LeFichier() {
  static FichierBanc* fichier = new FichierBanc();  // kept to the end of the run
  return *fichier;
}

// ---------------------------------------------------------------------------------------------
// The floor's decoder: the base file's layout for this one table, read with bounds checks only.

struct Lecteur {
  const char* Debut;
  const char* Fin;
  const char* P;
  bool Ok = true;
  bool Reste(int64_t n) {
    if (!Ok || n < 0 || Fin - P < n) Ok = false;
    return Ok;
  }
  uint32_t U32() {
    if (!Reste(4)) return 0;
    const uint32_t v = qFromLittleEndian<uint32_t>(P);
    P += 4;
    return v;
  }
  uint8_t U8() {
    if (!Reste(1)) return 0;
    return uint8_t(*P++);
  }
  QString Chaine() {
    const int32_t n = int32_t(U32());
    if (n <= 0 || !Reste(n)) return QString();
    const QString s = QString::fromUtf8(P, n);
    P += n;
    return s;
  }
  QByteArray Ascii() {
    const int32_t n = int32_t(U32());
    if (n <= 0 || !Reste(n)) return QByteArray();
    const QByteArray s(P, n);
    P += n;
    return s;
  }
};

// Answers the records of the data section "Fiches" (empty on a layout it does not know).
std::vector<Fiche> DecoderFichier(const QByteArray& AOctets) {
  std::vector<Fiche> fiches;
  Lecteur l{AOctets.constData(), AOctets.constData() + AOctets.size(), AOctets.constData()};
  if (!l.Reste(276 + 44)) return fiches;
  l.P += 276 + 44;
  if (l.Ascii() != "PARAM") return fiches;
  const uint32_t tailleParametres = l.U32();
  if (!l.Reste(tailleParametres)) return fiches;
  l.P += tailleParametres;
  while (l.Ok && l.P < l.Fin) {
    const QByteArray genre = l.Ascii();
    if (genre != "DATA") return fiches;
    const QByteArray nom = l.Ascii();
    l.Ascii();  // the class of the network table
    const uint32_t taille = l.U32();
    if (!l.Reste(taille)) return fiches;
    if (nom != "Fiches") {
      l.P += taille;
      continue;
    }
    l.U32();  // the ident counter
    const uint32_t nombre = l.U32();
    if (!l.Reste(int64_t(nombre) * 4)) return fiches;
    fiches.reserve(nombre);
    for (uint32_t i = 0; i < nombre && l.Ok; ++i) {
      if (l.U32() != 0x69547241u) {  // "ArTi", the marker before each article
        fiches.clear();
        return fiches;
      }
      Fiche f;
      f.Ident = l.U32();
      f.Genre = l.U32();
      f.Nom = l.Chaine();
      f.Prenom = l.Chaine();
      f.Email = l.Chaine();
      f.Actif = l.U8() != 0;
      fiches.push_back(std::move(f));
    }
    if (!l.Ok) fiches.clear();
    return fiches;
  }
  return fiches;
}

int64_t OctetsFiches(const std::vector<Fiche>& AFiches) {
  int64_t octets = int64_t(AFiches.size() * sizeof(Fiche));
  for (const Fiche& f : AFiches) octets += 2 * (f.Nom.size() + f.Prenom.size() + f.Email.size());
  return octets;
}

using THorlogeBanc = std::chrono::steady_clock;

// The floor once: the file's bytes read and decoded (empty when either fails).
std::vector<Fiche> PlancherUneFois(const QString& ANom) {
  QFile f(ANom);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray octets = f.readAll();
  return DecoderFichier(octets);
}

void OuvertureBase_100000(benchmark::State& AEtat) {
  FichierBanc& fichier = LeFichier();
  if (!fichier.Pret) {
    AEtat.SkipWithError("fichier de base");
    return;
  }
  int64_t alloues = 0;
  int64_t pic = 0;
  THorlogeBanc::duration ouverture{}, plancher{};
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto baseXi = CreerBaseXi<TBaseXiBanc>();
    auto* base = Creer<TNetBaseBanc>(fichier.Instanciateur.get(), baseXi.get());
    const int64_t avant = OctetsVivants.load();
    OctetsPic.store(avant);
    AEtat.ResumeTiming();
    const auto debut = THorlogeBanc::now();
    TRef<IErreur> erreur;
    base->Ouvrir(fichier.Nom, {GOF_LectureSeule}, erreur);
    ouverture += THorlogeBanc::now() - debut;
    AEtat.PauseTiming();
    alloues = OctetsVivants.load() - avant;
    pic = OctetsPic.load() - avant;
    const bool ouverte = !erreur && baseXi->Fiches->NombreArticles() == KNombre;
    base->Fermer();
    base->Liberer();
    baseXi.reset();
    // The floor of this very iteration, outside the timing of the opening.
    const auto debutPlancher = THorlogeBanc::now();
    const std::vector<Fiche> fiches = PlancherUneFois(fichier.Nom);
    plancher += THorlogeBanc::now() - debutPlancher;
    benchmark::DoNotOptimize(fiches.data());
    AEtat.ResumeTiming();
    if (!ouverte || int32_t(fiches.size()) != KNombre) {
      AEtat.SkipWithError(ouverte ? "décodage" : "ouverture");
      break;
    }
  }
  AEtat.counters["octets_alloues_nets"] = double(alloues);
  AEtat.counters["octets_pic"] = double(pic);
  // The opening's time over its floor's, both measured in the same iterations.
  if (plancher.count() > 0) AEtat.counters["ratio"] = double(ouverture.count()) / double(plancher.count());
}

void Plancher_LectureEtDecodage_100000(benchmark::State& AEtat) {
  FichierBanc& fichier = LeFichier();
  if (!fichier.Pret) {
    AEtat.SkipWithError("fichier de base");
    return;
  }
  int64_t octetsFiches = 0;
  int64_t alloues = 0;
  int64_t pic = 0;
  for (auto _ : AEtat) {
    const int64_t avant = OctetsVivants.load();
    OctetsPic.store(avant);
    std::vector<Fiche> fiches = PlancherUneFois(fichier.Nom);
    AEtat.PauseTiming();
    alloues = OctetsVivants.load() - avant;
    pic = OctetsPic.load() - avant;
    octetsFiches = OctetsFiches(fiches);
    const bool decode =
        int32_t(fiches.size()) == KNombre && fiches[17].Email == QStringLiteral("utilisateur.17@exemple.fr");
    AEtat.ResumeTiming();
    benchmark::DoNotOptimize(fiches.data());
    if (!decode) {
      AEtat.SkipWithError("décodage");
      break;
    }
  }
  AEtat.counters["octets_fiches"] = double(octetsFiches);
  AEtat.counters["octets_alloues_nets"] = double(alloues);
  AEtat.counters["octets_pic"] = double(pic);
}

}  // namespace

BENCHMARK(OuvertureBase_100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Plancher_LectureEtDecodage_100000)->Unit(benchmark::kMillisecond);
