#pragma once
// The runner window of the developer self-tests: the tests in a tree (a box per test, checked to
// run), "Exécuter", the failure list and a status line. A test marked as not yet written shows its
// own marker (the seventh status image: a purple square) in the list and in the tree, is not
// handed to the error handling, and stays unchecked when the failed tests are selected again.
// Main thread only; the tests run on it.

#include "chaines_ressources.h"
#include "executeur_tests.h"
#include "forme_arrondie.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TVmbsSkinButton;

class TGUITestRunnerVelmora : public TVmSkinFormArrondie {
 public:
  // The status images: none, running, passed, with properties, failed, error, not yet written.
  enum { ImgAucune, ImgEnCours, ImgReussi, ImgProprietes, ImgEchec, ImgErreur, ImgNonImplemente, NombreImages };
  static constexpr int TailleImage = 16;

  explicit TGUITestRunnerVelmora(QWidget* AParent = nullptr);
  ~TGUITestRunnerVelmora() override;
  void Initialiser() override;

  void SetSuite(std::vector<TypeTestVelmora> ASuite);
  const std::vector<TypeTestVelmora>& Suite() const { return FExecuteur.Tests; }
  // The errors other than a test not yet written (by default the journal).
  std::function<void(const TypeTestVelmora& ATest)> SurErreur;

  // Runs the checked tests; then the images, the failure list and the status line.
  void Executer();
  // Unchecks every test, then checks each failed one whose node does not show the marker.
  void SelectionnerEchecs();

  const QIcon& Image(int AIndice) const { return FImages[size_t(AIndice)]; }
  // The image index a test's node shows.
  int ImageNoeud(int ATest) const;
  QTreeWidgetItem* Noeud(int ATest) const { return FNoeuds[size_t(ATest)]; }

  QTreeWidget* Arbre = nullptr;
  QListWidget* ListeEchecs = nullptr;
  QLabel* Statut = nullptr;
  TVmbsSkinButton* BExecuter = nullptr;
  TVmbsSkinButton* BSelectionnerEchecs = nullptr;
  TVmbsSkinButton* BFermer = nullptr;

 private:
  void LireCoches();
  void Actualiser();
  void DefinirImage(int ATest, int AImage);

  TExecuteurTestsVelmora FExecuteur;
  std::vector<QTreeWidgetItem*> FNoeuds;
  std::vector<int> FImagesNoeuds;
  std::vector<QIcon> FImages;
};

// Shows the runner, modal and without owner, on ASuite; the outcomes are written back into it.
void ExecuterSuiteTests(std::vector<TypeTestVelmora>& ASuite);

ORB_CHAINE_RESSOURCE(RS_TitreRunnerTests, "GUITestRunnerVelmora", "RS_TitreRunnerTests", "Tests unitaires");
ORB_CHAINE_RESSOURCE(RS_ExecuterRunnerTests, "GUITestRunnerVelmora", "RS_Executer", "Exécuter");
ORB_CHAINE_RESSOURCE(RS_SelectionnerEchecsRunnerTests, "GUITestRunnerVelmora", "RS_SelectionnerEchecs", "Sélectionner les échecs");
ORB_CHAINE_RESSOURCE(RS_FermerRunnerTests, "GUITestRunnerVelmora", "RS_Fermer", "Fermer");
ORB_CHAINE_RESSOURCE(RS_EchecsEtErreursRunnerTests, "GUITestRunnerVelmora", "RS_EchecsEtErreurs", "Échecs et erreurs :");
ORB_CHAINE_RESSOURCE(RS_StatutRunnerTests, "GUITestRunnerVelmora", "RS_StatutTests",
                     "Tests : %d   Lancés : %d   Réussis : %d   Échecs : %d   Erreurs : %d   Non écrits : %d");
ORB_CHAINE_RESSOURCE(RS_ErreurTestRunnerTests, "GUITestRunnerVelmora", "RS_ErreurTest", "Erreur du test %s : %s");
