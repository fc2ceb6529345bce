// Footnotes of a printable under each way of handling them: none, under the block, after the page,
// gathered at the end, and handled by someone else. The printable adds one note per element it
// draws, whatever the handling, and writes the pending ones (at most a given number per block) when
// the report gives it a footnote block. A generation that keeps asking for blocks past a bound fails
// instead of running for ever.

#include "aide_canevas.h"
#include "cible_rapport.h"
#include "rapport.h"

#include <gtest/gtest.h>

namespace {

class ImprimableRenvois : public TImprimable {
 public:
  ImprimableRenvois(TRapport* R, int ANombre, int ANotesParBloc)
      : TImprimable(R), FNombre(ANombre), FNotesParBloc(ANotesParBloc) {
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
    FNotes << QStringLiteral("n%1").arg(FPosition + 1);
    return true;
  }
  void ImprimerRenvois(TBlocImpression& ABloc, bool) override {
    if (FNotes.isEmpty()) return;
    const QStringList ecrites = FNotes.mid(0, FNotesParBloc);
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, ecrites.join(QLatin1Char(',')));
    FNotes.remove(0, ecrites.size());
  }
  void PasserALaSuite() override { ++FPosition; }
  bool EstEpuise() override { return FPosition >= FNombre; }
  bool IlResteDesRenvois() override { return !FNotes.isEmpty(); }

 private:
  int FNombre;
  int FNotesParBloc;
  int FPosition = 0;
  QStringList FNotes;
  int FAppels = 0;
};

TEST(Renvois, SelonLaGestionDuImprimable) {
  struct Cas {
    const char* Nom;
    TypeGestionRenvoisImp Gestion;
    bool Delegues;
    int Elements, NotesParBloc;
    QList<QStringList> Pages;
  };
  const Cas cas[] = {
      // Notes kept by the printable but no footnote handling: never printed, and they do not keep
      // the generation going once the elements are out.
      {"aucun", impRenvoisAucun, false, 5, 10, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}}},
      {"délégués", impRenvoisApresPage, true, 5, 10, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}}},
      // Under the block or after the page: the notes of a full page open the next one, and the
      // elements fill the rest of it.
      {"sous le bloc", impRenvoisSousBloc, false, 5, 10, {{"E1", "E2"}, {"n1,n2", "E3", "E4"}, {"n3,n4", "E5"}, {"n5"}}},
      {"après la page", impRenvoisApresPage, false, 5, 10, {{"E1", "E2"}, {"n1,n2", "E3", "E4"}, {"n3,n4", "E5"}, {"n5"}}},
      // Notes that need more than one block go on in the next block before the elements resume.
      {"une note par bloc", impRenvoisApresPage, false, 3, 1, {{"E1", "E2"}, {"n1", "n2", "E3"}, {"n3"}}},
      {"cumulés à la fin", impRenvoisCumulesALaFin, false, 5, 10, {{"E1", "E2"}, {"E3", "E4"}, {"E5"}, {"n1,n2,n3,n4,n5"}}},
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
    ImprimableRenvois imprimable(&rapport, c.Elements, c.NotesParBloc);
    imprimable.Options()->GestionRenvois = c.Gestion;
    imprimable.Options()->RenvoisSontDelegues = c.Delegues;
    EXPECT_NO_THROW(rapport.GenererPages()) << c.Nom;
    QList<QStringList> pages;
    for (int i = 1; i <= rapport.NumeroDernierePage(); ++i) pages << TextesEcrits(*rapport.GetPageApercu(i));
    EXPECT_EQ(pages, c.Pages) << c.Nom;
  }
}

}  // namespace
