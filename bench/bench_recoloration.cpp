// A change of colour set in the skin data: every skin picture and glyph is restored from its
// master copy and recoloured (the recolourer's curves, its memo of colours and its pass over the
// 32-bit pixels), beside its floor measured in the same iterations: the same restores, then a
// plain per-pixel look-up in a prepared table (hash map) of the very same colour changes. The
// counter "ratio" is the skin data's time over the floor's; the aim is 2 or less.
//
// Two kinds of pictures: our own glyph artwork (shapes in the seven colours of "Olive" on magenta,
// hard edges, a few colours each), and synthetic pictures of a given side drawn with blended edges,
// so that each holds a few dozen distinct colours (the recolourer computes each distinct colour
// once per change, which the floor's prepared table never does).

#include "jeux_couleurs.h"
#include "module_ui.h"
#include "skin_data.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>

namespace {

using THorlogeRecoloration = std::chrono::steady_clock;

QImage ImageOlive(int ATaille, int AGraine) {
  const TJeuxCouleurs olive = JeuCouleursOlive();
  QImage image(ATaille, ATaille, QImage::Format_RGB32);
  image.fill(VersQColor(clFuchsia));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const TypeEnumFlagCouleurs flags[] = {fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre};
  for (int i = 0; i < 7; ++i) {
    const int marge = (i * ATaille) / 16;
    p.setPen(Qt::NoPen);
    p.setBrush(VersQColor(olive.GetCouleur(flags[(i + AGraine) % 7])));
    p.drawEllipse(QRectF(marge, marge, ATaille - 2 * marge, ATaille - 2 * marge * (1 + AGraine % 2) / 2));
  }
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(0, ATaille / 2, ATaille - 1, ATaille / 3);
  return image;
}

// Fills the skin data with the synthetic pictures of the benchmark's side.
void RemplirSynthetique(TVmbsSkinData& skin, int taille) {
  const int nombre = 64;
  for (int i = 0; i < nombre / 2; ++i) {
    skin.ImagesSkin().push_back(ImageOlive(taille, i));
    skin.NomsImagesSkin() << QStringLiteral("image%1.bmp").arg(i);
  }
  for (int i = 0; i < nombre / 2; ++i)
    skin.AjouterGlyphe(ImageOlive(taille, i + 7), QStringLiteral("glyphe%1").arg(i), false);
}

void Mesurer(benchmark::State& AEtat, TVmbsSkinData& skin) {
  skin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  const TJeuxCouleurs jeux[2] = {JeuCouleursSouris(), JeuCouleursPredefini(JC_Banquise)};

  // The floor's tables: for each set, every master colour -> the colour the skin data gives it.
  std::unordered_map<uint32_t, uint32_t> tables[2];
  std::vector<QImage> maitres;
  for (const QImage& m : skin.MaitresImagesSkin()) maitres.push_back(m);
  for (const auto& g : *skin.MaitresGlyphes()) maitres.push_back(g.Bitmap);
  int64_t pixels = 0;
  for (const QImage& m : maitres) pixels += int64_t(m.width()) * m.height();
  for (int j = 0; j < 2; ++j) {
    skin.SetSkinJeuxCouleurs(jeux[j]);
    std::vector<const QImage*> resultats;
    for (const QImage& i : skin.ImagesSkin()) resultats.push_back(&i);
    for (const auto& g : skin.Glyphes()) resultats.push_back(&g.Bitmap);
    for (std::size_t k = 0; k < maitres.size(); ++k)
      for (int y = 0; y < maitres[k].height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(maitres[k].constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(resultats[k]->constScanLine(y));
        for (int x = 0; x < maitres[k].width(); ++x) tables[j][a[x]] = b[x];
      }
  }
  std::vector<QImage> copies(maitres.size());

  THorlogeRecoloration::duration recoloration{}, sol{};
  int tour = 0;
  for (auto _ : AEtat) {
    const int j = tour++ % 2;
    const auto t0 = THorlogeRecoloration::now();
    skin.SetSkinJeuxCouleurs(jeux[j]);
    benchmark::DoNotOptimize(skin.Glyphes().data());
    const auto t1 = THorlogeRecoloration::now();
    for (std::size_t k = 0; k < maitres.size(); ++k) {
      copies[k] = maitres[k].copy();
      for (int y = 0; y < copies[k].height(); ++y) {
        auto* ligne = reinterpret_cast<uint32_t*>(copies[k].scanLine(y));
        for (int x = 0; x < copies[k].width(); ++x) ligne[x] = tables[j].find(ligne[x])->second;
      }
    }
    benchmark::DoNotOptimize(copies.front().constBits());
    const auto t2 = THorlogeRecoloration::now();
    recoloration += t1 - t0;
    sol += t2 - t1;
  }
  AEtat.counters["ratio"] = sol.count() > 0 ? double(recoloration.count()) / double(sol.count()) : 0.0;
  AEtat.counters["skin_ns"] = benchmark::Counter(double(std::chrono::nanoseconds(recoloration).count()),
                                                 benchmark::Counter::kAvgIterations);
  AEtat.counters["plancher_ns"] =
      benchmark::Counter(double(std::chrono::nanoseconds(sol).count()), benchmark::Counter::kAvgIterations);
  AEtat.SetItemsProcessed(int64_t(AEtat.iterations()) * pixels);
}

void BM_ChangementDeJeu(benchmark::State& AEtat) {
  TVmbsSkinData skin;
  RemplirSynthetique(skin, int(AEtat.range(0)));
  Mesurer(AEtat, skin);
}

// Our artwork: every glyph bitmap of the program's resources.
void BM_ChangementDeJeuGlyphes(benchmark::State& AEtat) {
  EnregistrerModuleUI();
  TVmbsSkinData skin;
  QDirIterator it(QStringLiteral(":/img/bmp"), QDir::Files);
  while (it.hasNext()) {
    const QString chemin = it.next();
    skin.AjouterGlyphe(QImage(chemin), QFileInfo(chemin).baseName(), false);
  }
  if (skin.Glyphes().empty()) AEtat.SkipWithError("aucun glyphe");
  Mesurer(AEtat, skin);
}

}  // namespace

BENCHMARK(BM_ChangementDeJeu)->ArgName("cote")->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangementDeJeuGlyphes)->Unit(benchmark::kMicrosecond);
