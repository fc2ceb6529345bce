// The screens' treatments over the live user base (the registered manager's, built by the
// controller's instantiator): what each one calls, what it refuses by itself, that every failure
// answers false with its reason in the journal, that a treatment of several steps is done whole or
// not at all; the free TCP port of a new planning and the hint of a list's cell.

#include "aide_gestionnaire_utilisateurs.h"
#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "droits_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <netdb.h>
#include <vector>

namespace {

// A gtest fixture on top of EnvironnementBaseControleur builds a planning, an administrator
// assigned to its administration group, a teacher and a teachers' group, and counts every user,
// group and assignment change notification in FAnnonces. The table-driven test rebuilds the base
// with Recommencer before each case, sets the actor with Agir, runs one treatment and checks its
// success, message, Refuse(), the journal and an optional check of the base afterwards. The
// remaining tests cover group deletion with its users, rollback of a half-done deletion, the
// single write and announcement of a success, treatments without a base, and service lookup. The
// last two cover PortTcpLibre on temporary bases and AfficherBulleCellule against a fake list.
class TraitementsUtilisateurs : public EnvironnementBaseControleur {
 public:
  // Setup stops at a fatal failure of the base environment. The subscriptions are kept in
  // FAbonnements so they stay live for the whole test. The journal, events and counter are cleared
  // last, so the fixture's own creations and assignment are never seen by a case.
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    // A planning, an administrator of it, a teacher and a group of teachers on it.
    FProfil = CreerProfil(B, QStringLiteral("Planning"), QStringLiteral("49300"));
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("Admin"), true);
    FProf = CreerUtilisateur(QStringLiteral("DUPONT"), QStringLiteral("Dupont"), true);
    FGroupeProfs = CreerGroupe(QStringLiteral("Profs"), GA_Modif);
    Affecter(FAdmin, B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration(), FProfil);
    FAbonnements.push_back(AbonnerChangementUtilisateurs([this](TypeGenreModif, uint32_t, TXiUtilisateur*) { ++FAnnonces; }));
    FAbonnements.push_back(
        AbonnerChangementGroupesUtilisateurs([this](TypeGenreModif, uint32_t, TXiGroupeUtilisateurs*) { ++FAnnonces; }));
    FAbonnements.push_back(AbonnerChangementAffectationsUtilisateurs(
        [this](TypeGenreModif, uint32_t, TXiAffectationUtilisateur*) { ++FAnnonces; }));
    Messages().clear();
    FEvenements.clear();
    FAnnonces = 0;
  }
  // FActeur and the subscriptions are released before the base environment's own TearDown runs.
  void TearDown() override {
    FActeur.reset();
    FAbonnements.clear();
    EnvironnementBaseControleur::TearDown();
  }

  // A fresh base in an emptied folder.
  void Recommencer() {
    // The fixture is torn down, its folder is emptied and rebuilt, and SetUp runs again. FProfil,
    // FAdmin, FProf and FGroupeProfs are renumbered on the new base, and FAnnonces and the journal
    // start from zero.
    TearDown();
    QDir(FDossier.path()).removeRecursively();
    QDir().mkpath(FDossier.path());
    SetUp();
  }

  // The user is written straight into the table, with only the name and the password-modifiable
  // flag set. The helper returns the new number.
  uint32_t CreerUtilisateur(const QString& ALogin, const QString& ANom, bool AMDPModifiable) {
    return CreerUtilisateurTable(ALogin, [&](TypeUtilisateur& u) {
      u.Nom = ANom;
      u.MDPModifiable = AMDPModifiable;
    });
  }
  // The group's Droits start as the default rights of its authorisation level, turned into the
  // stored byte array.
  uint32_t CreerGroupe(const QString& ANom, TypeGenreAutorisation AAutorisation) {
    return CreerGroupeTable(ANom, AAutorisation,
                            [&](TypeGroupeUtilisateurs& g) { g.Droits = DroitsEnTableau(DroitsParDefaut(AAutorisation)); });
  }
  // Lire's answer is ignored, so for a missing article the record is returned as Lire left it. The
  // same holds for Utilisateur and Profil.
  TypeGroupeUtilisateurs Groupe(uint32_t ANumero) {
    TypeGroupeUtilisateurs g;
    B->GetTableGroupeUtilisateurs()->Lire(ANumero, g);
    return g;
  }
  TypeUtilisateur Utilisateur(uint32_t ANumero) {
    TypeUtilisateur u;
    B->GetTableUtilisateur()->Lire(ANumero, u);
    return u;
  }
  // Only assignments on FProfil count. The helper answers 0 when the user has none there.
  uint32_t GroupeDe(uint32_t AUtilisateur) {
    TypeAffectationUtilisateur a;
    return B->GetTableAffectationUtilisateur()->RechercherAffectation(AUtilisateur, FProfil, a) ? a.NumeroGroupeUtilisateurs : 0;
  }
  TypeProfilServeur Profil(uint32_t ANumero) {
    TypeProfilServeur p;
    B->GetTableProfilServeur()->Lire(ANumero, p);
    return p;
  }
  // The planning's workstation and whether it is loaded.
  void Poste(const QString& APoste, bool ACharge) {
    TypeProfilServeur p = Profil(FProfil);
    p.PosteHote = APoste;
    p.AdresseHote.Adresse = 0x0A000001;
    p.Charge = ACharge;
    B->GetTableProfilServeur()->Modifier(FProfil, p);
  }
  // These are the raw bytes of the profiles file on disk. Comparing them before and after a
  // treatment shows whether anything was written.
  QByteArray Fichier() { return Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils"))); }

  // All four numbers are 0 until SetUp creates the articles.
  uint32_t FProfil = 0, FAdmin = 0, FProf = 0, FGroupeProfs = 0;
  std::vector<TAbonnementChangement> FAbonnements;
  // This counter is bumped by each of the three subscriptions, whatever the kind of change.
  int FAnnonces = 0;
};

// One case: who acts, the treatment, the answer, the refusal text (empty: none), whether the
// refusal is journalled, and what the base must show afterwards.
struct CasTraitement {
  // The case name is passed to SCOPED_TRACE, so a failure names the case.
  const char* Nom;
  // The actor is computed after Recommencer, so it reads the numbers of the fresh base.
  std::function<uint32_t(TraitementsUtilisateurs&)> Acteur;
  std::function<TypeResultatTraitement(TraitementsUtilisateurs&)> Traitement;
  bool Succes;
  // When Refus is empty, the message is not compared.
  QString Refus;
  bool Journalise;
  // The check may be null, and is then skipped.
  std::function<bool(TraitementsUtilisateurs&)> Verification;
};

TEST_F(TraitementsUtilisateurs, EachTreatmentCallsItsServiceOrRefusesAndSaysWhy) {
  using T = TraitementsUtilisateurs;
  // These lambdas read the fixture at call time, not when the table is built. After each
  // Recommencer they therefore return the current base's users and groups.
  const auto admin = [](T& t) { return t.FAdmin; };
  const auto spr = [](T& t) { return t.B->GetTableUtilisateur()->NumeroSuperUtilisateur(); };
  const auto invite = [](T& t) { return t.B->GetTableUtilisateur()->NumeroInvite(); };
  const auto prof = [](T& t) { return t.FProf; };
  const auto groupeAdmin = [](T& t) { return t.B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration(); };
  const QString refusBase = TexteModificationBaseRefusee;
  const std::vector<CasTraitement> cas = {
      {"affectation nouvelle", admin, [](T& t) { return AffecterUtilisateur(t.FProf, t.FGroupeProfs, t.FProfil); }, true,
       {}, false, [](T& t) { return t.GroupeDe(t.FProf) == t.FGroupeProfs && t.FAnnonces == 1; }},
      {"affectation par un invite", invite,
       [](T& t) { return AffecterUtilisateur(t.FProf, t.FGroupeProfs, t.FProfil); }, false, refusBase, true,
       [](T& t) { return t.GroupeDe(t.FProf) == 0 && t.FAnnonces == 0; }},
      {"affectation par un simple utilisateur", prof,
       [](T& t) { return AffecterUtilisateur(t.FProf, t.FGroupeProfs, t.FProfil); }, false, refusBase, true,
       [](T& t) { return t.GroupeDe(t.FProf) == 0; }},
      {"affectation deja faite", admin,
       [](T& t) {
         // The assignment is first written through the table helper. The treatment then finds it
         // already in place and succeeds, and no announcement is counted for either call.
         t.Affecter(t.FProf, t.FGroupeProfs, t.FProfil);
         return AffecterUtilisateur(t.FProf, t.FGroupeProfs, t.FProfil);
       },
       true, {}, false, [](T& t) { return t.GroupeDe(t.FProf) == t.FGroupeProfs && t.FAnnonces == 0; }},
      {"changement de groupe", admin,
       [](T& t) {
         t.Affecter(t.FProf, t.FGroupeProfs, t.FProfil);
         // A second group with consultation rights is created, so the treatment moves the teacher
         // rather than adding an assignment.
         const uint32_t autre = t.CreerGroupe(QStringLiteral("Lecteurs"), GA_Consult);
         return AffecterUtilisateur(t.FProf, autre, t.FProfil);
       },
       true, {}, false,
       [](T& t) {
         return t.GroupeDe(t.FProf) == t.B->GetTableGroupeUtilisateurs()->RechercherParNom(QStringLiteral("Lecteurs"));
       }},
      {"autorisations du groupe d'administration", admin,
       [=](T& t) { return ModifierAutorisationsGroupe(groupeAdmin(t), GA_Consult); }, false,
       TexteGroupeAdministrationIntouchable, true, [=](T& t) { return t.Groupe(groupeAdmin(t)).Autorisations == GA_Admin; }},
      {"autorisations inchangees", admin, [](T& t) { return ModifierAutorisationsGroupe(t.FGroupeProfs, GA_Modif); },
       false, TexteAucunChangement, false, [](T& t) { return t.FAnnonces == 0; }},
      {"autorisations changees", admin, [](T& t) { return ModifierAutorisationsGroupe(t.FGroupeProfs, GA_Consult); },
       true, {}, false, [](T& t) { return t.Groupe(t.FGroupeProfs).Autorisations == GA_Consult; }},
      {"autorisations d'un groupe inexistant", admin, [](T&) { return ModifierAutorisationsGroupe(999, GA_Consult); },
       false, QStringLiteral("L'article demandé n'existe pas"), true, nullptr},
      {"droits identiques", admin,
       [](T& t) { return ModifierDroitsOctetsGroupe(t.FGroupeProfs, t.Groupe(t.FGroupeProfs).Droits); }, false,
       TexteAucunChangement, false, [](T& t) { return t.FAnnonces == 0; }},
      {"droits du groupe d'administration", admin,
       [=](T& t) { return ModifierDroitsOctetsGroupe(groupeAdmin(t), DroitsEnTableau(DroitsParDefautConsult)); }, false,
       TexteGroupeAdministrationIntouchable, true,
       [=](T& t) { return t.Groupe(groupeAdmin(t)).Droits == DroitsEnTableau(TousLesDroits); }},
      {"droits de mauvaise taille", admin, [](T& t) { return ModifierDroitsOctetsGroupe(t.FGroupeProfs, QByteArray(5, 1)); },
       false, TexteDroitsTailleIncorrecte, true, nullptr},
      {"droits par les cases", admin,
       [](T& t) {
         // Only one box is ticked. The check converts the same boxes with CochesEnDroits and
         // compares the stored bytes.
         TypeCochesDroits coches;
         coches.ReservationDeSalles = true;
         return ModifierDroitsGroupe(t.FGroupeProfs, coches);
       },
       true, {}, false,
       [](T& t) {
         TypeCochesDroits coches;
         coches.ReservationDeSalles = true;
         TypeEnsembleDroits d;
         CochesEnDroits(coches, d);
         return t.Groupe(t.FGroupeProfs).Droits == DroitsEnTableau(d);
       }},
      {"droits d'un groupe qui n'en avait pas", admin,
       [](T& t) {
         // The group is created with rights and then emptied through the table. The treatment
         // therefore starts from an empty Droits.
         const uint32_t g = t.CreerGroupe(QStringLiteral("Ancien"), GA_Consult);
         TypeGroupeUtilisateurs donnees = t.Groupe(g);
         donnees.Droits.clear();
         t.B->GetTableGroupeUtilisateurs()->Modifier(g, &donnees);
         return ModifierDroitsOctetsGroupe(g, DroitsEnTableau(DroitsParDefautConsult));
       },
       true, {}, false, nullptr},
      {"deconnexion automatique", admin, [](T& t) { return ModifierDeconnexionAutomatiqueGroupe(t.FGroupeProfs, true, 600); },
       true, {}, false,
       [](T& t) { return t.Groupe(t.FGroupeProfs).DeconnexionAuto && t.Groupe(t.FGroupeProfs).DelaiDeconnexion == 600u; }},
      {"delai negatif", admin, [](T& t) { return ModifierDeconnexionAutomatiqueGroupe(t.FGroupeProfs, true, -1); }, false,
       TexteDelaiNegatif, true, [](T& t) { return !t.Groupe(t.FGroupeProfs).DeconnexionAuto; }},
      {"mot de passe non modifiable", spr,
       [](T& t) {
         // The password is not modifiable, and force is false here, so even the super user is
         // refused.
         const uint32_t n = t.CreerUtilisateur(QStringLiteral("FIXE"), QStringLiteral("Fixe"), false);
         return ModifierMotDePasseUtilisateur(n, QStringLiteral("secret"), false);
       },
       false, TexteMotDePasseNonModifiable, true, nullptr},
      {"mot de passe force", spr,
       [](T& t) {
         // With force set, the super user's change goes through. The check expects the stored
         // value in upper case, "SECRET".
         const uint32_t n = t.CreerUtilisateur(QStringLiteral("FIXE"), QStringLiteral("Fixe"), false);
         return ModifierMotDePasseUtilisateur(n, QStringLiteral("secret"), true);
       },
       true, {}, false,
       [](T& t) {
         return t.Utilisateur(t.B->GetTableUtilisateur()->RechercherParLogin(QStringView(u"FIXE"))).MotDePasse.GetValeur() ==
                QStringLiteral("SECRET");
       }},
      {"mot de passe d'un autre, force par un administrateur", admin,
       [](T& t) { return ModifierMotDePasseUtilisateur(t.FProf, QStringLiteral("secret"), true); }, false,
       TexteModificationMotDePasseRefusee, true,
       [](T& t) { return t.Utilisateur(t.FProf).MotDePasse.GetValeur().isEmpty(); }},
      {"nom", admin, [](T& t) { return ModifierNomUtilisateur(t.FProf, QStringLiteral("Durand")); }, true, {}, false,
       [](T& t) { return t.Utilisateur(t.FProf).Nom == QStringLiteral("Durand") && t.FAnnonces == 1; }},
      {"nom vide", admin, [](T& t) { return ModifierNomUtilisateur(t.FProf, QString()); }, false, TexteUtilisateurSansNom,
       true, nullptr},
      {"login", admin, [](T& t) { return ModifierLoginUtilisateur(t.FProf, QStringLiteral("durand")); }, true, {}, false,
       [](T& t) { return t.B->GetTableUtilisateur()->RechercherParLogin(QStringView(u"DURAND")) == t.FProf; }},
      {"suppression du super utilisateur", admin,
       [](T& t) { return SupprimerUtilisateur(t.B->GetTableUtilisateur()->NumeroSuperUtilisateur()); }, false,
       QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut"), true,
       [](T& t) { return t.B->GetTableUtilisateur()->NumeroSuperUtilisateur() != 0; }},
      {"profil", admin,
       [](T&) {
         // CreerProfilServeur returns the new number in n. A success that leaves n at 0 is turned
         // into a failure, so the case cannot pass without a created article.
         TypeProfilServeur p;
         p.Nom = QStringLiteral("Second");
         p.PortTcpEcoute = QStringLiteral("49301");
         uint32_t n = 0;
         TypeResultatTraitement r = CreerProfilServeur(p, n);
         if (r && n == 0) r.Succes = false;
         return r;
       },
       true, {}, false, nullptr},
      {"renommage d'un planning", admin,
       [](T& t) { return RenommerProfilServeur(t.FProfil, QStringLiteral("Licence 2027")); }, true, {}, false,
       [](T& t) { return t.Profil(t.FProfil).Nom == QStringLiteral("Licence 2027"); }},
      {"renommage d'un planning par un simple utilisateur", prof,
       [](T& t) { return RenommerProfilServeur(t.FProfil, QStringLiteral("Licence 2027")); }, false, refusBase, true,
       [](T& t) { return t.Profil(t.FProfil).Nom == QStringLiteral("Planning"); }},
      {"port d'un planning", admin, [](T& t) { return ModifierPortTcpProfilServeur(t.FProfil, QStringLiteral("49400")); },
       true, {}, false, [](T& t) { return t.Profil(t.FProfil).PortTcpEcoute == QStringLiteral("49400"); }},
      {"poste d'un planning ferme", admin,
       [](T& t) {
         // With the planning not loaded, removing its workstation is allowed and clears both the
         // name and the address.
         t.Poste(QStringLiteral("SALLE-12"), false);
         return SupprimerPosteHoteProfilServeur(t.FProfil);
       },
       true, {}, false,
       [](T& t) { return t.Profil(t.FProfil).PosteHote.isEmpty() && t.Profil(t.FProfil).AdresseHote.Adresse == 0; }},
      {"poste d'un planning ouvert", admin,
       [](T& t) {
         // With the planning loaded, the same removal is refused and the workstation name stays as
         // set.
         t.Poste(QStringLiteral("SALLE-12"), true);
         return SupprimerPosteHoteProfilServeur(t.FProfil);
       },
       false, TexteViderAssociationPlanningCharge, true,
       [](T& t) { return t.Profil(t.FProfil).PosteHote == QStringLiteral("SALLE-12"); }},
      {"groupe", admin,
       [](T&) {
         uint32_t n = 0;
         return CreerGroupeUtilisateurs(QStringLiteral("Stagiaires"), GA_Consult, DroitsEnTableau(DroitsParDefautConsult),
                                        QByteArray(), n);
       },
       true, {}, false,
       [](T& t) { return t.B->GetTableGroupeUtilisateurs()->RechercherParNom(QStringLiteral("Stagiaires")) != 0; }},
      {"second groupe d'administration", admin,
       [](T&) {
         // A second group with administration rights is refused, because the administration group
         // already exists on the base.
         uint32_t n = 0;
         return CreerGroupeUtilisateurs(QStringLiteral("Chefs"), GA_Admin, QByteArray(), QByteArray(), n);
       },
       false, TexteGroupeAdminExistant, true, nullptr},
  };
  for (const CasTraitement& c : cas) {
    // Each loop turn gets its case name in any failure message.
    SCOPED_TRACE(c.Nom);
    // Each case on a fresh base.
    Recommencer();
    // The actor is chosen on the rebuilt base before the treatment runs.
    Agir(c.Acteur(*this));
    const TypeResultatTraitement r = c.Traitement(*this);
    // On a mismatch, the treatment's message is printed.
    EXPECT_EQ(r.Succes, c.Succes) << qPrintable(r.Message);
    if (!c.Refus.isEmpty()) {
      EXPECT_EQ(r.Message, c.Refus);
    }
    // Only a refusal is for the operator to read; nothing to do is not one.
    EXPECT_EQ(r.Refuse(), !c.Succes && r.Message != TexteAucunChangement);
    // The failure prefix must appear in the journal exactly for the cases marked as journalled.
    // The unchanged-rights and unchanged-authorisations cases must leave no entry.
    EXPECT_EQ(Journalise(QStringLiteral("Échec du traitement")), c.Journalise);
    if (c.Journalise) {
      // The journal must also hold the refusal text itself, not only the prefix.
      EXPECT_TRUE(Journalise(r.Message));
    }
    if (c.Verification) {
      EXPECT_TRUE(c.Verification(*this));
    }
  }
}

TEST_F(TraitementsUtilisateurs, DeletingAGroupWithItsUsersNeverDeletesTheInitialUsers) {
  Agir(FAdmin);
  const uint32_t spr = B->GetTableUtilisateur()->NumeroSuperUtilisateur();
  const uint32_t inv = B->GetTableUtilisateur()->NumeroInvite();
  // A second planning on port 49301 lets the super user sit in the same group without sharing
  // FProfil.
  const uint32_t second = CreerProfil(B, QStringLiteral("Autre"), QStringLiteral("49301"));
  Affecter(FProf, FGroupeProfs, FProfil);
  Affecter(inv, FGroupeProfs, FProfil);
  Affecter(spr, FGroupeProfs, second);
  // The second argument asks for the group's users to go as well. The expectations show FProf
  // deleted, while the super user, the guest and FAdmin are kept, FAdmin being in the
  // administration group.
  EXPECT_TRUE(SupprimerGroupeUtilisateurs(FGroupeProfs, true));
  EXPECT_FALSE(B->GetTableGroupeUtilisateurs()->ArticleExiste(FGroupeProfs));
  EXPECT_FALSE(B->GetTableUtilisateur()->ArticleExiste(FProf));
  EXPECT_TRUE(B->GetTableUtilisateur()->ArticleExiste(spr));
  EXPECT_TRUE(B->GetTableUtilisateur()->ArticleExiste(inv));
  EXPECT_TRUE(B->GetTableUtilisateur()->ArticleExiste(FAdmin));
  // No assignment to the deleted group may be left behind.
  EXPECT_TRUE(B->GetTableAffectationUtilisateur()->ListerAffectationsDuGroupe(FGroupeProfs).empty());
}

TEST_F(TraitementsUtilisateurs, AGroupDeletionThatFailsHalfWayLeavesEverythingAsItWas) {
  // An administrator whose only "Admin" group is the one deleted: once the group is gone he may
  // no longer delete the users, and the whole treatment is rolled back.
  TXiGroupeUtilisateurs* groupes = B->GetTableGroupeUtilisateurs();
  // Chef's only group with administration rights is the one to be deleted. Once it is gone in the
  // treatment, his later steps are refused.
  const uint32_t chefs = CreerGroupe(QStringLiteral("Chefs"), GA_Admin);
  const uint32_t chef = CreerUtilisateur(QStringLiteral("CHEF"), QStringLiteral("Chef"), true);
  Affecter(chef, chefs, FProfil);
  // The assignment count and the file bytes are saved before the treatment, to prove that nothing
  // changed afterwards.
  const int32_t affectations = B->GetTableAffectationUtilisateur()->NombreArticles();
  const QByteArray fichier = Fichier();
  // The count is reset so that the helpers' own writes above are not counted.
  FAnnonces = 0;
  Agir(chef);
  const TypeResultatTraitement r = SupprimerGroupeUtilisateurs(chefs, true);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.Message, TexteModificationBaseRefusee);
  // The journal entry names the treatment that failed.
  EXPECT_TRUE(Journalise(QStringLiteral("Échec du traitement SupprimerGroupeUtilisateurs")));
  EXPECT_TRUE(groupes->ArticleExiste(chefs));
  EXPECT_TRUE(B->GetTableUtilisateur()->ArticleExiste(chef));
  EXPECT_EQ(B->GetTableAffectationUtilisateur()->ListerAffectationsDuGroupe(chefs).size(), 1u);
  EXPECT_EQ(B->GetTableAffectationUtilisateur()->NombreArticles(), affectations);
  // Nothing announced, nothing written.
  EXPECT_EQ(FAnnonces, 0);
  // Identical file bytes show that the rolled-back treatment wrote nothing to disk.
  EXPECT_EQ(Fichier(), fichier);
}

TEST_F(TraitementsUtilisateurs, ASuccessfulTreatmentIsWrittenOnceAndAnnouncedAfterItsCommit) {
  Agir(FAdmin);
  // NombreReecritures is read before the treatment, so the expectation measures only its own
  // writes.
  const int32_t avant = FGestion->GetNetBase()->NombreReecritures();
  ASSERT_TRUE(SupprimerGroupeUtilisateurs(FGroupeProfs, true));
  // The whole treatment is rewritten once, not once per step.
  EXPECT_EQ(FGestion->GetNetBase()->NombreReecritures(), avant + 1);
  // The group has no users here, so a single announcement is expected.
  EXPECT_EQ(FAnnonces, 1);
}

TEST_F(TraitementsUtilisateurs, WithoutAUserBaseEveryTreatmentAnswersFalse) {
  Agir(FAdmin);
  // Both user-base interfaces are removed from the extension dictionary, so the treatment finds no
  // base to work on.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
  const TypeResultatTraitement r = SupprimerUtilisateur(FProf);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.Message, TexteTraitementSansBase);
  // The no-base answer is journalled like any other failure.
  EXPECT_TRUE(Journalise(TexteTraitementSansBase));
}

TEST_F(TraitementsUtilisateurs, TheServicesAreFoundByTheirInterface) {
  TListeProxiesServicesInvocables* liste = FGestion->GetNetBase()->GetListeProxiesLocale();
  // Each getter must find its service in the base's local proxy list.
  EXPECT_TRUE(GetServiceUtilisateur(liste));
  EXPECT_TRUE(GetServiceGroupeUtilisateurs(liste));
  EXPECT_TRUE(GetServiceAffectationUtilisateur(liste));
  EXPECT_TRUE(GetServiceProfilServeur(liste));
  TListeProxiesServicesInvocables vide;
  // An empty list and a null list both throw rather than answer null.
  EXPECT_THROW(GetServiceUtilisateur(&vide), Exception);
  EXPECT_THROW(GetServiceUtilisateur(nullptr), Exception);
}

// ---- the free port of a new planning

TEST_F(TraitementsUtilisateurs, FreeTcpPortOfANewPlanning) {
  // Ports holds the ports of the profiles already in the table, and Attendu is the port
  // PortTcpLibre must answer. For example, 49300 and 49301 give 49302, and an empty table gives
  // 49500.
  struct Cas {
    QStringList Ports;
    int32_t Attendu;
  };
  std::vector<Cas> cas = {
      {{}, 49500},
      {{"49300", "49301"}, 49302},
      {{"2000"}, 49153},
      {{"50000", "65535"}, 49999},
      {{"49152", "65535"}, 49153},
      {{"pas-un-service", "49400"}, 49401},
      {{"70000"}, 49153},
  };
  // A service name counts for its port; the search then compares the texts of the ports.
  if (::getservbyname("http", "tcp")) cas.push_back({{"http", "65535"}, 80});
  int i = 0;
  for (const Cas& c : cas) {
    // Each case runs on its own temporary base, in a new file ports0.profils, ports1.profils and
    // so on, opened for exclusive read-write.
    TBaseTemporaireUtilisateurs temporaire;
    FGestion->CreerBaseTemporaire(temporaire);
    TRef<IErreur> erreur;
    temporaire.NetBase()->Creer(Chemin(QStringLiteral("ports%1.profils").arg(i++)), {GOF_LectureEcritureExclusive}, erreur);
    TXiProfilServeur* table = temporaire.BaseXi()->GetTableProfilServeur();
    // The new table must be empty, so only the listed ports can influence the answer.
    ASSERT_EQ(table->NombreArticles(), 0);
    // Profile names are "P" plus the port text, so each name is distinct within a case.
    for (const QString& p : c.Ports) CreerProfil(temporaire.BaseXi(), QStringLiteral("P") + p, p);
    EXPECT_EQ(PortTcpLibre(table), c.Attendu) << qPrintable(c.Ports.join(QLatin1Char(',')));
  }
  // With no table, the port passed in is returned unchanged.
  EXPECT_EQ(PortTcpLibre(nullptr, 49500), 49500);
}

// ---- the hint of a list's cell

class TListeEssai : public IListeBulleCellule {
 public:
  // Cells are 100 wide and 10 high, numbered from 1, and any negative x lies off the cells. For
  // example, (150, 15) gives column 2, row 2, and (10, 5) gives column 1, row 1.
  bool CelluleSousPoint(const QPoint& APoint, int32_t& AColonne, int32_t& ALigne) override {
    if (APoint.x() < 0) return false;
    AColonne = APoint.x() / 100 + 1;
    ALigne = APoint.y() / 10 + 1;
    return true;
  }
  bool AfficheBulles() override { return Bulles; }
  // Each character counts 10 wide, so "court" is 50 wide and "2 un texte plus long" is 200 wide.
  int32_t LargeurTexte(const QString& ATexte) override { return int32_t(ATexte.size()) * 10; }
  int32_t LargeurColonne(int32_t) override { return 100; }
  // Each hint shown is logged as "+" followed by its text, and each clearing as "-". The test then
  // reads the whole sequence from the log.
  void AfficherBulle(const QString& ATexte, const QPoint&) override { Journal << QStringLiteral("+") + ATexte; }
  void EffacerBulle() override { Journal << QStringLiteral("-"); }
  bool Bulles = true;
  QStringList Journal;
};

TEST(BulleCellule, ShowsKeepsAndClearsTheHintOfTheCellUnderTheMouse) {
  TListeEssai liste;
  // AfficherBulleCellule keeps the last hinted cell here, to spot a repeat of the same cell and to
  // reset it when the hint is cleared.
  TypeCelluleBulle derniere;
  int appels = 0;
  // The lambda counts how often a text is asked for. Column 1 gets the short text, and any other
  // column gets the row number followed by a long text.
  const auto texte = [&](int32_t c, int32_t r) {
    ++appels;
    return c == 1 ? QStringLiteral("court") : QStringLiteral("%1 un texte plus long").arg(r);
  };
  // Column 1: short text (50 <= 96): no hint, unless the column is always hinted.
  AfficherBulleCellule(liste, QPoint(10, 5), {}, texte, derniere);
  // Listing column 1 as always hinted makes the same short text show, which is logged as "+court".
  AfficherBulleCellule(liste, QPoint(10, 5), {1}, texte, derniere);
  // The same cell again: nothing asked, nothing changed.
  AfficherBulleCellule(liste, QPoint(20, 6), {1}, texte, derniere);
  // Column 2: wide text.
  AfficherBulleCellule(liste, QPoint(150, 15), {}, texte, derniere);
  // The hint is now for column 2, row 2, traced from (150, 15).
  EXPECT_EQ(derniere.Colonne, 2);
  EXPECT_EQ(derniere.Ligne, 2);
  // Off the cells, then with hints off.
  AfficherBulleCellule(liste, QPoint(-1, 0), {}, texte, derniere);
  // With hints off, the call at a wide cell only clears the hint, which is logged as the final
  // "-".
  liste.Bulles = false;
  AfficherBulleCellule(liste, QPoint(150, 15), {}, texte, derniere);
  // The first "-" comes from the short text in column 1. The repeated cell adds nothing, and the
  // last two entries come from leaving the cells and from turning hints off.
  EXPECT_EQ(liste.Journal, (QStringList{"-", "+court", "+2 un texte plus long", "-", "-"}));
  // The text is asked for only by the first, second and fourth calls. Off the cells, with hints
  // off, or on the same cell, no text is asked for.
  EXPECT_EQ(appels, 3);
  // Clearing the hint also resets the remembered cell, so its column goes back to 0.
  EXPECT_EQ(derniere.Colonne, 0);
}

}  // namespace
