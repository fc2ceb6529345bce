// The preview's rules without a window: zoom steps and their limits, fitted zooms, the zoom and
// page fields, and the checks of the page-range dialog.

#include "regles_apercu.h"

#include <gtest/gtest.h>

namespace {

TEST(ReglesApercu, PasDeZoomEtBoutons) {
  struct Cas {
    int Zoom, Plus, Moins;
    bool PlusActif, MoinsActif;
  };
  const Cas cas[] = {{100, 120, 80, true, true},  {230, 240, 210, false, true}, {221, 240, 201, false, true},
                     {220, 240, 200, true, true}, {30, 50, 20, true, false},    {40, 60, 20, true, true},
                     {39, 59, 20, true, false},   {20, 40, 20, true, false},    {240, 240, 220, false, true}};
  for (const Cas& c : cas) {
    EXPECT_EQ(ZoomPlusApercu(c.Zoom), c.Plus) << c.Zoom;
    EXPECT_EQ(ZoomMoinsApercu(c.Zoom), c.Moins) << c.Zoom;
    EXPECT_EQ(ZoomPlusActifApercu(c.Zoom), c.PlusActif) << c.Zoom;
    EXPECT_EQ(ZoomMoinsActifApercu(c.Zoom), c.MoinsActif) << c.Zoom;
  }
  // From 230, one step up reaches the top and disables the button; from 30, one down the bottom.
  EXPECT_FALSE(ZoomPlusActifApercu(ZoomPlusApercu(230)));
  EXPECT_FALSE(ZoomMoinsActifApercu(ZoomMoinsApercu(30)));
}

TEST(ReglesApercu, ZoomsAjustes) {
  struct Cas {
    long double Largeur;
    std::optional<long double> Hauteur;
    int Zoom;
  };
  // An A4 page (21000 x 29700 hundredths of a millimetre).
  const Cas cas[] = {
      {210, 297, 99},            // exactly the page: 100 - 1
      {105, 297, 49},            // the width limits
      {420, 148.5L, 49},         // the height limits
      {105, std::nullopt, 49},   // the width alone
      {420, std::nullopt, 199},  // the width alone, above 100
      {10, 10, 20},              // never below 20
      {2000, 2000, 240},         // nor above 240
      {200, 280, 93},            // floor(min(0.9524, 0.9428) x 100) - 1
  };
  for (const Cas& c : cas) EXPECT_EQ(CalculerZoomAjusteApercu(c.Largeur, c.Hauteur, 21000, 29700), c.Zoom);
}

TEST(ReglesApercu, ChampZoom) {
  const std::pair<const char*, std::optional<int>> cas[] = {{"150%", 150}, {" 150 %", 150}, {"150", 150}, {"15", 20},
                                                            {"15%", 20},   {"300%", 240},   {"240", 240}, {"-5", 20},
                                                            {"abc", {}},   {"%", {}},       {"", {}},     {"12a%", {}}};
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(LireZoomApercu(QString::fromUtf8(texte)), attendu) << texte;
}

TEST(ReglesApercu, ChampPage) {
  const std::pair<const char*, std::optional<int>> cas[] = {
      {"Page 7", 5}, {"7", 5},  {"Page 3", 3}, {"Page3", 3},   {"0", 1}, {"Page 0", 1},
      {"-2", 1},     {"x", {}}, {"Page", {}},  {"Page x", {}}, {"", {}}, {"page 2", {}}};
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(LirePageApercu(QString::fromUtf8(texte), 5), attendu) << texte;
}

TEST(ReglesApercu, DialoguePlageDePages) {
  TDocumentImprime d{5, 0, 0, 3, 1};
  d.ToutesLesPages();
  EXPECT_EQ(std::pair(d.FPremierePage, d.FDernierePage), std::pair(1, 5));
  d.PageEnCours();
  EXPECT_EQ(std::pair(d.FPremierePage, d.FDernierePage), std::pair(3, 3));
  TDocumentImprime vide{0, 9, 9, 1, 1};
  vide.ToutesLesPages();
  EXPECT_EQ(std::pair(vide.FPremierePage, vide.FDernierePage), std::pair(0, 0));

  // The first page: within 1 and the range's last page.
  struct CasPlage {
    const char* Texte;
    bool Premiere;  // the first page's field, else the last page's
    bool Accepte;
    int PremiereApres, DerniereApres;
  };
  const CasPlage cas[] = {{"2", true, true, 2, 4},   {"0", true, false, 1, 4}, {"5", true, false, 1, 4},
                          {"4", true, true, 4, 4},   {"x", true, false, 1, 4}, {"", true, false, 1, 4},
                          {"3", false, true, 1, 3},  {"5", false, true, 1, 5}, {"6", false, false, 1, 4},
                          {"0", false, false, 1, 4}, {"y", false, false, 1, 4}};
  for (const CasPlage& c : cas) {
    TDocumentImprime e{5, 1, 4, 2, 1};
    const QString t = QString::fromUtf8(c.Texte);
    EXPECT_EQ(c.Premiere ? e.ValiderPremierePage(t) : e.ValiderDernierePage(t), c.Accepte) << c.Texte;
    EXPECT_EQ(std::pair(e.FPremierePage, e.FDernierePage), std::pair(c.PremiereApres, c.DerniereApres)) << c.Texte;
  }
  // A last page below the first is refused.
  TDocumentImprime f{5, 3, 4, 3, 1};
  EXPECT_FALSE(f.ValiderDernierePage(QStringLiteral("2")));
  EXPECT_EQ(f.FDernierePage, 4);

  const std::tuple<const char*, const char*, int> copies[] = {
      {"", "1", 1}, {"0", "1", 1}, {"3", "3", 3}, {"12", "12", 12}, {"x", "x", 7}};
  for (const auto& [texte, affiche, valeur] : copies) {
    TDocumentImprime g{5, 1, 5, 1, 7};
    EXPECT_EQ(g.ChangerNombreCopies(QString::fromUtf8(texte)), QString::fromUtf8(affiche)) << texte;
    EXPECT_EQ(g.FNombreCopie, valeur) << texte;
  }
}

}  // namespace
