#include "aide_captures.h"
#include "autorisation_utilisateur_actif.h"
#include "controller/ecrans/tests/aide_messages_ecrans.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "utilisateur_connecte.h"
#include "controles_pack.h"
#include "ecran_mot_de_passe.h"
#include "gestion_skin.h"
#include "longueur_saisie.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct TUtilisateurMdpEssai {
  QString Login;
  QString MotDePasse;
  bool Modifiable = true;
};

class TSourceMdpEssai : public ISourceMotDePasse {
 public:
  std::map<uint32_t, TUtilisateurMdpEssai> Utilisateurs;
  bool Refuser = false;
  int Ecritures = 0;
  uint32_t RechercherParLogin(const QString& ALogin) override {
    for (const auto& [n, u] : Utilisateurs)
      if (u.Login == ALogin.trimmed().toUpper()) return n;
    return 0;
  }
  QString LoginClair(uint32_t ANumero) override { return Utilisateurs[ANumero].Login; }
  bool MotDePasseEgal(uint32_t ANumero, const QString& AMotDePasse) override {
    return Utilisateurs[ANumero].MotDePasse.compare(AMotDePasse, Qt::CaseInsensitive) == 0;
  }
  bool MDPModifiable(uint32_t ANumero) override { return Utilisateurs[ANumero].Modifiable; }
  TypeResultatTraitement ModifierMotDePasse(uint32_t ANumero, const QString& AMotDePasse) override {
    ++Ecritures;
    if (Refuser) return {false, QStringLiteral("Autorisation de modification du mot de passe refusée")};
    Utilisateurs[ANumero].MotDePasse = AMotDePasse;
    return {true, QString()};
  }
};

struct TMotDePasseTest : ::testing::Test {
  TSourceMdpEssai Source;
  TEcranMotDePasse* Ecran = nullptr;
  QStringList Messages;
  void SetUp() override {
    TEcranMotDePasse::OublierEchecs();
    Source.Utilisateurs[1] = {QStringLiteral("SPR"), QStringLiteral("SECRET"), true};
    Source.Utilisateurs[2] = {QStringLiteral("BLOQUE"), QStringLiteral("X"), false};
  }
  void Ouvrir() {
    Ecran = static_cast<TEcranMotDePasse*>(ClasseFiche<TEcranMotDePasse>()(nullptr));
    Ecran->SetSource(&Source);
    Ecran->OnMessage = [this](const QString& m) { Messages << m; };
    Ecran->DelaiApresEchec = [](int) { return 0; };
    Ecran->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete Ecran;
    TEcranMotDePasse::OublierEchecs();
  }
  void Taper(QWidget* AChamp, const QString& ATexte) {
    AChamp->setFocus();
    QTest::keyClicks(AChamp, ATexte);
  }
  void Entree(QWidget* AChamp) { QTest::keyClick(AChamp, Qt::Key_Return); }
  void Attendre() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

TEST_F(TMotDePasseTest, RienNSOuvreAvantEntreePuisChangement) {
  Ouvrir();
  EXPECT_EQ(Ecran->PUserName->text(), QStringLiteral("SPR"));
  EXPECT_FALSE(Ecran->PUserName->isEnabled());
  EXPECT_TRUE(Ecran->POldPassword->hasFocus());
  Taper(Ecran->POldPassword, QStringLiteral("secret"));  // typed in capitals, compared without case
  EXPECT_EQ(Ecran->POldPassword->text(), QStringLiteral("SECRET"));
  EXPECT_FALSE(Ecran->PNewPassword->isEnabled());
  EXPECT_EQ(Ecran->Etat(), 1);
  Entree(Ecran->POldPassword);
  EXPECT_EQ(Ecran->Etat(), 2);
  EXPECT_TRUE(Ecran->PNewPassword->isEnabled());
  EXPECT_FALSE(Ecran->grab().toImage().isNull());
  EnregistrerCaptureOutils(Ecran, QStringLiteral("mot_de_passe"));
  Taper(Ecran->PNewPassword, QStringLiteral("neuf"));
  Entree(Ecran->PNewPassword);
  EXPECT_TRUE(Ecran->PConfirmation->hasFocus());
  Taper(Ecran->PConfirmation, QStringLiteral("neu"));
  EXPECT_FALSE(Ecran->BValider->isEnabled());
  Entree(Ecran->PConfirmation);
  EXPECT_EQ(Messages.value(0), QStringLiteral("La confirmation ne correspond pas au nouveau mot de passe !"));
  Taper(Ecran->PConfirmation, QStringLiteral("f"));
  EXPECT_TRUE(Ecran->BValider->isEnabled());
  // Changing the current password closes the new fields and empties them.
  Taper(Ecran->POldPassword, QStringLiteral("x"));
  EXPECT_EQ(Ecran->Etat(), 1);
  EXPECT_TRUE(Ecran->PNewPassword->text().isEmpty());
  EXPECT_TRUE(Ecran->PConfirmation->text().isEmpty());
  EXPECT_FALSE(Ecran->BValider->isEnabled());
  // Back to the right one, then through to the end.
  QTest::keyClick(Ecran->POldPassword, Qt::Key_Backspace);
  Entree(Ecran->POldPassword);
  Taper(Ecran->PNewPassword, QStringLiteral("neuf"));
  Taper(Ecran->PConfirmation, QStringLiteral("neuf"));
  Entree(Ecran->PConfirmation);
  EXPECT_EQ(Ecran->result(), int(QDialog::Accepted));
  EXPECT_EQ(Source.Utilisateurs[1].MotDePasse, QStringLiteral("NEUF"));
}

// Leaving the current password by Tab or by the mouse checks it as Enter does, with real changes of
// focus on the shown window.
TEST_F(TMotDePasseTest, QuitterLeChampVerifieLeMotDePasse) {
  const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
  // Tab after the right password: the new password opens and takes the focus.
  Ouvrir();
  ASSERT_TRUE(Ecran->POldPassword->hasFocus());
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("secret"));
  tab();
  Attendre();
  EXPECT_EQ(Ecran->Etat(), 2);
  EXPECT_TRUE(Ecran->PNewPassword->isEnabled());
  EXPECT_TRUE(Ecran->PNewPassword->hasFocus()) << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "");
  EXPECT_TRUE(Messages.isEmpty());
  EnregistrerCaptureOutils(Ecran, QStringLiteral("mot_de_passe_apres_tab"));
  // Tab again goes on as usual, to the confirmation; no second check.
  QTest::keyClicks(Ecran->PNewPassword, QStringLiteral("neuf"));
  tab();
  EXPECT_TRUE(Ecran->PConfirmation->hasFocus());
  delete Ecran;
  Ecran = nullptr;

  // Tab after a wrong password: the message, a try fewer, nothing opens.
  Ouvrir();
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("faux"));
  tab();
  Attendre();
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Mot de passe actuel incorrect !")});
  EXPECT_EQ(Ecran->EssaisRestants(), 2);
  EXPECT_FALSE(Ecran->PNewPassword->isEnabled());
  // After the pause the focus is back in the current password; a click on the (closed) new
  // password after the right one checks it and opens it.
  EXPECT_TRUE(Ecran->POldPassword->hasFocus());
  Ecran->POldPassword->selectAll();
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("secret"));
  QTest::mouseClick(Ecran->PNewPassword, Qt::LeftButton, {}, QPoint(20, 10));
  Attendre();
  EXPECT_EQ(Ecran->Etat(), 2);
  EXPECT_TRUE(Ecran->PNewPassword->hasFocus());
  EXPECT_EQ(Messages.size(), 1);
  delete Ecran;
  Ecran = nullptr;

  // A click on the confirmation after a wrong password says so.
  Ouvrir();
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("faux"));
  QTest::mouseClick(Ecran->PConfirmation, Qt::LeftButton, {}, QPoint(20, 10));
  Attendre();
  EXPECT_EQ(Messages.size(), 2);
  EXPECT_EQ(Messages.value(1), QStringLiteral("Mot de passe actuel incorrect !"));
  EXPECT_FALSE(Ecran->PConfirmation->isEnabled());
  delete Ecran;
  Ecran = nullptr;

  // Leaving for "Annuler" checks nothing: the window closes without a failure counted.
  Ouvrir();
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("faux"));
  QTest::mouseClick(Ecran->BAnnuler, Qt::LeftButton);
  Attendre();
  EXPECT_EQ(Messages.size(), 2);
  EXPECT_EQ(Ecran->result(), int(QDialog::Rejected));
  EXPECT_EQ(Ecran->EssaisRestants(), 3);
  delete Ecran;
  Ecran = nullptr;

  // Without the supervisor the user code is typed first; going back to it from the current
  // password (to correct it) checks nothing.
  Source.Utilisateurs.erase(1);
  Source.Utilisateurs[3] = {QStringLiteral("ADMIN"), QStringLiteral("CLE"), true};
  Ouvrir();
  Taper(Ecran->PUserName, QStringLiteral("admin"));
  QTest::keyClick(Ecran->PUserName, Qt::Key_Return);
  ASSERT_TRUE(Ecran->POldPassword->hasFocus());
  QTest::keyClicks(Ecran->POldPassword, QStringLiteral("faux"));
  QTest::mouseClick(Ecran->PUserName, Qt::LeftButton);
  Attendre();
  EXPECT_TRUE(Ecran->PUserName->hasFocus());
  EXPECT_EQ(Messages.size(), 2);
  EXPECT_EQ(Ecran->EssaisRestants(), 3);
}

TEST_F(TMotDePasseTest, TroisEchecsFerment) {
  Ouvrir();
  for (int i = 0; i < 3; ++i) {
    Taper(Ecran->POldPassword, QStringLiteral("faux"));
    Entree(Ecran->POldPassword);
    if (i < 2) {
      EXPECT_TRUE(Ecran->EnPause());
      EXPECT_FALSE(Ecran->POldPassword->isEnabled());
      // A key during the pause checks nothing.
      Entree(Ecran->POldPassword);
      Attendre();
      EXPECT_TRUE(Ecran->POldPassword->isEnabled());
      Ecran->POldPassword->clear();
    }
  }
  EXPECT_EQ(Messages.count(QStringLiteral("Mot de passe actuel incorrect !")), 3);
  EXPECT_FALSE(Ecran->isVisible());
  EXPECT_EQ(Ecran->result(), int(QDialog::Rejected));
  EXPECT_EQ(Source.Utilisateurs[1].MotDePasse, QStringLiteral("SECRET"));
  EXPECT_EQ(Source.Ecritures, 0);
}

TEST_F(TMotDePasseTest, RouvrirNeRepartPasDeZero) {
  // The rank of each failure goes on from one window to the next.
  std::vector<int> rangs;
  const auto echouer = [&] {
    Ecran->DelaiApresEchec = [&rangs](int ARang) {
      rangs.push_back(ARang);
      return 0;
    };
    Taper(Ecran->POldPassword, QStringLiteral("faux"));
    Entree(Ecran->POldPassword);
    Attendre();
  };
  Ouvrir();
  echouer();
  delete Ecran;
  Ouvrir();
  echouer();
  ASSERT_EQ(rangs.size(), 2u);
  EXPECT_EQ(rangs[1], rangs[0] + 1);
  // A pause still running holds in a new window: the right password is not even checked.
  Ecran->DelaiApresEchec = [](int) { return 600000; };
  Taper(Ecran->POldPassword, QStringLiteral("faux"));
  Entree(Ecran->POldPassword);
  EXPECT_TRUE(Ecran->EnPause());
  delete Ecran;
  Ouvrir();
  EXPECT_TRUE(Ecran->EnPause());
  EXPECT_FALSE(Ecran->POldPassword->isEnabled());
  Ecran->POldPassword->setText(QStringLiteral("SECRET"));
  Entree(Ecran->POldPassword);
  EXPECT_EQ(Ecran->Etat(), 1);
  EXPECT_EQ(Source.Ecritures, 0);
}

TEST_F(TMotDePasseTest, NouveauVideRefuseEtServiceEnEchec) {
  Ouvrir();
  Taper(Ecran->POldPassword, QStringLiteral("SECRET"));
  Entree(Ecran->POldPassword);
  Entree(Ecran->PConfirmation);
  EXPECT_EQ(Messages.value(0), QStringLiteral("Le nouveau mot de passe ne peut pas être vide !"));
  EXPECT_FALSE(Ecran->BValider->isEnabled());
  Source.Refuser = true;
  Taper(Ecran->PNewPassword, QStringLiteral("A"));
  Taper(Ecran->PConfirmation, QStringLiteral("A"));
  QTest::mouseClick(Ecran->BValider, Qt::LeftButton);
  EXPECT_TRUE(Ecran->isVisible());  // a refusal leaves the window open, and says what refused it
  EXPECT_EQ(Source.Ecritures, 1);
  EXPECT_EQ(Messages.value(1), QStringLiteral("Autorisation de modification du mot de passe refusée"));
}

// Through the message service: plain information boxes whose text is the message (the window is
// not handed over to be shown in their place).
TEST_F(TMotDePasseTest, MessagesDansUneBoiteSimple) {
  Ouvrir();
  Ecran->OnMessage = nullptr;
  TMessagesEnregistres boites;
  Taper(Ecran->POldPassword, QStringLiteral("faux"));
  Entree(Ecran->POldPassword);
  ASSERT_EQ(boites.Demandes.size(), 1u);
  EXPECT_EQ(boites.Demandes[0].Type, GMS_Information);
  EXPECT_EQ(boites.Demandes[0].Texte.toStdString(), "Mot de passe actuel incorrect !");
  EXPECT_FALSE(boites.Demandes[0].AvecControle);
}

// Over a real base, the connected user being somebody else than the supervisor: he knows the
// supervisor's password, but the base refuses him the change, and the window says so.
class MotDePasseSurBase : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    TEcranMotDePasse::OublierEchecs();
    FConnecte = TRef<IOperationsUtilisateurConnecte>(Creer<TGestionUtilisateurConnecte>(FGestion.get()));
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID, TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(FConnecte.get())));
    TXiUtilisateur* t = B->GetTableUtilisateur();
    TypeUtilisateur spr;
    ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
    spr.MotDePasse.SetValeur(u"MAITRE");
    spr.MDPModifiable = true;
    ASSERT_TRUE(t->ModifierArticle(t->NumeroSuperUtilisateur(), &spr));
    Dupont = CreerUtilisateurTable(QStringLiteral("DUPONT"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Dupont"); });
  }
  void TearDown() override {
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    FConnecte = nullptr;
    TEcranMotDePasse::OublierEchecs();
    EnvironnementBaseControleur::TearDown();
  }
  TRef<IOperationsUtilisateurConnecte> FConnecte;
  uint32_t Dupont = 0;
};

TEST_F(MotDePasseSurBase, RefusDeLaBaseDit) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  FConnecte->Connecter(AutoriseModif, 0, t->IdentParNumero(Dupont), 0);
  const std::unique_ptr<ISourceMotDePasse> source = CreerSourceMotDePasse(t);
  std::unique_ptr<TEcranMotDePasse> ecran(static_cast<TEcranMotDePasse*>(ClasseFiche<TEcranMotDePasse>()(nullptr)));
  ecran->SetSource(source.get());
  ecran->DelaiApresEchec = [](int) { return 0; };
  ecran->show();
  QApplication::processEvents();
  TMessagesEnregistres boites;
  QTest::keyClicks(ecran->POldPassword, QStringLiteral("maitre"));
  QTest::keyClick(ecran->POldPassword, Qt::Key_Return);
  ASSERT_EQ(ecran->Etat(), 2);
  QTest::keyClicks(ecran->PNewPassword, QStringLiteral("neuf"));
  QTest::keyClicks(ecran->PConfirmation, QStringLiteral("neuf"));
  QTest::mouseClick(ecran->BValider, Qt::LeftButton);
  EXPECT_TRUE(ecran->isVisible());
  ASSERT_EQ(boites.Demandes.size(), 1u);
  EXPECT_EQ(boites.Demandes[0].Texte.toStdString(), TexteModificationMotDePasseRefusee.toStdString());
  EXPECT_FALSE(boites.Demandes[0].AvecControle);
  TypeUtilisateur spr;
  ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
  EXPECT_EQ(spr.MotDePasse.GetValeur(), QStringLiteral("MAITRE"));
}

// A password holds at most TypeMotDePasseCrypte::Capacite characters: the fields take no more, so
// that what the supervisor typed twice is what the base keeps and what unlocks afterwards (a longer
// text used to be cut silently when stored, and the password typed was not the one kept).
TEST_F(MotDePasseSurBase, LeMotDePasseGardeEstCeluiSaisi) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  FConnecte->Connecter(AutoriseModif, 0, t->IdentParNumero(t->NumeroSuperUtilisateur()), 0);
  const std::unique_ptr<ISourceMotDePasse> source = CreerSourceMotDePasse(t);
  std::unique_ptr<TEcranMotDePasse> ecran(static_cast<TEcranMotDePasse*>(ClasseFiche<TEcranMotDePasse>()(nullptr)));
  ecran->SetSource(source.get());
  ecran->DelaiApresEchec = [](int) { return 0; };
  ecran->show();
  QApplication::processEvents();
  TMessagesEnregistres boites;
  QTest::keyClicks(ecran->POldPassword, QStringLiteral("maitre"));
  QTest::keyClick(ecran->POldPassword, Qt::Key_Tab);
  ASSERT_EQ(ecran->Etat(), 2);
  QTest::keyClicks(ecran->PNewPassword, QStringLiteral("superviseur2026"));
  QTest::keyClick(ecran->PNewPassword, Qt::Key_Tab);
  QTest::keyClicks(ecran->PConfirmation, QStringLiteral("superviseur2026"));
  const QString saisi = ecran->PNewPassword->text();
  // The typing stopped at the limit and said so (never a silent cut).
  EXPECT_EQ(saisi, QStringLiteral("SUPERVISEUR2"));
  EXPECT_GT(NombreRefusLongueur(ecran->PNewPassword), 0);
  EXPECT_GT(NombreRefusLongueur(ecran->PConfirmation), 0);
  EXPECT_EQ(ecran->PConfirmation->text(), saisi);
  QTest::keyClick(ecran->PConfirmation, Qt::Key_Return);
  EXPECT_EQ(ecran->result(), int(QDialog::Accepted));
  EXPECT_TRUE(boites.Demandes.empty());
  TypeUtilisateur spr;
  ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
  EXPECT_EQ(spr.MotDePasse.GetValeur().toStdString(), saisi.toStdString());
  // The old password field is bounded alike: a current password can never be longer.
  EXPECT_EQ(LongueurMaxSaisie(ecran->POldPassword), int(TypeMotDePasseCrypte::Capacite));
}

TEST_F(TMotDePasseTest, UtilisateurNonModifiable) {
  Source.Utilisateurs.erase(1);
  Ouvrir();
  EXPECT_TRUE(Ecran->PUserName->isEnabled());
  EXPECT_TRUE(Ecran->PUserName->hasFocus());
  Taper(Ecran->PUserName, QStringLiteral("BLOQUE"));
  // The next key finds the locked user standing in the field: the window closes.
  QTest::keyClick(Ecran->PUserName, Qt::Key_Return);
  EXPECT_EQ(Messages.value(0), QStringLiteral("Le mot de passe de cet utilisateur n'est pas modifiable !"));
  EXPECT_FALSE(Ecran->isVisible());
}

}  // namespace
