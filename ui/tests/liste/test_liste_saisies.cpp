// The in-place editors, real and offscreen: typed text validated by Enter, Escape, the loss of the
// focus to another control (validate, 8 and 16; Tab in a text edit), a mandatory empty text, an
// integer outside its bounds (message, then the edit goes on), another window of the program taking
// the focus (nothing ends), an edit opened while another runs (its own flags), the program's stop,
// Escape in a box with a Cancel button, a port edit, and the end of an edit from outside.

#include "application_velmora.h"
#include "controles_pack.h"
#include "dictionnaire_extensions.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "pile_gestion_message_simple.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class SaisiesMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  SaisiesMessagesEnregistres() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t, QObject*,
                          bool, bool) override {
    Messages << QStringLiteral("%1|%2|%3").arg(AMessage, ATitre).arg(AType);
    if (ApresMessage) ApresMessage();
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
  QStringList Messages;
  std::function<void()> ApresMessage;

 protected:
  ~SaisiesMessagesEnregistres() override = default;
};

// A window with a host panel and another edit to take the focus.
struct FenetreSaisie {
  FenetreSaisie() {
    Fenetre.resize(300, 120);
    Hote = new QWidget(&Fenetre);
    Hote->setGeometry(0, 0, 300, 60);
    Autre = new QLineEdit(&Fenetre);
    Autre->setGeometry(0, 80, 100, 20);
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
  }
  // Runs the script once the editor is open (the editor is the focused widget).
  static void Ensuite(std::function<void(QWidget*)> AScript) {
    QTimer::singleShot(0, [AScript] { AScript(QApplication::focusWidget()); });
  }
  // A list of one column and two rows over the whole host, shown.
  TKrVStringList* Liste() {
    auto* liste = new TKrVStringList(Hote);
    liste->Liste.AjouterColonne(QStringLiteral("A"), 120);
    liste->SetNbLignes(2);
    liste->setGeometry(0, 0, 300, 60);
    liste->show();
    return liste;
  }
  QWidget Fenetre;
  QWidget* Hote;
  QLineEdit* Autre;
};

TEST(ListeSaisies, TexteSelonLaFin) {
  struct Cas {
    const char* Nom;
    bool Obligatoire;
    QString Depart;
    std::function<void(QWidget*, QLineEdit*)> Script;
    bool Reussi;
    QString Texte;
    uint8_t Etat;  // the flags when the edit ended
  };
  const Cas cas[] = {
      {"abc et entree", false, "x",
       [](QWidget* e, QLineEdit*) {
         QTest::keyClick(e, Qt::Key_End);
         QTest::keyClicks(e, "abc");
         QTest::keyClick(e, Qt::Key_Return);
       },
       true, "xabc", fsValider | fsParTouche},
      {"echap", false, "x",
       [](QWidget* e, QLineEdit*) {
         QTest::keyClicks(e, "abc");
         QTest::keyClick(e, Qt::Key_Escape);
       },
       false, "x", fsAbandonner},
      {"focus ailleurs", false, "",
       [](QWidget* e, QLineEdit* autre) {
         QTest::keyClicks(e, "ab");
         autre->setFocus(Qt::MouseFocusReason);
       },
       true, "ab", fsValider | fsParTouche | fsSansTouche},
      {"obligatoire vide : entree ne fait rien, la souris abandonne", true, "",
       [](QWidget* e, QLineEdit* autre) {
         QTest::keyClick(e, Qt::Key_Return);
         EXPECT_EQ(EtatFinSaisie(), 0);
         autre->setFocus(Qt::MouseFocusReason);
       },
       false, "", fsAbandonner},
  };
  for (const Cas& c : cas) {
    FenetreSaisie f;
    uint8_t etat = 0xFF;
    FenetreSaisie::Ensuite([&](QWidget* e) {
      ASSERT_NE(dynamic_cast<TChampsSaisieSimple*>(e), nullptr) << c.Nom;
      c.Script(e, f.Autre);
      etat = EtatFinSaisie();
    });
    QString texte = c.Depart;
    uint8_t touche = 0xFF;
    const bool reussi = EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, c.Obligatoire, {}, true, touche, texte);
    EXPECT_EQ(reussi, c.Reussi) << c.Nom;
    EXPECT_EQ(texte, c.Texte) << c.Nom;
    EXPECT_EQ(etat, c.Etat) << c.Nom;
    EXPECT_EQ(touche, QString(c.Nom) == "abc et entree" ? 1 : 0) << c.Nom;
    EXPECT_EQ(CrochetSaisie(), nullptr) << c.Nom;
    EXPECT_TRUE(f.Hote->findChildren<TChampsSaisieSimple*>().isEmpty()) << c.Nom;  // freed
  }
}

// The application losing the activation to another program ends nothing.
TEST(ListeSaisies, ActivationPerdueSansFin) {
  FenetreSaisie f;
  uint8_t apres = 0xFF;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    QTest::keyClicks(e, "ab");
    QFocusEvent perte(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::sendEvent(e, &perte);
    apres = EtatFinSaisie();
    QTest::keyClick(e, Qt::Key_Return);
  });
  QString texte;
  uint8_t touche = 0;
  EXPECT_TRUE(EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, false, {}, true, touche, texte));
  EXPECT_EQ(apres, 0);
  EXPECT_EQ(texte, "ab");
}

// A window of the program's own taking the focus (a message from the server popping up) ends no
// edit: once the focus is back, the edit goes on; a text or a password half typed is not taken.
TEST(ListeSaisies, FenetreDuProgrammeNeTerminePas) {
  for (bool motDePasse : {false, true}) {
    FenetreSaisie f;
    TKrVStringList* liste = f.Liste();
    QWidget message;
    message.resize(120, 40);
    uint8_t pendant = 0xFF;
    bool repris = false;
    FenetreSaisie::Ensuite([&](QWidget* e) {
      QTest::keyClicks(e, "ab");
      message.show();
      message.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&message));
      pendant = EtatFinSaisie();
      // Answered later: the edit's loop runs meanwhile.
      QTimer::singleShot(0, &message, [&] {
        message.hide();
        f.Fenetre.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.Fenetre));
        auto* editeur = dynamic_cast<TChampsSaisieSimple*>(QApplication::focusWidget());
        if (editeur == nullptr || !editeur->isVisible()) return;
        repris = true;
        QTest::keyClicks(editeur, "cd");
        QTest::keyClick(editeur, Qt::Key_Return);
      });
    });
    QString texte;
    uint8_t touche = 0;
    const bool reussi = motDePasse ? EditerCelluleMotDePasse(liste, 0, 1, 0, false, {}, touche, texte)
                                   : EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, false, {}, true,
                                                         touche, texte);
    EXPECT_EQ(pendant, 0) << motDePasse;
    EXPECT_TRUE(repris) << motDePasse;
    EXPECT_TRUE(reussi) << motDePasse;
    EXPECT_EQ(texte, QStringLiteral("abcd")) << motDePasse;
  }
}

// The integer's bounds message is a box of the program's own: its taking the focus does not
// validate the refused value; the edit goes on with the text selected.
TEST(ListeSaisies, EntierHorsBornesAvecUneVraieBoite) {
  auto messages = TRef<SaisiesMessagesEnregistres>(Creer<SaisiesMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  FenetreSaisie f;
  QObject suite;
  bool selection = false;
  bool premier = true;
  messages->ApresMessage = [&] {
    if (!premier) return;
    premier = false;
    // The box on screen, active, then answered.
    QWidget boite;
    boite.resize(200, 80);
    boite.show();
    boite.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&boite));
    boite.hide();
    QTimer::singleShot(0, &suite, [&] {
      f.Fenetre.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&f.Fenetre));
      auto* editeur = dynamic_cast<TChampsSaisieEntier*>(QApplication::focusWidget());
      if (editeur == nullptr || !editeur->isVisible()) return;
      selection = editeur->selectedText() == QStringLiteral("50");
      QTest::keyClicks(editeur, "7");
      QTest::keyClick(editeur, Qt::Key_Return);
    });
  };
  FenetreSaisie::Ensuite([](QWidget* e) {
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, "50");
    QTest::keyClick(e, Qt::Key_Return);
  });
  TParametresSaisieEntier p;
  p.Minimum = 1;
  p.Maximum = 10;
  uint8_t touche = 0;
  int32_t valeur = 3;
  EXPECT_TRUE(EditerEntierDansRect(f.Hote, QRect(10, 10, 80, 20), p, touche, valeur));
  EXPECT_EQ(valeur, 7);
  EXPECT_TRUE(selection);
  EXPECT_EQ(messages->Messages.size(), 1);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// The program stopping (a stop signal ends its run) ends the edit in progress, abandoned, so that
// the stop goes on; an edit asked while the program stops does not open.
TEST(ListeSaisies, ArretDuProgrammeTermineLaSaisie) {
  FenetreSaisie f;
  bool secours = false;
  // Never left waiting: whatever happens, each edit ends after a while.
  QTimer garde;
  QObject::connect(&garde, &QTimer::timeout, [&] {
    secours = true;
    TerminerSaisieEnCours(true);
  });
  garde.start(3000);
  FenetreSaisie::Ensuite([](QWidget* e) {
    QTest::keyClicks(e, "ab");
    TApplicationPlateforme::Terminate();
  });
  QString texte = QStringLiteral("x");
  uint8_t touche = 0;
  const bool reussi = EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, false, {}, true, touche, texte);
  int32_t valeur = 5;
  const bool entier = EditerEntierDansRect(f.Hote, QRect(10, 10, 80, 20), TParametresSaisieEntier(), touche, valeur);
  TApplicationPlateforme::Reinitialiser();
  EXPECT_FALSE(secours);
  EXPECT_FALSE(reussi);
  EXPECT_EQ(texte, QStringLiteral("x"));
  EXPECT_FALSE(entier);
  EXPECT_EQ(valeur, 5);
  EXPECT_EQ(NombreSaisiesEnCours(), 0);
}

// Tab in a text edit is the window's: the focus moves on, and the edit ends validated by that loss
// with no end key, even when the key callback would take Tab.
TEST(ListeSaisies, TabulationDansUnTexte) {
  FenetreSaisie f;
  FenetreSaisie::Ensuite([](QWidget* e) {
    QTest::keyClicks(e, "ab");
    QTest::keyClick(e, Qt::Key_Tab);
  });
  QString texte;
  uint8_t touche = 0xFF;
  EXPECT_TRUE(EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, false, ValiderSurEntreeOuTabulation,
                                  true, touche, texte));
  EXPECT_EQ(texte, QStringLiteral("ab"));
  EXPECT_EQ(touche, 0);
  EXPECT_EQ(QApplication::focusWidget(), f.Autre);
}

TEST(ListeSaisies, EntierHorsBornesPuisValide) {
  auto messages = TRef<SaisiesMessagesEnregistres>(Creer<SaisiesMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  FenetreSaisie f;
  QWidget* editeur = nullptr;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    editeur = e;
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, "50");
    QTest::keyClick(e, Qt::Key_Tab);  // ends the edit through the key callback
  });
  messages->ApresMessage = [&] {
    // Still editing, the text selected: type a value within the bounds.
    messages->ApresMessage = nullptr;
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(static_cast<QLineEdit*>(editeur)->hasSelectedText());
      QTest::keyClicks(editeur, "7");
      QTest::keyClick(editeur, Qt::Key_Tab);
    });
  };
  TParametresSaisieEntier p;
  p.Minimum = 1;
  p.Maximum = 10;
  p.ToucheFin = ValiderSurEntreeOuTabulation;
  uint8_t touche = 0;
  int32_t valeur = 3;
  EXPECT_TRUE(EditerEntierDansRect(f.Hote, QRect(10, 10, 80, 20), p, touche, valeur));
  EXPECT_EQ(valeur, 7);
  EXPECT_EQ(touche, 2);
  EXPECT_EQ(messages->Messages, QStringList{"Le nombre saisi doit être compris entre 1 et 10.|Saisie incorrecte|3"});
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

TEST(ListeSaisies, EntierIndefiniNonTouche) {
  FenetreSaisie f;
  FenetreSaisie::Ensuite([](QWidget* e) { QTest::keyClick(e, Qt::Key_Return); });
  TParametresSaisieEntier p;
  p.AvecTexteIndefini = true;
  uint8_t touche = 0;
  int32_t valeur = 12;
  EXPECT_FALSE(EditerEntierDansRect(f.Hote, QRect(10, 10, 80, 20), p, touche, valeur));
  EXPECT_EQ(valeur, 12);
}

// An edit opened while another runs keeps its own flags: the first one losing the focus to the
// second does not end the second, and the first gets its own end back afterwards.
TEST(ListeSaisies, SaisiesImbriquees) {
  FenetreSaisie f;
  QString interieur = QStringLiteral("i");
  bool reussiInterieur = false;
  int profondeur = 0;
  FenetreSaisie::Ensuite([&](QWidget*) {
    FenetreSaisie::Ensuite([&](QWidget* e) {
      profondeur = NombreSaisiesEnCours();
      EXPECT_EQ(EtatFinSaisie(), 0);  // the outer edit's loss of the focus is not the inner one's end
      QTest::keyClick(e, Qt::Key_End);
      QTest::keyClicks(e, "xyz");
      QTest::keyClick(e, Qt::Key_Return);
    });
    uint8_t t = 0;
    reussiInterieur = EditerTexteDansRect(f.Hote, QRect(10, 35, 100, 20), 0, false, false, {}, false, t, interieur);
  });
  QString exterieur = QStringLiteral("e");
  uint8_t touche = 0;
  // The outer edit lost the focus to the inner one: it ends validated by that loss.
  EXPECT_TRUE(EditerTexteDansRect(f.Hote, QRect(10, 10, 100, 20), 0, false, false, {}, false, touche, exterieur));
  EXPECT_EQ(profondeur, 2);
  EXPECT_TRUE(reussiInterieur);
  EXPECT_EQ(interieur, "ixyz");
  EXPECT_EQ(NombreSaisiesEnCours(), 0);
  EXPECT_EQ(CrochetSaisie(), nullptr);
}

// A cell edit ended from outside (a press on the list validates it), then a control edit refused
// while a cell edit runs.
TEST(ListeSaisies, FinDepuisLExterieur) {
  TKrVStringList liste;
  liste.Liste.AjouterColonne(QStringLiteral("A"), 80);
  liste.Liste.AjouterColonne(QStringLiteral("B"), 80);
  liste.SetNbLignes(3);
  liste.resize(300, 150);
  liste.show();
  liste.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&liste));
  bool controle = true;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    EXPECT_EQ(e->geometry(), liste.Liste.CellRect(1, 2));
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClicks(e, "2");
    struct Facade : QWidget, IControleFacadeEdition {
      bool GetRectEdition(int, QRect& r) override {
        r = QRect(0, 0, 50, 20);
        return true;
      }
    } facade;
    uint8_t t = 0;
    QString s;
    controle = EditerTexteControleEdition(&facade, 0, false, false, {}, t, s);
    if (!EtatFinSaisie()) QTest::mouseClick(liste.viewport(), Qt::LeftButton, {}, liste.Liste.CellRect(1, 1).center());
  });
  QString texte = QStringLiteral("1");
  uint8_t touche = 0;
  EXPECT_TRUE(EditerCelluleTexte(&liste, 1, 2, 0, false, false, {}, touche, texte));
  EXPECT_EQ(texte, "12");
  EXPECT_FALSE(controle);
}

// In a box with a Cancel button, Escape in a cell's editor ends the edit and nothing else; Escape
// on the list, which has no use for it outside a creation, cancels the box.
TEST(ListeSaisies, EchapDansLEditeurNAnnulePasLaBoite) {
  QDialog boite;
  boite.resize(320, 200);
  auto* liste = new TKrVStringList(&boite);
  liste->Liste.AjouterColonne(QStringLiteral("A"), 80);
  liste->Liste.AjouterColonne(QStringLiteral("B"), 80);
  liste->SetNbLignes(3);
  liste->setGeometry(0, 0, 300, 150);
  auto* annuler = new TVmbsSkinButton(&boite);
  annuler->move(200, 160);
  annuler->SetCancel(true);
  annuler->SetModalResult(2);
  QSignalSpy clics(annuler, &QPushButton::clicked);
  // Never left waiting: whatever happens, the edit and the box end after a while.
  QTimer garde;
  QObject::connect(&garde, &QTimer::timeout, &boite, [&boite] {
    TerminerSaisieEnCours(true);
    boite.done(99);
  });
  garde.start(5000);
  bool reussi = true;
  int clicsPendant = -1;
  bool visiblePendant = false;
  QString texte = QStringLiteral("x");
  QTimer::singleShot(0, &boite, [&] {
    QApplication::setActiveWindow(&boite);
    FenetreSaisie::Ensuite([](QWidget* e) {
      QTest::keyClicks(e, "ab");
      QTest::keyClick(e, Qt::Key_Escape);
    });
    uint8_t touche = 0;
    reussi = EditerCelluleTexte(liste, 1, 1, 0, false, false, {}, touche, texte);
    clicsPendant = static_cast<int>(clics.count());
    visiblePendant = boite.isVisible();
    liste->setFocus();
    QTest::keyClick(liste, Qt::Key_Escape);
  });
  EXPECT_EQ(boite.exec(), 2);
  EXPECT_FALSE(reussi);
  EXPECT_EQ(texte, QStringLiteral("x"));
  EXPECT_EQ(clicsPendant, 0);
  EXPECT_TRUE(visiblePendant);
  EXPECT_EQ(clics.count(), 1);
}

TEST(ListeSaisies, PortDepuisUnNomCommenceA49500) {
  auto messages = TRef<SaisiesMessagesEnregistres>(Creer<SaisiesMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  FenetreSaisie f;
  QString vu;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    vu = static_cast<QLineEdit*>(e)->text();
    QTest::keyClick(e, Qt::Key_Return);
  });
  QString port = QStringLiteral("http");
  uint8_t touche = 0;
  EXPECT_TRUE(EditerPort(f.Hote, QRect(10, 10, 80, 20), port, 1, false, touche));
  EXPECT_EQ(vu, "49500");
  EXPECT_EQ(port, "49500");
  EXPECT_TRUE(messages->Messages.isEmpty());
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// The skinned panel edit hosts the editors itself: they open over its client area 2 pixels in at the
// left and right, 1 at the top and bottom, and give back what was typed.
TEST(ListeSaisies, PanelEditHebergeLesEditeurs) {
  QWidget fenetre;
  fenetre.resize(300, 100);
  auto* panel = new TVmbsSkinPanelEdit(&fenetre);
  panel->setGeometry(10, 10, 120, 22);
  fenetre.show();
  fenetre.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
  const QRect attendu(2, 1, 116, 20);
  QRect vu;
  QWidget* parent = nullptr;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    vu = e->geometry();
    parent = e->parentWidget();
    QTest::keyClicks(e, "abc");
    QTest::keyClick(e, Qt::Key_Return);
  });
  QString texte;
  uint8_t touche = 0;
  EXPECT_TRUE(EditerTexteControleEdition(panel, 0, false, false, {}, touche, texte));
  EXPECT_EQ(texte, "abc");
  EXPECT_EQ(vu, attendu);
  EXPECT_EQ(parent, panel);

  vu = {};
  FenetreSaisie::Ensuite([&](QWidget* e) {
    vu = e->geometry();
    static_cast<QLineEdit*>(e)->selectAll();
    QTest::keyClicks(e, "42");
    QTest::keyClick(e, Qt::Key_Return);
  });
  TParametresSaisieEntier p;
  p.Minimum = 1;
  p.Maximum = 100;
  int32_t valeur = 7;
  EXPECT_TRUE(EditerEntierControleEdition(panel, p, touche, valeur));
  EXPECT_EQ(valeur, 42);
  EXPECT_EQ(vu, attendu);
}

}  // namespace

// What a masked edit shows for each character: "*" in the list's password editor, a round mark in
// the pack's password edit (the dialogs and screens), whatever the font holds.
TEST(ListeSaisies, CaracteresMasques) {
  FenetreSaisie f;
  TKrVStringList* liste = f.Liste();
  QString montre;
  FenetreSaisie::Ensuite([&](QWidget* e) {
    QTest::keyClicks(e, "ab1");
    if (auto* edit = qobject_cast<QLineEdit*>(e)) montre = edit->displayText();
    QTest::keyClick(e, Qt::Key_Return);
  });
  QString texte;
  uint8_t touche = 0;
  EXPECT_TRUE(EditerCelluleMotDePasse(liste, 0, 1, 0, false, {}, touche, texte));
  EXPECT_EQ(texte, QStringLiteral("ab1"));
  EXPECT_EQ(montre, QStringLiteral("***"));

  TVmbsSkinPasswordEdit pack(&f.Fenetre);
  for (const char* famille : {"Arial", "DejaVu Sans Mono"}) {
    pack.setFont(QFont(QString::fromLatin1(famille), 8));
    pack.setText(QStringLiteral("ab1"));
    EXPECT_EQ(pack.displayText(), QString(3, QChar(0x25CF))) << famille;
  }
}

// A click on the box's OK button while a cell's edit runs ends the edit (validated) before the
// box closes: the operator who went to another program for a moment and comes back by clicking OK
// keeps what he typed. In a window not active yet, that first press only ends the edit (nothing
// else can tell the edit to end there); the next click closes the box.
TEST(ListeSaisies, ClicSurOKDansUneFenetreInactiveValideLaSaisie) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    QDialog boite;
    boite.resize(320, 200);
    auto* liste = new TKrVStringList(&boite);
    liste->Liste.AjouterColonne(QStringLiteral("A"), 80);
    liste->SetNbLignes(3);
    liste->setGeometry(0, 0, 300, 150);
    auto* ok = new TVmbsSkinButton(&boite);
    ok->move(200, 160);
    ok->SetModalResult(1);
    QTimer garde;
    QObject::connect(&garde, &QTimer::timeout, &boite, [&boite] {
      TerminerSaisieEnCours(true);
      boite.done(99);
    });
    garde.start(5000);
    bool reussi = false;
    int saisiesAuClic = -1;
    QObject::connect(ok, &QPushButton::clicked, [&] { saisiesAuClic = NombreSaisiesEnCours(); });
    QString texte;
    QTimer::singleShot(0, &boite, [&] {
      QApplication::setActiveWindow(&boite);
      FenetreSaisie::Ensuite([&](QWidget* e) {
        QTest::keyClicks(e, "ab");
        // Another program takes the activation (the editor loses the focus as Qt says then).
        if (!active) QApplication::setActiveWindow(nullptr);
        // The press, then the release once the program's loops have run (as a hand's click).
        QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(5, 5));
        QTimer::singleShot(0, &boite, [&] { QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(5, 5)); });
      });
      uint8_t touche = 0;
      reussi = EditerCelluleTexte(liste, 0, 1, 0, false, false, {}, touche, texte);
      // After the release: a box still open had its first press taken by the edit's end.
      QTimer::singleShot(0, &boite, [&] {
        if (!boite.isVisible()) return;
        EXPECT_FALSE(active);
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(5, 5));
      });
    });
    EXPECT_EQ(boite.exec(), 1);
    EXPECT_EQ(saisiesAuClic, 0);
    EXPECT_TRUE(reussi);
    EXPECT_EQ(texte, QStringLiteral("ab"));
  }
}
