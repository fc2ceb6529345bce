/*
 * Implements the target base, the list of targets by kind and the screen target. The base
 * registers each completed page under the document name the current printable gives it, and hands
 * option reading and writing to the options object that CreerOptions made. The list holds one slot
 * per kind, indexed by kind minus one, and stores each target's options under that kind's own key.
 * The screen target records its pages at the printer's resolution when a valid one was given, else
 * at the screen's, and takes their size from the document format in its options.
 */
#include "cible_rapport.h"

#include "proprietes.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TCibleRapport

TCibleRapport::TCibleRapport(TRapport* ARapport) : FRapport(ARapport) {}

TCibleRapport::~TCibleRapport() = default;

// The name starts empty and stays empty when the report has no current printable; the printable
// may fill it for this page number, and the page is then added with the report's orientation at
// that moment.
void TCibleRapport::EnregistrerPage(int32_t ANumeroPage) {
  QString nom;
  if (TImprimable* imprimable = FRapport->ImprimableCourant()) imprimable->NouveauDocument(ANumeroPage, nom);
  FListeDocuments.AjouterPage(nom, ANumeroPage, FRapport->Options().Orientation);
}

void TCibleRapport::LireOptions(const TProprietes& AProprietes) { FOptions->LireProps(AProprietes); }

void TCibleRapport::EcrireOptions(TProprietes& AProprietes) { FOptions->EcrireProps(AProprietes); }

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapport::CreerConvertisseur() {
  return std::make_unique<TConvertisseurUnitesImp>();
}

void TCibleRapport::LancerApercu() { FRapport->GenererPages(); }

void TCibleRapport::LibererApercu() { FRapport->LibererPages(); }

// ---------------------------------------------------------------------------------------------
// TListeCibleRapport

void TListeCibleRapport::Vider() {
  for (auto& c : FListe) c.reset();
}

void TListeCibleRapport::AjouterCible(std::unique_ptr<TCibleRapport> ACible, TypeCibleRapport ATypeCible) {
  if (ATypeCible == impCibleAucune) return;
  // The slot is the kind minus one, so impCibleImprimante lands in slot 0 and impCiblePublication
  // in slot 4; a second target of the same kind replaces and destroys the first.
  FListe[size_t(ATypeCible) - 1] = std::move(ACible);
}

TCibleRapport* TListeCibleRapport::GetCibleRapport(TypeCibleRapport ATypeCible) const {
  // impCibleAucune and kinds beyond the five slots give null instead of an index.
  if (ATypeCible == impCibleAucune || size_t(ATypeCible) > FListe.size()) return nullptr;
  return FListe[size_t(ATypeCible) - 1].get();
}

QString TListeCibleRapport::Cle(TypeCibleRapport ATypeCible) {
  switch (ATypeCible) {
    case impCibleImprimante: return QStringLiteral("OptionsCibleImprimante");
    case impCibleMail: return QStringLiteral("OptionsCibleMailImprimante");
    case impCiblePDF: return QStringLiteral("OptionsCiblePDF");
    case impCibleICAL: return QStringLiteral("OptionsCibleICAL");
    case impCiblePublication: return QStringLiteral("OptionsCiblePublication");
    case impCibleAucune: break;
  }
  // impCibleAucune has no key and gets the empty string.
  return QString();
}

void TListeCibleRapport::EcrireOptions(TProprietes& AProps) const {
  for (int t = impCibleImprimante; t <= impCiblePublication; ++t) {
    TCibleRapport* cible = GetCibleRapport(TypeCibleRapport(t));
    if (!cible) continue;
    const QString cle = Cle(TypeCibleRapport(t));
    // Each present target gets a fresh, empty set of sub-properties under its key, which its
    // options then fill; absent kinds write nothing.
    AProps.Ajouter(cle, TypeValeurProp(TProprietes()));
    cible->EcrireOptions(*AProps.SousProprietes(cle));
  }
}

void TListeCibleRapport::LireOptions(const TProprietes& AProps) const {
  for (int t = impCibleImprimante; t <= impCiblePublication; ++t) {
    TCibleRapport* cible = GetCibleRapport(TypeCibleRapport(t));
    if (!cible) continue;
    // A key missing from the properties leaves that target's options as they were.
    if (const TProprietes* noeud = AProps.Get(Cle(TypeCibleRapport(t)), static_cast<const TProprietes*>(nullptr)))
      cible->LireOptions(*noeud);
  }
}

// ---------------------------------------------------------------------------------------------
// TCibleRapportEcran

TCibleRapportEcran::TCibleRapportEcran(TRapport* ARapport, std::optional<QSize> AResolutionImprimante)
    : TCibleRapport(ARapport) {
  // A resolution with a zero or negative side counts as no printer, so the screen's dots per inch
  // are used instead.
  FPrinterDisponible = AResolutionImprimante.has_value() && AResolutionImprimante->width() > 0 &&
                       AResolutionImprimante->height() > 0;
  if (FPrinterDisponible) FResolutionImprimante = *AResolutionImprimante;
  // This is the last step because CreerOptions is virtual, and the options must exist before
  // OptionsImage is called.
  InitialiserOptions();
}

std::unique_ptr<TOptionsCible> TCibleRapportEcran::CreerOptions() { return std::make_unique<TOptionsCibleImage>(); }

TOptionsCibleImage& TCibleRapportEcran::OptionsImage() const {
  return dynamic_cast<TOptionsCibleImage&>(*FOptions);
}

QSize TCibleRapportEcran::ResolutionSortie() const {
  return FPrinterDisponible ? FResolutionImprimante : TConvertisseurUnitesImp::PixelsPerInchScreen();
}

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapportEcran::CreerConvertisseur() {
  if (FPrinterDisponible) return std::make_unique<TConvertisseurUnitesImp>(FResolutionImprimante);
  return std::make_unique<TConvertisseurUnitesImp>();
}

QSize TCibleRapportEcran::TaillePageCible() {
  const TRenduImage& rendu = OptionsImage().RenduImage;
  QSize t = rendu.TailleDocumentPixel();
  // A custom format keeps its stored width and height in either orientation; other formats swap
  // them in landscape.
  if (rendu.FormatDocument != impPersonnalise && FRapport->Options().Orientation == poLandscape) t.transpose();
  const QSize ecran = TConvertisseurUnitesImp::PixelsPerInchScreen();
  const QSize sortie = ResolutionSortie();
  // The size is scaled from screen pixels to output pixels in 64 bits. For example, 794 px wide
  // with a 96 dpi screen and a 600 dpi printer gives 794 * 600 / 96 = 4962 (truncated). The max
  // guards against a zero screen resolution.
  return QSize(int32_t(int64_t(t.width()) * sortie.width() / std::max(1, ecran.width())),
               int32_t(int64_t(t.height()) * sortie.height() / std::max(1, ecran.height())));
}

QSize TCibleRapportEcran::TaillePhysiquePage() {
  const QSize t = TaillePageCible();
  // Unlike TaillePageCible, this also sets the report's page size.
  FRapport->SetTaillePage(t);
  return t;
}

void TCibleRapportEcran::CreerMetafileEtCanvas(std::unique_ptr<TPageEnregistree>& AMetafile,
                                               std::unique_ptr<TCanevas>& AMetafileCanvas) {
  auto page = std::make_unique<TPageEnregistree>();
  const QSize resolution = ResolutionSortie();
  page->PixelsParPouceX = resolution.width();
  page->PixelsParPouceY = resolution.height();
  page->Taille = TaillePageCible();
  // The canvas is built on the page, through FabriqueCanevas when one is set.
  std::unique_ptr<TCanevas> canevas = FabriqueCanevas ? FabriqueCanevas(*page) : std::make_unique<TCanevas>(*page);
  // Brings the canvas font to the page's vertical resolution, so that its point size keeps the
  // same physical size on the page.
  TDessinImp::AdapterResolutionFont(resolution.height(), canevas->Font());
  AMetafile = std::move(page);
  AMetafileCanvas = std::move(canevas);
}

void TCibleRapportEcran::ConfigurerCible() { FRapport->SetTaillePapier(OptionsImage().RenduImage.TailleDocumentMM()); }

void TCibleRapportEcran::OrienterCible(TPrinterOrientation AOrientation) {
  (void)AOrientation;
  // The orientation is not used: the paper keeps the format's size, and landscape is handled by
  // the swap in TaillePageCible.
  FRapport->SetTaillePapier(OptionsImage().RenduImage.TailleDocumentMM());
}

void TCibleRapportEcran::LireConfigurationCible(bool& ACibleModifie) {
  // The screen target never reports a change of configuration.
  ACibleModifie = false;
  ConfigurerCible();
}
