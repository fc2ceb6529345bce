// The list widget painting a page of 11 text columns at 823 x 458 after a page scroll, over 10,000
// and 100,000 records fetched through the owner's data cursor (saved, walked row by row, restored
// per pass), beside its floor measured in the same iterations: a plain QPainter drawing the very
// same visible texts in the same rectangles into an image of the same size. The counter "ratio" is
// the list's time over the floor's; the aim is 2 or less.
//
// This program has its own main: the list needs an application object with a screen (offscreen),
// so the shared benchmark main, which makes a console application, is not linked in.

#include "liste_moteur.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using THorlogeListe = std::chrono::steady_clock;
constexpr int ListeBenchColonnes = 11;

// The owner's data: a table of texts, and a cursor on it.
struct ListeBenchDonnees {
  explicit ListeBenchDonnees(int ALignes) {
    Textes.reserve(size_t(ALignes) * ListeBenchColonnes);
    for (int r = 0; r < ALignes; ++r)
      for (int c = 0; c < ListeBenchColonnes; ++c)
        Textes.push_back(QStringLiteral("Enregistrement %1 colonne %2").arg(r + 1).arg(c + 1));
  }
  const QString& Texte(int ALigne, int AColonne) const {
    const size_t i = size_t(ALigne) * ListeBenchColonnes + size_t(AColonne);
    if (ALigne < 0 || i >= Textes.size()) qFatal("ligne %d colonne %d", ALigne, AColonne);
    return Textes[i];
  }
  std::vector<QString> Textes;
  int Curseur = 0;
};

void ListeBenchPreparer(TKrVStringList& AListe, ListeBenchDonnees& ADonnees, int ALignes) {
  for (int c = 0; c < ListeBenchColonnes; ++c) {
    AListe.Liste.AjouterColonne(
        QStringLiteral("C%1").arg(c + 1), 90, {}, {},
        [&AListe, &ADonnees, c](TKrVListeColonnes*, int, int, QRect& ARect, TListKrVDrawState) {
          AListe.Canvas()->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                    ADonnees.Texte(ADonnees.Curseur, c));
        });
  }
  AListe.Liste.SetFixedCols(0);
  AListe.Peinture.SurSauverPointeurs = [] {};
  AListe.Peinture.SurAccederAuPremier = [&AListe, &ADonnees](TListCoord k) {
    ADonnees.Curseur = k.Y - AListe.Liste.FixedRows();
    return true;
  };
  AListe.Peinture.SurAvancer = [&ADonnees](TListCoord) {
    ++ADonnees.Curseur;
    return true;
  };
  AListe.Peinture.SurRestaurerPointeurs = [] {};
  AListe.resize(823, 458);
  AListe.SetNbLignes(ALignes);
}

void BM_PageListe(benchmark::State& AEtat) {
  const int lignes = int(AEtat.range(0));
  ListeBenchDonnees donnees(lignes);
  TKrVStringList liste;
  ListeBenchPreparer(liste, donnees, lignes);
  liste.show();
  QImage image(liste.viewport()->size(), QImage::Format_RGB32);
  QImage plancher(liste.viewport()->size(), QImage::Format_RGB32);
  const QFont police = liste.viewport()->font();

  THorlogeListe::duration tempsListe{}, tempsPlancher{};
  int64_t cellules = 0;
  for (auto _ : AEtat) {
    // One page down (back to the top at the end).
    const int page = std::max(1, liste.Liste.VisibleRowCount() - 1);
    const int haut = liste.Liste.TopRow() + page > liste.Liste.MaxTopRow() ? liste.Liste.FixedRows()
                                                                           : liste.Liste.TopRow() + page;
    const auto t0 = THorlogeListe::now();
    liste.SetTopRow(haut);
    liste.viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    const auto t1 = THorlogeListe::now();
    // The floor: the same visible texts in the same rectangles.
    {
      QPainter p(&plancher);
      p.fillRect(plancher.rect(), Qt::white);
      p.setFont(police);
      const int derniere = std::min(liste.Liste.RowCount() - 1, haut + liste.Liste.VisibleRowCount() - 1);
      for (int r = haut; r <= derniere; ++r)
        for (int c = 0; c < ListeBenchColonnes; ++c) {
          const QRect rect = liste.Liste.CellRect(c, r);
          if (rect.isEmpty()) continue;
          p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     donnees.Texte(r - liste.Liste.FixedRows(), c));
          ++cellules;
        }
    }
    benchmark::DoNotOptimize(plancher.constBits());
    const auto t2 = THorlogeListe::now();
    tempsListe += t1 - t0;
    tempsPlancher += t2 - t1;
  }
  AEtat.counters["ratio"] =
      tempsPlancher.count() > 0 ? double(tempsListe.count()) / double(tempsPlancher.count()) : 0.0;
  AEtat.counters["liste_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(tempsListe).count()),
      benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_us"] = benchmark::Counter(
      double(std::chrono::duration_cast<std::chrono::microseconds>(tempsPlancher).count()),
      benchmark::Counter::kAvgIterations);
  AEtat.SetItemsProcessed(cellules);
}

}  // namespace

BENCHMARK(BM_PageListe)->ArgName("lignes")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
