#pragma once
// The print preview: a rounded form of the toolkit showing the recorded pages of a generated report
// one at a time at a chosen zoom, with a column of page thumbnails, page navigation, and the output
// button that prints or generates the report through its target. The page is painted from its
// recording at the zoom's scale, only where the window needs it: no bitmap of the page is made.
// For the printer target the settings button opens the page-range dialog.

#include "controles_pack.h"
#include "forme_arrondie.h"
#include "jeux_couleurs.h"
#include "regles_apercu.h"
#include "source_apercu.h"
#include "texte/chaines_ressources.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class TFicheApercuImp;
class TFicheApercuImpConfiguration;
class TVmFlatBoutonImage;

ORB_CHAINE_RESSOURCE(SApercuAvantImpression, "ApercuImp", "SApercuAvantImpression", "Aperçu avant impression");
ORB_CHAINE_RESSOURCE(SApercuAvantGeneration, "ApercuImp", "SApercuAvantGeneration", "Aperçu avant génération");
ORB_CHAINE_RESSOURCE(SApercuFermer, "ApercuImp", "SApercuFermer", "Fermer");
ORB_CHAINE_RESSOURCE(SApercuZoomPlus, "ApercuImp", "SApercuZoomPlus", "Zoom +");
ORB_CHAINE_RESSOURCE(SApercuZoomMoins, "ApercuImp", "SApercuZoomMoins", "Zoom -");
ORB_CHAINE_RESSOURCE(SApercuAjuster, "ApercuImp", "SApercuAjuster", "Ajuster");
ORB_CHAINE_RESSOURCE(SApercuAjusterLargeur, "ApercuImp", "SApercuAjusterLargeur", "Ajuster sur la largeur");
ORB_CHAINE_RESSOURCE(SApercuTailleReelle, "ApercuImp", "SApercuTailleReelle", "Taille réelle");
ORB_CHAINE_RESSOURCE(SApercuPremierePage, "ApercuImp", "SApercuPremierePage", "Première page");
ORB_CHAINE_RESSOURCE(SApercuPagePrecedente, "ApercuImp", "SApercuPagePrecedente", "Page précédente");
ORB_CHAINE_RESSOURCE(SApercuPageSuivante, "ApercuImp", "SApercuPageSuivante", "Page suivante");
ORB_CHAINE_RESSOURCE(SApercuDernierePage, "ApercuImp", "SApercuDernierePage", "Dernière page");
ORB_CHAINE_RESSOURCE(SApercuConfigurer, "ApercuImp", "SApercuConfigurer", "Configurer");
ORB_CHAINE_RESSOURCE(SApercuImprimer, "ApercuImp", "SApercuImprimer", "Imprimer");
ORB_CHAINE_RESSOURCE(SApercuImprimerMailer, "ApercuImp", "SApercuImprimerMailer", "Imprimer/Mailer");
ORB_CHAINE_RESSOURCE(SApercuGenerer, "ApercuImp", "SApercuGenerer", "Générer");
ORB_CHAINE_RESSOURCE(SApercuPage, "ApercuImp", "SApercuPage", "Page");
ORB_CHAINE_RESSOURCE(SApercuSur, "ApercuImp", "SApercuSur", "sur");
ORB_CHAINE_RESSOURCE(SApercuEntierAttendu, "ApercuImp", "SApercuEntierAttendu", "Nombre entier attendu !");
ORB_CHAINE_RESSOURCE(SApercuSaisieInvalide, "ApercuImp", "SApercuSaisieInvalide", "Saisie invalide");

// The invalid-input box: the field's text, " : " and the message under "Saisie invalide", then the
// focus back to the field when it belongs to a form.
void SignalerSaisieInvalide(QLineEdit* AEdit, const QString& AMessage);

// The page image: the sheet and the page painted at the preview's zoom, dragged to scroll.
class TImageApercuImp : public QWidget {
 public:
  explicit TImageApercuImp(TFicheApercuImp* AFiche, QWidget* AParent = nullptr);

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;

 private:
  TFicheApercuImp* FFiche;
};

// The thumbnail column: one row per page, as high as the column is wide; only the rows in view
// are painted.
class TMiniaturesApercuImp : public QWidget {
 public:
  explicit TMiniaturesApercuImp(TFicheApercuImp* AFiche, QWidget* AParent = nullptr);
  int HauteurLigne() const { return std::max(1, width()); }
  int LigneEn(int Y) const { return Y / HauteurLigne(); }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;

 private:
  TFicheApercuImp* FFiche;
};

class TFicheApercuImp : public TVmSkinFormArrondie {
 public:
  explicit TFicheApercuImp(QWidget* AParent = nullptr);
  ~TFicheApercuImp() override;
  void Initialiser() override;

  // Keeps the report when it has a page; its last page becomes the range's last page.
  void AffecterRapport(TRapport* ARapport);
  TRapport* Rapport() const { return FSource.Rapport(); }
  const TSourceApercuImp& Source() const { return FSource; }
  // The kind of the report's target, set by the caller before showing the form.
  void SetTypeCible(TypeCibleRapport AType) { GenreCible = GenreCibleApercu(AType); }
  TGenreCibleApercu GenreCible = TGenreCibleApercu::Imprimante;
  // The window the preview's size is taken from (the parent's window when none).
  QPointer<QWidget> FenetrePrincipale;

  // --- State ---
  int PageCourante() const { return FPageCourante; }
  int DernierePage() const { return FDernierePage; }
  int Zoom() const { return FZoom; }
  int PremierePageSortie() const { return FPremierePageSortie; }
  int DernierePageSortie() const { return FDernierePageSortie; }
  QRect RectanglePage() const { return FRectPage; }
  QRect RectangleFeuille() const;
  bool RafraichissementMiniatures() const { return FRafraichissement; }

  // --- What the form does (its buttons, fields and keys call these) ---
  void PreparerAffichage();  // the showing of the form
  void AfficherPage(bool ARafraichirMiniatures, int APasse = 1);
  void ZoomPlus();
  void ZoomMoins();
  void Zoom100();
  void ZoomAjuste();
  void ZoomLargeur();
  int CalculerZoomAjuste() const;
  int CalculerZoomLargeur() const;
  void ValiderZoom();
  void ValiderPage();
  void AllerALaPage(int APage);
  void AllerPremierePage() { AllerALaPage(1); }
  void AllerPagePrecedente() { AllerALaPage(FPageCourante - 1); }
  void AllerPageSuivante() { AllerALaPage(FPageCourante + 1); }
  void AllerDernierePage() { AllerALaPage(FDernierePage); }
  // A click on a thumbnail row.
  void SelectionnerMiniature(int ALigne);
  void ImprimerOuGenerer();
  void ConfigurerImpression();

  // Shows an invalid field's message (SignalerSaisieInvalide unless assigned).
  std::function<void(QLineEdit* AEdit, const QString& AMessage)> OnSaisieInvalide;
  // Ran instead of showing the page-range dialog modally (tests).
  std::function<void(TFicheApercuImpConfiguration& ADialogue)> ExecuterConfiguration;

  // --- Components ---
  TVmbsSkinPanel* PaletteOutil = nullptr;
  TVmFlatBoutonImage* BoutonPremierePage = nullptr;
  TVmFlatBoutonImage* BoutonPagePrec = nullptr;
  TVmbsSkinEdit* EditPage = nullptr;
  TVmFlatBoutonImage* BoutonPageSuiv = nullptr;
  TVmFlatBoutonImage* BoutonDernierePage = nullptr;
  TVmFlatBoutonImage* BoutonZoomAjuste = nullptr;
  TVmFlatBoutonImage* BoutonZoom100 = nullptr;
  TVmFlatBoutonImage* BoutonZoomLargeur = nullptr;
  TVmFlatBoutonImage* BoutonZoomMoins = nullptr;
  TVmbsSkinEdit* EditZoom = nullptr;
  TVmFlatBoutonImage* BoutonZoomPlus = nullptr;
  QWidget* PanelImagesMiniatures = nullptr;
  TVmbsSkinScrollBox* ListeMiniatures = nullptr;
  TMiniaturesApercuImp* Miniatures = nullptr;
  QWidget* PanelStatuts = nullptr;
  TVmbsSkinPanel* PanelZoom = nullptr;
  TVmbsSkinPanel* PanelPage = nullptr;
  QWidget* PanelScroll = nullptr;
  TVmbsSkinScrollBox* ScrollBox1 = nullptr;
  TVmbsSkinScrollBar* ScrollBarHor = nullptr;
  TVmbsSkinScrollBar* ScrollBarVert = nullptr;
  TImageApercuImp* Image1 = nullptr;
  TVmbsSkinPanel* PaletteBouton = nullptr;
  QWidget* PanelImprimer = nullptr;
  TVmbsSkinButton* BoutonImprimer = nullptr;
  TVmFlatBoutonImage* BoutonOutilImpression = nullptr;
  QWidget* PanelBoutonFermer = nullptr;
  TVmbsSkinButton* BoutonFermer = nullptr;

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;

 private:
  friend class TImageApercuImp;
  friend class TMiniaturesApercuImp;
  void Disposer();
  void MettreAJourBoutonsEtTextes();
  void RecalculerZoomBoutonEnfonce();
  QString NomPlacement() const;
  void SignalerSaisie(QLineEdit* AEdit, const QString& AMessage);
  bool TraiterTouche(int ATouche);
  TJeuxCouleurs JeuCouleurs() const;

  TSourceApercuImp FSource;
  int FDernierePage = 0;
  int FPageCourante = 1;
  int FZoom = 100;
  int FPremierePageSortie = 1;
  int FDernierePageSortie = 1;
  QRect FRectPage;
  bool FGlisser = false;
  QPoint FPositionSouris;
  int FLigneNotee = -1;
  bool FRafraichissement = false;
  // The two separator panels (under the tool bar, beside the thumbnails).
  QWidget* FSeparateurOutils = nullptr;
  QWidget* FSeparateurMiniatures = nullptr;
};
