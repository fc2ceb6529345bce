// Replaying a recorded report into an image: 100 A4 pages recorded at 600 dpi through the drawing
// operations (a 50 × 6 table with banded rows, cell edges and a text per cell, a frame, ellipses
// and a hatched box), replayed into one 150-dpi image, page after page. The floor draws the very
// same primitives straight with QPainter at the same scale, the text positions computed
// beforehand as the recording did, so the difference is the cost of the display list (state
// changes and the walk over the operations). Its own main: the fonts need a QGuiApplication.

#include "canevas.h"
#include "dessin_imp.h"
#include "module_fondation.h"
#include "parametres_processus.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int NbPages = 100;
constexpr int NbLignes = 50;
constexpr int NbColonnes = 6;
// Page geometry in 600-dpi pixels: six 740-wide columns span x 240 to 4680 and fifty 120-high rows
// span y 300 to 6300, inside the 4961 × 7016 page; the ellipses and the hatched box sit below,
// from y 6300 on.
constexpr int Gauche = 240, Haut = 300, LargeurCellule = 740, HauteurCellule = 120;
constexpr TColor GrisBande = 0xE0E0E0;

// The page number in each cell makes every page's texts differ from the other pages'.
QString TexteCellule(int APage, int ALigne, int AColonne) {
  return QStringLiteral("Cours %1.%2 p%3").arg(ALigne).arg(AColonne).arg(APage);
}

// Records one page through a canvas bound to it; each drawing call appends operations, with their
// drawing states, texts and polygons, that Rejouer walks and PreparerPageDirecte converts.
TPageEnregistree EnregistrerPage(int APage) {
  TPageEnregistree page;
  page.PixelsParPouceX = page.PixelsParPouceY = 600;
  page.Taille = QSize(4961, 7016);
  TCanevas c(page);
  c.Font().Nom = QStringLiteral("Liberation Sans");
  c.Font().SetSize(9);
  for (int l = 0; l < NbLignes; ++l) {
    const int y = Haut + l * HauteurCellule;
    // Only odd rows get a band (rows 1, 3, …, 49), so 25 filled rectangles per page.
    if (l % 2) TDessinImp::PeindreRect(c, Rect(Gauche, y, Gauche + NbColonnes * LargeurCellule, y + HauteurCellule), GrisBande);
    for (int k = 0; k < NbColonnes; ++k) {
      const TRect cellule = Rect(Gauche + k * LargeurCellule, y, Gauche + (k + 1) * LargeurCellule, y + HauteurCellule);
      // Each cell draws only its top and left edges; the table's frame drawn after the rows closes
      // the right and bottom.
      TDessinImp::EncadrerRect(c, cellule, Traits({impTraitHaut, impTraitGauche}));
      TDessinImp::EcrireTexte(c, TDessinImp::ReduireRect(cellule, 0.95L), TexteCellule(APage, l, k), taLeftJustify,
                              taCenter, true, QStringLiteral("."));
    }
  }
  TDessinImp::EncadrerRect(c, Rect(Gauche, Haut, Gauche + NbColonnes * LargeurCellule, Haut + NbLignes * HauteurCellule),
                           Traits({impTraitCadre}));
  // Three ellipses at x 800, 1700 and 2600; the middle one (e == 1) has no fill.
  for (int e = 0; e < 3; ++e)
    TDessinImp::DessinerEllipseSurCanvas(c, 800 + e * 900, 6600, 300, 150, psSolid, 0x800000, e == 1 ? clNone : 0x00FFFF);
  TDessinImp::TracerHachureRect(c, Rect(3600, 6300, 4200, 6900), 40, 0x000080, 4, 0);
  return page;
}

// What the floor draws: the primitives of the recording, in their order, without the list.
struct TTexteDirect {
  QPoint Base;
  QString Texte;
};

struct TPageDirecte {
  std::vector<QRect> Bandes;
  std::vector<QLine> Lignes;
  std::vector<TTexteDirect> Textes;
  QRect Cadre;
  std::vector<QRect> Ellipses;
  std::vector<QLine> Hachures;
};

// Sorts the recorded operations by kind into the floor's lists, reading the same coordinates and
// tables the replay reads; any other kind is dropped, and the floor then draws kind by kind.
TPageDirecte PreparerPageDirecte(const TPageEnregistree& APage) {
  TPageDirecte d;
  for (const auto& op : APage.Operations) {
    switch (op.Genre) {
      // A, B, C, D hold left, top, right and bottom, turned here into a QRect of width C − A and
      // height D − B.
      case TPageEnregistree::opRemplir: d.Bandes.push_back(QRect(op.A, op.B, op.C - op.A, op.D - op.B)); break;
      case TPageEnregistree::opLigne:
        (op.Etat > 0 && APage.Etats[size_t(op.Etat)].Pen.color() != Qt::black ? d.Hachures : d.Lignes)
            .push_back(QLine(op.A, op.B, op.C, op.D));
        break;
      case TPageEnregistree::opTexte:
        // The text's baseline is B + C; Donnee indexes the page's text table.
        d.Textes.push_back({QPoint(op.A, op.B + op.C), APage.Textes[size_t(op.Donnee)]});
        break;
      // Each polyline overwrites Cadre with its bounding box, so only the last one counts.
      case TPageEnregistree::opPolyligne: d.Cadre = APage.Polygones[size_t(op.Donnee)].boundingRect(); break;
      case TPageEnregistree::opEllipse: d.Ellipses.push_back(QRect(op.A, op.B, op.C - op.A - 1, op.D - op.B - 1)); break;
      default: break;
    }
  }
  return d;
}

// Scale 0.25 (150 / 600) maps the 600-dpi coordinates onto the 150-dpi image; save and restore
// keep that scale, the pens and the brushes inside this call.
void DessinerDirectement(QPainter& p, const TPageDirecte& d, const QFont& APolice) {
  p.save();
  p.scale(0.25, 0.25);
  const QBrush bande(QColor(0xE0, 0xE0, 0xE0));
  for (const QRect& r : d.Bandes) p.fillRect(r, bande);
  // Width 0 is a cosmetic pen: one device pixel whatever the scale.
  p.setPen(QPen(Qt::black, 0));
  p.drawLines(d.Lignes.data(), int(d.Lignes.size()));
  p.setFont(APolice);
  for (const TTexteDirect& t : d.Textes) p.drawText(t.Base, t.Texte);
  p.setBrush(Qt::NoBrush);
  p.drawRect(d.Cadre);
  // These colors are the recording's TColor values 0x800000 and 0x00FFFF, and below 0x000080, with
  // red and blue bytes swapped as QColor takes them.
  p.setPen(QPen(QColor(0, 0, 0x80), 0));
  for (size_t i = 0; i < d.Ellipses.size(); ++i) {
    p.setBrush(i == 1 ? QBrush(Qt::NoBrush) : QBrush(QColor(0xFF, 0xFF, 0)));
    p.drawEllipse(d.Ellipses[i]);
  }
  p.setPen(QPen(QColor(0x80, 0, 0), 0));
  p.drawLines(d.Hachures.data(), int(d.Hachures.size()));
  p.restore();
}

// Built once, on the first call, and shared by both benchmarks, so the recording stays out of
// every timed loop.
const std::vector<TPageEnregistree>& Pages() {
  static const std::vector<TPageEnregistree> pages = [] {
    std::vector<TPageEnregistree> r;
    for (int i = 0; i < NbPages; ++i) r.push_back(EnregistrerPage(i + 1));
    return r;
  }();
  return pages;
}

// 1240 × 1754 is A4 at 150 dpi; the resolution is set as dots per metre, 150 / 0.0254 ≈ 5906.
QImage ImageA150() {
  QImage image(1240, 1754, QImage::Format_RGB32);
  image.setDotsPerMeterX(int(std::lround(150 / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(150 / 0.0254)));
  return image;
}

void Rejeu_100Pages150Dpi(benchmark::State& AEtat) {
  const auto& pages = Pages();
  QImage image = ImageA150();
  for (auto _ : AEtat) {
    for (const TPageEnregistree& page : pages) {
      image.fill(Qt::white);
      // One painter per page, destroyed at the end of the body, so each page is painted over a
      // fresh white fill of the one shared image.
      QPainter p(&image);
      page.Rejouer(p);
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * NbPages);
}

void QPainterDirect_100Pages150Dpi(benchmark::State& AEtat) {
  std::vector<TPageDirecte> pages;
  // Converted before the timed loop, so only the drawing is measured.
  for (const TPageEnregistree& page : Pages()) pages.push_back(PreparerPageDirecte(page));
  // The font of the first page's last drawing state, which needs that state list non-empty.
  const QFont police = Pages().front().Etats.back().Font;
  QImage image = ImageA150();
  for (auto _ : AEtat) {
    for (const TPageDirecte& page : pages) {
      image.fill(Qt::white);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, false);
      DessinerDirectement(p, page, police);
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * NbPages);
}

}  // namespace

BENCHMARK(Rejeu_100Pages150Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterDirect_100Pages150Dpi)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Set before QGuiApplication is constructed, since the platform plugin is chosen then; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  EnregistrerModuleFondation();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TerminerModules();
  return 0;
}
