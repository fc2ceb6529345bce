// The user confirmed at the window acts on the user base: the controller's application object runs
// in this process over a base it created, and the screens' own treatments (a user created, a right
// ticked, a password changed) and the published mail-profiles service answer as the window's
// connected user, before the unlock, after it, after the lock, around an order run for a peer, and
// at the stop.

#include "autorisation_utilisateur_actif.h"
#include "droits_utilisateurs.h"
#include "environnement_application_essai.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "noyau_application.h"
#include "profils_messagerie.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"

#include <gtest/gtest.h>

namespace {

class UtilisateurActifFenetre : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FEnvironnement.Pret());
    FApplication = Creer<TApplicationControleur>();
    FApplication->Initialiser();
    FApplication->Demarrer();
    const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    ASSERT_TRUE(gestion);
    B = gestion->GetBaseXi();
    TXiUtilisateur* t = B->GetTableUtilisateur();
    FSuperviseur = t->IdentParNumero(t->NumeroSuperUtilisateur());
    FInvite = t->IdentParNumero(t->RechercherParLogin(QStringView(u"INV")));
    ASSERT_NE(FSuperviseur, 0u);
    ASSERT_NE(FInvite, 0u);
  }
  void TearDown() override {
    if (!FApplication) return;
    if (!FArrete) FApplication->Terminer();
    FApplication->Liberer();
  }
  bool CreerUtilisateur(const QString& ALogin, uint32_t* ANumero = nullptr, QString* AMessage = nullptr) {
    TypeLoginCrypte login;
    login.SetValeur(ALogin);
    uint32_t numero = 0;
    const TypeResultatTraitement r = CreerUtilisateurStandard(ALogin.toLower(), QString(), login, numero);
    if (ANumero) *ANumero = numero;
    if (AMessage) *AMessage = r.Message;
    return r.Succes;
  }
  // A mail profile saved through the service the controller publishes to its peers and the window.
  bool EnregistrerProfil(const QString& ANom) {
    const TRef<IServiceProfilsMessagerie> service =
        GetServiceProfilsMessagerie(GetListeProxiesInterlocuteur(TVmServeur::NumeroInterlocuteurDiffusion));
    if (!service) return false;
    TypeProfilMessagerie profil;
    profil.Nom = ANom;
    try {
      service->AjouterProfil(profil);
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  TypeUtilisateurActif Operateur() const { return {AutoriseModif, 0, FSuperviseur, 0}; }

  TEnvironnementApplicationEssai FEnvironnement;
  TApplicationControleur* FApplication = nullptr;
  bool FArrete = false;
  TBaseXiUtilisateurs* B = nullptr;
  uint32_t FSuperviseur = 0;
  uint32_t FInvite = 0;
};

TEST_F(UtilisateurActifFenetre, LeSuperviseurConfirmeAgitSurLaBase) {
  // Locked: nobody acts, the services refuse.
  QString refus;
  EXPECT_FALSE(CreerUtilisateur(QStringLiteral("AVANT"), nullptr, &refus));
  EXPECT_TRUE(refus.contains(TexteModificationBaseRefusee)) << refus.toStdString();
  EXPECT_FALSE(EnregistrerProfil(QStringLiteral("Avant")));

  // The supervisor confirmed at the window.
  FApplication->Noyau().SetUtilisateurConnecte(FSuperviseur);
  EXPECT_EQ(LireUtilisateurActif(), Operateur());
  uint32_t alice = 0;
  ASSERT_TRUE(CreerUtilisateur(QStringLiteral("ALICE"), &alice));
  ASSERT_NE(alice, 0u);
  // A right ticked on a user profile.
  const uint32_t modification = B->GetTableGroupeUtilisateurs()->RechercherParNom(QStringLiteral("Modification"));
  ASSERT_NE(modification, 0u);
  TypeCochesDroits coches;
  ASSERT_TRUE(LireDroitsGroupe(modification, coches));
  coches.ReservationDeSalles = !coches.ReservationDeSalles;
  EXPECT_TRUE(ModifierDroitsGroupe(modification, coches).Succes);
  TypeCochesDroits relues;
  ASSERT_TRUE(LireDroitsGroupe(modification, relues));
  EXPECT_EQ(relues.ReservationDeSalles, coches.ReservationDeSalles);
  // A password changed, a mail profile saved.
  EXPECT_TRUE(ModifierMotDePasseUtilisateur(alice, QStringLiteral("SECRET1"), true).Succes);
  EXPECT_TRUE(EnregistrerProfil(QStringLiteral("Envoi")));

  // Locked again: refused again.
  FApplication->Noyau().SetUtilisateurConnecte(0);
  EXPECT_EQ(LireUtilisateurActif(), TypeUtilisateurActif{});
  EXPECT_FALSE(CreerUtilisateur(QStringLiteral("APRES")));
  EXPECT_FALSE(EnregistrerProfil(QStringLiteral("Apres")));
}

// The server runs each peer's order as the peer's own user and puts back the acting user after
// it: the window's user, even when the window's user changed while the order ran (an unlock or a
// lock in a loop that the order's wait ran).
TEST_F(UtilisateurActifFenetre, LOrdreDUnPairRendLaMainALOperateur) {
  FApplication->Noyau().SetUtilisateurConnecte(FSuperviseur);
  {
    TPorteeUtilisateurActif pair(AutoriseModif, 0, FInvite, 0);
    EXPECT_FALSE(CreerUtilisateur(QStringLiteral("PAIR")));
  }
  EXPECT_TRUE(CreerUtilisateur(QStringLiteral("OPERATEUR1")));

  FApplication->Noyau().SetUtilisateurConnecte(0);
  {
    TPorteeUtilisateurActif pair(AutoriseModif, 0, FInvite, 0);
    FApplication->Noyau().SetUtilisateurConnecte(FSuperviseur);
    // The order goes on as the peer.
    EXPECT_FALSE(CreerUtilisateur(QStringLiteral("PAIR2")));
  }
  EXPECT_EQ(LireUtilisateurActif(), Operateur());
  EXPECT_TRUE(CreerUtilisateur(QStringLiteral("OPERATEUR2")));

  {
    TPorteeUtilisateurActif pair(AutoriseModif, 0, FInvite, 0);
    FApplication->Noyau().SetUtilisateurConnecte(0);
  }
  EXPECT_EQ(LireUtilisateurActif(), TypeUtilisateurActif{});
  EXPECT_FALSE(CreerUtilisateur(QStringLiteral("VERROUILLE")));
}

TEST_F(UtilisateurActifFenetre, LArretDeconnecteLOperateur) {
  FApplication->Noyau().SetUtilisateurConnecte(FSuperviseur);
  TypeUtilisateurActif pendantArret = Operateur();
  FApplication->SurEtape = [&](const QString& AEtape) {
    if (AEtape == TApplicationControleur::EtapesArret()[0]) pendantArret = LireUtilisateurActif();
  };
  FApplication->Terminer();
  FArrete = true;
  EXPECT_EQ(pendantArret, TypeUtilisateurActif{});
  EXPECT_EQ(FApplication->Noyau().GetUtilisateurConnecte(), 0u);
}

}  // namespace
