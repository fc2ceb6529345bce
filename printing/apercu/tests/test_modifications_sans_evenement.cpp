// The setters without events of the printing helpers, on the toolkit's own check boxes, radio
// buttons and memos: the state or text changes, the handler is not called, and it is still there
// for the next change; the controls keep their own behaviour (a radio group, the memos' bars).

#include "case_a_cocher.h"
#include "memo.h"
#include "memo_barres.h"
#include "modifications_sans_evenement.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ModificationsSansEvenement, CaseACocher) {
  QWidget parent;
  TVmSkinCheckBox caseACocher(&parent);
  int clics = 0;
  QObject::connect(&caseACocher, &TVmCustomCBRB::Clicked, [&] { ++clics; });
  CocherCaseSansEvenement(&caseACocher, true);
  EXPECT_TRUE(caseACocher.Checked());
  EXPECT_TRUE(EstCaseCochee(&caseACocher));
  EXPECT_EQ(clics, 0);
  CocherCaseSansEvenement(&caseACocher, false);
  EXPECT_FALSE(EstCaseCochee(&caseACocher));
  EXPECT_EQ(clics, 0);
  // Greyed is not checked, and the setter brings it to a plain state.
  caseACocher.SetAllowGrayed(true);
  caseACocher.SetState(TCheckBoxState::cbGrayed);
  EXPECT_EQ(clics, 1);  // the handler is still attached
  EXPECT_FALSE(EstCaseCochee(&caseACocher));
  CocherCaseSansEvenement(&caseACocher, false);
  EXPECT_EQ(caseACocher.State(), TCheckBoxState::cbUnchecked);
  EXPECT_EQ(clics, 1);
  caseACocher.SetAllowGrayed(false);
  caseACocher.Click();
  EXPECT_TRUE(caseACocher.Checked());
  EXPECT_EQ(clics, 2);
}

TEST(ModificationsSansEvenement, BoutonsRadio) {
  QWidget parent;
  TVmSkinRadioButton premier(&parent), second(&parent), autreGroupe(&parent);
  autreGroupe.SetGroupeIndex(1);
  autreGroupe.SetChecked(true);
  premier.SetChecked(true);
  int clics = 0;
  for (TVmSkinRadioButton* r : {&premier, &second, &autreGroupe})
    QObject::connect(r, &TVmCustomCBRB::Clicked, [&] { ++clics; });
  CocherRadioSansEvenement(&second, true);
  EXPECT_TRUE(second.Checked());
  EXPECT_FALSE(premier.Checked());     // its group's other button is unchecked
  EXPECT_TRUE(autreGroupe.Checked());  // another group is left alone
  EXPECT_EQ(clics, 0);
  premier.Click();
  EXPECT_TRUE(premier.Checked());
  EXPECT_FALSE(second.Checked());
  EXPECT_EQ(clics, 1);
}

TEST(ModificationsSansEvenement, MemoAvecBarres) {
  TVmSkinMemoScrollBars memo;
  memo.SetScrollBars(TScrollStyle::ssVertical);
  memo.resize(185, 89);
  memo.show();
  int changements = 0;
  memo.OnChange = [&](QObject*) { ++changements; };
  QStringList lignes;
  for (int i = 0; i < 40; ++i) lignes << QStringLiteral("ligne %1").arg(i);
  AffecterLignesMemoSansEvenement(&memo, lignes);
  EXPECT_EQ(memo.GetText(), lignes.join(u'\n'));
  EXPECT_EQ(changements, 0);
  ASSERT_TRUE(memo.OnChange);
  // The memo kept its bars in step with the new text.
  QApplication::processEvents();
  EXPECT_GT(memo.VScroll()->maximum(), 0);
  AffecterTexteMemoSansEvenement(&memo, QStringLiteral("seule"));
  EXPECT_EQ(memo.GetLines(), QStringList{QStringLiteral("seule")});
  EXPECT_EQ(changements, 0);
  memo.SetText(QStringLiteral("tapé"));
  EXPECT_EQ(changements, 1);
}

TEST(ModificationsSansEvenement, Memo) {
  QWidget parent;
  TVmSkinMemo memo(&parent);
  TVmbsSkinScrollBar barre(Qt::Vertical, &parent);
  memo.resize(150, 60);
  memo.SetVScrollBar(&barre);
  parent.show();
  int changements = 0;
  QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { ++changements; });
  QStringList lignes;
  for (int i = 0; i < 40; ++i) lignes << QStringLiteral("ligne %1").arg(i);
  AffecterLignesMemoSansEvenement(&memo, lignes);
  EXPECT_EQ(memo.toPlainText(), lignes.join(u'\n'));
  EXPECT_EQ(changements, 0);
  EXPECT_GT(barre.maximum(), 0);  // the bar follows the text all the same
  AffecterTexteMemoSansEvenement(&memo, QStringLiteral("seule"));
  EXPECT_EQ(memo.document()->blockCount(), 1);
  EXPECT_EQ(barre.maximum(), 0);
  EXPECT_EQ(changements, 0);
  memo.setPlainText(QStringLiteral("tapé"));
  EXPECT_EQ(changements, 1);
}

}  // namespace
