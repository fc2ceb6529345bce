// Splitting cell texts into the lines of a list column, as the multi-line cells do (the report
// engine's splitter over the cells' word-width measure, "Arial" 8 points, 146 pixels), and the same
// splitting over QFontMetrics measuring every text whole, beside their floor measured in
// the same iterations: measuring each word of the same texts once with the same QFontMetrics. The
// counter "ratio" is the splitting's time over the floor's; the aim is 3 or less ("ratio_entiere"
// for the whole-text measure, for comparison). The long texts: 800 words, and one word of 16,000
// characters, split for a cell of three lines (what one paint of the cell asks) and whole, beside
// measuring each of their words once. Its own main, for the fonts' application object.

#include "rendu_colonnes.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using THorlogeDecoupage = std::chrono::steady_clock;

// 10,000 texts of 2 to 17 words drawn from a fixed vocabulary (a fixed generator).
std::vector<QString> TextesCellules() {
  const QStringList mots = {"cours",   "de",        "mathématiques", "salle",  "B12",     "groupe",     "TD",
                            "semaine", "impaire",   "professeur",    "Dupont", "et",      "remplaçant", "le",
                            "lundi",   "matin",     "anglais",       "LV2",    "option",  "sciences",   "économiques",
                            "sociales", "permanence", "réunion",     "parents", "conseil", "classe",     "3e"};
  std::vector<QString> textes;
  uint32_t graine = 12345;
  auto suivant = [&graine] { return graine = graine * 1103515245u + 12345u, (graine >> 16) & 0x7FFF; };
  for (int i = 0; i < 10000; ++i) {
    QStringList t;
    const int n = 2 + int(suivant() % 16);
    for (int k = 0; k < n; ++k) t << mots.at(int(suivant() % uint32_t(mots.size())));
    textes.push_back(t.join(u' '));
  }
  return textes;
}

void BM_DecoupageCellules(benchmark::State& AEtat) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  const QFontMetrics mesures(police);
  const auto entiere = [&mesures](const QString& s) { return int32_t(mesures.horizontalAdvance(s)); };
  const std::vector<QString> textes = TextesCellules();
  std::vector<std::vector<QString>> mots;
  for (const QString& t : textes) {
    std::vector<QString> m;
    for (const QString& mot : t.split(u' ')) m.push_back(mot);
    mots.push_back(std::move(m));
  }
  THorlogeDecoupage::duration decoupage{}, decoupageEntier{}, sol{};
  int64_t lignes = 0;
  for (auto _ : AEtat) {
    const auto t0 = THorlogeDecoupage::now();
    for (const QString& t : textes) lignes += DecouperTexteCellule(MesureTexteCellule(police, 146), t, 146).size();
    const auto t1 = THorlogeDecoupage::now();
    int64_t largeur = 0;
    for (const auto& m : mots)
      for (const QString& mot : m) largeur += mesures.horizontalAdvance(mot);
    benchmark::DoNotOptimize(largeur);
    const auto t2 = THorlogeDecoupage::now();
    for (const QString& t : textes) lignes += DecouperTexteCellule(entiere, t, 146).size();
    const auto t3 = THorlogeDecoupage::now();
    decoupage += t1 - t0;
    sol += t2 - t1;
    decoupageEntier += t3 - t2;
  }
  benchmark::DoNotOptimize(lignes);
  AEtat.counters["ratio"] = sol.count() > 0 ? double(decoupage.count()) / double(sol.count()) : 0.0;
  AEtat.counters["ratio_entiere"] = sol.count() > 0 ? double(decoupageEntier.count()) / double(sol.count()) : 0.0;
  AEtat.counters["decoupage_ns"] = benchmark::Counter(double(std::chrono::nanoseconds(decoupage).count()),
                                                      benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_ns"] =
      benchmark::Counter(double(std::chrono::nanoseconds(sol).count()), benchmark::Counter::kAvgIterations);
  AEtat.SetItemsProcessed(int64_t(AEtat.iterations()) * int64_t(textes.size()));
}

// A long text split for a cell of ALignes lines (0: the whole text), beside measuring each of its
// words once.
void DecoupageLong(benchmark::State& AEtat, const QString& ATexte, qsizetype ALignes) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  const QFontMetrics mesures(police);
  const QStringList mots = ATexte.split(u' ');
  THorlogeDecoupage::duration decoupage{}, sol{};
  int64_t lignes = 0;
  for (auto _ : AEtat) {
    const auto t0 = THorlogeDecoupage::now();
    lignes += ALignes > 0 ? DecouperTexteCellule(MesureTexteCellule(police, 146), ATexte, 146, ALignes).size()
                          : DecouperTexteCellule(MesureTexteCellule(police, 146), ATexte, 146).size();
    const auto t1 = THorlogeDecoupage::now();
    int64_t largeur = 0;
    for (const QString& mot : mots) largeur += mesures.horizontalAdvance(mot);
    benchmark::DoNotOptimize(largeur);
    const auto t2 = THorlogeDecoupage::now();
    decoupage += t1 - t0;
    sol += t2 - t1;
  }
  benchmark::DoNotOptimize(lignes);
  AEtat.counters["ratio"] = sol.count() > 0 ? double(decoupage.count()) / double(sol.count()) : 0.0;
  AEtat.counters["decoupage_ns"] = benchmark::Counter(double(std::chrono::nanoseconds(decoupage).count()),
                                                      benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_ns"] =
      benchmark::Counter(double(std::chrono::nanoseconds(sol).count()), benchmark::Counter::kAvgIterations);
}

QString HuitCentsMots() {
  QStringList mots;
  const QStringList vocabulaire = {"cours", "de", "mathématiques", "salle", "B12", "groupe", "semaine", "impaire"};
  for (int i = 0; i < 800; ++i) mots << vocabulaire.at(i % vocabulaire.size());
  return mots.join(u' ');
}

void BM_HuitCentsMotsTroisLignes(benchmark::State& AEtat) { DecoupageLong(AEtat, HuitCentsMots(), 3); }
void BM_HuitCentsMotsEntiers(benchmark::State& AEtat) { DecoupageLong(AEtat, HuitCentsMots(), 0); }
void BM_MotDe16000TroisLignes(benchmark::State& AEtat) { DecoupageLong(AEtat, QString(16000, u'm'), 3); }
void BM_MotDe16000Entier(benchmark::State& AEtat) { DecoupageLong(AEtat, QString(16000, u'm'), 0); }

}  // namespace

BENCHMARK(BM_DecoupageCellules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuitCentsMotsTroisLignes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HuitCentsMotsEntiers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotDe16000TroisLignes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotDe16000Entier)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  benchmark::Initialize(&argc, argv);
  QGuiApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
