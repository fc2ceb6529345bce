// The skinned pack controls: the button's width from its caption and its alignment groups, radio
// groups, Escape on a Cancel button, the unskinned pressed look, a press on a window not active yet
// or while another control keeps the focus; the combo box's drop-down width; the edits' context
// menu; the numeric edit's out-of-range event; the control regions.

#include "controles_pack.h"
#include "jeux_couleurs.h"
#include "skin_data.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <QTimer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ControlesPack, LargeurDuBouton) {
  // The margin beside the caption's width: 30 up to 25 characters, 60 from 26 on; never under 75.
  struct Cas {
    const char* Caption;
    int Marge;  // 0: the minimum width
  };
  const Cas cas[] = {
      {"OK", 0},
      {"Enregistrer les réglages", 30},              // 24 characters
      {"Enregistrer les réglages.", 30},             // 25
      {"Enregistrer les réglages..", 60},            // 26
      {"Un libellé de trente caractères", 60},      // 31
      {"iiiiiiiiiiiiiiiiiiiiiiiii", 30},             // 25 narrow ones
      {"iiiiiiiiiiiiiiiiiiiiiiiiii", 60},            // 26 narrow ones
  };
  for (const Cas& c : cas) {
    QWidget fiche;
    auto* b = new TVmbsSkinButton(&fiche);
    b->move(200, 10);
    const int droite = b->x() + b->width();
    const QString texte = QString::fromUtf8(c.Caption);
    b->SetCaption(texte);
    const int tw = QFontMetrics(b->font()).horizontalAdvance(texte);
    if (c.Marge == 0) {
      EXPECT_EQ(b->width(), 75) << c.Caption;
    } else {
      ASSERT_GT(tw + c.Marge, 75) << c.Caption;  // the case tests the margin, not the minimum
      EXPECT_EQ(b->width(), tw + c.Marge) << c.Caption << " (" << texte.size() << " characters)";
    }
    EXPECT_EQ(b->x() + b->width(), droite) << c.Caption;  // packed right: the right edge stays
  }
}

TEST(ControlesPack, GroupeDAlignement) {
  QWidget fiche;
  std::vector<TVmbsSkinButton*> boutons;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TVmbsSkinButton(&fiche);
    b->move(100 + 75 * i, 10);
    b->SetGroupeAlignementIndex(1);
    boutons.push_back(b);
  }
  boutons[1]->SetCaption(QStringLiteral("Un libellé nettement plus long"));
  EXPECT_GT(boutons[1]->width(), 75);
  EXPECT_EQ(boutons[2]->x(), 250);
  EXPECT_EQ(boutons[1]->x() + boutons[1]->width(), 250);
  EXPECT_EQ(boutons[0]->x() + boutons[0]->width(), boutons[1]->x());
}

TEST(ControlesPack, GroupeDeBoutons) {
  QWidget fiche;
  std::vector<TVmbsSkinButton*> boutons;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TVmbsSkinButton(&fiche);
    b->move(80 * i, 0);
    b->SetGroupIndex(2);
    boutons.push_back(b);
  }
  EXPECT_FALSE(boutons[0]->CanFocused());
  fiche.show();
  QSignalSpy clics(boutons[1], &QPushButton::clicked);
  QTest::mouseClick(boutons[0], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(boutons[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(boutons[0]->Down());
  EXPECT_TRUE(boutons[1]->Down());
  QTest::mouseClick(boutons[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(boutons[1]->Down());
  EXPECT_EQ(clics.count(), 1);
}

TEST(ControlesPack, EchapSurLeBoutonAnnuler) {
  QWidget fiche;
  auto* edit = new TVmbsSkinEdit(&fiche);
  auto* annuler = new TVmbsSkinButton(&fiche);
  annuler->move(0, 30);
  annuler->SetCancel(true);
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  edit->setFocus();
  QSignalSpy clics(annuler, &QPushButton::clicked);
  const struct {
    Qt::KeyboardModifiers Decalage;
    int Clics;
  } cas[] = {{Qt::NoModifier, 1}, {Qt::ShiftModifier, 0}, {Qt::ControlModifier, 0}, {Qt::AltModifier, 0}};
  for (const auto& c : cas) {
    clics.clear();
    QTest::keyClick(edit, Qt::Key_Escape, c.Decalage);
    EXPECT_EQ(clics.count(), c.Clics) << int(c.Decalage);
  }
}

// Escape goes to the focused control first: one that uses it (here an edit ending something of its
// own) keeps it from the Cancel button; one that has no use for it lets it cancel the window.
class ControlesPackEditEchap : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  int Echaps = 0;

 protected:
  void keyPressEvent(QKeyEvent* AEvenement) override {
    if (AEvenement->key() == Qt::Key_Escape) {
      ++Echaps;
      AEvenement->accept();
      return;
    }
    QLineEdit::keyPressEvent(AEvenement);
  }
};

TEST(ControlesPack, EchapDAbordAuControleActif) {
  QDialog boite;
  boite.resize(200, 100);
  auto* utilise = new ControlesPackEditEchap(&boite);
  auto* ignore = new QLineEdit(&boite);
  ignore->move(0, 30);
  auto* annuler = new TVmbsSkinButton(&boite);
  annuler->move(100, 60);
  annuler->SetCancel(true);
  annuler->SetModalResult(2);
  QSignalSpy clics(annuler, &QPushButton::clicked);
  int clicsApresUtilise = -1;
  bool visibleApresUtilise = false;
  QTimer garde;
  QObject::connect(&garde, &QTimer::timeout, &boite, [&boite] { boite.done(99); });
  garde.start(5000);
  QTimer::singleShot(0, &boite, [&] {
    QApplication::setActiveWindow(&boite);
    utilise->setFocus();
    QTest::keyClick(utilise, Qt::Key_Escape);
    clicsApresUtilise = static_cast<int>(clics.count());
    visibleApresUtilise = boite.isVisible();
    ignore->setFocus();
    QTest::keyClick(ignore, Qt::Key_Escape);
  });
  EXPECT_EQ(boite.exec(), 2);
  EXPECT_EQ(utilise->Echaps, 1);
  EXPECT_EQ(clicsApresUtilise, 0);
  EXPECT_TRUE(visibleApresUtilise);
  EXPECT_EQ(clics.count(), 1);
}

TEST(ControlesPack, BoutonEnfonceSansSkin) {
  QWidget fiche;
  auto* b = new TVmbsSkinButton(&fiche);
  b->SetCaption(QStringLiteral("OK"));
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  auto pixel = [b](int x, int y) { return b->grab().toImage().pixel(x, y) & 0xFFFFFF; };
  auto* autre = new TVmbsSkinButton(&fiche);
  autre->move(0, 40);
  autre->show();
  autre->setFocus();
  EXPECT_EQ(pixel(0, 13), 0xA0A0A0u);  // neither hovered nor focused: the system's colours
  EXPECT_EQ(pixel(5, 13), 0xF0F0F0u);
  b->setFocus();
  EXPECT_EQ(pixel(0, 13), 0x000080u);  // focused
  EXPECT_EQ(pixel(5, 13), 0xB6BDD2u);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(pixel(0, 13), 0x000080u);  // navy frame
  EXPECT_EQ(pixel(5, 13), 0x8593B5u);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b->Down());
}

// An edit that keeps the focus while its input is wrong.
class TSaisieQuiGardeLeFocus : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  bool Garder = true;

 protected:
  void focusOutEvent(QFocusEvent* AEvenement) override {
    QLineEdit::focusOutEvent(AEvenement);
    if (Garder) setFocus();
  }
};

TEST(ControlesPack, PressionSurLeBoutonEtFocus) {
  // The first click on a window the system has not activated yet counts: the button clicks and
  // has the focus once the window is active. A control that keeps the focus swallows the press.
  QWidget fiche;
  QWidget autre;
  auto* saisie = new TSaisieQuiGardeLeFocus(&fiche);
  saisie->Garder = false;
  auto* b = new TVmbsSkinButton(&fiche);
  b->move(0, 40);
  b->SetCaption(QStringLiteral("Importer"));
  fiche.show();
  autre.show();
  QApplication::setActiveWindow(&autre);
  ASSERT_FALSE(fiche.isActiveWindow());
  QSignalSpy clics(b, &QAbstractButton::clicked);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clics.count(), 1);
  QApplication::setActiveWindow(&fiche);
  EXPECT_TRUE(b->hasFocus());

  saisie->Garder = true;
  saisie->setFocus();
  ASSERT_TRUE(saisie->hasFocus());
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clics.count(), 1);
  EXPECT_TRUE(saisie->hasFocus());
  EXPECT_FALSE(b->Down());
  saisie->Garder = false;
}

TEST(ControlesPack, LargeurDeLaListeDeroulante) {
  TVmbsSkinComboBox combo;
  combo.resize(100, 17);
  const QFontMetrics fm(combo.view()->font());
  QString long_;
  while (fm.horizontalAdvance(long_) < 400) long_ += QStringLiteral("Salle ");
  combo.addItem(QStringLiteral("A"));
  EXPECT_EQ(combo.LargeurListe(), 100);
  combo.addItem(long_);
  EXPECT_EQ(combo.LargeurListe(), 300);
  // The list that really drops down.
  combo.show();
  combo.showPopup();
  EXPECT_EQ(combo.view()->window()->width(), 300);
  // The list that drops down: white, rounded, with the skinned bar.
  ASSERT_EQ(combo.view(), combo.ListBox());
  EXPECT_NE(dynamic_cast<TVmbsSkinScrollBar*>(combo.ListBox()->verticalScrollBar()), nullptr);
  EXPECT_EQ(combo.ListBox()->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(combo.ListBox()->mask(), TVmbsUtils::CreerRegionControle(combo.ListBox()->size(), 0));
  combo.hidePopup();
  // More items than the list shows at once: the needed width takes the list's bar too, and never
  // more than three times the combo box's width.
  const QString moyen = QStringLiteral("Salle de réunion");
  combo.clear();
  for (int i = 0; i <= combo.maxVisibleItems(); ++i) combo.addItem(moyen);
  EXPECT_EQ(combo.LargeurListe(), std::min(300, fm.horizontalAdvance(moyen) + 20 + combo.LargeurBarreListe()));
  EXPECT_GT(combo.LargeurBarreListe(), 0);
  combo.addItem(long_);
  EXPECT_EQ(combo.LargeurListe(), 300);
  combo.AutoListSize = false;
  EXPECT_EQ(combo.LargeurListe(), 100);
  combo.Vider();
  EXPECT_EQ(combo.count(), 0);
  EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(ControlesPack, MenuDeLEdition) {
  QLineEdit edit;
  edit.setText(QStringLiteral("texte"));
  auto etats = [&edit] {
    std::unique_ptr<TVmSkinPopupMenu> menu(TVmbsMenuEdition::Construire(&edit, nullptr));
    std::vector<std::pair<QString, bool>> r;
    for (QAction* a : menu->actions()) r.emplace_back(a->isSeparator() ? QStringLiteral("-") : a->text(), a->isEnabled());
    return r;
  };
  edit.selectAll();
  auto r = etats();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].first, QStringLiteral("Annuler"));
  EXPECT_EQ(r[1].first, QStringLiteral("-"));
  EXPECT_EQ(r[7].first, QStringLiteral("Sélectionner tout"));
  EXPECT_FALSE(r[7].second);
  EXPECT_TRUE(r[3].second);  // Copier
  EXPECT_TRUE(r[2].second);  // Couper
  edit.setReadOnly(true);
  r = etats();
  EXPECT_FALSE(r[2].second);
  EXPECT_FALSE(r[4].second);
  EXPECT_FALSE(r[5].second);
  EXPECT_TRUE(r[3].second);
}

// The context menu opened over a selection acts on it: the menu taking the focus as it pops up
// leaves the edit's caret and selection alone (only a real loss of the focus shows the beginning
// again).
TEST(ControlesPack, MenuDeLEditionSurLaSelection) {
  struct Cas {
    const char* Item;
    const char* Texte;
    const char* PressePapier;
  };
  const Cas cas[] = {{"Copier", "abcdef", "bcd"}, {"Couper", "aef", "bcd"}, {"Supprimer", "aef", "avant"}};
  // The menu on screen at once (an animated one is shown step by step).
  const bool animation = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  for (const Cas& c : cas) {
    QWidget fiche;
    fiche.resize(200, 80);
    auto* edit = new TVmbsSkinEdit(&fiche);
    edit->setGeometry(10, 10, 150, 20);
    auto* autre = new QLineEdit(&fiche);
    autre->setGeometry(10, 40, 150, 20);
    fiche.show();
    fiche.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fiche));
    edit->setFocus();
    edit->setText(QStringLiteral("abcdef"));
    edit->setSelection(1, 3);
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    QContextMenuEvent demande(QContextMenuEvent::Mouse, QPoint(20, 10), edit->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(edit, &demande);
    TVmSkinPopupMenu* menu = edit->MenuContextuel();
    ASSERT_NE(menu, nullptr) << c.Item;
    ASSERT_TRUE(menu->isVisible()) << c.Item;
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(c.Item)) item = a;
    ASSERT_NE(item, nullptr) << c.Item;
    EXPECT_TRUE(item->isEnabled()) << c.Item;
    EXPECT_EQ(edit->selectedText(), QStringLiteral("bcd")) << c.Item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_FALSE(menu->isVisible()) << c.Item;
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.Texte)) << c.Item;
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.PressePapier)) << c.Item;
    // Leaving the edit for another control still shows its beginning.
    edit->setCursorPosition(3);
    autre->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->cursorPosition(), 0) << c.Item;
  }
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animation);
}

TEST(ControlesPack, EditionNumeriqueHorsLimites) {
  QWidget fiche;
  auto* numerique = new TVmbsSkinNumericEdit(&fiche);
  auto* autre = new QLineEdit(&fiche);
  autre->move(0, 30);
  numerique->MinValue = 1;
  numerique->MaxValue = 10;
  int corrections = 0;
  numerique->OnAutoCorrectionMinMax = [&](QObject*) { ++corrections; };
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  for (const char* texte : {"12", "5"}) {
    numerique->setFocus();
    numerique->setText(QString::fromLatin1(texte));
    autre->setFocus();
  }
  EXPECT_EQ(corrections, 1);
  EXPECT_EQ(numerique->text(), QStringLiteral("5"));
  // Leaving a long field shows its beginning again.
  numerique->setFocus();
  numerique->setText(QStringLiteral("1234567890123456789012345678901234567890"));
  numerique->setCursorPosition(40);
  autre->setFocus();
  EXPECT_EQ(numerique->cursorPosition(), 0);
}

TEST(ControlesPack, RegionsDesControles) {
  const QRegion r1 = TVmbsUtils::CreerRegionControle(QSize(20, 10), 1);
  for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(17, 0), QPoint(18, 1), QPoint(19, 2), QPoint(19, 7)})
    EXPECT_FALSE(r1.contains(p)) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(2, 0), QPoint(1, 1), QPoint(0, 2), QPoint(16, 0), QPoint(17, 1), QPoint(18, 2), QPoint(19, 3)})
    EXPECT_TRUE(r1.contains(p)) << p.x() << "," << p.y();
  const QRegion r0 = TVmbsUtils::CreerRegionControle(QSize(20, 10), 0);
  EXPECT_FALSE(r0.contains(QPoint(0, 0)));
  EXPECT_TRUE(r0.contains(QPoint(2, 0)));
  EXPECT_TRUE(r0.contains(QPoint(10, 5)));
}

TEST(ControlesPack, ResultatModalQuelQueSoitLeChemin) {
  // The dialog presses its default button on Enter from another control, the mouse presses it
  // directly: the form ends with the button's result either way.
  enum Chemin { Entree, Souris, Espace };
  for (Chemin chemin : {Entree, Souris, Espace}) {
    QDialog fiche;
    auto* edit = new QLineEdit(&fiche);
    auto* ok = new TVmbsSkinButton(&fiche);
    ok->move(0, 30);
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetDefault(true);
    ok->SetModalResult(6);
    QTimer::singleShot(0, [&] {
      QApplication::setActiveWindow(&fiche);
      if (chemin == Entree) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
      } else if (chemin == Souris) {
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(5, 5));
      } else {
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
      }
      if (fiche.isVisible()) fiche.done(99);
    });
    EXPECT_EQ(fiche.exec(), 6) << int(chemin);
  }
}

TEST(ControlesPack, BoutonSuitSonAction) {
  QWidget fiche;
  auto* b = new TVmbsSkinButton(&fiche);
  TVmbsAction action(QStringLiteral("Imprimer"));
  QImage rouge(16, 16, QImage::Format_RGB32);
  rouge.fill(Qt::red);
  action.Images = {QImage(), rouge};
  action.ImageIndex = 1;
  action.TailleImages = QSize(20, 18);
  QSignalSpy executions(&action, &QAction::triggered);
  b->SetAction(&action);
  EXPECT_EQ(b->text(), QStringLiteral("Imprimer"));
  // The list's image on magenta, at the list's size.
  ASSERT_EQ(b->Glyph().size(), QSize(20, 18));
  EXPECT_EQ(b->Glyph().pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(b->Glyph().pixel(19, 17) & 0xFFFFFF, 0xFF00FFu);
  action.setEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  action.setEnabled(true);
  // Nothing else answers the click: the action runs; a handler of its own replaces it.
  b->Click();
  EXPECT_EQ(executions.count(), 1);
  int clics = 0;
  QObject::connect(b, &QPushButton::clicked, [&] { ++clics; });
  b->Click();
  EXPECT_EQ(executions.count(), 1);
  EXPECT_EQ(clics, 1);
  // A glyph already there is kept; an image number outside the list gives none.
  auto* autre = new TVmbsSkinButton(&fiche);
  QImage bleu(8, 8, QImage::Format_RGB32);
  bleu.fill(Qt::blue);
  autre->SetGlyph(bleu);
  autre->SetAction(&action);
  EXPECT_EQ(autre->Glyph().size(), QSize(8, 8));
  TVmbsAction horsListe;
  horsListe.Images = {rouge};
  horsListe.ImageIndex = 1;
  auto* troisieme = new TVmbsSkinButton(&fiche);
  troisieme->SetAction(&horsListe);
  EXPECT_TRUE(troisieme->Glyph().isNull());
}

TEST(ControlesPack, CouleurDeLaJauge) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  TVmbsSkinGauge jauge;
  jauge.SetVmSkinData(&skin);
  auto dominante = [&jauge] {
    QImage zone = jauge.ImageSkin().copy(TVmbsSkinGauge::ZoneProgression(jauge.ImageSkin()));
    return TUtilitairesCouleur::CouleurDominante(zone);
  };
  ASSERT_FALSE(jauge.ImageSkin().isNull());
  EXPECT_EQ(dominante(), jauge.VmCouleur());
  // Later, from the previous colour to the new one.
  jauge.SetVmCouleur(0xC08040);
  EXPECT_EQ(dominante(), TColor(0xC08040));
  // The track keeps the set's colours.
  EXPECT_EQ(jauge.ImageSkin().pixel(5, 8) & 0xFFFFFF, TUtilitairesCouleur::GetRGB(JeuCouleursSouris().CouleurLight));
  // Painted: the part done in the gauge's colour.
  jauge.resize(100, 17);
  jauge.setRange(0, 100);
  jauge.setValue(50);
  const QImage image = jauge.grab().toImage();
  EXPECT_EQ(image.pixel(20, 8) & 0xFFFFFF, TUtilitairesCouleur::GetRGB(0xC08040));
  EXPECT_EQ(image.pixel(80, 8) & 0xFFFFFF, TUtilitairesCouleur::GetRGB(JeuCouleursSouris().CouleurLight));
  // A skin file that has the gauge's picture gives it instead of the program's own.
  QImage propre(40, 17, QImage::Format_RGB32);
  propre.fill(Qt::white);
  for (int y = 0; y < 17; ++y)
    for (int x = 20; x < 40; ++x) propre.setPixel(x, y, qRgb(200, 30, 30));
  TVmbsSkinData autre;
  autre.SetSkinJeuxCouleurs(JeuCouleursSouris());
  autre.ImagesSkin().push_back(propre);
  autre.NomsImagesSkin().append(QStringLiteral("jaugeskin.BMP"));
  jauge.SetVmSkinData(&autre);
  EXPECT_EQ(jauge.ImageSkin().pixel(5, 8) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(dominante(), TColor(0xC08040));
}

TEST(ControlesPack, BarreDeDefilementInactive) {
  QImage quatre(64, 16, QImage::Format_RGB32), deux(32, 16, QImage::Format_RGB32);
  const struct {
    const QImage* Image;
    bool Actif;
    int Piste, Pouce;
  } cas[] = {{&quatre, true, 0, 16}, {&quatre, false, 32, 48}, {&deux, true, 0, 16}, {&deux, false, 0, 16}};
  for (const auto& c : cas) {
    const auto [piste, pouce] = TVmbsSkinScrollBar::RectanglesImage(*c.Image, c.Actif);
    EXPECT_EQ(piste.x(), c.Piste);
    EXPECT_EQ(pouce.x(), c.Pouce);
  }
  EXPECT_TRUE(TVmbsSkinScrollBar::RectanglesImage(QImage(), true).first.isEmpty());
  // Drawn: the track of the state, for both orientations.
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  const TJeuxCouleurs olive = JeuCouleursOlive();
  for (Qt::Orientation sens : {Qt::Horizontal, Qt::Vertical}) {
    TVmbsSkinScrollBar barre(sens);
    barre.SetVmSkinData(&skin);
    barre.resize(sens == Qt::Horizontal ? QSize(200, 16) : QSize(16, 200));
    barre.setRange(0, 10);
    const QPoint milieu = sens == Qt::Horizontal ? QPoint(180, 8) : QPoint(8, 180);
    EXPECT_EQ(barre.grab().toImage().pixelColor(milieu), VersQColor(olive.CouleurLegere)) << int(sens);
    barre.setEnabled(false);
    EXPECT_EQ(barre.grab().toImage().pixelColor(milieu), VersQColor(olive.CouleurLight)) << int(sens);
  }
}

// The thumb's grip keeps its size at the thumb's middle however long the thumb: stretching the
// whole picture spread its three marks along the thumb.
TEST(ControlesPack, PoigneeDuCurseurAuMilieuASaTaille) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursOlive());
  for (Qt::Orientation sens : {Qt::Horizontal, Qt::Vertical}) {
    TVmbsSkinScrollBar barre(sens);
    barre.SetVmSkinData(&skin);
    const bool horizontale = sens == Qt::Horizontal;
    barre.resize(horizontale ? QSize(300, 16) : QSize(16, 300));
    barre.setRange(0, 1);
    barre.setPageStep(50);
    const QImage image = barre.grab().toImage();
    QStyleOptionSlider option;
    option.initFrom(&barre);
    option.orientation = sens;
    option.minimum = 0;
    option.maximum = 1;
    option.pageStep = 50;
    option.sliderPosition = 0;
    const QRect curseur =
        barre.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &barre);
    ASSERT_GT(horizontale ? curseur.width() : curseur.height(), 100) << int(sens);
    // Along the thumb's middle line, the grip's dark marks: where they lie.
    const QColor fond = image.pixelColor(horizontale ? QPoint(curseur.left() + 3, 8) : QPoint(8, curseur.top() + 3));
    int premier = -1, dernier = -1;
    const int debut = horizontale ? curseur.left() + 2 : curseur.top() + 2;
    const int fin = horizontale ? curseur.right() - 2 : curseur.bottom() - 2;
    for (int a = debut; a <= fin; ++a) {
      const QColor c = image.pixelColor(horizontale ? QPoint(a, 8) : QPoint(8, a));
      if (c.lightness() < fond.lightness() - 40) {
        if (premier < 0) premier = a;
        dernier = a;
      }
    }
    ASSERT_GE(premier, 0) << int(sens);
    const int milieu = horizontale ? curseur.center().x() : curseur.center().y();
    EXPECT_LE(dernier - premier, 12) << int(sens);
    EXPECT_LE(std::abs((premier + dernier) / 2 - milieu), 2) << int(sens);
  }
}

TEST(ControlesPack, RectangleDeFocusSelonLEtat) {
  // Skinned, the white dotted focus rectangle lies 5 pixels in, 3 when hot, 1 when down.
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursSouris());
  QWidget fiche;
  auto* b = new TVmbsSkinButton(&fiche);
  b->SetVmSkinData(&skin);
  b->SetCaption(QStringLiteral("OK"));
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  b->setFocus();
  auto blanc = [b](int APas) { return (b->grab().toImage().pixel(APas, APas) & 0xFFFFFF) == 0xFFFFFFu; };
  EXPECT_TRUE(blanc(5));
  EXPECT_FALSE(blanc(3));
  QHoverEvent entree(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
  QCoreApplication::sendEvent(b, &entree);
  EXPECT_TRUE(blanc(3));
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(blanc(1));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

}  // namespace
