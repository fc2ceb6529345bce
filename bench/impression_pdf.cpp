// A 500-page report to PDF: the report generated on the PDF target at 300 dpi (each page a
// 40-line table of texts with its frames, the header and footer) and written by the PDF writer
// (QPdfWriter, then libqpdf for the information and the protection), beside the floor: QPdfWriter
// alone replaying the very same recorded pages. The difference is the report's own work (block
// placement, header, footer, numbering) and the rewriting through libqpdf. The memory the
// recorded pages hold is given per page (OctetsParPage). Its own main: the fonts need a
// QGuiApplication.

#include "compteur_allocations.h"

#include "cible_pdf.h"
#include "module_fondation.h"
#include "parametres_processus.h"
#include "rapport.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int NbPagesPDF = 500;
constexpr int NbLignesPDF = 40;

class ImprimableTableau : public TImprimable {
 public:
  explicit ImprimableTableau(TRapport* R) : TImprimable(R) { SetOptions(std::make_unique<TOptionsImprimable>()); }
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPage = 0;
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    AffecterPoliceParDefaut(ABloc);
    ABloc.SetNbLignesLibres(NbLignesPDF);
    for (int l = 0; l < NbLignesPDF; ++l) {
      const TRect ligne = ABloc.GetLignes(l, 1);
      ABloc.EncadrerRect(ligne, Traits({impTraitHaut, impTraitGauche, impTraitDroite}));
      EcrireTexteAvecMarges(ABloc.Canvas(), ligne, QStringLiteral("Page %1, ligne %2 : Mathématiques, salle B%3")
                                                       .arg(FPage + 1).arg(l + 1).arg(l % 7),
                            taLeftJustify, taCenter, true, QStringLiteral("."));
    }
    return true;
  }
  void PasserALaSuite() override { ++FPage; }
  bool EstEpuise() override { return FPage >= NbPagesPDF; }
  TPrinterOrientation GetOrientationCourante() override { return poPortrait; }

 private:
  int FPage = 0;
};

struct RapportBanc {
  TRapport Rapport;
  TCibleRapportPDF Cible{&Rapport, QSize(300, 300)};
  ImprimableTableau Tableau{&Rapport};
  RapportBanc() {
    Rapport.SetCibleRapport(&Cible, impCiblePDF);
    Rapport.Options().Orientation = poPortrait;
    Rapport.Options().EnteteGauche = QStringLiteral("Lycée du banc");
    Rapport.Options().Pied = QStringList{QStringLiteral("Pied de page")};
  }
  std::vector<std::pair<const TPageEnregistree*, TPrinterOrientation>> Pages() const {
    std::vector<std::pair<const TPageEnregistree*, TPrinterOrientation>> r;
    for (int i = 1; i <= Rapport.NumeroDernierePage(); ++i) r.emplace_back(Rapport.GetPageApercu(i), poPortrait);
    return r;
  }
};

void RapportPDF_500Pages(benchmark::State& AEtat) {
  RapportBanc banc;
  int64_t octetsPages = 0;
  for (auto _ : AEtat) {
    const int64_t avant = OctetsVivants.load();
    banc.Rapport.GenererPages();
    banc.Rapport.ValiderGenerationPage();
    octetsPages = OctetsVivants.load() - avant;
    banc.Cible.InitPDF(false);
    const QByteArray pdf = banc.Cible.PDFPrinter()->Ecrire(banc.Pages(), QSizeF(210, 297), false, {});
    benchmark::DoNotOptimize(pdf.constData());
    banc.Cible.LibererPDF();
    banc.Rapport.LibererPages();
  }
  AEtat.counters["OctetsParPage"] = double(octetsPages) / NbPagesPDF;
  AEtat.SetItemsProcessed(AEtat.iterations() * NbPagesPDF);
}

void QPdfWriterSeul_500Pages(benchmark::State& AEtat) {
  RapportBanc banc;
  banc.Rapport.GenererPages();
  banc.Rapport.ValiderGenerationPage();
  const auto pages = banc.Pages();
  for (auto _ : AEtat) {
    QByteArray pdf;
    QBuffer tampon(&pdf);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter writer(&tampon);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) writer.newPage();
      pages[i].first->Rejouer(p);
    }
    p.end();
    benchmark::DoNotOptimize(pdf.constData());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * NbPagesPDF);
  banc.Rapport.LibererPages();
}

}  // namespace

BENCHMARK(RapportPDF_500Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QPdfWriterSeul_500Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  plateforme::DefinirParametres(argc, argv);
  benchmark::Initialize(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  EnregistrerModuleFondation();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TerminerModules();
  return 0;
}
