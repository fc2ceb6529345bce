/*
 * Tests how printing exceptions are reported to the user, along with two small printing helpers.
 * Before each test a spy message handler is registered in the extension dictionary. Any message
 * shown while TExceptionImpression::Traiter runs therefore lands in a journal as
 * "title|message|type" text, which each case compares. Further tests check that a font saver
 * restores the canvas font, that debug traces draw on a recorded page and leave pen and font as
 * they were, and that the printing option set lists its two options with their descriptions.
 */
#include "aide_canevas.h"
#include "aides_impression.h"
#include "dictionnaire_extensions.h"
#include "erreurs_impression.h"
#include "pile_gestion_message_simple.h"


#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

class TEspionMessagesImpression : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  explicit TEspionMessagesImpression(QStringList* AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  // Records each call instead of displaying it and answers mrOk, so no dialog ever waits for
  // input.
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t, QObject*, bool,
                          bool) override {
    *FJournal << QStringLiteral("%1|%2|%3").arg(ATitre, AMessage).arg(AType);
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return true; }

 private:
  QStringList* FJournal;
};

class ErreursImpression : public ::testing::Test {
 protected:
  void SetUp() override {
    // The spy is wrapped in a simple message stack and registered under that stack's interface id.
    // TearDown removes it so no later test writes into this journal.
    TRef<IPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(
        TRef<IGestionMessageSimple>(Creer<TEspionMessagesImpression>(&journal)));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  QStringList journal;
};

TEST_F(ErreursImpression, TraiterSelonLaSorteDException) {
  struct Cas {
    const char* nom;
    std::function<void()> lever;
    bool traitee;
    QString affiche;  // empty: nothing shown
  };
  const Cas cas[] = {
      {"interruption", [] { throw EExceptionImpressionInterruption(); }, true, ""},
      {"aucune donnée", [] { throw EExceptionImpressionAucuneDonnee(); }, true, "|Aucune donnée à imprimer !|0"},
      {"espace", [] { throw EExceptionImpressionEspaceRestreint("Bloc de 40 cm"); }, true,
       "Impression impossible !|Espace trop restreint sur la page.\r\nBloc de 40 cm|0"},
      {"espace sans message", [] { throw EExceptionImpressionEspaceRestreint(); }, true,
       "Impression impossible !|Espace trop restreint sur la page.|0"},
      {"erreur déjà traitée", [] { throw EExceptionImpressionErreur("déjà dit"); }, true, ""},
      {"annoncée", [] { throw EExceptionImpressionAnnoncee("Imprimante absente"); }, true, "|Imprimante absente|0"},
      {"autre impression", [] { throw EExceptionImpression("interne"); }, false, ""},
      {"fichier", [] { throw EFOpenError("fichier"); }, false, ""},
      {"standard", [] { throw std::runtime_error("accès"); }, false, ""},
      {"abandon", [] { throw EAbortImpressionSource(); }, false, ""},
  };
  for (const Cas& k : cas) {
    // Cleared for each case so that each expectation covers only that case's own messages.
    journal.clear();
    try {
      k.lever();
    } catch (const std::exception& e) {
      // Traiter returns true for the kinds it handles: an interruption or an error already
      // reported stays silent, and the others show their message. An internal printing error, a
      // file error, a standard error and the abort come back false with nothing shown.
      EXPECT_EQ(TExceptionImpression::Traiter(e), k.traitee) << k.nom;
    }
    EXPECT_EQ(journal, k.affiche.isEmpty() ? QStringList() : QStringList{k.affiche}) << k.nom;
  }
  EXPECT_EQ(EExceptionImpressionInterruption().Message(), "Interruption impression utilisateur");
}

TEST(AidesImpression, SauvegardeDePoliceEtTraces) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  {
    // Leaving the block restores the font to its earlier height of -10 and to black.
    TFontSauvegarde sauvegarde(&c.Font());
    c.Font().Height = -40;
    c.Font().Color = 0x0000FF;
  }
  EXPECT_EQ(c.Font().Height, -10);
  EXPECT_EQ(c.Font().Color, clBlack);

  // The last flag places the label: false puts it above the line's y of 50, and true puts it at or
  // below. The trace records a dash-dot pen, yet the canvas pen returns to solid and the font is
  // restored.
  TTraceDebug::TraceTrait(c, 10, 50, 200, 50, 0x0000FF, "entête", false);
  ASSERT_FALSE(page.Textes.empty());
  const auto& texte = page.Operations.back();
  EXPECT_EQ(texte.Genre, TPageEnregistree::opTexte);
  EXPECT_LT(texte.B, 50);  // above the line's start
  TTraceDebug::TraceTrait(c, 10, 50, 200, 50, 0x0000FF, "pied", true);
  EXPECT_GE(page.Operations.back().B, 50);
  EXPECT_EQ(page.Etats[size_t(page.Operations[0].Etat)].Pen.style(), Qt::DashDotLine);
  EXPECT_EQ(c.Pen().Style, psSolid);
  EXPECT_EQ(c.Font().Height, -10);

  TTraceDebug::TraceZone(c, Rect(0, 0, 100, 30), 0x00FF00, QString());
  EXPECT_EQ(page.Operations.back().Genre, TPageEnregistree::opPolyligne);
}

TEST(AidesImpression, JeuDOptionsImpression) {
  TOptionsWrapperImpressionOb options;
  options.Initialiser();
  EXPECT_EQ(options.FNomOptions, "Options Ob Impression");
  ASSERT_EQ(options.NbOptions(), 2);
  QStringList descriptions;
  for (int i = 0; i < options.NbOptions(); ++i)
    descriptions << options.StrIdentifiant(i) + "=" + options.StrDescription(i);
  EXPECT_TRUE(descriptions.contains("TraceCadre=trace les cadres d'impression"));
  EXPECT_TRUE(descriptions.contains(
      "ReinitialisationParametres=Réinitialise parametres à chaque ouverture de fiche d'impression"));
  EXPECT_FALSE(OptionsObImpression().TraceCadre);
}

}  // namespace
