// The rules of a simple-message request: the box per kind byte, the answer when nothing is shown,
// the buttons of a button byte, and the width fitted to the text.

#include "regles_message_simple.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(ReglesMessageSimple, GenreEtReponseParType) {
  using G = TGenreBoiteMessage;
  struct Cas {
    int Type;
    int Octet;
    G Genre;
    int Reponse;
  };
  // Information kinds keep their answer; a question nobody saw answers as Escape would.
  const Cas cas[] = {{0, 3, G::Information, mrYes},     {3, 3, G::Information, mrOk},
                     {4, 3, G::MrFiche, mrOk},          {1, 3, G::Confirmation, mrNo},
                     {1, 12, G::Confirmation, mrCancel}, {1, 0xC1, G::Confirmation, mrNoToAll},
                     {1, 1, G::Confirmation, mrNone},   {1, 8, G::Confirmation, mrOk},
                     {2, 0x11, G::Generale, mrNone},    {5, 6, G::Generale, mrCancel},
                     {255, 3, G::Generale, mrNo}};
  for (const Cas& c : cas) {
    EXPECT_EQ(GenreBoiteMessage(std::uint8_t(c.Type)), c.Genre) << c.Type;
    EXPECT_EQ(ReponseMessageNonAffiche(std::uint8_t(c.Type), std::uint8_t(c.Octet)), c.Reponse)
        << c.Type << " " << c.Octet;
  }
}

TEST(ReglesMessageSimple, OctetDesBoutons) {
  struct Cas {
    int Octet;
    TVmBDBoutons Boutons;
  };
  const Cas cas[] = {{3, {VmBYes, VmBNo}},
                     {12, {VmBCancel, VmBOK}},
                     {8, {VmBFermer}},
                     {13, {VmBYes, VmBCancel, VmBFermer}},
                     {32, {}},
                     {0xD3, {VmBYes, VmBNo, VmBRetry, VmBYesToAll, VmBNoToAll}},
                     {0, {}}};
  for (const Cas& c : cas) EXPECT_EQ(BoutonsOctetMessage(std::uint8_t(c.Octet)), c.Boutons) << c.Octet;
  // Information and picture kinds always close with Fermer.
  for (int type : {0, 3, 4}) EXPECT_EQ(BoutonsBoiteMessage(std::uint8_t(type), 3), TVmBDBoutons({VmBFermer}));
  EXPECT_EQ(BoutonsBoiteMessage(1, 12), TVmBDBoutons({VmBCancel, VmBOK}));
  EXPECT_EQ(BoutonsBoiteMessage(9, 3), TVmBDBoutons({VmBYes, VmBNo}));
}

TEST(ReglesMessageSimple, LargeurAjustee) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  const QFontMetrics normale(police);
  police.setBold(true);
  const QFontMetrics grasse(police);
  const QString courte = QStringLiteral("Salle B12");
  const QString longue = QString(80, QLatin1Char('W'));
  ASSERT_LT(normale.horizontalAdvance(courte) + 30, 300);
  ASSERT_GT(normale.horizontalAdvance(longue) + 30, 300);
  EXPECT_EQ(LargeurAjusteeMessage(courte, QString()), 300);
  // The widest line counts, whatever the line breaks.
  for (const QString& separateur : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")})
    EXPECT_EQ(LargeurAjusteeMessage(courte + separateur + longue + separateur + courte, QString()),
              normale.horizontalAdvance(longue) + 30);
  const QString titre = QString(60, QLatin1Char('M'));
  EXPECT_EQ(LargeurAjusteeMessage(courte, titre), grasse.horizontalAdvance(titre) + 30);
}

}  // namespace
