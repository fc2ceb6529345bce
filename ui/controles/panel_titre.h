#pragma once
// The title band: the coloured strip carrying a window's title, with an optional 18 x 18 picture
// at the left, a word-wrapped caption, and a row of 18 x 18 flat glyph buttons at the right
// (close, full screen, maximise/restore, configuration, help, pin, contact, photo, assistant, the
// course toggle, then named custom buttons), laid out by hand at every change. It is a rounded
// panel that relays activation changes to its children, and shows the hint bubbles of its
// buttons itself when a window forwards its mouse moves over it (SuivreSurvol).
// The skinned bands take their glyphs and colours from their skin data: TVmSkinPanelTitre (a
// main or secondary title) and TVmSkinPanelTitreDlg (a dialog's band, active or not).

#include "arrondi.h"
#include "bouton_image.h"
#include "hint.h"
#include "skinnable.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

using TChangementHauteurTitreEvent = std::function<void(QObject* ASender, int AAncienneHauteur, int ANouvelleHauteur)>;

class TVmCustomPanelTitre : public TVmCustomPanelArrondi, public ITransmetteurActivable {
 public:
  // The standard button slots.
  enum Bouton { bAide, bMaximiser, bRestaurer, bPleinEcran, bConfiguration, bContact, bPhoto, bPunaise,
                bAssistant, bFermer, bBasculeCours, NombreBoutons };

  explicit TVmCustomPanelTitre(QWidget* AParent = nullptr);
  ~TVmCustomPanelTitre() override;

  TNotifyEvent GetSurActivationB() const override { return FTransmetteur.GetSurActivationB(); }
  void SetSurActivationB(TNotifyEvent AEvenement) override { FTransmetteur.SetSurActivationB(std::move(AEvenement)); }
  void MAJActivationDesDescandants(bool AActivation) override { FTransmetteur.MAJActivationDesDescandants(AActivation); }

  bool BoutonFermer() const { return FBoutons[bFermer] != nullptr; }
  void SetBoutonFermer(bool AValeur) { SetBouton(bFermer, AValeur); }
  bool BoutonMaximiser() const { return FBoutons[bMaximiser] != nullptr && FBoutons[bRestaurer] != nullptr; }
  void SetBoutonMaximiser(bool AValeur);
  bool BoutonAide() const { return FBoutons[bAide] != nullptr; }
  void SetBoutonAide(bool AValeur) { SetBouton(bAide, AValeur); }
  bool BoutonConfiguration() const { return FBoutons[bConfiguration] != nullptr; }
  void SetBoutonConfiguration(bool AValeur) { SetBouton(bConfiguration, AValeur); }
  bool BoutonPleinEcran() const { return FBoutons[bPleinEcran] != nullptr; }
  void SetBoutonPleinEcran(bool AValeur) { SetBouton(bPleinEcran, AValeur); }
  bool BoutonContact() const { return FBoutons[bContact] != nullptr; }
  void SetBoutonContact(bool AValeur) { SetBouton(bContact, AValeur); }
  bool BoutonPhoto() const { return FBoutons[bPhoto] != nullptr; }
  void SetBoutonPhoto(bool AValeur) { SetBouton(bPhoto, AValeur); }
  bool BoutonAssistant() const { return FBoutons[bAssistant] != nullptr; }
  void SetBoutonAssistant(bool AValeur) { SetBouton(bAssistant, AValeur); }
  bool BoutonPunaise() const { return FBoutons[bPunaise] != nullptr; }
  void SetBoutonPunaise(bool AValeur) { SetBouton(bPunaise, AValeur); }
  bool BasculeCours() const { return FBasculeCours; }
  void SetBasculeCours(bool AValeur);
  bool AfficherCoursSelection() const { return FAfficherCoursSelection; }
  void SetAfficherCoursSelection(bool AValeur);
  TVmFlatBoutonImage* BoutonStandard(Bouton ABouton) const { return FBoutons[ABouton]; }
  bool BoutonConfigurationEnabled() const;
  void SetBoutonConfigurationEnabled(bool AValeur);

  QString Caption() const { return FLabel ? FLabel->text() : QString(); }
  void SetCaption(const QString& ACaption);
  Qt::Alignment Alignment() const { return FLabel ? (FLabel->alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignHCenter; }
  void SetAlignment(Qt::Alignment AAlignement);
  // Qt::AlignTop, Qt::AlignVCenter or Qt::AlignBottom.
  Qt::Alignment VerticalAlignment() const { return FAlignementVertical; }
  void SetVerticalAlignment(Qt::Alignment AAlignement);
  QLabel* Label() const { return FLabel; }

  const QImage& Image() const { return FImage; }
  // A picture with an alpha channel (a PNG) is laid on ImageTransparentColor first.
  void SetImage(const QImage& AImage);
  TColor ImageTransparentColor() const { return FImageTransparentColor; }
  void SetImageTransparentColor(TColor ACouleur);
  QLabel* ControleImage() const { return FControleImage; }

  QString IdentifiantAide() const { return FIdentifiantAide; }
  void SetIdentifiantAide(const QString& AIdentifiant);
  QString HintBoutonAide() const { return FHintBoutonAide; }
  void SetHintBoutonAide(const QString& AHint);

  TVmFlatBoutonImage* GetBoutonPerso(const QString& ANomBoutonPerso) const;
  TVmFlatBoutonImage* AjouterBoutonPerso(int APosition, const QString& ANom);
  void SupprimerBoutonPerso(const QString& ANom);
  bool ListeBoutonsPersoExiste() const { return FBoutonsPerso != nullptr; }
  void AfficherBoutonMaximiser(bool AMaximiser);

  QWidget* ControleEnPosition(int X, int Y) const;
  bool SuivreSurvol(int X, int Y);
  TVmHint* BulleAffichee() const { return FBulle.data(); }
  void SetEnabled(bool AValeur);

  TColor Color() const { return FCouleur; }
  void SetColor(TColor ACouleur);
  bool VertAutoSize() const { return FVertAutoSize; }
  void SetVertAutoSize(bool AValeur);
  bool Degrade() const { return FDegrade; }
  void SetDegrade(bool AValeur);
  TColor CouleurDebutDegrade() const { return FCouleurDebutDegrade; }
  void SetCouleurDebutDegrade(TColor ACouleur);
  TColor CouleurFinDegrade() const { return FCouleurFinDegrade; }
  void SetCouleurFinDegrade(TColor ACouleur);
  void SetPolice(const QFont& AFont, TColor ACouleur);
  TColor CouleurPolice() const { return FCouleurPolice; }

  // Lays the band out (what a resize does).
  void Disposer();

  TNotifyEvent OnFermerClick, OnMaximiserClick, OnAideClick, OnConfigurationClick, OnPleinEcranClick, OnPhotoClick,
      OnAssistantClick, OnPunaiseClick, OnContactClick, OnBasculeCoursClick;
  TNotifyEvent OnClick, OnDblClick;
  std::function<void(QObject* ASender, Qt::MouseButton AButton, int X, int Y)> OnMouseDown;
  TChangementHauteurTitreEvent SurHauteurChange;
  QObject* Information = nullptr;
  bool ConstruitParSaFenetre = false;

 protected:
  virtual void ChargerImageBoutonAide();
  virtual void ChargerImageBoutonAssistant();
  virtual void ChargerImageBoutonFermer();
  virtual void ChargerImageBoutonConfiguration();
  virtual void ChargerImageBoutonPleinEcran();
  virtual void ChargerImageBoutonPhoto();
  virtual void ChargerImageBoutonPunaise();
  virtual void ChargerImageBoutonContact();
  // Gives a button the glyph strip of that name (bitmap or PNG resource).
  virtual void ChargerGlyphe(TVmFlatBoutonImage* ABouton, const QString& ANom, bool APng);

  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void SetBouton(Bouton ABouton, bool AValeur);
  TVmFlatBoutonImage* CreerBouton(Bouton ABouton);
  void ChargerImageDe(Bouton ABouton);
  void CliquerBouton(Bouton ABouton);
  void AfficherBulle();
  void LibererBulle();

  TVmTransmetteurActivation FTransmetteur;
  QLabel* FLabel = nullptr;
  QImage FImage;
  QLabel* FControleImage = nullptr;
  TColor FImageTransparentColor = clFuchsia;
  std::array<TVmFlatBoutonImage*, NombreBoutons> FBoutons{};
  bool FBasculeCours = false;
  bool FAfficherCoursSelection = true;
  std::unique_ptr<std::vector<std::pair<QString, TVmFlatBoutonImage*>>> FBoutonsPerso;
  QString FIdentifiantAide;
  QString FHintBoutonAide;
  bool FVertAutoSize = true;
  bool FDegrade = true;
  TColor FCouleurDebutDegrade = 0x0000FF;  // clRed
  TColor FCouleurFinDegrade = 0x008000;    // clGreen
  TColor FCouleur;
  TColor FCouleurPolice = 0xFFFFFF;
  Qt::Alignment FAlignementVertical = Qt::AlignTop;
  bool FEnDisposition = false;
  QPointer<QWidget> FSurvol;
  QTimer FMinuterieAfficher;
  QTimer FMinuterieCacher;
  TClasseHint FClasseHint = ClasseHint<TVmHintBulle>();
  QPointer<TVmHint> FBulle;
  TVmHintProprietes FHintProprietes;
};

using TVmPanelTitre = TVmCustomPanelTitre;

class TVmSkinCustomPanelTitre : public TVmCustomPanelTitre, public TRelaisSkinnable {
 public:
  explicit TVmSkinCustomPanelTitre(QWidget* AParent = nullptr);

 protected:
  virtual void AppliquerSkinData(TVmbsSkinData* ASkinData);
  void ChargerGlyphe(TVmFlatBoutonImage* ABouton, const QString& ANom, bool APng) override;
  // The font of a slot of the skin data, with the colour given when it differs.
  void PrendrePolice(TVmbsSkinData* ASkinData, int ASlot, const TColor* ACouleurForcee = nullptr);
  bool event(QEvent* AEvenement) override;
};

enum class EnumTypeTitre { TT_Principal, TT_Secondaire };

class TVmSkinPanelTitre : public TVmSkinCustomPanelTitre {
 public:
  explicit TVmSkinPanelTitre(QWidget* AParent = nullptr) : TVmSkinCustomPanelTitre(AParent) {}
  EnumTypeTitre TypeTitre() const { return FTypeTitre; }
  void SetTypeTitre(EnumTypeTitre AType);

 protected:
  void AppliquerSkinData(TVmbsSkinData* ASkinData) override;

 private:
  EnumTypeTitre FTypeTitre = EnumTypeTitre::TT_Principal;
};

class TVmSkinPanelTitreDlg : public TVmSkinCustomPanelTitre {
 public:
  explicit TVmSkinPanelTitreDlg(QWidget* AParent = nullptr);
  bool Active() const { return FActive; }
  void SetActive(bool AValeur);

 protected:
  void AppliquerSkinData(TVmbsSkinData* ASkinData) override;

 private:
  bool FActive = true;
};
