// Durations: tolerant comparisons with a total order, arithmetic, and the readable text form.

#include "duree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// NaN and infinity supply the edge cases for comparison, arithmetic and text.
const double NaN = std::nan("");
const double Infini = HUGE_VAL;

// Durations closer than a small tolerance compare equal: 1 and 1+1e-13 match, 1 and 1+1e-11 do
// not. NaN equals NaN and orders above everything, infinity included.
TEST(Duree, ComparaisonsTolerantesEtOrdreTotal) {
  struct TCas {
    double A, B;
    int Attendu;
  } cas[] = {
      {1.0, 1.0 + 1e-13, 0},   {0.0, 1e-13, 0},      {1e6, 1e6 * (1 + 5e-13), 0},
      {1.0, 1.0 + 1e-11, -1},  {2.0, 1.0, 1},        {-0.0, 0.0, 0},
      {Infini, Infini, 0},     {-Infini, -Infini, 0}, {-Infini, Infini, -1},
      {1e308, Infini, -1},     {NaN, NaN, 0},        {NaN, Infini, 1},
      {-Infini, NaN, -1},      {NaN, 0.0, 1},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.A << " / " << c.B);
    EXPECT_EQ(TypeDuree(c.A).ComparerAvec(TypeDuree(c.B)), c.Attendu);
    // Each pair is checked in both orders, so the comparison must be antisymmetric. It is also
    // checked through the static comparer on raw doubles.
    EXPECT_EQ(TypeDuree(c.B).ComparerAvec(c.A), -c.Attendu);
    EXPECT_EQ(TComparerDuree::ComparerDurees(&c.A, &c.B), c.Attendu);
  }
  // A sort with the comparer is a valid order: NaN last.
  std::vector<TypeDuree> v{TypeDuree(NaN), TypeDuree(2), TypeDuree(-Infini), TypeDuree(NaN), TypeDuree(Infini),
                           TypeDuree(0)};
  std::sort(v.begin(), v.end());
  EXPECT_EQ(double(v[0]), -Infini);
  EXPECT_EQ(double(v[3]), Infini);
  EXPECT_TRUE(v[4].EstNAN() && v[5].EstNAN());
  EXPECT_TRUE(TypeDuree(1) == 1.0 + 1e-13 && 1.0 < TypeDuree(2) && TypeDuree(3) >= 3.0);
  // The global comparer registry must give back ComparerDurees for the duration type.
  EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(&TypeInfoTypeDuree, 8), &TComparerDuree::ComparerDurees);
}

// The unit is one day: 36 hours of 1/24 make 1.5.
TEST(Duree, Arithmetique) {
  const TypeDuree heure(1.0 / 24);
  TypeDuree d = heure * 36.0;
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(d.EnNombreDUnites(24), 36);
  // EnNombreDUnites rounds, so 2.5 hours gives 3. NaN and values that overflow give 2147483647.
  EXPECT_EQ(TypeDuree(2.5 / 24).EnNombreDUnites(24), 3);
  EXPECT_EQ(TypeDuree(NaN).EnNombreDUnites(24), 2147483647);
  EXPECT_EQ(TypeDuree(1e300).EnNombreDUnites(24), 2147483647);
  EXPECT_DOUBLE_EQ(d.EnNombreDUnitesReel(24), 36.0);
  // 90 units at 1440 per day give 0.0625.
  d.DepuisNombreDUnites(int64_t(90), 1440);
  EXPECT_EQ(d, 0.0625);
  EXPECT_EQ(Div(TypeDuree(7), TypeDuree(2)), 3);
  // Div rounds down, so -7/2 gives -4. Division by zero and NaN give 2147483647.
  EXPECT_EQ(Div(TypeDuree(-7), TypeDuree(2)), -4);
  EXPECT_EQ(Div(TypeDuree(7), TypeDuree(0)), 2147483647);
  EXPECT_EQ(Div(TypeDuree(NaN), TypeDuree(1)), 2147483647);
  EXPECT_DOUBLE_EQ(TypeDuree(3) / TypeDuree(2), 1.5);
  EXPECT_EQ(3.0 / TypeDuree(2), 1.5);
  EXPECT_EQ(-(TypeDuree(1) - TypeDuree(3)), 2.0);
  d = TypeDuree(1);
  d += heure;
  d -= heure * 2.0;
  EXPECT_EQ(d, 23.0 / 24);
  EXPECT_TRUE(TypeDuree(1) / 0.0 == Infini);
  // 40972 plus six hours gives 40972.25.
  EXPECT_DOUBLE_EQ(AjouterDuree(40972.0, heure * 6.0), 40972.25);
  EXPECT_TRUE(TypeDuree(-Infini).EstInfinie());
  EXPECT_FALSE(TypeDuree(NaN).EstInfinie());
}

// The text gives the raw number, then soit and a breakdown into days, hours, minutes, seconds and
// milliseconds. Values within the tolerance of zero print as 0.
TEST(Duree, TexteDeDebogage) {
  const TFormateurDureePourDebogage f;
  struct TCas {
    double Valeur;
    const char* Texte;
  } cas[] = {
      {0, "0"},
      {5e-13, "0"},
      {NaN, "NAN"},
      {Infini, "+ infini"},
      {-Infini, "- infini"},
      {1.5, "1.5 soit 1 jour 12 heures"},
      {-0.25, "-0.25 soit-  6 heures"},
      {2 + 1.0 / 24 + 1.0 / 1440 + 1.0 / 86400, "2.04237268518519 soit 2 jours 1 heure 1 minute 1 seconde"},
      {0.5 / 86400000 * 4, "2.31481481481481E-8 soit 1 milli-seconde"},
  };
  for (const TCas& c : cas) EXPECT_EQ(f.DureeEnChaine(TypeDuree(c.Valeur)), QString::fromUtf8(c.Texte));
}

// A failed parse leaves NaN in d and returns an error. ChaineEnDureeDef returns its default
// instead, and ChaineEnDuree throws. A decimal comma and a lowercase nan are both refused.
TEST(Duree, LectureDuTexte) {
  const TFormateurDureePourDebogage f;
  TypeDuree d;
  EXPECT_EQ(f.TryChaineEnDuree(QStringLiteral("12.5 soit 12 jours 12 heures"), d), nullptr);
  EXPECT_EQ(double(d), 12.5);
  EXPECT_EQ(f.TryChaineEnDuree(QStringLiteral("- infini"), d), nullptr);
  EXPECT_EQ(double(d), -Infini);
  EXPECT_EQ(f.TryChaineEnDuree(QStringLiteral("NAN"), d), nullptr);
  EXPECT_TRUE(d.EstNAN());
  EXPECT_EQ(f.ChaineEnDuree(f.DureeEnChaine(TypeDuree(1.5))), 1.5);

  TRef<IErreur> erreur = f.TryChaineEnDuree(QStringLiteral("douze"), d);
  ASSERT_NE(erreur, nullptr);
  EXPECT_TRUE(d.EstNAN());
  EXPECT_EQ(erreur->GetMessage(), QString::fromUtf8("Impossible de convertir en durée la chaîne \"douze\"."));
  EXPECT_EQ(f.ChaineEnDureeDef(QStringLiteral("1,5"), TypeDuree(3)), 3.0);
  try {
    f.ChaineEnDuree(QStringLiteral("nan"));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossible de convertir en durée la chaîne \"nan\"."));
  }
  EXPECT_EQ(TErreurChaineEnDuree::Message(QStringLiteral("x"), QStringLiteral("(détail)")),
            QString::fromUtf8("Impossible de convertir en durée la chaîne \"x\". (détail)"));
}

}  // namespace
