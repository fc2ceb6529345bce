// The window core's access check, lock, commands while locked and close decision.

#include "messages_scriptes.h"
#include "noyau_acces.h"

#include <gtest/gtest.h>

namespace {

// Ident 1 gets the first three flags of DroitsEssai set, so every requirement in the table below
// is met for it; the fourth flag is set only on PlanningAdministre.
constexpr uint32_t IdentSuperviseur = 1;
constexpr uint32_t IdentAdministrateur = 2;  // potential administrator, admin profile on planning 7
constexpr uint32_t IdentConsultant = 3;      // no administration right
constexpr uint32_t IdentDisparu = 4;         // no longer in the users table
constexpr uint32_t PlanningAdministre = 7;
constexpr uint32_t AutrePlanning = 8;

// Rights reader handed to the core through SetLectureDroits. Any Ident not matched here,
// IdentDisparu among them, gets a value-initialised TypeDroitsOperateur, and the table expects it
// to be refused like IdentConsultant.
TypeDroitsOperateur DroitsEssai(uint32_t AIdent, uint32_t APlanning) {
  switch (AIdent) {
    case IdentSuperviseur:
      // The fourth flag depends on the planning asked about: planning 7 gives true, planning 8
      // gives false. This is why IdentAdministrateur passes on PlanningAdministre and fails on
      // AutrePlanning.
      return {true, true, true, APlanning == PlanningAdministre};
    case IdentAdministrateur:
      return {true, false, true, APlanning == PlanningAdministre};
    case IdentConsultant:
      return {true, false, false, false};
    default:
      return {};
  }
}

// One row of the access table: the first five fields set up the core and the call, and the last
// four are what the call must produce.
struct CasAcces {
  uint32_t Connecte;             // 0: nobody
  TypeContexteAcces Contexte;
  bool Superviseur;
  uint32_t Planning;
  uint32_t ReponseDialogue;      // the Ident the password dialog confirms, 0 when cancelled
  bool Attendu;
  // Compared with modeDemande, which starts at -1 and is only overwritten when the confirmation
  // callback runs, so -1 proves the dialog never opened.
  int DialogueMode;              // -1: no dialog shown
  bool MessageDroits;            // "Vos droits sont insuffisants." shown
  uint32_t ConnecteApres;
};

class VerifierAcces : public ::testing::TestWithParam<CasAcces> {};

TEST_P(VerifierAcces, SelonUtilisateurExigenceEtContexte) {
  const CasAcces& c = GetParam();
  // Declared before the core so it records every message the core shows during the call; those are
  // checked after it.
  TMessagesScriptes messages;
  TNoyauServeurLicences noyau;
  noyau.SetLectureDroits(DroitsEssai);
  int modeDemande = -1;
  // The callback records the requested mode as an int and answers with the row's Ident. An answer
  // of 0 plays a cancelled dialog.
  noyau.SetConfirmationIdentite([&](TypeModeConfirmation AMode, uint32_t) {
    modeDemande = int(AMode);
    return c.ReponseDialogue;
  });
  int reactivations = 0;
  noyau.SurReactiverAffichage = [&] { ++reactivations; };
  noyau.SetUtilisateurConnecte(c.Connecte);

  EXPECT_EQ(noyau.VerifierAcces(c.Contexte, c.Superviseur, c.Planning, true), c.Attendu);
  EXPECT_EQ(modeDemande, c.DialogueMode);
  if (c.MessageDroits) {
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Texte, QStringLiteral("Vos droits sont insuffisants."));
    EXPECT_EQ(messages.Messages[0].Titre, QStringLiteral("Accès impossible !"));
  } else {
    EXPECT_TRUE(messages.Messages.empty());
  }
  EXPECT_EQ(noyau.GetUtilisateurConnecte(), c.ConnecteApres);
  // A refresh follows only an access granted to nobody connected beforehand.
  EXPECT_EQ(reactivations, c.Attendu && c.Connecte == 0 ? 1 : 0);
}

using C = TypeContexteAcces;
// Worked rows with nobody connected in the interactive context. A supervisor requirement opens
// mode 0, a planning requirement opens mode 1, and neither opens mode 2. A cancelled mode 0 is
// refused with no rights message and leaves nobody connected. The service contexts grant access
// without any dialog and also leave Ident 0 connected, although ReponseDialogue is set. Each
// granted row with Connecte 0 expects exactly one reactivation.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifierAcces,
    ::testing::Values(
        // A connected user: his rights decide, whatever the context.
        CasAcces{IdentSuperviseur, C::Interactif, true, 0, 0, true, -1, false, IdentSuperviseur},
        CasAcces{IdentAdministrateur, C::Interactif, true, 0, 0, false, -1, true, IdentAdministrateur},
        CasAcces{IdentAdministrateur, C::Interactif, false, 0, 0, true, -1, false, IdentAdministrateur},
        CasAcces{IdentAdministrateur, C::Interactif, false, PlanningAdministre, 0, true, -1, false, IdentAdministrateur},
        CasAcces{IdentAdministrateur, C::Interactif, false, AutrePlanning, 0, false, -1, true, IdentAdministrateur},
        CasAcces{IdentConsultant, C::Interactif, false, 0, 0, false, -1, true, IdentConsultant},
        CasAcces{IdentConsultant, C::ArretService, true, 0, 0, false, -1, true, IdentConsultant},
        CasAcces{IdentDisparu, C::Interactif, false, 0, 0, false, -1, true, IdentDisparu},
        // Nobody connected, an operator: the dialog in the mode of the requirement.
        CasAcces{0, C::Interactif, true, 0, IdentSuperviseur, true, 0, false, IdentSuperviseur},
        CasAcces{0, C::Interactif, false, PlanningAdministre, IdentAdministrateur, true, 1, false, IdentAdministrateur},
        CasAcces{0, C::Interactif, false, 0, IdentAdministrateur, true, 2, false, IdentAdministrateur},
        CasAcces{0, C::Interactif, true, 0, 0, false, 0, false, 0},
        // Nobody connected, the program's own start or stop as a service: granted, no dialog.
        CasAcces{0, C::DemarrageService, true, 0, IdentSuperviseur, true, -1, false, 0},
        CasAcces{0, C::ArretService, true, 0, IdentSuperviseur, true, -1, false, 0},
        // Nobody says who asks: refused, no dialog.
        CasAcces{0, C::Inconnu, true, 0, IdentSuperviseur, false, -1, false, 0},
        CasAcces{0, C::Inconnu, false, 0, IdentSuperviseur, false, -1, false, 0}));

// A fresh core counts as locked, and a refusal leaves it that way.
TEST(NoyauServeurLicences, SansDialogueLeContexteInteractifRefuse) {
  TNoyauServeurLicences noyau;
  EXPECT_FALSE(noyau.VerifierAcces(TypeContexteAcces::Interactif, true, 0, false));
  EXPECT_TRUE(noyau.EstVerrouille());
}

// The core starts locked with nobody, so the first call with 0 emits nothing, and the repeated 5
// emits nothing either. Each real change emits the lock event first, then the title.
TEST(NoyauServeurLicences, VerrouillageSeulementAuChangement) {
  TNoyauServeurLicences noyau;
  QStringList evenements;
  noyau.SurVerrouillage = [&](bool AVerrouille) { evenements << (AVerrouille ? "verrouille" : "deverrouille"); };
  noyau.SurTitre = [&] { evenements << "titre"; };
  noyau.SetUtilisateurConnecte(0);
  noyau.SetUtilisateurConnecte(5);
  noyau.SetUtilisateurConnecte(5);
  noyau.SetUtilisateurConnecte(0);
  EXPECT_EQ(evenements, (QStringList{"deverrouille", "titre", "verrouille", "titre"}));
}

// No users are connected here, so the core stays locked until a dialog answers with an Ident.
TEST(NoyauServeurLicences, CommandesPendantLeVerrouillage) {
  TMessagesScriptes messages;
  TNoyauServeurLicences noyau;
  noyau.SetLectureDroits(DroitsEssai);
  QStringList dialogues;
  uint32_t reponse = 0;
  noyau.SetConfirmationIdentite([&](TypeModeConfirmation AMode, uint32_t) {
    dialogues << QString::number(int(AMode));
    return reponse;
  });
  // Free while locked: no dialog.
  for (const char* libre : {"CmdQuitter", "CmdApropos", "BoutonVerrou"})
    EXPECT_TRUE(noyau.AutoriserCommande(QString::fromLatin1(libre))) << libre;
  // The three free commands never consult the confirmation callback.
  EXPECT_TRUE(dialogues.isEmpty());
  // Every other command asks for the supervisor; cancelled, it does not run.
  for (const char* protegee : {"CmdMessagerieElectronique", "CmdAfficherJournalEvenements", "CmdTestServiceBaseUTI",
                               "CmdEnregistrerLeService", "CmdModifierMotDePasse"})
    EXPECT_FALSE(noyau.AutoriserCommande(QString::fromLatin1(protegee))) << protegee;
  EXPECT_EQ(dialogues, QStringList(5, QStringLiteral("0")));
  // The supervisor's password unlocks and the command runs; unlocked, no more dialog.
  reponse = IdentSuperviseur;
  // The dialog answering IdentSuperviseur both authorises this command and unlocks the core. The
  // next command therefore runs without a sixth dialog being added beyond this one.
  EXPECT_TRUE(noyau.AutoriserCommande(QStringLiteral("CmdMessagerieElectronique")));
  EXPECT_FALSE(noyau.EstVerrouille());
  EXPECT_TRUE(noyau.AutoriserCommande(QStringLiteral("CmdAfficherJournalEvenements")));
  EXPECT_EQ(dialogues.size(), 6);
  EXPECT_TRUE(messages.Messages.empty());
}

// With a user connected, the supervisor-only commands are refused to the administrator with the
// rights message, and no password is asked for.
TEST(NoyauServeurLicences, CommandesReserveesAuSuperviseurMemeDeverrouille) {
  struct Cas {
    uint32_t Connecte;
    const char* Commande;
    bool Autorisee;
  };
  const Cas cas[] = {
      {IdentAdministrateur, "CmdMAJOb", false},
      {IdentAdministrateur, "CmdGererProfilsMessagerie", false},
      {IdentAdministrateur, "CmdActiverDesactiverMAJAuto", false},
      {IdentAdministrateur, "CmdMessagerieElectronique", true},
      {IdentAdministrateur, "CmdModifierMotDePasse", true},
      {IdentSuperviseur, "CmdMAJOb", true},
      {IdentSuperviseur, "CmdGererProfilsMessagerie", true},
  };
  for (const Cas& c : cas) {
    TMessagesScriptes messages;
    TNoyauServeurLicences noyau;
    noyau.SetLectureDroits(DroitsEssai);
    int dialogues = 0;
    // The comma operator counts the call and then answers 0, a cancel. Any call would show up in
    // the check below.
    noyau.SetConfirmationIdentite([&](TypeModeConfirmation, uint32_t) { return ++dialogues, 0u; });
    noyau.SetUtilisateurConnecte(c.Connecte);
    EXPECT_EQ(noyau.AutoriserCommande(QString::fromLatin1(c.Commande)), c.Autorisee) << c.Commande << c.Connecte;
    EXPECT_EQ(messages.Textes(), c.Autorisee ? QStringList() : QStringList{"Vos droits sont insuffisants."})
        << c.Commande << c.Connecte;
    // A connected user is never asked for a password.
    EXPECT_EQ(dialogues, 0);
  }
}

// When no clients count, the stop is requested without a question. When they do, it is requested
// only after mrYes. The result is true only when a stop was requested and the running query then
// reports the server stopped.
TEST(NoyauServeurLicences, DecisionDeFermeture) {
  struct Cas {
    bool ClientsQuiComptent;
    std::optional<int32_t> Reponse;  // the answer to "Voulez-vous vraiment quitter ?"
    bool ArretReussi;                // the server no longer runs after the stop was asked
    bool Question;
    bool ArretDemande;
    bool Attendu;
  };
  const Cas cas[] = {
      {false, std::nullopt, true, false, true, true},
      {false, std::nullopt, false, false, true, false},  // the veto kept the server running
      {true, mrYes, true, true, true, true},
      {true, mrNo, true, true, false, false},
      {true, std::nullopt, true, true, false, false},    // nobody to answer: not closed
  };
  for (const Cas& c : cas) {
    TMessagesScriptes messages;
    // With no scripted answer the question still appears, but the close is refused.
    if (c.Reponse) messages.Repondre(*c.Reponse);
    TNoyauServeurLicences noyau;
    bool actif = true;
    bool arretDemande = false;
    const bool resultat = noyau.DemanderFermeture(
        c.ClientsQuiComptent,
        [&] {
          arretDemande = true;
          if (c.ArretReussi) actif = false;
        },
        [&] { return actif; });
    EXPECT_EQ(resultat, c.Attendu);
    EXPECT_EQ(arretDemande, c.ArretDemande);
    EXPECT_EQ(messages.Textes(), c.Question ? QStringList{"Voulez-vous vraiment quitter ?"} : QStringList{});
  }
}

}  // namespace

#include "noyau_application.h"

namespace {

// SansFenetre reads the arguments after the first one, then the display variables, then the
// platform name.
TEST(ApplicationControleur, SansFenetreCommeServiceOuSansAffichage) {
  struct Cas {
    QStringList Arguments;
    const char* Display;
    const char* Wayland;
    const char* Plateforme;
    bool Attendu;
  };
  const QString p = QStringLiteral("orbalis-controleur");
  // Worked cases. A "-svc" or "/SVC" argument gives true even with a display or xcb, but a bare
  // "svc" does not, and "-svc" as the first argument is taken as the program name. With no such
  // argument, "offscreen" or "minimal:enable" gives true despite DISPLAY, and "xcb" gives false
  // without DISPLAY or WAYLAND_DISPLAY.
  const Cas cas[] = {
      {{p, "-svc"}, ":0", "", "", true},       {{p, "/SVC"}, ":0", "", "xcb", true},
      {{p}, "", "", "", true},                 {{p}, ":0", "", "", false},
      {{p}, "", "wayland-0", "", false},       {{p}, ":0", "", "offscreen", true},
      {{p}, "", "", "xcb", false},             {{p}, "", "", "minimal:enable", true},
      {{p, "svc"}, ":0", "", "", false},       {{QStringLiteral("-svc")}, ":0", "", "", false},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(TApplicationControleur::SansFenetre(c.Arguments, QString::fromLatin1(c.Display),
                                                  QString::fromLatin1(c.Wayland), QString::fromLatin1(c.Plateforme)),
              c.Attendu)
        << qPrintable(c.Arguments.join(' ')) << " " << c.Display << " " << c.Plateforme;
}

}  // namespace
