// The two screens of the security tab in the main window, over a real server on loopback: they
// fit the window's screen host (nothing of them cut off at its edges), and the window's refresh
// after the server starts or stops reaches them (the parameters screen is read-only exactly while
// the server runs); pictures of the parameters screen in its host, server running and stopped.

#include "fenetre_serveur_licences.h"
#include "information_controleur_essai.h"
#include "messages_scriptes.h"
#include "noyau_information.h"

#include "controles_pack.h"
#include "ecran_panneau_securite.h"
#include "ecran_parametres_securite.h"
#include "fenetre_commandes.h"
#include "gestion_skin.h"
#include "groupe_box.h"
#include "jeux_couleurs.h"
#include "liste_securite.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "serveur_controleur.h"
#include "serveur_essai_fenetre.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FenetreSecurite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    InstallerInformationControleurEssai();
    // The supervisor is connected: the server's vetoes pass without a dialog.
    FNoyau.SetLectureDroits([](uint32_t, uint32_t) { return TypeDroitsOperateur{true, true, true, true}; });
    FNoyau.SetUtilisateurConnecte(1);
    FServeur = CreerServeurEssaiFenetre(FNoyau);
    // The program's skin, as the window has it in the program.
    FSkin = TRef<TGestionSkinOb>(
        Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, QStringLiteral(ORB_BINARY_DIR "/ui")));
    TJeuxCouleurs jeu;
    FSkin->ChercherJeuCouleurs(QStringLiteral("Banquise"), jeu);
    FSkin->SetJeuCouleursNumero(0, jeu);
    FSkin->ChercherJeuCouleurs(QStringLiteral("Souris"), jeu);
    FSkin->SetJeuCouleursNumero(1, jeu);
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID,
                                                       TRef<IInterface>(static_cast<IGestionSkin*>(FSkin.get())));
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, FServeur);
    FFenetre->Initialiser();
    FSkin->AppliquerSkin(FFenetre.get(), 0);
    FSecurite = TRef<TParametreSecuriteClientServeur>(Creer<TParametreSecuriteClientServeur>(nullptr, true));
    InstallerCommandesFenetreControleur(FFenetre.get(), [this] { return FSecurite.get(); });
    FFenetre->show();
    // The window at its own size (the offscreen platform's screen, 800 x 600, would have shrunk it):
    // its screen host is then 823 x 458.
    FFenetre->AjusterTailleEtPosition();
    QApplication::processEvents();
  }
  void TearDown() override {
    RetirerCommandesFenetreControleur();
    FFenetre.reset();
    FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
    FServeur->Liberer();
    FSecurite = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
    FSkin = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  // The server started or stopped as the window's button does it, then the event loop's turn that
  // refreshes the screen shown.
  void Serveur(bool AActif) {
    if (AActif)
      FServeur->ActiverCommunications(TVmClientServeur::MasqueTcp);
    else
      FServeur->DesactiverCommunications(MDA_Aucun, 0, false);
    ASSERT_EQ(FServeur->EstActif(), AActif);
    FFenetre->MettreAJourEtatServeur();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Every control the screen places (its own children, the group boxes' and their client areas')
  // lies inside its parent, and so on up to the screen, whose rectangle is the host's: nothing is
  // cut off.
  static void VerifierDansLHote(QWidget* AEcran) {
    ASSERT_NE(AEcran, nullptr);
    ASSERT_NE(AEcran->parentWidget(), nullptr);
    EXPECT_EQ(AEcran->size(), AEcran->parentWidget()->size());
    const auto placeParLEcran = [AEcran](const QWidget* AControle) {
      const QWidget* p = AControle->parentWidget();
      if (p == AEcran || dynamic_cast<const TVmCustomGroupBox*>(p)) return true;
      const auto* boite = p ? dynamic_cast<const TVmCustomGroupBox*>(p->parentWidget()) : nullptr;
      return boite && boite->Client() == p;
    };
    int controles = 0;
    for (QWidget* w : AEcran->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(AEcran) || !placeParLEcran(w)) continue;
      ++controles;
      for (QWidget* e = w; e != AEcran; e = e->parentWidget()) {
        const QRect r = e->geometry();
        EXPECT_TRUE(e->parentWidget()->rect().contains(r))
            << w->metaObject()->className() << " " << qPrintable(w->objectName()) << " : "
            << e->metaObject()->className() << " " << qPrintable(e->objectName()) << " (" << r.x() << ", " << r.y()
            << ", " << r.width() << " x " << r.height() << ") hors de son parent " << e->parentWidget()->width()
            << " x " << e->parentWidget()->height();
      }
    }
    EXPECT_GT(controles, 5);
  }
  static QString Capture(QWidget* AEcran, const QString& ANom) {
    const QString dossier = QStringLiteral(ORB_BINARY_DIR "/controller/captures");
    QDir().mkpath(dossier);
    const QString chemin = dossier + QLatin1Char('/') + ANom + QStringLiteral(".png");
    AEcran->grab().toImage().save(chemin);
    return chemin;
  }

  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FUtilisateur{"ORB_REGISTRE_UTILISATEUR", FDossier.filePath(QStringLiteral("u")).toUtf8()};
  TVariableEnvironnementEssai FMachine{"ORB_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("m")).toUtf8()};
  TMessagesScriptes FMessages;
  TNoyauServeurLicences FNoyau;
  TVmServeurLicences* FServeur = nullptr;
  TRef<TParametreSecuriteClientServeur> FSecurite;
  TRef<TGestionSkinOb> FSkin;
  std::unique_ptr<TFormServeurLicences> FFenetre;
};

TEST_F(FenetreSecurite, ParametresSuiventLeServeurEtTiennentDansLHote) {
  Serveur(true);
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_SECR"), QStringLiteral("LISTE"), true));
  auto* ecran = dynamic_cast<TFicheParametreSecuriteClientServeur*>(FFenetre->EcranCourant());
  ASSERT_NE(ecran, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(ecran->size(), QSize(823, 458));
  VerifierDansLHote(ecran);
  EXPECT_FALSE(ecran->TrackBarNiveauSecurite->isEnabled());
  EXPECT_FALSE(ecran->Listes[0]->CreationPermise());
  Capture(FFenetre.get(), QStringLiteral("securite_hote_serveur_actif"));
  // Stopped: the same screen becomes editable at the window's refresh, without leaving it.
  Serveur(false);
  ASSERT_EQ(FFenetre->EcranCourant(), ecran);
  EXPECT_TRUE(ecran->TrackBarNiveauSecurite->isEnabled());
  EXPECT_TRUE(ecran->RadioButtonadresseinterdiction->isEnabled());
  EXPECT_TRUE(ecran->Listes[0]->CreationPermise());
  EXPECT_TRUE(ecran->Listes[1]->SuppressionPermise());
  VerifierDansLHote(ecran);
  Capture(FFenetre.get(), QStringLiteral("securite_hote_serveur_arrete"));
  // Started again: read-only again.
  Serveur(true);
  EXPECT_FALSE(ecran->TrackBarNiveauSecurite->isEnabled());
  EXPECT_FALSE(ecran->Listes[0]->CreationPermise());
}

TEST_F(FenetreSecurite, PanneauTientDansLHoteEtSuitLesRafraichissements) {
  FSecurite->SetTexteParametres(QStringLiteral("version 1.0;NiveauSecurite:4;;"));
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_SECR"), QStringLiteral("RECAPITULATIF"), true));
  auto* ecran = dynamic_cast<TFichePanneauControleSecuriteClientServeur*>(FFenetre->EcranCourant());
  ASSERT_NE(ecran, nullptr);
  QApplication::processEvents();
  VerifierDansLHote(ecran);
  const QString rappel = ecran->LabelRappelNiveauSecurite->text();
  EXPECT_TRUE(rappel.contains(QStringLiteral("Elevé"))) << qPrintable(rappel);
  // The window's refresh reaches the panel (its reminder written again).
  ecran->LabelRappelNiveauSecurite->clear();
  Serveur(true);
  ASSERT_EQ(FFenetre->EcranCourant(), ecran);
  EXPECT_EQ(ecran->LabelRappelNiveauSecurite->text(), rappel);
  Capture(FFenetre.get(), QStringLiteral("securite_hote_panneau"));
}

}  // namespace
