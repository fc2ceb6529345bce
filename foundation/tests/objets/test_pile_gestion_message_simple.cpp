/*
 * Tests the stack of simple-message handlers and the free functions that send messages through the
 * stack registered in the extension dictionary. The handler on top answers, Empiler and Depiler
 * push and pop, and popping an empty stack raises EListError. A nil place passes a message on to
 * the handler beneath it. When nobody shows the box, the answer is the caller's default if one is
 * given, or else is derived from the message type and buttons. That happens with no stack, an
 * empty stack, only nil places, the headless handler, or a call off the main thread. The fixture
 * unregisters the stack after each test.
 */
#include "pile_gestion_message_simple.h"

#include "dictionnaire_extensions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Shows nothing: it logs answer:message for each question and delai:message for each timed message
// in a list the test owns, and always returns the answer it was built with.
class TGestionnaireEspion : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TGestionnaireEspion(int AReponse, QStringList* AJournal)
      : TObjetInterfacable(true), FReponse(AReponse), FJournal(AJournal) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    *FJournal << QStringLiteral("%1:%2").arg(FReponse).arg(AMessage);
    return FReponse;
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    *FJournal << QStringLiteral("delai:%1").arg(AMessage);
  }
  bool GetValeur() override { return true; }

 private:
  int FReponse;
  QStringList* FJournal;
};

class PileMessages : public ::testing::Test {
 protected:
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  QStringList journal;
};

}  // namespace

// mrYes sits at the bottom and mrNo on top; the journal's 7 and 6 are those two answers written as
// numbers.
TEST_F(PileMessages, LeSommetRepondEtDepilerRevientAuPrecedent) {
  TRef<IPileGestionMessageSimple> pile =
      Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TGestionnaireEspion>(mrYes, &journal)));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  pile->Empiler(Creer<TGestionnaireEspion>(mrNo, &journal));

  EXPECT_EQ(AfficherMessageSimple(true, "Supprimer ?", "", GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon), mrNo);
  AfficherMessageSimpleAvecDelai("patience", "", 0, GMS_Information, 0);
  pile->Depiler();
  EXPECT_EQ(AfficherMessageSimple(true, "Encore ?", "", GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon), mrYes);
  EXPECT_EQ(journal, (QStringList{"7:Supprimer ?", "delai:patience", "6:Encore ?"}));
  // The stack answers false even though its handler answers true, so it does not pass this call
  // on.
  EXPECT_FALSE(pile->GetValeur());

  // This pop removes the handler given at construction, leaving the stack empty, so the next pop
  // raises.
  pile->Depiler();
  try {
    pile->Depiler();
    FAIL() << "pile vide dépilée";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Opération en file d'attente ou pile déséquilibrée"));
  }
}

// The table holds the answers given when nobody sees the box: Yes/No gives mrNo, adding Cancel
// gives mrCancel, the four-button dialogue gives mrNoToAll, Yes alone gives mrOk, Close on
// information gives mrYes, and the OK and image types give mrOk.
TEST_F(PileMessages, SansPersonnePourRepondreLaQuestionNeVaPasPlusLoin) {
  struct Cas {
    uint8_t type, boutons;
    int32_t attendu;
  };
  const Cas cas[] = {
      {GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, mrNo},
      {GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon | GMS_BoutonAnnuler, mrCancel},
      {GMS_Dialogue, GMS_BoutonOuiPourTous | GMS_BoutonNonPourTous | GMS_BoutonOui | GMS_BoutonNon, mrNoToAll},
      {GMS_Confirmation, GMS_BoutonOui, mrOk},
      {GMS_Information, GMS_BoutonFermer, mrYes},
      {GMS_InformationOk, 0, mrOk},
      {GMS_Image, 0, mrOk},
  };
  // Before any stack is registered.
  for (const Cas& c : cas) EXPECT_EQ(AfficherMessageSimple(true, "?", "", c.type, c.boutons), c.attendu);
  EXPECT_EQ(AfficherMessageSimple(true, "?", "", GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, nullptr, false,
                                  true, mrYes),
            mrYes)
      << "a caller may name its own default";

  // An empty stack, and the headless handler, answer the same.
  TRef<IPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>());
  // The stack holds only a nil handler, so it and the headless handler must both give the table's
  // answers.
  TRef<IGestionMessageSimple> sansInterface = Creer<TGestionMessageSimpleSansInterface>();
  for (const Cas& c : cas) {
    EXPECT_EQ(pile->AfficherMessage(true, "?", "", c.type, c.boutons, nullptr, false, true), c.attendu);
    EXPECT_EQ(sansInterface->AfficherMessage(false, "?", "", c.type, c.boutons, nullptr, false, true), c.attendu);
  }
}

// Off the main thread no stack is returned, so the question gets the no-viewer answer mrNo and the
// spy logs nothing; back on the test thread the stack is found again.
TEST_F(PileMessages, HorsDuThreadPrincipalRienNEstMontre) {
  TRef<IPileGestionMessageSimple> pile =
      Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TGestionnaireEspion>(mrYes, &journal)));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  int32_t reponse = -1;
  bool pileVisible = true;
  // Joined before the checks, so the captured variables are written before they are read.
  std::thread([&] {
    pileVisible = bool(GetPileGestionMessageSimple());
    reponse = AfficherMessageSimple(true, "?", "", GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon);
  }).join();
  EXPECT_FALSE(pileVisible);
  EXPECT_EQ(reponse, mrNo);
  EXPECT_TRUE(journal.isEmpty());
  EXPECT_TRUE(GetPileGestionMessageSimple());
}

TEST_F(PileMessages, UnGestionnaireNilLaissePasserVersCeluiDessous) {
  TRef<IPileGestionMessageSimple> pile =
      Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TGestionnaireEspion>(mrYes, &journal)));
  const uint8_t ouiNon = GMS_BoutonOui | GMS_BoutonNon;
  pile->Empiler(TRef<IGestionMessageSimple>());
  // The nil place on top forwards both kinds of message to the spy beneath it.
  EXPECT_EQ(pile->AfficherMessage(true, "après nil", "", GMS_Confirmation, ouiNon, nullptr, false, true), mrYes);
  pile->AfficherMessageAvecDelai("délai", "", 0, GMS_Information, 0, false);
  // Each Empiler goes with one Depiler: the nil place goes, the handler beneath stays.
  pile->Depiler();
  EXPECT_EQ(pile->AfficherMessage(true, "encore", "", GMS_Confirmation, ouiNon, nullptr, false, true), mrYes);
  pile->Depiler();
  // After both pops the stack is empty, so a nil pushed alone has nothing beneath it: the question
  // gets mrNo and perdu is never logged.
  pile->Empiler(nullptr);
  EXPECT_EQ(pile->AfficherMessage(true, "personne", "", GMS_Confirmation, ouiNon, nullptr, false, true), mrNo);
  pile->AfficherMessageAvecDelai("perdu", "", 0, GMS_Information, 0, false);
  EXPECT_EQ(journal, (QStringList{"6:après nil", "delai:délai", "6:encore"}));
}

TEST_F(PileMessages, LaReponseParDefautDeLAppelantQuandPersonneNeVoit) {
  const auto demander = [](std::optional<int32_t> AParDefaut) {
    return AfficherMessageSimple(true, "Continuer ?", "", GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, nullptr,
                                 false, true, AParDefaut);
  };
  // The stacks on which nobody sees the box: empty, a nil place only, the handler without a screen.
  const std::vector<std::vector<TRef<IGestionMessageSimple>>> piles = {
      {}, {TRef<IGestionMessageSimple>()}, {Creer<TGestionMessageSimpleSansInterface>()}};
  for (size_t i = 0; i < piles.size(); ++i) {
    SCOPED_TRACE(i);
    // Each stack starts with a nil handler and then gets the case's handlers pushed on it.
    TRef<IPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>());
    for (const auto& g : piles[i]) pile->Empiler(g);
    // The previous registration is removed first, because a second registration under the same
    // GUID raises.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
    EXPECT_EQ(demander(mrYes), mrYes);
    EXPECT_EQ(demander(mrCancel), mrCancel);
    // The default holds for one message only.
    EXPECT_EQ(demander(std::nullopt), mrNo);
  }
  // A handler that shows the box answers for the user, whatever the default.
  TRef<IPileGestionMessageSimple> pile =
      Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TGestionnaireEspion>(mrNo, &journal)));
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  // The spy on top answers mrNo, and that answer wins over the caller's default of mrYes.
  EXPECT_EQ(demander(mrYes), mrNo);
}
