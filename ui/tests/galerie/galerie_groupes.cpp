// The gallery's page of containers and selection: group boxes, the panels, a bullet title, a label
// with margins, the memo with its own scroll bars, a selection list with check marks, and the
// selection dialog (with check marks, and with two titled columns, a title row, the creation row
// and a selection).

#include "galerie.h"

#include "gestion_skin.h"
#include "groupe_box.h"
#include "memo_barres.h"
#include "panel_perso.h"
#include "selec_dialogue.h"
#include "selec_liste.h"
#include "skinnable.h"
#include "titre_puce.h"

#include <QPainter>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// A skinned background in the set's lightest colour (the parents' colour the containers take).
class FondGalerieGroupes : public TVmWidgetSkinnable {
 public:
  explicit FondGalerieGroupes(QWidget* AParent = nullptr) : TVmWidgetSkinnable(AParent) {}

 protected:
  // Fills the whole widget with the palette's Window colour, which PageGroupes sets to the set's
  // CouleurLight.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
  }
};

// The rooms with default states: one partly checked (grey mark), one checked by default.
class ContenuGalerieGroupes : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  int EtatParDefaut(TListeSelec*, int ALigne) override { return ALigne == 1 ? 2 : ALigne == 3 ? 1 : 0; }
  int EtatGlobal(TListeSelec*) override { return 2; }
};

// The rooms in two columns (name, capacity) under a title row.
class ContenuGalerieSalles : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  void GetTexte(TListeSelec* L, int AColonne, QString& ATexte, bool& ALecture, int ALigne) override {
    if (AColonne == 1)
      ATexte = ALigne >= 0 ? QString::number(20 + 15 * ALigne) : QString();
    else
      TContenuSelecStrings::GetTexte(L, AColonne, ATexte, ALecture, ALigne);
  }
  void GetTitreColonne(TListeSelec*, int AColonne, QString& ATexte) override {
    ATexte = AColonne == 1 ? QStringLiteral("Places") : QStringLiteral("Salle");
  }
  // Only column 0 of the group row has a text; the capacity column stays empty.
  void GetTexteGroupe(TListeSelec*, int AColonne, QString& ATexte) override {
    ATexte = AColonne == 0 ? QStringLiteral("Bâtiment principal") : QString();
  }
};

// A selection dialog skinned, shown at (50, 50) and saved.
bool MontrerSelec(const ContexteGalerie& c, TVmSelec& ADialogue, const QString& ANom) {
  // The skin is applied before show so that the first exposed frame is already skinned; the dialog
  // is hidden after the grab, and its caller still owns it.
  c.Gestion->AppliquerSkin(&ADialogue, c.Numero);
  ADialogue.move(50, 50);
  ADialogue.show();
  if (!QTest::qWaitForWindowExposed(&ADialogue)) std::fprintf(stderr, "fenêtre non exposée\n");
  QTest::qWait(20);
  const bool ok = c.Enregistrer(ADialogue, ANom, 0.3);
  ADialogue.hide();
  return ok;
}

// Saves three pictures: the containers on one background, the checked selection dialog and the
// two-column one. Any failed save makes the answer false, but the remaining pictures are still
// made.
bool PageGroupes(const ContexteGalerie& c) {
  bool ok = true;
  const TJeuxCouleurs& jeu = c.Skin->SkinJeuxCouleurs();
  // Static, so the strings whose address is given to each contents object stay valid for as long
  // as that object reads them.
  static const QStringList lignes = {QStringLiteral("Amphithéâtre A"), QStringLiteral("Bibliothèque"),
                                     QStringLiteral("Gymnase"), QStringLiteral("Laboratoire 2"),
                                     QStringLiteral("Salle B12"), QStringLiteral("Salle C03")};
  {
    FondGalerieGroupes fond;
    fond.setWindowFlags(Qt::FramelessWindowHint);
    fond.resize(420, 300);
    // Window feeds the background's paintEvent; Button is given the same colour.
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, VersQColor(jeu.CouleurLight));
    pal.setColor(QPalette::Button, VersQColor(jeu.CouleurLight));
    fond.setPalette(pal);

    auto* titre = new TVmSkinPuceTitre(&fond);
    titre->SetCaption(QStringLiteral("Paramètres de la période"));
    titre->setGeometry(8, 6, 404, 17);

    auto* groupe = new TVmSkinGroupBox(&fond);
    groupe->SetCaption(QStringLiteral("Période"));
    groupe->setGeometry(8, 30, 196, 90);
    // Placed in the group box's client area, so (0, 4) is relative to that area and not to the
    // background.
    auto* label = new TVmLabel(groupe->Client());
    label->setText(QStringLiteral("Du lundi au vendredi"));
    label->Marges().SetLeft(6);
    label->setGeometry(0, 4, 170, 16);

    auto* options = new TVmSkinCheckBoxGroupBox(&fond);
    options->SetCaption(QStringLiteral("Options avancées"));
    // The check box in the group's caption starts checked.
    options->SetCBChecked(true);
    options->setGeometry(214, 30, 198, 90);
    auto* label2 = new TVmLabel(options->Client());
    label2->setText(QStringLiteral("Semaines paires"));
    label2->setGeometry(0, 4, 170, 16);

    auto* panel = new TKrVPanel(&fond);
    panel->setGeometry(8, 128, 196, 30);
    panel->SetColor(jeu.CouleurLegere);
    panel->SetBevelOuterLightColor(jeu.CouleurLight);
    panel->SetBevelOuterShadowColor(jeu.CouleurMoyen2);
    panel->SetCaption(QStringLiteral("Panneau en relief"));

    auto* skinPanel = new TVmSkinPanel(&fond);
    skinPanel->setGeometry(214, 128, 198, 30);
    skinPanel->SetBevelOuter(TBevelCut::bvLowered);
    skinPanel->SetBevelOuterLightColor(jeu.CouleurMoyen1);
    skinPanel->SetBevelOuterShadowColor(jeu.CouleurMoyen1);

    auto* memo = new TVmSkinMemoScrollBars(&fond);
    memo->setGeometry(8, 166, 196, 126);
    memo->SetScrollBars(TScrollStyle::ssVertical);
    memo->SetCouleurMemo(jeu.CouleurLight);
    QStringList texte;
    for (int i = 1; i <= 14; ++i) texte << QStringLiteral("Ligne de remarque %1").arg(i);
    memo->SetText(texte.join(QLatin1Char('\n')));

    auto contenu = std::make_unique<TContenuSelecStrings>(&lignes);
    auto* liste = new TListeSelec(&fond);
    liste->setGeometry(214, 166, 198, 126);
    // The list is initialised with its six rooms, a width of 198 (the same as its geometry) and
    // check marks.
    liste->Initialiser(contenu.get(), int(lignes.size()), 198, olsCoches);
    liste->setGeometry(214, 166, 198, 126);
    liste->SetSelection(TypeEnsembleInteger{1, 4});

    c.Gestion->AppliquerSkin(&fond, c.Numero);
    fond.show();
    if (!QTest::qWaitForWindowExposed(&fond)) std::fprintf(stderr, "fenêtre non exposée\n");
    QTest::qWait(20);
    ok = c.Enregistrer(fond, QStringLiteral("groupes"), 0.5) && ok;
  }
  {
    auto contenu = std::make_unique<ContenuGalerieGroupes>(&lignes);
    std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Sélection des salles"), QRect(), c.Skin));
    // Two sort choices under the "Cumul par : " prefix, the first one current.
    dialogue->Liste()->SetTris({QStringLiteral("Bâtiment"), QStringLiteral("Capacité")}, QStringLiteral("Cumul par : "),
                               {}, 0);
    dialogue->Liste()->Initialiser(contenu.get(), int(lignes.size()), 200, olsCoches | olsBoutonPoubelle);
    // Amphithéâtre A, Gymnase and Laboratoire 2 are selected.
    dialogue->Liste()->SetSelection(TypeEnsembleInteger{0, 2, 3});
    ok = MontrerSelec(c, *dialogue, QStringLiteral("selection")) && ok;
  }
  {
    auto contenu = std::make_unique<ContenuGalerieSalles>(&lignes);
    std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix des salles"), QRect(), c.Skin));
    TListeSelec* liste = dialogue->Liste();
    // One title row is set in the model before Initialiser reads it.
    liste->Modele().TaillesLignesTitre = {1};
    liste->Initialiser(contenu.get(), int(lignes.size()), 240, olsCreation | olsBoutonCrayon | olsBoutonPoubelle);
    // Shows column 0 (room name) and column 1 (capacity) with sizes 60 and 20; Ajuster then lays
    // the list out with them.
    liste->SetColonnes({0, 1}, {60, 20});
    liste->Ajuster();
    liste->SetSelection(TypeEnsembleInteger{1, 2});
    ok = MontrerSelec(c, *dialogue, QStringLiteral("selection_colonnes")) && ok;
  }
  return ok;
}

ORB_PAGE_GALERIE("groupes", PageGroupes);

}  // namespace
