// The selection list and its dialog: the widget-free model over a scripted provider (check
// toggling with defaults and incompatible rows, the selection, widths, heights, the type-ahead),
// the frame's clicks and its container, exceptions kept inside the frame, the dialog's placement
// and runs (deactivation, Valider, the application's end, the program's stop).

#include "application_velmora.h"
#include "fantome.h"
#include "module_ui.h"
#include "objets/objet_serialisable.h"
#include "selec_dialogue.h"
#include "selec_liste.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace {

std::vector<int> Elements(const TypeEnsembleInteger& AEnsemble) {
  std::vector<int> v;
  for (int i = 0; i < AEnsemble.Count(); ++i) v.push_back(AEnsemble[i]);
  return v;
}

// A provider whose answers are tables.
class ContenuScripte : public TContenuSelecSimple {
 public:
  std::vector<int> Defauts;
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
  bool Nouveau(TListeSelec*, const QRect&) override {
    if (LeverNouveau) throw EExceptionSerialisable(QStringLiteral("refusé"));
    throw std::runtime_error("panne");
  }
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
  EXPECT_EQ(Elements(m.Selection), (std::vector<int>{0, 1, 3}));
}

TEST(ModeleSelec, LargeursEtTris) {
  TModeleSelec m;
  m.TriColonne1 = 4;
  m.SetColonnes({0, 1, 2}, {5, -3, 100});
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{10, -10, 100}));
  // A sort column no longer shown becomes the first shown.
  EXPECT_EQ(m.TriColonne1, 0);
  // Redistribution: proportions kept; under 10 pixels refused, old widths kept.
  m.SetColonnes({0, 1}, {100, 300});
  ASSERT_TRUE(m.RepartirLargeurs(200 + m.PartieFixe(), false, 0));
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{50, 150}));
  EXPECT_FALSE(m.RepartirLargeurs(30 + m.PartieFixe(), false, 0));
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{50, 150}));
  // Two halves of 101 pixels: the first rounds to the even 50, the last takes what is left.
  m.SetColonnes({0, 1}, {100, 100});
  ASSERT_TRUE(m.RepartirLargeurs(101 + m.PartieFixe(), false, 0));
  EXPECT_EQ(m.LargeursColonnes, (std::vector<int>{50, 51}));
}

TEST(ModeleSelec, Hauteurs) {
  struct Cas {
    int Nombre, Lignes;
  };
  for (const Cas& c : {Cas{3, 3}, Cas{1, 2}, Cas{40, 25}}) {
    TModeleSelec m;
    m.Nombre = c.Nombre;
    EXPECT_EQ(m.TailleVoulue().height(), c.Lignes * (18 + 1) + m.HauteurEntete() + 1) << c.Nombre;
  }
  TModeleSelec m;
  m.Nombre = 3;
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
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("b")), 1);
  EXPECT_EQ(m.RechercherTexte(QStringLiteral("zzz")), 2);  // past the end: the last row
  m.RechercheOrdonnee = false;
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
  EXPECT_EQ(espion.Taille.height(), liste.Modele().TailleVoulue().height());
  const QRect cellule = liste.RectangleCellule(1, -1);
  QTest::mouseClick(liste.ListeInterne()->viewport(), Qt::LeftButton, {}, cellule.center());
  EXPECT_EQ(Elements(liste.GetSelection()), std::vector<int>{1});
  EXPECT_EQ(espion.Changements, 1);
  EXPECT_EQ(liste.Valider(), 0);
  EXPECT_EQ(espion.Validations, std::vector<int>{0});
  // Type-ahead in check mode answers the row.
  EXPECT_EQ(liste.Parseur(QStringLiteral("tr")), 1);
  EXPECT_EQ(liste.Parseur(QStringLiteral("zz")), 2);
}

// A cell's hint of the selection list goes through the hint manager, in the class associated with
// the grids.
class ContenuAvecHint : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  void GetHint(TListeSelec*, int, QString& ATexte, int ALigne) override {
    ATexte = QStringLiteral("Aide de la ligne %1").arg(ALigne);
  }
};

TEST(ListeSelec, HintDeCelluleParLeGestionnaire) {
  TVmHintManager gestion;
  gestion.DefautTypeHint = ClasseHint<TVmHintBulle>();
  AssocierHintGrilles(gestion, ClasseHint<TVmHintArrondiBlanc>());
  TListeSelec liste;
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b")};
  ContenuAvecHint contenu(&lignes);
  liste.Initialiser(&contenu, 2, 200, olsHints);
  liste.show();
  // The pointer over the cell: the skinned list asks the provider and shows the hint.
  const QPoint p = liste.RectangleCellule(1, 0).center();
  QWidget* vue = liste.ListeInterne()->viewport();
  QMouseEvent survol(QEvent::MouseMove, p, vue->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(vue, &survol);
  TVmHint* hint = gestion.HintAffiche();
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(dynamic_cast<TVmHintArrondiBlanc*>(hint), nullptr) << typeid(*hint).name();
  EXPECT_EQ(hint->Texte(), QStringLiteral("Aide de la ligne 1"));
}

TEST(ListeSelec, ExceptionsGardeesDansLaListe) {
  TListeSelec liste;
  ContenuScripte contenu;
  liste.Initialiser(&contenu, 2, 200, {});
  contenu.LeverNouveau = true;
  EXPECT_FALSE(liste.Nouveau());
  EXPECT_EQ(contenu.Erreurs, 1);
  EXPECT_EQ(contenu.DerniereErreur, QStringLiteral("refusé"));
  // Any other exception stops at the frame.
  contenu.LeverNouveau = false;
  EXPECT_NO_THROW(liste.Nouveau());
  EXPECT_EQ(contenu.Erreurs, 1);
}

// Records the editing calls.
class ContenuEditions : public TContenuSelecSimple {
 public:
  QStringList Appels;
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
  EXPECT_FALSE(liste.EditerLigne(0));
  EXPECT_EQ(contenu.Appels, (QStringList{"L2:0", "C1:0:0", "C1:1:0", "L1:0"}));
  // A click on the creation row: one creation that succeeds, then one that stops.
  contenu.Appels.clear();
  contenu.Reponses = {2};
  liste.Clic({TListeSelec::gcCreation, -1, 0}, false);
  EXPECT_EQ(contenu.Appels, (QStringList{"K2", "C2:1:-1", "K0", "K2", "C2:1:-1", "K1"}));
}

// ListeChoix is a skinned list dressed as the frame wants it, with the frame's columns and rows.
TEST(ListeSelec, ListeChoixHabillee) {
  TListeSelec liste;
  ContenuScripte contenu;
  liste.Modele().TaillesLignesTitre = {2};
  liste.Initialiser(&contenu, 4, 300, olsCoches | olsCreation | olsSansLignesVerticales);
  liste.SetColonnes({2, 0}, {100, -50});
  TVmSkinListe* s = liste.ListeChoix();
  EXPECT_EQ(s->objectName(), QStringLiteral("ListeChoix"));
  EXPECT_EQ(s->Arrondi().RayonCourbure(), 8);
  EXPECT_FALSE(s->BorderStyle());
  EXPECT_EQ(s->FixedColor(), TColor(0xE5FFFE));
  EXPECT_EQ(s->ScrollBars(), Qt::Vertical);
  EXPECT_EQ(s->DefaultRowHeight(), 18);
  EXPECT_FALSE(s->LibelleSelection().Visible());
  EXPECT_FALSE(s->LibelleExtraction().Visible());
  // The check column, then the shown columns in their order, named after the frame's class.
  ASSERT_EQ(s->GetNbColonnes(), 3);
  EXPECT_EQ(s->GetNomColParRangAffiche(1), QStringLiteral("Check"));
  EXPECT_EQ(s->GetNomColParRangAffiche(2), QStringLiteral("TListeSelec_2"));
  EXPECT_EQ(s->GetNomColParRangAffiche(3), QStringLiteral("TListeSelec_0"));
  EXPECT_EQ(s->ColWidths(0), 13 + 2);
  EXPECT_EQ(s->ColWidths(2), 50);
  // The title row (twice as high), the column titles and the creation row are fixed; then one row
  // per element.
  EXPECT_EQ(s->FixedRows(), 3);
  EXPECT_EQ(s->RowCount(), 3 + 4);
  EXPECT_EQ(s->RowHeights(0), 36);
  EXPECT_TRUE(s->KrVOptions() & AvecCreation);
  EXPECT_TRUE(s->KrVOptions() & SansSelection);
  EXPECT_FALSE(s->Options() & goVertLine);
}

TEST(ListeSelec, RangeesFixesDeLaGrille) {
  TListeSelec liste;
  TContenuSelecSimple contenu;
  liste.Modele().TaillesLignesTitre = {1.5};
  liste.Initialiser(&contenu, 5, 200, olsCreation);
  liste.show();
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
    const TListeSelec::TCellule cellule = liste.Cellule(QPoint(20, c.Y));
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
  EXPECT_EQ(liste.LabelTri()->text(), QStringLiteral("Code"));
  EXPECT_TRUE(liste.PanelTri()->isVisibleTo(&liste));
  ASSERT_EQ(liste.PopupTri()->actions().size(), 2);
  liste.PopupTri()->actions().at(0)->trigger();
  EXPECT_EQ(liste.LabelTri()->text(), QStringLiteral("Nom"));
  EXPECT_EQ(choix, std::vector<int>{0});
  liste.SetTris({}, QStringLiteral("Cumul par : "), {}, -1);
  EXPECT_FALSE(liste.PanelTri()->isVisibleTo(&liste));
}

TEST(ListeSelec, IconesDesCoches) {
  struct Cas {
    int Etat;
    bool Titre;
    const char* Nom;
  };
  const Cas cas[] = {
      {0, true, "CocheVideAvecCadre"}, {1, true, "COCHEVERTEAVECCADRE"}, {2, true, "CocheGriseAvecCadre"},
      {3, true, "COCHEVERTEAVECCADRE"}, {0, false, ""}, {1, false, "COCHEVERTE"},
      {2, false, "CocheGrise"}, {3, false, "COCHEVERTE"},
  };
  TListeSelec liste;
  for (const Cas& c : cas) {
    EXPECT_EQ(TListeSelec::NomIconeCoche(c.Etat, c.Titre), QString::fromLatin1(c.Nom)) << c.Etat << c.Titre;
    // Every named picture is in the resources (a missing one would load as 2 x 2).
    const QPixmap* icone = liste.IconeCoche(c.Etat, c.Titre);
    if (*c.Nom == 0) {
      EXPECT_EQ(icone, nullptr);
    } else {
      ASSERT_NE(icone, nullptr) << c.Nom;
      EXPECT_EQ(icone->size(), QSize(13, 13)) << c.Nom;
    }
  }
  // The check column is as wide as the pictures plus 2; a checked row shows its mark, an
  // unchecked one none, magenta nowhere.
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b")};
  TContenuSelecStrings contenu(&lignes);
  liste.Initialiser(&contenu, 2, 200, olsCoches);
  liste.SetSelection(TypeEnsembleInteger{1});
  liste.show();
  const QRect coche0 = liste.RectangleCellule(0, -1);
  const QRect coche1 = liste.RectangleCellule(1, -1);
  EXPECT_EQ(coche1.width(), 13 + 2);
  const QImage image = liste.ListeInterne()->viewport()->grab().toImage();
  int marque0 = 0, marque1 = 0, magenta = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (p == qRgb(255, 0, 255)) ++magenta;
      const bool fonce = qGray(p) < 160;
      if (fonce && coche0.contains(x, y)) ++marque0;
      if (fonce && coche1.contains(x, y)) ++marque1;
    }
  EXPECT_EQ(marque0, 0);
  EXPECT_GT(marque1, 10);
  EXPECT_EQ(magenta, 0);
}

// Records deletions and answers the deletion question.
class ContenuSuppression : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  QString Question;
  std::vector<std::vector<int>> Suppressions;
  QStringList Lignes;
  bool Supprimer(TListeSelec*, const std::vector<int>& ALignes) override {
    Suppressions.push_back(ALignes);
    return true;
  }
  void TexteConfirmationSuppression(TListeSelec*, const std::vector<int>&, QString& ATexte) override {
    ATexte = Question;
  }
  bool LectureSeule(TListeSelec*, int) override { return false; }
  bool EditerLigne(TListeSelec*, int AMode, int ALigne) override {
    Lignes << QStringLiteral("L%1:%2").arg(AMode).arg(ALigne);
    return false;
  }
};

TEST(ListeSelec, BoutonsCrayonEtPoubelle) {
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  {
    TListeSelec liste;
    ContenuSuppression contenu(&lignes);
    liste.Initialiser(&contenu, 3, 200, {});
    liste.show();
    EXPECT_EQ(liste.BoutonCrayon(), nullptr);
    EXPECT_EQ(liste.BoutonPoubelle(), nullptr);
  }
  TListeSelec liste;
  ContenuSuppression contenu(&lignes);
  liste.Initialiser(&contenu, 3, 200, olsBoutonCrayon | olsBoutonPoubelle);
  liste.show();
  ASSERT_NE(liste.BoutonCrayon(), nullptr);
  ASSERT_NE(liste.BoutonPoubelle(), nullptr);
  ASSERT_TRUE(liste.BoutonCrayon()->isVisible());
  ASSERT_TRUE(liste.BoutonPoubelle()->isVisible());
  // Both sit in the skinned list's right bar, the pencil above the trash.
  QWidget* barre = liste.ListeChoix()->BarreDroite();
  const QRect crayon = liste.BoutonCrayon()->geometry();
  const QRect poubelle = liste.BoutonPoubelle()->geometry();
  EXPECT_EQ(liste.BoutonCrayon()->parentWidget(), barre);
  EXPECT_EQ(liste.BoutonPoubelle()->parentWidget(), barre);
  EXPECT_GT(poubelle.top(), crayon.bottom());
  // Each shows its glyph (a sixth of a strip would leave a sliver).
  for (TVmFlatBoutonImage* bouton : {liste.BoutonCrayon(), liste.BoutonPoubelle(), liste.BoutonTri()}) {
    const QImage image = bouton->grab().toImage();
    int fonces = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) fonces += qGray(image.pixel(x, y)) < 140 ? 1 : 0;
    EXPECT_GT(fonces, 8) << bouton->width();
  }
  // Nothing selected: neither does anything.
  QTest::mouseClick(liste.BoutonCrayon(), Qt::LeftButton);
  QTest::mouseClick(liste.BoutonPoubelle(), Qt::LeftButton);
  EXPECT_TRUE(contenu.Lignes.isEmpty());
  EXPECT_TRUE(contenu.Suppressions.empty());
  liste.ClicLigne(1, 0, false);
  QTest::mouseClick(liste.BoutonCrayon(), Qt::LeftButton);
  EXPECT_EQ(contenu.Lignes, QStringList{"L2:1"});
  QTest::mouseClick(liste.BoutonPoubelle(), Qt::LeftButton);
  EXPECT_EQ(contenu.Suppressions, (std::vector<std::vector<int>>{{1}}));
}

TEST(ListeSelec, CompteurDeSelection) {
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  ContenuScripte contenu;
  contenu.Defauts = {1, 0, 0};
  TListeSelec liste;
  liste.Initialiser(&contenu, 3, 200, olsCoches);
  liste.show();
  // Hidden in this frame, but kept: in check mode it counts the explicitly selected rows.
  EXPECT_FALSE(liste.LibelleSelection().Visible());
  liste.ClicLigne(1, -1, false);
  liste.ClicLigne(2, -1, false);
  EXPECT_EQ(liste.LibelleSelection().Caption(), QStringLiteral("2"));
  liste.ClicLigne(0, -1, false);  // checked by default: unchecking it joins the deselection
  EXPECT_EQ(liste.LibelleSelection().Caption(), QStringLiteral("2"));
  // Setting the selection toggles the rows that change: 0 is checked again, 2 unchecked.
  liste.SetSelection(TypeEnsembleInteger{0, 1});
  EXPECT_EQ(Elements(liste.GetSelection()), (std::vector<int>{0, 1}));
  EXPECT_EQ(Elements(liste.Modele().Deselection), std::vector<int>{});
  EXPECT_EQ(liste.LibelleSelection().Caption(), QStringLiteral("1"));
  liste.SetSelection(TypeEnsembleInteger{});
  EXPECT_EQ(Elements(liste.Modele().Deselection), std::vector<int>{0});
  EXPECT_EQ(liste.LibelleSelection().Caption(), QStringLiteral("0"));
}

// Ctrl-click adds a row or takes it out; Shift-click selects the run from the last row clicked
// without Shift to the one clicked (with Ctrl too, onto what was selected).
TEST(ListeSelec, ShiftClicEtendCtrlClicAjoute) {
  ContenuScripte contenu;
  for (int i = 0; i < 8; ++i) contenu.Textes << QStringLiteral("ligne %1").arg(i);
  TListeSelec liste;
  liste.Initialiser(&contenu, 8, 200, olsMultiSelection);
  liste.show();
  const auto clic = [&](int ALigne, Qt::KeyboardModifiers AModificateurs) {
    liste.Clic({TListeSelec::gcDonnee, ALigne, 0}, false, AModificateurs);
    // The skinned list shows the frame's selection (its data rows count from 1).
    std::vector<int> montrees;
    for (unsigned k : liste.ListeInterne()->Liste.Selection()) montrees.push_back(int(k) - 1);
    EXPECT_EQ(montrees, Elements(liste.Modele().Selection)) << "ligne " << ALigne;
    return Elements(liste.Modele().Selection);
  };
  struct Cas {
    int Ligne;
    Qt::KeyboardModifiers Modificateurs;
    std::vector<int> Attendu;
  };
  const Cas cas[] = {
      {1, Qt::NoModifier, {1}},
      {4, Qt::ShiftModifier, {1, 2, 3, 4}},
      {2, Qt::ShiftModifier, {1, 2}},                 // from the same start, shorter
      {6, Qt::ControlModifier, {1, 2, 6}},            // added, and the next run starts there
      {3, Qt::ShiftModifier, {3, 4, 5, 6}},
      {0, Qt::ShiftModifier | Qt::ControlModifier, {0, 1, 2, 3, 4, 5, 6}},
      {5, Qt::ControlModifier, {0, 1, 2, 3, 4, 6}},  // taken out
      {7, Qt::NoModifier, {7}},
  };
  for (const Cas& c : cas) EXPECT_EQ(clic(c.Ligne, c.Modificateurs), c.Attendu) << "ligne " << c.Ligne;
}

void SelecSouris(QWidget* AWidget, QEvent::Type AType, QPoint APoint, Qt::MouseButtons ABoutons) {
  QMouseEvent e(AType, APoint, AWidget->mapToGlobal(APoint), Qt::LeftButton, ABoutons, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &e);
}

TEST(ListeSelec, FantomeDeSuppression) {
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  struct Cas {
    const char* Nom;
    QString Question;
    bool Dehors;
    bool Fantome;
    size_t Suppressions;
  };
  const Cas cas[] = {
      {"lâché dehors", QStringLiteral("Supprimer b ?"), true, true, 1},
      {"lâché dans la liste", QStringLiteral("Supprimer b ?"), false, true, 0},
      {"sans question", QString(), true, false, 0},
  };
  for (const Cas& c : cas) {
    TListeSelec liste;
    ContenuSuppression contenu(&lignes);
    contenu.Question = c.Question;
    liste.Initialiser(&contenu, 3, 200, olsSuppressionParListe);
    liste.show();
    QWidget* g = liste.ListeInterne()->viewport();
    const QPoint depart = liste.RectangleCellule(1, 0).center();
    SelecSouris(g, QEvent::MouseButtonPress, depart, Qt::LeftButton);
    EXPECT_EQ(Elements(liste.Modele().Selection), std::vector<int>{1}) << c.Nom;
    const QPoint arrivee = c.Dehors ? QPoint(liste.width() + 40, depart.y()) : depart + QPoint(0, 19);
    SelecSouris(g, QEvent::MouseMove, depart + QPoint(0, 10), Qt::LeftButton);
    SelecSouris(g, QEvent::MouseMove, arrivee, Qt::LeftButton);
    ASSERT_EQ(liste.Fantome() != nullptr, c.Fantome) << c.Nom;
    if (c.Fantome) {
      EXPECT_EQ(liste.Fantome()->Texte(), c.Question);
      EXPECT_EQ(liste.InfoFantome(), c.Question);
      // Red outside the list, where letting go deletes; navy over it.
      EXPECT_EQ(liste.Fantome()->Couleur(), c.Dehors ? TColor(0x0000FF) : TColor(0x800000)) << c.Nom;
    }
    SelecSouris(g, QEvent::MouseButtonRelease, arrivee, Qt::NoButton);
    EXPECT_EQ(liste.Fantome(), nullptr);
    EXPECT_EQ(contenu.Suppressions.size(), c.Suppressions) << c.Nom;
  }
}

// Records the sort changes.
class ContenuTri : public TContenuSelecSimple {
 public:
  std::vector<std::pair<int, int>> Tris;
  std::vector<std::pair<int, int>> ClicsTitres;
  void SurChangementTri(TListeSelec*, int A1, int A2) override { Tris.emplace_back(A1, A2); }
  void SurClicTitre(TListeSelec*, int ATitre, int AColonne) override { ClicsTitres.emplace_back(ATitre, AColonne); }
};

TEST(ListeSelec, TrisParNomsDeColonnes) {
  TListeSelec liste;
  ContenuTri contenu;
  liste.Initialiser(&contenu, 3, 300, {});
  liste.Modele().TriColonne1 = 7;
  liste.SetColonnes({3, 5, 6}, {60, 60, 60});
  // The sort column no longer shown became the first shown one, and its name follows.
  EXPECT_EQ(liste.Modele().TriColonne1, 3);
  EXPECT_EQ(liste.NomTri(0), QStringLiteral("TListeSelec_3"));
  EXPECT_EQ(liste.ColonneDuNom(QStringLiteral("TListeSelec_5")), 5);
  EXPECT_EQ(liste.ColonneDuNom(QStringLiteral("TListeSelec_7")), -1);
  // A click on a column title: that column first, the former first one second.
  liste.Clic({TListeSelec::gcTitresColonnes, -1, 5}, false);
  ASSERT_EQ(contenu.Tris, (std::vector<std::pair<int, int>>{{5, 3}}));
  // A name matching no shown column stands for the current sort column.
  liste.ChangerTris(QStringLiteral("TListeSelec_9"), QStringLiteral("TListeSelec_6"));
  EXPECT_EQ(contenu.Tris.back(), std::make_pair(5, 6));
  EXPECT_EQ(liste.NomTri(1), QStringLiteral("TListeSelec_6"));
  // Unchanged columns: the provider is not told again.
  liste.Clic({TListeSelec::gcTitresColonnes, -1, 5}, false);
  EXPECT_EQ(contenu.Tris.size(), 2u);
  // The provider hears every click on the column titles (title row 0).
  EXPECT_EQ(contenu.ClicsTitres, (std::vector<std::pair<int, int>>{{0, 5}, {0, 5}}));
}

// Records what the title rows ask of the provider.
class ContenuTitres : public TContenuSelecSimple {
 public:
  std::vector<int> Autorisations;
  std::vector<int> CochesTitres;
  int CocherToutAppels = 0;
  bool Refuser = false;
  bool AutoriserSelection(TListeSelec*, int ALigne, bool, int) override {
    Autorisations.push_back(ALigne);
    return !Refuser;
  }
  bool CocherTout(TListeSelec*, int, TypeEnsembleInteger& ALignes) override {
    ++CocherToutAppels;
    ALignes = TypeEnsembleInteger{0};
    return true;
  }
  bool DessinerCoche(TListeSelec*, int ALigne, QPainter&, int, const QRect&) override {
    if (ALigne < 0) CochesTitres.push_back(ALigne);
    return true;
  }
};

TEST(ListeSelec, CochesDesRangeesDeTitre) {
  TListeSelec liste;
  ContenuTitres contenu;
  liste.Modele().TaillesLignesTitre = {1};
  liste.Initialiser(&contenu, 3, 200, olsCoches | olsCreation);
  // With the creation row (-1), the column-title row stands for -2 and the title row above it -3.
  liste.Clic({TListeSelec::gcTitresColonnes, -1, -1}, false);
  EXPECT_EQ(contenu.Autorisations, std::vector<int>{-2});
  EXPECT_EQ(contenu.CocherToutAppels, 1);
  EXPECT_EQ(Elements(liste.GetSelection()), std::vector<int>{0});
  contenu.Refuser = true;
  liste.Clic({TListeSelec::gcTitresColonnes, -1, -1}, false);
  liste.Clic({TListeSelec::gcGroupe, 1, 0}, false);
  EXPECT_EQ(contenu.Autorisations, (std::vector<int>{-2, -2, -3}));
  EXPECT_EQ(contenu.CocherToutAppels, 1);
  liste.show();
  liste.ListeInterne()->viewport()->grab();
  std::sort(contenu.CochesTitres.begin(), contenu.CochesTitres.end());
  contenu.CochesTitres.erase(std::unique(contenu.CochesTitres.begin(), contenu.CochesTitres.end()),
                             contenu.CochesTitres.end());
  EXPECT_EQ(contenu.CochesTitres, (std::vector<int>{-3, -2}));
}

TEST(Selec, Placement) {
  const QRect zone(0, 0, 800, 600);
  struct Cas {
    const char* Nom;
    QRect Ancre;
    QSize Taille;
    QPoint Attendu;
  };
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
  const QStringList lignes = QString(40, QLatin1Char('x')).split(QString(), Qt::SkipEmptyParts);
  TContenuSelecStrings contenu(&lignes);
  std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect()));
  dialogue->Liste()->Initialiser(&contenu, 40, 200, olsCoches);
  const int voulue = dialogue->Liste()->height();
  dialogue->move(100, 300);
  dialogue->show();
  const QRect zone = dialogue->ZoneTravail();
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
      // Qt's application ends every loop before it says it quits.
      {"boucles de Qt terminees", [](TVmSelec* d) {
         d->Liste()->ClicLigne(2, -1, false);
         QCoreApplication::exit(0);
       }, 3, {2}},
      // The program's run ends (a stop signal).
      {"arret du programme", [](TVmSelec* d) {
         d->Liste()->ClicLigne(2, -1, false);
         TApplicationPlateforme::Terminate();
       }, 3, {2}},
  };
  for (const Cas& c : cas) {
    TContenuSelecStrings contenu(&lignes);
    std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect(100, 100, 10, 20)));
    TVmSelec* d = dialogue.get();
    QTimer::singleShot(50, d, [d, &c] {
      QApplication::setActiveWindow(d);
      c.Action(d);
    });
    // Never left waiting: whatever happens, the dialog closes after a while.
    QTimer::singleShot(3000, d, [d] { d->close(); });
    int resultat = 0;
    const TypeEnsembleInteger choix = d->ChoisirAvecResultat(&contenu, 3, olsCoches, 0, resultat);
    // The run of the tests goes on: Qt's loops and the program's run start again.
    TApplicationPlateforme::Reinitialiser();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(resultat, c.Resultat) << c.Nom;
    EXPECT_EQ(Elements(choix), c.Selection) << c.Nom;
    autre.hide();
  }
}

// Refuses every validation and changes nothing on a refresh.
class ContenuRefus : public TContenuSelecStrings {
 public:
  using TContenuSelecStrings::TContenuSelecStrings;
  int Validations = 0;
  bool Valider(TListeSelec*, const TypeEnsembleInteger&, const TypeEnsembleInteger&) override {
    ++Validations;
    return false;
  }
  bool Actualiser(TListeSelec*, TypeEnsembleInteger&, int, int&, TypeEnsembleInteger&) override { return false; }
};

TEST(Selec, ValidationRefuseeGardeLeDialogue) {
  const QStringList lignes = {QStringLiteral("a"), QStringLiteral("b")};
  for (int modes : {0, int(msModal)}) {
    ContenuRefus contenu(&lignes);
    std::unique_ptr<TVmSelec> dialogue(TVmSelec::Creer(QStringLiteral("Choix"), QRect(100, 100, 10, 20)));
    TVmSelec* d = dialogue.get();
    bool ouvertApres = false;
    QTimer::singleShot(50, d, [d, &ouvertApres] {
      QApplication::setActiveWindow(d);
      d->Liste()->ClicLigne(1, -1, false);
      QTest::mouseClick(d->BoutonValider(), Qt::LeftButton);
      ouvertApres = d->isVisible();
      d->Fermer(2);
    });
    int resultat = 0;
    const TypeEnsembleInteger choix = d->ChoisirAvecResultat(&contenu, 2, olsCoches, modes, resultat);
    EXPECT_EQ(contenu.Validations, 1) << modes;
    EXPECT_TRUE(ouvertApres) << modes;
    EXPECT_EQ(resultat, 2) << modes;
    EXPECT_EQ(choix.Count(), 0) << modes;
  }
}

}  // namespace
