#pragma once
// Message boxes with check boxes. Their content frame, TFrameNCheckBox, shows up to four texts (a
// message title, a message, a question title and a question), named choices (check boxes, radio
// buttons, buttons) stacked under them with an indentation level, and an optional check box at
// the bottom; it grows with its texts between a minimum and a maximum height and shows its own
// scroll bar beyond the maximum. INCheckBoxable is what the boxes carrying it answer: every
// operation is written once, in TVmCustomNCheckBox, which TAvecNCheckBox<B> adds to a box class.
// The boxes: the plain skinned dialog box, the confirmation, the information and the picture box,
// each also with a delay (TAvecDelai).

#include "case_a_cocher.h"
#include "delai.h"
#include "messages.h"

#include <QLabel>

#include <memory>
#include <vector>

class TVmbsSkinScrollBar;

// The operations a box with check boxes answers.
class INCheckBoxable {
 public:
  virtual ~INCheckBoxable() = default;
  virtual QString TexteMessage() const = 0;
  virtual QString TexteQuestion() const = 0;
  virtual QString TexteCheckBoxBas() const = 0;
  virtual QString TitreMessage() const = 0;
  virtual QString TitreQuestion() const = 0;
  virtual void SetTexteMessage(const QString& AValeur) = 0;
  virtual void SetTexteQuestion(const QString& AValeur) = 0;
  virtual void SetTexteCheckBoxBas(const QString& AValeur) = 0;
  virtual void SetTitreMessage(const QString& AValeur) = 0;
  virtual void SetTitreQuestion(const QString& AValeur) = 0;
  virtual bool CheckBoxBasChecked() const = 0;
  virtual void SetCheckBoxBasChecked(bool AValeur) = 0;
  virtual bool GetCheckBoxChecked(const QString& ANom) const = 0;
  virtual bool GetCheckBoxEnabled(const QString& ANom) const = 0;
  virtual int GetCheckBoxGroupe(const QString& ANom) const = 0;
  virtual TNotifyEvent GetCheckBoxOnClick(const QString& ANom) const = 0;
  virtual void SetCheckBoxChecked(const QString& ANom, bool AValeur) = 0;
  virtual void SetCheckBoxEnabled(const QString& ANom, bool AValeur) = 0;
  virtual void SetCheckBoxGroupe(const QString& ANom, int AValeur) = 0;
  virtual void SetCheckBoxOnClick(const QString& ANom, TNotifyEvent AValeur) = 0;
  virtual int NbCheckBox() const = 0;
  virtual QString GetNomIemeCheckBoxVisible(int AIeme) const = 0;
  virtual void SetHauteurMin(int AValeur) = 0;
  virtual int HauteurMin() const = 0;
  virtual void SetHauteurMax(int AValeur) = 0;
  virtual int HauteurMax() const = 0;
  virtual void SetLargeur(int AValeur) = 0;
  virtual int Largeur() const = 0;
  virtual void AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom = QString(),
                                  int APosition = -1, bool AChecked = false, TNotifyEvent AOnClick = {}) = 0;
  virtual void AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom = QString(),
                                    int APosition = -1, bool AChecked = false, TNotifyEvent AOnClick = {}) = 0;
  virtual void AjouterUnBouton(const QString& ATitre, const QString& ANom = QString(), int APosition = -1,
                               TNotifyEvent AOnClick = {}) = 0;
  virtual void SupprimerUneCkeckBox(const QString& ANom) = 0;
  virtual void SupprimerUnRadioButton(const QString& ANom) = 0;
};

// The content frame: the four labels, the choices and the bottom check box in a messages panel,
// and its own scroll bar.
class TFrameNCheckBox : public TVmCustomFrame {
 public:
  static constexpr int LargeurDefaut = 418;
  static constexpr int HauteurMinDefaut = 118;
  static constexpr int HauteurMaxDefaut = 418;

  explicit TFrameNCheckBox(QWidget* AParent = nullptr);
  ~TFrameNCheckBox() override;

  enum TTexte { txTitreMessage, txTexteMessage, txTitreQuestion, txTexteQuestion, txTexteCheckBoxBas };
  QString Texte(TTexte AQuel) const { return FTextes[AQuel]; }
  void SetTexte(TTexte AQuel, const QString& AValeur);
  bool CheckBoxBasChecked() const;
  void SetCheckBoxBasChecked(bool AValeur);
  int HauteurMin() const { return FHauteurMin; }
  int HauteurMax() const { return FHauteurMax; }
  int Largeur() const { return FLargeur; }
  void SetHauteurMin(int AValeur);
  void SetHauteurMax(int AValeur);
  void SetLargeur(int AValeur);

  // The choices: C is parented to the choices panel and kept under its name (its caption when
  // the name is empty), appended when APosition is negative or past the end, else inserted
  // before it.
  void AjouterChoix(QWidget* AControle, const QString& ATexte, const QString& ANom, int ANiveau, int APosition,
                    bool AChecked, TNotifyEvent AOnClick);
  // Frees the choice of that name; the choices panel shows exactly when choices remain.
  void SupprimerChoix(const QString& ANom);
  // The control of a choice, nil when no choice has that name.
  QWidget* Choix(const QString& ANom) const;
  TNotifyEvent SurClicChoix(const QString& ANom) const;
  void SetSurClicChoix(const QString& ANom, TNotifyEvent AValeur);
  int NbChoixVisibles() const;
  // The name of the AIeme visible choice in list order, counting from 1; empty past the end.
  QString NomChoixVisible(int AIeme) const;

  QWidget* PanelMessages() const { return FPanelMessages; }
  QWidget* PanelCheckBox() const { return FPanelCheckBox; }
  QLabel* LabelTitreMessage() const { return FLabels[txTitreMessage]; }
  QLabel* LabelMessage() const { return FLabels[txTexteMessage]; }
  QLabel* LabelTitreQuestion() const { return FLabels[txTitreQuestion]; }
  QLabel* LabelMessageQuestion() const { return FLabels[txTexteQuestion]; }
  TVmCustomCheckBox* CheckBoxBas() const { return FCheckBoxBas; }
  TVmbsSkinScrollBar* ScrollBar() const { return FScrollBar; }
  // Widths, texts, stacking and heights, all again.
  void Recalculer();

 protected:
  bool ChargerRessourceFiche() override;

 private:
  struct TChoixNCheckBox {
    QString Nom;
    QWidget* Controle = nullptr;
    TNotifyEvent SurClic;
  };
  const TChoixNCheckBox* TrouverChoix(const QString& ANom) const;
  void CalculerLargeurs();
  void RemplirTextes();
  void EmpilerChoix();
  void CalculerHauteurs();
  void ReplierChoix(QWidget* AControle);

  QString FTextes[5];
  int FLargeur = LargeurDefaut;
  int FHauteurMin = HauteurMinDefaut;
  int FHauteurMax = HauteurMaxDefaut;
  int FProfondeur = 0;
  std::vector<TChoixNCheckBox> FChoix;
  TVmbsSkinScrollBar* FScrollBar = nullptr;
  QWidget* FPanelMessages = nullptr;
  QLabel* FLabels[4] = {};
  QWidget* FPanelCheckBox = nullptr;
  TVmCustomCheckBox* FCheckBoxBas = nullptr;
};

// The operations of INCheckBoxable on a dialog box: they act on its content frame when it is a
// TFrameNCheckBox and do nothing otherwise (getters answer empty, false, 0 or nil). Setters of
// texts, sizes and the adding and removing operations end by sizing the box to its content.
class TVmCustomNCheckBox : public INCheckBoxable {
 public:
  explicit TVmCustomNCheckBox(TVmCustomBoiteDeDialogue* ABoite) : FBoite(ABoite) {}
  TFrameNCheckBox* FrameNCheckBox() const;

  QString TexteMessage() const override { return Texte(TFrameNCheckBox::txTexteMessage); }
  QString TexteQuestion() const override { return Texte(TFrameNCheckBox::txTexteQuestion); }
  QString TexteCheckBoxBas() const override { return Texte(TFrameNCheckBox::txTexteCheckBoxBas); }
  QString TitreMessage() const override { return Texte(TFrameNCheckBox::txTitreMessage); }
  QString TitreQuestion() const override { return Texte(TFrameNCheckBox::txTitreQuestion); }
  void SetTexteMessage(const QString& AValeur) override { SetTexte(TFrameNCheckBox::txTexteMessage, AValeur); }
  void SetTexteQuestion(const QString& AValeur) override { SetTexte(TFrameNCheckBox::txTexteQuestion, AValeur); }
  void SetTexteCheckBoxBas(const QString& AValeur) override { SetTexte(TFrameNCheckBox::txTexteCheckBoxBas, AValeur); }
  void SetTitreMessage(const QString& AValeur) override { SetTexte(TFrameNCheckBox::txTitreMessage, AValeur); }
  void SetTitreQuestion(const QString& AValeur) override { SetTexte(TFrameNCheckBox::txTitreQuestion, AValeur); }
  bool CheckBoxBasChecked() const override;
  void SetCheckBoxBasChecked(bool AValeur) override;
  bool GetCheckBoxChecked(const QString& ANom) const override;
  bool GetCheckBoxEnabled(const QString& ANom) const override;
  int GetCheckBoxGroupe(const QString& ANom) const override;
  TNotifyEvent GetCheckBoxOnClick(const QString& ANom) const override;
  void SetCheckBoxChecked(const QString& ANom, bool AValeur) override;
  void SetCheckBoxEnabled(const QString& ANom, bool AValeur) override;
  void SetCheckBoxGroupe(const QString& ANom, int AValeur) override;
  void SetCheckBoxOnClick(const QString& ANom, TNotifyEvent AValeur) override;
  int NbCheckBox() const override;
  QString GetNomIemeCheckBoxVisible(int AIeme) const override;
  void SetHauteurMin(int AValeur) override;
  int HauteurMin() const override;
  void SetHauteurMax(int AValeur) override;
  int HauteurMax() const override;
  void SetLargeur(int AValeur) override;
  int Largeur() const override;
  void AjouterUneCheckBox(const QString& ATexte, int ANiveau, const QString& ANom = QString(), int APosition = -1,
                          bool AChecked = false, TNotifyEvent AOnClick = {}) override;
  void AjouterUnRadioButton(const QString& ATexte, int ANiveau, const QString& ANom = QString(), int APosition = -1,
                            bool AChecked = false, TNotifyEvent AOnClick = {}) override;
  void AjouterUnBouton(const QString& ATitre, const QString& ANom = QString(), int APosition = -1,
                       TNotifyEvent AOnClick = {}) override;
  void SupprimerUneCkeckBox(const QString& ANom) override;
  void SupprimerUnRadioButton(const QString& ANom) override;

  // The per-name properties outside the interface.
  bool CheckBoxVisible(const QString& ANom) const;
  void SetCheckBoxVisible(const QString& ANom, bool AValeur);
  bool CheckBoxAllowGrayed(const QString& ANom) const;
  void SetCheckBoxAllowGrayed(const QString& ANom, bool AValeur);
  TCheckBoxState CheckBoxState(const QString& ANom) const;
  void SetCheckBoxState(const QString& ANom, TCheckBoxState AValeur);
  QString NomIemeCheckBox(int AIeme) const { return GetNomIemeCheckBoxVisible(AIeme); }

 private:
  QString Texte(TFrameNCheckBox::TTexte AQuel) const;
  void SetTexte(TFrameNCheckBox::TTexte AQuel, const QString& AValeur);
  TVmCustomCBRB* CaseNommee(const QString& ANom) const;
  void Ajuster() const;
  TVmCustomBoiteDeDialogue* FBoite;
};

// A box class B with the check-box operations: the box owns its TVmCustomNCheckBox.
template <class B>
class TAvecNCheckBox : public B, public TVmCustomNCheckBox {
 public:
  explicit TAvecNCheckBox(QWidget* AParent = nullptr) : B(AParent), TVmCustomNCheckBox(this) {}
};

// The caption of a box with check boxes: the word, " - " and the product's name with its year
// ("ORBALIS 2012"; the name alone for a product without a year); the bare word without the
// application-information service. The plain message boxes take the application's title instead.
QString CaptionMessageApplication(const QString& AMot);

class TVmSkinBoiteDeDialogueNCheckBox : public TAvecNCheckBox<TVmCustomSkinBoiteDeDialogue> {
 public:
  using TAvecNCheckBox::TAvecNCheckBox;
  virtual void CreerNCheckBox(TVmBDBoutons ABoutons, const QString& ACaption, TVmbsSkinData* ASkinData);
};

class TVmConfirmationNCheckBox : public TAvecNCheckBox<TVmcustomConfirmation> {
 public:
  using TAvecNCheckBox::TAvecNCheckBox;
  virtual void CreerConfirmationNCheckBox(TVmBDBoutons ABoutons, TVmbsSkinData* ASkinData);
};

class TVmInformationNCheckBox : public TAvecNCheckBox<TVmCustomInformation> {
 public:
  using TAvecNCheckBox::TAvecNCheckBox;
  // The band's close button stays off.
  virtual void CreerInformationNCheckBox(TVmbsSkinData* ASkinData);
};

class TVmMrFicheNCheckBox : public TAvecNCheckBox<TVmMrFiche> {
 public:
  using TAvecNCheckBox::TAvecNCheckBox;
  // The band's close button shows.
  virtual void CreerMrFicheNCheckBox(const QString& ACaption, TVmbsSkinData* ASkinData);
};

using TVmSkinBoiteDeDialogueNCheckBoxAvecDelai = TAvecDelai<TVmSkinBoiteDeDialogueNCheckBox>;
using TVmConfirmationNCheckBoxAvecDelai = TAvecDelai<TVmConfirmationNCheckBox>;
using TVmInformationNCheckBoxAvecDelai = TAvecDelai<TVmInformationNCheckBox>;
using TVmMrFicheNCheckBoxAvecDelai = TAvecDelai<TVmMrFicheNCheckBox>;

// The makers (the constructors of the boxes), for a class or its form with a delay.
template <class B = TVmSkinBoiteDeDialogueNCheckBox>
std::unique_ptr<B> CreerBoiteDeDialogueNCheckBox(QWidget* AParent, TVmBDBoutons ABoutons = {},
                                                 const QString& ACaption = QString(),
                                                 TVmbsSkinData* ASkinData = nullptr) {
  auto boite = std::make_unique<B>(AParent);
  boite->CreerNCheckBox(ABoutons, ACaption, ASkinData);
  return boite;
}
template <class B = TVmConfirmationNCheckBox>
std::unique_ptr<B> CreerConfirmationNCheckBox(QWidget* AParent, TVmBDBoutons ABoutons = {VmBYes, VmBNo},
                                              TVmbsSkinData* ASkinData = nullptr) {
  auto boite = std::make_unique<B>(AParent);
  boite->CreerConfirmationNCheckBox(ABoutons, ASkinData);
  return boite;
}
template <class B = TVmInformationNCheckBox>
std::unique_ptr<B> CreerInformationNCheckBox(QWidget* AParent, TVmbsSkinData* ASkinData = nullptr) {
  auto boite = std::make_unique<B>(AParent);
  boite->CreerInformationNCheckBox(ASkinData);
  return boite;
}
template <class B = TVmMrFicheNCheckBox>
std::unique_ptr<B> CreerMrFicheNCheckBox(QWidget* AParent, const QString& ACaption = QString(),
                                         TVmbsSkinData* ASkinData = nullptr) {
  auto boite = std::make_unique<B>(AParent);
  boite->CreerMrFicheNCheckBox(ACaption, ASkinData);
  return boite;
}
