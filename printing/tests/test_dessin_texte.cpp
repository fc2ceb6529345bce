#include "aide_canevas.h"
#include "dessin_imp.h"

#include <gtest/gtest.h>

namespace {

const QString PointTexte = QStringLiteral(".");

const TPageEnregistree::TOperation& DernierTexte(const TPageEnregistree& APage) {
  for (auto it = APage.Operations.rbegin(); it != APage.Operations.rend(); ++it)
    if (it->Genre == TPageEnregistree::opTexte) return *it;
  throw std::runtime_error("aucun texte");
}

TEST(DessinTexte, CoupureAvecMarque) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  EXPECT_EQ(TDessinImp::CouperTexte(c, "abcdefghij", 50, PointTexte), "abcd.");
  EXPECT_EQ(TDessinImp::CouperTexte(c, "abcd", 50, PointTexte), "abcd");
  EXPECT_EQ(TDessinImp::CouperTexte(c, "abcd", 5, PointTexte), ".");  // narrower than the mark

  TDessinImp::EcrireTexte(c, Rect(0, 0, 35, 20), "abcdefgh", taLeftJustify, taLeftJustify, true, PointTexte);
  EXPECT_EQ(TextesEcrits(page), QStringList{"ab."});
  EXPECT_EQ(c.Brush().Style, bsSolid);
}

TEST(DessinTexte, PlacementDansLeRectangle) {
  struct Cas {
    TRect r;
    TAlignment h, v;
    int x, y;
  };
  // The text "abc" measures 30 × 10.
  const Cas cas[] = {
      {Rect(0, 0, 100, 15), taLeftJustify, taCenter, 0, 2},
      {Rect(0, -15, 100, 0), taLeftJustify, taCenter, 0, -12},  // division toward zero
      {Rect(0, 0, 100, 40), taRightJustify, taRightJustify, 70, 30},
      {Rect(0, 0, 101, 40), taCenter, taLeftJustify, 35, 0},
  };
  for (const Cas& k : cas) {
    TPageEnregistree page;
    TCanevasEssai c(page);
    TDessinImp::EcrireTexte(c, k.r, "abc", k.h, k.v, false, PointTexte);
    EXPECT_EQ(DernierTexte(page).A, k.x);
    EXPECT_EQ(DernierTexte(page).B, k.y);
  }
}

TEST(DessinTexte, TaillesDePolice) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  c.Font().Height = -20;
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 100, 50), "abcdefghij"), 10);  // twice too wide
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 500, 15), "abc"), 15);         // capped by the height
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 500, 50), "abc"), 20);
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 0, 50), "abc"), 0);
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 50, 100), "abcdefghij", true), 10);
  EXPECT_EQ(c.Font().Height, -20);
  EXPECT_EQ(TDessinImp::CalculerTaillePoliceMultiLigne(c, 60, {"ab", "abcdef", "abcdef"}), 10);
  EXPECT_EQ(TDessinImp::CalculerTaillePoliceMultiLigne(c, 60, {}), 20);

  // A text turned by 90 degrees needs its width as height.
  c.Font().PixelsPerInch = 72;
  c.Font().SetSize(20);
  EXPECT_EQ(TDessinImp::CalculerTaillePoliceAvecAngle(c, Rect(0, 0, 500, 30), "abc", 90), -10);
  EXPECT_EQ(c.Font().Height, -20);
}

TEST(DessinTexte, AjustementAvecTailleMinimale) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  c.Font().Height = -20;
  TDessinImp::EcrireTexteAjuste(c, Rect(0, 0, 40, 5), "abcd", 8, taLeftJustify, taLeftJustify, true, PointTexte);
  EXPECT_EQ(page.Etats[size_t(DernierTexte(page).Etat)].Font.pixelSize(), 8);
  EXPECT_EQ(TextesEcrits(page), QStringList{"abcd"});  // 4 × 8 = 32 fits 40
  TDessinImp::EcrireTexteAjuste(c, Rect(0, 0, 40, 50), "abcd", 0, taLeftJustify, taLeftJustify, true, PointTexte);
  EXPECT_EQ(page.Etats[size_t(DernierTexte(page).Etat)].Font.pixelSize(), 20);
  EXPECT_EQ(c.Font().Height, -20);
}

TEST(DessinTexte, DroiteEtGaucheSurUneLigne) {
  // "aaaa" + "bbbbb" + " " = 10 characters of 10 pixels.
  struct Cas {
    int largeur;
    int hauteurApres;
  };
  const Cas cas[] = {{101, 10}, {100, 10}, {80, 8}, {20, 5}};
  for (const Cas& k : cas) {
    TPageEnregistree page;
    TCanevasEssai c(page);
    TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, Rect(0, 0, k.largeur, 20), "bbbbb", "aaaa", 5, taCenter);
    EXPECT_EQ(c.Font().Height, -k.hauteurApres) << k.largeur;  // left shrunk
  }
  TPageEnregistree page;
  TCanevasEssai c(page);
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, Rect(0, 0, 100, 20), "bbbbb", "aaaa", 5, taLeftJustify);
  EXPECT_EQ(TextesEcrits(page), (QStringList{"aaaa", "bbbbb"}));
  EXPECT_EQ(page.Operations.back().A, 50);
}

TEST(DessinTexte, MultiligneJointLaDerniereLigneEtRefuseSansPlace) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  EXPECT_TRUE(TDessinImp::EcrireTexteMultiligne(c, Rect(0, 0, 45, 30), "aaaa bbbb cccc dddd eeee", taLeftJustify,
                                                taLeftJustify, 0, " ", PointTexte));
  EXPECT_EQ(TextesEcrits(page), (QStringList{"aaaa", "bbbb", "ccc."}));
  EXPECT_EQ(page.Operations[2].B, 20);

  // Bottom alignment: two lines at the foot of a box of three.
  TPageEnregistree bas;
  TCanevasEssai cb(bas);
  EXPECT_TRUE(TDessinImp::EcrireTexteMultiligne(cb, Rect(0, 0, 45, 35), "aaaa bbbb", taLeftJustify, taRightJustify, 0,
                                                " ", PointTexte));
  EXPECT_EQ(bas.Operations[0].B, 15);
  EXPECT_EQ(bas.Operations[1].B, 25);

  TPageEnregistree vide;
  TCanevasEssai cv(vide);
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(cv, Rect(0, 0, 45, 9), "aaaa", taLeftJustify, taLeftJustify, 0, " ",
                                                 PointTexte));
  cv.Font().Height = 0;  // lines of no height
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(cv, Rect(0, 0, 45, 30), "aaaa", taLeftJustify, taLeftJustify, 0, " ",
                                                 PointTexte));
  EXPECT_TRUE(vide.Operations.empty());
}

TEST(DecomposerTexte, Lignes) {
  struct Cas {
    QString texte;
    int largeur;
    QString separateur;
    QStringList lignes;
    bool resultat;
  };
  const Cas cas[] = {
      {"aa bb cc", 50, " ", {"aa bb", "cc"}, true},
      {"abcdefgh", 50, " ", {"abcde", "fgh"}, true},  // a word wider than the line is cut
      {"abc-def", 40, "-", {"abc-", "def"}, true},    // the hyphen stays on the first line
      {"  ", 50, " ", {""}, true},
      {"aa\r\n\r\nbb cc", 50, " ", {"aa", "", "bb cc"}, true},
      {"aa bb", 0, " ", {}, false},  // nothing fits
  };
  for (const Cas& k : cas) {
    TPageEnregistree page;
    TCanevasEssai c(page);
    QStringList lignes;
    EXPECT_EQ(TDessinImp::DecomposerTexteAvecRetourChariot(c, k.texte, k.largeur, k.separateur, lignes), k.resultat)
        << k.texte.toStdString();
    EXPECT_EQ(lignes, k.lignes) << k.texte.toStdString();
  }
  TypeListeString liste;
  liste.Append("reste");
  const TypeMesureTexte mesure = [](const QString& s) { return int32_t(s.size()) * 10; };
  QStringList viaMesure;
  EXPECT_TRUE(TDessinImp::DecomposerTexte(mesure, "aa bb cc", 50, " ", viaMesure));
  EXPECT_EQ(viaMesure, (QStringList{"aa bb", "cc"}));
  TPageEnregistree page;
  TCanevasEssai c(page);
  EXPECT_TRUE(TDessinImp::DecomposerTexteAvecRetourChariot(c, "aa bb cc", 50, " ", liste));
  ASSERT_EQ(liste.Count(), 2);
  EXPECT_EQ(liste[0], "aa bb");
}

TEST(DessinTexte, TextesTournes) {
  TPageEnregistree page;
  TCanevasEssai c(page);
  TDessinImp::EcrireTexteVertical(c, Rect(0, 0, 40, 100), "abcdef", taCenter, taRightJustify, true, PointTexte);
  const auto& op = DernierTexte(page);
  EXPECT_EQ(op.Angle, 900);
  EXPECT_EQ(op.A, 15);
  EXPECT_EQ(op.B, 100);
  EXPECT_EQ(c.Font().Orientation, 0);
  EXPECT_EQ(c.Brush().Style, bsClear);  // left clear, as the drawing of turned texts does

  TDessinImp::EcrireTexteAvecAngle(c, Rect(0, 0, 100, 100), "abc", 45.01L, taLeftJustify);
  EXPECT_EQ(DernierTexte(page).Angle, 451);
  EXPECT_EQ(DernierTexte(page).A, 5);
  EXPECT_EQ(DernierTexte(page).B, 95);

  // Fitted vertically: the length is the rectangle's height, the height limit its width.
  c.Font().Height = -30;
  TDessinImp::EcrireTexteVerticalAjuste(c, Rect(0, 0, 25, 60), "abcdef", 4, taLeftJustify, taLeftJustify, true,
                                        PointTexte);
  EXPECT_EQ(page.Etats[size_t(DernierTexte(page).Etat)].Font.pixelSize(), 10);
  EXPECT_EQ(DernierTexte(page).B, 60);
  EXPECT_EQ(c.Font().Height, -30);
  c.Font().Height = -10;

  TDessinImp::EcrireTexteIncline(c, Rect(0, 0, 100, 100), "abc", 30);
  EXPECT_EQ(DernierTexte(page).Angle, 300);
  EXPECT_TRUE(DernierTexte(page).ClipTexte);
  EXPECT_EQ(DernierTexte(page).B, 90);
  EXPECT_EQ(c.Font().Orientation, 0);
}

TEST(DessinTexte, LiberationSansReelle) {
  TPageEnregistree page;
  page.PixelsParPouceX = page.PixelsParPouceY = 600;
  page.Taille = QSize(2000, 1000);
  TCanevas c(page);
  c.Font().Nom = QStringLiteral("Liberation Sans");
  c.Font().SetSize(10);
  const QString texte = QStringLiteral("Emploi du temps de la semaine pour toutes les classes du lycée");
  EXPECT_GT(c.TextWidth("WWW"), c.TextWidth("iii"));
  QStringList lignes;
  ASSERT_TRUE(TDessinImp::DecomposerTexte(c, texte, 800, " ", lignes));
  ASSERT_GT(lignes.size(), 1);
  for (const QString& l : lignes) EXPECT_LE(c.TextWidth(l), 800) << l.toStdString();
  EXPECT_EQ(lignes.join(' '), texte);
  EXPECT_TRUE(TDessinImp::EcrireTexteMultiligne(c, Rect(100, 100, 900, 900), texte, taLeftJustify, taLeftJustify, 10,
                                                " ", PointTexte));

  QImage image(500, 250, QImage::Format_RGB32);
  image.setDotsPerMeterX(int(std::lround(150 / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(150 / 0.0254)));
  image.fill(Qt::white);
  {
    QPainter p(&image);
    page.Rejouer(p);
  }
  int encre = 0, horsCadre = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        const bool dedans = x >= 25 && x < 225 && y >= 25 && y < 225;
        (dedans ? encre : horsCadre)++;
      }
  EXPECT_GT(encre, 100);
  EXPECT_EQ(horsCadre, 0);
}

}  // namespace
