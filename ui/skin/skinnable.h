#pragma once
// The skinnable binding: every skinned control and form answers ISkinnable (an uncounted mixin
// found with dynamic_cast) by handing it to a small binding object it owns. TVmCustomSkinnable
// keeps the skin data itself (the toolkit's own controls, panels and forms); TVmBSCustomSkinnable
// keeps it in the skinned base control (TbsSkinControle) of the toolkit's pack controls.
// Skinning is lazy: a control looks for its skin data in its parents when it is polished, shown
// or re-parented (TraiterEvenement), and a form given a skin data passes it at once to every
// skinnable control below it that has none.

#include "skin_data.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

// The event of a control that applies the skin's colours and fonts to itself.
using TOnInitialiseSkinData = std::function<void(TVmbsSkinData* ASkinData)>;

class ISkinnable {
 public:
  virtual TVmbsSkinData* GetVmSkinData() const = 0;
  virtual void SetVmSkinData(TVmbsSkinData* ASkinData) = 0;
  virtual bool IsInitialized() const = 0;
  virtual TOnInitialiseSkinData GetOnInitialiseSkinData() const = 0;
  virtual void SetOnInitialiseSkinData(TOnInitialiseSkinData AEvenement) = 0;
  virtual bool GetUseSkinFont() const = 0;
  virtual void SetUseSkinFont(bool AValeur) = 0;
  virtual void ResetSkinData(bool ATraiteControleFils) = 0;

 protected:
  ~ISkinnable() = default;
};

// The searches both bindings use.
class TOutilSkinnable {
 public:
  TOutilSkinnable() = delete;
  // The control's own skin data when it is skinnable and initialised, else its parents'.
  static bool ChercherSkinData(QWidget* AControl, TVmbsSkinData*& AObjetSkinData);
  // The nearest initialised skinnable parent's skin data.
  static bool ChercherSkinDataParents(QWidget* AControl, TVmbsSkinData*& AObjetSkinData);
  // Gives the skin data to every skinnable child that has none (to all of them for nil),
  // searching through the children that are not skinnable.
  static void PropagerSkinData(QWidget* AControl, TVmbsSkinData* ASkinData);
};

// The part common to both bindings.
class TVmSkinnableBase : public ISkinnable {
 public:
  explicit TVmSkinnableBase(QWidget* AControl) : FControl(AControl) {}
  virtual ~TVmSkinnableBase() = default;
  TOnInitialiseSkinData GetOnInitialiseSkinData() const override { return FOnInitialiseSkinData; }
  void SetOnInitialiseSkinData(TOnInitialiseSkinData AEvenement) override {
    FOnInitialiseSkinData = std::move(AEvenement);
  }
  bool GetUseSkinFont() const override { return FUseSkinFont; }
  void SetUseSkinFont(bool AValeur) override { FUseSkinFont = AValeur; }
  // Searches the parents; binds what it finds. True when found.
  bool Init();
  bool InitSiNecessaire() { return IsInitialized() || Init(); }
  // The lazy skinning: to be called from the control's event() (polish, show, re-parenting).
  void TraiterEvenement(QEvent* AEvenement);
  QWidget* Control() const { return FControl; }

 protected:
  void Notifier(TVmbsSkinData* ASkinData) {
    if (ASkinData != nullptr && FOnInitialiseSkinData) FOnInitialiseSkinData(ASkinData);
  }
  QPointer<QWidget> FControl;
  TOnInitialiseSkinData FOnInitialiseSkinData;
  bool FUseSkinFont = true;
};

class TVmCustomSkinnable : public TVmSkinnableBase {
 public:
  using TVmSkinnableBase::TVmSkinnableBase;
  TVmbsSkinData* GetVmSkinData() const override { return FVmSkinData; }
  void SetVmSkinData(TVmbsSkinData* ASkinData) override;
  bool IsInitialized() const override { return FVmSkinData != nullptr; }
  void ResetSkinData(bool ATraiteControleFils) override;

 private:
  TVmbsSkinData* FVmSkinData = nullptr;
};

// The skinned base of the pack controls: the skin data and the skin element number (-1 unskinned).
class TbsSkinControle {
 public:
  virtual ~TbsSkinControle() = default;
  TVmbsSkinData* SkinData() const { return FSkinData; }
  void SetSkinData(TVmbsSkinData* ASkinData) {
    FSkinData = ASkinData;
    if (ASkinData == nullptr) FSkinIndex = -1;
  }
  int SkinIndex() const { return FSkinIndex; }
  void SetSkinIndex(int AIndex) { FSkinIndex = AIndex; }

 private:
  TVmbsSkinData* FSkinData = nullptr;
  int FSkinIndex = -1;
};

class TVmBSCustomSkinnable : public TVmSkinnableBase {
 public:
  TVmBSCustomSkinnable(QWidget* AControl, TbsSkinControle* AControlePack)
      : TVmSkinnableBase(AControl), FControlePack(AControlePack) {}
  TVmbsSkinData* GetVmSkinData() const override { return FControlePack ? FControlePack->SkinData() : nullptr; }
  void SetVmSkinData(TVmbsSkinData* ASkinData) override;
  bool IsInitialized() const override { return GetVmSkinData() != nullptr; }
  void ResetSkinData(bool ATraiteControleFils) override;

 private:
  TbsSkinControle* FControlePack;
};

// ISkinnable answered by a binding the widget owns (TVmCustomSkinnable): the forwarding every skinned
// widget of the toolkit shares. The widget gives itself to the constructor, so the relay comes after
// the widget's QWidget base in its list of bases.
class TRelaisSkinnable : public ISkinnable {
 public:
  TVmbsSkinData* GetVmSkinData() const override { return FSkin.GetVmSkinData(); }
  void SetVmSkinData(TVmbsSkinData* ASkinData) override { FSkin.SetVmSkinData(ASkinData); }
  bool IsInitialized() const override { return FSkin.IsInitialized(); }
  TOnInitialiseSkinData GetOnInitialiseSkinData() const override { return FSkin.GetOnInitialiseSkinData(); }
  void SetOnInitialiseSkinData(TOnInitialiseSkinData AEvenement) override {
    FSkin.SetOnInitialiseSkinData(std::move(AEvenement));
  }
  bool GetUseSkinFont() const override { return FSkin.GetUseSkinFont(); }
  void SetUseSkinFont(bool AValeur) override { FSkin.SetUseSkinFont(AValeur); }
  void ResetSkinData(bool ATraiteControleFils) override { FSkin.ResetSkinData(ATraiteControleFils); }
  TVmCustomSkinnable& VmSkinInformations() { return FSkin; }

 protected:
  explicit TRelaisSkinnable(QWidget* AControle) : FSkin(AControle) {}
  ~TRelaisSkinnable() = default;
  TVmCustomSkinnable FSkin;
};

// A plain widget that answers ISkinnable through its own binding (a bare skinned form or panel).
class TVmWidgetSkinnable : public QWidget, public TRelaisSkinnable {
 public:
  explicit TVmWidgetSkinnable(QWidget* AParent = nullptr) : QWidget(AParent), TRelaisSkinnable(this) {}

 protected:
  bool event(QEvent* AEvenement) override {
    FSkin.TraiterEvenement(AEvenement);
    return QWidget::event(AEvenement);
  }
};
