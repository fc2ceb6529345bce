// The support question form: filled from the object, the telephone kept without blanks, the
// required fields checked with the focus on the first empty one, no capture and no file offered;
// and the command end to end against a real SMTP server (aiosmtpd) on loopback.

#include "../../tests/controleur_essai.h"
#include "../../tests/serveur_smtp_essai.h"
#include "aide_fenetres.h"
#include "application_graphique.h"
#include "boite_dialogue.h"
#include "dictionnaire_extensions.h"
#include "fiche_courrier_assistance.h"
#include "information_application.h"
#include "pile_gestion_message_simple.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FicheCourrierAssistance : public ::testing::Test {
 protected:
  // Before each test, the test controller is declared with version 10.0.5.3. Afterwards the
  // application-information extension is removed from the process-wide extension dictionary, so no
  // test inherits one left registered by the test before it.
  void SetUp() override { DeclarerControleurEssai(TypeVersion{10, 0, 5, 3}); }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID); }
};

TEST_F(FicheCourrierAssistance, ChampsTelephoneEtVerifications) {
  TCourrierAssistanceOb courrier;
  // Init comes before the fields are set, so what Lier shows below is exactly these values.
  courrier.Init();
  courrier.NomExpediteur = QStringLiteral("M. Martin");
  courrier.SetTelephone(QStringLiteral("01 23 45 67 89"));
  courrier.TelephoneDirect = false;
  // The form is made through the class factory with no parent, so nothing else deletes it and the
  // unique_ptr owns it; the static_cast relies on the factory of this class answering this class.
  std::unique_ptr<TFicheEnvoiCourrierAssistance> f(
      static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
  QStringList messages;
  // Replacing OnMessage collects each message as "title|text" instead of showing a box, which lets
  // the loop below compare them; the third argument is ignored.
  f->OnMessage = [&](const QString& ATitre, const QString& ATexte, bool) {
    messages << ATitre + QStringLiteral("|") + ATexte;
  };
  f->Lier(&courrier);
  EXPECT_EQ(f->EditEmailDest->text(), QStringLiteral("support@velmora.fr"));
  EXPECT_EQ(f->EditNomExpediteur->text(), QStringLiteral("M. Martin"));
  // The field shows the number grouped in pairs with blanks, so only the digits are compared.
  EXPECT_EQ(QString(f->EditTelephone->text()).remove(u' '), QStringLiteral("0123456789"));
  EXPECT_TRUE(f->RBStandard->Checked());
  // isVisibleTo is relative to the form, so it works before the form is shown: without being
  // asked, this form hides its file and capture panels, and with no capture the capture box is
  // disabled.
  EXPECT_FALSE(f->PanelFichier->isVisibleTo(f.get()));
  EXPECT_FALSE(f->PanelCapture->isVisibleTo(f.get()));
  EXPECT_FALSE(f->CBAvecCaptureEcran->isEnabled());
  EXPECT_FALSE(courrier.InclureCaptureEcran);

  // Typed as pairs with blanks: kept as the digits; each change reaches the object at once.
  f->EditTelephone->setFocus();
  f->EditTelephone->setText(QStringLiteral("04 78 12 34 56"));
  // setText alone does not emit textEdited, so the signal a keystroke would give is emitted by
  // hand, then Enter.
  emit f->EditTelephone->textEdited(f->EditTelephone->text());
  emit f->EditTelephone->returnPressed();
  EXPECT_EQ(courrier.Telephone(), QStringLiteral("0478123456"));
  // The contact, unlike the telephone, reaches the object from setText alone, with no textEdited
  // signal.
  f->EditContact->setText(QStringLiteral("Mme Durand"));
  EXPECT_EQ(courrier.NomContact, QStringLiteral("Mme Durand"));
  f->RBDirect->SetChecked(true);
  EXPECT_TRUE(courrier.TelephoneDirect);

  // The required fields in their order, the focus on the first empty one.
  const struct {
    const char* Vide;
    QWidget* Focus;
  } cas[] = {{"telephone", f->EditTelephone},
             {"description", f->MemoDescription},
             {"expediteur", f->EditNomExpediteur},
             {"destinataire", f->EditEmailDest}};
  f->show();
  // The form must be shown and active for focusWidget to report where the failed validation put
  // the focus.
  QApplication::setActiveWindow(f.get());
  for (const auto& c : cas) {
    messages.clear();
    // All four fields are refilled on every pass, since the pass before left one of them empty;
    // only then is this case's field cleared.
    f->MemoDescription->setPlainText(QStringLiteral("Ligne 1\nLigne 2"));
    f->EditNomExpediteur->setText(QStringLiteral("M. Martin"));
    f->EditEmailDest->setText(QStringLiteral("support@velmora.fr"));
    f->EditTelephone->setText(QStringLiteral("0478123456"));
    const QString vide = QString::fromLatin1(c.Vide);
    if (vide == u"telephone") f->EditTelephone->clear();
    if (vide == u"description") f->MemoDescription->clear();
    if (vide == u"expediteur") f->EditNomExpediteur->clear();
    if (vide == u"destinataire") f->EditEmailDest->clear();
    // An empty required field gives exactly one message and moves the focus to that field; the
    // result stays 0 because the dialog is not accepted.
    f->BtnValider->Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Envoi impossible !|Un des champs obligatoires n'est pas rempli.")})
        << c.Vide;
    EXPECT_EQ(f->focusWidget(), c.Focus) << c.Vide;
    EXPECT_EQ(f->result(), 0) << c.Vide;
  }
  messages.clear();
  // The last case left the destination empty; once it is refilled, validation passes with no
  // message, closes with mrOk, and the description is stored one line per list item.
  f->EditEmailDest->setText(QStringLiteral("support@velmora.fr"));
  f->BtnValider->Click();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(f->result(), int(mrOk));
  EXPECT_EQ(courrier.Description, (QStringList{"Ligne 1", "Ligne 2"}));

  // The skin is applied only after the checks, and the picture is saved for people to look at.
  TSkinFenetresEssai skin;
  skin.Appliquer(f.get());
  f->show();
  QCoreApplication::processEvents();
  CapturerFenetreEssai(f.get(), QStringLiteral("courrier_assistance"));
}

// Ten digits typed into the empty field give the whole number, however the field was entered: a
// click anywhere in it put the caret where the mask had room for one pair only, and the number
// came out as "01".
TEST_F(FicheCourrierAssistance, DixChiffresTapesDonnentLeNumeroEntier) {
  enum TypeEntree { Tabulation, ClicDebut, ClicMilieu, ClicFin };
  const struct {
    const char* Nom;
    TypeEntree Entree;
    const char* Tape;
  } cas[] = {{"tabulation", Tabulation, "0123456789"},  {"clic au début", ClicDebut, "0123456789"},
             {"clic au milieu", ClicMilieu, "0123456789"}, {"clic à la fin", ClicFin, "0123456789"},
             {"paires séparées", ClicMilieu, "01 23 45 67 89"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    TCourrierAssistanceOb courrier;
    courrier.Init();
    std::unique_ptr<TFicheEnvoiCourrierAssistance> f(
        static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
    f->Lier(&courrier);
    f->show();
    QApplication::setActiveWindow(f.get());
    TVmbsSkinEdit* e = f->EditTelephone;
    // Clicks land at mid-height on the text line: near the left edge (x 2), at the middle, and
    // three pixels short of the right edge.
    const int y = e->height() / 2;
    switch (c.Entree) {
      case Tabulation: e->setFocus(Qt::TabFocusReason); break;
      case ClicDebut: QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(2, y)); break;
      case ClicMilieu: QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() / 2, y)); break;
      case ClicFin: QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 3, y)); break;
    }
    // keyClicks sends one key at a time, so the object already holds the whole number before Enter
    // is pressed; Enter must leave it unchanged.
    QTest::keyClicks(e, QString::fromUtf8(c.Tape));
    EXPECT_EQ(courrier.Telephone(), QStringLiteral("0123456789"));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(courrier.Telephone(), QStringLiteral("0123456789"));
    // The display shows five pairs and three trailing blanks of mask room, while the mail form of
    // "0123456789" is "01 23 45 67 89 ", with one trailing blank.
    EXPECT_EQ(e->displayText(), QStringLiteral("01 23 45 67 89   "));
    EXPECT_EQ(courrier.FormatageTelephonePourCourrier(), QStringLiteral("01 23 45 67 89 "));
  }
  // A click among digits already there leaves the caret where it was put, to correct one of them.
  TCourrierAssistanceOb courrier;
  courrier.Init();
  courrier.SetTelephone(QStringLiteral("0123456789"));
  std::unique_ptr<TFicheEnvoiCourrierAssistance> f(
      static_cast<TFicheEnvoiCourrierAssistance*>(ClasseFiche<TFicheEnvoiCourrierAssistance>()(nullptr)));
  f->Lier(&courrier);
  f->show();
  QApplication::setActiveWindow(f.get());
  TVmbsSkinEdit* e = f->EditTelephone;
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(2, e->height() / 2));
  // With ten digits already present, the first click puts the caret before the second digit. After
  // End, the same click must bring it back to that same place, rather than have the field move it.
  const int place = e->cursorPosition();
  EXPECT_LT(place, 2);
  QTest::keyClick(e, Qt::Key_End);
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(2, e->height() / 2));
  EXPECT_EQ(e->cursorPosition(), place);
}

TEST_F(FicheCourrierAssistance, QuestionEnvoyeeDeBoutEnBout) {
  // The environment variable points the user registry at a temporary folder, so the SMTP settings
  // written next stay out of the real one.
  QTemporaryDir registre;
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  EcrireParametresSmtpEssai(serveur.Port(), true);

  QStringList messages;
  // The action has to be queued before LancerCourrierAssistanceFenetres, because that call blocks
  // in the form's modal loop; the timer fires inside that loop and sends the filled form.
  AgirSurFenetreModale<TFicheEnvoiCourrierAssistance>([](TFicheEnvoiCourrierAssistance* f) {
    f->EditEmailDest->setText(QStringLiteral("support@exemple.fr"));
    f->EditNomExpediteur->setText(QStringLiteral("M. Martin"));
    f->EditTelephone->setText(QStringLiteral("0478123456"));
    f->RBDirect->SetChecked(true);
    f->MemoDescription->setPlainText(QStringLiteral("Le planning < 3 salles\nMerci"));
    f->BtnValider->Click();
  });
  EXPECT_TRUE(LancerCourrierAssistanceFenetres(
      [&](const QString&, const QString& ATexte, bool AErreur) { messages << (AErreur ? "E:" : "I:") + ATexte; }));
  ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("I:")));
  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  EXPECT_EQ(courriers[0].A, QStringList{QStringLiteral("support@exemple.fr")});
  const QByteArray& o = courriers[0].Contenu;
  // The subject's non-ASCII word travels as a Q-encoded UTF-8 word, and the body is declared
  // us-ascii. The description is sent as HTML, "<" escaped and the line break as <br>. The
  // telephone is in its pair format, no capture is attached, and every byte is below 128.
  EXPECT_TRUE(o.contains("\r\nSubject: Orbalis =?utf-8?Q?Contr=C3=B4leur?= - SAV\r\n")) << o.left(600).toStdString();
  EXPECT_TRUE(o.contains("charset=\"us-ascii\"") || o.contains("charset=us-ascii"));
  EXPECT_TRUE(o.contains("Le planning &lt; 3 salles<br>"));
  EXPECT_TRUE(o.contains("04 78 12 34 56 "));
  EXPECT_TRUE(o.contains("Ligne directe :"));
  EXPECT_FALSE(o.contains("CaptureEcran"));
  for (const char b : o) EXPECT_LT(uint8_t(b), 128u);
}

// A mail the server refuses: the send's result comes through the message service in the box of an
// error, with the error sign beside its text; the question typed is then offered again, and
// declining it ends the command.
TEST_F(FicheCourrierAssistance, EnvoiRefuseMontreLErreurAvecSonSigne) {
  QTemporaryDir registre;
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  EcrireParametresSmtpEssai(serveur.Port(), true);
  // A skinned message stack is registered so that the send's result shows in real dialog boxes.
  // The TSansPile destructor unregisters it when the test's scope ends, even if an assertion
  // leaves early.
  const TRef<IPileGestionMessageSimple> pile(Creer<TPileGestionMessageSimple>(CreerGestionMessageSimpleSkin(true)));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile);
  struct TSansPile {
    ~TSansPile() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  } sansPile;

  // Each modal window as it comes: the form is filled and sent, every box is looked at and closed.
  QStringList vues;
  QString texteErreur;
  // The QPointer remembers the last window handled, so each modal window is acted on once however
  // many ticks see it; it turns null when that window is deleted.
  QPointer<QWidget> derniere;
  QTimer repondeur;
  QObject::connect(&repondeur, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    // Ticks that fall between windows, or while a window is not yet visible, do nothing.
    if (w == nullptr || !w->isVisible() || w == derniere) return;
    derniere = w;
    if (auto* f = dynamic_cast<TFicheEnvoiCourrierAssistance*>(w)) {
      vues << QStringLiteral("formulaire");
      f->EditEmailDest->setText(QStringLiteral("refuse@exemple.fr"));
      f->EditNomExpediteur->setText(QStringLiteral("M. Martin"));
      f->EditTelephone->setText(QStringLiteral("0478123456"));
      f->MemoDescription->setPlainText(QStringLiteral("Le planning ne s'ouvre plus"));
      f->BtnValider->Click();
      return;
    }
    auto* boite = dynamic_cast<TVmCustomBoiteDeDialogue*>(w);
    if (boite == nullptr) return;
    const auto* signe = boite->findChild<QLabel*>(QStringLiteral("IconeErreur"));
    // An error box is told from a plain box by its "IconeErreur" label carrying a pixmap; the
    // error text is read from its "TexteErreur" label.
    if (signe && !signe->pixmap().isNull()) {
      vues << QStringLiteral("erreur");
      if (const auto* t = boite->findChild<QLabel*>(QStringLiteral("TexteErreur"))) texteErreur = t->text();
    } else {
      vues << QStringLiteral("boîte");
    }
    // Escape closes each box. On the box that offers the question again, it declines, which ends
    // the command; that gives the expected sequence form, error, box.
    QApplication::setActiveWindow(boite);
    QTest::keyClick(boite, Qt::Key_Escape);
  });
  repondeur.start(10);
  // The refused send makes the command answer false, and the server keeps no mail.
  EXPECT_FALSE(LancerCourrierAssistanceFenetres());
  repondeur.stop();
  EXPECT_EQ(vues, (QStringList{QStringLiteral("formulaire"), QStringLiteral("erreur"), QStringLiteral("boîte")}));
  EXPECT_TRUE(texteErreur.contains(QStringLiteral("refuse@exemple.fr"))) << texteErreur.toStdString();
  EXPECT_TRUE(serveur.Courriers().isEmpty());
}

}  // namespace
