// The gallery's page of the tab controls and the main menu: a work group's tabs with their band
// and display buttons, the work groups in the plain tab control with a hovered tab, a hover menu,
// and the menu bar with one of its drop-downs open.

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "galerie.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "menu_principal.h"
#include "onglets_controle.h"
#include "skin_data.h"

namespace {

// Accepts every activation request, so any tab or group can become current.
class GaleriesOngletsGroupes : public TGroupesDeTravail {
 public:
  void OnQueryActivation(TObjetAffichage*, bool, bool& AActivate) override { AActivate = true; }
};

// A strip of six 18 x 18 frames in the set's colours on magenta: a framed square, darker when
// pressed or down.
TVmPngImage GalerieOngletsBande(const TJeuxCouleurs& AJeu, int AVariante) {
  TVmPngImage bande;
  // Six frames of 18 pixels, 108 × 18 in all.
  bande.Image = QImage(6 * 18, 18, QImage::Format_RGB32);
  bande.Image.fill(QColor(255, 0, 255));
  QPainter p(&bande.Image);
  for (int f = 0; f < 6; ++f) {
    // Frames 2, 3 and 5 are the pressed or down ones and get CouleurSombre; the rest get
    // CouleurFoncee.
    const bool enfonce = f == 2 || f == 3 || f == 5;
    const QRect r(18 * f + 2, 2, 14, 14);
    p.fillRect(r, VersQColor(enfonce ? AJeu.CouleurSombre : AJeu.CouleurFoncee));
    // The inner square is inset by 3, and by 3 + AVariante at the top: variant 0 leaves it 8
    // pixels high, variant 4 leaves it 4. Frame 1 uses CouleurLegere.
    p.fillRect(r.adjusted(3, 3 + AVariante, -3, -3), VersQColor(f == 1 ? AJeu.CouleurLegere : AJeu.CouleurLight));
  }
  // The painter is ended before the image is copied out.
  p.end();
  bande.Transparent = true;
  return bande;
}

bool PageOnglets(const ContexteGalerie& c) {
  bool ok = true;
  const TJeuxCouleurs& jeu = *c.Couleurs;
  // The displays keep pointers to these two elements, so the vector is fully built before any
  // pointer is taken and lives until the page ends.
  std::vector<TVmPngImage> bandes{GalerieOngletsBande(jeu, 0), GalerieOngletsBande(jeu, 4)};

  GaleriesOngletsGroupes groupes;
  auto* g = new TVmGroupeDeTravail(&groupes, QStringLiteral("Emplois"));
  g->Libelle = QStringLiteral("Emplois du temps");
  g->SetJeuCouleurs(jeu);
  auto* g2 = new TVmGroupeDeTravail(&groupes, QStringLiteral("Ressources"));
  g2->Libelle = QStringLiteral("Ressources");
  g2->SetJeuCouleurs(jeu);
  auto* g3 = new TVmGroupeDeTravail(&groupes, QStringLiteral("Outils"));
  g3->Libelle = QStringLiteral("Outils");
  g3->SetJeuCouleurs(jeu);
  struct Onglet {
    const char* ID;
    const char* Libelle;
    int Affichages;
    bool Actif;
  };
  // Four tabs with 2, 1, 3 and 0 displays; only Statistiques is inactive.
  for (const Onglet& o : {Onglet{"Planning", "Planning", 2, true}, Onglet{"Cours", "Cours", 1, true},
                          Onglet{"Stats", "Statistiques", 3, false}, Onglet{"Reglages", "Paramètres", 0, true}}) {
    auto* t = new TVmOnglet(g->GetOnglets(), QString::fromLatin1(o.ID));
    t->Libelle = QString::fromUtf8(o.Libelle);
    TSetupObjetAffichage::SetActif(t, o.Actif);
    for (int i = 0; i < o.Affichages; ++i) {
      auto* a = new TVmAffichage(t->GetAffichages(), QStringLiteral("V%1").arg(i));
      a->Libelle = i == 0 ? QStringLiteral("Liste") : QString();
      a->Bulle = QStringLiteral("Vue %1").arg(i + 1);
      // The displays alternate between variant 0 and variant 4 of the strip.
      a->SetImage(&bandes[std::size_t(i % 2)]);
    }
  }
  // Planning becomes the current tab, and its second display (V1) becomes its current display.
  g->GetOnglets()->ObjetAffichageCourant = g->GetOnglets()->GetItemFromIndex(0);
  g->GetOnglets()->GetItemFromIndex(0)->Enfants()->ObjetAffichageCourant =
      g->GetOnglets()->GetItemFromIndex(0)->Enfants()->GetItemFromIndex(1);
  // The other two groups each get a single tab named "Vue".
  for (TVmGroupeDeTravail* autre : {g2, g3}) new TVmOnglet(autre->GetOnglets(), QStringLiteral("Vue"));

  // A work group's tabs, the current one with its display buttons.
  TVmControleOngletsEtAffichages onglets;
  // Only the width is set; the control keeps its own height.
  onglets.resize(520, onglets.height());
  onglets.SetOnglets(g->GetOnglets());
  onglets.show();
  if (!QTest::qWaitForWindowExposed(&onglets)) std::fprintf(stderr, "onglets non exposés\n");
  QTest::qWait(30);
  ok = c.Enregistrer(onglets, QStringLiteral("onglets"), 0.8) && ok;

  // The work groups in the plain control, one hovered, and its hover menu.
  TVmControleCollectionAffichage collection;
  collection.Color = jeu.CouleurLight;
  collection.CouleurNonSelectionne = jeu.CouleurClaire;
  collection.resize(420, collection.height());
  collection.SetCollectionAffichage(&groupes);
  collection.show();
  if (!QTest::qWaitForWindowExposed(&collection)) std::fprintf(stderr, "groupes non exposés\n");
  TGraphicTab* survole = collection.GraphicsObjetAffichage(g2);
  // Ressources is hovered, and the singleton tab timer is stopped right after.
  collection.EntrerOnglet(survole);
  TUTabTimer::Instance().Arreter();
  QTest::qWait(30);
  ok = c.Enregistrer(collection, QStringLiteral("onglets_groupes"), 0.7) && ok;

  // Set before the menu is opened, so the menu is built with the current object checked.
  onglets.CocheSurMenuObjetCourant = true;
  onglets.OuvrirMenu(onglets.GraphicsObjetAffichage(g->GetOnglets()->GetItemFromIndex(0)));
  // The hover menu is read from the tab timer; if there is none, the page fails but goes on to the
  // main menu.
  if (TVmPopupMenu* menu = TUTabTimer::Instance().Menu) {
    if (!QTest::qWaitForWindowExposed(menu)) std::fprintf(stderr, "menu d'onglet non exposé\n");
    QTest::qWait(30);
    ok = c.Enregistrer(*menu, QStringLiteral("onglets_menu"), 0.04) && ok;
    menu->close();
  } else {
    ok = false;
  }
  // Ends the hover started on Ressources.
  collection.QuitterOnglet(survole);

  // The main menu: the bar, and a drop-down with a title, commands, a check and a sub-menu.
  QWidget fenetre;
  fenetre.resize(360, 24);
  TVmMainMenu barre(&fenetre);
  barre.BarColor = jeu.CouleurMoyen1;
  barre.Color = jeu.CouleurLight;
  barre.EndGradientColor = jeu.CouleurClaire;
  barre.SelectedColor = jeu.CouleurFoncee;
  barre.SelectedBorderColor = jeu.CouleurSombre;
  barre.SeparatorColor = jeu.CouleurFoncee;
  barre.CheckedColor = jeu.CouleurMoyen2;
  barre.FontColor = 0;
  barre.FlatMenu = true;
  // Applied after every colour field and FlatMenu are set.
  barre.AppliquerReglages();
  barre.setGeometry(0, 0, 360, 24);
  QMenu* fichier = barre.AjouterMenu(QStringLiteral("&Fichier"));
  barre.AjouterMenu(QStringLiteral("&Edition"));
  barre.AjouterMenu(QStringLiteral("&Affichage"));
  barre.AjouterMenu(QStringLiteral("A&ide"));
  // Adds an item to the Fichier menu; only items with AClic get a click handler, and here that
  // handler is empty.
  auto ajouter = [fichier](const QString& ATexte, bool AClic) {
    auto* item = new TVmMenuItem(ATexte, fichier);
    if (AClic) item->SetOnClick([] {});
    fichier->addAction(item);
    return item;
  };
  // "&&" shows a literal ampersand; this first item has no click handler.
  ajouter(QStringLiteral("Base && fichiers"), false);
  TVmMenuItem* ouvrir = ajouter(QStringLiteral("&Ouvrir..."), true);
  ouvrir->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  ajouter(QStringLiteral("&Enregistrer"), true)->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  fichier->addSeparator();
  TVmMenuItem* grille = ajouter(QStringLiteral("Afficher la grille"), true);
  grille->setCheckable(true);
  grille->setChecked(true);
  ajouter(QStringLiteral("Imprimer"), true)->setEnabled(false);
  QMenu* recents = fichier->addMenu(QStringLiteral("Récents"));
  auto* recent = new TVmMenuItem(QStringLiteral("Lycée 2026"), recents);
  recent->SetOnClick([] {});
  recents->addAction(recent);
  ajouter(QStringLiteral("&Quitter"), true);
  fenetre.show();
  if (!QTest::qWaitForWindowExposed(&fenetre)) std::fprintf(stderr, "barre non exposée\n");
  // The bar marks Fichier as active, its menu opens just below the 24-pixel bar, and Ouvrir is
  // highlighted once the menu is exposed.
  barre.setActiveAction(fichier->menuAction());
  fichier->popup(fenetre.mapToGlobal(QPoint(0, 24)));
  if (!QTest::qWaitForWindowExposed(fichier)) std::fprintf(stderr, "menu principal non exposé\n");
  fichier->setActiveAction(ouvrir);
  QTest::qWait(50);
  // The bar's window and the open drop-down are saved as two separate pictures.
  ok = c.Enregistrer(fenetre, QStringLiteral("menu_principal_barre"), 0.6) && ok;
  ok = c.Enregistrer(*fichier, QStringLiteral("menu_principal"), 0.2) && ok;
  fichier->close();
  return ok;
}

ORB_PAGE_GALERIE("onglets", PageOnglets);

}  // namespace
