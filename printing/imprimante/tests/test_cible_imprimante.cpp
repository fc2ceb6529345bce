/*
 * Tests of the printer target, run against a QPrinter that writes PDF into a temporary folder; the
 * output is then read back with the pdfinfo and pdftoppm tools. A small test imprimable lays out
 * one page per element, each page with a black square at its block's top-left corner, so both the
 * page count and the square's position can be checked in the file. The cases cover the page range,
 * the report's device, per-document jobs, a landscape page turned on a portrait sheet, the
 * question before a large job, the check of paper codes, settings put back after a job, the target
 * list's options, and reading the printer's configuration.
 */
#include "cible_imprimante.h"
#include "proprietes.h"
#include "rapport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs pdfinfo on the file, waiting up to 60 seconds, and returns its standard output; the tests
// match its "Pages:" line. When the tool cannot start or prints nothing, the result is an empty
// string and the tests' patterns fail.
QString InfoPDF(const QString& AFichier) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {AFichier});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One page per element, each page in the document its printable names.
class ImprimablePages : public TImprimable {
 public:
  // Document is the name every element's page is filed under, Pages the number of elements,
  // Orientation what the imprimable reports as its current orientation.
  ImprimablePages(TRapport* R, QString Document, int Pages, TPrinterOrientation Orientation = poPortrait)
      : TImprimable(R), FDocument(std::move(Document)), FPages(Pages), FOrientation(Orientation) {
    SetOptions(std::make_unique<TOptionsImprimable>());
  }
  // The position goes back to 0 at each start of a printing, so the elements can be laid out again
  // from the first.
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPosition = 0;
  }
  // Every block asks for a new page, so each element gets a page of its own; the block is half the
  // page each way, e.g. 1000 × 1400 for a 2000 × 2800 page, so it always fits.
  void DemanderBloc(bool, bool, TypeOptionBlocImp& AOptions, QSize& ATaille) override {
    AOptions = OptionBloc(obNouvellePage);
    ATaille = QSize(FRapport->TaillePage().width() / 2, FRapport->TaillePage().height() / 2);
  }
  // A black square 200 pixels wide at the block's top-left corner, the mark the pixel test looks
  // for.
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    const TRect r = ABloc.Rect();
    TDessinImp::PeindreRect(ABloc.Canvas(), Rect(r.Left, r.Top, r.Left + 200, r.Top + 200), clBlack);
    return true;
  }
  void PasserALaSuite() override { ++FPosition; }
  // Exhausted once the position reaches the count: with Pages 5, elements 0 to 4 are laid out,
  // then generation stops.
  bool EstEpuise() override { return FPosition >= FPages; }
  TPrinterOrientation GetOrientationCourante() override { return FOrientation; }
  // Every element belongs to the document named at construction.
  bool NouveauDocument(int32_t, QString& ANom) override {
    ANom = FDocument;
    return true;
  }

 private:
  QString FDocument;
  int FPages;
  TPrinterOrientation FOrientation;
  int FPosition = 0;
};

// A PDF-format printer stands in for a print queue.
struct RapportImprimante {
  // Declared first, so it is built before the printer's output path is taken from it and destroyed
  // last, with the PDF inside it.
  QTemporaryDir Dossier;
  TRapport Rapport;
  TCibleRapportImprimante* Cible;
  // Declared after Rapport, so it is destroyed before the report it was given, while that report
  // still exists.
  std::unique_ptr<TCibleRapportImprimante> CiblePossedee;
  RapportImprimante() {
    // Screen-resolution mode, then 150 dpi, A4 and PDF output to sortie.pdf in the folder; the 150
    // is what LectureDeLaConfiguration reads back as the quality.
    auto imprimante = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    imprimante->setOutputFormat(QPrinter::PdfFormat);
    imprimante->setResolution(150);
    imprimante->setPageSize(QPageSize(QPageSize::A4));
    imprimante->setOutputFileName(Dossier.filePath(QStringLiteral("sortie.pdf")));
    CiblePossedee = std::make_unique<TCibleRapportImprimante>(&Rapport, std::move(imprimante));
    Cible = CiblePossedee.get();
    // The report gets the raw pointer; the fixture keeps ownership in CiblePossedee.
    Rapport.SetCibleRapport(Cible, impCibleImprimante);
    Rapport.Options().Orientation = poPortrait;
  }
};

// Five pages generated, then only pages 2 and 3 printed: the PDF holds two pages, and the last
// page number is back to 0 once Lancer returns.
TEST(CibleImprimante, PlageDePages) {
  RapportImprimante r;
  ImprimablePages a(&r.Rapport, QStringLiteral("Cinq"), 5);
  r.Rapport.GenererPages();
  ASSERT_EQ(r.Rapport.NumeroDernierePage(), 5);
  r.Rapport.SetRangePage(2, 3);
  ASSERT_TRUE(r.Rapport.Lancer());
  EXPECT_EQ(r.Rapport.NumeroDernierePage(), 0);
  const QString info = InfoPDF(r.Dossier.filePath(QStringLiteral("sortie.pdf")));
  // pdfinfo prints a line such as "Pages:          2"; the pattern allows any spacing before the
  // count and requires the line to end right after it.
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
}

// The report's device: the printer of its target outside a generation, and within one the device
// its pages are recorded against; the screen target has none (the screen).
TEST(CibleImprimante, PeripheriqueDuRapport) {
  RapportImprimante r;
  EXPECT_EQ(r.Rapport.PrinterHandle(), &r.Cible->Imprimante());
  const QPaintDevice* pendant = nullptr;
  // A local subclass records the report's device from inside the painting of a block, that is,
  // while the generation is under way.
  class ImprimablePeripherique : public ImprimablePages {
   public:
    ImprimablePeripherique(TRapport* R, const QPaintDevice*& APendant)
        : ImprimablePages(R, QStringLiteral("Un"), 1), FPendant(APendant) {}
    bool ImprimerBloc(TBlocImpression& ABloc, bool ADebut) override {
      FPendant = FRapport->PrinterHandle();
      return ImprimablePages::ImprimerBloc(ABloc, ADebut);
    }

   private:
    const QPaintDevice*& FPendant;
  } a(&r.Rapport, pendant);
  r.Rapport.GenererPages();
  EXPECT_EQ(pendant, &r.Cible->Imprimante());
  r.Rapport.LibererPages();
  TCibleRapportEcran ecran(&r.Rapport, QSize(600, 600));
  r.Rapport.SetCibleRapport(&ecran, impCiblePDF);
  EXPECT_EQ(r.Rapport.PrinterHandle(), nullptr);
  // The printer target is put back before the end of the test: ecran is declared after r and so is
  // destroyed first, and the report must not be left pointing at it.
  r.Rapport.SetCibleRapport(r.Cible, impCibleImprimante);
}

// A document none of whose pages lies in the range is not printed: no job, no empty sheet.
TEST(CibleImprimante, DocumentHorsDeLaPlageSansTravail) {
  RapportImprimante r;
  ImprimablePages a(&r.Rapport, QStringLiteral("Trois"), 3);
  r.Rapport.GenererPages();
  // The generation is validated before the document list is taken, and the documents are then
  // printed directly through the target.
  r.Rapport.ValiderGenerationPage();
  const TDocument& document = r.Cible->ListeDocuments().DocumentUnique();
  // Range 4 to 5 lies wholly past the three pages, and a new document has no pages at all: both
  // return false and no file is written.
  EXPECT_FALSE(r.Cible->ImprimerDocument(document, 4, 5));
  EXPECT_FALSE(r.Cible->ImprimerDocument(TDocument(QStringLiteral("Vide")), 1, 3));
  EXPECT_FALSE(QFile::exists(r.Dossier.filePath(QStringLiteral("sortie.pdf"))));
  // Range 3 to 5 overlaps the document on page 3 alone, so the job holds one page.
  EXPECT_TRUE(r.Cible->ImprimerDocument(document, 3, 5));
  EXPECT_TRUE(InfoPDF(r.Dossier.filePath(QStringLiteral("sortie.pdf"))).contains(QRegularExpression("Pages:\\s+1\\n")));
  // Pages freed by hand, since Lancer, after which the last page number is 0, is not called here.
  r.Rapport.LibererPages();
}

TEST(CibleImprimante, UnePageCoucheeTourneeSurSaFeuille) {
  RapportImprimante r;
  ImprimablePages a(&r.Rapport, QStringLiteral("Doc"), 1);
  // Same document as a, but landscape, so its page has to be turned onto the portrait sheet.
  ImprimablePages b(&r.Rapport, QStringLiteral("Doc"), 1, poLandscape);
  // No date and no page number in the header, so the header adds no marks that the pixel checks
  // could pick up.
  r.Rapport.Options().AvecDate = false;
  r.Rapport.Options().AvecPage = false;
  ASSERT_TRUE(r.Rapport.Lancer());
  const QString fichier = r.Dossier.filePath(QStringLiteral("sortie.pdf"));
  const QString prefixe = r.Dossier.filePath(QStringLiteral("p"));
  // Renders page 2 alone at 50 dpi into p.png; -singlefile keeps the page number out of the file's
  // name.
  QProcess::execute(QStringLiteral("pdftoppm"), {"-r", "50", "-png", "-f", "2", "-l", "2", "-singlefile", fichier, prefixe});
  const QImage image(prefixe + ".png");
  ASSERT_FALSE(image.isNull());
  EXPECT_LT(image.width(), image.height());  // printed on a portrait sheet
  // The landscape page's top-left corner (its marker, 1 cm in) lands at the sheet's bottom-left.
  const int cm = 50 * 100 / 254;
  // cm is 5000 / 254 = 19 pixels at 50 dpi; the square, 200 pixels at 150 dpi, is about 66 pixels
  // wide at 50 dpi, so a point 6 pixels past the 1 cm corner lies well inside it.
  EXPECT_EQ(qGray(image.pixel(cm + 6, image.height() - cm - 6)), 0);
  // The sheet's top-left stays white (grey above 250), which shows the page was turned rather than
  // drawn upright.
  EXPECT_GT(qGray(image.pixel(cm + 6, cm + 6)), 250);
}

TEST(CibleImprimante, UnTravailParDocument) {
  RapportImprimante r;
  ImprimablePages a(&r.Rapport, QStringLiteral("Classe A"), 2);
  ImprimablePages b(&r.Rapport, QStringLiteral("Classe B"), 1);
  // One document per resource: each imprimable's document is printed as a job of its own.
  r.Cible->Options().UnDocumentParRessource = true;
  r.Rapport.Options().NomDuJob = QStringLiteral("EDT");
  QStringList travaux;
  // Each job's title is recorded and the output is sent to a file of that name before the job
  // begins, so the second job does not overwrite the first.
  r.Cible->AvantTravail = [&](const QString& t) {
    travaux << t;
    r.Cible->Imprimante().setOutputFileName(r.Dossier.filePath(t + ".pdf"));
  };
  ASSERT_TRUE(r.Rapport.Lancer());
  // Titles join the job name and the document name with an underscore, spaces turned to
  // underscores: "EDT" and "Classe A" give "EDT_Classe_A".
  EXPECT_EQ(travaux, (QStringList{"EDT_Classe_A", "EDT_Classe_B"}));
  EXPECT_TRUE(InfoPDF(r.Dossier.filePath("EDT_Classe_A.pdf")).contains(QRegularExpression("Pages:\\s+2\\n")));
  EXPECT_TRUE(InfoPDF(r.Dossier.filePath("EDT_Classe_B.pdf")).contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST(CibleImprimante, ConfirmationDesGrosTravaux) {
  struct Cas {
    bool alerte;
    int limite, pages;
    bool reponse;  // yes: go on
    bool question, refus;
  };
  // A count equal to the limit asks nothing; 51 over a limit of 50 asks, a no refuses and a yes
  // goes on; a limit of 0 asks nothing even for 500 pages; with the alert off nothing is asked.
  const Cas cas[] = {{true, 50, 50, false, false, false}, {true, 50, 51, false, true, true},
                     {true, 50, 51, true, true, false},   {true, 0, 500, false, false, false},
                     {false, 50, 51, false, false, false}};
  for (const Cas& c : cas) {
    RapportImprimante r;
    r.Cible->Options().DeclencherAlerteCible = c.alerte;
    r.Cible->Options().LimiteAlerteCible = c.limite;
    QString question;
    r.Cible->Question = [&](const QString& q, const QString& t) {
      question = q;
      EXPECT_EQ(t, QStringLiteral("Attention !"));
      return c.reponse;
    };
    // ConfirmerNombrePages returns true when the job is refused, not when it is confirmed.
    EXPECT_EQ(r.Cible->ConfirmerNombrePages(c.pages), c.refus) << c.pages;
    EXPECT_EQ(!question.isEmpty(), c.question);
    if (c.question) {
      // The resource string's default text with %d filled in by 51.
      EXPECT_EQ(question, QStringLiteral("Vous avez lancé une impression de 51 pages. Confirmez-vous cette impression ?"));
    }
  }
}

TEST(CibleImprimante, FormatDePapierControle) {
  struct Cas {
    int16_t code;
    std::vector<std::pair<QString, int16_t>> papiers;
    int16_t attendu;
  };
  // A code the printer does not list becomes A4 (9) when A4 is listed, and otherwise Letter (1) in
  // this list; a listed code stays; with no papers listed the code is kept.
  const Cas cas[] = {{70, {{"Letter", 1}, {"A4", 9}}, 9},
                     {70, {{"Letter", 1}, {"Legal", 5}}, 1},
                     {1, {{"Letter", 1}, {"Legal", 5}}, 1},
                     {70, {}, 70}};
  for (const Cas& c : cas) {
    RapportImprimante r;
    r.Cible->OptionsImprimante().FormatPapier = c.code;
    r.Cible->OptionsImprimante().FormatPapierDisponible = c.papiers;
    bool modifie = false;
    r.Cible->ControlerConfigurationCible(modifie);
    EXPECT_EQ(r.Cible->OptionsImprimante().FormatPapier, c.attendu);
  }
}

TEST(CibleImprimante, ReglagesRemisApresLeTravail) {
  RapportImprimante r;
  ImprimablePages a(&r.Rapport, QStringLiteral("Doc"), 1, poLandscape);
  TOptionsCibleImprimante& o = r.Cible->OptionsImprimante();
  o.NbCopies = 3;
  o.FormatPapier = 8;  // A3
  // During generation the target writes 3 copies, A3 and landscape into the printer; after the
  // pages are freed, the saved 1 copy, A4 and portrait are back.
  r.Rapport.Options().Orientation = poLandscape;
  r.Rapport.GenererPages();
  EXPECT_EQ(r.Cible->Imprimante().copyCount(), 3);
  EXPECT_EQ(r.Cible->Imprimante().pageLayout().pageSize().id(), QPageSize::A3);
  EXPECT_EQ(r.Rapport.TaillePapier().width() > r.Rapport.TaillePapier().height(), true);
  r.Rapport.LibererPages();
  EXPECT_EQ(r.Cible->Imprimante().copyCount(), 1);
  EXPECT_EQ(r.Cible->Imprimante().pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(r.Cible->Imprimante().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(ListeCibleRapport, UneCibleParGenreEtLeursOptions) {
  TRapport rapport;
  TListeCibleRapport liste;
  liste.AjouterCible(std::make_unique<TCibleRapportImprimante>(&rapport, std::make_unique<QPrinter>()), impCibleImprimante);
  liste.AjouterCible(std::make_unique<TCibleRapportEcran>(&rapport, std::nullopt), impCiblePDF);
  TCibleRapport* premier = liste.GetCibleRapport(impCiblePDF);
  // A second target of the same kind takes the first one's place in the list.
  liste.AjouterCible(std::make_unique<TCibleRapportEcran>(&rapport, std::nullopt), impCiblePDF);
  EXPECT_NE(liste.GetCibleRapport(impCiblePDF), premier);
  // Kinds for which no target was added give null.
  EXPECT_EQ(liste.GetCibleRapport(impCibleAucune), nullptr);
  EXPECT_EQ(liste.GetCibleRapport(impCibleMail), nullptr);
  liste.GetCibleRapport(impCibleImprimante)->Options().UnDocumentParRessource = true;
  TProprietes arbre;
  liste.EcrireOptions(arbre);
  // Keys are named after the kind, not the class: the screen target added as impCiblePDF writes
  // OptionsCiblePDF.
  EXPECT_TRUE(arbre.ProprieteExiste(QStringLiteral("OptionsCibleImprimante")));
  EXPECT_TRUE(arbre.ProprieteExiste(QStringLiteral("OptionsCiblePDF")));
  TListeCibleRapport autre;
  autre.AjouterCible(std::make_unique<TCibleRapportImprimante>(&rapport, std::make_unique<QPrinter>()), impCibleImprimante);
  autre.AjouterCible(std::make_unique<TCibleRapportEcran>(&rapport, std::nullopt), impCiblePDF);
  autre.GetCibleRapport(impCiblePDF)->Options().UnDocumentParRessource = true;
  TProprietes sansPDF;
  // A tree holding only the printer's options, copied out of the written tree, so the PDF target's
  // key is absent.
  sansPDF.Ajouter(QStringLiteral("OptionsCibleImprimante"), TypeValeurProp(*arbre.Get(QStringLiteral("OptionsCibleImprimante"), static_cast<const TProprietes*>(nullptr))));
  autre.LireOptions(sansPDF);
  EXPECT_TRUE(autre.GetCibleRapport(impCibleImprimante)->Options().UnDocumentParRessource);
  EXPECT_TRUE(autre.GetCibleRapport(impCiblePDF)->Options().UnDocumentParRessource);  // no key: left as it was
}

}  // namespace

namespace {

TEST(CibleImprimante, LectureDeLaConfiguration) {
  RapportImprimante r;
  r.Cible->Imprimante().setCopyCount(2);
  r.Cible->Imprimante().setCollateCopies(true);
  r.Cible->Imprimante().setPageSize(QPageSize(QPageSize::Letter));
  // A code other than the printer's Letter, so reading the printer counts as a change.
  r.Cible->OptionsImprimante().FormatPapier = 9;
  bool modifie = false;
  r.Cible->LireConfigurationCible(modifie);
  const TOptionsCibleImprimante& o = r.Cible->OptionsImprimante();
  EXPECT_TRUE(modifie);
  EXPECT_EQ(o.NbCopies, 2);
  EXPECT_TRUE(o.CopiesTriees);
  EXPECT_EQ(o.Qualite, 150);
  EXPECT_EQ(o.FormatPapier, 1);  // Letter's code
  // Letter is 215.9 × 279.4 mm, given here in tenths of a millimetre.
  EXPECT_EQ(r.Rapport.TaillePapier(), QSize(2159, 2794));
}

}  // namespace
