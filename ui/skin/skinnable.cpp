/*
 * Binds skinnable widgets to their skin data. A control searches its parents for the nearest
 * initialised skinnable (ChercherSkinDataParents) when its events call TraiterEvenement. Setting
 * the data pushes it down through the children (PropagerSkinData), then fires the initialise
 * event. The two bindings differ in where they keep the pointer and in when they propagate and
 * notify.
 */
#include "skinnable.h"

bool TOutilSkinnable::ChercherSkinData(QWidget* AControl, TVmbsSkinData*& AObjetSkinData) {
  if (auto* s = dynamic_cast<ISkinnable*>(AControl); s != nullptr && s->IsInitialized()) {
    AObjetSkinData = s->GetVmSkinData();
    return true;
  }
  return ChercherSkinDataParents(AControl, AObjetSkinData);
}

bool TOutilSkinnable::ChercherSkinDataParents(QWidget* AControl, TVmbsSkinData*& AObjetSkinData) {
  // The search starts at the parent; a null control finds nothing.
  for (QWidget* parent = AControl ? AControl->parentWidget() : nullptr; parent != nullptr;
       parent = parent->parentWidget()) {
    if (auto* s = dynamic_cast<ISkinnable*>(parent); s != nullptr && s->IsInitialized()) {
      AObjetSkinData = s->GetVmSkinData();
      return true;
    }
  }
  return false;
}

void TOutilSkinnable::PropagerSkinData(QWidget* AControl, TVmbsSkinData* ASkinData) {
  if (AControl == nullptr) return;
  // Only direct children are listed; recursion goes through the non-skinnable ones, while a
  // skinnable child passes the data on through its own SetVmSkinData.
  for (QWidget* fils : AControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A child being destroyed no longer answers as skinnable: it is searched in turn.
    auto* s = dynamic_cast<ISkinnable*>(fils);
    if (s == nullptr) {
      PropagerSkinData(fils, ASkinData);
    } else if (!s->IsInitialized() || ASkinData == nullptr) {
      s->SetVmSkinData(ASkinData);
    }
  }
}

bool TVmSkinnableBase::Init() {
  TVmbsSkinData* trouvee = nullptr;
  if (!TOutilSkinnable::ChercherSkinDataParents(FControl, trouvee)) return false;
  SetVmSkinData(trouvee);
  return true;
}

void TVmSkinnableBase::TraiterEvenement(QEvent* AEvenement) {
  switch (AEvenement->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ParentChange:
      InitSiNecessaire();
      break;
    default:
      break;
  }
}

void TVmCustomSkinnable::SetVmSkinData(TVmbsSkinData* ASkinData) {
  // The same pointer returns at once: no propagation and no notification.
  if (ASkinData == FVmSkinData) return;
  FVmSkinData = ASkinData;
  // The children are bound before the event fires for this control.
  TOutilSkinnable::PropagerSkinData(FControl, ASkinData);
  Notifier(ASkinData);
}

void TVmCustomSkinnable::ResetSkinData(bool ATraiteControleFils) {
  // Without ATraiteControleFils, only this pointer is cleared: the children keep theirs and no
  // event fires.
  if (ATraiteControleFils)
    SetVmSkinData(nullptr);
  else
    FVmSkinData = nullptr;
}

void TVmBSCustomSkinnable::SetVmSkinData(TVmbsSkinData* ASkinData) {
  if (FControlePack == nullptr) return;
  const bool change = ASkinData != FControlePack->SkinData();
  if (change) {
    FControlePack->SetSkinData(ASkinData);
    // Nil is stored but not passed to the children.
    if (ASkinData != nullptr) TOutilSkinnable::PropagerSkinData(FControl, ASkinData);
  }
  // The event fires even when the data did not change, unlike TVmCustomSkinnable.
  Notifier(ASkinData);
}

void TVmBSCustomSkinnable::ResetSkinData(bool ATraiteControleFils) {
  if (ATraiteControleFils)
    SetVmSkinData(nullptr);
  else if (FControlePack != nullptr)
    FControlePack->SetSkinData(nullptr);
}
