#pragma once
// The dialog box: a borderless rounded window with its title band, a content area holding one
// frame of a given class, and a row of standard buttons at the bottom right. Pressing a button
// records which one was pressed and closes the box; exec() answers that button's modal result.
// Escape and the band's close button press the box's cancel button. TVmSkinBoiteDeDialogue is
// its skinned form (colours from the skin data, the band active with the window).

#include "forme_arrondie.h"
#include "controles_pack.h"
#include "frame.h"

#include "objets/pile_gestion_message_simple.h"
#include "texte/chaines_ressources.h"

#include <array>
#include <cstdint>
#include <initializer_list>

class TVmbsSkinButton;

enum TVmBDBouton : int {
  VmBAucun, VmBYes, VmBYesToAll, VmBNo, VmBNoToAll, VmBCancel, VmBOK, VmBRetry, VmBFermer, VmBCreer,
  VmBInterrompre, VmBExporter
};
inline constexpr int NombreBDBoutons = VmBExporter + 1;


// A set of buttons (VmBAucun never counts).
class TVmBDBoutons {
 public:
  constexpr TVmBDBoutons() = default;
  constexpr TVmBDBoutons(std::initializer_list<TVmBDBouton> ABoutons) {
    for (TVmBDBouton b : ABoutons) Ajouter(b);
  }
  constexpr bool Contient(TVmBDBouton ABouton) const {
    return ABouton != VmBAucun && ABouton < NombreBDBoutons && (FBits >> ABouton) & 1u;
  }
  constexpr void Ajouter(TVmBDBouton ABouton) {
    if (ABouton != VmBAucun && ABouton < NombreBDBoutons) FBits = std::uint16_t(FBits | (1u << ABouton));
  }
  constexpr void Retirer(TVmBDBouton ABouton) { FBits = std::uint16_t(FBits & ~(1u << ABouton)); }
  constexpr bool Vide() const { return FBits == 0; }
  constexpr std::uint16_t Bits() const { return FBits; }
  constexpr bool operator==(const TVmBDBoutons&) const = default;

 private:
  std::uint16_t FBits = 0;
};

ORB_CHAINE_RESSOURCE(Vcl_Consts_SYesButton, "Vcl_Consts", "Vcl_Consts_SYesButton", "&Oui");
ORB_CHAINE_RESSOURCE(Vcl_Consts_SNoButton, "Vcl_Consts", "Vcl_Consts_SNoButton", "&Non");
ORB_CHAINE_RESSOURCE(Vcl_Consts_SCloseButton, "Vcl_Consts", "Vcl_Consts_SCloseButton", "&Fermer");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_OuiTous, "ChainesStd", "ChainesStd_RS_OuiTous", "Oui pour tous");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_NonTous, "ChainesStd", "ChainesStd_RS_NonTous", "Non pour tous");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Annuler, "ChainesStd", "ChainesStd_RS_Annuler", "&Annuler");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Valider, "ChainesStd", "ChainesStd_RS_Valider", "&Valider");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Reessayer, "ChainesStd", "ChainesStd_RS_Reessayer", "&Réessayer");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Creer, "ChainesStd", "ChainesStd_RS_Creer", "&Créer");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Interrompre, "ChainesStd", "ChainesStd_RS_Interrompre", "&Interrompre");
ORB_CHAINE_RESSOURCE(ChainesStd_RS_Exporter, "ChainesStd", "ChainesStd_RS_Exporter", "&Exporter");
void DeclarerChainesBoiteDeDialogue();

// A button's caption (empty for VmBAucun) and the modal result it gives.
QString CaptionBDBouton(TVmBDBouton ABouton);
int ResultatModalBDBouton(TVmBDBouton ABouton);
// The button Escape and the band's close button press: Cancel, else NoToAll, else No, else Fermer
// when the box has it; VmBAucun (no answer) otherwise.
TVmBDBouton BoutonAnnulationBD(TVmBDBoutons ABoutons);

// A frame class: makes the frame (both phases) for a parent, bound to the skin data when given.
using TVmCustomFrameClass = TVmCustomFrame* (*)(QWidget* AParent, TVmbsSkinData* ASkinData);
template <class F>
TVmCustomFrameClass ClasseCadre() {
  return [](QWidget* AParent, TVmbsSkinData* ASkinData) -> TVmCustomFrame* { return CreerFrame<F>(AParent, ASkinData); };
}

class TVmCustomBoiteDeDialogue : public TVmCustomFormArrondie {
 public:
  explicit TVmCustomBoiteDeDialogue(QWidget* AParent = nullptr);
  ~TVmCustomBoiteDeDialogue() override;

  // The second phase (run by CreerBoite after construction).
  virtual void InitialiserBoite(TVmBDBoutons ABoutons, const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                                const QImage& AImage, TVmbsSkinData* ASkinData);
  TVmCustomPanelTitre* CreerBarreDeTitre() override;

  TVmBDBoutons Boutons() const { return FBoutons; }
  void SetBoutons(TVmBDBoutons ABoutons);
  bool BoutonActif(TVmBDBouton ABouton) const { return ABouton != VmBAucun && FActifs[ABouton]; }
  void SetBoutonActif(TVmBDBouton ABouton, bool AValeur);
  TNotifyEvent OnBoutonClick(TVmBDBouton ABouton) const {
    return ABouton == VmBAucun ? TNotifyEvent() : FSurClic[ABouton];
  }
  void SetOnBoutonClick(TVmBDBouton ABouton, TNotifyEvent AEvenement);
  TVmbsSkinButton* Bouton(TVmBDBouton ABouton) const { return FBoutonsCrees[ABouton]; }
  QWidget* PanelBoutons() const { return FPanelBoutons; }
  TVmCustomPanelArrondi* PanelContenu() const { return FPanelContenu; }
  TVmBDBouton BoutonPresse() const { return FBoutonPresse; }

  TVmCustomFrameClass ClassOfCadre() const { return FCadre ? FClasseCadre : nullptr; }
  void SetClassOfCadre(TVmCustomFrameClass AClasse);
  TVmCustomFrame* Cadre() const { return FCadre; }

  QString Caption() const { return BarreDeTitre() ? BarreDeTitre()->Caption() : QString(); }
  void SetCaption(const QString& ACaption);
  bool Aide() const { return BarreDeTitre() && BarreDeTitre()->BoutonAide(); }
  void SetAide(bool AValeur);
  bool BoutonFermerTitre() const { return BarreDeTitre() && BarreDeTitre()->BoutonFermer(); }
  void SetBoutonFermerTitre(bool AValeur);
  bool Configuration() const { return BarreDeTitre() && BarreDeTitre()->BoutonConfiguration(); }
  void SetConfiguration(bool AValeur);
  QImage Image() const { return BarreDeTitre() ? BarreDeTitre()->Image() : QImage(); }
  void SetImage(const QImage& AImage);
  TVmFlatBoutonImage* BoutonPersonnelTitre(const QString& ANom) const { return GetBoutonPersoTitre(ANom); }

  // The content's size: the client area without the band, the button row and their gaps.
  int ClientHeight() const;
  int ClientWidth() const;
  void SetClientHeight(int AValeur);
  void SetClientWidth(int AValeur);

  // Shows the box modally and answers the pressed button's modal result.
  int ShowModal();
  virtual int Afficher(bool AModal);

  // Lays the button row out (what a change of skin data does too).
  void DisposerBoutons();
  // Presses a button: records it, calls its event, closes the box.
  void CliquerBouton(TVmBDBouton ABouton);
  // Set by an owner that embeds the box, to keep it out of that owner's saved state.
  bool Incorpore = false;
  // Sizes the box to its content (the frame, or 300 x 100 without one) and its button row.
  void AjusterAuContenu();
  // The gap between the content panel's edge and its frame (0 by default).
  int BordureContenu() const { return FBordureContenu; }
  void SetBordureContenu(int AValeur);

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  // The skin data the buttons are bound to (none here).
  virtual TVmbsSkinData* SkinDataBoutons() const { return nullptr; }
  void PlacerBoutons();

 private:
  void CreerBoutons();
  void AppuyerAnnulation();
  void Disposer();

  TVmCustomPanelArrondi* FPanelContenu = nullptr;
  QWidget* FPanelBoutons = nullptr;
  TVmCustomFrame* FCadre = nullptr;
  TVmCustomFrameClass FClasseCadre = nullptr;
  TVmBDBoutons FBoutons;
  std::array<TVmbsSkinButton*, NombreBDBoutons> FBoutonsCrees{};
  std::array<int, NombreBDBoutons> FLargeurs{};
  std::array<bool, NombreBDBoutons> FActifs{};
  std::array<TNotifyEvent, NombreBDBoutons> FSurClic{};
  TVmBDBouton FBoutonPresse = VmBAucun;
  bool FEnDisposition = false;
  int FBordureContenu = 0;
  bool FGlisse = false;
  QPoint FOrigineGlisse;
  QPoint FOrigineFenetre;
};

using TVmBoiteDeDialogueGenerale = TVmCustomBoiteDeDialogue;

class TVmCustomSkinBoiteDeDialogue : public TVmCustomBoiteDeDialogue, public ISkinnable {
 public:
  explicit TVmCustomSkinBoiteDeDialogue(QWidget* AParent = nullptr);
  void InitialiserBoite(TVmBDBoutons ABoutons, const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                        const QImage& AImage, TVmbsSkinData* ASkinData) override;
  TVmCustomPanelTitre* CreerBarreDeTitre() override;
  ORB_ISKINNABLE_PAR(FSkin)
  TVmCustomSkinnable& VmSkinInformations() { return FSkin; }

 protected:
  TVmbsSkinData* SkinDataBoutons() const override { return FSkin.GetVmSkinData(); }
  bool event(QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  void AppliquerSkinBoite(TVmbsSkinData* ASkinData);
  TVmCustomSkinnable FSkin;
};

using TVmSkinBoiteDeDialogue = TVmCustomSkinBoiteDeDialogue;

// Makes a box of class B in its two phases.
template <class B>
B* CreerBoite(QWidget* AParent, TVmBDBoutons ABoutons, const QString& ACaption,
              TVmCustomFrameClass AClasseCadre = nullptr, TVmbsSkinData* ASkinData = nullptr,
              const QImage& AImage = QImage()) {
  B* boite = new B(AParent);
  boite->Initialiser();
  boite->InitialiserBoite(ABoutons, ACaption, AClasseCadre, AImage, ASkinData);
  return boite;
}

// The nearest dialog box among a control's ancestors, nil when none.
TVmCustomBoiteDeDialogue* BoiteDeDialogueDe(QWidget* AControle);
