#pragma once
// The toolkit's own check boxes and radio buttons, painted in the skin's colours pixel by pixel
// (no antialiasing). TVmCustomCBRB holds the state, colours, keyboard, mouse and focus behaviour
// and the automatic size; TVmCustomCheckBox draws an 11 x 11 box with a 7 x 7 mark (hatched when
// grayed), TVmCustomRadioButton an 11-pixel circle with a 5-pixel dot and keeps its radio group
// among its siblings (same GroupeIndex). The skinned classes take colours and font from their
// skin data. Every state change made through Checked or State notifies (Modifie): the Clicked
// signal of a check box, only the checking of a radio button; SetCheckedSansClic is silent.

#include "skinnable.h"

#include <QWidget>

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TVmCustomCBRB : public QWidget {
  Q_OBJECT

 public:
  explicit TVmCustomCBRB(QWidget* AParent = nullptr);

  bool Checked() const { return FState == TCheckBoxState::cbChecked; }
  void SetChecked(bool AValeur);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState AValeur);
  // As SetChecked, without notification: no Clicked, radio siblings left alone.
  void SetCheckedSansClic(bool AValeur);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool AValeur) { FAllowGrayed = AValeur; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValeur);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValeur);
  // Off: the control fills itself with Color; on: with its parent's background colour.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool AValeur);
  TColor Color() const;
  void SetColor(TColor AValeur);
  // TabStop is the focus policy: StrongFocus with, ClickFocus without.
  bool TabStop() const { return focusPolicy() == Qt::StrongFocus; }
  void SetTabStop(bool AValeur) { setFocusPolicy(AValeur ? Qt::StrongFocus : Qt::ClickFocus); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  void SetPolice(const QFont& AFont);
  // Loading from a screen's description: no notification while on; leaving it resizes.
  void SetChargement(bool AValeur);
  bool Chargement() const { return FChargement; }

  TColor CouleurCoche() const { return FCouleurCoche; }
  void SetCouleurCoche(TColor ACouleur);
  TColor CouleurCadre() const { return FCouleurCadre; }
  TColor CouleurFond() const { return FCouleurFond; }
  TColor CouleurInactif() const { return FCouleurInactif; }
  TColor CouleurEnfonce() const { return FCouleurEnfonce; }
  void SetCouleurEnfonce(TColor ACouleur);
  bool Enfonce() const { return FEnfonce; }

  // A click: Basculer, then the notification of the click (Clic).
  void Click();

 signals:
  void Clicked();
  void DoubleClicked();

 protected:
  virtual bool FocusVisible() const { return TabStop() && hasFocus(); }
  virtual void Modifie() = 0;
  virtual void Basculer() = 0;
  virtual bool BasculeAuClavier() const = 0;
  virtual void Redimensionner() = 0;
  void RedimensionnerSiPossible();
  void Notifier() {
    if (!FChargement) emit Clicked();
  }
  // The background: the parent's picture when transparent, else Color.
  void PeindreFond(QPainter& ACanvas);
  static void EncadrerRect(QPainter& ACanvas, int AGauche, int AHaut, int ADroite, int ABas, TColor ACouleur);
  static void RectangleFocus(QPainter& ACanvas, int AGauche, int AHaut, int ADroite, int ABas);
  // The caption beside a mark AMarque pixels wide (the text AHauteurTexte high, the mark and text
  // together ALargeur by AHauteur), and the focus rectangle around them, ending at AFinFocus when
  // the caption is on the right.
  void PeindreLegende(QPainter& ACanvas, int AMarque, int AHauteurTexte, int ALargeur, int AHauteur, int AFinFocus);
  int HauteurW() const;

  bool event(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void keyReleaseEvent(QKeyEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FAllowGrayed = false;
  bool FTransparent = false;
  bool FParentColor = true;
  bool FEnConstruction = true;
  bool FChargement = false;
  bool FEnfonce = false;
  bool FDoubleClicEnClic = true;
  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
  TColor FCouleur;
  TColor FCouleurCoche;
  TColor FCouleurCadre;
  TColor FCouleurFond = 0xFFFFFF;
  TColor FCouleurInactif;
  TColor FCouleurEnfonce;
  QString FCaption;
  int FRaccourci = 0;
};

class TVmCustomCheckBox : public TVmCustomCBRB {
  Q_OBJECT

 public:
  explicit TVmCustomCheckBox(QWidget* AParent = nullptr);
  static constexpr int HauteurCase = 11;
  static constexpr int LargeurCase = 11;
  static constexpr int HauteurCoche = 7;
  static constexpr int LargeurCoche = 7;

 protected:
  void Modifie() override { Notifier(); }
  void Basculer() override;
  bool BasculeAuClavier() const override { return true; }
  void Redimensionner() override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  bool FEnDessin = false;
};

class TVmCustomRadioButton : public TVmCustomCBRB {
  Q_OBJECT

 public:
  explicit TVmCustomRadioButton(QWidget* AParent = nullptr);
  static constexpr int DiametreRond = 11;
  static constexpr int DiametreCoche = 5;
  int GroupeIndex() const { return FGroupeIndex; }
  void SetGroupeIndex(int AIndex) { FGroupeIndex = AIndex; }
  // Unchecks (with notification) every other radio button of the same parent and group index.
  void DecocherGroupe();

 protected:
  void Modifie() override;
  void Basculer() override;
  bool BasculeAuClavier() const override { return false; }
  void Redimensionner() override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  int FGroupeIndex = 0;
};

// The binding part of the skinned check box and radio button.
template <class TBase, int TSlotPolice, bool TAvecEnfonce>
class TVmSkinCBRB : public TBase, public TRelaisSkinnable {
 public:
  explicit TVmSkinCBRB(QWidget* AParent = nullptr) : TBase(AParent), TRelaisSkinnable(this) {
    FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) { InitialiserSkin(ASkinData); });
  }

 protected:
  bool event(QEvent* AEvenement) override {
    FSkin.TraiterEvenement(AEvenement);
    // Painting first takes the skin when it was never found.
    if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
    return TBase::event(AEvenement);
  }

 private:
  void InitialiserSkin(TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    if (!this->ParentColor()) this->SetColor(jeu.CouleurLight);
    this->SetCouleurCoche(jeu.CouleurFoncee);
    if (TAvecEnfonce) this->SetCouleurEnfonce(jeu.CouleurMoyen1);
    if (!FSkin.GetUseSkinFont()) return;
    const TPolice* police = ASkinData->GetPolice(TSlotPolice);
    if (police == nullptr) return;
    QFont f = this->font();
    if (f.family() != police->Font.family()) f.setFamily(police->Font.family());
    if (f.pointSize() != police->Font.pointSize()) f.setPointSize(police->Font.pointSize());
    f.setBold(police->Font.bold());
    f.setItalic(police->Font.italic());
    f.setUnderline(police->Font.underline());
    f.setStrikeOut(police->Font.strikeOut());
    this->SetPolice(f);
    if (police->Couleur && VersQColor(*police->Couleur) != this->palette().color(QPalette::WindowText)) {
      QPalette p = this->palette();
      p.setColor(QPalette::WindowText, VersQColor(*police->Couleur));
      this->setPalette(p);
    }
  }
};

using TVmSkinCheckBox = TVmSkinCBRB<TVmCustomCheckBox, 1, true>;
using TVmSkinRadioButton = TVmSkinCBRB<TVmCustomRadioButton, 0, false>;
