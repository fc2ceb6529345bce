#include "aide_canevas.h"
#include "dessin_imp.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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
      // Narrower than one character: each line takes one, nothing is lost; the result says so.
      {"aa bb", 0, " ", {"a", "a", "b", "b"}, false},
      {"a-", 5, "-", {"a", "-"}, false},
      // Words carried to the next line are never glued together.
      {"aa-bb cc ddddddd", 50, "-", {"aa-bb", "cc", "ddddd", "dd"}, true},
      {"aa bbbbbbb-cc", 50, " -", {"aa", "bbbbb", "bb-", "cc"}, true},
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

namespace {

// The splitting of one paragraph as the words-moving rule states it, measuring the whole rest of
// the text once per word moved and cutting one character at a time: the reference the splitter
// must agree with wherever the rule neither loses nor glues text (a separator set with the blank,
// widths of at least one character).
QStringList DecoupageDeReference(const TypeMesureTexte& AMesure, const QString& ATexte, int32_t W,
                                 const QString& ASeparateurs) {
  const auto rogner = [](const QString& t) {
    qsizetype d = 0, f = t.size();
    while (d < f && t[d].unicode() <= 32) ++d;
    while (f > d && t[f - 1].unicode() <= 32) --f;
    return t.mid(d, f - d);
  };
  const auto dernierSeparateur = [&](QStringView t) -> qsizetype {
    for (qsizetype i = t.size(); i > 0; --i)
      if (ASeparateurs.contains(t[i - 1])) return i;
    return 0;
  };
  QStringList lignes;
  QString S = rogner(ATexte), R;
  if (S.isEmpty()) lignes << QString();
  while (!S.isEmpty()) {
    if (AMesure(S) <= W) {
      lignes << S;
      break;
    }
    qsizetype a = dernierSeparateur(S);
    if (a == S.size() && S.size() > 1) a = dernierSeparateur(QStringView(S).left(S.size() - 1));
    QString F = a == 0 ? rogner(S) : rogner(S.mid(a));
    if (F.isEmpty()) break;
    QString D = rogner(S.left(a));
    if (AMesure(F) > W && AMesure(D) <= W) {
      D = S;
      F.clear();
      while (!D.isEmpty() && AMesure(D) > W) {
        qsizetype b = D.lastIndexOf(u' ') + 1;
        if (b == 0 || b == D.size()) b = D.size() - 1;
        F = rogner(D.mid(b)) + F;
        D = rogner(D.left(b));
      }
    }
    R = R.isEmpty() ? F : F + QStringLiteral(" ") + R;
    S = D;
    if (!S.isEmpty() && AMesure(S) <= W) {
      lignes << S;
      S = R;
      R.clear();
    }
  }
  return lignes;
}

// Texts of words (accented letters, long words, hyphens, runs of blanks) from a fixed generator.
QStringList TextesAuHasard(int ANombre) {
  const QString lettres = QStringLiteral("aeiouyntrslcmpdbgfhvéèàçWMiIl");
  uint32_t graine = 2024;
  const auto suivant = [&graine](uint32_t n) {
    graine = graine * 1103515245u + 12345u;
    return (graine >> 16) % n;
  };
  QStringList textes;
  for (int t = 0; t < ANombre; ++t) {
    QString texte;
    const uint32_t mots = 1 + suivant(24);
    for (uint32_t m = 0; m < mots; ++m) {
      if (m > 0) {
        if (suivant(5) == 0)
          texte += QStringLiteral("  ");
        else
          texte += suivant(6) == 0 ? QStringLiteral("-") : QStringLiteral(" ");
      }
      const uint32_t longueur = suivant(8) == 0 ? 10 + suivant(30) : 1 + suivant(9);
      for (uint32_t i = 0; i < longueur; ++i) texte += lettres[qsizetype(suivant(uint32_t(lettres.size())))];
      if (suivant(10) == 0) texte += QStringLiteral("-");
    }
    textes << texte;
  }
  return textes;
}

// The splitter gives the lines of the words-moving rule, with a measure of its own widths per
// character and with the real metrics of Liberation Sans.
TEST(DecomposerTexte, CommeLaRegleDesMotsDeplaces) {
  const auto parCaractere = [](const QString& s) {
    int32_t w = 0;
    for (const QChar c : s) w += c == u' ' ? 4 : c == u'-' ? 5 : 4 + int32_t(c.unicode() % 11);
    return w;
  };
  QFont police(QStringLiteral("Liberation Sans"));
  police.setPixelSize(13);
  const QFontMetrics metriques(police);
  const TypeMesureTexte reelle = [&metriques](const QString& s) { return int32_t(metriques.horizontalAdvance(s)); };
  const QStringList textes = TextesAuHasard(150);
  int cas = 0;
  for (const TypeMesureTexte& mesure : {TypeMesureTexte(parCaractere), reelle})
    for (const QString& separateurs : {QStringLiteral(" "), QStringLiteral(" -")})
      for (int32_t largeur : {30, 47, 90, 161})
        for (const QString& t : textes) {
          QStringList lignes;
          EXPECT_TRUE(TDessinImp::DecomposerTexte(mesure, t, largeur, separateurs, lignes));
          ASSERT_EQ(lignes, DecoupageDeReference(mesure, t, largeur, separateurs))
              << t.toStdString() << " | " << largeur << " | '" << separateurs.toStdString() << "'";
          ++cas;
        }
  EXPECT_EQ(cas, 2 * 2 * 4 * 150);
}

// Each word of a long text is measured about once (and the lines checked whole), a word longer than
// many lines is cut by halving rather than one character at a time, and a split asked for a few lines
// measures no more than those lines: the characters measured stay proportional to what is split.
TEST(DecomposerTexte, MesureProportionnelleAuTexte) {
  int64_t caracteres = 0, appels = 0;
  const TypeMesureTexte mesure = [&](const QString& s) {
    caracteres += s.size();
    ++appels;
    return int32_t(s.size()) * 7;
  };
  QStringList mots;
  for (int i = 0; i < 800; ++i) mots << QStringLiteral("mot%1").arg(i % 37);
  const QString texte = mots.join(u' ');
  const QString mot(16000, u'x');
  struct Cas {
    QString Texte;
    qsizetype MaxLignes;
    int64_t CaracteresMax;
  };
  const Cas cas[] = {
      {texte, -1, 5 * texte.size()},
      {texte, 3, 8 * 3 * 146 / 7},  // three lines of 146 pixels hold about 3 × 146 / 7 characters
      {mot, -1, 15 * mot.size()},
      {mot, 3, 16 * 3 * 146 / 7},
  };
  for (const Cas& c : cas) {
    caracteres = appels = 0;
    QStringList lignes;
    EXPECT_TRUE(TDessinImp::DecomposerTexteAvecRetourChariot(mesure, c.Texte, 146, QStringLiteral(" "), lignes,
                                                             c.MaxLignes < 0 ? std::numeric_limits<qsizetype>::max()
                                                                             : c.MaxLignes));
    if (c.MaxLignes > 0) {
      EXPECT_EQ(lignes.size(), c.MaxLignes);
    }
    // The lines are the text's beginning (all of it without a limit), the blanks between them aside.
    const QString sansBlancs = QString(c.Texte).remove(u' ');
    const QString lu = lignes.join(QString()).remove(u' ');
    EXPECT_EQ(lu, c.MaxLignes < 0 ? sansBlancs : sansBlancs.left(lu.size()));
    EXPECT_LE(caracteres, c.CaracteresMax) << c.Texte.size() << " " << c.MaxLignes << " (" << appels << " appels)";
  }

  // The cut of a long text to a cell's width, by halving.
  class TCanevasCompte : public TCanevasEssai {
   public:
    using TCanevasEssai::TCanevasEssai;
    QSize TextExtent(const QString& ATexte) const override {
      Caracteres += ATexte.size();
      return TCanevasEssai::TextExtent(ATexte);
    }
    mutable int64_t Caracteres = 0;
  };
  TPageEnregistree page;
  TCanevasCompte canevas(page);
  EXPECT_EQ(TDessinImp::CouperTexte(canevas, mot, 145, PointTexte), QString(13, u'x') + PointTexte);
  EXPECT_LE(canevas.Caracteres, 1000);
  canevas.Caracteres = 0;
  EXPECT_EQ(TDessinImp::CouperTexte(canevas, QString(14, u'x'), 145, PointTexte), QString(14, u'x'));
  EXPECT_EQ(TDessinImp::CouperTexte(canevas, QString(15, u'x'), 145, PointTexte), QString(13, u'x') + PointTexte);
}

}  // namespace
