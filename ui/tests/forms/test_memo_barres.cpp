// The memo with its own scroll bars: the layout of memo and bars, the line and character limits
// typed through the keyboard (messages recorded), pastes through the clipboard, the line limit on
// a text set, pastes within the length, and the bars that stay visible or come and go.

#include "dictionnaire_extensions.h"
#include "memo_barres.h"
#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records each message as "message|title|type|buttons|blocking" instead of showing it, and answers
// 1.
class MemoMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  MemoMessagesEnregistres() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t ABoutons,
                          QObject*, bool, bool ABloquant) override {
    Messages << QStringLiteral("%1|%2|%3|%4|%5").arg(AMessage, ATitre).arg(AType).arg(ABoutons).arg(ABloquant);
    return 1;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~MemoMessagesEnregistres() override = default;
};

// SetUp puts the recorder behind a message stack registered as the IPileGestionMessageSimple
// extension, so messages from the memo land in Messages. TearDown removes that extension. The memo
// is shown and focused so that key clicks reach it.
class MemoBarres : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages = TRef<MemoMessagesEnregistres>(Creer<MemoMessagesEnregistres>());
    auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
        TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(Messages.get()))));
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
    Memo.resize(200, 100);
    Memo.show();
    Memo.Memo()->setFocus();
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  // Places the caret at APosition with no selection.
  void Caret(int APosition) {
    QTextCursor c = Memo.Memo()->textCursor();
    c.setPosition(APosition);
    Memo.Memo()->setTextCursor(c);
  }
  int Position() const { return Memo.Memo()->textCursor().position(); }
  TRef<MemoMessagesEnregistres> Messages;
  TVmSkinMemoScrollBars Memo;
};

TEST_F(MemoBarres, DispositionAvecBarreVerticale) {
  Memo.SetScrollBars(TScrollStyle::ssVertical);
  Memo.SetScrollBarsTjsVisible(true);
  // Inside a 1-pixel frame the area is 198 by 98. The 16-pixel bar takes the right side at x 183,
  // which leaves the memo 182 wide.
  EXPECT_EQ(Memo.Memo()->geometry(), QRect(1, 1, 182, 98));
  EXPECT_EQ(Memo.VScroll()->geometry(), QRect(183, 1, 16, 98));
  EXPECT_FALSE(Memo.HScroll()->isVisible());
}

TEST_F(MemoBarres, LimitesAuClavier) {
  struct Cas {
    const char* Nom;
    int MaxLignes, MaxCar;
    bool WantReturns;
    const char* Texte;
    int Caret;
    Qt::Key Touche;
    const char* TexteApres;
    int CaretApres;
    QString Message;
  };
  const QString lignes = QStringLiteral("1 lignes maximum.||3|8|1");
  const QString caracteres = QStringLiteral("10 caractères maximum par ligne.||3|8|1");
  // Return at the line limit changes nothing, records the message and sends the caret to 3.
  // Without WantReturns, Return does nothing at all. Backspace is refused when joining two lines
  // would pass 10 characters, but allowed for "01234" plus "abc", which makes 8. Delete at the end
  // of a full line is refused and records a message.
  const Cas cas[] = {
      {"une ligne, Entrée", 1, 0, true, "abc", 1, Qt::Key_Return, "abc", 3, lignes},
      {"sans WantReturns", 1, 0, false, "abc", 1, Qt::Key_Return, "abc", 1, {}},
      {"trois lignes, Entrée en tête", 3, 0, true, "a\nb\nc", 0, Qt::Key_Return, "a\nb\nc", 2, {}},
      {"ligne pleine, lettre", 0, 10, true, "0123456789", 10, Qt::Key_X, "0123456789", 10, {}},
      {"place libre, lettre", 0, 10, true, "012345678", 9, Qt::Key_X, "012345678x", 10, {}},
      {"retour arrière refusé", 0, 10, true, "0123456789\nabc", 11, Qt::Key_Backspace, "0123456789\nabc", 11, {}},
      {"retour arrière permis", 0, 10, true, "01234\nabc", 6, Qt::Key_Backspace, "01234abc", 5, {}},
      {"suppression refusée", 0, 10, true, "0123456789\nabc", 10, Qt::Key_Delete, "0123456789\nabc", 10, caracteres},
  };
  for (const Cas& c : cas) {
    Memo.SetNombreMaxLignes(c.MaxLignes);
    Memo.SetNombreMaxCaracteresParLigne(c.MaxCar);
    Memo.SetWantReturns(c.WantReturns);
    Memo.SetText(QString::fromUtf8(c.Texte));
    Caret(c.Caret);
    // Messages are cleared after SetText, so only those raised by the key are compared.
    Messages->Messages.clear();
    QTest::keyClick(Memo.Memo(), c.Touche);
    EXPECT_EQ(Memo.GetText(), QString::fromUtf8(c.TexteApres)) << c.Nom;
    EXPECT_EQ(Position(), c.CaretApres) << c.Nom;
    EXPECT_EQ(Messages->Messages, c.Message.isEmpty() ? QStringList() : QStringList{c.Message}) << c.Nom;
  }
}

TEST_F(MemoBarres, LongueurMaximale) {
  // A line break counts two characters.
  Memo.SetMaxLength(6);
  // "ab\nc" counts 2 + 2 + 1 = 5. 'd' reaches 6 and fits; 'e' would make 7 and is dropped.
  Memo.SetText(QStringLiteral("ab\nc"));
  Caret(4);
  QTest::keyClick(Memo.Memo(), Qt::Key_D);
  EXPECT_EQ(Memo.GetText(), QStringLiteral("ab\ncd"));
  QTest::keyClick(Memo.Memo(), Qt::Key_E);
  EXPECT_EQ(Memo.GetText(), QStringLiteral("ab\ncd"));
}

TEST_F(MemoBarres, Collages) {
  QApplication::clipboard()->setText(QStringLiteral("XY"));
  Memo.SetText(QStringLiteral("abc"));
  Caret(2);
  Memo.Memo()->paste();
  // The clipboard text is inserted at the caret, and the caret ends after it at 4.
  EXPECT_EQ(Memo.GetText(), QStringLiteral("abXYc"));
  EXPECT_EQ(Position(), 4);

  // Too long for the line: the message, and the text and the selection stay.
  Memo.SetNombreMaxCaracteresParLigne(4);
  Memo.SetText(QStringLiteral("abc"));
  QTextCursor c = Memo.Memo()->textCursor();
  c.setPosition(1);
  c.setPosition(2, QTextCursor::KeepAnchor);
  Memo.Memo()->setTextCursor(c);
  Messages->Messages.clear();
  Memo.Memo()->paste();
  EXPECT_EQ(Memo.GetText(), QStringLiteral("abc"));
  EXPECT_EQ(Memo.Memo()->textCursor().selectedText(), QStringLiteral("b"));
  EXPECT_EQ(Messages->Messages,
            QStringList{QStringLiteral("Collage impossible : le nombre de caractères du presse-papier excède celui "
                                       "autorisé sur une ligne.||3|8|1")});

  // Pasting forbidden: nothing changes, whoever asks.
  Memo.SetNombreMaxCaracteresParLigne(0);
  // Once pasting is forbidden, both the standard paste() and the memo's own Coller() leave the
  // text unchanged.
  Memo.SetInterdireEvenementColler(true);
  Memo.Memo()->paste();
  Memo.Memo()->Coller();
  EXPECT_EQ(Memo.GetText(), QStringLiteral("abc"));
}

// A paste keeps to MaxLength (a line break counts two characters, a replaced selection frees its
// room): what fits is inserted, the rest is left; with no room at all nothing changes.
TEST_F(MemoBarres, CollageDansLaLongueurMaximale) {
  struct Cas {
    const char* Nom;
    int Max;
    QString Depart;
    int Debut, Fin;  // the selection
    QString PressePapier;
    QString Attendu;
    int Position;
  };
  // The selection is freed before the rest is counted: in "abcdef", replacing 1 to 4 leaves room
  // for "123". A break needs two free characters, so "ab" with 5 allowed takes "\nc" and the caret
  // lands at 4. With only 1 character left, nothing is pasted. Zero means no limit.
  const std::vector<Cas> cas = {
      {"500 dans 10", 10, "", 0, 0, QString(500, QLatin1Char('x')), QString(10, QLatin1Char('x')), 10},
      {"la place qui reste", 6, "abc", 3, 3, "12345", "abc123", 6},
      {"la selection remplacee", 6, "abcdef", 1, 4, "123456", "a123ef", 4},
      {"un saut de ligne compte deux", 5, "ab", 2, 2, "\ncd", "ab\nc", 4},
      {"un saut de ligne qui ne tient pas", 3, "ab", 2, 2, "\ncd", "ab", 2},
      {"aucune place", 3, "abc", 1, 1, "z", "abc", 1},
      {"sans limite", 0, "abc", 3, 3, QString(500, QLatin1Char('x')), "abc" + QString(500, QLatin1Char('x')), 503},
  };
  for (const Cas& c : cas) {
    Memo.SetMaxLength(c.Max);
    Memo.SetText(c.Depart);
    QTextCursor curseur = Memo.Memo()->textCursor();
    curseur.setPosition(c.Debut);
    curseur.setPosition(c.Fin, QTextCursor::KeepAnchor);
    Memo.Memo()->setTextCursor(curseur);
    QApplication::clipboard()->setText(c.PressePapier);
    Memo.Memo()->paste();
    EXPECT_EQ(Memo.GetText(), c.Attendu) << c.Nom;
    EXPECT_EQ(Position(), c.Position) << c.Nom;
  }
  // No case raises a message: truncation happens silently.
  EXPECT_TRUE(Messages->Messages.isEmpty());
}

TEST_F(MemoBarres, TexteTropLong) {
  Memo.SetNombreMaxLignes(3);
  Memo.SetText(QStringLiteral("1\n2\n3\n4\n5"));
  // SetText keeps only the first three lines.
  EXPECT_EQ(Memo.GetText(), QStringLiteral("1\n2\n3"));
}

TEST_F(MemoBarres, BarresVisiblesOuNon) {
  const QString long_ = QStringLiteral("l\n").repeated(40);
  Memo.SetScrollBars(TScrollStyle::ssBoth);
  Memo.SetWordWrap(false);
  // In always-visible mode, both bars show even for short text. The vertical bar stays disabled
  // until the text overflows.
  Memo.SetScrollBarsTjsVisible(true);
  Memo.SetText(QStringLiteral("court"));
  EXPECT_TRUE(Memo.VScroll()->isVisible());
  EXPECT_TRUE(Memo.HScroll()->isVisible());
  EXPECT_FALSE(Memo.VScroll()->isEnabled());
  Memo.SetText(long_);
  EXPECT_TRUE(Memo.VScroll()->isEnabled());

  Memo.SetScrollBarsTjsVisible(false);
  Memo.SetText(QStringLiteral("court"));
  EXPECT_FALSE(Memo.VScroll()->isVisible());
  // With bars that come and go, short text gives the memo all 198 pixels inside the frame. Long
  // text shows the bar and narrows the memo by EpaisseurBarre.
  EXPECT_EQ(Memo.Memo()->width(), 198);
  Memo.SetText(long_);
  EXPECT_TRUE(Memo.VScroll()->isVisible());
  EXPECT_EQ(Memo.Memo()->width(), 198 - TVmSkinMemoScrollBars::EpaisseurBarre);
  // The bar moves the memo's text.
  Memo.VScroll()->setValue(5);
  EXPECT_EQ(Memo.Memo()->verticalScrollBar()->value(), 5);
}

TEST_F(MemoBarres, MenuContextuel) {
  QApplication::clipboard()->setText(QStringLiteral("XY"));
  Memo.SetText(QStringLiteral("abc"));
  QTextCursor c = Memo.Memo()->textCursor();
  c.setPosition(0);
  c.setPosition(1, QTextCursor::KeepAnchor);
  Memo.Memo()->setTextCursor(c);
  QObject* menuRecu = nullptr;
  // OnPopup receives the menu itself, as the check below confirms.
  Memo.OnPopup() = [&](QObject* AMenu) { menuRecu = AMenu; };
  struct Cas {
    bool LectureSeule;
    std::vector<bool> Actifs;  // Annuler, Couper, Copier, Coller, Supprimer, Sélectionner tout
  };
  // Separators are skipped, leaving six labelled actions. Undo is off, since SetText leaves no
  // history. Read-only disables Cut, Paste and Delete but keeps Copy and Select all.
  for (const Cas& cas : {Cas{false, {false, true, true, true, true, true}},
                         Cas{true, {false, false, true, false, false, true}}}) {
    Memo.SetReadOnly(cas.LectureSeule);
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
    QApplication::sendEvent(Memo.Memo(), &e);
    TVmSkinPopupMenu* menu = Memo.Memo()->MenuContextuel();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuRecu, menu);
    std::vector<bool> actifs;
    QStringList textes;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) {
        actifs.push_back(a->isEnabled());
        textes << a->text();
      }
    EXPECT_EQ(textes, (QStringList{"Annuler", "Couper", "Copier", "Coller", "Supprimer", "Sélectionner tout"}));
    EXPECT_EQ(actifs, cas.Actifs) << cas.LectureSeule;
    menu->hide();
  }
}

TEST_F(MemoBarres, EvenementsRelayes) {
  QStringList recus;
  // The sender is the outer control. Setting the key to 0 refuses it, so the 'a' is never typed.
  Memo.OnKeyDown = [&](QObject* s, int& touche, Qt::KeyboardModifiers) {
    recus << QStringLiteral("down %1 %2").arg(s == &Memo).arg(touche == Qt::Key_A);
    touche = 0;  // refused: the memo never sees it
  };
  Memo.OnClick = [&](QObject* s) { recus << QStringLiteral("clic %1").arg(s == &Memo); };
  Memo.OnMouseDown = [&](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    recus << QStringLiteral("mouse %1 %2,%3").arg(b == Qt::LeftButton).arg(x).arg(y);
  };
  Memo.SetText(QStringLiteral("z"));
  QTest::keyClick(Memo.Memo(), Qt::Key_A);
  EXPECT_EQ(Memo.GetText(), QStringLiteral("z"));
  // The click is aimed at point (20, 10) of the inner memo, and OnMouseDown reports it in those
  // same coordinates, followed by OnClick.
  const QPoint p = Memo.Memo()->viewport()->mapFrom(Memo.Memo(), QPoint(20, 10));
  QTest::mouseClick(Memo.Memo()->viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(recus, (QStringList{"down 1 1", "mouse 1 20,10", "clic 1"}));
}

}  // namespace
