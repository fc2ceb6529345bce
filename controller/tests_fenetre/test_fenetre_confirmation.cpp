// The main window's password dialog and rights over the controller's own user base: a scripted
// prompt answers in place of the dialog; the core's access check runs over both.

#include "fenetre_confirmation.h"
#include "noyau_droits.h"

#include "droits_utilisateurs.h"
#include "messages_scriptes.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

namespace {

// Stands in for the password dialog: each call to Demander consumes the front answer of Script and
// reports OK, so one pushed answer serves exactly one dialog.
class TDemandeScripteeControleur : public IDemandeConnexion {
 public:
  struct Reponse {
    QString Login, MotDePasse;
  };
  std::deque<Reponse> Script;  // an exhausted script cancels
  // Every message passed to Signaler, in order; the tests join them with '|' and expect an empty
  // string when access is granted.
  QStringList Signales;
  // Kept from the last Preparer call so a test can check which login the dialog was opened with.
  QString LoginPropose;
  bool MotDePasseSeul = false;

  // Seeds the answered login with the proposed one, so in password-only mode Login() returns the
  // proposed login whatever the script says.
  void Preparer(const QString& ALogin, const QString&, bool AMotDePasseSeul) override {
    LoginPropose = FLogin = ALogin;
    MotDePasseSeul = AMotDePasseSeul;
  }
  bool Demander() override {
    if (Script.empty()) return false;
    // Password-only mode ignores the scripted login: in the supervisor case below, {"ADM","ADM1"}
    // leaves the login at "SPR" with password "ADM1", which does not match "MAITRE", so the result
    // is 0.
    if (!MotDePasseSeul) FLogin = Script.front().Login;
    FMotDePasse = Script.front().MotDePasse;
    Script.pop_front();
    return true;
  }
  QString Login() const override { return FLogin; }
  QString MotDePasse() const override { return FMotDePasse; }
  void EffacerMotDePasse() override { FMotDePasse.clear(); }
  void Signaler(const QString& AMessage) override { Signales << AMessage; }

 private:
  QString FLogin, FMotDePasse;
};

// Builds a base with two server profiles: DUPONT in a consultation-only group and ADM in the
// administration group, both only on FProfil, plus a supervisor whose password is MAITRE.
class ConfirmationControleur : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    // A fatal failure in the base setup leaves no usable base, so nothing below may run.
    if (HasFatalFailure()) return;
    OublierDernierLogin();
    // The connected-user service over the fixture's user management; FContexte below hands it to
    // every confirmation.
    FService = TRef<IOperationsUtilisateurConnecte>(Creer<TGestionUtilisateurConnecte>(FGestion.get()));
    FProfil = CreerProfil(B, QStringLiteral("Planning"), QStringLiteral("49300"));
    FAutreProfil = CreerProfil(B, QStringLiteral("Autre"), QStringLiteral("49301"));
    TXiUtilisateur* t = B->GetTableUtilisateur();
    FDupont = CreerUtilisateur(QStringLiteral("DUPONT"), QStringLiteral("SECRET"), false);
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("ADM1"), true);
    TXiGroupeUtilisateurs* groupes = B->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    groupes->RemplirParDefaut(&g);
    g.Nom = QStringLiteral("Lecteurs");
    // The group carries only consultation, which is why DUPONT is refused in both the
    // planning-administration and planning-rights modes.
    g.Autorisations = GA_Consult;
    g.Droits = DroitsEnTableau(DroitsParDefaut(GA_Consult));
    Affecter(FDupont, groupes->Creer(&g), FProfil);
    // ADM is assigned on FProfil only; on FAutreProfil he has no assignment, giving
    // "administrateur ailleurs" and the no-authorisation message.
    Affecter(FAdmin, groupes->NumeroGroupeAdministration(), FProfil);
    TypeUtilisateur spr;
    // The supervisor's record is read, given a password and written back; either step failing
    // aborts the setup. The cases type "maitre" and "adm1" in lower case and still expect success.
    ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
    spr.MotDePasse.SetValeur(u"MAITRE");
    ASSERT_TRUE(t->ModifierArticle(t->NumeroSuperUtilisateur(), &spr));
    FSuperviseur = t->NumeroSuperUtilisateur();
    FContexte.Service = FService.get();
    FContexte.AutoLogin = false;
    // A no-op, so any pause the confirmation requests costs no time in the tests.
    FContexte.Attendre = [](int) {};
  }
  void TearDown() override {
    // The service is released before the base environment it was built over is torn down.
    FService = nullptr;
    OublierDernierLogin();
    EnvironnementBaseControleur::TearDown();
  }
  uint32_t CreerUtilisateur(const QString& ALogin, const QString& AMotDePasse, bool AAdminPotentiel) {
    TXiUtilisateur* t = B->GetTableUtilisateur();
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.MotDePasse.SetValeur(AMotDePasse);
    u.Nom = ALogin;
    u.AdminPotentiel = AAdminPotentiel;
    return t->Creer(&u);
  }
  void Affecter(uint32_t AUtilisateur, uint32_t AGroupe, uint32_t AProfil) {
    TXiAffectationUtilisateur* t = B->GetTableAffectationUtilisateur();
    TypeAffectationUtilisateur a;
    t->RemplirParDefaut(&a);
    a.NumeroUtilisateur = AUtilisateur;
    a.NumeroGroupeUtilisateurs = AGroupe;
    a.NumeroProfilServeur = AProfil;
    t->Creer(&a);
  }
  // Maps a record number to the user's ident; 0 stays 0, so refused cases compare against 0.
  uint32_t Ident(uint32_t ANumero) const { return ANumero ? B->GetTableUtilisateur()->IdentParNumero(ANumero) : 0; }

  TRef<IOperationsUtilisateurConnecte> FService;
  TContexteConnexion FContexte;
  uint32_t FProfil = 0, FAutreProfil = 0, FDupont = 0, FAdmin = 0, FSuperviseur = 0;
};

TEST_F(ConfirmationControleur, DroitsLusDansLaBase) {
  struct Cas {
    const char* Qui;
    uint32_t* Numero;
    uint32_t* Planning;
    bool Existe, Superviseur, AdminPotentiel, AdminSurPlanning;
  };
  // No planning: the supervisor then reads as not administrator on the planning.
  uint32_t aucun = 0;
  const Cas cas[] = {
      {"superviseur", &FSuperviseur, &aucun, true, true, true, false},
      {"administrateur", &FAdmin, &FProfil, true, false, true, true},
      {"administrateur ailleurs", &FAdmin, &FAutreProfil, true, false, true, false},
      {"consultation", &FDupont, &FProfil, true, false, false, false},
  };
  for (const Cas& c : cas) {
    const TypeDroitsOperateur d = LireDroitsOperateur(B, Ident(*c.Numero), *c.Planning);
    EXPECT_EQ((std::array<bool, 4>{d.Existe, d.Superviseur, d.AdminPotentiel, d.AdminSurPlanning}),
              (std::array<bool, 4>{c.Existe, c.Superviseur, c.AdminPotentiel, c.AdminSurPlanning}))
        << c.Qui;
  }
  // An unknown ident and a missing base both give a record that does not exist.
  EXPECT_FALSE(LireDroitsOperateur(B, 987654, 0).Existe);
  EXPECT_FALSE(LireDroitsOperateur(nullptr, Ident(FAdmin), 0).Existe);
  // The display name found by ident must equal the table's name for the same user's number; an
  // unknown ident gives an empty name.
  EXPECT_EQ(NomAffichageOperateurEnregistre(Ident(FAdmin)), B->GetTableUtilisateur()->GetNomAffichage(FAdmin));
  EXPECT_TRUE(NomAffichageOperateurEnregistre(987654).isEmpty());
}

TEST_F(ConfirmationControleur, ModesDuDialogue) {
  struct Cas {
    const char* Quoi;
    TypeModeConfirmation Mode;
    bool AvecPlanning;
    QString Login, MotDePasse;
    uint32_t* Attendu;  // nil: refused
    QString Signale;
  };
  // A null expected user means the confirmation must return 0.
  uint32_t* refuse = nullptr;
  const Cas cas[] = {
      {"superviseur", TypeModeConfirmation::Superviseur, false, "", "maitre", &FSuperviseur, ""},
      {"administrateur de planning", TypeModeConfirmation::AdministrateurPlanning, false, "adm", "adm1", &FAdmin, ""},
      {"simple utilisateur", TypeModeConfirmation::AdministrateurPlanning, false, "dupont", "secret", refuse,
       "Vous n'avez pas les autorisations pour administrer un planning."},
      {"droits sur le planning", TypeModeConfirmation::DroitsPlanning, true, "adm", "adm1", &FAdmin, ""},
      {"consultation du planning", TypeModeConfirmation::DroitsPlanning, true, "dupont", "secret", refuse,
       "Vous n'avez pas les autorisations suffisantes pour activer cette commande."},
      {"superviseur en mode planning", TypeModeConfirmation::DroitsPlanning, true, "spr", "maitre", &FSuperviseur, ""},
  };
  for (const Cas& c : cas) {
    TDemandeScripteeControleur d;
    d.Script.push_back({c.Login, c.MotDePasse});
    // A planning is passed only to the planning-rights cases; the other modes get 0.
    const uint32_t ident = ConfirmerIdentiteControleur(d, c.Mode, c.AvecPlanning ? FProfil : 0, FContexte);
    EXPECT_EQ(ident, c.Attendu ? Ident(*c.Attendu) : 0u) << c.Quoi;
    EXPECT_EQ(d.Signales.join(QLatin1Char('|')), c.Signale) << c.Quoi;
    // The window keeps its own connected user: the service's is left alone.
    EXPECT_EQ(FService->GetIdentUtilisateur(), 0u) << c.Quoi;
  }
  // The supervisor's mode proposes "SPR", which cannot be changed.
  TDemandeScripteeControleur d;
  d.Script.push_back({"ADM", "ADM1"});
  EXPECT_EQ(ConfirmerIdentiteControleur(d, TypeModeConfirmation::Superviseur, 0, FContexte), 0u);
  EXPECT_EQ(d.LoginPropose, QStringLiteral("SPR"));
  EXPECT_TRUE(d.MotDePasseSeul);
  // A user without a profile on the planning.
  TDemandeScripteeControleur sansProfil;
  sansProfil.Script.push_back({"adm", "adm1"});
  // ADM's credentials are right, but he has no assignment on FAutreProfil, so the dialog refuses
  // with the no-authorisation message.
  EXPECT_EQ(ConfirmerIdentiteControleur(sansProfil, TypeModeConfirmation::DroitsPlanning, FAutreProfil, FContexte), 0u);
  EXPECT_EQ(sansProfil.Signales, QStringList{"Vous n'avez aucune autorisation pour ce planning."});
}

// The core over the base and the scripted dialog: a cancelled dialog leaves it locked; the
// supervisor's password unlocks; a connected planning administrator is refused the supervisor's
// commands with the message and no dialog.
TEST_F(ConfirmationControleur, LeNoyauSeDeverrouilleParLeSuperviseur) {
  // Catches the messages the core shows, checked at the end of the test.
  TMessagesScriptes messages;
  TNoyauServeurLicences noyau;
  noyau.SetLectureDroits(LectureDroitsBaseEnregistree());
  TDemandeScripteeControleur d;
  int dialogues = 0;
  // Every dialog the core opens goes through the scripted prompt and is counted.
  noyau.SetConfirmationIdentite([&](TypeModeConfirmation AMode, uint32_t APlanning) {
    ++dialogues;
    return ConfirmerIdentiteControleur(d, AMode, APlanning, FContexte);
  });
  // The script is empty, so the dialog cancels, the command is refused and the core stays locked.
  EXPECT_FALSE(noyau.AutoriserCommande(QStringLiteral("CmdMAJOb")));
  EXPECT_TRUE(noyau.EstVerrouille());
  d.Script.push_back({"", "MAITRE"});
  EXPECT_TRUE(noyau.AutoriserCommande(QStringLiteral("CmdMAJOb")));
  EXPECT_EQ(noyau.GetUtilisateurConnecte(), Ident(FSuperviseur));
  // Two dialogs: the cancelled one and the one answered with MAITRE.
  EXPECT_EQ(dialogues, 2);
  // With nobody connected, the next access check has to ask again.
  noyau.SetUtilisateurConnecte(0);
  d.Script.push_back({"adm", "adm1"});
  EXPECT_TRUE(noyau.VerifierAcces(TypeContexteAcces::Interactif, false, 0, false));
  EXPECT_EQ(noyau.GetUtilisateurConnecte(), Ident(FAdmin));
  // ADM is now connected and administers FProfil, so this check opens no dialog.
  EXPECT_TRUE(noyau.VerifierAcces(TypeContexteAcces::Interactif, false, FProfil, false));
  EXPECT_FALSE(noyau.VerifierAcces(TypeContexteAcces::Interactif, true, 0, false));
  // Three dialogs in all: cancelled, supervisor, ADM; the refused supervisor check added none.
  EXPECT_EQ(dialogues, 3);
  EXPECT_EQ(messages.Textes(), QStringList{"Vos droits sont insuffisants."});
}

}  // namespace
