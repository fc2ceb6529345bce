// The connection dialog's rules over the controller's own user base (a scripted prompt in place of
// the dialog), then the skinned dialog itself, offscreen: the pause after a failure and the wiping of
// the typed password.

#include "connexion_dialogue.h"

#include "controles_pack.h"
#include "longueur_saisie.h"
#include "dictionnaire_extensions.h"
#include "droits_utilisateurs.h"
#include "module_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A prompt that answers from a script and records what it is told.
class TDemandeScriptee : public IDemandeConnexion {
 public:
  struct Reponse {
    QString Login, MotDePasse;
    bool Ok = true;
  };
  std::deque<Reponse> Script;
  QStringList Messages;
  QString LoginPropose;
  bool MotDePasseSeul = false;
  int Demandes = 0;
  bool MotDePasseEfface = true;

  void Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) override {
    LoginPropose = FLogin = ALogin;
    FMotDePasse = AMotDePasse;
    MotDePasseSeul = AMotDePasseSeul;
  }
  bool Demander() override {
    ++Demandes;
    if (Script.empty()) return false;
    const Reponse r = Script.front();
    Script.pop_front();
    if (!MotDePasseSeul) FLogin = r.Login;
    FMotDePasse = r.MotDePasse;
    return r.Ok;
  }
  QString Login() const override { return FLogin; }
  QString MotDePasse() const override { return FMotDePasse; }
  void EffacerMotDePasse() override { FMotDePasse.clear(); }
  void Signaler(const QString& AMessage) override {
    MotDePasseEfface = MotDePasseEfface && FMotDePasse.isEmpty();
    Messages << AMessage;
  }

 private:
  QString FLogin, FMotDePasse;
};

// The real login check, whose answer can be turned into a refusal of the user's profile.
class TServiceRefusant : public TGestionUtilisateurConnecte {
 public:
  using TGestionUtilisateurConnecte::TGestionUtilisateurConnecte;
  bool ControlerIdentification(const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                               uint32_t& ANumero, TypeResultatReponseLogin& AResultat) override {
    TGestionUtilisateurConnecte::ControlerIdentification(ALogin, AMotDePasse, ANumero, AResultat);
    AResultat = ConnexionRefusee;
    return false;
  }

 protected:
  ~TServiceRefusant() override = default;
};

// Records the messages instead of showing boxes.
class ConnexionMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  ConnexionMessagesEnregistres() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    Messages << AMessage;
    return mrOk;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~ConnexionMessagesEnregistres() override = default;
};

class ConnexionDialogue : public EnvironnementBaseControleur {
 public:
  static void SetUpTestSuite() {
    static bool inscrit = false;
    if (!inscrit) EnregistrerModuleUtilisateurs();
    inscrit = true;
  }
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    OublierDernierLogin();
    FService = TRef<IOperationsUtilisateurConnecte>(Creer<TGestionUtilisateurConnecte>(FGestion.get()));
    FProfil = CreerProfil(B, QStringLiteral("Planning"), QStringLiteral("49300"));
    FDupont = CreerUtilisateur(QStringLiteral("dupont"), QStringLiteral("secret"), false);
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("ADM1"), true);
    TXiGroupeUtilisateurs* groupes = B->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    groupes->RemplirParDefaut(&g);
    g.Nom = QStringLiteral("Lecteurs du planning");
    g.Autorisations = GA_Consult;
    g.Droits = DroitsEnTableau(DroitsParDefaut(GA_Consult));
    const uint32_t consultation = groupes->Creer(&g);
    Affecter(FDupont, consultation, FProfil);
    Affecter(FAdmin, groupes->NumeroGroupeAdministration(), FProfil);
    // The supervisor's password.
    TXiUtilisateur* t = B->GetTableUtilisateur();
    TypeUtilisateur spr;
    ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
    spr.MotDePasse.SetValeur(u"MAITRE");
    ASSERT_TRUE(t->ModifierArticle(t->NumeroSuperUtilisateur(), &spr));
    FContexte.Service = FService.get();
    FContexte.AutoLogin = false;
    FContexte.Attendre = [this](int AMs) { FAttentes.push_back(AMs); };
    Messages().clear();
  }
  void TearDown() override {
    FService = nullptr;
    OublierDernierLogin();
    EnvironnementBaseControleur::TearDown();
  }

  uint32_t CreerUtilisateur(const QString& ALogin, const QString& AMotDePasse, bool AAdminPotentiel) {
    return CreerUtilisateurTable(ALogin, [&](TypeUtilisateur& u) {
      u.MotDePasse.SetValeur(AMotDePasse);
      u.Nom = ALogin;
      u.AdminPotentiel = AAdminPotentiel;
    });
  }
  uint32_t Ident(uint32_t ANumero) { return B->GetTableUtilisateur()->IdentParNumero(ANumero); }

  TRef<IOperationsUtilisateurConnecte> FService;
  TContexteConnexion FContexte;
  std::vector<int> FAttentes;
  uint32_t FProfil = 0, FDupont = 0, FAdmin = 0;
};

TEST_F(ConnexionDialogue, TroisMauvaisMotsDePasseDonnentZeroApresTroisMessagesEtDesAttentesCroissantes) {
  TDemandeScriptee d;
  d.Script = {{"DUPONT", "faux1"}, {"", ""}, {"DUPONT", "faux2"}, {"dupont", "faux3"}, {"DUPONT", "secret"}};
  uint32_t numero = 99;
  EXPECT_EQ(DemanderConnexion(d, QString(), true, false, QString(), numero, FContexte), 0u);
  EXPECT_EQ(numero, 0u);
  // The empty login asked again without using a try; the fourth answer was never asked for.
  EXPECT_EQ(d.Demandes, 4);
  EXPECT_EQ(d.Messages, QStringList(3, QStringLiteral("Identifiant ou mot de passe incorrect !")));
  EXPECT_EQ(FAttentes, (std::vector<int>{1000, 2000, 4000}));
  EXPECT_TRUE(d.MotDePasseEfface);
  EXPECT_EQ(FService->GetIdentUtilisateur(), 0u);
  // Journalled with the login, never the password.
  EXPECT_TRUE(Journalise(QStringLiteral("EchecSecurite")));
  EXPECT_TRUE(Journalise(QStringLiteral("\"DUPONT\"")));
  for (const QString& m : Messages()) EXPECT_FALSE(m.contains(QStringLiteral("FAUX"), Qt::CaseInsensitive)) << qPrintable(m);
  // The run of failures goes on across calls until a success.
  d.Script = {{"DUPONT", "faux4"}, {"dupont", "secret"}};
  FAttentes.clear();
  EXPECT_EQ(DemanderConnexion(d, QString(), true, false, QString(), numero, FContexte), Ident(FDupont));
  EXPECT_EQ(FAttentes, std::vector<int>{8000});
  EXPECT_EQ(DelaiApresEchecsConnexion(20), 30000);
}

TEST_F(ConnexionDialogue, MinusculesAcceptees_ConnexionEtDernierLogin) {
  TDemandeScriptee d;
  d.Script = {{"  dupont ", "secret"}};
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(d, QString(), true, false, QString(), numero, FContexte), Ident(FDupont));
  EXPECT_EQ(numero, FDupont);
  EXPECT_TRUE(d.Messages.isEmpty());
  EXPECT_EQ(FService->GetIdentUtilisateur(), Ident(FDupont));
  EXPECT_EQ(FService->GetStatut(), AutoriseModif);
  EXPECT_EQ(DernierLogin().GetValeur(), QStringLiteral("DUPONT"));
  // Next time the last login is proposed; without AConnecter nobody is connected nor remembered.
  FService->Deconnecter();
  d.Script = {{"ADM", "adm1"}};
  EXPECT_EQ(DemanderConnexion(d, QString(), false, false, QString(), numero, FContexte), Ident(FAdmin));
  EXPECT_EQ(d.LoginPropose, QStringLiteral("DUPONT"));
  EXPECT_EQ(FService->GetIdentUtilisateur(), 0u);
  EXPECT_EQ(DernierLogin().GetValeur(), QStringLiteral("DUPONT"));
  // Cancelling answers 0 at once.
  d.Script = {{"ADM", "adm1", false}};
  EXPECT_EQ(DemanderConnexion(d, QString(), false, false, QString(), numero, FContexte), 0u);
  EXPECT_TRUE(d.Messages.isEmpty());
}

// A stored password holds 12 characters at most: a longer one typed never matches the stored one
// through its first 12 characters, and the dialog's edit takes no more than a password holds.
TEST_F(ConnexionDialogue, MotDePassePlusLongQueLeStockeRefuse) {
  const uint32_t long12 = CreerUtilisateur(QStringLiteral("douze"), QStringLiteral("ABCDEFGHIJKL"), false);
  TDemandeScriptee d;
  d.Script = {{"douze", "abcdefghijklmnop"}, {"douze", "abcdefghijkl"}};
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(d, QString(), false, false, QString(), numero, FContexte), Ident(long12));
  EXPECT_EQ(d.Demandes, 2);
  EXPECT_EQ(d.Messages.size(), 1);
  auto* dlg = static_cast<TPasswordDlgSkinee*>(ClasseFiche<TPasswordDlgSkinee>()(nullptr));
  const std::unique_ptr<TPasswordDlgSkinee> dialogue(dlg);
  auto* edit = dialogue->findChild<QLineEdit*>(QStringLiteral("EditMotDePasse"));
  ASSERT_NE(edit, nullptr);
  dialogue->show();
  EXPECT_EQ(LongueurMaxSaisie(edit), int(TypeMotDePasseCrypte::Capacite));
  // A longer password typed stops at the limit, with the limit said; never cut silently.
  edit->setFocus();
  QTest::keyClicks(edit, QStringLiteral("abcdefghijklm"));
  EXPECT_EQ(edit->text(), QStringLiteral("abcdefghijkl"));
  EXPECT_EQ(NombreRefusLongueur(edit), 1);
}

TEST_F(ConnexionDialogue, SansDialogue_LoginVideCompteCommeUnEssai) {
  FContexte.AutoLogin = true;
  TDemandeScriptee d;
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(d, QStringLiteral(" "), false, false, QStringLiteral("x"), numero, FContexte), 0u);
  EXPECT_EQ(d.Demandes, 0);
  EXPECT_EQ(d.Messages.size(), 3);
  // With the texts given, the login is tried without the dialog.
  EXPECT_EQ(DemanderConnexion(d, QStringLiteral("dupont"), false, false, QStringLiteral("secret"), numero, FContexte),
            Ident(FDupont));
  EXPECT_EQ(d.Demandes, 0);
}

// A check that waits out the pause after a failure runs the program's loop: a click or a key that
// asks for another check meanwhile (the window's "Activer" pressed again while a login tried
// without the dialog waits) is refused at once, never nested in the first one (each press would
// nest another pause, until the stack ends); the first check goes on.
TEST_F(ConnexionDialogue, UneVerificationPendantLaPauseEstRefuseeSansSImbriquer) {
  FContexte.Attendre = nullptr;  // the program's own pause
  TDemandeScriptee d;
  d.Script = {{"DUPONT", "faux"}, {"DUPONT", "secret"}};
  TDemandeScriptee pendant;
  pendant.Script = {{"DUPONT", "secret"}};
  uint32_t imbrique = 99;
  bool appelee = false;
  QTimer::singleShot(0, [&] {
    appelee = true;
    uint32_t numero = 0;
    imbrique = DemanderConnexion(pendant, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte);
  });
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(d, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte), Ident(FDupont));
  EXPECT_TRUE(appelee);
  EXPECT_EQ(imbrique, 0u);
  EXPECT_EQ(pendant.Demandes, 0);
  EXPECT_TRUE(pendant.Messages.isEmpty());
  EXPECT_EQ(d.Messages, QStringList{QStringLiteral("Identifiant ou mot de passe incorrect !")});
  // Once the first is over, a check is made again.
  pendant.Script = {{"DUPONT", "secret"}};
  EXPECT_EQ(DemanderConnexion(pendant, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte),
            Ident(FDupont));
}

TEST_F(ConnexionDialogue, ProfilRefuse) {
  const TRef<IOperationsUtilisateurConnecte> refusant(Creer<TServiceRefusant>(FGestion.get()));
  FContexte.Service = refusant.get();
  TDemandeScriptee d;
  d.Script = {{"DUPONT", "secret", true}};
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(d, QString(), true, false, QString(), numero, FContexte), 0u);
  ASSERT_EQ(d.Messages.size(), 1);
  EXPECT_EQ(d.Messages[0], QStringLiteral("Cet utilisateur n'est affecté à aucun profil d'utilisation."));
}

TEST_F(ConnexionDialogue, ConfirmerIdentite) {
  struct Cas {
    int Type;
    const char* Login;
    const char* MotDePasse;
    bool Accepte;
    const char* Message;
  };
  const Cas cas[] = {
      {1, "SPR", "maitre", true, nullptr},  // the supervisor: no rights check
      {1, "ADM", "adm1", true, nullptr},    // administration group on the planning
      {1, "DUPONT", "secret", false, "Vous n'avez pas les autorisations suffisantes pour activer cette commande."},
      {2, "DUPONT", "secret", false, "Vous n'avez pas les autorisations pour administrer un planning."},
      {2, "ADM", "adm1", true, nullptr},
      {0, "ADM", "maitre", true, nullptr},  // the login is fixed to the supervisor's
      {0, "ADM", "adm1", false, "Identifiant ou mot de passe incorrect !"},
  };
  for (const Cas& c : cas) {
    TDemandeScriptee d;
    d.Script = {{c.Login, c.MotDePasse}};
    uint32_t numero = 0;
    const bool accepte = ConfirmerIdentiteUtilisateur(d, FProfil, c.Type, false, numero, FContexte);
    EXPECT_EQ(accepte, c.Accepte) << c.Type << ' ' << c.Login;
    if (c.Message) {
      ASSERT_FALSE(d.Messages.isEmpty()) << c.Type << ' ' << c.Login;
      EXPECT_EQ(d.Messages.last(), QString::fromUtf8(c.Message));
    }
    EXPECT_EQ(d.MotDePasseSeul, c.Type == 0);
  }
  // A user without a group on the planning.
  const uint32_t sansGroupe = CreerUtilisateur(QStringLiteral("SEUL"), QStringLiteral("x"), true);
  (void)sansGroupe;
  TDemandeScriptee d;
  d.Script = {{"SEUL", "x"}};
  uint32_t numero = 0;
  EXPECT_FALSE(ConfirmerIdentiteUtilisateur(d, FProfil, 1, false, numero, FContexte));
  EXPECT_EQ(d.Messages, QStringList{QStringLiteral("Vous n'avez aucune autorisation pour ce planning.")});
}

TEST_F(ConnexionDialogue, DialogueOffscreen_EntreeAvanceEtMajuscules) {
  auto boites = TRef<ConnexionMessagesEnregistres>(Creer<ConnexionMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(boites.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  struct Retrait {
    ~Retrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  } retrait;
  auto* dlg = static_cast<TPasswordDlgSkinee*>(ClasseFiche<TPasswordDlgSkinee>()(nullptr));
  const std::unique_ptr<TPasswordDlgSkinee> garde(dlg);
  EXPECT_EQ(dlg->RectangleClient().size(), QSize(208, 135));
  // Never left waiting: whatever happens, the dialog closes after a while.
  QTimer garde5s;
  QObject::connect(&garde5s, &QTimer::timeout, dlg, [dlg] { dlg->done(0); });
  garde5s.start(5000);
  bool vu = false;
  QTimer::singleShot(0, dlg, [&] {
    vu = true;
    QApplication::setActiveWindow(dlg);
    EXPECT_EQ(dlg->Caption(), QStringLiteral("Identification"));
    EXPECT_TRUE(dlg->EditMotDePasse()->text().isEmpty());  // emptied on showing
    EXPECT_EQ(LongueurMaxSaisie(dlg->EditLogin()), 32);
    // Return with an empty (or blank) login says why and stays on the login.
    dlg->EditLogin()->setFocus();
    dlg->EditLogin()->setText(QStringLiteral("  "));
    QTest::keyClick(dlg->EditLogin(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg->EditLogin());
    EXPECT_EQ(boites->Messages, QStringList{LireChaine(Connexion_RS_LoginVide)});
    dlg->EditLogin()->setFocus();
    dlg->EditLogin()->setText(QStringLiteral("dupont"));
    QTest::keyClick(dlg->EditLogin(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg->EditMotDePasse());
    EXPECT_EQ(dlg->EditLogin()->text(), QStringLiteral("DUPONT"));  // leaving the edit upper-cases
    QTest::keyClicks(dlg->EditMotDePasse(), QStringLiteral("secret"));
    QTest::keyClick(dlg->EditMotDePasse(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg->OKBtn());
    QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
  });
  dlg->Preparer(QStringLiteral("x"), QStringLiteral("motdepasse"), false);
  EXPECT_TRUE(dlg->Demander());
  EXPECT_TRUE(vu);
  EXPECT_EQ(dlg->MotDePasse(), QStringLiteral("SECRET"));
  // Through DemanderConnexion: the user found, the password wiped from the edit.
  QTimer::singleShot(0, dlg, [&] {
    QApplication::setActiveWindow(dlg);
    QTest::keyClicks(dlg->EditMotDePasse(), QStringLiteral("secret"));
    QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
  });
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(*dlg, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte), Ident(FDupont));
  EXPECT_TRUE(dlg->EditMotDePasse()->text().isEmpty());
  // Escape cancels.
  QTimer::singleShot(0, dlg, [&] {
    QApplication::setActiveWindow(dlg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(DemanderConnexion(*dlg, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte), 0u);
}

// After a failure the program goes on: the dialog comes back at once, its OK button refusing a new
// try until the pause is over (Cancel still answers); the pause holds nothing else.
TEST_F(ConnexionDialogue, PauseApresUnEchecSansBloquerLeProgramme) {
  auto messages = TRef<ConnexionMessagesEnregistres>(Creer<ConnexionMessagesEnregistres>());
  auto pile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
      TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(messages.get()))));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(pile.get())));
  FContexte.Attendre = nullptr;  // the program's own pause
  auto* dlg = static_cast<TPasswordDlgSkinee*>(ClasseFiche<TPasswordDlgSkinee>()(nullptr));
  const std::unique_ptr<TPasswordDlgSkinee> garde(dlg);
  QTimer garde5s;
  QObject::connect(&garde5s, &QTimer::timeout, dlg, [dlg] { dlg->done(0); });
  garde5s.start(5000);
  int montre = 0;
  bool okPendantLaPause = true, okApres = false;
  const std::function<void()> script = [&] {
    ++montre;
    QApplication::setActiveWindow(dlg);
    if (montre == 1) {
      QTest::keyClicks(dlg->EditMotDePasse(), QStringLiteral("faux"));
      QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
      QTimer::singleShot(0, dlg, script);  // the dialog shown again
      return;
    }
    okPendantLaPause = dlg->OKBtn()->isEnabled();
    // The pause over, OK takes the next try; this one is cancelled.
    okApres = QTest::qWaitFor([&] { return dlg->OKBtn()->isEnabled(); }, 4000);
    QTest::mouseClick(dlg->CancelBtn(), Qt::LeftButton);
  };
  QTimer::singleShot(0, dlg, script);
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(*dlg, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte), 0u);
  EXPECT_EQ(montre, 2);
  EXPECT_FALSE(okPendantLaPause);
  EXPECT_TRUE(okApres);
  EXPECT_EQ(messages->Messages, QStringList{QStringLiteral("Identifiant ou mot de passe incorrect !")});
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// The password is wiped where it was typed: the edit's own text (what any copy of it shares) reads
// zeros once the try is made or the dialog wipes it; nothing of it stays in the edit.
TEST_F(ConnexionDialogue, MotDePasseEffaceDansLeTamponDeLEdit) {
  auto* dlg = static_cast<TPasswordDlgSkinee*>(ClasseFiche<TPasswordDlgSkinee>()(nullptr));
  const std::unique_ptr<TPasswordDlgSkinee> garde(dlg);
  const auto efface = [](const QString& ATexte) {
    return std::all_of(ATexte.begin(), ATexte.end(), [](QChar c) { return c.isNull(); });
  };
  dlg->Preparer(QStringLiteral("DUPONT"), QString(), false);
  QTest::keyClicks(dlg->EditMotDePasse(), QStringLiteral("motdepasse"));
  const QString tenu = dlg->EditMotDePasse()->text();
  dlg->EffacerMotDePasse();
  EXPECT_TRUE(dlg->EditMotDePasse()->text().isEmpty());
  EXPECT_EQ(tenu.size(), 10);
  EXPECT_TRUE(efface(tenu)) << tenu.toStdString();
  // A try through the dialog: typed in lower case, upper-cased on OK, checked, wiped.
  QString tape;
  QTimer::singleShot(0, dlg, [&] {
    QApplication::setActiveWindow(dlg);
    QTest::keyClicks(dlg->EditMotDePasse(), QStringLiteral("secret"));
    tape = dlg->EditMotDePasse()->text();
    QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
  });
  uint32_t numero = 0;
  EXPECT_EQ(DemanderConnexion(*dlg, QStringLiteral("DUPONT"), false, false, QString(), numero, FContexte), Ident(FDupont));
  EXPECT_EQ(tape.size(), 6);
  EXPECT_TRUE(efface(tape)) << tape.toStdString();
  EXPECT_TRUE(dlg->EditMotDePasse()->text().isEmpty());
}

}  // namespace
