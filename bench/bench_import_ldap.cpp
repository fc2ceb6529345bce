// The directory source at the size of a large school: a slapd on loopback holding 10,000 people
// behind a size limit of 500 (a directory set up for paging: the limit holds for plain searches,
// paged ones pass it), started by the benchmark from a generated LDIF (the test server of the
// import tests).
//
// - LectureAnnuaire_10000: the 10,000 entries read through the import run (directory source, paged
//   search, correspondence, one text field per attribute), beside ldapsearch reading the same
//   entries with the same attributes and filter in pages of 500 (-E pr=500), timed in the same
//   iterations: "ratio" is ours over ldapsearch's, "pages" the pages our search took.
// - ImportAnnuaire/N: the first N entries imported as users into a fresh user base (every user a
//   committed transaction, synced), beside ldapsearch reading N entries in pages: "ratio" says what
//   the user base adds. /1000 is the quick one (already past the server's limit); /10000 takes
//   tens of minutes while the base rewrites its whole file at each commit.
// - Apercu_10: the preview's 10 entries out of the 10,000: "part" is its time over the whole
//   read's (measured in the same iterations), "entrees" the records it delivered; the preview asks
//   the server for no more than it shows, so it must not read the whole directory.

#include "../import/tests/slapd_essai.h"
#include "articles_initiaux.h"
#include "base_utilisateurs_banc.h"
#include "import_utilisateurs.h"
#include "source_ldap.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int32_t KEntreesAnnuaire = 10000;
using THorlogeAnnuaire = std::chrono::steady_clock;
const QStringList AttributsAnnuaireBanc{"uid", "sn", "givenName", "mail"};

// The server, started once for the program; null (the benchmark skipped) when it could not start.
SlapdEssai* ServeurAnnuaireBanc(benchmark::State& AEtat) {
  static std::unique_ptr<SlapdEssai> serveur;
  static QString erreur;
  static QTemporaryDir dossier;
  if (!serveur && erreur.isEmpty()) {
    QByteArray ldif =
        "dn: dc=example,dc=test\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n"
        "dn: ou=people,dc=example,dc=test\nobjectClass: organizationalUnit\nou: people\n\n";
    for (int32_t i = 0; i < KEntreesAnnuaire; ++i) {
      const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
      ldif += QStringLiteral("dn: uid=u%1,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: u%1\ncn: Prénom%1 Nom%1\n"
                             "sn: Nom%1\ngivenName: Prénom%1\nmail: u%1@example.test\n\n")
                  .arg(n)
                  .toUtf8();
    }
    QFile f(dossier.filePath(QStringLiteral("annuaire.ldif")));
    if (!f.open(QIODevice::WriteOnly) || f.write(ldif) != ldif.size()) {
      erreur = QStringLiteral("LDIF");
    } else {
      f.close();
      serveur = std::make_unique<SlapdEssai>();
      TypeOptionsSlapdEssai options;
      options.Limites = QStringLiteral("size.soft=500 size.prtotal=unlimited");
      options.Ldif = f.fileName();
      if (!serveur->Demarrer(options, erreur)) serveur.reset();
    }
  }
  if (!serveur) AEtat.SkipWithError(qPrintable(QStringLiteral("slapd : ") + erreur));
  return serveur.get();
}

// An import that only counts the records it is given, one text field per attribute.
class ImportLectureAnnuaireBanc : public TImport {
 public:
  int32_t Lus = 0;
  void InitialiserImport(TCorrespondanceImport&) override { Lus = 0; }
  bool ValiderTuple(int32_t, TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    ++Lus;
    return true;
  }
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}

 protected:
  friend class TImportExport;
  ImportLectureAnnuaireBanc() = default;
  void DeclarerChamps() override {
    for (const QString& nom : AttributsAnnuaireBanc) AjouterChamp(std::make_unique<TChampImportString>(nom, false));
  }
};

std::unique_ptr<TSourceImportLDAP> SourceAnnuaireBanc(SlapdEssai& AServeur, int32_t ALimite) {
  auto source = std::make_unique<TSourceImportLDAP>(QString(), QString(), AServeur.URLFenetre(), BaseLDAPEssai,
                                                    QStringLiteral("(&(objectclass=*)(uid=*))"));
  source->SetConnexionAnonyme(true);
  source->InitialiserListeChamps({QStringLiteral("inetOrgPerson")});
  source->SetListeChamps(AttributsAnnuaireBanc);
  source->SetNombreLignes(ALimite);
  return source;
}

// Runs the import over the source; answers the records accepted.
int32_t LireAnnuaire(TSourceImportLDAP& ASource, TImport& AImport) {
  std::unique_ptr<TCorrespondanceImport> corresp;
  ASource.InitialiserCorrespondance(corresp);
  for (const QString& nom : AttributsAnnuaireBanc) corresp->Associer(nom, AImport.ChercherChampParNomRef(nom));
  return AImport.LancerImport(ASource, *corresp, TypeHandlerImportExport());
}

// ldapsearch reading the same entries and attributes, in pages of 500 (the server's limit holds
// for a plain search); answers the entries it wrote.
int32_t LdapsearchAnnuaire(const SlapdEssai& AServeur, int32_t ALimite = 0) {
  QProcess ldapsearch;
  QStringList arguments{"-x", "-LLL", "-H", AServeur.URL(), "-b", BaseLDAPEssai, "-E", "pr=500/noprompt"};
  if (ALimite > 0) arguments << QStringLiteral("-z") << QString::number(ALimite);
  arguments << QStringLiteral("(&(objectclass=*)(uid=*))");
  arguments += AttributsAnnuaireBanc;
  ldapsearch.start(QStringLiteral("ldapsearch"), arguments);
  if (!ldapsearch.waitForFinished(120000)) return -1;
  return int32_t(ldapsearch.readAllStandardOutput().count("\ndn: ") + 1);
}

void LectureAnnuaire_10000(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  SlapdEssai* serveur = ServeurAnnuaireBanc(AEtat);
  if (serveur == nullptr) return;
  THorlogeAnnuaire::duration nous{}, ldapsearch{};
  int32_t pages = 0;
  for (auto _ : AEtat) {
    const auto debut = THorlogeAnnuaire::now();
    auto source = SourceAnnuaireBanc(*serveur, 0);
    auto import_ = TImportExport::Creer<ImportLectureAnnuaireBanc>();
    const int32_t lus = LireAnnuaire(*source, *import_);
    nous += THorlogeAnnuaire::now() - debut;
    AEtat.PauseTiming();
    pages = source->PagesLues();
    if (lus != KEntreesAnnuaire || source->ResultatTronque()) {
      AEtat.SkipWithError("lecture incomplète");
      return;
    }
    const auto debutLdapsearch = THorlogeAnnuaire::now();
    const int32_t entrees = LdapsearchAnnuaire(*serveur);
    ldapsearch += THorlogeAnnuaire::now() - debutLdapsearch;
    if (entrees != KEntreesAnnuaire) {
      AEtat.SkipWithError("ldapsearch incomplet");
      return;
    }
    AEtat.ResumeTiming();
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * KEntreesAnnuaire);
  AEtat.counters["pages"] = pages;
  if (ldapsearch.count() > 0) AEtat.counters["ratio"] = double(nous.count()) / double(ldapsearch.count());
}

void ImportAnnuaire(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  const int32_t nombre = int32_t(AEtat.range(0));
  SlapdEssai* serveur = ServeurAnnuaireBanc(AEtat);
  if (serveur == nullptr) return;
  THorlogeAnnuaire::duration nous{}, ldapsearch{};
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto base = BaseUtilisateursBanc::Ouvrir(AEtat);
    if (!base) return;
    AEtat.ResumeTiming();
    const auto debut = THorlogeAnnuaire::now();
    auto source = SourceAnnuaireBanc(*serveur, nombre < KEntreesAnnuaire ? nombre : 0);
    auto import_ = TImportExport::Creer<TImportUtilisateurs>();
    std::unique_ptr<TCorrespondanceImport> corresp;
    source->InitialiserCorrespondance(corresp);
    const std::pair<const char*, const char*> champs[] = {{"uid", "Login"}, {"sn", "Nom"}, {"givenName", "Prenom"}, {"mail", "Mail"}};
    for (const auto& [colonne, champ] : champs)
      corresp->Associer(QString::fromLatin1(colonne), import_->ChercherChampParNomRef(QString::fromLatin1(champ)));
    const int32_t acceptes = import_->LancerImport(*source, *corresp, TypeHandlerImportExport());
    nous += THorlogeAnnuaire::now() - debut;
    AEtat.PauseTiming();
    if (acceptes != nombre) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    base.reset();
    const auto debutLdapsearch = THorlogeAnnuaire::now();
    LdapsearchAnnuaire(*serveur, nombre < KEntreesAnnuaire ? nombre : 0);
    ldapsearch += THorlogeAnnuaire::now() - debutLdapsearch;
    AEtat.ResumeTiming();
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * nombre);
  if (ldapsearch.count() > 0) AEtat.counters["ratio"] = double(nous.count()) / double(ldapsearch.count());
}

void Apercu_10(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  SlapdEssai* serveur = ServeurAnnuaireBanc(AEtat);
  if (serveur == nullptr) return;
  THorlogeAnnuaire::duration apercu{}, tout{};
  int32_t livres = 0;
  for (auto _ : AEtat) {
    const auto debut = THorlogeAnnuaire::now();
    auto source = SourceAnnuaireBanc(*serveur, 10);
    source->SetEnApercu(true);
    auto import_ = TImportExport::Creer<ImportLectureAnnuaireBanc>();
    livres = LireAnnuaire(*source, *import_);
    apercu += THorlogeAnnuaire::now() - debut;
    AEtat.PauseTiming();
    const auto debutTout = THorlogeAnnuaire::now();
    auto complete = SourceAnnuaireBanc(*serveur, 0);
    auto importTout = TImportExport::Creer<ImportLectureAnnuaireBanc>();
    LireAnnuaire(*complete, *importTout);
    tout += THorlogeAnnuaire::now() - debutTout;
    AEtat.ResumeTiming();
  }
  AEtat.counters["entrees"] = livres;
  if (tout.count() > 0) AEtat.counters["part"] = double(apercu.count()) / double(tout.count());
}

}  // namespace

BENCHMARK(LectureAnnuaire_10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Apercu_10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportAnnuaire)->Arg(1000)->Arg(KEntreesAnnuaire)->Unit(benchmark::kMillisecond)->Iterations(1);
