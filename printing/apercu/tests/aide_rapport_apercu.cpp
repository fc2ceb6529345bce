/*
 * Builds the preview tests' reports: a TRapportEssaiApercu owns a report, a scripted screen
 * target, an optional real PDF target and a test printable yielding a fixed number of blocks. Each
 * creator registers one target, sets the options, adds the printable and generates the pages with
 * LancerApercu. The small functions after them reach into the owned targets so that tests can
 * change options, or script and observe the screen target's output.
 */
#include "aide_rapport_apercu.h"

#include "cible_pdf.h"
#include "cible_rapport.h"
#include "rapport.h"

namespace {

// Blocks of two thirds of the page: one per page.
class TImprimableEssaiApercu : public TImprimable {
 public:
  TImprimableEssaiApercu(TRapport* R, int ANombre) : TImprimable(R), FNombre(ANombre) {
    SetOptions(std::make_unique<TOptionsImprimable>());
  }
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    // Reset so that each new generation, such as a LancerApercu after an output, starts again from
    // block 1.
    FPosition = 0;
  }
  void DemanderBloc(bool, bool, TypeOptionBlocImp& AOptions, QSize& ATaille) override {
    AOptions = OptionBloc(obHauteurFixe);
    // A fixed height of two thirds of the report's page height: for a page 3508 pixels high, 2338.
    ATaille = QSize(FRapport->TaillePage().width(), FRapport->TaillePage().height() * 2 / 3);
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    TCanevas& c = ABloc.Canvas();
    const TRect r = ABloc.Rect();
    c.Pen().Color = 0x804000;
    c.Pen().Width = 6;
    c.Brush().Color = 0xF0E0D0;
    c.Rectangle(Rect(r.Left + 20, r.Top + 20, r.Right - 20, r.Bottom - 20));
    c.Font().SetSize(48);
    c.Font().Style = fsBold;
    c.Brush().Style = bsClear;
    c.TextOut(r.Left + 120, r.Top + 120, QStringLiteral("Bloc %1").arg(FPosition + 1));
    c.Pen().Color = 0x0000C0;
    c.MoveTo(r.Left + 120, r.Top + 500);
    c.LineTo(r.Right - 120, r.Bottom - 120);
    return true;
  }
  void PasserALaSuite() override { ++FPosition; }
  // Exhausted after FNombre blocks; with 0 it is exhausted at once.
  bool EstEpuise() override { return FPosition >= FNombre; }

 private:
  int FNombre;
  int FPosition = 0;
};

class TCibleEssaiApercu : public TCibleRapportEcran {
 public:
  using TCibleRapportEcran::TCibleRapportEcran;
  bool Lancer() override {
    // Counted even when the run fails or throws.
    ++Lancements;
    struct TFinSortie {
      TRapport* R;
      ~TFinSortie() { R->TerminerSortie(); }
    } fin{FRapport};
    if (FRapport->NumeroDernierePage() == 0) FRapport->GenererPages();
    FRapport->ValiderGenerationPage();
    if (Pendant) Pendant();
    // The range is recorded before the scripted answer, so an Interruption still leaves it
    // readable.
    Plage = {ListeDocuments().NumeroPremierePage(), ListeDocuments().NumeroDernierePage()};
    if (Reponse == TLancerEssai::Interruption) throw EExceptionImpressionInterruption();
    return Reponse == TLancerEssai::Vrai;
  }
  TLancerEssai Reponse = TLancerEssai::Faux;
  int Lancements = 0;
  std::function<void()> Pendant;
  std::pair<int, int> Plage{0, 0};
};

}  // namespace

// Rapport is declared first, so it is built before and destroyed after the targets and printable,
// which are given its address.
struct TRapportEssaiApercu {
  TRapport Rapport;
  TCibleEssaiApercu Cible{&Rapport, QSize(300, 300)};
  std::unique_ptr<TCibleRapportPDF> CiblePDF;
  std::unique_ptr<TImprimableEssaiApercu> Imprimable;
};

// Defined here, where TRapportEssaiApercu is complete; the header only declares it.
void TRapportEssaiApercuSuppression::operator()(TRapportEssaiApercu* ARapport) const { delete ARapport; }

TRapportEssaiApercuPtr CreerRapportEssaiApercu(int ANbPages, bool APortrait, TGenreCibleApercu AGenre) {
  TRapportEssaiApercuPtr r(new TRapportEssaiApercu);
  r->Cible.OptionsImage().RenduImage.FormatDocument = impA4;
  // TypeCibleDeGenre registers Autre as impCibleICAL and Aucune as impCibleAucune.
  r->Rapport.SetCibleRapport(&r->Cible, TypeCibleDeGenre(AGenre));
  TOptionsRapport& o = r->Rapport.Options();
  o.Orientation = APortrait ? poPortrait : poLandscape;
  o.AvecDate = false;
  o.AvecCopyright = false;
  r->Imprimable = std::make_unique<TImprimableEssaiApercu>(&r->Rapport, ANbPages);
  // Generation comes last, once the target, options and printable are all in place.
  r->Rapport.LancerApercu();
  return r;
}

TRapportEssaiApercuPtr CreerRapportPDFApercu(int ANbPages, const QString& ADossier) {
  TRapportEssaiApercuPtr r(new TRapportEssaiApercu);
  // The screen target is still built as a member, but only the PDF target is registered.
  r->CiblePDF = std::make_unique<TCibleRapportPDF>(&r->Rapport, QSize(300, 300));
  TOptionsCiblePDF& p = r->CiblePDF->OptionsPDF();
  p.ConfirmationRepertoire = false;
  p.Repertoire = ADossier;
  r->Rapport.SetCibleRapport(r->CiblePDF.get(), impCiblePDF);
  TOptionsRapport& o = r->Rapport.Options();
  o.Orientation = poPortrait;
  o.AvecDate = false;
  o.AvecCopyright = false;
  o.NomDuJob = QStringLiteral("Apercu");
  r->Imprimable = std::make_unique<TImprimableEssaiApercu>(&r->Rapport, ANbPages);
  r->Rapport.LancerApercu();
  return r;
}

TRapport* RapportEssai(TRapportEssaiApercu& ARapport) { return &ARapport.Rapport; }
// Only for reports from CreerRapportPDFApercu; elsewhere CiblePDF is empty.
void ConfirmationRepertoireEssai(TRapportEssaiApercu& ARapport, bool AConfirmation, bool AOuvertureDossier) {
  ARapport.CiblePDF->OptionsPDF().ConfirmationRepertoire = AConfirmation;
  ARapport.CiblePDF->OptionsPDF().OuvertureDossier = AOuvertureDossier;
}
QString RepertoirePDFEssai(const TRapportEssaiApercu& ARapport) { return ARapport.CiblePDF->OptionsPDF().Repertoire; }
void InterdireSortieEssai(TRapportEssaiApercu& ARapport, bool AValeur) {
  ARapport.Rapport.Options().InterdireSortie = AValeur;
}
void MargesNonImprimablesEssai(TRapportEssaiApercu& ARapport, double AHorizontale, double AVerticale) {
  // The PDF target when the report has one, else the screen target.
  TCibleRapport& cible = ARapport.CiblePDF ? static_cast<TCibleRapport&>(*ARapport.CiblePDF)
                                           : static_cast<TCibleRapport&>(ARapport.Cible);
  cible.Options().MargesNonImprimable = TMarges(AHorizontale, AVerticale, AHorizontale, AVerticale);
}
void UnDocumentParRessourceEssai(TRapportEssaiApercu& ARapport, bool AValeur) {
  // Always the screen target, even on a PDF report, as are the output's script and records below.
  ARapport.Cible.Options().UnDocumentParRessource = AValeur;
}
void ReponseLancerEssai(TRapportEssaiApercu& ARapport, TLancerEssai AReponse) { ARapport.Cible.Reponse = AReponse; }
void PendantLancerEssai(TRapportEssaiApercu& ARapport, std::function<void()> AAction) {
  ARapport.Cible.Pendant = std::move(AAction);
}
int NombreLancerEssai(const TRapportEssaiApercu& ARapport) { return ARapport.Cible.Lancements; }
std::pair<int, int> PlageLancerEssai(const TRapportEssaiApercu& ARapport) { return ARapport.Cible.Plage; }
