// The initial articles of the controller's user base: made in a new base, looked up (and adopted
// under other names) in a base that has them, re-created with a journal entry in a base that lost
// them, refused when they cannot be made; and the controller's instantiator.

#include "aide_gestionnaire_utilisateurs.h"
#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "droits_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "service_profils_serveur.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture over the temporary folder of EnvironnementBaseUtilisateurs: each test builds the
// controller's manager through OuvrirControleur, or by hand where the opening is meant to fail,
// and may first write a plain file with PreparerFichier.
class ArticlesInitiaux : public EnvironnementBaseUtilisateurs {
 protected:
  void TearDown() override {
    // The manager is released before the instantiator because it was built over FControleur.get(),
    // a bare pointer that must outlive it; both go before the base class's TearDown runs.
    FGestion = nullptr;
    FControleur = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // The controller's manager over the temporary folder, opened (the base created when missing).
  void OuvrirControleur() {
    // Dropping the former manager first means a test that opens twice never has two managers over
    // the same file name at once.
    FGestion = nullptr;
    FControleur = Creer<TInstanciateurBaseUTIObControleur>();
    FGestion = TRef<IGestionNetBaseUtilisateurs>(
        Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    FGestion->Instancier();
    // A failed opening is a fatal failure here, so tests that expect a refusal build the manager
    // by hand instead.
    ASSERT_TRUE(FGestion->Ouvrir(true));
  }
  // A file written by a plain base (no initial articles), with what APreparer puts in its tables.
  void PreparerFichier(const std::function<void(TBaseXiUtilisateurs*)>& APreparer) {
    // The local manager writes the file through Enregistrer and is released on return, so it is
    // closed by the time the test calls OuvrirControleur.
    TRef<IGestionNetBaseUtilisateurs> gestion = NouveauGestionnaire();
    gestion->Instancier();
    ASSERT_TRUE(gestion->Ouvrir(true));
    APreparer(gestion->GetBaseXi());
    ASSERT_TRUE(gestion->Enregistrer());
  }
  // The record is filled with the table's defaults, and only login, name and kind are set; the
  // function returns the number the table's Creer gives.
  static uint32_t CreerUtilisateur(TBaseXiUtilisateurs* ABase, const QString& ALogin, const QString& ANom,
                                   TypeGenreUtilisateur AGenre) {
    TXiUtilisateur* t = ABase->GetTableUtilisateur();
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ANom;
    u.GenreUtilisateur = AGenre;
    return t->Creer(&u);
  }
  // The same pattern for a group, setting only the name and the authorization.
  static uint32_t CreerGroupe(TBaseXiUtilisateurs* ABase, const QString& ANom, TypeGenreAutorisation AAutorisation) {
    TXiGroupeUtilisateurs* t = ABase->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs g;
    t->RemplirParDefaut(&g);
    g.Nom = ANom;
    g.Autorisations = AAutorisation;
    return t->Creer(&g);
  }

  TBaseXiUtilisateurs* Base() const { return FGestion->GetBaseXi(); }
  TXiUtilisateur* Utilisateurs() const { return Base()->GetTableUtilisateur(); }
  TXiGroupeUtilisateurs* Groupes() const { return Base()->GetTableGroupeUtilisateurs(); }
  // Names of every group, sorted so that comparisons with a literal list do not depend on the
  // order in which the table gives its articles.
  QStringList NomsGroupes() const {
    QStringList noms;
    for (uint32_t n : Groupes()->GetNumerosArticles()) {
      TypeGroupeUtilisateurs g;
      Groupes()->Lire(n, g);
      noms << g.Nom;
    }
    noms.sort();
    return noms;
  }
  // When the name is not found, RechercherParNom gives 0 and the record stays as constructed, so
  // the caller's field checks fail instead of reading a missing article.
  TypeGroupeUtilisateurs Groupe(const QString& ANom) const {
    TypeGroupeUtilisateurs g;
    const uint32_t n = Groupes()->RechercherParNom(ANom);
    if (n != 0) Groupes()->Lire(n, g);
    return g;
  }

  TRef<TInstanciateurBaseUTIObControleur> FControleur;
  TRef<IGestionNetBaseUtilisateurs> FGestion;
};

TEST_F(ArticlesInitiaux, ANewBaseGetsTheSuperUserTheGuestAndTheThreeGroupsAllProtected) {
  OuvrirControleur();
  TXiUtilisateur* u = Utilisateurs();
  // The two initial users are found by their logins SPR and INV, then checked to be the ones the
  // table holds as super user and guest.
  const uint32_t spr = u->RechercherParLogin(QStringView(u"SPR"));
  const uint32_t inv = u->RechercherParLogin(QStringView(u"INV"));
  ASSERT_NE(spr, 0u);
  ASSERT_NE(inv, 0u);
  EXPECT_EQ(u->NumeroSuperUtilisateur(), spr);
  EXPECT_EQ(u->NumeroInvite(), inv);
  TypeUtilisateur superUtilisateur, invite;
  u->Lire(spr, superUtilisateur);
  u->Lire(inv, invite);
  EXPECT_EQ(superUtilisateur.GenreUtilisateur, GU_SuperUtilisateur);
  EXPECT_EQ(superUtilisateur.Nom, QStringLiteral("Superviseur"));
  EXPECT_TRUE(superUtilisateur.Civilite.isEmpty() && superUtilisateur.Prenom.isEmpty());
  EXPECT_TRUE(superUtilisateur.MotDePasse.GetValeur().isEmpty());
  EXPECT_EQ(invite.GenreUtilisateur, GU_Invite);
  EXPECT_EQ(invite.Nom, QStringLiteral("Invité"));
  // One expectation covers four calls: it fails if either initial user can be modified or deleted.
  EXPECT_FALSE(u->EstModifiable(spr) || u->EstSupprimable(spr) || u->EstModifiable(inv) || u->EstSupprimable(inv));

  // A new base gets exactly three groups, and the administration role goes to the one named
  // Administration.
  EXPECT_EQ(NomsGroupes(), (QStringList{"Administration", "Consultation", "Modification"}));
  const uint32_t admin = Groupes()->RechercherParNom(QStringLiteral("Administration"));
  EXPECT_EQ(Groupes()->NumeroGroupeAdministration(), admin);
  EXPECT_FALSE(Groupes()->EstModifiable(admin) || Groupes()->EstSupprimable(admin));
  struct Cas {
    const char* Nom;
    TypeGenreAutorisation Autorisation;
    TypeEnsembleDroits Droits;
  };
  // Each default group is checked against its expected authorization and rights, with the rights
  // compared in the array form that DroitsEnTableau gives; the KRV rights must be empty for all
  // three groups.
  for (const Cas& c : {Cas{"Administration", GA_Admin, TousLesDroits}, Cas{"Modification", GA_Modif, DroitsParDefautModif},
                       Cas{"Consultation", GA_Consult, DroitsParDefautConsult}}) {
    const TypeGroupeUtilisateurs g = Groupe(QString::fromUtf8(c.Nom));
    EXPECT_EQ(g.Autorisations, c.Autorisation) << c.Nom;
    EXPECT_EQ(g.Droits, DroitsEnTableau(c.Droits)) << c.Nom;
    EXPECT_TRUE(g.DroitsKRV.isEmpty()) << c.Nom;
  }
  // The empty password of the super user is told at the opening; nothing was repaired.
  EXPECT_TRUE(Journalise(QStringLiteral("n'a pas de mot de passe")));
  EXPECT_FALSE(Journalise(QStringLiteral("recréé")));
  QString erreur;
  // VerifierArticlesInitiaux must accept the new base; on failure, erreur holds its reason and is
  // printed.
  EXPECT_TRUE(VerifierArticlesInitiaux(Base(), erreur)) << qPrintable(erreur);
}

TEST_F(ArticlesInitiaux, ExistingArticlesAreAdoptedAndNothingIsAddedBesideThem) {
  // A super user under another login, an "Admin" group under another name, another group.
  PreparerFichier([](TBaseXiUtilisateurs* b) {
    CreerUtilisateur(b, QStringLiteral("CHEF"), QStringLiteral("Chef"), GU_SuperUtilisateur);
    CreerUtilisateur(b, QStringLiteral("VISITE"), QStringLiteral("Visite"), GU_Invite);
    CreerGroupe(b, QStringLiteral("Direction"), GA_Admin);
    CreerGroupe(b, QStringLiteral("Profs"), GA_Modif);
  });
  OuvrirControleur();
  // Only the two users written beforehand remain: CHEF is adopted as super user and VISITE as
  // guest, and no SPR or INV is added.
  EXPECT_EQ(Utilisateurs()->NombreArticles(), 2);
  EXPECT_EQ(Utilisateurs()->RechercherParLogin(QStringView(u"SPR")), 0u);
  EXPECT_EQ(Utilisateurs()->NumeroSuperUtilisateur(), Utilisateurs()->RechercherParLogin(QStringView(u"CHEF")));
  EXPECT_EQ(Utilisateurs()->NumeroInvite(), Utilisateurs()->RechercherParLogin(QStringView(u"VISITE")));
  EXPECT_EQ(NomsGroupes(), (QStringList{"Direction", "Profs"}));
  // Direction becomes the administration group through its GA_Admin authorization, even though it
  // is not named Administration, and it is protected from deletion.
  EXPECT_EQ(Groupes()->NumeroGroupeAdministration(), Groupes()->RechercherParNom(QStringLiteral("Direction")));
  EXPECT_FALSE(Groupes()->EstSupprimable(Groupes()->NumeroGroupeAdministration()));
  EXPECT_FALSE(Journalise(QStringLiteral("recréé")));
}

TEST_F(ArticlesInitiaux, AGroupNamedAdministrationIsTakenWhenNoGroupIsAdmin) {
  // No group has GA_Admin, so the group named Administration is adopted despite its GA_Modif
  // authorization, and no other group is made.
  PreparerFichier([](TBaseXiUtilisateurs* b) { CreerGroupe(b, QStringLiteral("Administration"), GA_Modif); });
  OuvrirControleur();
  EXPECT_EQ(NomsGroupes(), (QStringList{"Administration"}));
  EXPECT_EQ(Groupes()->NumeroGroupeAdministration(), Groupes()->RechercherParNom(QStringLiteral("Administration")));
}

TEST_F(ArticlesInitiaux, MissingArticlesAreRecreatedWithAJournalEntryButNoDefaultGroups) {
  PreparerFichier([](TBaseXiUtilisateurs* b) {
    CreerUtilisateur(b, QStringLiteral("DUPONT"), QStringLiteral("Dupont"), GU_Standard);
    CreerGroupe(b, QStringLiteral("Profs"), GA_Modif);
  });
  OuvrirControleur();
  EXPECT_NE(Utilisateurs()->RechercherParLogin(QStringView(u"SPR")), 0u);
  EXPECT_NE(Utilisateurs()->RechercherParLogin(QStringView(u"INV")), 0u);
  // Only the missing Administration group is added beside Profs; the other default groups,
  // Consultation and Modification, are not made here.
  EXPECT_EQ(NomsGroupes(), (QStringList{"Administration", "Profs"}));
  // Each re-created article gets its own journal entry naming it.
  EXPECT_TRUE(Journalise(QStringLiteral("Article initial SPR absent de la base utilisateurs : il a été recréé")));
  EXPECT_TRUE(Journalise(QStringLiteral("Article initial INV absent")));
  EXPECT_TRUE(Journalise(QStringLiteral("Article initial Administration absent")));
  QString erreur;
  EXPECT_TRUE(VerifierArticlesInitiaux(Base(), erreur));

  // The repair was written: the next opening finds everything and repairs nothing.
  const QByteArray avant = Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils")));
  // The log and events of the first opening are cleared, so the checks below see only the second
  // opening.
  Messages().clear();
  FEvenements.clear();
  OuvrirControleur();
  EXPECT_FALSE(Journalise(QStringLiteral("recréé")));
  EXPECT_EQ(Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils"))), avant);
  // Numbers and protection are set again after the read.
  EXPECT_EQ(Utilisateurs()->NumeroSuperUtilisateur(), Utilisateurs()->RechercherParLogin(QStringView(u"SPR")));
  EXPECT_FALSE(Utilisateurs()->EstSupprimable(Utilisateurs()->NumeroInvite()));
  EXPECT_FALSE(Groupes()->EstSupprimable(Groupes()->NumeroGroupeAdministration()));
}

// A flipped byte in the super user's record of an existing base: the controller never opens it
// with a super user made again with an empty password. The start stops with a message naming the
// damaged file and the copies kept beside it, and nothing is written.
TEST_F(ArticlesInitiaux, ADamagedSuperUserRecordStopsTheStartAndNothingIsWritten) {
  OuvrirControleur();
  CreerUtilisateur(Base(), QStringLiteral("DUPONT"), QStringLiteral("Dupont"), GU_Standard);
  ASSERT_TRUE(FGestion->Enregistrer());
  FGestion->Fermer();
  const QString fichier = Chemin(QStringLiteral("ZevUdaOb2012.profils"));
  QByteArray octets = Lire(fichier);
  // Builds the byte pattern that precedes the scrambled login in the super user's record: the
  // name's UTF-8 length as a 4-byte little-endian integer, the name itself, four zero bytes and
  // the four fixed bytes given. For example, a name of 11 bytes starts the pattern with 0b 00 00
  // 00.
  const QByteArray nom = LireChaine(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur).toUtf8();
  QByteArray motif(4, '\0');
  qToLittleEndian<qint32>(qint32(nom.size()), motif.data());
  motif += nom + QByteArray(4, '\0') + QByteArray("\x88\x00\x00\x00", 4);
  const qsizetype i = octets.indexOf(motif);
  // The pattern must be found exactly once, so the changed byte can only lie in the super user's
  // record.
  ASSERT_GE(i, 0);
  ASSERT_LT(octets.indexOf(motif, i + 1), 0);
  // The first character of the scrambled login's hexadecimal text.
  octets[i + motif.size()] = 'Z';
  Ecrire(fichier, octets);
  // Every file of the folder, hidden ones included, is listed before the start, to show afterwards
  // that the refused opening added or removed none.
  const QStringList avant = QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

  // The manager is built by hand rather than through OuvrirControleur, whose ASSERT_TRUE would
  // record the expected refusal as a test failure.
  FControleur = Creer<TInstanciateurBaseUTIObControleur>();
  FGestion = TRef<IGestionNetBaseUtilisateurs>(
      Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  FGestion->Instancier();
  EXPECT_FALSE(FGestion->Ouvrir(true));
  EXPECT_EQ(Lire(fichier), octets);
  EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), avant);
  EXPECT_TRUE(Journalise(QStringLiteral("Base utilisateurs %1 endommagée : SPR illisible(s)").arg(fichier)));
  // The message must also name the first kept copy that Generations lists for the file.
  EXPECT_TRUE(Journalise(TNetFichierParametresUtilisateurs::Generations(fichier).value(0)));
}

TEST_F(ArticlesInitiaux, ABaseWhoseSuperUserCannotBeMadeIsRefusedWithAJournalEntry) {
  // "SPR" is taken by an ordinary user: the super user cannot be made, nor anything through him.
  PreparerFichier([](TBaseXiUtilisateurs* b) {
    CreerUtilisateur(b, QStringLiteral("SPR"), QStringLiteral("Usurpateur"), GU_Standard);
  });
  OuvrirControleur();
  // The super user number stays 0: the ordinary user holding SPR was not taken as super user.
  EXPECT_EQ(Utilisateurs()->NumeroSuperUtilisateur(), 0u);
  EXPECT_TRUE(Journalise(QStringLiteral("Création de l'article initial SPR de la base utilisateurs impossible")));
  QString erreur;
  // With no super user, the check refuses the base, gives the reason in erreur and also journals
  // it.
  EXPECT_FALSE(VerifierArticlesInitiaux(Base(), erreur));
  EXPECT_EQ(erreur, QStringLiteral("La base utilisateurs n'a pas de super utilisateur"));
  EXPECT_TRUE(Journalise(erreur));
}

TEST_F(ArticlesInitiaux, NoAdministrationGroupIsRefused) {
  OuvrirControleur();
  // The group is deleted behind the services' back (its plain delete forgets the role).
  const uint32_t admin = Groupes()->NumeroGroupeAdministration();
  ASSERT_TRUE(Groupes()->SupprimerArticle(admin));
  QString erreur;
  // VerifierArticlesInitiaux then refuses the base, gives the missing administration group as the
  // reason, and journals that reason.
  EXPECT_FALSE(VerifierArticlesInitiaux(Base(), erreur));
  EXPECT_EQ(erreur, QStringLiteral("La base utilisateurs n'a pas de groupe d'administration"));
  EXPECT_TRUE(Journalise(erreur));
}

TEST_F(ArticlesInitiaux, LookupOnlyCreatesNothing) {
  FControleur = Creer<TInstanciateurBaseUTIObControleur>();
  FGestion = TRef<IGestionNetBaseUtilisateurs>(
      Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  // A temporary base is created at its own file, without Instancier or Ouvrir, so
  // CreerArticlesInitiaux acts only through the calls below.
  TBaseTemporaireUtilisateurs temporaire;
  FGestion->CreerBaseTemporaire(temporaire);
  TRef<IErreur> erreur;
  temporaire.NetBase()->Creer(Chemin(QStringLiteral("temporaire.profils")), {GOF_LectureEcritureExclusive}, erreur);
  TBaseXiUtilisateurs* b = temporaire.BaseXi();
  // Emptied, then asked only to look up.
  ASSERT_TRUE(b->GetTableUtilisateur()->SupprimerArticle(b->GetTableUtilisateur()->NumeroInvite()));
  // With true, the call only looks up: the deleted guest stays at number 0, while the super user,
  // still in the table, is found.
  b->CreerArticlesInitiaux(std::nullopt, true);
  EXPECT_EQ(b->GetTableUtilisateur()->NumeroInvite(), 0u);
  EXPECT_NE(b->GetTableUtilisateur()->NumeroSuperUtilisateur(), 0u);
  // With false, missing articles are made, and the guest gets a number again.
  b->CreerArticlesInitiaux(std::nullopt, false);
  EXPECT_NE(b->GetTableUtilisateur()->NumeroInvite(), 0u);
}

TEST_F(ArticlesInitiaux, TheControllersInstantiatorBuildsTheBaseAsTheControllerNeedsIt) {
  OuvrirControleur();
  TNetBaseUtilisateurs* netBase = FGestion->GetNetBase();
  EXPECT_EQ(Base()->Mode(), 1);
  EXPECT_EQ(netBase->VersionPropre().NomApplication, QStringLiteral("ORBALIS"));
  EXPECT_EQ(netBase->VersionPropre(), (TypeVersion{3, 0, 2, 0}));
  // The interventions and the local proxy list are checked by dynamic_cast against the
  // controller's own types; the proxies must be bound to this very base and list the user service.
  EXPECT_NE(dynamic_cast<TInterventionsBaseUtilisateursOb*>(netBase->Interventions()), nullptr);
  auto* proxies = dynamic_cast<TProxiesServicesLocauxUTI*>(netBase->GetListeProxiesLocale());
  ASSERT_NE(proxies, nullptr);
  EXPECT_EQ(proxies->GetBaseXi(), Base());
  EXPECT_TRUE(proxies->ProxyRecense(IServiceUtilisateur::IID));
  // No interlocutor 8 registered: nothing to publish on.
  EXPECT_FALSE(FControleur->GetCiblePublication(netBase));
  // The initial rights.
  EXPECT_EQ(DroitsInitiaux(GA_Admin), TousLesDroits);
  EXPECT_EQ(DroitsInitiaux(GA_Consult), DroitsParDefaut(GA_Consult));
  EXPECT_TRUE(DroitsKRVInitiaux().isEmpty());
}

}  // namespace
