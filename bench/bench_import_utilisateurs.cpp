// The user import at the size of a large school: a delimited text of 10,000 lines, each creating a
// user with a first name and a mail, imported through the whole run (text source, correspondence,
// fields, importer, user service), beside the same users made by the same service calls written by
// hand (each call in its own transaction, as the importer makes them), and beside the reading and
// splitting of the text alone. Each iteration starts from a fresh user base in a temporary folder.
//
// - ImportTexte/10000 (and /1000, quicker) gives "ratio": its time over the direct calls' time, both
//   measured in the same iterations (the aim is at most 1.5). Every service call is a committed
//   transaction of the user base, so the disk's sync time weighs on both sides alike.
// - LectureTexte_10000: the text read, decoded, cut and split, without any user base.

#include "articles_initiaux.h"
#include "base_utilisateurs_banc.h"
#include "import_utilisateurs.h"
#include "services_utilisateurs.h"
#include "sources_texte.h"
#include "traitements_utilisateurs.h"
#include "transaction_base.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int32_t KLignesImport = 10000;
using THorlogeImport = std::chrono::steady_clock;

QByteArray TexteImport(int32_t ANombre) {
  QByteArray texte = "Nom;Prenom;Login;Mail\n";
  for (int32_t i = 0; i < ANombre; ++i)
    texte += QStringLiteral("Nom%1;Prénom%1;L%1;u%1@exemple.fr\n").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
  return texte;
}

int32_t Importer(const QByteArray& ATexte) {
  QBuffer flux;
  flux.setData(ATexte);
  flux.open(QIODevice::ReadOnly);
  TOptionsFormatImportOb format;
  TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
  auto import_ = TImportExport::Creer<TImportUtilisateurs>();
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  const char* const noms[] = {"Nom", "Prenom", "Login", "Mail"};
  for (int i = 0; i < 4; ++i) corresp->Associer(QString::number(i + 1), import_->ChercherChampParNomRef(QString::fromLatin1(noms[i])));
  return import_->LancerImport(source, *corresp, TypeHandlerImportExport());
}

// What the importer calls for one new user, each call in its own transaction.
template <class F>
void AppelerEnTransaction(BaseUtilisateursBanc& ABase, F&& AAppel) {
  TRef<ITransactionBase> transaction;
  ABase.Base()->CreerTransaction(false, transaction);
  AAppel(*GetServiceUtilisateur(ABase.Services()));
  transaction->Valider();
}

void AppelsDirects(BaseUtilisateursBanc& ABase, int32_t ANombre) {
  for (int32_t i = 0; i < ANombre; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    TypeLoginCrypte login;
    login.SetValeur(QStringLiteral("L") + n);
    uint32_t numero = 0;
    AppelerEnTransaction(ABase, [&](IServiceUtilisateur& s) {
      s.Creer(QString(), QStringLiteral("Nom") + n, QStringLiteral("Prénom") + n, login, GU_Standard, numero);
    });
    ModifierAdminPotentielUtilisateur(numero, false);
    AppelerEnTransaction(ABase, [&](IServiceUtilisateur& s) { s.ModifierEmail(numero, QStringLiteral("u") + n + QStringLiteral("@exemple.fr")); });
  }
}

void ImportTexte(benchmark::State& AEtat) {
  EnregistrerModulesImportBanc();
  const int32_t lignes = int32_t(AEtat.range(0));
  const QByteArray texte = TexteImport(lignes);
  THorlogeImport::duration import_{}, direct{};
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto base = BaseUtilisateursBanc::Ouvrir(AEtat);
    if (!base) return;
    AEtat.ResumeTiming();
    const auto debut = THorlogeImport::now();
    const int32_t acceptes = Importer(texte);
    import_ += THorlogeImport::now() - debut;
    AEtat.PauseTiming();
    if (acceptes != lignes) {
      AEtat.SkipWithError("import incomplet");
      return;
    }
    base.reset();
    // The floor: the same users by direct calls, on a fresh base, in the same iteration.
    auto plancher = std::make_unique<BaseUtilisateursBanc>();
    const auto debutDirect = THorlogeImport::now();
    AppelsDirects(*plancher, lignes);
    direct += THorlogeImport::now() - debutDirect;
    plancher.reset();
    AEtat.ResumeTiming();
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * lignes);
  if (direct.count() > 0) AEtat.counters["ratio"] = double(import_.count()) / double(direct.count());
}

void LectureTexte_10000(benchmark::State& AEtat) {
  const QByteArray texte = TexteImport(KLignesImport);
  for (auto _ : AEtat) {
    QBuffer flux;
    flux.setData(texte);
    flux.open(QIODevice::ReadOnly);
    TTextStreamReader lecteur(&flux, nullptr);
    int64_t valeurs = 0;
    const int32_t lignes = lecteur.GetNbLignes();
    for (int32_t i = 0; i < lignes; ++i) valeurs += DecouperLigneDelimitee(lecteur.ReadLine(), u';').size();
    benchmark::DoNotOptimize(valeurs);
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * KLignesImport);
}

}  // namespace

BENCHMARK(ImportTexte)->Arg(1000)->Arg(KLignesImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LectureTexte_10000)->Unit(benchmark::kMillisecond);
