/*
 * Tests the printing option classes: margins and their unit conversions, defaults, document sizes,
 * and the writing and reading of options as property trees. Each fixture builds a printer
 * converter at 600 by 600 dots per inch against a 96 dpi screen, and the pixel values asserted
 * follow from those resolutions. Round trips pass through real XML text, so what EcrireProps
 * writes has to survive serialization. The second group checks two things. An out-of-range or
 * mistyped value makes LireProps throw and leaves every option as it was, and values at the limits
 * are read normally.
 */
#include "convertisseur_unites.h"
#include "erreurs_impression.h"
#include "options_impression.h"
#include "sauvegardeur_xml.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The tree written to an XML document and read back from its text.
TProprietes ParXml(const TProprietes& AProps) {
  // Reparsing the text from doc.toString() makes types and large unsigned numbers go through their
  // textual form.
  QDomDocument doc;
  QDomElement racine = doc.createElement(QStringLiteral("Options"));
  doc.appendChild(racine);
  TSauvegardeurXML::EcrireXML(AProps, racine);
  const QString texte = doc.toString();
  QDomDocument relu;
  EXPECT_TRUE(bool(relu.setContent(texte)));
  TProprietes r;
  TSauvegardeurXML::LireXML(r, relu.documentElement());
  return r;
}

class OptionsImpression : public ::testing::Test {
 protected:
  TConvertisseurUnitesImp imprimante{QSize(600, 600), QSize(96, 96)};
  TConvertisseurUnitesCourantPortee portee{imprimante};
};

TEST_F(OptionsImpression, MargesEnPixelsEtMillimetres) {
  struct Cas {
    TMarges marges;
    int gauche, haut;
  };
  // The default unit is the centimetre: 1 gives 600 / 2.54 = 236.2, so 236 pixels. Pixel values
  // round, 12.5 to 13 and 12.4 to 12. One inch is 600 pixels and half an inch is 300, and the
  // unknown unit 7 yields 0.
  const Cas cas[] = {
      {TMarges(1, 1, 1, 1), 236, 236},
      {TMarges(12.5L, 12.4L, 0, 0, impPixel), 13, 12},
      {TMarges(1, 0.5L, 0, 0, impInch), 600, 300},
      {TMarges(1, 1, 1, 1, TypeUniteImp(7)), 0, 0},
  };
  for (const Cas& k : cas) {
    EXPECT_EQ(k.marges.GaucheEnPixels(), k.gauche);
    EXPECT_EQ(k.marges.HautEnPixels(), k.haut);
  }
  TMarges m(2, 1, 1, 1);
  EXPECT_DOUBLE_EQ(double(m.GaucheEnMillimetres()), 20.0);
  // The stored numbers keep their values, so the left margin of 2 now reads as 2 pixels. The right
  // margin of 600 pixels at 600 dpi is one inch, or 25.4 mm.
  m.SetDroiteEnPixels(600);  // the whole set becomes pixels
  EXPECT_EQ(m.Unite, impPixel);
  EXPECT_EQ(m.GaucheEnPixels(), 2);
  EXPECT_NEAR(double(m.DroiteEnMillimetres()), 25.4, 1e-9);
  EXPECT_NEAR(double(TMarges(1, 0, 0, 0, impInch).GaucheEnMillimetres()), 25.4, 1e-9);

  TOptionsImprimable imprimable;
  EXPECT_EQ(imprimable.MiniMargeTexteEnPixels(), 6);  // 0.04 cm = 9 pixels, 27 div 4
  EXPECT_EQ(imprimable.HauteurLigneStd(), 67 + 12 + 12);
  EXPECT_EQ(imprimable.Police.TailleSouhaiteeEnPixels(4), 100);
  imprimable.MargesTexte = TMarges(0, 0, 0, 0);
  // With zero text margins the minimum is still 1 pixel, not 0.
  EXPECT_EQ(imprimable.MiniMargeTexteEnPixels(), 1);
}

TEST_F(OptionsImpression, DefautsDesOptions) {
  const TOptionsRapport r;
  EXPECT_EQ(r.Orientation, poLandscape);
  EXPECT_TRUE(r.AvecEtab());
  EXPECT_EQ(r.MargesPage.BasEnPixels(), 236);
  EXPECT_DOUBLE_EQ(double(r.MargePiedPage.Vertical()), 0.3);
  const TOptionsImprimable i;
  EXPECT_EQ(i.Titre, "Titre non précisé");
  EXPECT_EQ(i.Police.TailleMin, 3);
  EXPECT_EQ(i.RenduTitre.Police.TailleSouhaitee, 12);
  const TOptionsCiblePDF pdf;
  EXPECT_EQ(pdf.RenduImage.FormatDocument, impA4);
  EXPECT_EQ(pdf.RenduImage.UniteDocumentPersonnalise, imgMillimetre);
  EXPECT_TRUE(pdf.PDFImprimable);
  EXPECT_EQ(TOptionsCibleImage().RenduImage.FormatDocument, impPersonnalise);
}

TEST_F(OptionsImpression, TaillesDeDocument) {
  TRenduImage r;
  // The custom width is clamped down to 3000 and the height raised to at least 300. A height of
  // 5000 is kept, so the two axes have different upper limits.
  r.SetTailleDocumentPersonnaliseX(5000);
  EXPECT_EQ(r.TailleDocumentPersonnaliseX(), 3000);
  r.SetTailleDocumentPersonnaliseY(100);
  EXPECT_EQ(r.TailleDocumentPersonnaliseY(), 300);
  r.SetTailleDocumentPersonnaliseY(5000);
  EXPECT_EQ(r.TailleDocumentPersonnaliseY(), 5000);
  // In the default A4 format the custom values play no part: the size is 2100 by 2970 tenths of a
  // millimetre. On screen, 210 / 25.4 * 96 = 793.7 rounds to 794 pixels, and 297 mm gives 1123.
  EXPECT_EQ(r.TailleDocumentMM(), QSize(2100, 2970));
  EXPECT_EQ(r.TailleDocumentPixel(), QSize(794, 1123));  // A4 on a 96 dpi screen
  r.FormatDocument = impPersonnalise;
  r.SetTailleDocumentPersonnaliseX(96);
  r.SetTailleDocumentPersonnaliseY(960);
  // 96 pixels at 96 dpi is one inch, so 254 tenths of a millimetre.
  EXPECT_EQ(r.TailleDocumentPixel(), QSize(96, 960));
  EXPECT_EQ(r.TailleDocumentMM(), QSize(254, 2540));
  // 25.4 mm is one inch, so 96 pixels. Going back, 96 pixels is 25.4 mm, which comes out as the
  // integer 25.
  EXPECT_EQ(TOptionsCibleImage::ConvertirTaille(25.4L, MillimetreEnPixel, impOrdonnee), 96);
  EXPECT_EQ(TOptionsCibleImage::ConvertirTaille(96, PixelEnMillimetre, impAbscisse), 25);

  TOptionsCibleImprimante cible;
  // 100 pixels at 600 dpi horizontally is 1/6 inch, or 0.4233 cm, kept as 0.43. 60 pixels at 300
  // dpi vertically is 0.2 inch, or 0.508 cm, kept as 0.51. Values are therefore rounded up to
  // hundredths.
  cible.CalculerMargesNonImprimable(100, 60, QSize(600, 300));
  EXPECT_DOUBLE_EQ(double(cible.MargesNonImprimable.Gauche()), 0.43);  // 42.33 tenths of a millimetre
  EXPECT_DOUBLE_EQ(double(cible.MargesNonImprimable.Bas()), 0.51);     // 50.8
  cible.FormatPapierDisponible = {{"A4", 9}, {"A3", 8}};
  cible.FormatPapier = 8;
  // The text is found by matching FormatPapier against the paired numbers, and a number with no
  // entry gives an empty text.
  EXPECT_EQ(cible.GetTexteFormatPapier(), "A3");
  cible.FormatPapier = 1;
  EXPECT_EQ(cible.GetTexteFormatPapier(), "");
}

TEST_F(OptionsImpression, AllerRetourParLeSauvegardeurXml) {
  TOptionsRapport rapport;
  rapport.Orientation = poPortrait;
  rapport.AvecPied = false;
  rapport.Pied = {"Première ligne", "", "Troisième"};
  rapport.AvecBase = true;
  rapport.AvecLogo = true;
  // 4000000000 exceeds the int32 range, so the round trip checks that the identifier keeps its
  // unsigned value.
  rapport.LogoIdent = 4000000000u;
  rapport.SetAvecEtab(false);
  rapport.AvecPage = false;
  rapport.AvecDate = false;
  rapport.MargesPage = TMarges(1.5L, 2, 2.5L, 3);
  rapport.PolicePied = TPoliceImpression("Liberation Sans", 9, 4);
  // NomDuJob is never written, so it reads back empty.
  rapport.NomDuJob = "non gardé";
  TProprietes props;
  rapport.EcrireProps(props);
  // Nested options use dotted keys, such as "Page.Entete.NumPage".
  EXPECT_TRUE(props.ProprieteExiste("Page.Entete.NumPage"));
  EXPECT_FALSE(props.ProprieteExiste("NomDuJob"));
  TOptionsRapport relu;
  relu.LireProps(ParXml(props));
  EXPECT_EQ(relu.Orientation, poPortrait);
  EXPECT_FALSE(relu.AvecPied);
  EXPECT_EQ(relu.Pied, rapport.Pied);
  EXPECT_TRUE(relu.AvecBase && relu.AvecLogo);
  EXPECT_EQ(relu.LogoIdent, 4000000000u);
  EXPECT_FALSE(relu.AvecEtab() || relu.AvecPage || relu.AvecDate);
  EXPECT_EQ(relu.MargesPage.FValeurs, rapport.MargesPage.FValeurs);
  EXPECT_EQ(relu.PolicePied.Nom, "Liberation Sans");
  EXPECT_EQ(relu.PolicePied.TailleMin, 4);
  EXPECT_TRUE(relu.NomDuJob.isEmpty());

  // A tree without the keys leaves the values.
  relu.LireProps(TProprietes());
  EXPECT_EQ(relu.Orientation, poPortrait);

  TOptionsImprimable imprimable;
  imprimable.GestionRenvois = impRenvoisApresPage;
  imprimable.EstRenvoisParBloc = true;
  imprimable.Police.TailleSouhaitee = 11;
  imprimable.RenduTitre.Police.Nom = "Titre";
  imprimable.PoliceCommentaire.TailleMin = 2;
  TProprietes pi;
  imprimable.EcrireProps(pi);
  TOptionsImprimable imprimableRelu;
  imprimableRelu.LireProps(ParXml(pi));
  EXPECT_EQ(imprimableRelu.GestionRenvois, impRenvoisApresPage);
  EXPECT_TRUE(imprimableRelu.EstRenvoisParBloc);
  EXPECT_EQ(imprimableRelu.Police.TailleSouhaitee, 11);
  EXPECT_EQ(imprimableRelu.RenduTitre.Police.Nom, "Titre");
  EXPECT_EQ(imprimableRelu.PoliceCommentaire.TailleMin, 2);

  TOptionsCiblePDF pdf;
  pdf.UnDocumentParRessource = true;
  pdf.OuvertureDossier = true;
  pdf.PDFModifiable = true;
  pdf.PDFImprimable = false;
  pdf.RenduImage.FormatDocument = impA3;
  TProprietes pp;
  pdf.EcrireProps(pp);
  TOptionsCiblePDF pdfRelu;
  pdfRelu.LireProps(ParXml(pp));
  EXPECT_TRUE(pdfRelu.UnDocumentParRessource && pdfRelu.OuvertureDossier && pdfRelu.PDFModifiable);
  EXPECT_FALSE(pdfRelu.PDFImprimable);
  EXPECT_EQ(pdfRelu.RenduImage.FormatDocument, impA3);

  TOptionsCibleImprimante imp;
  imp.CopiesTriees = true;
  imp.FormatPapier = 9;
  imp.NoirEtBlanc = true;
  imp.NbCopies = 3;
  TProprietes pimp;
  imp.EcrireProps(pimp);
  TOptionsCibleImprimante impRelu;
  impRelu.LireProps(ParXml(pimp));
  EXPECT_TRUE(impRelu.CopiesTriees && impRelu.NoirEtBlanc);
  EXPECT_EQ(impRelu.FormatPapier, 9);
  EXPECT_EQ(impRelu.NbCopies, 1);  // not kept
}

TEST_F(OptionsImpression, ImageLueSousImageHTMLEtEcriteAuPremierNiveau) {
  TProprietes props;
  // Keys under the ImageHTML node win over the same keys at the top level. The top-level 1500 is
  // ignored, and the child's 5000 and 100 pass through the setters' clamps to become 3000 and 300.
  props.Affecter("ImageHTML.FormatDocument", TypeValeurProp(int32_t(impPersonnalise)));
  props.Affecter("ImageHTML.TailleDocumentPersonnaliseX", TypeValeurProp(int32_t(5000)));
  props.Affecter("ImageHTML.TailleDocumentPersonnaliseY", TypeValeurProp(int32_t(100)));
  props.Affecter("ImageHTML.UniteDocumentPersonnalise", TypeValeurProp(int32_t(imgMillimetre)));
  props.Affecter("TailleDocumentPersonnaliseX", TypeValeurProp(int32_t(1500)));  // the child wins
  TOptionsCibleImage image;
  image.LireProps(ParXml(props));
  EXPECT_EQ(image.RenduImage.TailleDocumentPersonnaliseX(), 3000);
  EXPECT_EQ(image.RenduImage.TailleDocumentPersonnaliseY(), 300);
  EXPECT_EQ(image.RenduImage.UniteDocumentPersonnalise, imgMillimetre);
  TProprietes ecrit;
  // Writing puts those values back at the top level with no ImageHTML node.
  image.EcrireProps(ecrit);
  EXPECT_FALSE(ecrit.ProprieteExiste("ImageHTML"));
  EXPECT_EQ(ecrit.Get("TailleDocumentPersonnaliseX", int32_t(0)), 3000);
  EXPECT_EQ(ecrit.Get("TailleDocumentPersonnaliseY", int32_t(0)), 300);
}

TEST_F(OptionsImpression, UnArbreMalTypeNeChangeRien) {
  TProprietes props;
  props.Affecter("Orientation", TypeValeurProp(int32_t(poPortrait)));
  props.Affecter("Page.Entete.Date", TypeValeurProp(QStringLiteral("oui")));  // a text, not a Boolean
  TOptionsRapport rapport;
  // Orientation holds a valid value yet stays landscape after the throw, so one mismatch leaves
  // every option untouched.
  EXPECT_THROW(rapport.LireProps(props), EExceptionProprieteTypeMismatch);
  EXPECT_EQ(rapport.Orientation, poLandscape);

  TProprietes pdf;
  pdf.Affecter("UnDocumentParRessource", TypeValeurProp(true));
  pdf.Affecter("FormatDocument", TypeValeurProp(int32_t(impA3)));
  pdf.Affecter("PDFImprimable", TypeValeurProp(int32_t(0)));
  TOptionsCiblePDF cible;
  // Here the mismatch is PDFImprimable stored as an integer, and the valid UnDocumentParRessource
  // and FormatDocument are not applied either.
  EXPECT_THROW(cible.LireProps(pdf), EExceptionProprieteTypeMismatch);
  EXPECT_FALSE(cible.UnDocumentParRessource);
  EXPECT_EQ(cible.RenduImage.FormatDocument, impA4);

  TProprietes police;
  police.Affecter("Police.TailleSouhaitee", TypeValeurProp(int32_t(14)));
  police.Affecter("Police.Nom", TypeValeurProp(int32_t(3)));
  TOptionsImprimable imprimable;
  // A number where the font name expects text throws, and the size 14 next to it is dropped,
  // keeping the default 8.
  EXPECT_THROW(imprimable.LireProps(police), EExceptionProprieteTypeMismatch);
  EXPECT_EQ(imprimable.Police.TailleSouhaitee, 8);
}

TEST_F(OptionsImpression, CopiesDOptionsDeCible) {
  TOptionsCiblePDF source;
  source.MargesNonImprimable = TMarges(1, 2, 3, 4);
  source.DeclencherAlerteCible = true;
  source.LimiteAlerteCible = 50;
  source.Repertoire = "/tmp/rapports";
  source.ConfirmationRepertoire = false;
  source.RenduImage.FormatDocument = impA5;
  source.PDFModifiable = true;
  TOptionsCiblePDF copie;
  // Assign carries the margins, alert settings, folder and image format across, but not
  // PDFModifiable.
  copie.Assign(source);
  EXPECT_EQ(copie.MargesNonImprimable.FValeurs, source.MargesNonImprimable.FValeurs);
  EXPECT_EQ(copie.LimiteAlerteCible, 50);
  EXPECT_EQ(copie.Repertoire, "/tmp/rapports");
  EXPECT_FALSE(copie.ConfirmationRepertoire);
  EXPECT_EQ(copie.RenduImage.FormatDocument, impA5);
  EXPECT_FALSE(copie.PDFModifiable);  // not among what is copied

  TOptionsCibleImprimante a, b;
  a.FormatPapierDisponible = {{"A4", 9}};
  b.FormatPapierDisponible = {{"Lettre", 1}};
  b.NbCopies = 2;
  // Assign appends b's paper formats to a's list rather than replacing it, and it takes b's copy
  // count.
  a.Assign(b);
  EXPECT_EQ(a.FormatPapierDisponible.size(), 2u);  // appended
  EXPECT_EQ(a.NbCopies, 2);
}

}  // namespace

namespace {

class OptionsHorsLimites : public ::testing::Test {
 protected:
  TConvertisseurUnitesImp imprimante{QSize(600, 600), QSize(96, 96)};
  TConvertisseurUnitesCourantPortee portee{imprimante};
};

// A value no page can be made of is refused when read, with the key in the message, and the
// options keep what they held; the same tree without that value reads.
TEST_F(OptionsHorsLimites, ValeursRefuseesALaLecture) {
  struct Cas {
    const char* Cle;
    TypeValeurProp Valeur;
    int Genre;  // 0 the report's options, 1 a printable's, 2 the PDF target's
  };
  // Each case breaks a single limit. Margins are refused at 40, below 0 or as NaN, while 0 and 20
  // read in the next test. Font sizes are refused at 0 and 100000, while 1 and 1000 read.
  const Cas cas[] = {
      {"Orientation", TypeValeurProp(int32_t(2)), 0},
      {"Orientation", TypeValeurProp(int32_t(-1)), 0},
      {"Page.Marges.Haut", TypeValeurProp(40.0L), 0},
      {"Page.Marges.Gauche", TypeValeurProp(-0.5L), 0},
      {"Page.Marges.Bas", TypeValeurProp(std::numeric_limits<long double>::quiet_NaN()), 0},
      {"PolicePied.TailleSouhaitee", TypeValeurProp(int32_t(0)), 0},
      {"PolicePied.TailleMin", TypeValeurProp(int32_t(100000)), 0},
      {"GestionRenvois", TypeValeurProp(int32_t(4)), 1},
      {"Police.TailleSouhaitee", TypeValeurProp(int32_t(-8)), 1},
      {"RenduTitre.Police.TailleMin", TypeValeurProp(int32_t(0)), 1},
      {"FormatDocument", TypeValeurProp(int32_t(7)), 2},
      {"FormatDocument", TypeValeurProp(int32_t(-1)), 2},
      {"TailleDocumentPersonnaliseX", TypeValeurProp(int32_t(0)), 2},
      {"TailleDocumentPersonnaliseX", TypeValeurProp(int32_t(-5)), 2},
      {"TailleDocumentPersonnaliseY", TypeValeurProp(int32_t(2000000000)), 2},
      {"UniteDocumentPersonnalise", TypeValeurProp(int32_t(2)), 2},
      {"ImageHTML.FormatDocument", TypeValeurProp(int32_t(9)), 2},
  };
  for (const Cas& c : cas) {
    const QString cle = QString::fromUtf8(c.Cle);
    SCOPED_TRACE(c.Cle);
    TProprietes arbre;
    // A valid value read in the same tree must not be taken either.
    if (c.Genre == 0) arbre.Affecter("Page.AvecPied", TypeValeurProp(false));
    if (c.Genre == 1) arbre.Affecter("EstRenvoisParBloc", TypeValeurProp(true));
    if (c.Genre == 2) arbre.Affecter("OuvertureDossier", TypeValeurProp(true));
    arbre.Affecter(cle, c.Valeur);
    // The message of the refusal, and what the options hold afterwards.
    const auto refus = [&](auto& AOptions) {
      try {
        AOptions.LireProps(arbre);
      } catch (const EExceptionOptionImpression& e) {
        return e.Message();
      }
      return QStringLiteral("aucune exception");
    };
    QString message;
    if (c.Genre == 0) {
      TOptionsRapport o;
      message = refus(o);
      EXPECT_TRUE(o.AvecPied);
      EXPECT_EQ(o.Orientation, poLandscape);
      EXPECT_EQ(o.MargesPage.FValeurs, TOptionsRapport().MargesPage.FValeurs);
      EXPECT_EQ(o.PolicePied.TailleSouhaitee, 8);
      EXPECT_EQ(o.PolicePied.TailleMin, 5);
    } else if (c.Genre == 1) {
      TOptionsImprimable o;
      message = refus(o);
      EXPECT_FALSE(o.EstRenvoisParBloc);
      EXPECT_EQ(o.GestionRenvois, impRenvoisAucun);
      EXPECT_EQ(o.Police.TailleSouhaitee, 8);
      EXPECT_EQ(o.RenduTitre.Police.TailleMin, 5);
    } else {
      TOptionsCiblePDF o;
      message = refus(o);
      EXPECT_FALSE(o.OuvertureDossier);
      EXPECT_EQ(o.RenduImage.FormatDocument, impA4);
      EXPECT_EQ(o.RenduImage.TailleDocumentPersonnaliseX(), 1024);
      EXPECT_EQ(o.RenduImage.TailleDocumentPersonnaliseY(), 768);
      EXPECT_EQ(o.RenduImage.UniteDocumentPersonnalise, imgMillimetre);
    }
    // section(u'.', -1) takes the last part of the key, so for "Page.Marges.Haut" the message must
    // contain "Haut".
    EXPECT_TRUE(message.contains(cle.section(u'.', -1))) << message.toStdString();
  }
}

// Values at the limits, and the custom sizes the setters bring within theirs, read as before.
TEST_F(OptionsHorsLimites, LimitesAcceptees) {
  TProprietes arbre;
  arbre.Affecter("Orientation", TypeValeurProp(int32_t(poPortrait)));
  // Together with the refusals above, a top margin of 0, a left margin of 20 and font sizes of 1
  // and 1000 bracket the accepted ranges.
  arbre.Affecter("Page.Marges.Haut", TypeValeurProp(0.0L));
  arbre.Affecter("Page.Marges.Gauche", TypeValeurProp(20.0L));
  arbre.Affecter("PolicePied.TailleSouhaitee", TypeValeurProp(int32_t(1)));
  arbre.Affecter("PolicePied.TailleMin", TypeValeurProp(int32_t(1000)));
  TOptionsRapport r;
  r.LireProps(arbre);
  EXPECT_EQ(r.Orientation, poPortrait);
  EXPECT_DOUBLE_EQ(double(r.MargesPage.Gauche()), 20.0);
  EXPECT_EQ(r.PolicePied.TailleMin, 1000);

  TProprietes image;
  image.Affecter("FormatDocument", TypeValeurProp(int32_t(impPersonnalise)));
  image.Affecter("TailleDocumentPersonnaliseX", TypeValeurProp(int32_t(300)));
  image.Affecter("TailleDocumentPersonnaliseY", TypeValeurProp(int32_t(1)));  // brought up to 300
  image.Affecter("UniteDocumentPersonnalise", TypeValeurProp(int32_t(imgPixel)));
  TOptionsCibleImage i;
  i.LireProps(image);
  EXPECT_EQ(i.RenduImage.TailleDocumentPersonnaliseX(), 300);
  EXPECT_EQ(i.RenduImage.TailleDocumentPersonnaliseY(), 300);
  // Reading the same object again with a height of 30000 replaces the earlier 300, so a second
  // LireProps applies the new values.
  image.Affecter("TailleDocumentPersonnaliseY", TypeValeurProp(int32_t(30000)));
  i.LireProps(image);
  EXPECT_EQ(i.RenduImage.TailleDocumentPersonnaliseY(), 30000);
}

}  // namespace
