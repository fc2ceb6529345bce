// Dialog boxes: the button row (captions left to right, right-aligned, widths), the answer of
// Escape and of the band's close button per set of buttons, a pressed button's event and result,
// buttons enabled at once, and the box sized to its frame or to no content.

#include "boite_dialogue.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Wraps the created box in a unique_ptr so each test deletes it; the caption is "Essai", there is
// no parent, and a null AClasse leaves the box without a frame.
std::unique_ptr<TVmSkinBoiteDeDialogue> BoiteEssai(TVmBDBoutons ABoutons, TVmCustomFrameClass AClasse = nullptr) {
  return std::unique_ptr<TVmSkinBoiteDeDialogue>(
      CreerBoite<TVmSkinBoiteDeDialogue>(nullptr, ABoutons, QStringLiteral("Essai"), AClasse));
}

// Captions of the row's buttons from left to right.
QStringList CaptionsGaucheADroite(const TVmCustomBoiteDeDialogue& ABoite) {
  // Pairs of x position and caption, sorted so the row reads from left to right. VmBAucun lies
  // outside the VmBYes..VmBExporter range, so it is never collected, and buttons the box lacks
  // return null and are skipped.
  std::vector<std::pair<int, QString>> boutons;
  for (int v = VmBYes; v <= VmBExporter; ++v)
    if (TVmbsSkinButton* b = ABoite.Bouton(TVmBDBouton(v))) boutons.emplace_back(b->x(), b->text());
  std::sort(boutons.begin(), boutons.end());
  QStringList captions;
  for (const auto& [x, texte] : boutons) captions << texte;
  return captions;
}

// Runs the box modally; AAction acts on the modal widget once it is shown.
int ExecuterAvec(TVmCustomBoiteDeDialogue& ABoite, std::function<void(QWidget*)> AAction) {
  // A zero-delay shot fires only once ShowModal's event loop runs, so the action finds the box
  // already shown. If some other widget is modal, the box is still answered with VmBAucun, so
  // ShowModal returns instead of blocking the test.
  QTimer::singleShot(0, &ABoite, [&ABoite, AAction] {
    QWidget* modale = QApplication::activeModalWidget();
    EXPECT_EQ(modale, &ABoite);
    if (modale == &ABoite) {
      // Makes the box the active window before the simulated input, so focus and key handling see
      // it as the window in use.
      QApplication::setActiveWindow(modale);
      AAction(modale);
    }
    else
      ABoite.CliquerBouton(VmBAucun);  // never left waiting
  });
  return ABoite.ShowModal();
}

TEST(BoiteDeDialogue, TablesDesBoutons) {
  struct Cas {
    TVmBDBouton Bouton;
    const char* Caption;
    int Resultat;
  };
  // Caption and modal result of each button. VmBFermer and VmBExporter return 1, the same as
  // VmBOK; VmBCreer and VmBInterrompre return 0, like VmBAucun.
  const Cas cas[] = {{VmBAucun, "", 0},          {VmBYes, "&Oui", 6},           {VmBYesToAll, "Oui pour tous", 14},
                     {VmBNo, "&Non", 7},         {VmBNoToAll, "Non pour tous", 13}, {VmBCancel, "&Annuler", 2},
                     {VmBOK, "&Valider", 1},     {VmBRetry, "&Réessayer", 4},   {VmBFermer, "&Fermer", 1},
                     {VmBCreer, "&Créer", 0},    {VmBInterrompre, "&Interrompre", 0}, {VmBExporter, "&Exporter", 1}};
  for (const Cas& c : cas) {
    EXPECT_EQ(CaptionBDBouton(c.Bouton), QString::fromUtf8(c.Caption)) << c.Bouton;
    EXPECT_EQ(ResultatModalBDBouton(c.Bouton), c.Resultat) << c.Bouton;
  }
  // A set built only from VmBAucun is empty and does not contain it, so VmBAucun never counts as a
  // button.
  EXPECT_FALSE(TVmBDBoutons({VmBAucun}).Contient(VmBAucun));
  EXPECT_TRUE(TVmBDBoutons({VmBAucun}).Vide());
}

TEST(BoiteDeDialogue, RangeeEtEchap) {
  struct Cas {
    TVmBDBoutons Boutons;
    QStringList Captions;
    int Echap;
  };
  // Buttons are given in any order but shown in a fixed order. For example, {VmBOK, VmBCancel}
  // puts "&Annuler" left of "&Valider". Echap is the result that Escape returns.
  const Cas cas[] = {
      {{VmBYes, VmBNo}, {"&Oui", "&Non"}, mrNo},
      {{VmBOK, VmBCancel}, {"&Annuler", "&Valider"}, mrCancel},
      {{VmBFermer}, {"&Fermer"}, mrOk},
      // Without a cancel button, Escape answers nothing rather than a validation.
      {{VmBOK}, {"&Valider"}, mrNone},
      {{VmBYes, VmBNoToAll, VmBNo, VmBYesToAll}, {"&Oui", "Oui pour tous", "&Non", "Non pour tous"}, mrNoToAll},
      {{VmBExporter, VmBCreer, VmBRetry, VmBInterrompre}, {"&Réessayer", "&Créer", "&Interrompre", "&Exporter"}, mrNone},
  };
  for (const Cas& c : cas) {
    auto boite = BoiteEssai(c.Boutons);
    EXPECT_EQ(CaptionsGaucheADroite(*boite), c.Captions);
    const int resultat = ExecuterAvec(*boite, [](QWidget* AModale) { QTest::keyClick(AModale, Qt::Key_Escape); });
    EXPECT_EQ(resultat, c.Echap) << c.Captions.join(',').toStdString();
    EXPECT_FALSE(boite->isVisible());
  }
}

TEST(BoiteDeDialogue, RangeeCalleeADroite) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  // Without skin data each button takes 2 more pixels, as a gap at its left.
  for (TVmbsSkinData* donnees : {static_cast<TVmbsSkinData*>(nullptr), &skin}) {
    // The gap is 0 with skin data and 2 pixels without.
    const int ecart = donnees ? 0 : 2;
    auto boite = std::unique_ptr<TVmSkinBoiteDeDialogue>(CreerBoite<TVmSkinBoiteDeDialogue>(
        nullptr, {VmBYes, VmBNo, VmBCancel}, QStringLiteral("Essai"), nullptr, donnees));
    boite->show();
    QWidget* rangee = boite->PanelBoutons();
    // The walk goes from right to left. Each button's right edge must equal the previous button's
    // left edge minus the gap. The expected row width starts at 1 and adds each width plus its
    // gap; for three 75-pixel buttons without skin that is 1 + 3 × 77 = 232.
    int somme = 1;
    int x = rangee->width();
    for (TVmBDBouton v : {VmBCancel, VmBNo, VmBYes}) {
      TVmbsSkinButton* b = boite->Bouton(v);
      ASSERT_NE(b, nullptr);
      // A button is 30 pixels wider than its caption, and at least 75 pixels. A 50-pixel caption
      // gives 80; a 30-pixel caption gives 75.
      EXPECT_EQ(b->width(), std::max(75, b->fontMetrics().horizontalAdvance(b->text()) + 30));
      EXPECT_EQ(b->x() + b->width(), x);
      x = b->x() - ecart;
      somme += b->width() + ecart;
    }
    EXPECT_EQ(rangee->size(), QSize(somme, 30));
    // The box keeps 16 pixels beside the row, so it can never be narrower than its buttons.
    EXPECT_EQ(boite->minimumWidth(), somme + 16);
    EXPECT_EQ(rangee->geometry().right(), boite->Client()->width() - 1);
    if (donnees) {
      EXPECT_EQ(boite->palette().color(QPalette::Window), VersQColor(skin.SkinJeuxCouleurs().CouleurLight));
    }
    // The band's close button presses the cancel button.
    const int resultat = ExecuterAvec(*boite, [&](QWidget*) {
      boite->BarreDeTitre()->BoutonStandard(TVmCustomPanelTitre::bFermer)->Click();
    });
    EXPECT_EQ(resultat, mrCancel);
    EXPECT_EQ(boite->BoutonPresse(), VmBCancel);
  }
}

TEST(BoiteDeDialogue, BoutonPresseEtEvenement) {
  struct Cas {
    TVmBDBouton Bouton;
    int Resultat;
  };
  // Créer returns mrNone because its modal result is 0. Exporter returns mrOk. In every case the
  // handler receives the box itself as the sender.
  for (const Cas& c : {Cas{VmBCreer, mrNone}, Cas{VmBYes, mrYes}, Cas{VmBExporter, mrOk}}) {
    auto boite = BoiteEssai({VmBYes, VmBCreer, VmBExporter});
    QObject* emetteur = nullptr;
    boite->SetOnBoutonClick(c.Bouton, [&](QObject* AEmetteur) { emetteur = AEmetteur; });
    const int resultat = ExecuterAvec(*boite, [&](QWidget*) {
      QTest::mouseClick(boite->Bouton(c.Bouton), Qt::LeftButton);
    });
    EXPECT_EQ(resultat, c.Resultat);
    EXPECT_EQ(boite->BoutonPresse(), c.Bouton);
    EXPECT_EQ(emetteur, boite.get());
  }
}

TEST(BoiteDeDialogue, BoutonActifAussitot) {
  auto boite = BoiteEssai({VmBOK, VmBCancel});
  // Disabling works before the box is shown.
  boite->SetBoutonActif(VmBOK, false);
  EXPECT_FALSE(boite->Bouton(VmBOK)->isEnabled());
  EXPECT_TRUE(boite->Bouton(VmBCancel)->isEnabled());
  EXPECT_FALSE(boite->BoutonActif(VmBAucun));
  // A new set of buttons keeps the flags.
  boite->SetBoutons({VmBOK, VmBYes});
  EXPECT_FALSE(boite->Bouton(VmBOK)->isEnabled());
  EXPECT_EQ(boite->Bouton(VmBCancel), nullptr);
  boite->SetBoutonActif(VmBOK, true);
  EXPECT_TRUE(boite->Bouton(VmBOK)->isEnabled());
}

// A frame whose resource loading only sizes it to 500 by 180, so the box must take its client size
// from the frame.
class CadreEssaiBoite : public TVmSkinFrame {
 public:
  using TVmSkinFrame::TVmSkinFrame;

 protected:
  bool ChargerRessourceFiche() override {
    resize(500, 180);
    return true;
  }
};

TEST(BoiteDeDialogue, TailleDuContenu) {
  auto vide = BoiteEssai({VmBOK});
  // With no frame, the client area defaults to 300 by 100.
  EXPECT_EQ(vide->ClientWidth(), 300);
  EXPECT_EQ(vide->ClientHeight(), 100);
  auto avecCadre = BoiteEssai({VmBOK, VmBCancel}, ClasseCadre<CadreEssaiBoite>());
  ASSERT_NE(avecCadre->Cadre(), nullptr);
  EXPECT_EQ(avecCadre->ClientWidth(), 500);
  EXPECT_EQ(avecCadre->ClientHeight(), 180);
  EXPECT_EQ(avecCadre->Cadre()->parentWidget(), avecCadre->PanelContenu());
  EXPECT_EQ(avecCadre->Cadre()->size(), QSize(500, 180));
  EXPECT_EQ(BoiteDeDialogueDe(avecCadre->Cadre()), avecCadre.get());
  EXPECT_EQ(BoiteDeDialogueDe(nullptr), nullptr);
  // Removing the frame restores the default width of 300.
  avecCadre->SetClassOfCadre(nullptr);
  EXPECT_EQ(avecCadre->Cadre(), nullptr);
  EXPECT_EQ(avecCadre->ClientWidth(), 300);
  // Many buttons make the box wider than its content.
  auto large = BoiteEssai({VmBYes, VmBYesToAll, VmBNo, VmBNoToAll, VmBCancel, VmBOK});
  // Six buttons make a row wider than 300 pixels, so the row plus its 16-pixel margin sets the
  // width instead of the content.
  EXPECT_GE(large->width(), large->PanelBoutons()->width() + 16);
  EXPECT_GT(large->ClientWidth(), 300);
}

}  // namespace
