// The boxes of the users, plannings, assignments and user-profiles screens as the message service
// receives them, through the screens' own message and confirmation calls: plain boxes whose text
// is the message (no control handed over to be shown in its place), the real box showing that
// text; and, for an operator connected through the connected-user service who may not change the
// base, every action of every screen ends in a box that says why: the screen's own rule, or the
// base's refusal as the treatment answered it.

#include "../../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "aide_captures_ecrans.h"
#include "aide_messages_ecrans.h"
#include "case_a_cocher.h"
#include "droits_profils.h"
#include "ecran_affectations.h"
#include "ecran_plannings.h"
#include "ecran_profils_utilisateurs.h"
#include "ecran_utilisateurs.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "messages_cases.h"
#include "messages_service.h"
#include "panneau_droits_profils.h"
#include "skin_liste.h"
#include "utilisateur_connecte.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace {

using C = TypeColonneUtilisateurs;

// A planning "Collège" (workstation SALLE-12) administered by ADM, where DUPONT works in "Profs";
// MARTIN assigned nowhere; an empty profile "Vide". The operator is whoever the connected-user
// service says, as in the window.
class MessagesEcrans : public EnvironnementBaseControleur {
 public:
  // Builds the shared fixture: the connected-user service, a planning with a workstation, three
  // users, two profiles and two assignments, then connects the super user. The early return stops
  // here when the base environment already failed fatally, so nothing below touches a base that
  // was not set up.
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    // The service is built over the fixture's user manager and held in FConnecte, which keeps it
    // alive until TearDown releases it after unregistering it.
    FConnecte = TRef<IOperationsUtilisateurConnecte>(Creer<TGestionUtilisateurConnecte>(FGestion.get()));
    // Registered under the IGestionUtilisateurConnecte identifier so that code looking the service
    // up as an extension finds this instance. The static_cast picks that interface of the object
    // before it is wrapped as IInterface.
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID, TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(FConnecte.get())));
    College = CreerProfil(B, QStringLiteral("Collège"), QStringLiteral("49300"));
    TypeProfilServeur p;
    // A fatal assertion: if the new planning cannot be read back, SetUp stops before writing a
    // workstation onto a record it never loaded.
    ASSERT_TRUE(B->GetTableProfilServeur()->EssayerLire(College, p));
    p.PosteHote = QStringLiteral("SALLE-12");
    // The record is read, changed and written back whole, so the planning keeps its other fields
    // and gains workstation SALLE-12, which the workstation column cases need.
    B->GetTableProfilServeur()->Modifier(College, p);
    // Helper for the three users: each is a standard user with a changeable password, and only the
    // flag passed as AAdmin differs.
    const auto utilisateur = [this](const char* ALogin, const char* ANom, bool AAdmin) {
      return CreerUtilisateurTable(QString::fromLatin1(ALogin), [&](TypeUtilisateur& u) {
        u.GenreUtilisateur = GU_Standard;
        u.Nom = QString::fromLatin1(ANom);
        u.AdminPotentiel = AAdmin;
        u.MDPModifiable = true;
      });
    };
    // ADM is the only user created with AdminPotentiel set; DUPONT and MARTIN are created without
    // it.
    Admin = utilisateur("ADM", "Adm", true);
    Dupont = utilisateur("DUPONT", "Dupont", false);
    Martin = utilisateur("MARTIN", "Martin", false);
    // Profs and Vide are built alike, with the default rights of GA_Modif. They differ only in
    // that DUPONT is assigned to Profs below, so Profs is used and Vide is not, which the profile
    // rename and delete cases rely on.
    Profs = CreerGroupeTable(QStringLiteral("Profs"), GA_Modif,
                             [](TypeGroupeUtilisateurs& g) { g.Droits = DroitsEnTableau(DroitsParDefaut(GA_Modif)); });
    Vide = CreerGroupeTable(QStringLiteral("Vide"), GA_Modif,
                            [](TypeGroupeUtilisateurs& g) { g.Droits = DroitsEnTableau(DroitsParDefaut(GA_Modif)); });
    // Puts ADM in the base's administration profile for the planning; DUPONT only gets Profs, so
    // he never administers it.
    Affecter(Admin, B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration(), College);
    Affecter(Dupont, Profs, College);
    Superviseur = B->GetTableUtilisateur()->NumeroSuperUtilisateur();
    // Every test starts with the super user connected; ChaqueRefusEstDit reconnects as DUPONT for
    // each case.
    Connecter(Superviseur);
  }
  // Undoes SetUp in reverse order: the extension is removed before the last reference held here is
  // dropped, and the base environment goes last.
  void TearDown() override {
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    FConnecte = nullptr;
    EnvironnementBaseControleur::TearDown();
  }
  // Connects by the user's identity looked up from its number, always with AutoriseModif.
  void Connecter(uint32_t AUtilisateur) {
    FConnecte->Connecter(AutoriseModif, 0, B->GetTableUtilisateur()->IdentParNumero(AUtilisateur), 0);
  }
  // Read anew at each call, so a screen that asks for the login at each action sees whoever is
  // connected at that moment.
  QString LoginConnecte() const { return FConnecte->GetLogin().GetValeur(); }
  bool Existe(uint32_t AUtilisateur) const { return B->GetTableUtilisateur()->ArticleExiste(AUtilisateur); }

  // The screens as the window makes them: the operator read from the connected user at each action,
  // their own messages and confirmations; only the in-place editors are scripted.
  template <class TEcran>
  static void Montrer(TEcran& AEcran) {
    // Built with no parent, so each screen is its own top-level window;
    // LaVraieBoiteMontreLaQuestion checks that it stays without a parent. Processing events lets
    // showing and layout finish before any action starts.
    AEcran.Construire(nullptr);
    AEcran.resize(823, 458);
    AEcran.show();
    QApplication::processEvents();
  }
  // The in-place editor takes inputs from Saisies in order, one per edit, and always reports the
  // Return key as the validation. When the queue is empty it returns no value.
  std::unique_ptr<TFicheListeUtilisateurs> EcranUtilisateurs() {
    auto e = std::make_unique<TFicheListeUtilisateurs>();
    e->LoginOperateur = [this] { return LoginConnecte(); };
    e->Editeur = [this](int, int, const TypeDecisionEcran&, TypeToucheDeValidation& ATouche) -> std::optional<QString> {
      ATouche = tvRetour;
      if (Saisies.empty()) return std::nullopt;
      const QString s = Saisies.front();
      Saisies.pop_front();
      return s;
    };
    Montrer(*e);
    return e;
  }
  // This screen reads the operator as a user number, not a login. The name and port editors share
  // one lambda, so both draw from the same Saisies queue in the order they are called.
  std::unique_ptr<TFrameListeProfilsServeur> EcranPlannings() {
    auto e = std::make_unique<TFrameListeProfilsServeur>();
    e->Operateur = [this] { return FConnecte->GetNumeroUtilisateur(); };
    e->EditeurNom = [this](int, int, const QString&) -> std::optional<QString> {
      if (Saisies.empty()) return std::nullopt;
      const QString s = Saisies.front();
      Saisies.pop_front();
      return s;
    };
    e->EditeurPort = e->EditeurNom;
    Montrer(*e);
    return e;
  }
  std::unique_ptr<TFicheListesAffectationUtilisateurs> EcranAffectations() {
    auto e = std::make_unique<TFicheListesAffectationUtilisateurs>();
    e->Operateur = [this] { return FConnecte->GetNumeroUtilisateur(); };
    Montrer(*e);
    return e;
  }
  // The delay editor ignores the value it is given and always answers 20.
  std::unique_ptr<TFicheProfilsUtilisateurs> EcranProfils() {
    auto e = std::make_unique<TFicheProfilsUtilisateurs>();
    e->LoginOperateur = [this] { return LoginConnecte(); };
    e->EditeurNom = [this](int, const QString&) -> std::optional<QString> {
      if (Saisies.empty()) return std::nullopt;
      const QString s = Saisies.front();
      Saisies.pop_front();
      return s;
    };
    e->EditeurDelai = [](int32_t) -> std::optional<int32_t> { return 20; };
    Montrer(*e);
    return e;
  }

  // The actions as the lists start them.
  static void ModifierUtilisateur(TFicheListeUtilisateurs& AEcran, uint32_t AUtilisateur, C AColonne) {
    // Addresses the cell the way the list does: the column comes from the screen's own column
    // lookup and the row from the user's row on screen.
    AEcran.ListeUtilisateurs->ListeInterne()->Modifier({AEcran.Colonne(AColonne), AEcran.LigneUtilisateur(AUtilisateur)});
  }
  static void SupprimerUtilisateur(TFicheListeUtilisateurs& AEcran, uint32_t AUtilisateur) {
    AEcran.ListeUtilisateurs->ViderSelection();
    // The selection index is one less than the row LigneUtilisateur gives. The selection is
    // cleared first, so the deletion applies to this user alone.
    AEcran.ListeUtilisateurs->SelectionnerLigne(unsigned(AEcran.LigneUtilisateur(AUtilisateur) - 1));
    AEcran.ListeUtilisateursSurSuppression();
  }
  // Row is the planning's position in the screen's source order plus 2, so the first planning, at
  // index 0, is on row 2. The column is found by name, converted to its display rank, and reduced
  // by 1.
  static void ModifierPlanning(TFrameListeProfilsServeur& AEcran, uint32_t APlanning, const char* AColonne) {
    const std::vector<uint32_t> ordre = AEcran.Source.Plannings();
    const int ligne = int(std::find(ordre.begin(), ordre.end(), APlanning) - ordre.begin()) + 2;
    TVmSkinListe* l = AEcran.ListeProfils;
    const int col = l->GetRangAfficheColParNum(l->GetNumColParNom(QString::fromLatin1(AColonne))) - 1;
    // As the list does, the screen is asked first, and the editor runs only when that request
    // returns true. A refusal therefore shows its box without any edit starting.
    if (AEcran.ListeProfilsSurRequeteModification(col, ligne)) AEcran.Editer(col, ligne);
  }
  // Same rule as for plannings: position in the by-name order plus 2. A profile not in that order
  // gives the vector's size plus 2, a row past the last profile.
  static int LigneProfil(const TFicheProfilsUtilisateurs& AEcran, uint32_t AProfil) {
    const std::vector<uint32_t> ordre = AEcran.Source.ProfilsParNom();
    return int(std::find(ordre.begin(), ordre.end(), AProfil) - ordre.begin()) + 2;
  }
  // The list asks before an edit; the edit follows when allowed.
  static void RenommerProfil(TFicheProfilsUtilisateurs& AEcran, uint32_t AProfil) {
    const int ligne = LigneProfil(AEcran, AProfil);
    // Passing false to EditerNom marks this as a rename of an existing row, while the creation
    // case passes true.
    if (AEcran.ListeProfilsUtilisateursSurRequeteModification(ligne)) AEcran.EditerNom(ligne, false);
  }
  static void ChoisirProfil(TFicheProfilsUtilisateurs& AEcran, uint32_t AProfil) {
    // Selection uses the data row, one less than the row LigneProfil returns.
    SelectionnerLigneDonnees(AEcran.ListeProfilsUtilisateurs, LigneProfil(AEcran, AProfil) - 1);
  }

  TRef<IOperationsUtilisateurConnecte> FConnecte;
  // All zero until SetUp fills them with the numbers the base gave.
  uint32_t College = 0, Admin = 0, Dupont = 0, Martin = 0, Profs = 0, Vide = 0, Superviseur = 0;
  // Inputs for the scripted editors, consumed front first. ChaqueRefusEstDit clears it after each
  // case so that inputs one case did not use cannot reach the next.
  std::deque<QString> Saisies;
};

// Each box the screens ask for is a plain box whose text is the message: the screen is never
// handed over as the box's content.
TEST_F(MessagesEcrans, BoitesSimplesAvecLeurTexte) {
  // One case per screen action, holding the expected box type, title and text. An empty title
  // means the box must come with no title.
  struct Cas {
    const char* Nom;
    std::function<void(MessagesEcrans&)> Action;
    uint8_t Type;
    QString Titre;
    QString Texte;
  };
  // The supervisor's display name appears in the expected text, so it is read from the base. The
  // read's result is not checked.
  const QString nomSpr = [this] {
    TypeUtilisateur u;
    B->GetTableUtilisateur()->EssayerLire(Superviseur, u);
    return u.Nom;
  }();
  const std::vector<Cas> cas = {
      {"suppression d'un utilisateur", [](MessagesEcrans& t) { SupprimerUtilisateur(*t.EcranUtilisateurs(), t.Martin); },
       GMS_Confirmation, {}, QStringLiteral("Voulez-vous vraiment supprimer l'utilisateur 'MARTIN'?")},
      {"identifiant du superviseur",
       [](MessagesEcrans& t) { ModifierUtilisateur(*t.EcranUtilisateurs(), t.Superviseur, C::Login); }, GMS_Information,
       {}, QStringLiteral("Impossible de modifier l'identifiant de connexion '") + nomSpr + QStringLiteral("' !")},
      {"poste d'un planning", [](MessagesEcrans& t) { ModifierPlanning(*t.EcranPlannings(), t.College, "03"); },
       GMS_Confirmation, QStringLiteral("Impossible de modifier le poste associé à un planning !"),
       QStringLiteral("Pour modifier le poste associé à un planning, vous devez le supprimer afin de pouvoir charger le "
                      "planning à partir du nouveau poste à associer. Voulez-vous supprimer le poste associé à ce planning ?")},
      {"retrait d'une affectation",
       [](MessagesEcrans& t) {
         // Selects the first data row of the plannings list, then selects DUPONT's user line in
         // the second list. That line is found by scanning Lignes, and its index is shifted by 1
         // for the list.
         auto e = t.EcranAffectations();
         SelectionnerLigneDonnees(e->ListeProfilsServeur, 1);
         const auto& l = e->Lignes();
         for (std::size_t i = 0; i < l.size(); ++i)
           if (l[i].Genre == TypeLigneAffectation::Utilisateur && l[i].Numero == t.Dupont)
             SelectionnerLigneDonnees(e->ListeProfilsUtilEtUtil, int(i) + 1);
         e->ListeProfilsUtilEtUtilSurSuppression();
       },
       GMS_Confirmation, {}, QStringLiteral("Voulez-vous vraiment retirer l'utilisateur 'Dupont' de ce planning ?")},
      {"suppression d'un profil",
       [](MessagesEcrans& t) {
         auto e = t.EcranProfils();
         ChoisirProfil(*e, t.Vide);
         e->ListeProfilsUtilisateursSurSuppression();
       },
       GMS_Confirmation, {}, QStringLiteral("Voulez-vous vraiment supprimer le profil d'utilisation 'Vide'?")},
      {"profil d'administration",
       [](MessagesEcrans& t) {
         RenommerProfil(*t.EcranProfils(), t.B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration());
       },
       GMS_Information, {},
       QStringLiteral("Il est impossible de modifier ou de supprimer le profil d'utilisation \"Administration\".")},
  };
  // Each case gets its own recorder with a single No answer queued. The screen is created inside
  // the action and destroyed at the end of that statement.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TMessagesEnregistres boites;
    boites.Repondre(mrNo);
    c.Action(*this);
    // Exactly one box per action; on failure the texts of all recorded boxes are printed.
    ASSERT_EQ(boites.Demandes.size(), 1u) << qPrintable(boites.Textes().join('\n'));
    const TMessagesEnregistres::Demande& d = boites.Demandes[0];
    // The box must carry no control of its own; on failure the message names the class of the
    // control it would have shown.
    EXPECT_FALSE(d.AvecControle) << "la boîte montrerait " << (d.Controle ? d.Controle->metaObject()->className() : "?");
    EXPECT_EQ(d.Type, c.Type);
    EXPECT_EQ(d.Titre.toStdString(), c.Titre.toStdString());
    EXPECT_EQ(d.Texte.toStdString(), c.Texte.toStdString());
    // Confirmations must offer exactly Yes and No.
    if (c.Type == GMS_Confirmation) {
      EXPECT_EQ(d.Boutons, GMS_BoutonOui | GMS_BoutonNon);
    }
  }
  // Every question was answered No: nothing went.
  EXPECT_TRUE(Existe(Martin));
  // Since every question got No, the user and the profile that the confirmations offered to delete
  // are still there.
  EXPECT_TRUE(B->GetTableGroupeUtilisateurs()->ArticleExiste(Vide));
}

// The real box of the toolkit: the question about a deletion shows its text, and No keeps the user.
TEST_F(MessagesEcrans, LaVraieBoiteMontreLaQuestion) {
  // The toolkit's own service on top of the stack (a stack of its own when there is none).
  const TRef<IPileGestionMessageSimple> precedente = GetPileGestionMessageSimple();
  // The toolkit's box service is pushed on the existing stack. With no stack, a new one is
  // registered holding it, and both are undone after the action.
  const TRef<IGestionMessageSimple> service(Creer<TGestionMessageSimpleSkin>(true));
  if (precedente) {
    precedente->Empiler(service);
  } else {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IInterface>(TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(service))));
  }
  // The screen is made after the service is in place, so its box goes through the real dialog.
  auto e = EcranUtilisateurs();
  QString texte, classe;
  bool ecranDansLaBoite = true;
  // The question is modal and the deletion call does not return while it is open. This timer,
  // polled every 5 ms from the box's own event loop, is what inspects and closes it.
  QTimer regard;
  regard.setInterval(5);
  QObject::connect(&regard, &QTimer::timeout, [&] {
    // Ticks do nothing until the active modal widget is a visible dialog of the toolkit's box
    // class.
    auto* boite = dynamic_cast<TVmCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
    if (!boite || !boite->isVisible()) return;
    // Stopped first so the box is inspected and closed only once.
    regard.stop();
    classe = QString::fromLatin1(boite->metaObject()->className());
    // The text is read only when the box implements INCheckBoxable. Otherwise it stays empty, and
    // the check below fails and prints the box's class.
    if (auto* n = dynamic_cast<INCheckBoxable*>(boite)) texte = n->TexteMessage();
    // Starts true, so the check also fails if no box ever appeared.
    ecranDansLaBoite = boite->isAncestorOf(e.get());
    EnregistrerCaptureEcrans(boite, QStringLiteral("confirmation_suppression_utilisateur"));
    // The box is made the active window so that the Escape key reaches it. Escape closes it
    // without the Yes answer, so MARTIN must remain.
    QApplication::setActiveWindow(boite);
    QTest::keyClick(boite, Qt::Key_Escape);
  });
  regard.start();
  SupprimerUtilisateur(*e, Martin);
  // Undoes exactly what was done above: the service is popped from an existing stack, or the stack
  // that was registered is removed.
  if (precedente)
    precedente->Depiler();
  else
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  EXPECT_EQ(texte, QStringLiteral("Voulez-vous vraiment supprimer l'utilisateur 'MARTIN'?")) << qPrintable(classe);
  EXPECT_FALSE(ecranDansLaBoite);
  // Showing the box did not give the screen a parent.
  EXPECT_EQ(e->parentWidget(), nullptr);
  EXPECT_TRUE(Existe(Martin));
}

// A connected user who administers nothing goes through the actions of every screen: each one ends
// in a box, with the screen's own rule where it has one, else the base's refusal; nothing changes.
TEST_F(MessagesEcrans, ChaqueRefusEstDit) {
  // The base's refusal text, expected as the last box of every case where the screen has no rule
  // of its own.
  const QString refusBase = TexteModificationBaseRefusee;
  struct Cas {
    const char* Nom;
    std::function<void(MessagesEcrans&)> Action;
    QString Message;  // the last box's text
  };
  // Builds an action that loads the given inputs and then edits MARTIN's cell in the given column
  // of a fresh users screen.
  const auto utilisateurs = [](C AColonne, std::deque<QString> ASaisies) {
    return [AColonne, ASaisies](MessagesEcrans& t) {
      t.Saisies = ASaisies;
      ModifierUtilisateur(*t.EcranUtilisateurs(), t.Martin, AColonne);
    };
  };
  const std::vector<Cas> cas = {
      // The users screen.
      {"utilisateurs : administrateur", utilisateurs(C::Admin, {}),
       QStringLiteral("Seul le SPR peut permettre à un utilisateur de devenir administrateur.")},
      {"utilisateurs : mot de passe", utilisateurs(C::MotDePasse, {QStringLiteral("x")}),
       QStringLiteral("Seul le SPR peut modifier les mots de passe.")},
      {"utilisateurs : verrou", utilisateurs(C::Verrou, {}), refusBase},
      {"utilisateurs : identifiant", utilisateurs(C::Login, {QStringLiteral("MARTEL")}), refusBase},
      {"utilisateurs : nom", utilisateurs(C::Nom, {QStringLiteral("Martel")}), refusBase},
      {"utilisateurs : prénom", utilisateurs(C::Prenom, {QStringLiteral("Paul")}), refusBase},
      {"utilisateurs : civilité", utilisateurs(C::Civilite, {QStringLiteral("M.")}), refusBase},
      {"utilisateurs : email", utilisateurs(C::Email, {QStringLiteral("m@e.fr")}), refusBase},
      {"utilisateurs : téléphone fixe", utilisateurs(C::TelFixe, {QStringLiteral("01")}), refusBase},
      {"utilisateurs : téléphone portable", utilisateurs(C::TelPortable, {QStringLiteral("06")}), refusBase},
      {"utilisateurs : création",
       [](MessagesEcrans& t) {
         // The inputs are loaded after the screen is built and consumed in order by the creation's
         // successive edits, which start on row 1 in the login column.
         auto e = t.EcranUtilisateurs();
         t.Saisies = {QStringLiteral("NOUVEAU"), QStringLiteral("Nouveau"), QStringLiteral("Jean")};
         e->ListeUtilisateurs->ListeInterne()->Creer({e->Colonne(C::Login), 1});
       },
       refusBase},
      {"utilisateurs : suppression", [](MessagesEcrans& t) { SupprimerUtilisateur(*t.EcranUtilisateurs(), t.Martin); },
       refusBase},
      {"utilisateurs : suppression d'un affecté",
       [](MessagesEcrans& t) { SupprimerUtilisateur(*t.EcranUtilisateurs(), t.Dupont); },
       QStringLiteral("Impossible de supprimer un utilisateur affecté à un profil d'utilisation pour au moins un planning !")},
      // The plannings screen: every column but the state.
      {"plannings : nom", [](MessagesEcrans& t) { ModifierPlanning(*t.EcranPlannings(), t.College, "01"); },
       QStringLiteral("L'utilisateur DUPONT n'est pas un administrateur de ce planning !")},
      {"plannings : poste", [](MessagesEcrans& t) { ModifierPlanning(*t.EcranPlannings(), t.College, "03"); },
       QStringLiteral("L'utilisateur DUPONT n'est pas un administrateur de ce planning !")},
      {"plannings : administrateurs", [](MessagesEcrans& t) { ModifierPlanning(*t.EcranPlannings(), t.College, "04"); },
       QStringLiteral("L'utilisateur DUPONT n'est pas un administrateur de ce planning !")},
      {"plannings : port", [](MessagesEcrans& t) { ModifierPlanning(*t.EcranPlannings(), t.College, "09"); },
       QStringLiteral("L'utilisateur DUPONT n'est pas un administrateur de ce planning !")},
      // The user-profiles screen.
      {"profils : renommer un profil utilisé", [](MessagesEcrans& t) { RenommerProfil(*t.EcranProfils(), t.Profs); },
       QStringLiteral("Impossible de modifier ou de supprimer un profil d'utilisation dans lequel sont affectés des "
                      "utilisateurs pour au moins un planning !")},
      {"profils : renommer",
       [](MessagesEcrans& t) {
         // Vide is unused, so the screen's own rule does not stop the rename, and the refusal has
         // to come from the base.
         t.Saisies = {QStringLiteral("Remplaçants")};
         RenommerProfil(*t.EcranProfils(), t.Vide);
       },
       refusBase},
      {"profils : créer",
       [](MessagesEcrans& t) {
         t.Saisies = {QStringLiteral("Stagiaires")};
         // Row 1 with true, which is the creation path of the name editor.
         t.EcranProfils()->EditerNom(1, true);
       },
       refusBase},
      {"profils : type",
       [](MessagesEcrans& t) {
         auto e = t.EcranProfils();
         // The type is edited on Vide's row; no input is queued for it.
         e->EditerType(LigneProfil(*e, t.Vide));
       },
       refusBase},
      {"profils : droit",
       [](MessagesEcrans& t) {
         auto e = t.EcranProfils();
         ChoisirProfil(*e, t.Vide);
         // Finds the index of the right named SBCreerMatiere1 in ElementsDroits. The later match
         // wins, and -1 means it was not found.
         int indice = -1;
         for (std::size_t i = 0; i < ElementsDroits.size(); ++i)
           if (QLatin1String(ElementsDroits[i].Nom) == QLatin1String("SBCreerMatiere1")) indice = int(i);
         // A fatal assertion here returns only from this lambda; the check after the action turns
         // it into the end of the test.
         ASSERT_GE(indice, 0);
         TVmCustomCheckBox* c = e->Droits->Case(indice);
         // A missing or disabled box could not be clicked, so the case would prove nothing.
         ASSERT_TRUE(c && c->isEnabled());
         // The state is flipped without a click, then the click handler runs, so the handler sees
         // the new state as after a real click. The automatic-disconnection case below works the
         // same way.
         c->SetCheckedSansClic(!c->Checked());
         e->Droits->CliquerCase(indice);
       },
       refusBase},
      {"profils : déconnexion automatique",
       [](MessagesEcrans& t) {
         auto e = t.EcranProfils();
         ChoisirProfil(*e, t.Vide);
         e->CBDeconnexionAutomatique->SetCheckedSansClic(!e->CBDeconnexionAutomatique->Checked());
         e->CBDeconnexionAutomatiqueClick();
       },
       refusBase},
      {"profils : supprimer",
       [](MessagesEcrans& t) {
         auto e = t.EcranProfils();
         ChoisirProfil(*e, t.Vide);
         e->ListeProfilsUtilisateursSurSuppression();
       },
       refusBase},
  };
  // The profiles file's bytes are saved before any case, and compared after all of them to show
  // the base wrote nothing.
  const QByteArray fichier = Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils")));
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Each case runs with DUPONT connected. He was created without AdminPotentiel, is assigned
    // only to Profs, and does not administer the planning.
    Connecter(Dupont);
    TMessagesEnregistres boites;
    // Every question is answered Yes: the refusal comes after it.
    for (int i = 0; i < 3; ++i) boites.Repondre(mrYes);
    c.Action(*this);
    // Stops the test if a fatal assertion failed inside the action, since that only left the
    // lambda.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(boites.Demandes.empty());
    for (const TMessagesEnregistres::Demande& d : boites.Demandes) EXPECT_FALSE(d.AvecControle) << qPrintable(d.Texte);
    // Earlier boxes may be confirmations; only the last one, the refusal, must be an information
    // box with the case's text.
    EXPECT_EQ(boites.Demandes.back().Type, GMS_Information);
    EXPECT_EQ(boites.Demandes.back().Texte.toStdString(), c.Message.toStdString()) << qPrintable(boites.Textes().join('\n'));
    // Drops inputs the case did not use, so they cannot reach the next case.
    Saisies.clear();
  }
  // Nothing of the base changed.
  EXPECT_EQ(Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils"))), fichier);
  // The user the deletion case targeted was kept.
  EXPECT_TRUE(Existe(Martin));
}

}  // namespace
