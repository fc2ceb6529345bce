/*
 * Exercises the report's page generation through scripted printables drawn on test canvases and
 * read back as text. RapportEssai sets up a report and its screen target with fixed paper and no
 * header or footer. ImprimableEssai replays a list of Element records: DemanderBloc sizes the
 * current one, ImprimerBloc draws its name and number and records the block's rectangle, and
 * PasserALaSuite moves on. TextesDesPages collects what each generated page wrote, so most cases
 * compare whole pages of text. Further cases drive blocks, grids, geometry, page numbers, saved
 * options and ownership directly through the report's methods.
 */
#include "aide_canevas.h"
#include "cible_rapport.h"
#include "rapport.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A report on the screen target standing in for a 600-dpi printer, A4, no header or footer, and
// canvases whose texts measure |Height| pixels per character.
struct RapportEssai {
  // Declared before Cible, which takes its address, so the report is built first and destroyed
  // last.
  TRapport Rapport;
  TCibleRapportEcran Cible{&Rapport, QSize(600, 600)};
  RapportEssai() {
    Cible.OptionsImage().RenduImage.FormatDocument = impA4;
    // Each recorded page is drawn on a test canvas; TextesEcrits later reads back what was written
    // on it.
    Cible.FabriqueCanevas = [](TPageEnregistree& p) { return std::make_unique<TCanevasEssai>(p); };
    Rapport.SetCibleRapport(&Cible, impCibleImprimante);
    TOptionsRapport& o = Rapport.Options();
    o.Orientation = poPortrait;
    o.AvecDate = false;
    o.AvecPage = false;
    o.AvecCopyright = false;
  }
};

// One element of a scripted printable: the height it asks for (a fraction of the usable page),
// whether it draws, and what it raises.
struct Element {
  // Fraction of the usable page height: 0.1 on a usable height of 6000 asks for 600 pixels, and
  // 10.0 asks for ten pages' worth.
  double Hauteur = 0.1;
  // When false, ImprimerBloc returns false without drawing, so the block counts as empty.
  bool Dessine = true;
  // When true, ImprimerBloc raises EAbortImpressionSource before drawing.
  bool AbandonSource = false;
  // Passed back as is from DemanderBloc.
  TypeOptionBlocImp Options = OptionBloc(obHauteurFixe);
  double Minimale = 0;  // the least height the element needs (a fraction of the usable page)
};

// FPosition indexes FElements: DemanderBloc sizes the element at FPosition, ImprimerBloc draws it,
// PasserALaSuite advances, and the printable is exhausted once FPosition reaches the end;
// footnotes, when enabled, come after that.
class ImprimableEssai : public TImprimable {
 public:
  // The base constructor registers the printable with R, as the count in
  // LesImprimablesAppartiennentAQuiLesCree shows.
  ImprimableEssai(TRapport* R, QString Nom, std::vector<Element> Elements,
                  TPrinterOrientation Orientation = poPortrait)
      : TImprimable(R), FNom(std::move(Nom)), FElements(std::move(Elements)), FOrientation(Orientation) {
    // Gives the printable its own options, so Options() is never null here, unlike
    // ImprimableSansOptions.
    SetOptions(std::make_unique<TOptionsImprimable>());
  }
  // Rewinds to the first element and restores the footnote flag, so a later generation replays the
  // same script.
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPosition = 0;
    FRenvois = FAvecRenvois;
  }
  void DemanderBloc(bool, bool AAvecRenvois, TypeOptionBlocImp& AOptions, QSize& ATaille) override {
    // FAppels is never reset, so more than 1000 requests over the printable's life fail the case
    // instead of looping forever.
    if (++FAppels > 1000) throw std::runtime_error("la génération ne finit pas");
    const QSize page = FRapport->TaillePage();
    // Only footnotes remain: a block of a tenth of the page, of fixed height when footnotes are
    // asked for, otherwise on a new page.
    if (EstEpuise()) {
      // Footnotes gathered at the end: on their own page.
      AOptions = AAvecRenvois ? OptionBloc(obHauteurFixe) : TypeOptionBlocImp(OptionBloc(obNouvellePage));
      ATaille = QSize(page.width(), page.height() / 10);
      return;
    }
    AOptions = FElements[FPosition].Options;
    // With a usable height of 6000 and Hauteur 0.4 this asks for 2400; two such fit on a page, a
    // third goes to the next.
    ATaille = QSize(page.width(), int(page.height() * FElements[FPosition].Hauteur));
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    const Element& e = FElements[FPosition];
    // Runs before any abort or drawing, so a case can act in the middle of the generation.
    if (AvantDessin) AvantDessin();
    // Raised before drawing, so the aborted element leaves no text.
    if (e.AbandonSource) throw EAbortImpressionSource(QStringLiteral("abandon"));
    if (!e.Dessine) return false;
    // Writes the name and the 1-based element number, such as "A1" or "B2", which the expected
    // pages list.
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, FNom + QString::number(FPosition + 1));
    // Kept in drawing order for the geometry checks.
    Rects.push_back(ABloc.Rect());
    return true;
  }
  void ImprimerRenvois(TBlocImpression& ABloc, bool) override {
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, QStringLiteral("renvois ") + FNom);
    // Footnotes are written once; afterwards IlResteDesRenvois reports none left.
    FRenvois = false;
  }
  int32_t HauteurMinimale(TBlocImpression&) override {
    // Minimale of 0.5 on a usable height of 6000 gives 3000; exhausted printables need nothing.
    return EstEpuise() ? 0 : int32_t(FRapport->TaillePage().height() * FElements[FPosition].Minimale);
  }
  void PasserALaSuite() override { ++FPosition; }
  bool EstEpuise() override { return FPosition >= FElements.size(); }
  bool IlResteDesRenvois() override { return FRenvois; }
  TPrinterOrientation GetOrientationCourante() override { return FOrientation; }
  // Without a Documents callback the base behaviour applies; with one, each page number is given
  // the callback's document name.
  bool NouveauDocument(int32_t ANumeroPage, QString& ANomDocument) override {
    if (!Documents) return TImprimable::NouveauDocument(ANumeroPage, ANomDocument);
    ANomDocument = Documents(ANumeroPage);
    return true;
  }

  // Copied into FRenvois by each InitialiserImpression.
  bool FAvecRenvois = false;
  std::vector<TRect> Rects;
  // Optional hook called at the start of each ImprimerBloc.
  std::function<void()> AvantDessin;
  // Maps a page number to the name of its document.
  std::function<QString(int32_t)> Documents;

 private:
  QString FNom;
  std::vector<Element> FElements;
  TPrinterOrientation FOrientation;
  size_t FPosition = 0;
  bool FRenvois = false;
  int FAppels = 0;
};

// Pages run from 1 to NumeroDernierePage; with no page the list is empty.
QList<QStringList> TextesDesPages(const TRapport& R) {
  QList<QStringList> r;
  for (int i = 1; i <= R.NumeroDernierePage(); ++i) r << TextesEcrits(*R.GetPageApercu(i));
  return r;
}

// --- Generation scenarios ---

struct Scenario {
  const char* Nom;
  // By the expected pages, each source replays every printable in order.
  std::vector<int> Sources;  // one per source: 1 when it forces a new page; empty: no source
  std::vector<std::vector<Element>> Imprimables;
  std::vector<TPrinterOrientation> Orientations;  // per printable, portrait when absent
  // Texts expected on each page, page by page.
  QList<QStringList> Pages;
};

TEST(Rapport, ScenariosDeGeneration) {
  // Elements: petit asks a tenth of the page, vide draws nothing, abandon aborts its source,
  // tropGrand asks ten pages and grand 0.4 of one.
  const Element petit{0.1};
  const Element vide{0.1, false};
  const Element abandon{0.1, true, true};
  const Element tropGrand{10.0};
  const Element grand{0.4};
  // By these expectations: without sources each printable opens a page, a forced break applies
  // once per source, an empty printable leaves no page, and an aborted source keeps the pages
  // already made.
  const std::vector<Scenario> scenarios = {
      {"sans source, chaque imprimable sur une page", {}, {{petit}, {petit, petit}}, {}, {{"A1"}, {"B1", "B2"}}},
      {"saut forcé pour le premier imprimable de chaque source seulement", {1, 1}, {{petit}, {petit}}, {},
       {{"A1", "B1"}, {"A1", "B1"}}},
      {"source sans saut forcé", {1, 0}, {{petit}, {petit}}, {}, {{"A1", "B1", "A1", "B1"}}},
      {"un imprimable vide ne laisse pas de page", {}, {{petit}, {vide}, {petit}}, {}, {{"A1"}, {"C1"}}},
      {"les éléments passent à la page suivante", {}, {{grand, grand, grand}}, {}, {{"A1", "A2"}, {"A3"}}},
      {"un bloc trop grand prend la page entière", {}, {{petit, tropGrand}}, {}, {{"A1"}, {"A2"}}},
      {"une autre orientation ouvre une page", {0}, {{petit}, {petit}, {petit}},
       {poPortrait, poLandscape, poLandscape}, {{"A1"}, {"B1", "C1"}}},
      {"une source abandonnée garde ses pages", {1, 1}, {{petit, abandon}, {petit}}, {},
       {{"A1"}, {"A1"}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.Nom);
    RapportEssai e;
    // Printables stay alive for the whole pass, since the report does not own them.
    std::vector<std::unique_ptr<ImprimableEssai>> imprimables;
    // Printable i is named 'A' + i, so the first three are A, B and C.
    for (size_t i = 0; i < s.Imprimables.size(); ++i)
      imprimables.push_back(std::make_unique<ImprimableEssai>(
          &e.Rapport, QString(QChar('A' + int(i))), s.Imprimables[i],
          i < s.Orientations.size() ? s.Orientations[i] : poPortrait));
    for (int saut : s.Sources) {
      auto source = std::make_unique<TSourceImprimable>();
      source->SautPageForcer = saut != 0;
      e.Rapport.AjouterSourceImprimable(std::move(source));
    }
    // An exception fails the case with its message, but the pages made so far are still compared.
    try {
      e.Rapport.GenererPages();
    } catch (const Exception& ex) {
      ADD_FAILURE() << ex.Message().toStdString();
    }
    EXPECT_EQ(TextesDesPages(e.Rapport), s.Pages);
    // Even when a printable asked for landscape, the report's orientation is portrait again after
    // generating.
    EXPECT_EQ(e.Rapport.Options().Orientation, poPortrait);  // given back after the generation
    e.Rapport.LibererPages();
  }
}

TEST(Rapport, OrientationEtTailleDesPages) {
  RapportEssai e;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{}});
  ImprimableEssai b(&e.Rapport, QStringLiteral("B"), {Element{}}, poLandscape);
  e.Rapport.GenererPages();
  ASSERT_EQ(e.Rapport.NumeroDernierePage(), 2);
  const QSize p1 = e.Rapport.GetPageApercu(1)->Taille;
  const QSize p2 = e.Rapport.GetPageApercu(2)->Taille;
  // 794 × 600 / 96 = 4962.5 and 1123 × 600 / 96 = 7018.75, both cut down to 4962 × 7018.
  EXPECT_EQ(p1, QSize(4962, 7018));  // A4 at 96 dpi (794 × 1123) scaled to 600 dpi
  // The landscape page is the portrait size with width and height swapped.
  EXPECT_EQ(p2, p1.transposed());
  // Asking past the last page gives null.
  EXPECT_EQ(e.Rapport.GetPageApercu(3), nullptr);
  const TListeDocuments& docs = e.Cible.ListeDocuments();
  // Both orientations end up in a single document whose second page is marked landscape.
  ASSERT_EQ(docs.Count(), 1);
  EXPECT_EQ(docs.DocumentUnique().FPages[1].FOrientation, poLandscape);
}

TEST(Rapport, RienAImprimerNeLaissePasDePage) {
  RapportEssai e;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.1, false}, Element{0.1, false}});
  // A printable with no elements at all.
  ImprimableEssai b(&e.Rapport, QStringLiteral("B"), {});
  try {
    e.Rapport.GenererPages();
    // Reached only when the generation returns normally.
    FAIL() << "aucune exception";
  } catch (const EExceptionImpressionAucuneDonnee& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("Aucune donnée à imprimer !"));
  }
  // Neither pages nor documents are left behind.
  EXPECT_EQ(e.Rapport.NumeroDernierePage(), 0);
  EXPECT_EQ(e.Cible.ListeDocuments().NombrePagesTotal(), 0);
}

// Both 0.2 elements share page 1; the gathered footnotes get a page of their own.
TEST(Rapport, RenvoisCumulesSurUnePageFinale) {
  RapportEssai e;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.2}, Element{0.2}});
  a.Options()->GestionRenvois = impRenvoisCumulesALaFin;
  a.FAvecRenvois = true;
  e.Rapport.GenererPages();
  EXPECT_EQ(TextesDesPages(e.Rapport), (QList<QStringList>{{"A1", "A2"}, {"renvois A"}}));
}

TEST(Rapport, UneGenerationNeSeRelancePasDepuisLesMessages) {
  RapportEssai e;
  QWidget fenetre;
  // The owner window is disabled while generating and enabled again afterwards.
  e.Rapport.SetFenetreProprietaire(&fenetre);
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{}});
  bool refuse = false, desactivee = false;
  // During drawing, releasing the preview is refused and a second generation raises, yet the
  // running one completes with its single page.
  a.AvantDessin = [&] {
    desactivee = !fenetre.isEnabled();
    // What a message processed during the generation might do: close the preview, print again.
    try {
      e.Rapport.LibererApercu();
    } catch (const EExceptionImpression&) {
      refuse = true;
    }
    EXPECT_THROW(e.Rapport.GenererPages(), EExceptionImpression);
  };
  // Runs the generation that calls AvantDessin.
  e.Rapport.LancerApercu();
  EXPECT_TRUE(refuse);
  EXPECT_TRUE(desactivee);
  EXPECT_TRUE(fenetre.isEnabled());
  EXPECT_EQ(TextesDesPages(e.Rapport), (QList<QStringList>{{"A1"}}));
  e.Rapport.LibererApercu();
  // Once the generation is over, releasing the preview drops every page.
  EXPECT_EQ(e.Rapport.NumeroDernierePage(), 0);
}

// --- Blocks ---

TEST(Rapport, PlacementDesBlocs) {
  RapportEssai e;
  // c converts centimetres at the target's 600 dpi, so the 1 cm gutters can be checked in pixels.
  TConvertisseurUnitesImp c(QSize(600, 600));
  TConvertisseurUnitesCourantPortee portee(c);
  // The target is configured and the pages built by hand, so blocks can be requested without a
  // generation.
  e.Rapport.ConfigurerCible();
  e.Rapport.ConstruirePages(true);
  const TPoint o = e.Rapport.OriginePage();
  const QSize page = e.Rapport.TaillePage();
  const int cm = c.CentimetresEnPixelsX(1);
  const TGouttieres gouttieres(1, 1);
  // One cell of a two-column, one-row split of a quarter-page band, with gutters between cells.
  const QSize moitie = TRapport::DecoupageRegulier(2, 1, gouttieres, QSize(page.width(), page.height() / 4));
  TBlocImpression* b = e.Rapport.GetBloc(gouttieres, moitie, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Rect(), Rect(o.X, o.Y, o.X + moitie.width(), o.Y + moitie.height()));  // no gutter before
  // Only one block may be out at a time: a second request before ReleaseBloc raises.
  EXPECT_THROW(e.Rapport.GetBloc(gouttieres, moitie, false), EExceptionImpression);
  e.Rapport.ReleaseBloc(b, false);
  b = e.Rapport.GetBloc(gouttieres, moitie, false);
  // The next cell lies to the right of the first, one centimetre gutter further.
  EXPECT_EQ(b->Rect().Left, o.X + moitie.width() + cm);
  EXPECT_EQ(b->Rect().Top, o.Y);
  const TRect second = b->Rect();
  // Released as blank, the block's room is not used up, so the next request gets the same
  // rectangle.
  e.Rapport.ReleaseBloc(b, true);  // left blank: the same room is offered again
  b = e.Rapport.GetBloc(gouttieres, moitie, false);
  EXPECT_EQ(b->Rect(), second);
  e.Rapport.ReleaseBloc(b, false);
  // The next line starts below the gutter.
  b = e.Rapport.GetBloc(gouttieres, moitie, false);
  EXPECT_EQ(b->Rect().Left, o.X);
  EXPECT_EQ(b->Rect().Top, o.Y + moitie.height() + c.CentimetresEnPixelsY(1));
  e.Rapport.ReleaseBloc(b, false);
  // Taller than what is left: none, and nothing to give back.
  EXPECT_EQ(e.Rapport.GetBloc(gouttieres, QSize(10, page.height()), false), nullptr);
  EXPECT_EQ(e.Rapport.AnciennePosLigneLibreY(), -1);
  e.Rapport.LibererPages();
}

TEST(BlocImpression, GrilleDeLignes) {
  TPageEnregistree page;
  TCanevasEssai canevas(page);
  TBlocImpression b;
  // A block 1000 wide and 1000 high with its top at 200.
  b.Reset(&canevas, Rect(100, 200, 1100, 1200));
  b.SetHauteurCellule(50);
  b.AvancerLigneRef(2, true);
  EXPECT_EQ(b.GetLignes(3, 2), Rect(100, 350, 1100, 450));
  // -1 takes the height left after the two rows advanced: 1000 − 2 × 50 = 900.
  b.SetHauteurCellule(-1);
  EXPECT_EQ(b.HauteurCellule(), 1000 - 2 * 50);
  b.SetHauteurCellule(0);
  // With a cell height of 0 the line counts cannot be worked out and raise.
  EXPECT_THROW(b.NbLignesLibres(), EExceptionImpression);
  EXPECT_THROW(b.SetNbLignesLibres(0), EExceptionImpression);
  // The frame starts at 90, left of the block's 100, and is refused.
  EXPECT_THROW(b.EncadrerRect(Rect(90, 200, 500, 300), Traits({impTraitCadre})), EExceptionImpressionAnnoncee);
  // Zero columns are refused.
  EXPECT_THROW(TRapport::DecoupageRegulier(0, 1, TGouttieres(0, 0), QSize(100, 100)), EExceptionImpression);
}

TEST(RepartiteurBloc, Grilles) {
  const TRepartiteurBloc r;
  struct Cas {
    int n;
    TPrinterOrientation o;
    QSize grille;
  };
  // Landscape swaps the grid of the portrait case (5 gives 2 × 3 or 3 × 2); 0 gives a single cell,
  // and 65, past the 8 × 8 grid, falls back to one cell too.
  const Cas cas[] = {{0, poPortrait, {1, 1}},   {2, poPortrait, {1, 2}},   {5, poPortrait, {2, 3}},
                     {5, poLandscape, {3, 2}},  {14, poPortrait, {3, 5}},  {17, poPortrait, {3, 6}},
                     {30, poPortrait, {6, 6}},  {64, poPortrait, {8, 8}},  {65, poPortrait, {1, 1}}};
  for (const Cas& c : cas) EXPECT_EQ(r.RepartirBlocs(c.n, c.o), c.grille) << c.n;
  EXPECT_TRUE(r.NbExactsPourRepartirBlocs(6));
  // 5 does not fill its 2 × 3 grid, 6 does.
  EXPECT_FALSE(r.NbExactsPourRepartirBlocs(5));
}

TEST(Rapport, MassicotageRepeteLaPageDansSaGrille) {
  RapportEssai e;
  e.Rapport.Options().NbRepetitionsPourMassicotage = 5;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.1}});
  e.Rapport.GenererPages();
  ASSERT_EQ(e.Rapport.NumeroDernierePage(), 1);
  const TPageEnregistree& page = *e.Rapport.GetPageApercu(1);
  std::vector<QPoint> positions;
  for (const auto& op : page.Operations)
    if (op.Genre == TPageEnregistree::opTexte) positions.push_back(QPoint(op.A, op.B));
  ASSERT_EQ(positions.size(), 6u);  // 2 × 3 cells for 5 repetitions
  // Each cell is the page divided by the 2 × 3 grid; copies run left to right, then down a row.
  const QPoint pas(page.Taille.width() / 2, page.Taille.height() / 3);
  EXPECT_EQ(positions[1] - positions[0], QPoint(pas.x(), 0));
  EXPECT_EQ(positions[2] - positions[0], QPoint(0, pas.y()));
}

// --- Geometry, header, footer, numbers ---

TEST(Rapport, EnteteEtPied) {
  RapportEssai e;
  TOptionsRapport& o = e.Rapport.Options();
  o.AvecDate = true;
  o.AvecPage = true;
  o.AvecBase = true;
  o.NomBase = QStringLiteral("Lycée");
  o.EnteteGauche = QStringLiteral("Établissement");
  o.Pied = QStringList{QStringLiteral("pied un"), QStringLiteral("pied deux")};
  // A fixed clock makes the header's date and time predictable.
  e.Rapport.Horloge = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5)); };
  // Two elements of 0.6 cannot share a page, so there are two.
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.6}, Element{0.6}});
  e.Rapport.GenererPages();
  ASSERT_EQ(e.Rapport.NumeroDernierePage(), 2);
  for (int p = 1; p <= 2; ++p) {
    const QStringList t = TextesEcrits(*e.Rapport.GetPageApercu(p));
    // The header line joins date, page number and base name with " - ".
    EXPECT_TRUE(t.contains(QStringLiteral("04/03/2026 09:05 - Page %1 - Lycée").arg(p))) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("pied un")));
    EXPECT_TRUE(t.contains(QStringLiteral("pied deux")));
  }
  // The header band lies above the usable page, the footer lines below it.
  const TPageEnregistree& p1 = *e.Rapport.GetPageApercu(1);
  // Bounds of the usable page: header texts lie above haut, footer lines at or below bas.
  const int haut = e.Rapport.OriginePage().Y, bas = haut + e.Rapport.TaillePage().height();
  for (const auto& op : p1.Operations) {
    if (op.Genre != TPageEnregistree::opTexte) continue;
    const QString& t = p1.Textes[size_t(op.Donnee)];
    if (t.startsWith(QStringLiteral("pied"))) {
      EXPECT_GE(op.B, bas);
    }
    if (t.contains(QStringLiteral("Page"))) {
      EXPECT_LT(op.B, haut);
    }
  }
}

TEST(Rapport, GeometrieSansEntete) {
  RapportEssai e;
  e.Rapport.Options().AvecPied = false;
  // With no footer text the band is the larger of this 0.3 cm margin and the footer font's height
  // in pixels.
  e.Rapport.Options().MargePiedPage.SetVertical(0.3L);
  TConvertisseurUnitesImp c(QSize(600, 600));
  TConvertisseurUnitesCourantPortee portee(c);
  e.Rapport.ConfigurerCible();
  e.Rapport.ConstruirePages(true);
  // The origin is one centimetre in from the sheet's top-left corner on both axes.
  EXPECT_EQ(e.Rapport.OriginePage(), (TPoint{c.CentimetresEnPixelsX(1), c.CentimetresEnPixelsY(1)}));
  EXPECT_EQ(e.Rapport.HauteurReelPiedPage(),
            std::max(c.CentimetresEnPixelsY(0.3L), e.Rapport.Options().PolicePied.TailleSouhaiteeEnPixels()));
  EXPECT_EQ(e.Rapport.TaillePage().height(),
            7018 - 2 * c.CentimetresEnPixelsY(1) - e.Rapport.HauteurReelPiedPage());
  EXPECT_TRUE(e.Rapport.EstFormatA4());
  e.Rapport.LibererPages();
}

TEST(Rapport, NumerosDePageParDocument) {
  RapportEssai e;
  // Pages 1–2 in "un", 3 in "deux", 4–6 in "trois"; each page reserves its number area.
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), std::vector<Element>(6, Element{0.9}));
  a.Documents = [](int32_t n) { return n <= 2 ? QStringLiteral("un") : n == 3 ? QStringLiteral("deux") : QStringLiteral("trois"); };
  // Each page reserves its number area before drawing, so the report has a place to write "Page
  // i/n".
  a.AvantDessin = [&] {
    TReservationRectsNumeroPage& r = e.Rapport.ReservationRectsNumeroPage();
    r.AjouterPage(e.Rapport.NumeroDernierePage());
    r.SetDernierRect(Rect(0, 0, 2000, 100));
  };
  e.Rapport.GenererPages();
  ASSERT_EQ(e.Rapport.NumeroDernierePage(), 6);
  // Numbers count within each document: "deux" has a single page and gets no number, "trois"
  // numbers 1/3 to 3/3.
  const QStringList attendus[] = {{"A1", "Page 1/2"}, {"A2", "Page 2/2"}, {"A3"},
                                  {"A4", "Page 1/3"}, {"A5", "Page 2/3"}, {"A6", "Page 3/3"}};
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(TextesEcrits(*e.Rapport.GetPageApercu(p)), attendus[p - 1]) << p;
  // Here pages follow one another, so looking up by order gives the same page as by number.
  EXPECT_EQ(e.Rapport.GetPageApercuParOrdre(3), e.Rapport.GetPageApercu(3));
  EXPECT_EQ(e.Rapport.GetPageApercuParOrdre(7), nullptr);
}

TEST(Rapport, FormatA4) {
  TRapport r;
  struct Cas {
    QSize papier;
    bool a4;
  };
  // A size passes within 100 of the first case on each side, bounds included: 2200 passes, 2201
  // does not.
  const Cas cas[] = {{{2100, 2970}, true}, {{2000, 2870}, true}, {{2200, 3070}, true}, {{2201, 2970}, false}};
  for (const Cas& c : cas) {
    r.SetTaillePapier(c.papier);
    EXPECT_EQ(r.EstFormatA4(), c.a4) << c.papier.width();
  }
}

// Options of the report and of its printables are written into a property tree, then read into a
// second report with its own printable.
TEST(Rapport, OptionsEcritesPuisRelues) {
  RapportEssai e;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {});
  e.Rapport.Options().Pied = QStringList{QStringLiteral("Emplois du temps")};
  a.Options()->Police.Nom = QStringLiteral("Liberation Serif");
  TProprietes arbre;
  ASSERT_TRUE(e.Rapport.EcrireOptions(arbre));
  // A second write into the same tree returns false without raising.
  EXPECT_FALSE(e.Rapport.EcrireOptions(arbre));  // the children exist already: false, nothing raised
  RapportEssai f;
  ImprimableEssai b(&f.Rapport, QStringLiteral("B"), {});
  ASSERT_TRUE(f.Rapport.LireOptions(arbre));
  EXPECT_EQ(f.Rapport.Options().Pied, QStringList{QStringLiteral("Emplois du temps")});
  EXPECT_EQ(b.Options()->Police.Nom, QStringLiteral("Liberation Serif"));
  // Reading an empty tree raises.
  EXPECT_ANY_THROW(f.Rapport.LireOptions(TProprietes()));
}

}  // namespace

namespace {

// A printable that draws a band at the top of each page and keeps it out of the usable page.
class ImprimableBandeau : public ImprimableEssai {
 public:
  using ImprimableEssai::ImprimableEssai;
  // Draws the band at the page origin, then moves the origin down 500 and shortens the page by as
  // much, so blocks start below the band.
  void DebutDePage(TBlocImpression& ABloc, TPoint& AOrigine, QSize& ATaille) override {
    ABloc.Canvas().TextOut(AOrigine.X, AOrigine.Y, QStringLiteral("bandeau"));
    AOrigine.Y += 500;
    ATaille.setHeight(ATaille.height() - 500);
  }
};

TEST(Rapport, DebutDePageReserveUneBande) {
  RapportEssai e;
  ImprimableBandeau a(&e.Rapport, QStringLiteral("A"), {Element{0.6}, Element{0.6}});
  e.Rapport.GenererPages();
  ASSERT_EQ(e.Rapport.NumeroDernierePage(), 2);
  EXPECT_EQ(TextesDesPages(e.Rapport), (QList<QStringList>{{"bandeau", "A1"}, {"bandeau", "A2"}}));
  ASSERT_EQ(a.Rects.size(), 2u);
  EXPECT_EQ(a.Rects[0].Top, a.Rects[1].Top);
  TConvertisseurUnitesImp c(QSize(600, 600));
  // On both pages the first block sits 500 below the 1 cm top margin.
  EXPECT_EQ(a.Rects[0].Top, c.CentimetresEnPixelsY(1) + 500);  // the top margin, then the band
}

TEST(Rapport, PageEnImagePNG) {
  RapportEssai e;
  ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.1}});
  e.Rapport.LancerApercu();
  QBuffer flux;
  flux.open(QIODevice::WriteOnly);
  // Renders page 1 as PNG: 4962 × 96 / 600 = 793.92 and 7018 × 96 / 600 = 1122.88, rounded to 794
  // × 1123.
  e.Rapport.AffecterPageDansStreamImage(1, flux, false);
  QImage image;
  ASSERT_TRUE(image.loadFromData(flux.data(), "PNG"));
  EXPECT_EQ(image.size(), QSize(794, 1123));  // 600-dpi page at the screen's 96 dpi
  QBuffer rien;
  rien.open(QIODevice::WriteOnly);
  // Page 2 does not exist, so nothing is written to the stream.
  e.Rapport.AffecterPageDansStreamImage(2, rien, false);
  EXPECT_TRUE(rien.data().isEmpty());
  e.Rapport.LibererApercu();
}

}  // namespace

namespace {

TEST(ReservationRectsNumeroPage, PagesEtLargeur) {
  TReservationRectsNumeroPage r;
  // With no page reserved the last rectangle is empty.
  EXPECT_EQ(r.DernierRect(), TRect{});
  r.SetDernierRect(Rect(1, 2, 3, 4));  // no pair: nothing
  // Adding a page number succeeds once; the same number again returns false.
  EXPECT_TRUE(r.AjouterPage(3));
  EXPECT_FALSE(r.AjouterPage(3));
  r.SetDernierRect(Rect(10, 20, 30, 40));
  EXPECT_EQ(r.GetRectPageNumero(3), Rect(10, 20, 30, 40));
  // Pages never added report an empty rectangle.
  EXPECT_EQ(r.GetRectPageNumero(4), TRect{});
  TConvertisseurUnitesImp c(QSize(600, 600));
  TConvertisseurUnitesCourantPortee portee(c);
  TPageEnregistree page;
  TCanevasEssai canevas(page);
  const int h = r.FPolice.TailleSouhaiteeEnPixels();
  // On the test canvas each character is h wide, so the ten characters of "Page 99/99" take 10 ×
  // h.
  EXPECT_EQ(r.LargeurTexteEnPixels(canevas), 10 * h);  // "Page 99/99"
  r.FLibellePage = false;
  r.FAvecPageTotale = false;
  // Without label and total only "99" is measured: 2 × h.
  EXPECT_EQ(r.LargeurTexteEnPixels(canevas), 2 * h);
  EXPECT_EQ(canevas.Font().Height, -10);  // the canvas font is given back
}

}  // namespace

namespace {

// A block whose options are exactly the height check moves to a new page when the printable needs
// more than it asked for; any other options, or a fresh page, keep it where it is.
TEST(Rapport, ControleDeHauteurOuvreUnePageNeuve) {
  const TypeOptionBlocImp controle = OptionBloc(obControleHauteur);
  // Combined with the fixed-height option, the check no longer moves the block.
  const TypeOptionBlocImp controleFixe = OptionBloc(obControleHauteur) | OptionBloc(obHauteurFixe);
  struct Cas {
    const char* Nom;
    std::vector<Element> Elements;
    QList<QStringList> Pages;
  };
  // Minimale 0.5 exceeds the 0.1 asked and moves the block; 0.05 or exactly 0.1 keep it; on a
  // fresh page nothing moves.
  const Cas cas[] = {
      {"plus haut que demandé", {Element{0.1}, Element{0.1, true, false, controle, 0.5}}, {{"A1"}, {"A2"}}},
      {"assez de place", {Element{0.1}, Element{0.1, true, false, controle, 0.05}}, {{"A1", "A2"}}},
      {"exactement la hauteur demandée", {Element{0.1}, Element{0.1, true, false, controle, 0.1}}, {{"A1", "A2"}}},
      {"pas seulement le contrôle", {Element{0.1}, Element{0.1, true, false, controleFixe, 0.5}}, {{"A1", "A2"}}},
      {"en début de page", {Element{0.1, true, false, controle, 0.5}, Element{0.1}}, {{"A1", "A2"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    RapportEssai e;
    ImprimableEssai a(&e.Rapport, QStringLiteral("A"), c.Elements);
    e.Rapport.GenererPages();
    EXPECT_EQ(TextesDesPages(e.Rapport), c.Pages);
    // The element moved is drawn at the top of its new page.
    if (c.Pages.size() == 2) {
      ASSERT_EQ(a.Rects.size(), 2u);
      // A moved element starts at the same top as the first element of page 1.
      EXPECT_EQ(a.Rects[1].Top, a.Rects[0].Top);
    }
  }
}

// The usable page lies within both the page margins and the part of the sheet the device cannot
// print; the canvas starts at the printable area's corner, so the origin is what the margin adds
// to the non-printable margin (0 when the margin is the smaller).
TEST(Rapport, GeometrieAvecMargesNonImprimables) {
  struct Cas {
    const char* Nom;
    TMarges Page, NonImprimable;
  };
  const Cas cas[] = {
      {"sans marge non imprimable", TMarges(1, 1, 1, 1), TMarges(0, 0, 0, 0)},
      {"marges non imprimables plus petites", TMarges(1, 1.5L, 2, 1), TMarges(0.4L, 0.5L, 0.3L, 0.6L)},
      {"marge du haut plus petite que la non imprimable", TMarges(1, 0.2L, 1, 1), TMarges(0.5L, 0.8L, 0.5L, 0.5L)},
      {"toutes plus petites", TMarges(0.1L, 0.1L, 0.1L, 0.1L), TMarges(0.6L, 0.7L, 0.8L, 0.9L)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    RapportEssai e;
    TOptionsRapport& o = e.Rapport.Options();
    o.MargesPage = c.Page;
    o.AvecPied = false;  // the footer band is the footer margin, higher than the footer font
    e.Cible.Options().MargesNonImprimable = c.NonImprimable;
    ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.1}});
    e.Rapport.GenererPages();
    TConvertisseurUnitesImp cv(QSize(600, 600));
    const auto x = [&](long double v) { return cv.CentimetresEnPixelsX(v); };
    const auto y = [&](long double v) { return cv.CentimetresEnPixelsY(v); };
    const TMarges& m = c.Page;
    const TMarges& n = c.NonImprimable;
    // Per axis the origin is the margin minus the unprintable margin, floored at 0: a 0.2 cm top
    // against 0.8 cm gives 0.
    const TPoint origine{std::max(0, x(m.Gauche()) - x(n.Gauche())), std::max(0, y(m.Haut()) - y(n.Haut()))};
    EXPECT_EQ(e.Rapport.OriginePage(), origine);
    // The footer band is 0.3 cm, taller than the footer font at 600 dpi.
    const int pied = y(0.3L);
    EXPECT_EQ(e.Rapport.HauteurReelPiedPage(), pied);
    // Each side loses the larger of its margin and its unprintable margin, and the height also
    // loses the footer band.
    EXPECT_EQ(e.Rapport.TaillePage(),
              QSize(4962 - std::max(x(m.Gauche()), x(n.Gauche())) - std::max(x(m.Droite()), x(n.Droite())),
                    7018 - std::max(y(m.Haut()), y(n.Haut())) - std::max(y(m.Bas()), y(n.Bas())) - pied));
    ASSERT_EQ(a.Rects.size(), 1u);
    EXPECT_EQ(a.Rects[0].Left, origine.X);
    EXPECT_EQ(a.Rects[0].Top, origine.Y);
  }
}

// Options that leave no usable page, or a guillotine cell of no size, stop the generation with the
// message that the print area is too small, and leave no page.
TEST(Rapport, PageSansPlaceUtileRefusee) {
  struct Cas {
    const char* Nom;
    std::function<void(RapportEssai&)> Regler;
  };
  const Cas cas[] = {
      {"marge de 40 cm", [](RapportEssai& R) { R.Rapport.Options().MargesPage.SetHaut(40); }},
      {"marges gauche et droite plus larges que la page",
       [](RapportEssai& R) { R.Rapport.Options().MargesPage = TMarges(11, 1, 11, 1); }},
      {"largeur nulle répétée au massicot",
       [](RapportEssai& R) {
         R.Cible.OptionsImage().RenduImage.FormatDocument = impPersonnalise;
         R.Cible.OptionsImage().RenduImage.SetTailleDocumentPersonnaliseX(0);
         R.Rapport.Options().MargesPage = TMarges(0, 0, 0, 0);
         R.Rapport.Options().NbRepetitionsPourMassicotage = 4;
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    RapportEssai e;
    c.Regler(e);
    ImprimableEssai a(&e.Rapport, QStringLiteral("A"), {Element{0.1}});
    try {
      e.Rapport.GenererPages();
      ADD_FAILURE() << "aucune exception";
    } catch (const EExceptionImpressionEspaceRestreint& ex) {
      // The message is the string read through LireChaine for SZoneImpressionInsuffisante.
      EXPECT_EQ(ex.Message(), LireChaine(SZoneImpressionInsuffisante));
    }
    // The refused generation leaves no page.
    EXPECT_EQ(e.Rapport.NumeroDernierePage(), 0);
  }
}

// A printable that gives itself no options is generated with the default ones.
class ImprimableSansOptions : public TImprimable {
 public:
  using TImprimable::TImprimable;
  // Sets no options and keeps the default DemanderBloc, so the report must supply both.
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPosition = 0;
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    // Applies the default font to the block before writing.
    AffecterPoliceParDefaut(ABloc);
    ABloc.Canvas().TextOut(ABloc.Rect().Left, ABloc.Rect().Top, QStringLiteral("S%1").arg(FPosition + 1));
    return true;
  }
  void PasserALaSuite() override { ++FPosition; }
  // Two blocks, then exhausted.
  bool EstEpuise() override { return FPosition >= 2; }

 private:
  int FPosition = 0;
};

TEST(Rapport, ImprimableSansOptionsAvecLesOptionsParDefaut) {
  RapportEssai e;
  ImprimableSansOptions a(&e.Rapport);
  // Null before the generation; afterwards it holds a copy of the default options.
  EXPECT_EQ(a.Options(), nullptr);
  e.Rapport.GenererPages();
  // With the default block request each element takes a whole page.
  EXPECT_EQ(TextesDesPages(e.Rapport), (QList<QStringList>{{"S1"}, {"S2"}}));  // a whole page each
  ASSERT_NE(a.Options(), nullptr);
  EXPECT_EQ(a.Options()->Police.Nom, TOptionsImprimable().Police.Nom);
  EXPECT_EQ(a.Options()->GouttieresBlocs.FValeurs, TOptionsImprimable().GouttieresBlocs.FValeurs);
}

// The report does not own its printables: each goes with whoever made it, before or after the report.
TEST(Rapport, LesImprimablesAppartiennentAQuiLesCree) {
  std::unique_ptr<ImprimableEssai> survivant;
  {
    RapportEssai e;
    survivant = std::make_unique<ImprimableEssai>(&e.Rapport, QStringLiteral("A"), std::vector<Element>{Element{}});
    {
      // Destroying this printable removes it from the report's list.
      ImprimableEssai passager(&e.Rapport, QStringLiteral("B"), {Element{}});
      EXPECT_EQ(e.Rapport.NombreImprimables(), 2);
    }
    EXPECT_EQ(e.Rapport.NombreImprimables(), 1);  // the one gone has left the list
    e.Rapport.GenererPages();
    EXPECT_EQ(TextesDesPages(e.Rapport), (QList<QStringList>{{"A1"}}));
  }
  // The report went first: the printable is still there, without a report.
  ASSERT_NE(survivant, nullptr);
  // Once the report is gone the printable's back pointer is null, while its recorded rectangles
  // remain.
  EXPECT_EQ(survivant->Rapport(), nullptr);
  EXPECT_EQ(survivant->Rects.size(), 1u);
  survivant.reset();
}

}  // namespace
