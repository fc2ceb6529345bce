#pragma once
// TVmSkinMemo: a borderless multi-line edit with a thin rounded outline, no scroll bars of its
// own and an external skinned vertical bar (VScrollBar) kept in step with the text; its context
// menu is built each time unless it has its own.

#include "arrondi.h"
#include "controles_pack.h"
#include "skinnable.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

class QContextMenuEvent;

// The memos' edit menu (Annuler; Couper, Copier, Coller, Supprimer; Tout sélectionner) for AMemo,
// built anew in AMenu, handed to AOnPopup, coloured and opened where the event says (the memo's
// centre from the keyboard). ACollerPossible enables "Coller" (also needs a writable memo), which
// runs AColler.
void OuvrirMenuEditionMemo(QPlainTextEdit* AMemo, QPointer<TVmSkinPopupMenu>& AMenu, bool ACollerPossible,
                           std::function<void()> AColler, const std::function<void(QObject*)>& AOnPopup,
                           const QContextMenuEvent* AEvenement);

class TVmSkinMemo : public QPlainTextEdit, public TArrondissableDelegue, public ISkinnable {
 public:
  explicit TVmSkinMemo(QWidget* AParent = nullptr);
  ~TVmSkinMemo() override;
  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }
  ORB_ISKINNABLE_PAR(FSkin)

  TVmbsSkinScrollBar* VScrollBar() const { return FBarre; }
  void SetVScrollBar(TVmbsSkinScrollBar* ABarre);
  // The memo's own menu, shown instead of the built-in one.
  QPointer<QMenu> PopupMenu;
  std::function<void(QObject* ASender)> OnPopup;
  QMenu* MenuContextuel() const { return FMenu; }
  // Visible lines, line count, first visible line, as the bar is set from them.
  int LignesVisibles() const;
  void Synchroniser();

 protected:
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void wheelEvent(QWheelEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;

 private:
  std::unique_ptr<TVmCustomArrondi> FArrondi;
  TVmCustomSkinnable FSkin;
  QPointer<TVmbsSkinScrollBar> FBarre;
  QPointer<TVmSkinPopupMenu> FMenu;
  QRegion FRegion;
  // What the wheel moved short of a line (eighths of a degree, or pixels), kept for the next step.
  int FResteMolette = 0;
  bool FResteEnPixels = false;
};
