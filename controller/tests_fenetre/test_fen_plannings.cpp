// The plannings screen inside the real main window, over the controller's user-base manager in a
// temporary folder and a real server on loopback: the panel of the selected planning describes the
// data server connected on it, its version written as the product writes a version.

#include "../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "ecran_plannings.h"
#include "groupe_box.h"
#include "enregistrements_pairs.h"
#include "fenetre_commandes.h"
#include "fenetre_serveur_licences.h"
#include "information_controleur_essai.h"
#include "liste_aides.h"
#include "skin_liste.h"
#include "messages_scriptes.h"
#include "noyau_information.h"
#include "panel_titre.h"
#include "serveur_controleur.h"
#include "serveur_essai_fenetre.h"
#include "tables_pairs.h"
#include "variable_environnement_essai.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QResizeEvent>

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

class FenPlannings_ : public EnvironnementBaseControleur {
 protected:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FRegistreU = std::make_unique<TVariableEnvironnementEssai>("ORB_REGISTRE_UTILISATEUR",
                                                               Chemin(QStringLiteral("registre_u")).toUtf8());
    InstallerInformationControleurEssai();
    // One planning in service.
    TXiProfilServeur* profils = B->GetTableProfilServeur();
    const uint32_t numero = CreerProfil(B, QStringLiteral("Lycée Hugo"), QStringLiteral("49402"));
    ASSERT_NE(numero, 0u);
    TypeProfilServeur p;
    ASSERT_TRUE(profils->EssayerLire(numero, p));
    p.Charge = true;
    p.EnService = true;
    profils->Modifier(numero, p);
    ASSERT_TRUE(FGestion->Enregistrer());
    FIdentPlanning = p.Ident;
    TXiUtilisateur* t = B->GetTableUtilisateur();
    const uint32_t superviseur = t->IdentParNumero(t->NumeroSuperUtilisateur());

    FNoyau.SetLectureDroits([superviseur](uint32_t AIdent, uint32_t) {
      return TypeDroitsOperateur{true, AIdent == superviseur, true, true};
    });
    FNoyau.SetUtilisateurConnecte(superviseur);
    FServeur = CreerServeurEssaiFenetre(FNoyau);
    // The screens find the server in the service locator, as the program registers it.
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, TRef<IInterface>(static_cast<IServeur*>(FServeur)));
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, FServeur);
    FFenetre->Initialiser();
    InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
    FServeur->ActiverSelonOptions();
    ASSERT_TRUE(FServeur->EstActif());
    FFenetre->MettreAJourEtatServeur();
    // Laid out at its own size (not shown: the offscreen screen is smaller than the window).
    QResizeEvent redimension(FFenetre->size(), QSize());
    QCoreApplication::sendEvent(FFenetre.get(), &redimension);
  }
  void TearDown() override {
    FFenetre.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
    LibererServeurEssaiFenetre(FServeur);
    RetirerCommandesFenetreControleur();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    FRegistreU.reset();
    EnvironnementBaseControleur::TearDown();
  }
  // A data server of the given version connected on the planning, from 10.0.0.7:51234.
  void ConnecterServeurDeDonnees(const TypeVersion& AVersion) {
    TypeClientIP c;
    c.GenreClient = GP_Serveur;
    c.Statut = NonAutorise;
    c.IdentProfilServeur = FIdentPlanning;
    c.IdentConnexion = c.IdentConnexionParent = 1000;
    c.Adresse.sin_family = AF_INET;
    c.Adresse.sin_addr.s_addr = htonl(0x0A000007);
    c.Adresse.sin_port = htons(51234);
    c.Version = TypeNetVersion(AVersion);
    c.HeureConnexion = 46372.375;  // 16/12/2026 09:00
    ASSERT_NE(FServeur->GetClientsConnectes()->Creer(c), 0u);
  }

  std::unique_ptr<TVariableEnvironnementEssai> FRegistreU;
  TMessagesScriptes FMessages;
  TNoyauServeurLicences FNoyau;
  TVmServeurLicences* FServeur = nullptr;
  std::unique_ptr<TFormServeurLicences> FFenetre;
  uint32_t FIdentPlanning = 0;
};

TEST_F(FenPlannings_, PanneauDuServeurDeDonneesAvecSaVersion) {
  const struct {
    TypeVersion Version;
    const char* Texte;
  } cas[] = {
      {TypeVersion({10, 0, 5, 3}), " 2012 - 0.5.3"},
      {TypeVersion({9, 1, 2, 0}), " 2011 - 1.2.0"},
      {TypeVersion({3, 1, 0, 7}), " 3.1.0.7"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Texte);
    FServeur->GetClientsConnectes()->Vider();
    ConnecterServeurDeDonnees(c.Version);
    ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), true));
    auto* ecran = dynamic_cast<TFrameListeProfilsServeur*>(FFenetre->EcranCourant());
    ASSERT_TRUE(ecran);
    SelectionnerLigneDonnees(ecran->ListeProfils, 1);
    ecran->ListeProfilsSurSelection();
    ASSERT_FALSE(ecran->KrVPanelInfos->isHidden());
    EXPECT_EQ(ecran->LabelServeurSelectionne->Caption(), QStringLiteral("Lycée Hugo"));
    EXPECT_EQ(ecran->LabelVersionApplication->text(), QString::fromUtf8(c.Texte));
    EXPECT_EQ(ecran->LabelAdresseHote->text(), QStringLiteral("Adresse IP : 10.0.0.7:51234"));
  }
  // The panel lies below the list, at the bottom of the screen.
  auto* ecran = dynamic_cast<TFrameListeProfilsServeur*>(FFenetre->EcranCourant());
  ASSERT_TRUE(ecran);
  EXPECT_LE(ecran->ListeProfils->geometry().bottom(), ecran->KrVPanelInfos->geometry().top());
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/controller/captures");
  QDir().mkpath(dossier);
  FFenetre->grab().toImage().save(dossier + QStringLiteral("/principale_plannings_serveur_de_donnees.png"));
}

}  // namespace
