// The selection list's model over 10,000 elements: opening it (the size it wants, the widths), ticking
// every row through the global check cell, then a type-ahead of 200 texts in an ordered column,
// beside its floor measured in the same iterations: sorting the same strings with the system's
// comparison without case, then finding the same 200 texts by the same scan with that comparison.
// The counter "ratio" is the list's time over the floor's; the aim is 3 or less.

#include "comparaison_textes.h"
#include "ratio_banc.h"
#include "selec_liste.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using THorlogeSelec = std::chrono::steady_clock;

QStringList TextesSelec(int ANombre) {
  QStringList textes;
  textes.reserve(ANombre);
  for (int i = 0; i < ANombre; ++i)
    textes << QStringLiteral("Salle %1 bâtiment %2").arg(i * 7919 % 100000, 5, 10, QLatin1Char('0')).arg(i % 13);
  return textes;
}

// Every row is ticked by the global check cell.
class ContenuBenchSelec : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  int Nombre = 0;
  bool CocherTout(TListeSelec*, int, TypeEnsembleInteger& ALignes) override {
    for (int r = 0; r < Nombre; ++r) ALignes.Add(r);
    return true;
  }
};

void BM_ListeSelection(benchmark::State& AEtat) {
  const int nombre = int(AEtat.range(0));
  QStringList textes = TextesSelec(nombre);
  QStringList tries = textes;
  std::sort(tries.begin(), tries.end(), [](const QString& a, const QString& b) { return ComparerTexteSansCasse(a, b) < 0; });
  QStringList cherches;
  for (int i = 0; i < 200; ++i) cherches << tries[(i * 37) % nombre].left(9);
  THorlogeSelec::duration liste{}, sol{};
  int64_t controle = 0;
  for (auto _ : AEtat) {
    const auto t0 = THorlogeSelec::now();
    {
      ContenuBenchSelec contenu(&tries);
      contenu.Nombre = nombre;
      TModeleSelec m;
      m.Contenu = &contenu;
      m.Nombre = nombre;
      m.Options = olsCoches;
      m.SetColonnes({0}, {150});
      m.RepartirLargeurs(400, false, 0);
      controle += m.TailleVoulue().height();
      TypeEnsembleInteger tout;
      contenu.CocherTout(nullptr, m.EtatGlobalCourant, tout);
      m.SetSelection(tout);
      controle += m.GetSelection().Count();
      for (const QString& c : cherches) controle += m.RechercherTexte(c);
    }
    const auto t1 = THorlogeSelec::now();
    {
      QStringList copie = textes;
      std::sort(copie.begin(), copie.end(),
                [](const QString& a, const QString& b) { return ComparerTexteSansCasse(a, b) < 0; });
      for (const QString& c : cherches) {
        int trouve = int(copie.size()) - 1;
        for (int r = 0; r < copie.size(); ++r)
          if (ComparerTexteSansCasse(copie[r], c) >= 0) {
            trouve = r;
            break;
          }
        controle += trouve;
      }
    }
    const auto t2 = THorlogeSelec::now();
    liste += t1 - t0;
    sol += t2 - t1;
  }
  benchmark::DoNotOptimize(controle);
  CompterRatioMs(AEtat, "liste_ms", liste, sol);
}
BENCHMARK(BM_ListeSelection)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
