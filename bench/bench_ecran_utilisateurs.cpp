// The users screen's refresh over 10,000 users of a real user base (the rows rebuilt: each user's
// rank in the login order, the guest left out, the list's row count), beside its floor measured in
// the same iterations: sorting the 10,000 clear logins with the project's comparison of texts. The
// counter "ratio" is the refresh's time over the floor's.
//
// This program has its own main: the screen needs a widget application object (offscreen), so the
// shared benchmark main, which makes a console application, is not linked in.

#include "articles_initiaux.h"
#include "base_utilisateurs_banc.h"
#include "comparaison_textes.h"
#include "ecran_utilisateurs.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"
#include "module_reseau.h"
#include "module_ui.h"
#include "parametres_processus.h"
#include "transaction_base.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using THorlogeEcranUtilisateurs = std::chrono::steady_clock;

void BM_ActualiserEcranUtilisateurs(benchmark::State& AEtat) {
  const int nombre = int(AEtat.range(0));
  std::unique_ptr<BaseUtilisateursBanc> base = BaseUtilisateursBanc::Ouvrir(AEtat);
  if (!base) return;
  TXiUtilisateur* table = base->Base()->GetTableUtilisateur();
  std::vector<QString> logins;
  logins.reserve(std::size_t(nombre));
  // One transaction for the whole filling (the file written once).
  TRef<ITransactionBase> transaction;
  base->Base()->CreerTransaction(false, transaction);
  for (int i = 0; i < nombre; ++i) {
    // Logins in no particular order, so that the login order is not the creation order.
    const QString login = QStringLiteral("U%1").arg((i * 7919) % nombre, 6, 10, QLatin1Char('0'));
    TypeUtilisateur u;
    table->RemplirParDefaut(&u);
    u.GenreUtilisateur = GU_Standard;
    u.LoginUtilisateur.SetValeur(login);
    u.Nom = QStringLiteral("Nom %1").arg(i);
    u.Prenom = QStringLiteral("Prénom %1").arg(i);
    table->Creer(&u);
    logins.push_back(login);
  }
  transaction->Valider();
  TFicheListeUtilisateurs ecran;
  ecran.LoginOperateur = [] { return QStringLiteral("SPR"); };
  ecran.Construire(nullptr);
  THorlogeEcranUtilisateurs::duration tempsEcran{}, tempsPlancher{};
  for (auto _ : AEtat) {
    const auto t0 = THorlogeEcranUtilisateurs::now();
    ecran.Actualiser();
    benchmark::DoNotOptimize(ecran.Affichage().data());
    const auto t1 = THorlogeEcranUtilisateurs::now();
    std::vector<QString> tries = logins;
    std::sort(tries.begin(), tries.end(),
              [](const QString& a, const QString& b) { return ComparerTexteSansCasse(a, b) < 0; });
    benchmark::DoNotOptimize(tries.data());
    const auto t2 = THorlogeEcranUtilisateurs::now();
    tempsEcran += t1 - t0;
    tempsPlancher += t2 - t1;
  }
  if (ecran.Affichage().size() != std::size_t(nombre) + 1) AEtat.SkipWithError("lignes inattendues");
  AEtat.counters["ratio"] =
      tempsPlancher.count() > 0 ? double(tempsEcran.count()) / double(tempsPlancher.count()) : 0.0;
  AEtat.counters["ecran_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(tempsEcran).count()),
      benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(tempsPlancher).count()),
      benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ActualiserEcranUtilisateurs)->ArgName("utilisateurs")->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  {
    QApplication application(argc, argv);
    EnregistrerModuleFondation();
    EnregistrerModuleDonnees();
    EnregistrerModulesImportBanc();
    EnregistrerModuleGraphique();
    EnregistrerModuleUI();
    EnregistrerModuleReseau();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TerminerModules();
  }
  return 0;
}
