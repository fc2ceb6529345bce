// The options list over a set of 8,000 options: every row shown (its name, description, type, value
// and whether it keeps its default), beside its floor measured in the same iterations: the same
// texts made from a plain vector of the names, descriptions and values, in order. The counter
// "ratio" is the list's time over the floor's.

#include "options_wrapper.h"
#include "ratio_banc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using THorlogeOptions = std::chrono::steady_clock;

struct TypeOptionBanc {
  QString Nom;
  QString Description;
  int32_t Valeur = 0;
};

std::vector<TypeOptionBanc> OptionsBanc(int ANombre) {
  std::vector<TypeOptionBanc> r;
  r.reserve(std::size_t(ANombre));
  for (int i = 0; i < ANombre; ++i)
    r.push_back({QStringLiteral("groupe%1.option%2").arg(i % 40).arg(i), QStringLiteral("Réglage numéro %1").arg(i), i});
  return r;
}

class TOptionsWrapperBanc : public TOptionsWrapper {
 public:
  explicit TOptionsWrapperBanc(std::vector<TypeOptionBanc>& AOptions)
      : TOptionsWrapper(QStringLiteral("Options Banc")), FOptions(AOptions) {}
  void BindOptions(TypeModeLiaison AMode) override {
    for (TypeOptionBanc& o : FOptions) Bind(o.Nom, o.Valeur, 0, o.Description, AMode);
  }

 private:
  std::vector<TypeOptionBanc>& FOptions;
};

void BM_ListeOptions(benchmark::State& AEtat) {
  const int nombre = int(AEtat.range(0));
  std::vector<TypeOptionBanc> options = OptionsBanc(nombre);
  TOptionsWrapperBanc w(options);
  w.Initialiser();
  THorlogeOptions::duration liste{}, sol{};
  int64_t controle = 0;
  for (auto _ : AEtat) {
    const auto t0 = THorlogeOptions::now();
    const int n = w.NbOptions();
    for (int i = 0; i < n; ++i) {
      controle += w.StrIdentifiant(i).size() + w.StrDescription(i).size() + w.StrType(i).size() +
                  w.StrValeur(i).size() + int(w.EstValeurParDefaut(i));
    }
    const auto t1 = THorlogeOptions::now();
    for (const TypeOptionBanc& o : options) {
      const QString nom = o.Nom;
      const QString description = o.Description;
      controle += nom.size() + description.size() + QStringLiteral("Integer").size() +
                  QString::number(o.Valeur).size() + int(o.Valeur == 0);
    }
    const auto t2 = THorlogeOptions::now();
    liste += t1 - t0;
    sol += t2 - t1;
  }
  benchmark::DoNotOptimize(controle);
  CompterRatioMs(AEtat, "liste_ms", liste, sol);
}
BENCHMARK(BM_ListeOptions)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
