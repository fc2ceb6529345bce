/*
 * Sends a generated report to a QPrinter. ConfigurerCible saves the printer's device settings and
 * applies the target options (copies, resolution, collation, paper and orientation).
 * RestaurerCible puts them back afterwards, keyed on the printer name. During generation
 * CreerMetafileEtCanvas records each page at the printer's resolution and printable size. Lancer
 * then generates the pages if needed, checks the page count with the user and replays the chosen
 * range, either from the single document holding all pages or document by document under its own
 * job title.
 */
#include "cible_imprimante.h"

#include "cible_pdf.h"
#include "pile_gestion_message_simple.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace {

// The paper code ControlerConfigurationCible falls back to when the stored format is not among
// those the printer lists.
constexpr int16_t ImprimanteCodeA4 = 9;

}  // namespace

TCibleRapportImprimante::TCibleRapportImprimante(TRapport* ARapport, std::unique_ptr<QPrinter> AImprimante)
    : TCibleRapport(ARapport),
      FImprimante(AImprimante ? std::move(AImprimante) : std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  InitialiserOptions();
  // An empty saved name means nothing is saved, so RestaurerCible before any ConfigurerCible
  // changes nothing.
  FSauvegardeDeviceMode.NomPeripherique.clear();
  CalculerMarges();
}

TCibleRapportImprimante::~TCibleRapportImprimante() = default;

std::unique_ptr<TOptionsCible> TCibleRapportImprimante::CreerOptions() {
  return std::make_unique<TOptionsCibleImprimante>();
}

TOptionsCibleImprimante& TCibleRapportImprimante::OptionsImprimante() const {
  return dynamic_cast<TOptionsCibleImprimante&>(*FOptions);
}

TPrinterOrientation TCibleRapportImprimante::OrientationImprimante() const {
  return FImprimante->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TCibleRapportImprimante::CalculerMarges() {
  const int dpi = FImprimante->resolution();
  const QRect peint = FImprimante->pageLayout().paintRectPixels(dpi);
  // The top-left corner of the printable area, in printer pixels, gives the non-printable margins.
  // The one resolution serves both axes.
  OptionsImprimante().CalculerMargesNonImprimable(peint.left(), peint.top(), QSize(dpi, dpi));
}

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapportImprimante::CreerConvertisseur() {
  return std::make_unique<TConvertisseurUnitesImp>(FImprimante.get());
}

QSize TCibleRapportImprimante::TaillePageCible() {
  return FImprimante->pageLayout().paintRectPixels(FImprimante->resolution()).size();
}

QSize TCibleRapportImprimante::TaillePhysiquePage() {
  // Besides returning the full sheet, this tells the report that its page is the printable area.
  FRapport->SetTaillePage(TaillePageCible());
  return FImprimante->pageLayout().fullRectPixels(FImprimante->resolution()).size();
}

void TCibleRapportImprimante::CreerMetafileEtCanvas(std::unique_ptr<TPageEnregistree>& AMetafile,
                                                    std::unique_ptr<TCanevas>& AMetafileCanvas) {
  auto page = std::make_unique<TPageEnregistree>();
  const int dpi = FImprimante->resolution();
  page->PixelsParPouceX = dpi;
  page->PixelsParPouceY = dpi;
  // The page is recorded at the printer's resolution and printable size, and the canvas font is
  // scaled to that resolution.
  page->Taille = TaillePageCible();
  auto canevas = std::make_unique<TCanevas>(*page);
  TDessinImp::AdapterResolutionFont(dpi, canevas->Font());
  AMetafile = std::move(page);
  AMetafileCanvas = std::move(canevas);
}

void TCibleRapportImprimante::LireConfigurationCible(bool& ACibleModifie) {
  TOptionsCibleImprimante& o = OptionsImprimante();
  o.NbCopies = FImprimante->copyCount();
  o.Qualite = int16_t(FImprimante->resolution());
  o.CopiesTriees = FImprimante->collateCopies();
  const int16_t code = int16_t(FImprimante->pageLayout().pageSize().windowsId());
  // ACibleModifie reports only whether the printer's paper code differs from the stored one.
  // ControlerConfigurationCible may still replace the code, but its own flag stays local.
  ACibleModifie = code != o.FormatPapier;
  o.FormatPapier = code;
  ListerFormatsPapier(o.FormatPapierDisponible);
  bool modifie = false;
  ControlerConfigurationCible(modifie);
  const TConvertisseurUnitesImp c(FImprimante.get());
  const QSize physique = FImprimante->pageLayout().fullRectPixels(FImprimante->resolution()).size();
  // The paper size is in millimetres rounded to the nearest; OrienterCible floors it instead.
  FRapport->SetTaillePapier(QSize(int32_t(std::nearbyint(c.PixelsEnMillimetresX(physique.width()))),
                                  int32_t(std::nearbyint(c.PixelsEnMillimetresY(physique.height())))));
}

void TCibleRapportImprimante::ListerFormatsPapier(std::vector<std::pair<QString, int16_t>>& AListe) const {
  const QPrinterInfo info(*FImprimante);
  const QList<QPageSize> tailles = info.isNull() ? QList<QPageSize>() : info.supportedPageSizes();
  // Without printer information or listed sizes, the list keeps its previous content.
  if (tailles.isEmpty()) return;
  AListe.clear();
  for (const QPageSize& t : tailles) AListe.emplace_back(t.name().left(64), int16_t(t.windowsId()));
  // Sorted by name with a stable sort, so two sizes with the same name keep the printer's order.
  std::stable_sort(AListe.begin(), AListe.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TCibleRapportImprimante::ControlerConfigurationCible(bool& ACibleModifie) {
  TOptionsCibleImprimante& o = OptionsImprimante();
  const auto& liste = o.FormatPapierDisponible;
  if (liste.empty()) return;
  auto present = [&](int16_t code) {
    return std::any_of(liste.begin(), liste.end(), [code](const auto& p) { return p.second == code; });
  };
  // An empty list, or a format the printer lists, leaves the options alone. Otherwise A4 is used
  // if listed, else the first format by name.
  if (present(o.FormatPapier)) return;
  o.FormatPapier = present(ImprimanteCodeA4) ? ImprimanteCodeA4 : liste.front().second;
  ACibleModifie = true;
}

void TCibleRapportImprimante::ConfigurerCible() {
  TOptionsCibleImprimante& o = OptionsImprimante();
  // An unnamed printer is saved as "?" so the saved name is never empty, since empty means nothing
  // saved. RestaurerCible builds the same name to compare.
  FSauvegardeDeviceMode.NomPeripherique = FImprimante->printerName().isEmpty() ? QStringLiteral("?")
                                                                              : FImprimante->printerName();
  FSauvegardeDeviceMode.Copies = FImprimante->copyCount();
  FSauvegardeDeviceMode.Triees = FImprimante->collateCopies();
  FSauvegardeDeviceMode.Resolution = FImprimante->resolution();
  FSauvegardeDeviceMode.Papier = FImprimante->pageLayout().pageSize();
  FSauvegardeDeviceMode.Orientation = FImprimante->pageLayout().orientation();
  FSauvegardeOrientation = OrientationImprimante();
  // Options of zero or below, and a paper code of 0, leave the printer's own value. A code Qt maps
  // to no standard size is ignored too.
  if (o.NbCopies > 0) FImprimante->setCopyCount(o.NbCopies);
  if (o.Qualite > 0) FImprimante->setResolution(o.Qualite);
  FImprimante->setCollateCopies(o.CopiesTriees);
  if (o.FormatPapier != 0) {
    const QPageSize::PageSizeId id = QPageSize::id(int(o.FormatPapier));
    if (id != QPageSize::Custom) FImprimante->setPageSize(QPageSize(id));
  }
  const TPrinterOrientation voulue = FRapport->Options().Orientation;
  FImprimante->setPageOrientation(voulue == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // OrienterCible then refreshes the paper size and margins for that orientation.
  OrienterCible(voulue);
}

void TCibleRapportImprimante::RestaurerCible() {
  const QString nom = FImprimante->printerName().isEmpty() ? QStringLiteral("?") : FImprimante->printerName();
  // Restores only onto the printer that was configured. The saved name is cleared in every case,
  // so a second call does nothing.
  if (!FSauvegardeDeviceMode.NomPeripherique.isEmpty() && nom == FSauvegardeDeviceMode.NomPeripherique) {
    FImprimante->setCopyCount(FSauvegardeDeviceMode.Copies);
    FImprimante->setCollateCopies(FSauvegardeDeviceMode.Triees);
    FImprimante->setResolution(FSauvegardeDeviceMode.Resolution);
    FImprimante->setPageSize(FSauvegardeDeviceMode.Papier);
    FImprimante->setPageOrientation(FSauvegardeDeviceMode.Orientation);
  }
  FSauvegardeDeviceMode.NomPeripherique.clear();
}

void TCibleRapportImprimante::OrienterCible(TPrinterOrientation AOrientation) {
  // The report is handed the printer again only when the orientation actually changes.
  if (AOrientation != OrientationImprimante()) {
    FImprimante->setPageOrientation(AOrientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    FRapport->SetPrinterHandle(FImprimante.get());
  }
  const TConvertisseurUnitesImp c(FImprimante.get());
  const QSize physique = FImprimante->pageLayout().fullRectPixels(FImprimante->resolution()).size();
  // Millimetres are floored here, so 209.9 gives 209. The margins are recalculated each time,
  // since the printable area turns with the page.
  FRapport->SetTaillePapier(QSize(int32_t(std::floor(c.PixelsEnMillimetresX(physique.width()))),
                                  int32_t(std::floor(c.PixelsEnMillimetresY(physique.height())))));
  CalculerMarges();
}

bool TCibleRapportImprimante::ConfirmerNombrePages(int32_t ANombrePages) {
  const TOptionsCible& o = *FOptions;
  // True means stop. No question is asked when alerts are off, the limit is not positive, or the
  // count does not exceed it: with a limit of 50, 50 pages pass and 51 ask.
  if (!o.DeclencherAlerteCible || o.LimiteAlerteCible <= 0 || ANombrePages <= o.LimiteAlerteCible) return false;
  QString question = LireChaine(SConfirmerNombrePages);
  question.replace(QStringLiteral("%d"), QString::number(ANombrePages));
  const QString titre = LireChaine(SAttention);
  // The Question callback returns acceptance, so its answer is inverted. Otherwise the box
  // defaults to No, and No means stop.
  if (Question) return !Question(question, titre);
  return AfficherMessageSimple(true, question, titre, GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, nullptr, false,
                               true, int32_t(mrNo)) == mrNo;
}

bool TCibleRapportImprimante::ImprimerDocument(const TDocument& ADocument, int32_t APremierePage,
                                               int32_t ADernierePage) {
  // Pages are kept by number within [APremierePage, ADernierePage]. With none, the result is false
  // and the painter is never opened, so no job starts.
  if (ADocument.FPages.Count() == 0) return false;
  std::vector<TPage> pages;
  for (int32_t i = 0; i < ADocument.FPages.Count(); ++i) {
    const TPage& p = ADocument.FPages[i];
    if (p.FNumeroPage >= APremierePage && p.FNumeroPage <= ADernierePage) pages.push_back(p);
  }
  if (pages.empty()) return false;
  QPainter painter;
  // Opening the painter starts the job; if that fails, the impossible-printing message is thrown.
  if (!painter.begin(FImprimante.get())) throw EExceptionImpression(LireChaine(SImpressionImpossible));
  try {
    const TPrinterOrientation orientationFeuille = OrientationImprimante();
    for (size_t i = 0; i < pages.size(); ++i) {
      const TPageEnregistree* page = FRapport->GetPageApercu(pages[i].FNumeroPage);
      FRapport->TitreInfoProgression(LireChaine(SImpression) + QLatin1Char(' ') + LireChaine(SEnCours));
      // A page with no recorded preview draws nothing but still takes its sheet, since newPage
      // below runs regardless.
      if (page) {
        // A page generated in the orientation other than the sheet's is drawn turned by −90
        // degrees, and the transform is reset after it.
        const bool tournee = pages[i].FOrientation != orientationFeuille;
        if (tournee) TournerCanevas(painter, -90);
        page->Rejouer(painter);
        if (tournee) TournerCanevas(painter, 0);
      }
      // A new sheet is started only between pages, so no blank sheet ends the job.
      if (i + 1 < pages.size()) FImprimante->newPage();
      FRapport->Progresser(1);
    }
    painter.end();
    return true;
  } catch (...) {
    FImprimante->abort();
    painter.end();
    throw;
  }
}

void TCibleRapportImprimante::TournerCanevas(QPainter& AHandle, int32_t AAngle) {
  AHandle.resetTransform();
  if (AAngle == 0) return;
  // Turning by −90 about the origin moves the page above the sheet. Shifting first by the
  // printable height brings it back, so a point (x, y) lands at (y, height − x).
  if (AAngle == -90) AHandle.translate(0, TaillePageCible().height());
  AHandle.rotate(AAngle);
}

bool TCibleRapportImprimante::Lancer() {
  // A job still active from before is aborted before a new one starts.
  if (FImprimante->printerState() == QPrinter::Active) FImprimante->abort();
  // TerminerSortie runs on every exit, returns and exceptions alike. Its own exceptions are
  // swallowed so they cannot replace the one in flight.
  struct TFinSortie {
    TRapport* R;
    ~TFinSortie() {
      try {
        R->TerminerSortie();
      } catch (...) {
      }
    }
  } fin{FRapport};
  // Pages are generated only when none exist yet.
  if (FRapport->NumeroDernierePage() == 0) {
    FRapport->TitreInfoProgression(LireChaine(SGenerationEnCours));
    FRapport->GenererPages();
  }
  FRapport->ValiderGenerationPage();
  const TOptionsCible& o = *FOptions;
  int32_t premiere, derniere;
  // Split per resource, the whole numbering from 1 to the total is printed, with each document
  // filtered to it. Otherwise the range chosen in the list is used.
  if (o.UnDocumentParRessource) {
    premiere = 1;
    derniere = FListeDocuments.NombrePagesTotal();
  } else {
    premiere = FListeDocuments.NumeroPremierePage();
    derniere = FListeDocuments.NumeroDernierePage();
  }
  // A refusal throws the interruption, which TExceptionImpression::Traiter ends quietly.
  if (ConfirmerNombrePages(derniere - premiere + 1)) throw EExceptionImpressionInterruption();
  // A reversed range gives a progress total of 0 rather than a negative one.
  FRapport->InitProgression(uint32_t(std::max(0, derniere - premiere + 1)));
  // The sheets take the job's orientation (the last page generated may have turned the printer);
  // the pages of the other orientation are turned onto them.
  FImprimante->setPageOrientation(FRapport->Options().Orientation == poLandscape ? QPageLayout::Landscape
                                                                                 : QPageLayout::Portrait);
  const QString job = FRapport->Options().NomDuJob;
  if (!o.UnDocumentParRessource) {
    FImprimante->setDocName(job);
    if (AvantTravail) AvantTravail(job);
    return ImprimerDocument(FListeDocuments.DocumentUnique(), premiere, derniere);
  }
  bool resultat = false;
  for (int32_t d = 0; d < FListeDocuments.Count(); ++d) {
    const TDocument* doc = FListeDocuments.GetValeur(d);
    // Each job is named from its document's ASCII name, prefixed by the job name and an underscore
    // unless the job name is blank.
    const QString titre = job.trimmed().isEmpty() ? doc->NomEnAscii() : job + QLatin1Char('_') + doc->NomEnAscii();
    FImprimante->setDocName(titre);
    if (AvantTravail) AvantTravail(titre);
    if (ImprimerDocument(*doc, premiere, derniere)) resultat = true;
  }
  // True when at least one document had pages in the range and was printed.
  return resultat;
}
