// The pick-list window with its list drawn by the column renderers: a check column with the
// check mark, a login column, a multi-line column, a coloured text on its background and a greyed
// (non-editable) column, one row selected.

#include "galerie.h"

#include "choix_utilisateurs.h"
#include "gestion_skin.h"
#include "liste_moteur.h"
#include "rendu_colonnes.h"
#include "skin_data.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A graphic column whose cells are drawn by whatever function is put in Dessin, and whose title
// cell shows Titre through AfficherTitre; the page builds four of these instead of one subclass
// per column.
class GalerieChoixColonne : public TVmInfoColonneClientGraphique {
 public:
  using TVmInfoColonneClientGraphique::TVmInfoColonneClientGraphique;
  std::function<void(const GalerieChoixColonne&, TypeInfosCellule&)> Dessin;
  QString Titre;
  // The cell's parameters are filled from the column, row, rectangle and state before Dessin runs,
  // and written back into ARect afterwards; with no Dessin set, only that setup and restore
  // happen.
  void DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override {
    TypeInfosCellule infos;
    InitialiserParametresCellule(infos, ACol, ARow, ARect, AState);
    if (Dessin) Dessin(*this, infos);
    RestituerParametresCellule(ARect, infos);
  }
  void DessinerCelluleTitre(int, int, QRect& ARect, TListKrVDrawState) override { AfficherTitre(ARect, Titre); }
};

// Builds the pick-list window, adds four columns to its inner list, fills five rows, skins, shows
// and saves it.
bool GalerieChoixPage(const ContexteGalerie& c) {
  std::unique_ptr<TEcranSelec> ecran(static_cast<TEcranSelec*>(ClasseFiche<TEcranSelec>()(nullptr)));
  TKrVStringList* liste = ecran->ListeInterne();
  const TJeuxCouleurs jeu = c.Skin->SkinJeuxCouleurs();
  const QStringList logins = {"ADMIN", "DUPONT", "MARTIN", "LEROY", "PETIT"};
  const QStringList noms = {"Administrateur du planning", "Jean Dupont", "Claire Martin", "Paul Leroy", "Anne Petit"};
  // Row 1 is the first login, so Row 1 maps to index 0; for Row 0, QStringList::value(-1) answers
  // an empty string instead of failing.
  auto ligne = [](const TypeInfosCellule& i) { return i.Row - 1; };
  const TGraphique* coche = ecran->Coche();
  // Each column gets its title and width, is tied to the inner list, takes the drawing function
  // and is then handed over to the list; the functions capture this page's locals by reference,
  // which is why the picture is saved before the function returns.
  auto ajouter = [&](const QString& ATitre, int ALargeur, std::function<void(const GalerieChoixColonne&, TypeInfosCellule&)> ADessin) {
    auto colonne = std::make_unique<GalerieChoixColonne>(ATitre, ALargeur);
    colonne->Titre = ATitre;
    colonne->SetListeGraphique(liste);
    colonne->Dessin = std::move(ADessin);
    liste->Liste.AjouterInfoColonne(std::move(colonne));
  };
  // Even indexes (Rows 1, 3 and 5) get the check image; the others are passed nullptr.
  ajouter(QString(), 30, [&](const GalerieChoixColonne& col, TypeInfosCellule& i) {
    col.AfficherImage(i, false, ligne(i) % 2 == 0 ? coche : nullptr);
  });
  ajouter(QStringLiteral("Code"), 70, [&](const GalerieChoixColonne& col, TypeInfosCellule& i) {
    col.AfficherChaine(i, false, logins.value(ligne(i)));
  });
  ajouter(QStringLiteral("Nom"), 90, [&](const GalerieChoixColonne& col, TypeInfosCellule& i) {
    col.AfficherChaineMultiLigne(i, false, noms.value(ligne(i)));
  });
  // The boolean is true only for Row 2 (DUPONT).
  ajouter(QStringLiteral("Profil"), 60, [&](const GalerieChoixColonne& col, TypeInfosCellule& i) {
    col.AfficherChaineSurFondDeCouleur(i, false, jeu.CouleurClaire, ligne(i) == 1, QStringLiteral("Admin"),
                                       Qt::AlignHCenter | Qt::AlignTop, StylePoliceGras);
  });
  liste->Liste.SetNbLignes(int(logins.size()));
  // Row 1 holds the longest name, "Administrateur du planning", in the 90-pixel multi-line column.
  liste->Liste.SetRowHeights(1, 32);  // the first row tall enough for two lines
  // Row 3 is index 2, MARTIN, which is also one of the checked rows.
  liste->Liste.SelectionnerLigne(3);
  c.Gestion->AppliquerSkin(ecran.get(), c.Numero);
  ecran->show();
  if (!QTest::qWaitForWindowExposed(ecran.get())) std::fprintf(stderr, "fenêtre non exposée\n");
  QApplication::setActiveWindow(ecran.get());
  // Pending events are handled so that the list is painted before the grab.
  QApplication::processEvents();
  return c.Enregistrer(*ecran, QStringLiteral("choix_utilisateurs"), 0.25);
}

}  // namespace

ORB_PAGE_GALERIE("choix_utilisateurs", GalerieChoixPage);
