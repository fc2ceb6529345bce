#pragma once
// TVmSelec: a small rounded window that hosts a selection list and lets the user choose elements
// like a drop-down. It opens beside an anchor rectangle (screen coordinates) once, sizes itself to
// the list, keeps inside the work area of the anchor's screen, closes with Annuler (2) when it
// loses the activation unless it is modal, and returns the chosen rows. Placement is a pure
// function (PlacerSelec). A run that is not modal waits in a local event loop and ends with 3 when
// the application quits meanwhile.

#include "chaines_ressources.h"
#include "controles_pack.h"
#include "forme_arrondie.h"
#include "groupe_box.h"
#include "selec_liste.h"

class TBoucleLocale;


ORB_CHAINE_RESSOURCE(VmSelec_RS_Annuler, "VmSelec", "VmSelec_RS_Annuler", "Annuler");
ORB_CHAINE_RESSOURCE(VmSelec_RS_Valider, "VmSelec", "VmSelec_RS_Valider", "Valider");
ORB_CHAINE_RESSOURCE(VmSelec_RS_Fermer, "VmSelec", "VmSelec_RS_Fermer", "Fermer");
void DeclarerChainesSelec();

// Mode flags of a run.
enum : int { msModal = 1, msLibererContenu = 8, msRedimensionnable = 16 };

// The top-left corner of a window of ASize beside an anchor (below right, +5), brought back into
// the work area: up by the bottom overflow, left by the right overflow; when both overflow, a window
// wider than high goes to the anchor's left, another above the anchor.
QPoint PlacerSelec(const QRect& AAncre, const QSize& ATaille, const QRect& AZoneTravail);

class TVmSelec : public TVmSkinFormArrondie, public IContainerListeSelec {
 public:
  // Made in its two phases, with skin data number 1 when a skin manager is registered.
  static TVmSelec* Creer(const QString& ACaption, const QRect& AAncre, TVmbsSkinData* ASkinData = nullptr);
  ~TVmSelec() override;
  void Initialiser() override;

  TListeSelec* Liste() const { return FListe; }
  TVmSkinPanel* PanelPrincipal() const { return FPanelPrincipal; }
  QWidget* PanelBoutons() const { return FPanelBoutons; }
  TVmbsSkinButton* BoutonValider() const { return FBoutonValider; }
  TVmbsSkinButton* BoutonFermer() const { return FBoutonFermer; }
  TVmbsSkinButton* BoutonCustom() const { return FBoutonCustom; }
  QRect Ancre() const { return FAncre; }

  // Runs the dialog; the modal result (1 validated, 2 cancelled, 3 application ended) and the
  // chosen rows (empty on 2).
  TypeEnsembleInteger ChoisirAvecResultat(TContenuSelec* AContenu, int ANombre, TypeOptionsListeSelec AOptions,
                                          int AModes, int& AResultat,
                                          const TypeEnsembleInteger& ASelectionInitiale = {});
  TypeEnsembleInteger Choisir(TContenuSelec* AContenu, int ANombre, TypeOptionsListeSelec AOptions, int AModes,
                              const TypeEnsembleInteger& ASelectionInitiale = {});
  void Fermer(int AResultat);
  int Executer();

  void AjusterALaListe(int AHauteurMin = 0);
  void GarderDansEcran(int AHauteurMin = 0);
  void Placer();
  // The work area of the anchor's screen.
  QRect ZoneTravail() const;

  void SelectionChangee(TListeSelec* L) override;
  void ValidationTerminee(TListeSelec* L, int AResultat) override;
  void TailleVoulue(TListeSelec* L, int ALargeur, int AHauteur) override;

  void done(int AResultat) override;

 protected:
  TVmSelec();
  void showEvent(QShowEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  QSize PartieNonCliente() const;
  void FixerTailleClient(int ALargeur, int AHauteur);

  TListeSelec* FListe = nullptr;
  TVmSkinPanel* FPanelPrincipal = nullptr;
  QWidget* FPanelBoutons = nullptr;
  TVmbsSkinButton* FBoutonValider = nullptr;
  TVmbsSkinButton* FBoutonFermer = nullptr;
  TVmbsSkinButton* FBoutonCustom = nullptr;
  QRect FAncre;
  int FModes = 0;
  int FResultat = 0;
  bool FRenvoi = false;
  bool FAjustement = false;
  bool FEnCours = false;
  bool FValidee = false;
  TBoucleLocale* FBoucle = nullptr;  // while a run without a modal loop waits
};
