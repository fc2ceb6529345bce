// The group and assignment services through the path of a peer's call: the "Admin" rules (one
// such group, the administration group and the last "Admin" group keep their kind), the entry into
// the administration group, refusals for a non-administrator, and a deletion that fails half-way
// leaving everything in place and unannounced.

#include "aide_services_utilisateurs.h"

#include <gtest/gtest.h>

namespace {

class ServicesGroupes : public EnvironnementServicesUtilisateurs {};

// The text Refus gives back when the action was not refused; every case that expects success
// compares against it.
const QString AucuneServicesGroupes = QStringLiteral("<aucune>");
// The refusal expected for any change to the administration group that would remove it or change
// its name or kind: renaming, downgrading and deleting are refused with this text.
const QString ArticleParDefaut = QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut");

TEST_F(ServicesGroupes, ReglesDesGroupes) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceGroupeUtilisateurs> service = Groupes();
  // Receives the number of a created group; after the loop the test reads it as the consultation
  // group's number, since that is the one case meant to create a group.
  uint32_t n = 0;
  // 32 bytes with every bit set; read back unchanged as the consultation group's Droits further
  // down.
  const std::vector<uint8_t> droits(32, 0xFF);
  // A null Refus means the case needs only some refusal, whatever its text; any other value must
  // match the refusal exactly, and "<aucune>" means accepted.
  struct Cas {
    const char* Nom;
    std::function<void()> Action;
    QString Refus;
  };
  // The cases run in order on one service, so later ones see what earlier ones left. FGroupeModif
  // is still not "Admin" when it is moved to consultation, because the move to GA_Admin before it
  // was refused.
  const Cas cas[] = {
      {"second groupe Admin cree", [&] { service->Creer(GA_Admin, "Admins 2", droits, {}, n); }, TexteGroupeAdminExistant},
      {"nom deja pris", [&] { service->Creer(GA_Consult, "Modification", {}, {}, n); }, QString()},
      {"groupe consultation", [&] { service->Creer(GA_Consult, "Consultation", droits, {1, 2}, n); }, AucuneServicesGroupes},
      {"renommer le groupe d'administration", [&] { service->ModifierNom(FGroupeAdmin, "Chefs"); }, ArticleParDefaut},
      {"droits du groupe d'administration", [&] { service->ModifierDroits(FGroupeAdmin, droits); }, AucuneServicesGroupes},
      {"second Admin par changement", [&] { service->ModifierAutorisations(FGroupeModif, GA_Admin); },
       TexteGroupeAdminExistant},
      {"retrograder le groupe d'administration", [&] { service->ModifierAutorisations(FGroupeAdmin, GA_Modif); },
       ArticleParDefaut},
      {"groupe modif en consultation", [&] { service->ModifierAutorisations(FGroupeModif, GA_Consult); }, AucuneServicesGroupes},
      {"supprimer le groupe d'administration", [&] { service->Supprimer(FGroupeAdmin); }, ArticleParDefaut},
      {"delai de deconnexion negatif", [&] { service->ModifierOptionsDeconnexionAutomatique(FGroupeModif, true, -1); },
       TexteDelaiDeconnexionNegatif},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const QString refus = Refus(c.Action);
    // Here only a refusal is checked, not its text.
    if (c.Refus.isNull())
      EXPECT_NE(refus, AucuneServicesGroupes);
    else
      EXPECT_EQ(refus, c.Refus);
  }
  const TypeGroupeUtilisateurs consultation = LireGroupe(n);
  EXPECT_EQ(consultation.Droits, QByteArray(32, char(0xFF)));
  // The {1, 2} passed at creation is stored as those two bytes.
  EXPECT_EQ(consultation.DroitsKRV, QByteArray("\x01\x02", 2));
  // The refused downgrade left the administration group "Admin"; the accepted change moved
  // FGroupeModif to consultation.
  EXPECT_EQ(LireGroupe(FGroupeAdmin).Autorisations, GA_Admin);
  EXPECT_EQ(LireGroupe(FGroupeModif).Autorisations, GA_Consult);
  // The refused negative delay switched nothing on; the same call with 600 on the new group is
  // accepted.
  EXPECT_FALSE(LireGroupe(FGroupeModif).DeconnexionAuto);
  service->ModifierOptionsDeconnexionAutomatique(n, true, 600);
  EXPECT_TRUE(LireGroupe(n).DeconnexionAuto);
  EXPECT_EQ(LireGroupe(n).DelaiDeconnexion, 600u);
}

TEST_F(ServicesGroupes, NonAdministrateurRefuse) {
  TRef<IServiceGroupeUtilisateurs> groupes = Groupes();
  TRef<IServiceAffectationUtilisateur> affectations = Affectations();
  // 0 stands for nobody acting, alongside the guest and a standard user.
  for (uint32_t acteur : {0u, FInvite, FStandard}) {
    SCOPED_TRACE(acteur);
    TPorteeUtilisateurActif portee(Acteur(acteur));
    // Every call below is refused, so nothing is written into n.
    uint32_t n = 0;
    EXPECT_EQ(Refus([&] { groupes->Creer(GA_Consult, "X", {}, {}, n); }), TexteModificationBaseRefusee);
    EXPECT_EQ(Refus([&] { groupes->ModifierDroits(FGroupeModif, {}); }), TexteModificationBaseRefusee);
    EXPECT_EQ(Refus([&] { affectations->Creer(FProfil, FStandard, FGroupeAdmin, n); }), TexteModificationBaseRefusee);
    EXPECT_EQ(Refus([&] {
                // The deletion targets the administrator's first assignment, so the environment
                // must give FAdmin at least one.
                affectations->Supprimer(FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FAdmin)[0]);
              }),
              TexteModificationBaseRefusee);
  }
  // Checked once, after all three actors, so a refusal that announced anything would show here.
  EXPECT_TRUE(FAnnonces.isEmpty());
}

TEST_F(ServicesGroupes, EntreeDansLeGroupeDAdministration) {
  TPorteeUtilisateurActif portee(Acteur(FAdmin));
  TRef<IServiceAffectationUtilisateur> service = Affectations();
  // A second planning, so FStandard can be given a new assignment there without clashing with the
  // one it already has.
  const uint32_t profil2 = CreerProfil(FBase, QStringLiteral("Planning 2"), QStringLiteral("49401"));
  uint32_t n = 0;
  // FStandard has no AdminPotentiel: refused by creation and by a move alike.
  EXPECT_EQ(Refus([&] { service->Creer(profil2, FStandard, FGroupeAdmin, n); }), TexteUtilisateurNonAdministrateur);
  // FStandard's first assignment from the environment, used to try the move into the
  // administration group.
  const uint32_t existante = FBase->GetTableAffectationUtilisateur()->ListerAffectationsDeLUtilisateur(FStandard)[0];
  EXPECT_EQ(Refus([&] { service->ModifierGroupe(existante, FGroupeAdmin); }), TexteUtilisateurNonAdministrateur);
  EXPECT_TRUE(FAnnonces.isEmpty());
  // Another group is fine; a second assignment on the same planning breaks the unique key.
  service->Creer(profil2, FStandard, FGroupeModif, n);
  TypeAffectationUtilisateur a;
  FBase->GetTableAffectationUtilisateur()->Lire(n, a);
  // The one announcement is "A+" followed by the new assignment's Ident, read back from the table.
  EXPECT_EQ(FAnnonces, QStringList{QStringLiteral("A+%1").arg(a.Ident)});
  // Same planning, user and group as the line above: the duplicate must be refused, whatever the
  // text.
  EXPECT_NE(Refus([&] { service->Creer(profil2, FStandard, FGroupeModif, n); }), AucuneServicesGroupes);
  // With AdminPotentiel, both are accepted.
  Utilisateurs()->ModifierAdminPotentiel(FStandard, true);
  // The same move refused above now passes, only because AdminPotentiel was set on the line
  // before.
  service->ModifierGroupe(existante, FGroupeAdmin);
  FBase->GetTableAffectationUtilisateur()->Lire(existante, a);
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, FGroupeAdmin);
}

TEST_F(ServicesGroupes, SupprimerUnGroupeAvecSesAffectations) {
  TPorteeUtilisateurActif portee(Acteur(FSuper));
  TXiAffectationUtilisateur* table = FBase->GetTableAffectationUtilisateur();
  // Two more plannings, each with an assignment of FStandard in FGroupeModif; with the one from
  // the environment this makes the three asserted below.
  for (const char* nom : {"P2", "P3"}) {
    const uint32_t profil = CreerProfil(FBase, QString::fromLatin1(nom), QString::fromLatin1(nom));
    AffecterTable(FStandard, FGroupeModif, profil);
  }
  const std::vector<uint32_t> avant = table->ListerAffectationsDuGroupe(FGroupeModif);
  ASSERT_EQ(avant.size(), 3u);
  // The profiles file's bytes before the failed deletion, compared again once it has been undone.
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  // The second assignment deletion fails after the first succeeded: all is undone, nothing announced.
  {
    // A separate proxy list, sharing the annex data management of the main one, so the groups
    // service created on it deletes assignments through the failing service.
    TListeProxiesServicesInvocables autre;
    autre.SetGestionDonneesAnnexes(FListe.GetGestionDonneesAnnexes().get());
    // Built with 2: its second call fails after the first succeeded, as FAppels and FReussies
    // confirm.
    TRef<TAffectationsQuiEchouent> affectations(Creer<TAffectationsQuiEchouent>(&autre, FBase, 2));
    TRef<TServiceGroupeUtilisateurs> groupes(Creer<TServiceGroupeUtilisateurs>(&autre, FBase));
    EXPECT_EQ(Refus([&] { groupes->Supprimer(FGroupeModif); }), TexteEchecProvoque);
    EXPECT_EQ(affectations->FAppels, 2);
    EXPECT_EQ(affectations->FReussies, 1);
    // The list is emptied before it leaves the block.
    autre.Vider();
  }
  EXPECT_EQ(table->ListerAffectationsDuGroupe(FGroupeModif), avant);
  EXPECT_TRUE(FAnnonces.isEmpty());
  EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
  // The expected announcements are built before the deletion, because the Idents cannot be read
  // once the articles are gone: each assignment's "A-", in the table's order, then the group's
  // "G-".
  QStringList attendues;
  for (uint32_t a : avant) attendues << QStringLiteral("A-%1").arg(table->IdentParNumero(a));
  attendues << QStringLiteral("G-%1").arg(FBase->GetTableGroupeUtilisateurs()->IdentParNumero(FGroupeModif));
  Groupes()->Supprimer(FGroupeModif);
  EXPECT_EQ(FAnnonces, attendues);
  // Deleting the group removes the user's assignments but not the user.
  EXPECT_TRUE(FBase->GetTableUtilisateur()->ArticleExiste(FStandard));
}

}  // namespace
