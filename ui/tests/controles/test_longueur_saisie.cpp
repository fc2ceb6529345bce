// The length an edit holds: typing stops at the limit, a longer paste is refused whole (never cut,
// never between the two halves of a character), and each refusal says the limit beside the edit.

#include "longueur_saisie.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

bool SansSurrogateSeul(const QString& ATexte) {
  for (int i = 0; i < ATexte.size(); ++i) {
    if (ATexte[i].isHighSurrogate()) {
      if (i + 1 >= ATexte.size() || !ATexte[i + 1].isLowSurrogate()) return false;
      ++i;
    } else if (ATexte[i].isLowSurrogate()) {
      return false;
    }
  }
  return true;
}

TEST(LongueurSaisie, RefusEntierAvecLaLimiteDite) {
  QLineEdit edit;
  int refus = 0;
  LimiterLongueurSaisie(&edit, 32, [&] { ++refus; });
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setFocus();
  EXPECT_EQ(LongueurMaxSaisie(&edit), 32);
  const QString debut = QString(31, QLatin1Char('A'));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  struct Cas {
    const char* Quoi;
    QString Avant;   // the edit's text, the caret at its end
    QString Colle;   // what is pasted
    QString Apres;   // the edit's text afterwards
  };
  const Cas cas[] = {
      {"un collage qui tient", QString(), QString(32, QLatin1Char('B')), QString(32, QLatin1Char('B'))},
      {"un collage trop long", QStringLiteral("AB"), QString(40, QLatin1Char('C')), QStringLiteral("AB")},
      {"un caractère hors du plan de base à la 32e place", debut, emoji, debut},
      {"un caractère hors du plan de base qui tient", QString(30, QLatin1Char('A')), emoji,
       QString(30, QLatin1Char('A')) + emoji},
  };
  for (const Cas& c : cas) {
    edit.setText(c.Avant);
    edit.end(false);
    const int avant = NombreRefusLongueur(&edit);
    QApplication::clipboard()->setText(c.Colle);
    edit.paste();
    EXPECT_EQ(edit.text(), c.Apres) << c.Quoi;
    EXPECT_TRUE(SansSurrogateSeul(edit.text())) << c.Quoi;
    EXPECT_EQ(NombreRefusLongueur(&edit) - avant, c.Apres == c.Avant ? 1 : 0) << c.Quoi;
  }
  // Typing stops at the limit; each key refused says why, in a hint under the edit.
  QApplication::processEvents();
  EXPECT_EQ(refus, 2);  // the two pastes refused
  edit.clear();
  refus = 0;
  QTest::keyClicks(&edit, QString(35, QLatin1Char('x')));
  EXPECT_EQ(edit.text(), QString(32, QLatin1Char('x')));
  QApplication::processEvents();
  EXPECT_EQ(refus, 3);
  EXPECT_EQ(QToolTip::text(), TexteLongueurMaximale(32));
  EXPECT_TRUE(TexteLongueurMaximale(12).contains(QStringLiteral("12")));
  // One character is one "caractère".
  EXPECT_EQ(TexteLongueurMaximale(1),
            QString::fromUtf8("Ce champ contient au plus 1 caractère : ce qui le dépasserait est refusé."));
  EXPECT_EQ(TexteLongueurMaximale(2),
            QString::fromUtf8("Ce champ contient au plus 2 caractères : ce qui le dépasserait est refusé."));
}

TEST(LongueurSaisie, UnCaractereDeControleEstRefuseAvecUneIndication) {
  // Two spreadsheet cells copied together bring a tab; a column, a line break.
  QLineEdit edit;
  LimiterLongueurSaisie(&edit, 32);
  RefuserCaracteresControle(&edit);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setFocus();
  EXPECT_EQ(LongueurMaxSaisie(&edit), 32);
  struct Cas {
    QString Colle;
    bool Refuse;
  };
  const Cas cas[] = {
      {QStringLiteral("DUPONT\tJean"), true},
      {QStringLiteral("DUPONT\nJean"), true},
      {QStringLiteral("DUPONT\r\n"), true},
      {QString(QChar(0x2028)), true},
      {QStringLiteral("Élodie-Marie"), false},
      {QString(40, QLatin1Char('C')), false},  // refused for its length, not for a control
  };
  for (const Cas& c : cas) {
    edit.setText(QStringLiteral("X"));
    edit.end(false);
    const int avant = NombreRefusCaractereControle(&edit);
    QApplication::clipboard()->setText(c.Colle);
    edit.paste();
    EXPECT_EQ(NombreRefusCaractereControle(&edit) - avant, c.Refuse ? 1 : 0) << c.Colle.toStdString();
    if (c.Refuse) {
      EXPECT_EQ(edit.text(), QStringLiteral("X"));
    }
  }
  EXPECT_EQ(edit.text(), QStringLiteral("X"));
  QApplication::processEvents();
  // The last refusal was for the length; a control refused says so.
  edit.setText(QString());
  QApplication::clipboard()->setText(QStringLiteral("A\tB"));
  edit.paste();
  QApplication::processEvents();
  EXPECT_EQ(QToolTip::text(), LireChaine(Saisies_RS_CaractereControle));
  // Without a length limit too.
  QLineEdit libre;
  RefuserCaracteresControle(&libre);
  EXPECT_EQ(LongueurMaxSaisie(&libre), 0);
  libre.insert(QStringLiteral("a\tb"));
  EXPECT_EQ(libre.text(), QString());
  libre.insert(QString(100, QLatin1Char('z')));
  EXPECT_EQ(libre.text().size(), 100);
}

TEST(LongueurSaisie, SansLimite) {
  QLineEdit edit;
  LimiterLongueurSaisie(&edit, 0);
  EXPECT_EQ(LongueurMaxSaisie(&edit), 0);
  edit.setText(QString(1000, QLatin1Char('z')));
  edit.insert(QStringLiteral("y"));
  EXPECT_EQ(edit.text().size(), 1001);
}

}  // namespace
