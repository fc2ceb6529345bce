// The users screen over a real user base (the controller's manager in a temporary folder): who may
// change which cell of which row, the creation row, the confirmed deletion, where editing goes on,
// the guest left out, the password never shown, the layout, and pictures of the screen.

#include "../../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "aide_captures_ecrans.h"
#include "appels_fichier.h"
#include "attente_patience.h"
#include "controles_pack.h"
#include "ecran_utilisateurs.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "longueur_saisie.h"
#include "panel_titre.h"
#include "skin_liste.h"
#include "transaction_base.h"
#include "progression_essai.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace {

// Users: SPR and INV (initial articles), DUPONT and MARTIN (plain, DUPONT with a password),
// BERNARD (assigned to a planning with a plain profile), CHEF (administrator of that planning).
class EcranUtilisateurs : public EnvironnementBaseControleur {
 public:
  struct Saisie {
    std::optional<QString> Texte;
    TypeToucheDeValidation Touche = tvRetour;
  };
  struct Ouverture {
    int Col = 0;
    int Row = 0;
    TypeDecisionEcran Decision;
  };

  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    TXiUtilisateur* t = B->GetTableUtilisateur();
    Spr = t->NumeroSuperUtilisateur();
    Invite = t->NumeroInvite();
    Dupont = Utilisateur(QStringLiteral("DUPONT"), QStringLiteral("Dupont"), QStringLiteral("Jean"));
    Martin = Utilisateur(QStringLiteral("MARTIN"), QStringLiteral("Martin"), QStringLiteral("Paul"));
    Bernard = Utilisateur(QStringLiteral("BERNARD"), QStringLiteral("Bernard"), QStringLiteral("Luc"));
    Chef = Utilisateur(QStringLiteral("CHEF"), QStringLiteral("Chef"), QStringLiteral("Anne"));
    TypeUtilisateur u = Lire(Dupont);
    u.MotDePasse.SetValeur(QStringLiteral("SECRET"));
    t->Modifier(Dupont, &u);
    const uint32_t planning = CreerProfil(B, QStringLiteral("Collège"), QStringLiteral("49300"));
    Affecter(Bernard, CreerGroupeTable(QStringLiteral("Profs"), GA_Modif), planning);
    Affecter(Chef, B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration(), planning);
    Construire();
  }
  void TearDown() override {
    delete Ecran;
    EnvironnementBaseControleur::TearDown();
  }
  uint32_t Utilisateur(const QString& ALogin, const QString& ANom, const QString& APrenom) {
    return CreerUtilisateurTable(ALogin, [&](TypeUtilisateur& u) {
      u.GenreUtilisateur = GU_Standard;
      u.Nom = ANom;
      u.Prenom = APrenom;
      u.MDPModifiable = true;
    });
  }
  TypeUtilisateur Lire(uint32_t ANumero) {
    TypeUtilisateur u;
    EXPECT_TRUE(B->GetTableUtilisateur()->EssayerLire(ANumero, u));
    return u;
  }
  void Construire() {
    Ecran = new TFicheListeUtilisateurs;
    Ecran->LoginOperateur = [this] { return Operateur; };
    Ecran->Message = [this](const QString& m, const QString& titre) { Messages << titre + " | " + m; };
    Ecran->Confirmer = [this](const QString& m) {
      Questions << m;
      return Reponse;
    };
    Ecran->Editeur = [this](int ACol, int ARow, const TypeDecisionEcran& d, TypeToucheDeValidation& ATouche) {
      Ouvertures.push_back({ACol, ARow, d});
      if (SurEditeur) SurEditeur();
      if (Saisies.empty()) return std::optional<QString>();
      const Saisie s = Saisies.front();
      Saisies.pop_front();
      ATouche = s.Touche;
      return s.Texte;
    };
    Ecran->ImporterLdap = [this](IActualisable*) { Messages << "LDAP"; };
    Ecran->ImporterAscii = [this](IActualisable*) { Messages << "ASCII"; };
    Ecran->Construire(nullptr);
    Ecran->resize(823, 458);
    Ecran->show();
    QApplication::processEvents();
  }
  // The operator acts: the screen reads his login, the services see him as the active user.
  void Operer(const QString& ALogin) {
    Operateur = ALogin;
    Agir(B->GetTableUtilisateur()->RechercherParLogin(QStringView(ALogin)));
    Messages.clear();
    Questions.clear();
    Ouvertures.clear();
  }
  int Ligne(uint32_t n) { return Ecran->LigneUtilisateur(n); }
  int Col(TypeColonneUtilisateurs c) { return Ecran->Colonne(c); }
  // The edit of a cell as a double click starts it.
  void Modifier(uint32_t n, TypeColonneUtilisateurs c, std::deque<Saisie> ASaisies = {}) {
    Saisies = std::move(ASaisies);
    Ecran->ListeUtilisateurs->ListeInterne()->Modifier({Col(c), Ligne(n)});
  }
  void Creer(std::deque<Saisie> ASaisies) {
    Saisies = std::move(ASaisies);
    Ecran->ListeUtilisateurs->ListeInterne()->Creer({Col(TypeColonneUtilisateurs::Login), 1});
  }
  QString Nom(uint32_t n) { return Lire(n).Nom; }

  TFicheListeUtilisateurs* Ecran = nullptr;
  uint32_t Spr = 0, Invite = 0, Dupont = 0, Martin = 0, Bernard = 0, Chef = 0;
  QString Operateur = QStringLiteral("SPR");
  QStringList Messages, Questions;
  std::vector<Ouverture> Ouvertures;
  std::deque<Saisie> Saisies;
  std::function<void()> SurEditeur;
  bool Reponse = true;
};

using C = TypeColonneUtilisateurs;

TEST_F(EcranUtilisateurs, ListeTrieeSansInviteEtColonnes) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  QStringList logins;
  for (int r = 2; r < 2 + int(Ecran->Affichage().size()); ++r) logins << Ecran->TexteCellule(C::Login, r);
  EXPECT_EQ(logins, QStringList({"BERNARD", "CHEF", "DUPONT", "MARTIN", "SPR"}));
  EXPECT_EQ(Ligne(Invite), 0);
  EXPECT_EQ(Ecran->ListeUtilisateurs->RowCount(), 7);
  EXPECT_EQ(t->IdentParNumero(Spr), Ecran->Affichage().back().IdentUtil);
  // Components found by name; the columns in their order with their titles' widths and hints.
  for (const char* nom : {"PanelPrincipal", "PanelTitre", "ListeUtilisateurs", "PanelRecupererUtilisateurs",
                          "LabelRecupererUtilisateurs", "CBVersions", "BtnValider", "BtnImporter", "BtnImportAscii"})
    EXPECT_NE(Ecran->findChild<QWidget*>(QString::fromLatin1(nom)), nullptr) << nom;
  TVmSkinListe* l = Ecran->ListeUtilisateurs;
  const std::vector<std::pair<QString, int>> colonnes = {{"00", 100}, {"01", 100}, {"07", 80}, {"10", 30},
                                                         {"02", 32},  {"03", 80},  {"04", 20}, {"05", 170},
                                                         {"08", 80},  {"09", 80},  {"06", 100}};
  ASSERT_EQ(l->GetNbColonnes(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(l->GetNomColParRangAffiche(i + 1), colonnes[std::size_t(i)].first);
    EXPECT_EQ(l->GetLargeurColParNum(i + 1), colonnes[std::size_t(i)].second);
  }
  EXPECT_EQ(l->ListeInterne()->Liste.OrdreEdition()[0], 1);
  EXPECT_EQ(l->ListeInterne()->Liste.OrdreEdition()[2], 3);
  EXPECT_EQ(l->ListeInterne()->Liste.OrdreEdition()[3], 0);
  EXPECT_EQ(l->FixedRows(), 2);
  EXPECT_EQ(l->FixedColor(), TColor(0xE5FFFE));
  EXPECT_EQ(l->LibelleCreationLong(), "Cliquez ici pour créer un utilisateur");
  EXPECT_TRUE(l->ListeInterne()->Liste.GetColParNum(5)->HintCelluleTitre().startsWith("Administrateurs : Désigner"));
  EXPECT_TRUE(l->ListeInterne()->Liste.GetColParNum(7)->HintCelluleTitre().startsWith("Verrou : pour interdire"));
  EXPECT_EQ(Ecran->PanelTitre->Caption(), "Utilisateurs ORBALIS");
  QStringList annees;
  for (int i = 0; i < Ecran->CBVersions->count(); ++i) annees << Ecran->CBVersions->itemText(i);
  EXPECT_EQ(annees, QStringList({" 2012", " 2011", " 2010", " 2009", " 2008", " 2007", " 2006"}));
  EXPECT_EQ(Ecran->CBVersions->currentIndex(), 1);
  EXPECT_EQ(Ecran->ListeUtilisateursSurAccederInfoFantome(Ligne(Dupont)), "Dupont Jean");
}

TEST_F(EcranUtilisateurs, MotDePasseJamaisMontre) {
  // A fixed mask whatever the length; nothing without password.
  TypeUtilisateur u = Lire(Martin);
  u.MotDePasse.SetValeur(QStringLiteral("AB"));
  B->GetTableUtilisateur()->Modifier(Martin, &u);
  Ecran->Actualiser();
  EXPECT_EQ(Ecran->TexteCellule(C::MotDePasse, Ligne(Dupont)), Ecran->TexteCellule(C::MotDePasse, Ligne(Martin)));
  EXPECT_FALSE(Ecran->TexteCellule(C::MotDePasse, Ligne(Dupont)).isEmpty());
  EXPECT_EQ(Ecran->TexteCellule(C::MotDePasse, Ligne(Bernard)), "");
  // The supervisor's editor opens empty and masked; the entry is set, even on a locked password.
  u = Lire(Dupont);
  u.MDPModifiable = false;
  B->GetTableUtilisateur()->Modifier(Dupont, &u);
  Operer("SPR");
  Modifier(Dupont, C::MotDePasse, {{QStringLiteral("nouveau")}});
  ASSERT_FALSE(Ouvertures.empty());
  EXPECT_TRUE(Ouvertures[0].Decision.Masque);
  EXPECT_EQ(Ouvertures[0].Decision.TexteInitial, "");
  EXPECT_EQ(Ouvertures[0].Decision.LongueurMax, 12);
  EXPECT_EQ(Lire(Dupont).MotDePasse.GetValeur(), "NOUVEAU");
}

TEST_F(EcranUtilisateurs, QuiPeutModifierQuoi) {
  const QString nomSpr = Nom(Spr);
  struct Cas {
    const char* Operateur;
    uint32_t EcranUtilisateurs::*Ligne;
    C Colonne;
    std::optional<QString> Saisie;
    QString Message;  // empty: none
    std::function<bool(EcranUtilisateurs&)> Effet;  // unset: nothing changed
  };
  const auto nommant = [&](const char* ATexte) { return QStringLiteral(" | ") + ATexte + " '" + nomSpr + "' !"; };
  const std::vector<Cas> cas = {
      {"SPR", &EcranUtilisateurs::Spr, C::Login, QStringLiteral("X"), nommant("Impossible de modifier l'identifiant de connexion"), {}},
      {"DUPONT", &EcranUtilisateurs::Spr, C::Nom, QStringLiteral("X"), nommant("Impossible de modifier le nom de l'utilisateur"), {}},
      {"SPR", &EcranUtilisateurs::Spr, C::Prenom, QStringLiteral("X"), nommant("Impossible de modifier le prénom de l'utilisateur"), {}},
      {"SPR", &EcranUtilisateurs::Spr, C::Civilite, QStringLiteral("X"), nommant("Impossible de modifier la civilité de l'utilisateur"), {}},
      {"SPR", &EcranUtilisateurs::Spr, C::Admin, {}, " | Le superviseur est toujours administrateur !", {}},
      {"DUPONT", &EcranUtilisateurs::Spr, C::MotDePasse, QStringLiteral("X"), nommant("Impossible de modifier le mot de passe de l'utilisateur"), {}},
      {"SPR", &EcranUtilisateurs::Spr, C::Verrou, {}, nommant("Impossible de modifier le verrouillage du mot de passe pour l'utilisateur"), {}},
      {"DUPONT", &EcranUtilisateurs::Martin, C::Admin, {}, " | Seul le SPR peut permettre à un utilisateur de devenir administrateur.", {}},
      {"DUPONT", &EcranUtilisateurs::Martin, C::MotDePasse, QStringLiteral("X"), " | Seul le SPR peut modifier les mots de passe.", {}},
      {"SPR", &EcranUtilisateurs::Chef, C::Admin, {}, "Modification impossible ! | Cet utilisateur est déjà administrateur d'un planning.", {}},
      {"SPR", &EcranUtilisateurs::Martin, C::Admin, {}, {}, [](EcranUtilisateurs& f) { return !f.Lire(f.Martin).AdminPotentiel; }},
      {"SPR", &EcranUtilisateurs::Bernard, C::Admin, {}, {}, [](EcranUtilisateurs& f) { return !f.Lire(f.Bernard).AdminPotentiel; }},
      {"CHEF", &EcranUtilisateurs::Martin, C::Verrou, {}, {}, [](EcranUtilisateurs& f) { return !f.Lire(f.Martin).MDPModifiable; }},
      // The service refuses a user who administers nothing: its refusal shown, the failure journalled.
      {"DUPONT", &EcranUtilisateurs::Bernard, C::Verrou, {}, QStringLiteral(" | ") + TexteModificationBaseRefusee, {}},
      {"SPR", &EcranUtilisateurs::Bernard, C::Verrou, {}, {}, [](EcranUtilisateurs& f) { return !f.Lire(f.Bernard).MDPModifiable; }},
      {"SPR", &EcranUtilisateurs::Martin, C::MotDePasse, QStringLiteral("abc"), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).MotDePasse.GetValeur() == "ABC"; }},
      {"SPR", &EcranUtilisateurs::Spr, C::MotDePasse, QStringLiteral("maitre"), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Spr).MotDePasse.GetValeur() == "MAITRE"; }},
      {"SPR", &EcranUtilisateurs::Spr, C::Email, QStringLiteral("\t spr@ecole.fr \n"), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Spr).Email == "spr@ecole.fr"; }},
      {"CHEF", &EcranUtilisateurs::Martin, C::Civilite, QStringLiteral("M."), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).Civilite == "M."; }},
      {"SPR", &EcranUtilisateurs::Martin, C::TelFixe, QStringLiteral(" 01 02 "), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).NumTelephoneFixe == " 01 02 "; }},
      {"SPR", &EcranUtilisateurs::Martin, C::TelPortable, QStringLiteral("06"), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).NumTelephonePortable == "06"; }},
      {"SPR", &EcranUtilisateurs::Martin, C::Login, QStringLiteral(" dupont "), " | Identifiant déjà existant", {}},
      {"SPR", &EcranUtilisateurs::Martin, C::Login, QStringLiteral(" martel "), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).LoginUtilisateur.GetValeur() == "MARTEL"; }},
      {"SPR", &EcranUtilisateurs::Martin, C::Nom, QStringLiteral("Dupont"), {}, [](EcranUtilisateurs& f) { return f.Lire(f.Martin).Nom == "Dupont"; }},
      {"SPR", &EcranUtilisateurs::Martin, C::Prenom, QStringLiteral("Jean"), " | Cet utilisateur existe déjà", {}},
  };
  for (const Cas& c : cas) {
    EnvironnementBaseUtilisateurs::Messages().clear();
    FEvenements.clear();
    const uint32_t n = this->*c.Ligne;
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Operateur).arg(n).arg(int(c.Colonne)).toStdString());
    const TypeUtilisateur avant = Lire(n);
    Operer(QString::fromLatin1(c.Operateur));
    Modifier(n, c.Colonne, {{c.Saisie}});
    EXPECT_EQ(Messages, c.Message.isEmpty() ? QStringList{} : QStringList{c.Message});
    const TypeUtilisateur apres = Lire(n);
    if (c.Effet) {
      EXPECT_TRUE(c.Effet(*this)) << qPrintable(EnvironnementBaseUtilisateurs::Messages().join(" / ") + (FEvenements.empty() ? QString() : FEvenements.back().Message));
    } else {
      EXPECT_EQ(apres.Nom, avant.Nom);
      EXPECT_EQ(apres.Prenom, avant.Prenom);
      EXPECT_EQ(apres.AdminPotentiel, avant.AdminPotentiel);
      EXPECT_EQ(apres.MDPModifiable, avant.MDPModifiable);
      EXPECT_TRUE(apres.MotDePasse.MemeValeurQue(avant.MotDePasse));
      EXPECT_EQ(apres.LoginUtilisateur.GetValeur(), avant.LoginUtilisateur.GetValeur());
    }
  }
  // The failed first name reached the journal.
  EXPECT_TRUE(Journalise(QStringLiteral("ModifierPrenomUtilisateur")));
  // A failed creation too, under its own name.
  uint32_t cree = 0;
  TypeLoginCrypte login;
  login.SetValeur(QStringLiteral("DUPONT"));
  EXPECT_FALSE(CreerUtilisateurStandard(QStringLiteral("Autre"), QString(), login, cree));
  EXPECT_TRUE(Journalise(QStringLiteral("CreerUtilisateur")));
}

TEST_F(EcranUtilisateurs, CelluleClaires) {
  // SPR's row: login .. Adm. and V always; the rest too for another operator. Other rows: Adm. and
  // the password for another operator. LDAP everywhere.
  const std::vector<C> colonnes = {C::Login, C::Nom,     C::Prenom,  C::Civilite,    C::Admin, C::MotDePasse,
                                   C::Verrou, C::Email, C::TelFixe, C::TelPortable, C::Ldap};
  const auto vues = [&](uint32_t n) {
    QString vu;
    for (C c : colonnes) vu += Ecran->CelluleClaire(c, Ligne(n)) ? '1' : '0';
    return vu;
  };
  // BERNARD's password locked, for the picture.
  TypeUtilisateur u = Lire(Bernard);
  u.MDPModifiable = false;
  B->GetTableUtilisateur()->Modifier(Bernard, &u);
  Ecran->Actualiser();
  EXPECT_EQ(Ecran->ImageCellule(C::Verrou, Ligne(Bernard)), "VERROUROUGE");
  Operer("SPR");
  EXPECT_EQ(vues(Spr), "11111010001");
  EXPECT_EQ(vues(Martin), "00000000001");
  EXPECT_EQ(Ecran->ImageCellule(C::Admin, Ligne(Martin)), "COCHEVERTE");
  EXPECT_EQ(Ecran->ImageCellule(C::Verrou, Ligne(Martin)), "");
  EXPECT_EQ(Ecran->ImageCellule(C::Verrou, Ligne(Spr)), Lire(Spr).MDPModifiable ? "" : "VERROUROUGE");
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("utilisateurs_spr"));
  Operer("DUPONT");
  EXPECT_EQ(vues(Spr), "11111111111");
  EXPECT_EQ(vues(Martin), "00001100001");
  Ecran->ListeUtilisateurs->ListeInterne()->viewport()->update();
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("utilisateurs_autre"));
}

TEST_F(EcranUtilisateurs, CreationDansLaLigneDeCreation) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const auto nombre = [t] { return t->GetNumerosArticles().size(); };
  const std::size_t avant = nombre();
  Operer("SPR");
  // An existing login in another case and with blanks: the message, and the login asked again.
  Creer({{QStringLiteral("  dupont ")}, {std::nullopt}});
  EXPECT_EQ(Messages, QStringList({" | Identifiant déjà existant"}));
  ASSERT_EQ(Ouvertures.size(), 2u);
  EXPECT_EQ(Ouvertures[1].Col, Col(C::Login));
  EXPECT_EQ(Ouvertures[1].Row, 1);
  EXPECT_EQ(nombre(), avant);
  // A name and first name another user has: the message, nothing created.
  Operer("SPR");
  Creer({{QStringLiteral("JDUPONT")}, {QStringLiteral("Dupont")}, {QStringLiteral("Jean")}, {std::nullopt}});
  EXPECT_EQ(Messages, QStringList({" | Cet utilisateur existe déjà"}));
  EXPECT_EQ(nombre(), avant);
  EXPECT_EQ(Ecran->NomEnCreation(), "");
  // A new user with an empty first name; the picture is taken while the first name is asked.
  Operer("SPR");
  SurEditeur = [this] {
    if (Ouvertures.size() != 3) return;
    EnregistrerCaptureEcrans(Ecran, QStringLiteral("utilisateurs_creation"));
    EXPECT_EQ(Ecran->NomEnCreation(), "Durand");
  };
  Creer({{QStringLiteral("durand")}, {QStringLiteral("Durand")}, {QStringLiteral("")}, {std::nullopt}});
  SurEditeur = nullptr;
  EXPECT_TRUE(Messages.isEmpty());
  ASSERT_EQ(Ouvertures.size(), 4u);
  EXPECT_EQ(Ouvertures[1].Col, Col(C::Nom));
  EXPECT_EQ(Ouvertures[2].Col, Col(C::Prenom));
  EXPECT_EQ(Ouvertures[3].Col, Col(C::Login));  // the next creation starts
  const uint32_t n = t->RechercherParLogin(QStringView(u"DURAND"));
  ASSERT_NE(n, 0u);
  const TypeUtilisateur u = Lire(n);
  EXPECT_EQ(u.GenreUtilisateur, GU_Standard);
  EXPECT_EQ(u.Nom, "Durand");
  EXPECT_EQ(u.Prenom, "");
  EXPECT_FALSE(u.AdminPotentiel);
  EXPECT_FALSE(u.MDPModifiable);
  EXPECT_EQ(u.MotDePasse.Longueur(), 0);
  EXPECT_NE(Ligne(n), 0);
  EXPECT_EQ(Ecran->ImageCellule(C::Admin, Ligne(n)), "");
  EXPECT_EQ(Ecran->ImageCellule(C::Verrou, Ligne(n)), "VERROUROUGE");
  // A name entry abandoned clears it.
  Operer("SPR");
  Creer({{QStringLiteral("LEGRAND")}, {QStringLiteral("Legrand"), tvAucune}});
  EXPECT_EQ(Ecran->NomEnCreation(), "");
  EXPECT_EQ(t->RechercherParLogin(QStringView(u"LEGRAND")), 0u);
}

// A login that looks like another user's, or holds a character that shows nothing or a blank of
// another kind, is refused with its reason (naming that login, or the character), in a creation
// (which stays on the login) as in a change; a user keeps his own login validated again.
TEST_F(EcranUtilisateurs, UnLoginQuiPasseraitPourUnAutreEstRefuseAvecSaRaison) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const std::size_t avant = t->GetNumerosArticles().size();
  const QString cyrillique = QStringLiteral("MART\u0406N");  // a Ukrainian І
  const QString confondu = QStringLiteral(" | L'identifiant de connexion \"%1\" se confond à l'écran avec l'identifiant "
                                          "existant \"MARTIN\" (caractères qui diffèrent : U+0406)")
                               .arg(cyrillique);
  Operer("SPR");
  Creer({{cyrillique}, {std::nullopt}});
  EXPECT_EQ(Messages, QStringList({confondu}));
  ASSERT_EQ(Ouvertures.size(), 2u);
  EXPECT_EQ(Ouvertures[1].Col, Col(C::Login));
  EXPECT_EQ(Ouvertures[1].Row, 1);
  EXPECT_EQ(t->GetNumerosArticles().size(), avant);
  Operer("SPR");
  Modifier(Dupont, C::Login, {{cyrillique}});
  EXPECT_EQ(Messages, QStringList({confondu}));
  EXPECT_EQ(Lire(Dupont).LoginUtilisateur.GetValeur(), "DUPONT");
  Operer("SPR");
  Modifier(Dupont, C::Login, {{QStringLiteral("DU\u2003PONT")}});
  EXPECT_EQ(Messages, QStringList({QStringLiteral(" | L'identifiant de connexion \"DU\u2003PONT\" contient le caractère U+2003, "
                                                  "invisible ou espace autre que l'espace ordinaire : il passerait pour un autre")}));
  EXPECT_EQ(Lire(Dupont).LoginUtilisateur.GetValeur(), "DUPONT");
  // His own login again, in lower case: no message.
  Operer("SPR");
  Modifier(Martin, C::Login, {{QStringLiteral("martin")}});
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  EXPECT_EQ(Lire(Martin).LoginUtilisateur.GetValeur(), "MARTIN");
}

// The login and name editors refuse a text holding a tab or a line break (two spreadsheet cells
// pasted together), with a hint under the cell; the picture shows it.
TEST_F(EcranUtilisateurs, UnCaractereDeControleEstRefuseDansLesEditeurs) {
  Operer("SPR");
  TKrVStringList* liste = Ecran->ListeUtilisateurs->ListeInterne();
  TypeLigneUtilisateur ligne;
  ligne.Nom = QStringLiteral("Martin");
  ligne.TexteCellule = QStringLiteral("MARTIN");
  const TypeDecisionEcran d = DecisionEditionUtilisateur(TypeOperateurEcran::Superviseur, ligne, C::Login);
  ASSERT_TRUE(d.SansControle);
  QString vu;
  int refus = -1;
  QTimer::singleShot(0, [&] {
    auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editeur) {
      ADD_FAILURE() << "pas d'éditeur";
      return;
    }
    editeur->end(false);
    QApplication::clipboard()->setText(QStringLiteral("MAR\tTIN\nPaul"));
    editeur->paste();
    QApplication::processEvents();
    vu = editeur->text();
    refus = NombreRefusCaractereControle(editeur);
    // The screen and the hint over it, as the eye sees them.
    QImage image = Ecran->grab().toImage();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits("QTipLabel")) {
        QPainter peintre(&image);
        peintre.drawPixmap(Ecran->mapFromGlobal(w->pos()), w->grab());
      }
    QDir().mkpath(QStringLiteral(ORB_BINARY_DIR "/controller/ecrans/captures"));
    image.save(QStringLiteral(ORB_BINARY_DIR "/controller/ecrans/captures/utilisateurs_controle_refuse.png"));
    QTest::keyClick(editeur, Qt::Key_Escape);
  });
  QString texte = d.TexteInitial;
  uint8_t touche = 0;
  EXPECT_FALSE(EditerCelluleTexte(liste, Col(C::Login), Ligne(Martin), d.LongueurMax, true, false, ValiderSurEntree, touche,
                                  texte, d.SansControle));
  EXPECT_EQ(vu, QStringLiteral("MARTIN"));
  EXPECT_EQ(refus, 1);
  EXPECT_EQ(Lire(Martin).LoginUtilisateur.GetValeur(), QStringLiteral("MARTIN"));
}

// A login validated empty or blank says why and the creation stays on the login, so that the name
// typed next does not become the login; names keep no blanks around them.
TEST_F(EcranUtilisateurs, LoginVideDitPourquoiEtResteSurLeLogin) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  Operer("SPR");
  Creer({{QStringLiteral("")}, {QStringLiteral("   ")}, {QStringLiteral("moreau")}, {QStringLiteral(" ")},
         {QStringLiteral("  Moreau ")}, {QStringLiteral(" Émile  ")}, {std::nullopt}});
  const QString loginVide = QStringLiteral(" | ") + LireChaine(ListeUtilisateurs_RS_LoginVide);
  const QString nomVide = QStringLiteral(" | ") + LireChaine(ListeUtilisateurs_RS_NomVide);
  EXPECT_EQ(Messages, QStringList({loginVide, loginVide, nomVide}));
  ASSERT_EQ(Ouvertures.size(), 7u);
  const int attendues[] = {Col(C::Login), Col(C::Login), Col(C::Login), Col(C::Nom), Col(C::Nom), Col(C::Prenom),
                           Col(C::Login)};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(Ouvertures[i].Col, attendues[i]) << "ouverture " << i;
    EXPECT_EQ(Ouvertures[i].Row, 1) << "ouverture " << i;
  }
  const uint32_t n = t->RechercherParLogin(QStringView(u"MOREAU"));
  ASSERT_NE(n, 0u);
  EXPECT_EQ(Nom(n), "Moreau");
  EXPECT_EQ(Lire(n).Prenom, QString::fromUtf8("Émile"));
  // An existing user's name typed with blanks keeps none.
  Operer("SPR");
  Modifier(Martin, C::Prenom, {{QStringLiteral("  Pierre ")}});
  EXPECT_EQ(Lire(Martin).Prenom, "Pierre");
}

TEST_F(EcranUtilisateurs, SuppressionConfirmee) {
  const auto supprimer = [&](uint32_t n) {
    Ecran->ListeUtilisateurs->ViderSelection();
    Ecran->ListeUtilisateurs->SelectionnerLigne(unsigned(Ligne(n) - 1));
    Ecran->ListeUtilisateursSurSuppression();
  };
  TXiUtilisateur* t = B->GetTableUtilisateur();
  Operer("SPR");
  supprimer(Spr);
  EXPECT_EQ(Messages, QStringList({" | Il est impossible de supprimer l'utilisateur SPR."}));
  Operer("DUPONT");
  supprimer(Bernard);
  EXPECT_EQ(Messages, QStringList({" | Impossible de supprimer un utilisateur affecté à un profil d'utilisation pour au moins un planning !"}));
  EXPECT_TRUE(Questions.isEmpty());
  Operer("DUPONT");
  Reponse = false;
  supprimer(Martin);
  EXPECT_EQ(Questions, QStringList({"Voulez-vous vraiment supprimer l'utilisateur 'MARTIN'?"}));
  TypeUtilisateur lu;
  EXPECT_TRUE(t->EssayerLire(Martin, lu));
  Operer("SPR");
  Reponse = true;
  supprimer(Bernard);
  EXPECT_EQ(Questions.size(), 1);
  EXPECT_FALSE(t->EssayerLire(Bernard, lu));
  EXPECT_EQ(Ligne(Bernard), 0);
  EXPECT_EQ(Ecran->ListeUtilisateurs->GetNbLignesSelectionnees(), 0);
}

// The list takes a run of rows with Shift (click or arrows) and rows one by one with Ctrl; the
// deletion acts on the whole selection with one question, and says who stays and why.
TEST_F(EcranUtilisateurs, SuppressionDeLaSelection) {
  TKrVStringList* liste = Ecran->ListeUtilisateurs->ListeInterne();
  const auto cliquer = [&](uint32_t n, Qt::KeyboardModifiers AModificateurs = {}) {
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, AModificateurs,
                      liste->Liste.CellRect(Col(C::Nom), Ligne(n)).center());
  };
  const auto selection = [&] { return int(Ecran->ListeUtilisateurs->GetNbLignesSelectionnees()); };
  TXiUtilisateur* t = B->GetTableUtilisateur();
  TypeUtilisateur lu;
  Operer("SPR");
  // The login order: BERNARD, CHEF, DUPONT, MARTIN, SPR.
  cliquer(Bernard);
  QTest::keyClick(liste, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selection(), 2);
  cliquer(Chef);
  cliquer(Martin, Qt::ShiftModifier);
  EXPECT_EQ(selection(), 3);
  cliquer(Spr, Qt::ControlModifier);
  ASSERT_EQ(selection(), 4);
  Reponse = true;
  Ecran->ListeUtilisateursSurSuppression();
  EXPECT_EQ(Questions, QStringList({"Voulez-vous vraiment supprimer les 3 utilisateurs sélectionnés ?\n"
                                    "1 ne le sera pas : Il est impossible de supprimer l'utilisateur SPR."}));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  for (const uint32_t n : {Chef, Dupont, Martin}) EXPECT_FALSE(t->EssayerLire(n, lu)) << n;
  for (const uint32_t n : {Spr, Bernard}) EXPECT_TRUE(t->EssayerLire(n, lu)) << n;
  EXPECT_EQ(selection(), 0);
  // Only users a rule keeps: the reason, no question.
  Questions.clear();
  cliquer(Spr);
  Ecran->ListeUtilisateursSurSuppression();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_EQ(Messages, QStringList({" | Il est impossible de supprimer l'utilisateur SPR."}));
}

// A wait window that counts what it is told and asks to stop past a count.
class AttenteComptee : public TProgressionMuette {
 public:
  AttenteComptee() : TProgressionMuette(true) {}
  bool GetInterrompu() override {
    Observer();
    return ArretApres > 0 && Valeur >= ArretApres;
  }
  void SetTexte(const QString& ATexte) override { Texte = ATexte; }
  void SetValeur(uint32_t AValeur) override {
    Observer();
    Valeur = AValeur;
  }
  void SetValeurMax(uint32_t AValeur) override { Max = AValeur; }
  void Masquer() override { Masquee = true; }
  // A real wait window lets events run at each call: never while a batch is open.
  void Observer() {
    if (EnLot && EnLot()) ++AppelsDansUnLot;
  }
  QString Texte;
  uint32_t Valeur = 0, Max = 0, ArretApres = 0;
  bool Masquee = false;
  std::function<bool()> EnLot;
  int AppelsDansUnLot = 0;
};

// A range of thousands deleted by batches under the wait window (the toolkit's, pictured between
// two batches), the peers' moment between two batches with no transaction open; then a deletion
// stopped from the wait window: what was done stays, the others stay, and the screen says so.
TEST_F(EcranUtilisateurs, UnePlageDeMilliersSeSupprimeParLotsSousLAttente) {
  constexpr int eleves = 2500;
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const auto creerEleves = [&] {
    TRef<ITransactionBase> transaction;
    B->CreerTransaction(false, transaction);
    for (int i = 0; i < eleves; ++i)
      Utilisateur(QStringLiteral("ELV%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Eleve%1").arg(i), QString());
    transaction->Valider();
    Ecran->Actualiser();
  };
  const auto choisirEleves = [&] {
    Ecran->ListeUtilisateurs->ViderSelection();
    for (int i = 0; i < eleves; ++i)
      Ecran->ListeUtilisateurs->SelectionnerLigne(
          unsigned(Ligne(t->RechercherParLogin(QStringLiteral("ELV%1").arg(i, 4, 10, QLatin1Char('0')))) - 1));
    ASSERT_EQ(Ecran->ListeUtilisateurs->GetNbLignesSelectionnees(), eleves);
  };
  const auto restants = [&] {
    int n = 0;
    for (const uint32_t numero : t->GetNumerosArticles())
      if (t->GetLoginParNumero(numero).GetValeur().startsWith(u"ELV")) ++n;
    return n;
  };
  creerEleves();
  Operer("SPR");
  choisirEleves();
  Ecran->LotSuppression = 1000;
  // Batches cut by their count alone, however slow a busy machine makes them.
  Ecran->DureeLotSuppression = std::chrono::hours(1);
  int lots = 0;
  QString capture;
  Ecran->EntreLotsSuppression = [&] {
    ++lots;
    EXPECT_FALSE(B->GetTableUtilisateur()->EstEnTransaction());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* attente = dynamic_cast<TVmMerePatience*>(w); attente && attente->isVisible()) {
        EXPECT_EQ(attente->Valeurs().Valeur(), uint32_t(1000 * lots));
        EXPECT_EQ(attente->Valeurs().ValeurMax(), uint32_t(eleves));
        if (!capture.isEmpty()) continue;
        // The gauge shows its value at most twice a second: brought up to date for the picture.
        attente->Valeurs().SetValeurMax(uint32_t(eleves + 1));
        attente->Valeurs().SetValeurMax(uint32_t(eleves));
        capture = EnregistrerCaptureEcrans(attente, QStringLiteral("utilisateurs_suppression_attente"));
      }
    return true;
  };
  Reponse = true;
  const int32_t ecritures = FGestion->GetNetBase()->NombreReecritures();
  Ecran->ListeUtilisateursSurSuppression();
  EXPECT_EQ(Questions, QStringList({QStringLiteral("Voulez-vous vraiment supprimer les %1 utilisateurs sélectionnés ?").arg(eleves)}));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  EXPECT_EQ(lots, 2);
  EXPECT_FALSE(capture.isEmpty());
  EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures() - ecritures, 3);
  EXPECT_EQ(restants(), 0);
  EXPECT_EQ(Ecran->ListeUtilisateurs->GetNbLignesSelectionnees(), 0);
  EXPECT_EQ(Ecran->Affichage().size(), 5u);  // SPR, BERNARD, CHEF, DUPONT, MARTIN

  // Asked to stop from the wait window during the second batch: the stop comes between two batches,
  // the first two stay deleted.
  creerEleves();
  Operer("SPR");
  choisirEleves();
  TRef<AttenteComptee> attente(new AttenteComptee);
  attente->ArretApres = 1200;  // seen at 2,000, where the window is next told
  attente->EnLot = [&] { return B->GetTableUtilisateur()->EstEnTransaction(); };
  Ecran->AttenteSuppression = [&](const QString& ATexte) {
    attente->Texte = ATexte;
    return TRef<IProgression>(attente.get());
  };
  Ecran->EntreLotsSuppression = nullptr;
  Ecran->ListeUtilisateursSurSuppression();
  EXPECT_EQ(attente->Texte, QStringLiteral("Suppression des utilisateurs sélectionnés ..."));
  EXPECT_EQ(attente->Max, uint32_t(eleves));
  EXPECT_TRUE(attente->Masquee);
  EXPECT_EQ(attente->AppelsDansUnLot, 0);
  EXPECT_EQ(restants(), eleves - 2000);
  EXPECT_EQ(Messages, QStringList({QStringLiteral(" | Suppression interrompue : 2000 utilisateurs supprimés sur %1. Les autres "
                                                  "restent dans la base.")
                                       .arg(eleves)}));
  EXPECT_EQ(Ecran->Affichage().size(), std::size_t(5 + eleves - 2000));

  // Stopped after a batch of one: said in the singular.
  Operer("SPR");
  Messages.clear();
  Ecran->LotSuppression = 1;
  attente->ArretApres = 1;
  Ecran->SupprimerPlusieurs({Dupont, Martin});
  EXPECT_EQ(Messages, QStringList({QStringLiteral(" | Suppression interrompue : 1 utilisateur supprimé sur 2. Les autres restent "
                                                  "dans la base.")}));
  TypeUtilisateur lu;
  EXPECT_FALSE(t->EssayerLire(Dupont, lu));
  EXPECT_TRUE(t->EssayerLire(Martin, lu));
}

TEST_F(EcranUtilisateurs, EditionContinueSurLaLigneVideSuivante) {
  // Without password: BERNARD, CHEF, MARTIN, SPR (DUPONT has one). Enter on BERNARD's empty
  // password goes to CHEF, then MARTIN, skipping DUPONT, then SPR, where the entry is abandoned.
  Operer("SPR");
  Modifier(Bernard, C::MotDePasse, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
  ASSERT_EQ(Ouvertures.size(), 4u);
  EXPECT_EQ(Ouvertures[1].Row, Ligne(Chef));
  EXPECT_EQ(Ouvertures[2].Row, Ligne(Martin));
  EXPECT_EQ(Ouvertures[3].Row, Ligne(Spr));
  EXPECT_EQ(Lire(Martin).MotDePasse.GetValeur(), "C");
  // From a filled cell editing ends at once; so does an entry left by a click elsewhere.
  Operer("SPR");
  Modifier(Martin, C::Civilite, {{QStringLiteral("Mme")}, {QStringLiteral("?")}});
  EXPECT_EQ(Ouvertures.size(), 1u);
  Operer("SPR");
  Modifier(Dupont, C::Email, {{QStringLiteral("d@e.fr"), tvAucune}, {QStringLiteral("?")}});
  EXPECT_EQ(Ouvertures.size(), 1u);
  EXPECT_EQ(Lire(Dupont).Email, "d@e.fr");
}

TEST_F(EcranUtilisateurs, DispositionEtBoutons) {
  const QRect liste = Ecran->ListeUtilisateurs->geometry();
  const QRect bande = Ecran->PanelRecupererUtilisateurs->geometry();
  EXPECT_EQ(liste.topLeft(), QPoint(5, 30));
  EXPECT_LE(liste.bottom(), bande.top());
  EXPECT_EQ(bande.bottom(), Ecran->PanelPrincipal->height() - 4);
  EXPECT_EQ(Ecran->BtnImporter->geometry().right(), liste.right());
  EXPECT_EQ(Ecran->BtnImportAscii->geometry().right() + 1, Ecran->BtnImporter->x());
  EXPECT_EQ(Ecran->BtnImporter->y(), bande.top() + Ecran->BtnValider->y());
  EXPECT_EQ(liste.width(), std::min(Ecran->ListeUtilisateurs->GetLargeurTotaleColonnes(), Ecran->width() - 10));
  Ecran->BtnImporter->click();
  Ecran->BtnImportAscii->click();
  EXPECT_EQ(Messages, QStringList({"LDAP", "ASCII"}));
  // Without the strip and the buttons the list takes the whole height.
  Ecran->PanelRecupererUtilisateurs->hide();
  Ecran->BtnImporter->hide();
  Ecran->BtnImportAscii->hide();
  Ecran->resize(700, 400);
  EXPECT_EQ(Ecran->ListeUtilisateurs->geometry().bottom(), 400 - 4);
  EXPECT_EQ(Ecran->ListeUtilisateurs->width(), 690);
}

// The question says how many selected users stay, in the plural past one.
TEST_F(EcranUtilisateurs, SuppressionDeLaSelectionPlusieursRestent) {
  TKrVStringList* liste = Ecran->ListeUtilisateurs->ListeInterne();
  Operer("DUPONT");
  for (const uint32_t n : {Bernard, Chef, Martin, Spr})
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      liste->Liste.CellRect(Col(C::Nom), Ligne(n)).center());
  ASSERT_EQ(Ecran->ListeUtilisateurs->GetNbLignesSelectionnees(), 4u);
  Reponse = false;
  Ecran->ListeUtilisateursSurSuppression();
  EXPECT_EQ(Questions, QStringList({"Voulez-vous vraiment supprimer l'utilisateur 'MARTIN'?\n"
                                    "3 ne le seront pas : Impossible de supprimer un utilisateur affecté à un profil "
                                    "d'utilisation pour au moins un planning ! Il est impossible de supprimer "
                                    "l'utilisateur SPR."}));
}

TEST_F(EcranUtilisateurs, RestaurationAnnulee) {
  // A cancelled file choice changes nothing: no logout, the screen still there.
  int deconnexions = 0;
  Ecran->Restauration.DeconnecterUtilisateur = [&] { ++deconnexions; };
  Ecran->Restauration.ChoisirFichier = [](const QString&, const QString&, const QString&) { return QString(); };
  EXPECT_FALSE(Ecran->RecupererProfil(FichierSuggereRestauration(Ecran->CBVersions->currentText().trimmed())));
  Ecran->BtnValiderClick();
  EXPECT_EQ(deconnexions, 0);
  EXPECT_EQ(Ecran->Affichage().size(), 5u);
}

// Several users deleted at once: the base is first kept as it stands, the way back to each of
// them; one user alone keeps no such copy. A copy that cannot be made deletes nobody.
TEST_F(EcranUtilisateurs, LaSuppressionDePlusieursGardeLaBaseAvant) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  TypeUtilisateur lu;
  const QString fichier = FGestion->GetNomFichier();
  const auto copiesAvant = [&] {
    return TNetFichierParametresUtilisateurs::Generations(fichier).filter(QStringLiteral(".avant-suppression.bak"));
  };
  const auto supprimer = [&](std::initializer_list<uint32_t> ANumeros) {
    Ecran->ListeUtilisateurs->ViderSelection();
    for (const uint32_t n : ANumeros) Ecran->ListeUtilisateurs->SelectionnerLigne(unsigned(Ligne(n) - 1));
    Ecran->ListeUtilisateursSurSuppression();
  };
  Operer("SPR");
  Reponse = true;
  supprimer({Martin});
  EXPECT_FALSE(t->EssayerLire(Martin, lu));
  EXPECT_TRUE(copiesAvant().isEmpty());
  // The copy cannot be made (the disk full): nobody goes, the reason is said.
  {
    TAppelsSystemeFichier appels = AppelsSystemeFichier();
    appels.Ecrire = [](int, const void*, size_t, off_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
    supprimer({Chef, Dupont});
    DefinirAppelsSystemeFichier(precedents);
  }
  EXPECT_TRUE(t->EssayerLire(Chef, lu));
  EXPECT_TRUE(t->EssayerLire(Dupont, lu));
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("avant la suppression de plusieurs utilisateurs impossible")))
      << Messages[0].toStdString();
  EXPECT_TRUE(copiesAvant().isEmpty());
  Messages.clear();
  supprimer({Chef, Dupont});
  EXPECT_FALSE(t->EssayerLire(Chef, lu));
  EXPECT_FALSE(t->EssayerLire(Dupont, lu));
  const QStringList copies = copiesAvant();
  ASSERT_EQ(copies.size(), 1);
  // Taken back, the copy has both of them, and not Martin deleted before.
  delete Ecran;
  Ecran = nullptr;
  ASSERT_TRUE(FGestion->Remplacer(copies[0]));
  B = FGestion->GetBaseXi();
  t = B->GetTableUtilisateur();
  EXPECT_NE(t->RechercherParLogin(QStringView(u"CHEF")), 0u);
  EXPECT_NE(t->RechercherParLogin(QStringView(u"DUPONT")), 0u);
  EXPECT_EQ(t->RechercherParLogin(QStringView(u"MARTIN")), 0u);
}

}  // namespace
