// The selection list and its dialog: the widget-free model over a scripted provider (check
// toggling with defaults and incompatible rows, the selection, widths, heights, the type-ahead),
// the frame's clicks and its container, exceptions kept inside the frame, the dialog's placement
// and runs (deactivation, Valider, the application's end).

#include "objets/objet_serialisable.h"
#include "selec_dialogue.h"
#include "selec_liste.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Copies the set's members in index order into a vector, so that EXPECT_EQ can compare and print
// them.
std::vector<int> Elements(const TypeEnsembleInteger& AEnsemble) {
  std::vector<int> v;
  for (int i = 0; i < AEnsemble.Count(); ++i) v.push_back(AEnsemble[i]);
  return v;
}

// A provider whose answers are tables.
class ContenuScripte : public TContenuSelecSimple {
 public:
  // The default state for each row; any row past the table answers 0.
  std::vector<int> Defauts;
  // Pairs of rows that exclude each other, matched in either order.
  std::vector<std::pair<int, int>> Incompatibles;
  QStringList Textes;
  int Erreurs = 0;
  QString DerniereErreur;
  bool LeverNouveau = false;
  int EtatParDefaut(TListeSelec*, int r) override { return r < int(Defauts.size()) ? Defauts[size_t(r)] : 0; }
  bool Compatibles(TListeSelec*, int a, int b) override {
    for (auto [x, y] : Incompatibles)
      if ((x == a && y == b) || (x == b && y == a)) return false;
    return true;
  }
  void GetTexte(TListeSelec*, int, QString& t, bool&, int r) override { t = r < Textes.size() ? Textes[r] : QString(); }
  // Always throws: an EExceptionSerialisable when LeverNouveau is set, otherwise a
  // std::runtime_error.
  bool Nouveau(TListeSelec*, const QRect&) override {
    if (LeverNouveau) throw EExceptionSerialisable(QStringLiteral("refusé"));
    throw std::runtime_error("panne");
  }
  // Genre 2 adds 1 and any other genre adds 100, so the total shows both how many reports came and
  // of which genre.
  void TraiterErreur(int AGenre, const QString&, const QString& AMessage) override {
    Erreurs += AGenre == 2 ? 1 : 100;
    DerniereErreur = AMessage;
  }
};

TEST(ModeleSelec, BasculerAvecDefauts) {
  struct Cas {
    int Defaut;
    int Clics;
    std::vector<int> Selection, Deselection, GetSelection;
    int Etat;
  };
  // Default 1 (checked) with one click lands in Deselection with state 0; with two clicks it is in
  // neither list, yet GetSelection still returns it. Default 2 with two clicks ends in
  // Deselection. Default 3 ignores clicks and sends no notification.
  const Cas cas[] = {
      {0, 1, {0}, {}, {0}, 1},  {0, 2, {}, {}, {}, 0},  {1, 1, {}, {0}, {}, 0}, {1, 2, {}, {}, {0}, 1},
      {2, 1, {0}, {}, {0}, 1},  {2, 2, {}, {0}, {}, 0}, {3, 1, {}, {}, {}, 3},
  };
  for (const Cas& c : cas) {
    ContenuScripte contenu;
    contenu.Defauts = {c.Defaut, 0};
    TModeleSelec m;
    m.Contenu = &contenu;
    m.Nombre = 2;
    m.Options = olsCoches;
    int notifications = 0;
    m.SelectionNotifiee = [&] { ++notifications; };
    // Every click goes to row 0 with propagation on.
    for (int i = 0; i < c.Clics; ++i) m.BasculerCoche(0, true);
    EXPECT_EQ(Elements(m.Selection), c.Selection) << c.Defaut << "/" << c.Clics;
    EXPECT_EQ(Elements(m.Deselection), c.Deselection) << c.Defaut << "/" << c.Clics;
    EXPECT_EQ(Elements(m.GetSelection()), c.GetSelection) << c.Defaut << "/" << c.Clics;
    EXPECT_EQ(m.EtatLigne(0), c.Etat) << c.Defaut << "/" << c.Clics;
    EXPECT_EQ(notifications, c.Defaut == 3 ? 0 : c.Clics);
  }
}

TEST(ModeleSelec, IncompatiblesDecoches) {
  ContenuScripte contenu;
  contenu.Defauts = {0, 0, 1, 0};
  // Rows 0 and 2 each exclude row 3, so checking 3 last unchecks both of them.
  contenu.Incompatibles = {{0, 3}, {2, 3}};
  TModeleSelec m;
  m.Contenu = &contenu;
  m.Nombre = 4;
  m.Options = olsCoches;
  m.BasculerCoche(0, true);
  m.BasculerCoche(1, true);
  m.BasculerCoche(3, true);
  // 0 leaves the selection; 2, checked by default, joins the deselection.
  EXPECT_EQ(Elements(m.Selection), (std::vector<int>{1, 3}));
  EXPECT_EQ(Elements(m.Deselection), (std::vector<int>{2}));
  EXPECT_EQ(Elements(m.GetSelection()), (std::vector<int>{1, 3}));
  // Without propagation nothing else moves.
  m.BasculerCoche(0, false);
  // Row 0 comes back first in the list: Selection is kept in ascending order, whatever order the
  // clicks came in.
  EXPECT_EQ(Elements(m.Selection), (std::vector<int>{0, 1, 3}));
}

TEST(ModeleSelec, LargeursEtTris) {
  TModeleSelec m;
  m.TriColonne1 = 4;
  m.SetColonnes({0, 1, 2}, {5, -3, 100});
  // A width under 10 in magnitude is raised to 10 and keeps its sign: 5 gives 10, -3 gives -10,
  // and 100 is unchanged.
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{10, -10, 100}));
  // A sort column no longer shown becomes the first shown.
  EXPECT_EQ(m.TriColonne1, 0);
  // Redistribution: proportions kept; under 10 pixels refused, old widths kept.
  m.SetColonnes({0, 1}, {100, 300});
  // The target includes PartieFixe, so only 200 pixels are shared: 100:300 becomes 50:150.
  ASSERT_TRUE(m.RepartirLargeurs(200 + m.PartieFixe(), false, 0));
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{50, 150}));
  // Sharing 30 pixels would give 7.5 and 22.5; a width under 10 makes the call return false and
  // leave the widths as they were.
  EXPECT_FALSE(m.RepartirLargeurs(30 + m.PartieFixe(), false, 0));
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{50, 150}));
}

TEST(ModeleSelec, Hauteurs) {
  struct Cas {
    int Nombre, Lignes;
  };
  // The row count is clamped between 2 and 25: 1 row gives 2, 40 rows give 25. Each row takes 18
  // pixels plus a 1-pixel line.
  for (const Cas& c : {Cas{3, 3}, Cas{1, 2}, Cas{40, 25}}) {
    TModeleSelec m;
    m.Nombre = c.Nombre;
    EXPECT_EQ(m.TailleVoulue().height(), c.Lignes * (18 + 1) + m.HauteurEntete() + 1) << c.Nombre;
  }
  TModeleSelec m;
  m.Nombre = 3;
  // An explicit height overrides the computed one, and HauteurMax caps it.
  EXPECT_EQ(m.TailleVoulue(200).height(), 200);
  m.HauteurMax = 50;
  EXPECT_EQ(m.TailleVoulue().height(), 50);
}

TEST(ModeleSelec, RechercheOrdonnee) {
  ContenuScripte contenu;
  contenu.Textes = {QStringLiteral("alpha"), QStringLiteral(" Beta "), QStringLiteral("gamma")};
  TModeleSelec m;
  m.Contenu = &contenu;
  m.Nombre = 3;
  // " Beta " matches "b", so leading spaces and case are ignored.
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("b")), 1);
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("zzz")), 2);  // past the end: the last row
  m.RechercheOrdonnee = false;
  // Unordered search returns -1 on a miss, where ordered search falls back to the last row.
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("gam")), 2);
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("zzz")), -1);
}

class ContainerEspion : public IContainerListeSelec {
 public:
  int Changements = 0;
  std::vector<int> Validations;
  QSize Taille;
  void SelectionChangee(TListeSelec*) override { ++Changements; }
  void ValidationTerminee(TListeSelec*, int r) override { Validations.push_back(r); }
  // Resizes the list to the size it asks for, as a real container would.
  void TailleVoulue(TListeSelec* L, int w, int h) override {
    Taille = QSize(w, h);
    L->resize(w, h);
  }
};

TEST(ListeSelec, ClicSurUneCocheEtValidation) {
  ContainerEspion espion;
  TListeSelec liste(nullptr, &espion);
  const QStringList lignes = {QStringLiteral("deux"), QStringLiteral("trois"), QStringLiteral("un")};
  TContenuSelecStrings contenu(&lignes);
  liste.Initialiser(&contenu, 3, 200, olsCoches);
  liste.show();
  // Showing the list asks the container for the model's wanted height.
  EXPECT_EQ(espion.Taille.height(), liste.Modele().TailleVoulue().height());
  const QRect cellule = liste.Grille()->RectangleCellule(1, -1);
  QTest::mouseClick(liste.Grille(), Qt::LeftButton, {}, cellule.center());
  EXPECT_EQ(Elements(liste.GetSelection()), std::vector<int>{1});
  EXPECT_EQ(espion.Changements, 1);
  // Valider returns row 0 and passes it to ValidationTerminee.
  EXPECT_EQ(liste.Valider(), 0);
  EXPECT_EQ(espion.Validations, std::vector<int>{0});
  // Type-ahead in check mode answers the row.
  EXPECT_EQ(liste.Parseur(QStringLiteral("tr")), 1);
  // Like ordered search, a miss answers the last row, 2.
  EXPECT_EQ(liste.Parseur(QStringLiteral("zz")), 2);
}

TEST(ListeSelec, ExceptionsGardeesDansLaListe) {
  TListeSelec liste;
  ContenuScripte contenu;
  liste.Initialiser(&contenu, 2, 200, {});
  contenu.LeverNouveau = true;
  // The serialisable exception is reported once with genre 2 and its message, and Nouveau returns
  // false.
  EXPECT_FALSE(liste.Nouveau());
  EXPECT_EQ(contenu.Erreurs, 1);
  EXPECT_EQ(contenu.DerniereErreur, QStringLiteral("refusé"));
  // Any other exception stops at the frame.
  contenu.LeverNouveau = false;
  EXPECT_NO_THROW(liste.Nouveau());
  // The runtime_error is caught without any call to TraiterErreur, so the count stays at 1.
  EXPECT_EQ(contenu.Erreurs, 1);
}

// Records the editing calls.
class ContenuEditions : public TContenuSelecSimple {
 public:
  QStringList Appels;
  // Answers are consumed from the front; once the queue is empty, 0 is returned.
  std::vector<int> Reponses;  // EditerCellule's answers in turn (then 0)
  bool LectureSeule(TListeSelec*, int) override { return false; }
  bool EditerLigne(TListeSelec*, int AMode, int ALigne) override {
    Appels << QStringLiteral("L%1:%2").arg(AMode).arg(ALigne);
    return true;
  }
  int EditerCellule(TListeSelec*, int AMode, const QRect&, int AColonne, int ALigne) override {
    Appels << QStringLiteral("C%1:%2:%3").arg(AMode).arg(AColonne).arg(ALigne);
    if (Reponses.empty()) return 0;
    const int r = Reponses.front();
    Reponses.erase(Reponses.begin());
    return r;
  }
  void Creer(TListeSelec*, int AMode) override { Appels << QStringLiteral("K%1").arg(AMode); }
  bool Actualiser(TListeSelec*, TypeEnsembleInteger&, int, int&, TypeEnsembleInteger&) override { return true; }
};

TEST(ListeSelec, EditionsEtCreation) {
  TListeSelec liste;
  ContenuEditions contenu;
  liste.Initialiser(&contenu, 3, 300, olsCreation | olsCreationRepetee);
  liste.SetColonnes({0, 1}, {100, 100});
  liste.Modele().ColonnesEditables = {0, 1, 2};
  liste.Modele().ColonnesCreation = {1};
  liste.show();
  // The row's edit stops at the column not shown.
  contenu.Reponses = {2, 2};
  // Editing a row calls EditerLigne with mode 2, then one cell per shown editable column, each
  // answered 2. Column 2 is editable but not shown, so the row edit closes with mode 1 and the
  // call returns false.
  EXPECT_FALSE(liste.EditerLigne(0));
  EXPECT_EQ(contenu.Appels, (QStringList{"L2:0", "C1:0:0", "C1:1:0", "L1:0"}));
  // A click on the creation row: one creation that succeeds, then one that stops.
  contenu.Appels.clear();
  contenu.Reponses = {2};
  // With olsCreationRepetee, an answer of 2 is followed by Creer(0) and a new creation; the
  // queue's 0 then ends the run with Creer(1). Creation edits only column 1, on row -1.
  liste.Clic({TListeSelec::gcCreation, -1, 0}, false);
  EXPECT_EQ(contenu.Appels, (QStringList{"K2", "C2:1:-1", "K0", "K2", "C2:1:-1", "K1"}));
}

TEST(ListeSelec, RangeesFixesDeLaGrille) {
  TListeSelec liste;
  TContenuSelecSimple contenu;
  liste.Modele().TaillesLignesTitre = {1.5};
  liste.Initialiser(&contenu, 5, 200, olsCreation);
  liste.show();
  TSelecGrille* g = liste.Grille();
  // The title row is int(18 × 1.5) + 1 = 28 pixels high. The column-title row and the creation row
  // each take 19, so data row 0 starts at 66.
  const int titre = int(18 * 1.5) + 1;
  struct Cas {
    int Y;
    TListeSelec::TGenreCellule Genre;
    int Ligne;
  };
  const Cas cas[] = {
      {2, TListeSelec::gcGroupe, 1},
      {titre + 2, TListeSelec::gcTitresColonnes, -1},
      {titre + 19 + 2, TListeSelec::gcCreation, -1},
      {titre + 19 + 19 + 2, TListeSelec::gcDonnee, 0},
      {titre + 19 + 19 + 19 + 2, TListeSelec::gcDonnee, 1},
  };
  for (const Cas& c : cas) {
    // y 2 falls in the group row, 30 in the titles, 49 in the creation row, and 68 and 87 in data
    // rows 0 and 1.
    const TListeSelec::TCellule cellule = g->Cellule(QPoint(20, c.Y));
    EXPECT_EQ(cellule.Genre, c.Genre) << c.Y;
    EXPECT_EQ(cellule.Ligne, c.Ligne) << c.Y;
  }
  EXPECT_EQ(liste.Modele().HauteurEntete(), titre + 19 + 19);
}

TEST(ListeSelec, ChoixDuTri) {
  TListeSelec liste;
  std::vector<int> choix;
  liste.SetTris({QStringLiteral("Nom"), QStringLiteral("Code")}, QStringLiteral("Cumul par : "),
                [&](TListeSelec*, int i) { choix.push_back(i); }, 1);
  // The initial index 1 shows "Code"; triggering the first action shows "Nom" and calls back with
  // 0.
  EXPECT_EQ(liste.LabelTri()->text(), QStringLiteral("Code"));
  EXPECT_TRUE(liste.PanelTri()->isVisibleTo(&liste));
  ASSERT_EQ(liste.PopupTri()->actions().size(), 2);
  liste.PopupTri()->actions().at(0)->trigger();
  EXPECT_EQ(liste.LabelTri()->text(), QStringLiteral("Nom"));
  EXPECT_EQ(choix, std::vector<int>{0});
  // An empty list of sorts with index -1 hides the panel.
  liste.SetTris({}, QStringLiteral("Cumul par : "), {}, -1);
  EXPECT_FALSE(liste.PanelTri()->isVisibleTo(&liste));
}

TEST(Selec, Placement) {
  const QRect zone(0, 0, 800, 600);
  struct Cas {
    const char* Nom;
    QRect Ancre;
    QSize Taille;
    QPoint Attendu;
  };
  // The box opens 5 pixels past the anchor, at 115, 125. Overflowing one axis pins it to the
  // zone's edge. When both axes overflow, a wider box flips to the anchor's left (700 - 5 - 300 =
  // 395) and is pinned at the bottom, while a taller one flips above the anchor (400 - 5 - 300 =
  // 95).
  const Cas cas[] = {
      {"place", QRect(100, 100, 10, 20), QSize(200, 300), QPoint(115, 125)},
      {"bas", QRect(100, 400, 10, 20), QSize(200, 300), QPoint(115, 300)},
      {"droite", QRect(700, 100, 10, 20), QSize(200, 300), QPoint(600, 125)},
      {"coin, plus large", QRect(700, 400, 10, 20), QSize(300, 200), QPoint(395, 400)},
      {"coin, plus haut", QRect(700, 400, 10, 20), QSize(200, 300), QPoint(600, 95)},
  };
  for (const Cas& c : cas) EXPECT_EQ(PlacerSelec(c.Ancre, c.Taille, zone), c.Attendu) << c.Nom;
}

TEST(Selec, ListeRaccourcieEnBasDEcran) {
  // Splitting 40 'x' on an empty separator, with empty parts skipped, gives 40 single-letter rows.
  const QStringList lignes = QString(40, QLatin1Char('x')).split(QString(), Qt::SkipEmptyParts);
  TContenuSelecStrings contenu(&lignes);
  std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect()));
  dialogue->Liste()->Initialiser(&contenu, 40, 200, olsCoches);
  const int voulue = dialogue->Liste()->height();
  dialogue->move(100, 300);
  dialogue->show();
  const QRect zone = dialogue->ZoneTravail();
  // Placed at y 300, the dialog shortens its list so that its bottom stays inside the work area.
  EXPECT_LE(dialogue->geometry().bottom(), zone.bottom());
  EXPECT_LT(dialogue->Liste()->height(), voulue);
}

// Counts the rows the type-ahead reaches in check mode.
class ContenuRecherche : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  std::vector<int> Trouvees;
  void SurRechercheCoche(TListeSelec*, int ALigne) override { Trouvees.push_back(ALigne); }
};

TEST(Selec, FrappeRenvoyeeALaListe) {
  const QStringList lignes = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
  ContenuRecherche contenu(&lignes);
  std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect()));
  dialogue->Liste()->Initialiser(&contenu, 3, 200, olsCoches);
  dialogue->show();
  // A key typed on the dialog reaches the list's type-ahead, which in check mode reports row 2,
  // "gamma".
  QTest::keyClick(dialogue.get(), Qt::Key_G, Qt::NoModifier);
  EXPECT_EQ(contenu.Trouvees, std::vector<int>{2});
}

TEST(Selec, Executions) {
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  struct Cas {
    const char* Nom;
    std::function<void(TVmSelec*)> Action;
    int Resultat;
    std::vector<int> Selection;
  };
  QWidget autre;
  const Cas cas[] = {
      {"Valider", [](TVmSelec* d) {
         d->Liste()->ClicLigne(2, -1, false);
         QTest::mouseClick(d->BoutonValider(), Qt::LeftButton);
       }, 1, {2}},
      {"désactivation", [&autre](TVmSelec* d) {
         d->Liste()->ClicLigne(1, -1, false);
         autre.show();
         autre.activateWindow();
         QApplication::setActiveWindow(&autre);
       }, 2, {}},
      {"fin de l'application", [](TVmSelec*) {
         QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
       }, 3, {}},
  };
  for (const Cas& c : cas) {
    TContenuSelecStrings contenu(&lignes);
    std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect(100, 100, 10, 20)));
    TVmSelec* d = dialogue.get();
    // Each action runs 50 ms later, from inside the loop of ChoisirAvecResultat. The timer belongs
    // to the dialog, so it goes with it.
    QTimer::singleShot(50, d, [d, &c] {
      QApplication::setActiveWindow(d);
      c.Action(d);
    });
    int resultat = 0;
    const TypeEnsembleInteger choix = d->ChoisirAvecResultat(&contenu, 3, olsCoches, 0, resultat);
    // Valider gives 1 with the clicked row. Deactivation gives 2 and application end gives 3, both
    // with an empty selection even after a click.
    EXPECT_EQ(resultat, c.Resultat) << c.Nom;
    EXPECT_EQ(Elements(choix), c.Selection) << c.Nom;
    // Hides the other window again, so the next case starts without it.
    autre.hide();
  }
}

}  // namespace
