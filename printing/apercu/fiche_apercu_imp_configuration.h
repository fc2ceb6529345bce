#pragma once
// The page-range dialog of the preview: all the pages, the current page or a typed range, and the
// number of copies. Its data (TDocumentImprime) is given before it is shown and read after it is
// closed, whatever the way it was closed.

#include "case_a_cocher.h"
#include "controles_pack.h"
#include "forme_arrondie.h"
#include "regles_apercu.h"
#include "texte/chaines_ressources.h"

class QLabel;

ORB_CHAINE_RESSOURCE(SConfigPagesAImprimer, "ApercuImpConfiguration", "SConfigPagesAImprimer", "Pages à imprimer");
ORB_CHAINE_RESSOURCE(SConfigSelectionPages, "ApercuImpConfiguration", "SConfigSelectionPages", "Sélection de pages");
ORB_CHAINE_RESSOURCE(SConfigToutes, "ApercuImpConfiguration", "SConfigToutes", "Toutes");
ORB_CHAINE_RESSOURCE(SConfigPageEnCours, "ApercuImpConfiguration", "SConfigPageEnCours", "Page en cours");
ORB_CHAINE_RESSOURCE(SConfigNumero, "ApercuImpConfiguration", "SConfigNumero", "n°");
ORB_CHAINE_RESSOURCE(SConfigPages, "ApercuImpConfiguration", "SConfigPages", "Pages");
ORB_CHAINE_RESSOURCE(SConfigDe, "ApercuImpConfiguration", "SConfigDe", "de");
ORB_CHAINE_RESSOURCE(SConfigA, "ApercuImpConfiguration", "SConfigA", "à");
ORB_CHAINE_RESSOURCE(SConfigNbCopies, "ApercuImpConfiguration", "SConfigNbCopies", "Nb. de copies");
ORB_CHAINE_RESSOURCE(SConfigFermer, "ApercuImpConfiguration", "SConfigFermer", "Fermer");

// A framed group with its caption on the frame.
class TGroupeApercuImp : public QWidget {
 public:
  using QWidget::QWidget;
  QString Caption;

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
};

class TFicheApercuImpConfiguration : public TVmSkinFormArrondie {
 public:
  explicit TFicheApercuImpConfiguration(QWidget* AParent = nullptr);
  void Initialiser() override;

  TDocumentImprime Document;

  // The showing of the dialog: texts, all the pages chosen, what a single page cannot choose off.
  void PreparerAffichage();
  // The fields' handlers.
  void QuitterPremierePage();
  void QuitterDernierePage();
  void ChangerCopies();

  TGroupeApercuImp* GroupBoxSelectionPage = nullptr;
  TVmSkinRadioButton* RadioBoutonToutesLesPages = nullptr;
  TVmSkinRadioButton* RadioBoutonPageEnCours = nullptr;
  TVmSkinRadioButton* RadioBoutonPagesChoisies = nullptr;
  TVmbsSkinEdit* EditPremierePageImp = nullptr;
  QLabel* LabelA = nullptr;
  TVmbsSkinEdit* EditDernierePageImp = nullptr;
  QLabel* LabelNombreCopies = nullptr;
  TVmbsSkinEdit* EditNombreCopies = nullptr;
  TVmbsSkinButton* BoutonFermer = nullptr;

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void AfficherPlage();
  void Disposer();
};
