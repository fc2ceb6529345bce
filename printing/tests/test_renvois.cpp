// Footnotes of a printable under each way of handling them: none, under the block, after the page,
// gathered at the end, and handled by someone else. The printable adds one note per element it
// draws and writes the pending ones when the report gives it a footnote block.

#include "aide_canevas.h"
#include "cible_rapport.h"
#include "rapport.h"

#include <gtest/gtest.h>

namespace {

class ImprimableRenvois : public TImprimable {
 public:
  ImprimableRenvois(TRapport* R, int ANombre) : TImprimable(R), FNombre(ANombre) {
    SetOptions(std::make_unique<TOptionsImprimable>());
  }
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPosition = 0;
    FNotes.clear();
  }
  void DemanderBloc(bool, bool AAvecRenvois, TypeOptionBlocImp& AOptions, QSize& ATaille) override {
    if (++FAppels > 1000) throw std::runtime_error("la génération ne finit pas");
    const QSize page = FRapport->TaillePage();
    if (AAvecRenvois && !FNotes.isEmpty()) {
      AOptions = OptionBloc(obHauteurFixe);
      ATaille = QSize(page.width(), page.height() / 10);
    } else if (EstEpuise()) {
      // Pending notes once everything is drawn: asked for on a page of their own.
      AOptions = OptionBloc(obNouvellePage);
      ATaille = QSize(page.width(), page.height() / 10);
    } else {
      AOptions = OptionBloc(obHauteurFixe);
      ATaille = QSize(page.width(), page.height() * 4 / 10);
    }
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, QStringLiteral("E%1").arg(FPosition + 1));
    // Without footnote handling the printable keeps no notes.
    if (FOptions->GestionRenvois != impRenvoisAucun) FNotes << QStringLiteral("n%1").arg(FPosition + 1);
    return true;
  }
  void ImprimerRenvois(TBlocImpression& ABloc, bool) override {
    if (FNotes.isEmpty()) return;
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, FNotes.join(QLatin1Char(',')));
    FNotes.clear();
  }
  void PasserALaSuite() override { ++FPosition; }
  bool EstEpuise() override { return FPosition >= FNombre; }
  bool IlResteDesRenvois() override { return !FNotes.isEmpty(); }

 private:
  int FNombre;
  int FPosition = 0;
  QStringList FNotes;
  int FAppels = 0;
};

TEST(Renvois, SelonLaGestionDuImprimable) {
  struct Cas {
    const char* Nom;
    TypeGestionRenvoisImp Gestion;
    bool Delegues;
    QList<QStringList> Pages;
  };
  const Cas cas[] = {
      {"aucun", impRenvoisAucun, false, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}}},
      {"délégués", impRenvoisApresPage, true, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}}},
      // Under the block or after the page: the notes of a full page open the next one, which stays
      // in footnotes until it is full in turn; the elements go on from the page after.
      {"sous le bloc", impRenvoisSousBloc, false, {{"E1", "E2"}, {"n1,n2"}, {"E3", "E4"}, {"n3,n4"}, {"E5"}, {"n5"}}},
      {"après la page", impRenvoisApresPage, false, {{"E1", "E2"}, {"n1,n2"}, {"E3", "E4"}, {"n3,n4"}, {"E5"}, {"n5"}}},
      {"cumulés à la fin", impRenvoisCumulesALaFin, false, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}, {"n1,n2,n3,n4,n5"}}},
  };
  for (const Cas& c : cas) {
    TRapport rapport;
    TCibleRapportEcran cible(&rapport, QSize(600, 600));
    cible.OptionsImage().RenduImage.FormatDocument = impA4;
    cible.FabriqueCanevas = [](TPageEnregistree& p) { return std::make_unique<TCanevasEssai>(p); };
    rapport.SetCibleRapport(&cible, impCibleImprimante);
    rapport.Options().Orientation = poPortrait;
    rapport.Options().AvecDate = false;
    rapport.Options().AvecPage = false;
    rapport.Options().AvecCopyright = false;
    ImprimableRenvois imprimable(&rapport, 5);
    imprimable.Options()->GestionRenvois = c.Gestion;
    imprimable.Options()->RenvoisSontDelegues = c.Delegues;
    EXPECT_NO_THROW(rapport.GenererPages()) << c.Nom;
    QList<QStringList> pages;
    for (int i = 1; i <= rapport.NumeroDernierePage(); ++i) pages << TextesEcrits(*rapport.GetPageApercu(i));
    EXPECT_EQ(pages, c.Pages) << c.Nom;
  }
}

}  // namespace
