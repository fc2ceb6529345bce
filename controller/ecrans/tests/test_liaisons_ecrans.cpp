// The plannings, assignments and user-profiles screens over a real user base, with their own
// readings and treatments (only the dialogs and the in-place editors are scripted): one action per
// treatment through the screen's entry points changes the base's tables; an action the base's own
// rules refuse changes nothing, leaves its failure in the journal (category "Base") and shows the
// refusal to the operator; an action the screen refuses itself reaches neither the base nor the
// journal.

#include "choix_utilisateurs.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "ecran_affectations.h"
#include "ecran_plannings.h"
#include "ecran_profils_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "panneau_droits_profils.h"
#include "service_profils_serveur.h"
#include "skin_liste.h"
#include "testsupport/journaux_essai.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Keeps every journal event whole.
class TJournauxLiaisonsEcrans : public TJournauxEssaiVides {
 public:
  // One journal event as received, with its four texts kept unchanged so a case can compare the
  // category, the priority and the detail with the refusal it expects.
  struct Entree {
    QString Categorie, Priorite, Infos, Detail;
  };
  std::vector<Entree> Entrees;
  // Records every event in arrival order and ignores the trailing number, so a check sees exactly
  // which events were written, and how many, during the case's action.
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t) override {
    Entrees.push_back({ACategorie, APriorite, AInfos, ADetail});
  }

 protected:
  // The destructor is protected, so an instance cannot be destroyed directly; it is made through
  // Creer and held by the TRef in FJournaux.
  ~TJournauxLiaisonsEcrans() override = default;
};

// A planning "Collège" (workstation SALLE-12, closed) administered by ADM, a planning "Lycée"; the
// profiles "Profs" (modification) and "Secrétariat" (consultation); on "Collège", DUPONT in Profs
// and MARTIN in Secrétariat; LEGRAND (a potential administrator) assigned nowhere; an empty profile
// "Vide". The super user acts unless a case says otherwise.
class LiaisonsEcrans : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    // Registered as the journal extension, so the events that the screens and the base write land
    // in this recorder instead of a real journal; TearDown unregisters it before the base goes
    // away.
    FJournaux = TRef<TJournauxLiaisonsEcrans>(Creer<TJournauxLiaisonsEcrans>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                       TRef<IInterface>(static_cast<IJournauxEvenements*>(FJournaux.get())));
    College = CreerProfil(B, QStringLiteral("Collège"), QStringLiteral("49300"));
    Lycee = CreerProfil(B, QStringLiteral("Lycée"), QStringLiteral("49301"));
    TypeProfilServeur p = Profil(College);
    p.PosteHote = QStringLiteral("SALLE-12");
    // A nonzero host address next to the workstation name, so the case that removes the
    // workstation can check that both fall back to empty and to 0.
    p.AdresseHote.Adresse = 0x0C00A8C0u;
    B->GetTableProfilServeur()->Modifier(College, p);
    Admin = CreerUtilisateurTable(QStringLiteral("ADM"), [](TypeUtilisateur& u) { u.AdminPotentiel = true; });
    Dupont = CreerUtilisateurTable(QStringLiteral("DUPONT"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Dupont"); });
    Martin = CreerUtilisateurTable(QStringLiteral("MARTIN"), [](TypeUtilisateur& u) {
      u.Nom = QStringLiteral("Martin");
      u.AdminPotentiel = true;
    });
    Legrand = CreerUtilisateurTable(QStringLiteral("LEGRAND"), [](TypeUtilisateur& u) {
      u.Nom = QStringLiteral("Legrand");
      u.AdminPotentiel = true;
    });
    // Builds, for a kind of authorization, a setter that fills a profile's rights with that kind's
    // default rights. Each profile therefore starts from a known array, which the "droit coché"
    // case compares against.
    const auto droits = [](TypeGenreAutorisation AGenre) {
      return [AGenre](TypeGroupeUtilisateurs& g) { g.Droits = DroitsEnTableau(DroitsParDefaut(AGenre)); };
    };
    Profs = CreerGroupeTable(QStringLiteral("Profs"), GA_Modif, droits(GA_Modif));
    Secretariat = CreerGroupeTable(QStringLiteral("Secrétariat"), GA_Consult, droits(GA_Consult));
    Vide = CreerGroupeTable(QStringLiteral("Vide"), GA_Consult, droits(GA_Consult));
    // The administration profile is the base's own; it is looked up here rather than created, and
    // assigning a user to it on a planning makes him an administrator of that planning.
    GroupeAdmin = B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration();
    Affecter(Admin, GroupeAdmin, College);
    Affecter(Dupont, Profs, College);
    Affecter(Martin, Secretariat, College);
    Superviseur = B->GetTableUtilisateur()->NumeroSuperUtilisateur();
    // The profile's initial automatic-disconnection flag, kept so that the toggle case can check
    // that the value changed, whatever it started as.
    DeconnexionInitiale = Groupe(Profs).DeconnexionAuto;
    // The super user acts and the snapshot is taken only after all the setup writes, so none of
    // them counts against a case.
    Agir(Superviseur);
    Marquer();
  }
  void TearDown() override {
    // Clears the pick-list script, so a script set by one case cannot run in a later one.
    DefinirObservateurEcranSelec(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    FJournaux = nullptr;
    EnvironnementBaseControleur::TearDown();
  }
  // A fresh base in an emptied folder.
  void Recommencer() {
    // TearDown unregisters the journal and closes the base before the folder is emptied; SetUp
    // then rebuilds the same base and a new, empty journal. Messages_, Saisie and
    // PendantConfirmation are not reset here.
    TearDown();
    QDir(FDossier.path()).removeRecursively();
    QDir().mkpath(FDossier.path());
    SetUp();
  }

  TypeProfilServeur Profil(uint32_t ANumero) {
    TypeProfilServeur p;
    // Reads the row as it stands in the table at call time, so a verification made after the
    // action sees the base's current state rather than a cached copy.
    B->GetTableProfilServeur()->EssayerLire(ANumero, p);
    return p;
  }
  TypeGroupeUtilisateurs Groupe(uint32_t ANumero) {
    TypeGroupeUtilisateurs g;
    B->GetTableGroupeUtilisateurs()->EssayerLire(ANumero, g);
    return g;
  }
  // The profile of a user on a planning, 0 when he is not assigned there.
  uint32_t GroupeDe(uint32_t AUtilisateur, uint32_t APlanning) {
    TypeAffectationUtilisateur a;
    return B->GetTableAffectationUtilisateur()->RechercherAffectation(AUtilisateur, APlanning, a) ? a.NumeroGroupeUtilisateurs
                                                                                                   : 0;
  }
  const std::vector<TJournauxLiaisonsEcrans::Entree>& Journal() const { return FJournaux->Entrees; }
  // The file and its count of rewrites, as they stand now (what a refused change must leave).
  void Marquer() {
    // Called again by a case's confirmation hook after its own direct write, so that write is
    // excluded from what the refused change must leave untouched.
    FichierAvant = Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils")));
    ReecrituresAvant = FGestion->GetNetBase()->NombreReecritures();
  }

  // ---- the screens with their own readings and treatments; the dialogs and the editors scripted

  template <class TEcran>
  static void Montrer(TEcran& AEcran, int ALargeur, int AHauteur) {
    // Construire runs before the resize and the show, and the pending events are processed
    // afterwards. Lists and layout are therefore in place before a case reads rows or sends mouse
    // events.
    AEcran.Construire(nullptr);
    AEcran.resize(ALargeur, AHauteur);
    AEcran.show();
    QApplication::processEvents();
  }

  std::unique_ptr<TFrameListeProfilsServeur> EcranPlannings(uint32_t AOperateur) {
    auto e = std::make_unique<TFrameListeProfilsServeur>();
    // The screen's operator is fixed here, independently of who acts on the base through Agir. A
    // case can thus show the screen to the super user while the base refuses a simple user.
    e->Operateur = [AOperateur] { return AOperateur; };
    e->Message = [this](const QString& m, const QString& t) { Messages_ << t + QStringLiteral(" | ") + m; };
    // Runs the case's hook while the question would be on the screen, then always answers yes, so
    // the treatment goes on to the base.
    e->Confirmer = [this](const QString&, const QString&) {
      if (PendantConfirmation) PendantConfirmation();
      return true;
    };
    // Both in-place editors return the case's Saisie unchanged; a case that sets nothing leaves it
    // empty.
    e->EditeurNom = [this](int, int, const QString&) { return Saisie; };
    e->EditeurPort = e->EditeurNom;
    Montrer(*e, 760, 360);
    return e;
  }
  // The list's request on a planning's cell, then the edit when allowed, as the list does.
  static void ModifierPlanning(TFrameListeProfilsServeur& AEcran, uint32_t APlanning, const char* AColonne) {
    const std::vector<uint32_t> ordre = AEcran.Source.Plannings();
    // Data rows start at grid row 2, so a planning that is third in the source's order gets row 4.
    // The column is found by name, and its displayed rank is lowered by one to match the request's
    // column.
    const int ligne = int(std::find(ordre.begin(), ordre.end(), APlanning) - ordre.begin()) + 2;
    TVmSkinListe* l = AEcran.ListeProfils;
    const int col = l->GetRangAfficheColParNum(l->GetNumColParNom(QString::fromLatin1(AColonne))) - 1;
    // Like the list, the edit runs only when the request on that cell is accepted.
    if (AEcran.ListeProfilsSurRequeteModification(col, ligne)) AEcran.Editer(col, ligne);
  }

  std::unique_ptr<TFicheListesAffectationUtilisateurs> EcranAffectations(uint32_t AOperateur, uint32_t APlanning) {
    auto e = std::make_unique<TFicheListesAffectationUtilisateurs>();
    e->Operateur = [AOperateur] { return AOperateur; };
    e->Message = [this](const QString& m, const QString& t) { Messages_ << t + QStringLiteral(" | ") + m; };
    // Every removal question is answered yes.
    e->Confirmer = [](const QString&) { return true; };
    Montrer(*e, 640, 320);
    // The planning chosen on the left.
    std::vector<uint32_t> administres = e->Source.PlanningsAdministres(AOperateur);
    // The administered plannings are listed from row 1 on the left, so the first one selects row
    // 1.
    const int ligne = int(std::find(administres.begin(), administres.end(), APlanning) - administres.begin()) + 1;
    SelectionnerLigneDonnees(e->ListeProfilsServeur, ligne);
    return e;
  }
  // The row (from 1) of a profile or a user on the right list.
  static int LigneAffectation(const TFicheListesAffectationUtilisateurs& AEcran, TypeLigneAffectation AGenre,
                              uint32_t ANumero) {
    const auto& l = AEcran.Lignes();
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].Genre == AGenre && l[i].Numero == ANumero) return int(i) + 1;
    return 0;
  }
  // A press on one row of the right list and the release on another (or the same: a click).
  static void Glisser(TFicheListesAffectationUtilisateurs& AEcran, int ADe, int AA) {
    QWidget* v = AEcran.ListeProfilsUtilEtUtil->ListeInterne()->viewport();
    // Rows are taken as 20 pixels high, so the middle of row 3 is at y = 70; x stays at 60 inside
    // the first column.
    const auto centre = [](int ALigne) { return QPoint(60, ALigne * 20 + 10); };
    QTest::mousePress(v, Qt::LeftButton, {}, centre(ADe));
    QTest::mouseRelease(v, Qt::LeftButton, {}, centre(AA));
    QApplication::processEvents();
  }

  std::unique_ptr<TFicheProfilsUtilisateurs> EcranProfils(const QString& ALogin) {
    auto e = std::make_unique<TFicheProfilsUtilisateurs>();
    e->LoginOperateur = [ALogin] { return ALogin; };
    // Only the message text is kept, without the title, unlike the two other screens, which prefix
    // it with "title | ".
    e->Message = [this](const QString& m, const QString&) { Messages_ << m; };
    e->Confirmer = [](const QString&) { return true; };
    e->EditeurNom = [this](int, const QString&) { return Saisie; };
    // The delay editor is scripted to give no value.
    e->EditeurDelai = [](int32_t) -> std::optional<int32_t> { return std::nullopt; };
    Montrer(*e, 900, 440);
    return e;
  }
  // The grid row of a profile, and its selection as a click on it does.
  static int LigneProfil(const TFicheProfilsUtilisateurs& AEcran, uint32_t AProfil) {
    const std::vector<uint32_t> ordre = AEcran.Source.ProfilsParNom();
    // As in the plannings grid, data rows start at row 2; rows follow the profiles' order by name.
    return int(std::find(ordre.begin(), ordre.end(), AProfil) - ordre.begin()) + 2;
  }
  static void ChoisirProfil(TFicheProfilsUtilisateurs& AEcran, uint32_t AProfil) {
    // The selection counts data rows from 1, so a profile on grid row 2 is selected as data row 1.
    SelectionnerLigneDonnees(AEcran.ListeProfilsUtilisateurs, LigneProfil(AEcran, AProfil) - 1);
  }

  TRef<TJournauxLiaisonsEcrans> FJournaux;
  uint32_t College = 0, Lycee = 0, Admin = 0, Dupont = 0, Martin = 0, Legrand = 0;
  uint32_t Profs = 0, Secretariat = 0, Vide = 0, GroupeAdmin = 0, Superviseur = 0;
  // The value the scripted name and port editors return; reset after each case.
  std::optional<QString> Saisie;
  // Called by the plannings screen's confirmation, between the question and the treatment; null
  // except in the case that opens the planning meanwhile.
  std::function<void()> PendantConfirmation;
  QStringList Messages_;
  bool DeconnexionInitiale = false;
  QByteArray FichierAvant;
  int32_t ReecrituresAvant = 0;
};

// One case: who acts on the base (0: the super user), the action through a screen, what the base
// must show afterwards, and the base's refusal (empty: none expected, nor any journal entry).
struct CasLiaison {
  const char* Nom;
  // Null means the super user chosen in SetUp keeps acting.
  std::function<uint32_t(LiaisonsEcrans&)> Acteur;
  std::function<void(LiaisonsEcrans&)> Action;
  std::function<bool(LiaisonsEcrans&)> Verification;
  // The detail the base must journal when it refuses, and the text the operator must see at the
  // end of his message.
  QString Refus;
  // The screen's own refusal, shown in a message (empty: none).
  QString MessageEcran;
};

TEST_F(LiaisonsEcrans, ChaqueTraitementParDefautChangeLaBaseOuEstRefuseEtJournalise) {
  using L = LiaisonsEcrans;
  // DUPONT is only a member of Profs and not a potential administrator, so the base refuses his
  // changes with TexteModificationBaseRefusee.
  const auto simple = [](L& t) { return t.Dupont; };
  const std::vector<CasLiaison> cas = {
      // The plannings screen.
      {"planning renommé", nullptr,
       [](L& t) {
         auto e = t.EcranPlannings(t.Superviseur);
         // The spaces around the name are entered on purpose; the check expects them trimmed.
         t.Saisie = QStringLiteral("  Licence 2027 ");
         ModifierPlanning(*e, t.College, "01");
       },
       [](L& t) { return t.Profil(t.College).Nom == QStringLiteral("Licence 2027"); }, {}, {}},
      {"port d'un planning", nullptr,
       [](L& t) {
         auto e = t.EcranPlannings(t.Admin);
         // The space inside the port is entered on purpose; the check expects it removed, giving
         // "49400".
         t.Saisie = QStringLiteral("49 400");
         ModifierPlanning(*e, t.College, "09");
       },
       [](L& t) { return t.Profil(t.College).PortTcpEcoute == QStringLiteral("49400"); }, {}, {}},
      {"poste d'un planning fermé retiré", nullptr,
       [](L& t) { ModifierPlanning(*t.EcranPlannings(t.Superviseur), t.College, "03"); },
       [](L& t) { return t.Profil(t.College).PosteHote.isEmpty() && t.Profil(t.College).AdresseHote.Adresse == 0; }, {},
       {}},
      {"administrateur choisi dans la liste", nullptr,
       [](L& t) {
         auto e = t.EcranPlannings(t.Superviseur);
         // LEGRAND checked in the pick list, then validated.
         DefinirObservateurEcranSelec([&t](TEcranSelec* AEcran) {
           QTimer::singleShot(0, AEcran, [&t, AEcran] {
             const uint32_t ident = t.B->GetTableUtilisateur()->IdentParNumero(t.Legrand);
             TKrVStringList* l = AEcran->ListeInterne();
             for (int rang = 1; rang <= AEcran->ListeSelecCourante().Nombre(); ++rang)
               if (AEcran->ListeSelecCourante().ParRang(rang)->NoElement == ident)
                 QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, rang).center());
             AEcran->BoutonValider()->click();
           });
         });
         ModifierPlanning(*e, t.College, "04");
       },
       [](L& t) { return t.GroupeDe(t.Legrand, t.College) == t.GroupeAdmin && t.GroupeDe(t.Admin, t.College) == t.GroupeAdmin; },
       {}, {}},
      {"poste d'un planning ouvert pendant la confirmation", nullptr,
       [](L& t) {
         auto e = t.EcranPlannings(t.Superviseur);
         // A data server opens the planning while the question is on the screen.
         t.PendantConfirmation = [&t] {
           TypeProfilServeur p = t.Profil(t.College);
           p.Charge = true;
           t.B->GetTableProfilServeur()->Modifier(t.College, p);
           t.Marquer();
         };
         ModifierPlanning(*e, t.College, "03");
       },
       [](L& t) { return t.Profil(t.College).PosteHote == QStringLiteral("SALLE-12"); },
       TexteViderAssociationPlanningCharge, {}},
      {"planning renommé par un simple utilisateur", simple,
       [](L& t) {
         // The screen belongs to the super user, but the base acts as DUPONT, so the screen lets
         // the edit through and the base refuses it.
         auto e = t.EcranPlannings(t.Superviseur);
         t.Saisie = QStringLiteral("Licence 2027");
         ModifierPlanning(*e, t.College, "01");
       },
       [](L& t) { return t.Profil(t.College).Nom == QStringLiteral("Collège"); }, TexteModificationBaseRefusee, {}},
      {"planning renommé d'un nom déjà pris", nullptr,
       [](L& t) {
         auto e = t.EcranPlannings(t.Superviseur);
         // "LYCÉE" differs from "Lycée" only in case; the screen refuses it itself, so neither the
         // base nor the journal is reached.
         t.Saisie = QStringLiteral("LYCÉE");
         ModifierPlanning(*e, t.College, "01");
       },
       [](L& t) { return t.Profil(t.College).Nom == QStringLiteral("Collège"); }, {},
       QStringLiteral("Ce nom est déjà utilisé dans la liste !")},
      // The assignments screen.
      {"utilisateur affecté par la liste de choix", nullptr,
       [](L& t) {
         auto e = t.EcranAffectations(t.Superviseur, t.College);
         DefinirObservateurEcranSelec([&t](TEcranSelec* AEcran) {
           QTimer::singleShot(0, AEcran, [&t, AEcran] {
             const uint32_t ident = t.B->GetTableUtilisateur()->IdentParNumero(t.Legrand);
             TKrVStringList* l = AEcran->ListeInterne();
             for (int rang = 1; rang <= AEcran->ListeSelecCourante().Nombre(); ++rang)
               if (AEcran->ListeSelecCourante().ParRang(rang)->NoElement == ident)
                 QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, rang).center());
             AEcran->BoutonValider()->click();
           });
         });
         const int profs = LigneAffectation(*e, TypeLigneAffectation::Profil, t.Profs);
         // A press and a release on the same profile row is a click, which opens the pick list
         // scripted above.
         Glisser(*e, profs, profs);
       },
       [](L& t) { return t.GroupeDe(t.Legrand, t.College) == t.Profs; }, {}, {}},
      {"utilisateur déplacé vers un autre profil", nullptr,
       [](L& t) {
         auto e = t.EcranAffectations(t.Superviseur, t.College);
         Glisser(*e, LigneAffectation(*e, TypeLigneAffectation::Utilisateur, t.Dupont),
                 LigneAffectation(*e, TypeLigneAffectation::Profil, t.Secretariat));
       },
       [](L& t) { return t.GroupeDe(t.Dupont, t.College) == t.Secretariat; }, {}, {}},
      {"utilisateur retiré du planning", nullptr,
       [](L& t) {
         // ADM administers Collège, so the planning appears in his left list; Martin's check shows
         // that only the selected user was removed.
         auto e = t.EcranAffectations(t.Admin, t.College);
         SelectionnerLigneDonnees(e->ListeProfilsUtilEtUtil, LigneAffectation(*e, TypeLigneAffectation::Utilisateur, t.Dupont));
         e->ListeProfilsUtilEtUtilSurSuppression();
       },
       [](L& t) { return t.GroupeDe(t.Dupont, t.College) == 0 && t.GroupeDe(t.Martin, t.College) == t.Secretariat; }, {},
       {}},
      {"utilisateur déplacé par un simple utilisateur", simple,
       [](L& t) {
         auto e = t.EcranAffectations(t.Superviseur, t.College);
         Glisser(*e, LigneAffectation(*e, TypeLigneAffectation::Utilisateur, t.Dupont),
                 LigneAffectation(*e, TypeLigneAffectation::Profil, t.Secretariat));
       },
       [](L& t) { return t.GroupeDe(t.Dupont, t.College) == t.Profs; }, TexteModificationBaseRefusee, {}},
      // The user-profiles screen.
      {"profil créé", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         t.Saisie = QStringLiteral("Stagiaires");
         // Row 1 with true creates a profile under the name entered; the check expects it to be
         // created with modification rights.
         e->EditerNom(1, true);
       },
       [](L& t) {
         const uint32_t n = t.B->GetTableGroupeUtilisateurs()->RechercherParNom(QStringLiteral("Stagiaires"));
         return n != 0 && t.Groupe(n).Autorisations == GA_Modif;
       },
       {}, {}},
      {"profil renommé", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         t.Saisie = QStringLiteral("Enseignants");
         e->EditerNom(LigneProfil(*e, t.Profs), false);
       },
       [](L& t) { return t.Groupe(t.Profs).Nom == QStringLiteral("Enseignants"); }, {}, {}},
      {"type d'un profil basculé", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         // Profs starts as a modification profile, so one toggle turns it into a consultation
         // profile.
         e->EditerType(LigneProfil(*e, t.Profs));
       },
       [](L& t) { return t.Groupe(t.Profs).Autorisations == GA_Consult; }, {}, {}},
      {"droit coché", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         ChoisirProfil(*e, t.Profs);
         // The box of "Créer des matières" changes state and tells the panel, as its click does.
         int indice = -1;
         for (std::size_t i = 0; i < ElementsDroits.size(); ++i)
           if (QLatin1String(ElementsDroits[i].Nom) == QLatin1String("SBCreerMatiere1")) indice = int(i);
         // A failed assertion only leaves this lambda. The failure is still recorded, and the loop
         // goes on to the checks.
         ASSERT_GE(indice, 0);
         TVmCustomCheckBox* c = e->Droits->Case(indice);
         ASSERT_NE(c, nullptr);
         ASSERT_TRUE(c->isEnabled());
         // The box's state changes without its click handler, then the panel is told, as a real
         // click does, so the handler runs exactly once.
         c->SetCheckedSansClic(!c->Checked());
         e->Droits->CliquerCase(indice);
       },
       [](L& t) { return t.Groupe(t.Profs).Droits != DroitsEnTableau(DroitsParDefaut(GA_Modif)); }, {}, {}},
      {"déconnexion automatique basculée", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         ChoisirProfil(*e, t.Profs);
         // Same pattern as the rights box: state first, then the handler the click would call.
         e->CBDeconnexionAutomatique->SetCheckedSansClic(!e->CBDeconnexionAutomatique->Checked());
         e->CBDeconnexionAutomatiqueClick();
       },
       [](L& t) { return t.Groupe(t.Profs).DeconnexionAuto != t.DeconnexionInitiale; }, {}, {}},
      {"profil sans affectation supprimé", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         ChoisirProfil(*e, t.Vide);
         e->ListeProfilsUtilisateursSurSuppression();
       },
       [](L& t) { return !t.B->GetTableGroupeUtilisateurs()->ArticleExiste(t.Vide) && t.Groupe(t.Profs).Nom == "Profs"; },
       {}, {}},
      {"profil renommé par un simple utilisateur", simple,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         t.Saisie = QStringLiteral("Enseignants");
         e->EditerNom(LigneProfil(*e, t.Profs), false);
       },
       [](L& t) { return t.Groupe(t.Profs).Nom == QStringLiteral("Profs"); }, TexteModificationBaseRefusee, {}},
      {"profil renommé d'un nom déjà pris", nullptr,
       [](L& t) {
         auto e = t.EcranProfils(QStringLiteral("SPR"));
         // This name belongs to another profile, so the screen refuses it with its own message and
         // the base is never asked.
         t.Saisie = QStringLiteral("Secrétariat");
         e->EditerNom(LigneProfil(*e, t.Profs), false);
       },
       [](L& t) { return t.Groupe(t.Profs).Nom == QStringLiteral("Profs"); }, {}, QStringLiteral("Groupe déjà existant")},
  };
  for (const CasLiaison& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Each case on a fresh base.
    Recommencer();
    ASSERT_FALSE(HasFatalFailure());
    // The actor is set before the snapshot, so a change of actor is not counted as a change made
    // by the case.
    if (c.Acteur) Agir(c.Acteur(*this));
    Marquer();
    c.Action(*this);
    // Read after the action, because the confirmation hook may call Marquer again; the comparison
    // then excludes the hook's own write.
    const int32_t reecritures = ReecrituresAvant;
    EXPECT_TRUE(c.Verification(*this));
    if (c.Refus.isEmpty()) {
      // The streamed text is built only when the expectation fails, that is, when the journal
      // holds at least one entry.
      EXPECT_TRUE(Journal().empty()) << qPrintable(Journal().front().Infos + " " + Journal().front().Detail);
    } else {
      // The failure in the journal, and the file as it was.
      ASSERT_EQ(Journal().size(), 1u);
      EXPECT_EQ(Journal()[0].Categorie, QStringLiteral("Base"));
      EXPECT_EQ(Journal()[0].Priorite, LireChaine(PrioriteErreur));
      EXPECT_TRUE(Journal()[0].Infos.startsWith(QStringLiteral("Échec du traitement "))) << qPrintable(Journal()[0].Infos);
      EXPECT_EQ(Journal()[0].Detail, c.Refus);
      EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), reecritures);
      EXPECT_EQ(Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils"))), FichierAvant);
    }
    // A base refusal must reach the operator in exactly one message ending with the refusal text.
    // No message is allowed when nothing is refused; a screen refusal is one message containing
    // its own text, with no rewrite.
    if (c.MessageEcran.isEmpty() && !c.Refus.isEmpty()) {
      // The base's refusal is shown to the operator, as it stands.
      ASSERT_EQ(Messages_.size(), 1) << qPrintable(Messages_.join('\n'));
      EXPECT_TRUE(Messages_[0].endsWith(c.Refus)) << qPrintable(Messages_[0]);
    } else if (c.MessageEcran.isEmpty()) {
      EXPECT_TRUE(Messages_.isEmpty()) << qPrintable(Messages_.join('\n'));
    } else {
      ASSERT_EQ(Messages_.size(), 1);
      EXPECT_TRUE(Messages_[0].contains(c.MessageEcran)) << qPrintable(Messages_[0]);
      EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), reecritures);
    }
    // A change done is written once, after its commit.
    if (c.Refus.isEmpty() && c.MessageEcran.isEmpty()) {
      EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), reecritures + 1);
    }
    // Recommencer does not reset these fields, so they are cleared here before the next case.
    Messages_.clear();
    Saisie.reset();
    PendantConfirmation = nullptr;
  }
}

}  // namespace
