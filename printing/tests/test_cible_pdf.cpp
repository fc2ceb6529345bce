/*
 * These tests run the PDF report target end to end and check the files it writes. A test printable
 * fills the pages of a TRapport whose target is a TCibleRapportPDF writing into a temporary
 * folder. The command-line tools qpdf, pdffonts, pdfinfo, pdftotext and pdftoppm then read the
 * files back. RapportPDF wires two printables and the report and target options. Each test changes
 * an option or a hook (ConfirmerRemplacement, EnregistrerSous, a progress display, the message
 * stack) before calling Lancer, and some call Lancer several times on one report. Other tests
 * cover the screen target's page sizes and the preview pages that survive a failed or interrupted
 * output.
 */
#include "aide_canevas.h"
#include "cible_pdf.h"
#include "dictionnaire_extensions.h"
#include "objet_interfacable.h"
#include "pile_gestion_message_simple.h"
#include "progression.h"
#include "rapport.h"
#include "progression_essai.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Code stays -1 when the tool did not finish or did not exit normally, so every check that expects
// 0 fails instead of passing by accident.
struct SortieOutil {
  int Code = -1;
  QString Texte;
};

// Standard output and error are merged into Texte. If the process does not finish within 60
// seconds, or never starts, the default SortieOutil {-1, empty text} is returned. A crash returns
// -1 together with whatever output was read.
SortieOutil LancerOutil(const QString& AProgramme, const QStringList& AArguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(AProgramme, AArguments);
  if (!p.waitForFinished(60000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A printable writing one line per element in the middle of a large block, reserving the page
// number area on every page, all its pages in one named document.
class ImprimablePDF : public TImprimable {
 public:
  // Each printable gets fresh default options. The document name feeds both the printed text and
  // the file name.
  ImprimablePDF(TRapport* R, QString Document, int Elements, TPrinterOrientation Orientation)
      : TImprimable(R), FDocument(std::move(Document)), FElements(Elements), FOrientation(Orientation) {
    SetOptions(std::make_unique<TOptionsImprimable>());
  }
  // Resetting the position lets the same printable print from its first element again when a test
  // calls Lancer a second time on one report.
  void InitialiserImpression() override {
    TImprimable::InitialiserImpression();
    FPosition = 0;
  }
  // Every block has a fixed height of nine tenths of the page and the full page width, so each
  // element takes its own page. The page counts in the tests rely on this: 2 for Alpha, 1 for
  // Beta, 3 in a single file.
  void DemanderBloc(bool, bool, TypeOptionBlocImp& AOptions, QSize& ATaille) override {
    AOptions = OptionBloc(obHauteurFixe);
    ATaille = QSize(FRapport->TaillePage().width(), FRapport->TaillePage().height() * 9 / 10);
  }
  bool ImprimerBloc(TBlocImpression& ABloc, bool) override {
    AffecterPoliceParDefaut(ABloc);
    const TRect r = ABloc.Rect();
    ABloc.Canvas().TextOut(r.Left, r.Top + r.Height() / 2, QStringLiteral("Contenu %1 %2").arg(FDocument).arg(FPosition + 1));
    // A black square in the block's top-left corner, to find the page's orientation on the sheet.
    TDessinImp::PeindreRect(ABloc.Canvas(), Rect(r.Left, r.Top, r.Left + 300, r.Top + 300), clBlack);
    // The page number area is registered for the page just started, and SetDernierRect then
    // applies to that page. The order matters: the rectangle is 1500 × 200 pixels in the block's
    // bottom-right corner.
    TReservationRectsNumeroPage& n = FRapport->ReservationRectsNumeroPage();
    n.AjouterPage(FRapport->NumeroDernierePage());
    n.SetDernierRect(Rect(r.Right - 1500, r.Bottom - 200, r.Right, r.Bottom));
    return true;
  }
  // After FElements calls the printable is exhausted. Alpha (2) therefore gives two pages and Beta
  // (1) gives one.
  void PasserALaSuite() override { ++FPosition; }
  bool EstEpuise() override { return FPosition >= FElements; }
  TPrinterOrientation GetOrientationCourante() override { return FOrientation; }
  // The name given here becomes the document name. With one file per document, it ends the file
  // name, as Fichier shows.
  bool NouveauDocument(int32_t, QString& ANom) override {
    ANom = FDocument;
    return true;
  }

 private:
  QString FDocument;
  int FElements;
  TPrinterOrientation FOrientation;
  // The 0-based index of the element to print next.
  int FPosition = 0;
};

// The members are declared in this order on purpose: Dossier and Rapport are built first, and the
// target and both printables keep a pointer to Rapport, which therefore outlives them.
struct RapportPDF {
  QTemporaryDir Dossier;
  TRapport Rapport;
  // 300 × 300 is the drawing resolution. The marker check in DeuxDocumentsDeuxFichiers measures
  // the 300-pixel square as one inch at this resolution.
  TCibleRapportPDF Cible{&Rapport, QSize(300, 300)};
  ImprimablePDF Alpha{&Rapport, QStringLiteral("Alpha"), 2, poPortrait};
  ImprimablePDF Beta{&Rapport, QStringLiteral("Beta"), 1, poLandscape};
  RapportPDF() {
    // Sets this fixture's target for the report as the PDF target.
    Rapport.SetCibleRapport(&Cible, impCiblePDF);
    TOptionsRapport& o = Rapport.Options();
    o.Orientation = poPortrait;
    o.AvecDate = false;
    o.EnteteGauche = QStringLiteral("Lycée Test");
    // The job name holds a space and a slash. Fichier expects "Emplois_dutemps_": the space
    // becomes an underscore and the slash disappears.
    o.NomDuJob = QStringLiteral("Emplois du/temps");
    TOptionsCiblePDF& p = Cible.OptionsPDF();
    // Each document goes to its own file, named after the job and the document.
    p.UnDocumentParRessource = true;
    // With no folder confirmation, no dialog opens and the files go straight into Repertoire.
    p.ConfirmationRepertoire = false;
    p.Repertoire = Dossier.path();
  }
  // For "Alpha" this gives <folder>/Emplois_dutemps_Alpha.pdf.
  QString Fichier(const QString& ADocument) const { return Dossier.filePath(QStringLiteral("Emplois_dutemps_") + ADocument + ".pdf"); }
  // Every question about replacing files, each answered No.
  QList<QStringList> Questions;
  // Records each list of files offered for replacement and refuses them all. Lancer then returns
  // false and leaves the existing files as they were.
  void RefuserLesRemplacements() {
    Cible.ConfirmerRemplacement = [this](const QStringList& AFichiers) {
      Questions << AFichiers;
      return false;
    };
  }
};

// A file that was there before, holding "ancien".
bool EcrireAncien(const QString& AChemin) {
  // Returns true only if the file opens for writing and all 6 bytes are written.
  QFile f(AChemin);
  return f.open(QIODevice::WriteOnly) && f.write("ancien") == 6;
}

TEST(CiblePDF, DeuxDocumentsDeuxFichiers) {
  RapportPDF r;
  // A first output into an empty folder, so no replacement question is asked.
  ASSERT_TRUE(r.Rapport.Lancer());
  EXPECT_EQ(r.Rapport.NumeroDernierePage(), 0);  // the pages are freed after the output
  const QString alpha = r.Fichier(QStringLiteral("Alpha")), beta = r.Fichier(QStringLiteral("Beta"));
  // On failure, prints the folder's contents to show which names were actually written.
  ASSERT_TRUE(QFile::exists(alpha)) << QDir(r.Dossier.path()).entryList().join(' ').toStdString();
  ASSERT_TRUE(QFile::exists(beta));
  for (const QString& f : {alpha, beta}) {
    // qpdf --check must find each file structurally sound (exit code 0).
    EXPECT_EQ(LancerOutil("qpdf", {"--check", f}).Code, 0) << f.toStdString();
    const SortieOutil polices = LancerOutil("pdffonts", {f});
    EXPECT_EQ(polices.Code, 0);
    // mid(2) drops the two header lines of pdffonts. Each remaining line describes one font and
    // must carry a "yes" flag. At least one font line is required.
    const QStringList lignes = polices.Texte.split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(lignes.isEmpty());
    for (const QString& l : lignes) EXPECT_TRUE(l.contains(QStringLiteral(" yes "))) << l.toStdString();
  }
  // -f 1 -l 2 makes pdfinfo print the size of each of Alpha's two pages, not only the first.
  const SortieOutil infoAlpha = LancerOutil("pdfinfo", {"-f", "1", "-l", "2", alpha});
  EXPECT_TRUE(infoAlpha.Texte.contains(QRegularExpression("Pages:\\s+2\\n"))) << infoAlpha.Texte.toStdString();
  // 595 × 842 points is portrait A4, so the second page keeps the report's portrait orientation.
  EXPECT_TRUE(infoAlpha.Texte.contains(QRegularExpression("Page\\s+2 size:\\s+595 x 842 pts \\(A4\\)")));
  EXPECT_TRUE(infoAlpha.Texte.contains(QRegularExpression("Producer:\\s+Velmora")));
  EXPECT_TRUE(infoAlpha.Texte.contains(QRegularExpression("Author:\\s+Velmora")));
  // By default the PDF can be printed but not copied or changed. ProtectionSelonLesOptions shows
  // this as the non-modifiable, printable case.
  EXPECT_TRUE(infoAlpha.Texte.contains(QRegularExpression("Encrypted:\\s+yes \\(print:yes copy:no change:no")));
  const SortieOutil infoBeta = LancerOutil("pdfinfo", {"-f", "1", "-l", "1", beta});
  // Beta's landscape orientation gives it a sheet of 842 × 595 points, though the report option is
  // portrait.
  EXPECT_TRUE(infoBeta.Texte.contains(QRegularExpression("Page\\s+1 size:\\s+842 x 595 pts \\(A4\\)")))
      << infoBeta.Texte.toStdString();

  const SortieOutil page1 = LancerOutil("pdftotext", {"-layout", "-f", "1", "-l", "1", alpha, "-"});
  EXPECT_TRUE(page1.Texte.contains(QStringLiteral("Lycée Test"))) << page1.Texte.toStdString();
  // Alpha has two pages, so its first page is numbered "Page 1/2" in the reserved area.
  EXPECT_TRUE(page1.Texte.contains(QStringLiteral("Page 1/2")));
  EXPECT_TRUE(page1.Texte.contains(QStringLiteral("Contenu Alpha 1")));
  const SortieOutil pageBeta = LancerOutil("pdftotext", {"-layout", beta, "-"});
  EXPECT_TRUE(pageBeta.Texte.contains(QStringLiteral("Contenu Beta 1")));
  EXPECT_FALSE(pageBeta.Texte.contains(QStringLiteral("Page 1/1")));  // a single page is not numbered

  // The landscape page's marker is near the top-left corner of a landscape sheet.
  const QString prefixe = r.Dossier.filePath(QStringLiteral("beta"));
  // Renders Beta's single page at 50 dpi into <prefixe>.png. With -singlefile, pdftoppm adds no
  // page number to the name.
  ASSERT_EQ(LancerOutil("pdftoppm", {"-r", "50", "-png", "-singlefile", beta, prefixe}).Code, 0);
  const QImage image(prefixe + ".png");
  ASSERT_FALSE(image.isNull());
  // The sheet is wider than it is tall, so the page was laid out on a landscape sheet, not turned
  // on a portrait one.
  EXPECT_GT(image.width(), image.height());
  // 1 cm margin and the header band: the square starts about 1.5 cm in, 300 px at 300 dpi is 2.54 cm.
  const int cm = 50 * 100 / 254;  // pixels per centimetre at 50 dpi, about 19
  // 3 × 19 / 2 = 28, so the pixel at (38, 43) lies inside the square. The square starts near 28
  // pixels and measures about 50 pixels at 50 dpi.
  EXPECT_EQ(qGray(image.pixel(3 * cm / 2 + 10, 3 * cm / 2 + 15)), 0);
  // A point 95 pixels from the right edge and 57 pixels above the middle, far from the square,
  // which must be pure white.
  EXPECT_EQ(qGray(image.pixel(image.width() - 5 * cm, image.height() / 2 - 3 * cm)), 255);
  EXPECT_GT(qGray(image.pixel(cm / 4, cm / 4)), 250);  // the margin stays white
}

// Each combination gets its own report and folder. A non-modifiable PDF is encrypted, and its
// print permission follows PDFImprimable. A modifiable PDF is not encrypted at all, whatever
// PDFImprimable says.
TEST(CiblePDF, ProtectionSelonLesOptions) {
  struct Cas {
    bool modifiable, imprimable;
    const char* chiffrement;
  };
  const Cas cas[] = {{false, false, "Encrypted:\\s+yes \\(print:no copy:no change:no"},
                     {false, true, "Encrypted:\\s+yes \\(print:yes copy:no change:no"},
                     {true, false, "Encrypted:\\s+no"},
                     {true, true, "Encrypted:\\s+no"}};
  for (const Cas& c : cas) {
    RapportPDF r;
    // Both documents go into one file named after the job only, with 2 + 1 = 3 pages.
    r.Cible.OptionsPDF().UnDocumentParRessource = false;
    r.Cible.OptionsPDF().PDFModifiable = c.modifiable;
    r.Cible.OptionsPDF().PDFImprimable = c.imprimable;
    ASSERT_TRUE(r.Rapport.Lancer());
    const QString f = r.Dossier.filePath(QStringLiteral("Emplois_dutemps.pdf"));
    const SortieOutil info = LancerOutil("pdfinfo", {f});
    EXPECT_TRUE(info.Texte.contains(QRegularExpression(c.chiffrement))) << info.Texte.toStdString();
    EXPECT_TRUE(info.Texte.contains(QRegularExpression("Pages:\\s+3\\n")));
    if (!c.modifiable) {
      // qpdf opens the file with the owner password that MotDePasseProprietairePDF returns. It
      // must report an owner password, which confirms that this password was used for the
      // encryption.
      const SortieOutil chiffre = LancerOutil("qpdf", {"--show-encryption", "--password=" + MotDePasseProprietairePDF(), f});
      EXPECT_TRUE(chiffre.Texte.contains(QStringLiteral("owner password"))) << chiffre.Texte.toStdString();
    }
  }
}

// Alpha and Beta both fail, so two failures are reported, in document order. The pages are freed
// even though nothing was written.
TEST(CiblePDF, FichierImpossibleAEcrire) {
  RapportPDF r;
  // A folder below a plain file: no one can create it, not even the super user.
  QFile bloquant(r.Dossier.filePath(QStringLiteral("fichier")));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  // A folder that cannot exist, because its parent is the plain file created above.
  r.Cible.OptionsPDF().Repertoire = r.Dossier.filePath(QStringLiteral("fichier/dessous"));
  EXPECT_FALSE(r.Rapport.Lancer());
  // FichiersEnEchec holds one entry per document that could not be written.
  ASSERT_EQ(r.Cible.FichiersEnEchec().size(), 2);
  EXPECT_TRUE(r.Cible.FichiersEnEchec()[0].endsWith(QStringLiteral("Emplois_dutemps_Alpha.pdf")));
  EXPECT_EQ(r.Rapport.NumeroDernierePage(), 0);
}

// The first run writes both files. Alpha is then replaced by old content, the second run is
// refused, and the third run is accepted.
TEST(CiblePDF, UneQuestionPourLesFichiersExistants) {
  RapportPDF r;
  ASSERT_TRUE(r.Rapport.Lancer());
  const QString alpha = r.Fichier(QStringLiteral("Alpha"));
  QFile::remove(alpha);
  ASSERT_TRUE(EcrireAncien(alpha));
  r.RefuserLesRemplacements();
  const QList<QStringList>& questions = r.Questions;
  // Refusing makes Lancer return false.
  EXPECT_FALSE(r.Rapport.Lancer());
  // Alpha and Beta both exist, and they are asked about in a single question listing both files.
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0].size(), 2);
  QFile lu(alpha);
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  EXPECT_EQ(lu.readAll(), QByteArray("ancien"));  // refused: nothing replaced
  lu.close();
  // Accepting rewrites Alpha as a real PDF.
  r.Cible.ConfirmerRemplacement = [](const QStringList&) { return true; };
  EXPECT_TRUE(r.Rapport.Lancer());
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  EXPECT_TRUE(lu.readAll().startsWith("%PDF"));
}

// The message boxes shown, answered No.
class EspionMessagesPDF : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  explicit EspionMessagesPDF(QStringList* AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    *FJournal << AMessage;
    // Answering No refuses the replacement.
    return mrNo;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return true; }

 private:
  QStringList* FJournal;
};

// The question about the files already there speaks of one file or of several, as there are.
TEST(CiblePDF, QuestionSelonLeNombreDeFichiersExistants) {
  // The spy is wrapped in a message stack and registered as the extension for
  // IPileGestionMessageSimple, where the target looks for its message handler.
  QStringList messages;
  TRef<IPileGestionMessageSimple> pile =
      Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<EspionMessagesPDF>(&messages)));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  // Removes the extension when the test leaves, even after an ASSERT returns early, so later tests
  // do not reach the spy.
  struct TPileRetiree {
    ~TPileRetiree() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  } retiree;
  {
    // The inner block destroys the report before the extension is removed, because retiree is
    // declared outside it.
    RapportPDF r;
    ASSERT_TRUE(r.Rapport.Lancer());
    const QString alpha = r.Fichier(QStringLiteral("Alpha")), beta = r.Fichier(QStringLiteral("Beta"));
    // Both files exist: a plural question listing both. The spy answers No.
    EXPECT_FALSE(r.Rapport.Lancer());  // both there: refused
    // After Beta is removed, only Alpha exists, which gives the singular question.
    ASSERT_TRUE(QFile::remove(beta));
    EXPECT_FALSE(r.Rapport.Lancer());  // one there: refused
    // A refused run writes nothing, not even the file that was missing.
    EXPECT_FALSE(QFile::exists(beta));
    // The exact texts are compared, files listed in document order: Alpha, then Beta.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Ces fichiers existent déjà :\n%1\n%2\nVoulez-vous les remplacer ?")
                                         .arg(alpha, beta),
                                     QStringLiteral("Ce fichier existe déjà :\n%1\nVoulez-vous le remplacer ?").arg(alpha)}));
  }
}

// The name typed in the save dialog is not the one written (spaces and accents go): the dialog's
// own overwrite question was about another file, so the one replaced must still be asked about.
TEST(CiblePDF, NomTapeDansLeDialogueNeRemplacePasUnAutreFichierSansQuestion) {
  // One file, chosen through the save dialog. The hook stands in for the dialog and returns an
  // accented name with spaces.
  RapportPDF r;
  TOptionsCiblePDF& p = r.Cible.OptionsPDF();
  p.UnDocumentParRessource = false;
  p.ConfirmationRepertoire = true;
  const QString dossier = r.Dossier.path();
  // The hook fills the folder and the file name and returns true, as if the dialog had been
  // accepted.
  r.Cible.EnregistrerSous = [&](QString& ARepertoire, QString& ANom, bool) {
    ARepertoire = dossier;
    ANom = QDir(dossier).filePath(QStringLiteral("Élèves de seconde"));  // "Élèves de seconde.pdf" is not there
    return true;
  };
  // The name actually written after normalisation: the accents lose their marks and spaces become
  // underscores.
  const QString ecrit = QDir(dossier).filePath(QStringLiteral("Eleves_de_seconde.pdf"));
  ASSERT_TRUE(EcrireAncien(ecrit));
  r.RefuserLesRemplacements();
  // Lancer's result is not checked. The file content and the question count are what this test
  // pins down.
  r.Rapport.Lancer();
  QFile lu(ecrit);
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  EXPECT_EQ(lu.readAll(), QByteArray("ancien")) << "replaced without a question; questions: " << r.Questions.size();
  // Exactly one replacement question, about the normalised file.
  EXPECT_EQ(r.Questions.size(), 1);
}

// Several files (one per document) with the folder dialog enabled.
TEST(CiblePDF, DialogueAnnule) {
  RapportPDF r;
  r.Cible.OptionsPDF().ConfirmationRepertoire = true;
  bool confirmer = true;
  // The hook records AConfirmer and cancels the dialog by returning false.
  r.Cible.EnregistrerSous = [&](QString&, QString&, bool AConfirmer) {
    confirmer = AConfirmer;
    return false;
  };
  EXPECT_FALSE(r.Rapport.Lancer());
  EXPECT_FALSE(confirmer);  // several files: no overwrite question in the dialog
  // A cancelled dialog leaves the folder empty.
  EXPECT_TRUE(QDir(r.Dossier.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

// A progress display whose stop button is pressed after a number of steps.
class ProgressionArretee : public TProgressionMuette {
 public:
  ProgressionArretee() : TProgressionMuette(true) {}
  // Reports an interruption once the accumulated steps reach ArretApres. With ArretApres at 2,
  // this happens after two steps.
  bool GetInterrompu() override { return Pas >= ArretApres; }
  void SetTexte(const QString& ATexte) override { Titres << ATexte; }
  void Incrementer(int32_t ADelta) override { Pas += ADelta; }
  int Pas = 0;
  // Far above the few steps of a three-page report, so this display does not stop a run unless a
  // test lowers the value.
  int ArretApres = 1000;
  QStringList Titres;
};

// An interruption during output throws EExceptionImpressionInterruption with the user-interruption
// message. The pages are freed, the PDF creation title was shown, and no file is left behind.
TEST(CiblePDF, ArretParLUtilisateur) {
  RapportPDF r;
  r.Cible.OptionsPDF().UnDocumentParRessource = false;
  TRef<ProgressionArretee> progression(Creer<ProgressionArretee>());
  progression->ArretApres = 2;
  r.Rapport.SetProgression(progression.get());
  try {
    r.Rapport.Lancer();
    FAIL() << "aucune exception";
  } catch (const EExceptionImpressionInterruption& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Interruption impression utilisateur"));
  }
  EXPECT_EQ(r.Rapport.NumeroDernierePage(), 0);
  EXPECT_TRUE(progression->Titres.contains(QStringLiteral("Création des fichiers PDF ...")));
  EXPECT_FALSE(QFile::exists(r.Dossier.filePath(QStringLiteral("Emplois_dutemps.pdf"))));
  // progression is declared after r and is destroyed first, so it is detached here so that the
  // report keeps no pointer to it past this point.
  r.Rapport.SetProgression(nullptr);
}

// Page sizes and resolutions of the screen target. Without a printer, they follow the screen's 96
// dpi. With a printer resolution, they follow that resolution. A custom format ignores the
// orientation.
TEST(CibleEcran, TaillesDesPages) {
  struct Cas {
    TypeFormatDocument format;
    TPrinterOrientation orientation;
    std::optional<QSize> imprimante;
    QSize page;
    int dpi;
  };
  const Cas cas[] = {
      {impA4, poPortrait, std::nullopt, {794, 1123}, 96},   // no printer: the screen's resolution
      {impA4, poLandscape, std::nullopt, {1123, 794}, 96},
      {impA4, poLandscape, QSize(600, 600), {7018, 4962}, 600},
      {impPersonnalise, poLandscape, std::nullopt, {1024, 768}, 96},  // a custom size is not turned
      {impPersonnalise, poPortrait, std::nullopt, {1024, 768}, 96},
  };
  for (const Cas& c : cas) {
    TRapport rapport;
    // The optional size is the printer's resolution. With no printer, the screen resolution is
    // used.
    TCibleRapportEcran cible(&rapport, c.imprimante);
    cible.OptionsImage().RenduImage.FormatDocument = c.format;
    rapport.SetCibleRapport(&cible, impCibleAucune);
    rapport.Options().Orientation = c.orientation;
    // At 96 dpi, A4 is 794 × 1123 pixels. Landscape swaps the two values.
    EXPECT_EQ(cible.TaillePageCible(), c.page);
    std::unique_ptr<TPageEnregistree> page;
    std::unique_ptr<TCanevas> canevas;
    // The recorded page and its canvas font must both carry the same resolution as the page size.
    cible.CreerMetafileEtCanvas(page, canevas);
    EXPECT_EQ(page->PixelsParPouceY, c.dpi);
    EXPECT_EQ(canevas->Font().PixelsPerInch, c.dpi);
    EXPECT_FALSE(cible.Lancer());
  }
}

}  // namespace

namespace {

// A timer callback that asks for the preview to be released. It can only fire while Lancer
// processes events during the output.
TEST(CiblePDF, LesMessagesTraitesPendantLaSortieNeLibererentPasLesPages) {
  RapportPDF r;
  r.Cible.OptionsPDF().UnDocumentParRessource = false;
  // ArretApres keeps its default, so the progress display is present without ever stopping the
  // run.
  TRef<ProgressionArretee> progression(Creer<ProgressionArretee>());
  r.Rapport.SetProgression(progression.get());
  bool refuse = false;
  // What a click on the preview's close button would do while the file is written.
  QTimer::singleShot(0, [&] {
    try {
      // Releasing the pages in the middle of the output must throw EExceptionImpression. The call
      // is refused and the pages stay.
      r.Rapport.LibererApercu();
    } catch (const EExceptionImpression&) {
      refuse = true;
    }
  });
  // The output still succeeds, and the file has all 3 pages.
  EXPECT_TRUE(r.Rapport.Lancer());
  EXPECT_TRUE(refuse);
  const SortieOutil info = LancerOutil("pdfinfo", {r.Dossier.filePath(QStringLiteral("Emplois_dutemps.pdf"))});
  EXPECT_TRUE(info.Texte.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.Texte.toStdString();
  r.Rapport.SetProgression(nullptr);
}

}  // namespace

namespace {

// A report of one-page documents with the given names, one file per document.
struct RapportDocumentsPDF {
  QTemporaryDir Dossier;
  TRapport Rapport;
  TCibleRapportPDF Cible{&Rapport, QSize(300, 300)};
  std::vector<std::unique_ptr<ImprimablePDF>> Imprimables;
  explicit RapportDocumentsPDF(const QStringList& ADocuments) {
    for (const QString& d : ADocuments)
      Imprimables.push_back(std::make_unique<ImprimablePDF>(&Rapport, d, 1, poPortrait));
    Rapport.SetCibleRapport(&Cible, impCiblePDF);
    Rapport.Options().Orientation = poPortrait;
    Rapport.Options().AvecDate = false;
    // No slash here, so the file prefix is "Emplois_du_temps_".
    Rapport.Options().NomDuJob = QStringLiteral("Emplois du temps");
    TOptionsCiblePDF& p = Cible.OptionsPDF();
    p.UnDocumentParRessource = true;
    p.ConfirmationRepertoire = false;
    p.Repertoire = Dossier.path();
  }
  // Only the PDF files, sorted by name.
  QStringList Fichiers() const { return QDir(Dossier.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name); }
  QString Texte(const QString& AFichier) const {
    // pdftotext writes to standard output ("-"), so Texte returns the file's text.
    return LancerOutil("pdftotext", {Dossier.filePath(AFichier), "-"}).Texte;
  }
};

// Documents whose names differ only in what a file name cannot hold get names of their own, made
// before any file is written; accented letters keep their letter.
TEST(CiblePDF, UnNomDeFichierParDocument) {
  // "Classe 1/A" and "Classe 1A" both give Classe_1A, and the second gets _2. "Élève" and "Eleve"
  // both give Eleve, and the second gets _2. "classe 1a" collides with Classe_1A regardless of
  // case, and as the third of that group gets _3.
  RapportDocumentsPDF r({QStringLiteral("Classe 1/A"), QStringLiteral("Classe 1A"), QStringLiteral("Élève"),
                         QStringLiteral("Eleve"), QStringLiteral("classe 1a")});
  QList<QStringList> questions;
  r.Cible.ConfirmerRemplacement = [&](const QStringList& f) {
    questions << f;
    return true;
  };
  ASSERT_TRUE(r.Rapport.Lancer());
  EXPECT_TRUE(r.Cible.FichiersEnEchec().isEmpty());
  // No file existed before the run, so no replacement question was asked.
  EXPECT_TRUE(questions.isEmpty());
  const QStringList attendus = {"Emplois_du_temps_Classe_1A.pdf", "Emplois_du_temps_Classe_1A_2.pdf",
                                "Emplois_du_temps_Eleve.pdf", "Emplois_du_temps_Eleve_2.pdf",
                                "Emplois_du_temps_classe_1a_3.pdf"};
  // The expected names are sorted for comparison because Fichiers returns the folder's entries by
  // name.
  QStringList tries = attendus;
  tries.sort();
  EXPECT_EQ(r.Fichiers(), tries);
  // Each file holds its own document.
  const QStringList documents = {"Classe 1/A", "Classe 1A", "Élève", "Eleve", "classe 1a"};
  // attendus and documents match by index, so each suffix follows the order in which the documents
  // were given.
  for (int i = 0; i < attendus.size(); ++i) {
    const QString texte = r.Texte(attendus[i]);
    EXPECT_TRUE(texte.contains(QStringLiteral("Contenu ") + documents[i] + QStringLiteral(" 1")))
        << attendus[i].toStdString() << ": " << texte.toStdString();
  }

  // A file already there under a name made unique is asked about with the others, before writing.
  r.Cible.ConfirmerRemplacement = [&](const QStringList& f) {
    questions << f;
    return false;
  };
  // All five files now exist. A single refused question lists all five, including a suffixed name,
  // and nothing is written.
  EXPECT_FALSE(r.Rapport.Lancer());
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0].size(), 5);
  EXPECT_TRUE(questions[0].contains(r.Dossier.filePath(QStringLiteral("Emplois_du_temps_Eleve_2.pdf"))));
}

// A file that cannot be written while the preview is open leaves the preview its pages: it still
// shows them, and writing again once the folder is right takes them as they are.
TEST(CiblePDF, EchecDEcriturePendantLApercu) {
  // LancerApercu records the 3 pages (Alpha 2 and Beta 1) in one document and keeps them for the
  // preview.
  RapportPDF r;
  r.Cible.OptionsPDF().UnDocumentParRessource = false;
  r.Rapport.LancerApercu();
  ASSERT_EQ(r.Rapport.NumeroDernierePage(), 3);
  const TPageEnregistree* page2 = r.Rapport.GetPageApercu(2);
  // The operation count is saved so the test can show that the failed output added nothing to the
  // preview's recorded page.
  const size_t operations = page2->Operations.size();
  QFile bloquant(r.Dossier.filePath(QStringLiteral("fichier")));
  ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
  bloquant.close();
  r.Cible.OptionsPDF().Repertoire = r.Dossier.filePath(QStringLiteral("fichier/dessous"));
  // With a single file, one failure.
  EXPECT_FALSE(r.Rapport.Lancer());
  EXPECT_EQ(r.Cible.FichiersEnEchec().size(), 1);
  ASSERT_EQ(r.Rapport.NumeroDernierePage(), 3);
  // Same page object and same operations: the preview still holds its pages unchanged.
  EXPECT_EQ(r.Rapport.GetPageApercu(2), page2);
  EXPECT_EQ(page2->Operations.size(), operations);
  EXPECT_EQ(r.Cible.ListeDocuments().NombrePagesTotal(), 3);

  // Once the folder is fixed, the output writes the same 3 pages. The third page holds Beta.
  r.Cible.OptionsPDF().Repertoire = r.Dossier.path();
  ASSERT_TRUE(r.Rapport.Lancer());
  const SortieOutil info = LancerOutil("pdfinfo", {r.Dossier.filePath(QStringLiteral("Emplois_dutemps.pdf"))});
  EXPECT_TRUE(info.Texte.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.Texte.toStdString();
  const SortieOutil texte =
      LancerOutil("pdftotext", {"-f", "3", "-l", "3", r.Dossier.filePath(QStringLiteral("Emplois_dutemps.pdf")), "-"});
  EXPECT_TRUE(texte.Texte.contains(QStringLiteral("Contenu Beta 1"))) << texte.Texte.toStdString();
  // Releasing the preview is what finally frees the pages.
  r.Rapport.LibererApercu();
  EXPECT_EQ(r.Rapport.NumeroDernierePage(), 0);
}

}  // namespace
