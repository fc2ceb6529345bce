// The toolkit behind the application object: the window program's application gets the toolkit's
// hint manager, dialog-text service, wait windows and placement registry; the program without a
// window keeps the stand-ins.

#include "attente_fiche.h"
#include "dictionnaire_extensions.h"
#include "ecran_message_photo.h"
#include "images.h"
#include "fenetre_application.h"
#include "fenetre_outils.h"
#include "hint.h"
#include "liste_moteur.h"
#include "placement_fenetres.h"
#include "texte_editeurs.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Points the user and machine registries, data and lock folders at subfolders of one temporary
// folder while an application is initialised and stopped.
class OutilsInterface_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    // The folders have to exist before the application initialises and uses them.
    for (const char* d : {"appdata", "config", "donnees", "verrous"}) QDir().mkpath(FDossier.filePath(QLatin1String(d)));
  }
  struct Constat {
    bool BullesDeLaBoiteAOutils = false;
    bool BulleParDefautEnBallon = false;
    bool BulleDesGrillesArrondieBlanche = false;
    bool FicheTextesDeLaBoiteAOutils = false;
    bool PatienceSkinnee = false;
    bool RegistrePendant = false;
    bool RegistreApres = true;
  };
  // Initialised, the hints configured as the start does, looked at, then stopped.
  template <class TApplication>
  Constat Observer() {
    Constat c;
    TApplication* application = Creer<TApplication>();
    application->Initialiser();
    application->ConfigurerBulles();
    auto* bulles = dynamic_cast<TGestionnaireBullesFenetre*>(application->GestionnaireBulles());
    // False when the hint manager is not the window kind or has no toolkit manager, in which case
    // the hint checks are skipped and stay false.
    c.BullesDeLaBoiteAOutils = bulles && bulles->Gestionnaire();
    if (c.BullesDeLaBoiteAOutils) {
      // The returned hint is owned and deleted here once its type has been checked.
      std::unique_ptr<TVmHint> hint(bulles->Gestionnaire()->DefautTypeHint());
      c.BulleParDefautEnBallon = dynamic_cast<TVmHintBulle*>(hint.get()) != nullptr;
      // The application's association of its grids with the white rounded hint reaches the
      // toolkit's manager.
      TKrVStringList grille;
      // ClassePour gives a factory for the grid's class; calling it makes the hint whose type is
      // checked.
      std::unique_ptr<TVmHint> hintGrille(bulles->Gestionnaire()->ClassePour(&grille)());
      c.BulleDesGrillesArrondieBlanche = dynamic_cast<TVmHintArrondiBlanc*>(hintGrille.get()) != nullptr;
    }
    const TRef<IMonsieurFiche> fiche = GetService<IMonsieurFiche>();
    c.FicheTextesDeLaBoiteAOutils = dynamic_cast<TMonsieurFiche*>(fiche.get()) != nullptr;
    TFichePatience* patience = CreerFichePatience(QStringLiteral("Essai"), QStringLiteral("Patience"), true, false,
                                                  false, false, false);
    c.PatienceSkinnee = dynamic_cast<TFichePatienceSkinnee*>(patience) != nullptr;
    patience->Liberer();
    // Sampled while initialised and again after Terminer: the window program must have a registry
    // and drop it on stopping.
    c.RegistrePendant = Registre::RegistreApplication() != nullptr;
    application->Terminer();
    c.RegistreApres = Registre::RegistreApplication() != nullptr;
    application->Liberer();
    return c;
  }

  // Declared before the environment variables, whose initialisers read its path.
  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FAppData{"APPDATA", FDossier.filePath(QStringLiteral("appdata")).toUtf8()};
  TVariableEnvironnementEssai FUtilisateur{"ORB_REGISTRE_UTILISATEUR", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FMachine{"ORB_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FDonnees{"ORB_DOSSIER_DONNEES", FDossier.filePath(QStringLiteral("donnees")).toUtf8()};
  TVariableEnvironnementEssai FVerrous{"ORB_DOSSIER_VERROUS", FDossier.filePath(QStringLiteral("verrous")).toUtf8()};
};

TEST_F(OutilsInterface_, AvecFenetreLaBoiteAOutils) {
  const Constat c = Observer<TApplicationControleurFenetre>();
  EXPECT_TRUE(c.BullesDeLaBoiteAOutils);
  EXPECT_TRUE(c.BulleParDefautEnBallon);
  EXPECT_TRUE(c.BulleDesGrillesArrondieBlanche);
  EXPECT_TRUE(c.FicheTextesDeLaBoiteAOutils);
  EXPECT_TRUE(c.PatienceSkinnee);
  EXPECT_TRUE(c.RegistrePendant);
  EXPECT_FALSE(c.RegistreApres);
}

TEST_F(OutilsInterface_, SansFenetreLesRemplacants) {
  const Constat c = Observer<TApplicationControleur>();
  EXPECT_FALSE(c.BullesDeLaBoiteAOutils);
  EXPECT_FALSE(c.FicheTextesDeLaBoiteAOutils);
  EXPECT_FALSE(c.PatienceSkinnee);
  EXPECT_FALSE(c.RegistrePendant);
}

// The program's picture window shows its closing cross from the program's own pictures
// ("CroixFermeture": white on a transparent ground, so the photo shows around it).
TEST(MessagePhotoProgramme, CroixDesImagesDuProgramme) {
  const std::unique_ptr<TGraphique> croix = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage,
                                                                      QStringLiteral("CroixFermeture"));
  ASSERT_TRUE(croix);
  ASSERT_EQ(croix->Image.size(), QSize(10, 10));
  std::unique_ptr<TFicheAffichageMessageAvecPhoto> fiche(
      static_cast<TFicheAffichageMessageAvecPhoto*>(ClasseFiche<TFicheAffichageMessageAvecPhoto>()(nullptr)));
  // Both images are converted to ARGB32 so a storage format difference cannot fail the comparison.
  const QImage montree = fiche->ImagePetiteCroix->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(montree, croix->Image.convertToFormat(QImage::Format_ARGB32));
  // The corner is fully transparent and the pixel at (4, 4) opaque white, matching the resource's
  // cross.
  EXPECT_EQ(qAlpha(montree.pixel(0, 0)), 0);
  EXPECT_EQ(montree.pixel(4, 4), qRgba(255, 255, 255, 255));
}

}  // namespace
