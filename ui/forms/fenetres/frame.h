#pragma once
// Frames: TVmCustomFrame is the toolkit's container embedded in windows and dialog boxes; a frame
// class builds its own content (ChargerRessourceFiche, the code of its screen description) and
// one that has none is 320 x 240. Frames are made in two phases through CreerFrame<F>(), so that
// the frame's own hooks run: construction, then the content, then Loaded, then (skinned frames)
// the skin data and OnCreate.
// TVmSkinFrame is the base of the screens: bound to the skin data, its background is the set's
// lightest colour, with five lifecycle events. OnDestroy fires once, while the whole frame still
// stands: CreerFrame makes the frame's most derived class, whose destructor runs first, and a
// deletion through the event loop fires it before the deletion; only a frame made otherwise and
// deleted directly has it from the base's destructor. TVmSkinPanelArrondi is the rounded panel
// bound to the skin data.

#include "arrondi.h"
#include "skinnable.h"

#include <QWidget>

#include <functional>
#include <type_traits>

class TVmCustomFrame : public QWidget {
 public:
  explicit TVmCustomFrame(QWidget* AParent = nullptr) : QWidget(AParent) {}
  // The second phase: the content, 320 x 240 without one, then Loaded.
  virtual void Construire();
  bool EnChargement() const { return FEnChargement; }

 protected:
  // Builds the frame's content; true when the class has one.
  virtual bool ChargerRessourceFiche() { return false; }
  virtual void Loaded() {}
  bool FEnChargement = false;
};

using TVmFrame = TVmCustomFrame;

using TFrameEvent = std::function<void(QWidget* AFrame)>;
using TNotifyEventSkin = std::function<void(TVmbsSkinData* ASkinData)>;

class TVmSkinFrame : public TVmCustomFrame, public TRelaisSkinnable {
 public:
  explicit TVmSkinFrame(QWidget* AParent = nullptr);
  ~TVmSkinFrame() override;
  // The second phase; with a skin data, it is bound at once (OnPostInitSkinData before OnCreate).
  void Construire() override { Construire(nullptr); }
  void Construire(TVmbsSkinData* ASkinData);


  TFrameEvent OnCreate;
  TFrameEvent OnDestroy;
  TFrameEvent OnLoaded;
  TFrameEvent OnShowingChanged;
  TNotifyEventSkin OnPostInitSkinData;

 protected:
  void Loaded() override;
  bool event(QEvent* AEvenement) override;
  // Fires OnDestroy, the first time only.
  void DeclencherOnDestroy();

 private:
  void AppliquerSkinData(TVmbsSkinData* ASkinData);
  bool FOnDestroyDeclenche = false;
};

// The most derived class of a skinned frame made by CreerFrame: its destructor runs before the
// frame's own and fires OnDestroy while the frame is whole.
template <class F>
class TFrameEntiere final : public F {
 public:
  using F::F;
  ~TFrameEntiere() override { this->DeclencherOnDestroy(); }
};

// Makes a frame of class F in its two phases (F(AParent), then Construire).
template <class F>
F* CreerFrame(QWidget* AParent, TVmbsSkinData* ASkinData = nullptr) {
  if constexpr (std::is_base_of_v<TVmSkinFrame, F>) {
    F* frame = new TFrameEntiere<F>(AParent);
    frame->Construire(ASkinData);
    return frame;
  } else {
    F* frame = new F(AParent);
    frame->Construire();
    return frame;
  }
}

class TVmSkinPanelArrondi : public TVmCustomPanelArrondi, public TRelaisSkinnable {
 public:
  explicit TVmSkinPanelArrondi(QWidget* AParent = nullptr);

 protected:
  bool event(QEvent* AEvenement) override;
};
