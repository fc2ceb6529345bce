// Cell drawing of the list columns: the text rectangles (a centred text too wide for its cell), the
// centred title box, and the column methods on a real list widget: the non-editable colour kept off
// selected cells, the multi-line text held inside its cell, a text following an image on the left,
// the embossed titles of a disabled list and the skinned columns' colour.

#include "liste_moteur.h"
#include "rendu_colonnes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ColonneRenduEssai : public TVmInfoColonneClientGraphique {
 public:
  using TVmInfoColonneClientGraphique::TVmInfoColonneClientGraphique;
  std::function<void(const ColonneRenduEssai&, TypeInfosCellule&)> Dessin;
  std::function<void(const ColonneRenduEssai&, const QRect&)> DessinTitre;
  void DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override {
    TypeInfosCellule infos;
    InitialiserParametresCellule(infos, ACol, ARow, ARect, AState);
    if (Dessin) Dessin(*this, infos);
    RestituerParametresCellule(ARect, infos);
  }
  void DessinerCelluleTitre(int, int, QRect& ARect, TListKrVDrawState) override {
    if (DessinTitre) DessinTitre(*this, ARect);
  }
};

// A list of three data rows whose one column draws as asked.
struct ListeRenduEssai {
  explicit ListeRenduEssai(int ALargeur = 80) {
    auto colonne = std::make_unique<ColonneRenduEssai>(QStringLiteral("C"), ALargeur);
    Colonne = colonne.get();
    Liste.Liste.AjouterInfoColonne(std::move(colonne));
    Liste.Liste.SetNbLignes(3);
    Liste.Peinture.CouleurFond = 0xC0FFC0;
    Liste.resize(200, 120);
    Liste.show();
  }
  QImage Image() { return Liste.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QRect Cellule(int ARow) const { return Liste.Liste.CellRect(0, ARow); }
  TKrVStringList Liste;
  ColonneRenduEssai* Colonne = nullptr;
};

TColor PixelRendu(const QImage& AImage, const QPoint& APoint) { return DepuisQColor(AImage.pixelColor(APoint)); }

int CompterPixels(const QImage& AImage, const QRect& ARect, TColor ACouleur) {
  int n = 0;
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x)
      if (PixelRendu(AImage, QPoint(x, y)) == ACouleur) ++n;
  return n;
}

TEST(RenduColonnes, RectanglesDesTextes) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  const QString texte = QStringLiteral("Un texte assez long");
  const int largeur = QFontMetrics(police).horizontalAdvance(texte);
  struct Cas {
    int Largeur;
    int Flags;
    QRect Attendu;
    int FlagsAttendus;
  };
  const int centre = Qt::AlignHCenter | Qt::AlignTop;
  const Cas cas[] = {
      // fits: unchanged (single line)
      {largeur + 3, centre, QRect(0, 0, largeur + 3, 20), centre | Qt::TextSingleLine},
      // too wide and single-line: left-aligned 3 pixels inside
      {largeur + 2, centre, QRect(3, 0, largeur + 2 - 6, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine},
      // too wide and wrapped: narrowed but still centred
      {largeur / 2, centre | Qt::TextWordWrap, QRect(3, 0, largeur / 2 - 6, 20), centre | Qt::TextWordWrap},
      // not centred: unchanged
      {10, Qt::AlignLeft, QRect(0, 0, 10, 20), Qt::AlignLeft | Qt::TextSingleLine},
  };
  for (const Cas& c : cas) {
    int flags = c.Flags | Qt::TextShowMnemonic;
    EXPECT_EQ(RectangleDessinTexte(police, QRect(0, 0, c.Largeur, 20), texte, flags), c.Attendu) << c.Largeur;
    EXPECT_EQ(flags, c.FlagsAttendus) << c.Largeur;
  }
}

TEST(RenduColonnes, BoiteDuTexteCentre) {
  struct Cas {
    QSize Mesure;
    bool Actif;
    QRect Attendu;
  };
  const QRect cellule(10, 20, 100, 30);
  const Cas cas[] = {
      {QSize(40, 10), true, QRect(10 + 27, 20 + 9, 100 - 54, 30 - 18)},   // w = 56, h = 20
      {QSize(40, 10), false, QRect(10 + 28, 20 + 10, 100 - 56, 30 - 20)}, // disabled: e = 0
      {QSize(120, 40), true, cellule},                                    // larger than the cell
  };
  for (const Cas& c : cas) EXPECT_EQ(RectangleTexteCentre(cellule, c.Mesure, c.Actif), c.Attendu) << c.Actif;
}

TEST(RenduColonnes, FondNonEditableHorsSelection) {
  ListeRenduEssai l;
  l.Liste.Liste.SelectionnerLigne(2);
  l.Colonne->Dessin = [](const ColonneRenduEssai& c, TypeInfosCellule& i) { c.AfficherChaine(i, true, QString()); };
  const QImage image = l.Image();
  EXPECT_EQ(PixelRendu(image, l.Cellule(1).center()), RenduCouleurGrise);
  EXPECT_EQ(PixelRendu(image, l.Cellule(2).center()), l.Liste.Peinture.CouleurSelection);  // selection kept
  EXPECT_EQ(PixelRendu(image, l.Cellule(3).center()), RenduCouleurGrise);
  // Without the non-editable colour the list's own background stays.
  l.Colonne->Dessin = [](const ColonneRenduEssai& c, TypeInfosCellule& i) { c.AfficherChaine(i, false, QString()); };
  EXPECT_EQ(PixelRendu(l.Image(), l.Cellule(1).center()), l.Liste.Peinture.Color);
}

TEST(RenduColonnes, MultiLigneDansSaCellule) {
  ListeRenduEssai l(60);
  l.Colonne->Dessin = [](const ColonneRenduEssai& c, TypeInfosCellule& i) {
    c.AfficherChaineMultiLigne(i, true, i.Row == 3 ? QStringLiteral("aaaa bbbb cccc dddd eeee ffff") : QString());
  };
  const QImage image = l.Image();
  const QRect derniere = l.Cellule(3);
  EXPECT_EQ(PixelRendu(image, QPoint(derniere.right() - 1, derniere.top() + 1)), RenduCouleurGrise);
  EXPECT_GT(CompterPixels(image, derniere, 0x000000) + CompterPixels(image, derniere, 0x101010), 0);
  // Below the last row (the area beyond the cells, in the list's colour): the lines that do not fit
  // are not drawn there.
  const QRect dessous = derniere.translated(0, derniere.height() + 1);
  ASSERT_LT(dessous.bottom(), image.height());
  EXPECT_EQ(CompterPixels(image, dessous, l.Liste.Peinture.Color), dessous.width() * dessous.height());
}

TEST(RenduColonnes, ImageAGauchepuisTexte) {
  TGraphique image(TClasseGraphique::TBitmap);
  image.Image = QImage(10, 10, QImage::Format_RGB32);
  image.Image.fill(QColor(255, 0, 0));
  image.Image.setPixelColor(0, 0, QColor(255, 0, 255));  // the transparent colour
  ListeRenduEssai l;
  QRect apres;
  l.Colonne->Dessin = [&](const ColonneRenduEssai& c, TypeInfosCellule& i) {
    c.AfficherImageGauche(i, false, i.Row == 1 ? &image : nullptr);
    if (i.Row == 1) apres = i.Rect;
    c.AfficherChaine(i, true, QString());
  };
  const QImage grab = l.Image();
  const QRect cellule = l.Cellule(1);
  EXPECT_EQ(apres.left(), cellule.left() + 15);
  const int milieu = cellule.top() + cellule.height() / 2;
  const int haut = cellule.top() + (cellule.height() - 10) / 2;
  EXPECT_EQ(PixelRendu(grab, QPoint(cellule.left() + 8, milieu)), 0x0000FFu);          // the image
  EXPECT_EQ(PixelRendu(grab, QPoint(cellule.left() + 3, haut)), l.Liste.Peinture.Color);  // masked corner
  EXPECT_EQ(PixelRendu(grab, QPoint(cellule.left() + 14, milieu)), l.Liste.Peinture.Color);
  EXPECT_EQ(PixelRendu(grab, QPoint(cellule.left() + 16, milieu)), RenduCouleurGrise);  // the text's cell
  // Without an image the rectangle stays whole.
  EXPECT_EQ(PixelRendu(grab, QPoint(l.Cellule(2).left() + 1, l.Cellule(2).center().y())), RenduCouleurGrise);
}

TEST(RenduColonnes, TitreEnReliefListeInactive) {
  ListeRenduEssai l;
  l.Colonne->DessinTitre = [](const ColonneRenduEssai& c, const QRect& r) {
    c.AfficherTitreEnCouleurSurFondEnCouleur(r, QStringLiteral("Titre"), 0x000000, 0xFF0000);
  };
  const TColor clair = DepuisQColor(QApplication::palette().color(QPalette::Disabled, QPalette::Light));
  const QRect titre = l.Liste.Liste.CellRect(0, 0).adjusted(1, 1, -2, -2);
  EXPECT_EQ(PixelRendu(l.Image(), titre.topLeft()), 0xFF0000u);
  EXPECT_EQ(CompterPixels(l.Image(), titre, clair), 0);
  l.Liste.setEnabled(false);
  EXPECT_GT(CompterPixels(l.Image(), titre, clair), 0);
}

class ParentCouleurLegere : public QWidget, public IListeCouleurLegere {
 public:
  TColor GetCouleurLegereListe() const override { return 0x3366CC; }
};

TEST(RenduColonnes, CouleurDeLaColonneSkinnee) {
  auto colonne = std::make_unique<TVmInfoColonneSkinnee>(QStringLiteral("S"), 50);
  TVmInfoColonneSkinnee* c = colonne.get();
  EXPECT_EQ(c->GetCouleurNonEditable(), RenduCouleurBlanche);  // no list
  ParentCouleurLegere parent;
  auto* liste = new TKrVStringList(&parent);
  liste->Liste.AjouterInfoColonne(std::move(colonne));
  EXPECT_EQ(c->ListeGraphique(), liste);
  EXPECT_EQ(c->GetCouleurNonEditable(), 0x3366CCu);
  TKrVStringList seule;
  auto autre = std::make_unique<TVmInfoColonneSkinnee>(QStringLiteral("T"), 50);
  TVmInfoColonneSkinnee* a = autre.get();
  seule.Liste.AjouterInfoColonne(std::move(autre));
  EXPECT_EQ(a->GetCouleurNonEditable(), RenduCouleurBlanche);  // outside a list that gives one
  EXPECT_EQ(TVmInfoColonneClientGraphique(QStringLiteral("G"), 10).GetCouleurNonEditable(), RenduCouleurGrise);
  EXPECT_EQ(a->Canvas(), nullptr);  // outside a paint
}

}  // namespace

namespace {

// The word-width measure splits exactly as measuring every text whole does, in the list's font.
TEST(RenduColonnes, DecoupageCommeLaMesureEntiere) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  const QFontMetrics mesures(police);
  const auto entiere = [&mesures](const QString& s) { return int32_t(mesures.horizontalAdvance(s)); };
  const QStringList textes = {
      QStringLiteral("Cours de mathématiques en salle B12 avec le groupe TD semaine impaire"),
      QStringLiteral("AVATAR Tay Wave VA AT LT ?  deux  espaces, Tout Y va"),
      QStringLiteral("motextrêmementlongquinetientsuraucuneligne et puis la suite"),
      QStringLiteral("premier paragraphe\r\nsecond paragraphe un peu plus long que le premier"),
      QString(),
  };
  for (const QString& t : textes)
    for (int largeur : {20, 46, 73, 100, 146, 300}) {
      EXPECT_EQ(DecouperTexteCellule(MesureTexteCellule(police, largeur), t, largeur),
                DecouperTexteCellule(entiere, t, largeur))
          << t.toStdString() << " " << largeur;
    }
  EXPECT_EQ(DecouperTexteCellule(entiere, QString(), 50), QStringList{QString()});
}

// A cell asks only for the lines it shows: they are the first lines of the whole split. Narrower
// than one character, each character still gets a line of its own.
TEST(RenduColonnes, DecoupageDesSeulesLignesVisibles) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  QStringList mots;
  for (int i = 0; i < 800; ++i) mots << QStringLiteral("mot%1").arg(i % 37);
  const QString texte = mots.join(u' ');
  const auto mesure = MesureTexteCellule(police, 146);
  const QStringList toutes = DecouperTexteCellule(mesure, texte, 146);
  ASSERT_GT(toutes.size(), 3);
  EXPECT_EQ(DecouperTexteCellule(mesure, texte, 146, 3), toutes.mid(0, 3));
  EXPECT_EQ(toutes.join(u' '), texte);
  EXPECT_EQ(DecouperTexteCellule(MesureTexteCellule(police, 1), QStringLiteral("ab cd"), 1),
            (QStringList{"a", "b", "c", "d"}));
}

}  // namespace
