#pragma once
// The toolkit's tooltips. TVmHintManager, an application event filter on tooltip events, chooses
// for each hint the window class associated with the control object, else with the control's exact
// class, else its default class, and shows the hint in a window of that class: a balloon with a
// pointer towards the control (TVmHintBulle), a rounded rectangle (TVmHintArrondi), a white one
// (TVmHintArrondiBlanc). The shapes and the placement are pure functions.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class TVmHintProprietes {
 public:
  // Keyboard input hides the hint.
  bool SensibleClavier = true;
};

struct TVmHintData {
  TVmHintProprietes* Proprietes = nullptr;  // not owned
  QPointer<QWidget> HintControl;
};

// The base hint window: a tooltip window that keeps the properties of the hint it shows.
class TVmHint : public QWidget {
 public:
  TVmHint();
  // The size for a text, at most AMaxWidth wide (the plain computation: text + 6 by text + 2).
  virtual QRect CalcHintRect(int AMaxWidth, const QString& AHint) const;
  virtual void ActivateHint(const QRect& ARect, const QString& AHint);
  // Shows; the data (may be nil) is consumed: its properties are kept.
  virtual void ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData);
  // Whether this application event hides the hint.
  virtual bool IsHintMsg(const QEvent* AEvenement) const;
  // The plain rule on the main thread; never on another thread.
  virtual bool ShouldHideHint() const;
  const QString& Texte() const { return FTexte; }
  TVmHintProprietes* Proprietes() const { return FProprietes; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  QString FTexte;
  TVmHintProprietes* FProprietes = nullptr;
  QPointer<QWidget> FControle;
};

// Shown with the tooltip animation switched off for our application.
class TVmHintSansAnimation : public TVmHint {
 public:
  void ActivateHint(const QRect& ARect, const QString& AHint) override;
};

class TVmHintBulle : public TVmHintSansAnimation {
 public:
  // Pointer top-left 0, top-right 1, bottom-left 2, bottom-right 3.
  static int Rayon(int ALargeur, int AHauteur) { return std::min({ALargeur / 2, AHauteur / 2, 8}); }
  // The balloon's outline for a window of W x H.
  static QRegion RegionBulle(int W, int H, int ARayon, int AOrientation);
  // Places the proposed rectangle against the control's client rectangle (screen coordinates) and
  // inside the monitor; gives the pointer's orientation.
  static QRect Placer(const QRect& APropose, const QRect& AControle, const QRect& AEcran, int& AOrientation);
  // Text rectangle in a window of W x H.
  static QRect RectangleTexte(int W, int H, int ARayon, int AOrientation);

  QRect CalcHintRect(int AMaxWidth, const QString& AHint) const override;
  void ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData) override;
  int Orientation() const { return FOrientation; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  int FOrientation = 0;
  mutable int FRayon = -1;  // taken when the size is computed
};

class TVmHintArrondi : public TVmHintSansAnimation {
 public:
  QRect CalcHintRect(int AMaxWidth, const QString& AHint) const override;
  void ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData) override;

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  virtual void AvantPeinture() {}
};

class TVmHintArrondiBlanc : public TVmHintArrondi {
 protected:
  void AvantPeinture() override;
};

// A hint window class.
using TClasseHint = std::function<TVmHint*()>;
template <class H>
TClasseHint ClasseHint() {
  return [] { return static_cast<TVmHint*>(new H()); };
}

// The toolkit's hint manager (the application object keeps only the settings of its own).
class TVmHintManager : public QObject {
 public:
  explicit TVmHintManager(QObject* AParent = nullptr);
  ~TVmHintManager() override;
  void AjouterAssociationObjetHint(QObject* AObject, TClasseHint AClasse);
  void SupprimerAssociationObjetHint(QObject* AObject);
  template <class C>
  void AjouterAssociationClasseHint(TClasseHint AClasse) {
    FAssociationClasseHint[std::type_index(typeid(C))] = std::move(AClasse);
  }
  TClasseHint DefautTypeHint = ClasseHint<TVmHint>();
  TVmHintProprietes& HintPropriete() { return FHintPropriete; }
  // The class for a control: by object, else by exact class, else the default.
  TClasseHint ClassePour(QWidget* AControle) const;
  // Decides and shows a hint (what the tooltip event does); false for an empty text.
  bool OnShowHint(QWidget* AControle, const QPoint& APositionEcran);
  // Shows a text as the control's hint, in the window class chosen for the control (a grid's cell
  // hints, whose text is the cell's); false for an empty text.
  bool AfficherHint(QWidget* AControle, const QString& ATexte, const QPoint& APositionEcran);
  // The manager in service: the last one made, until it goes; nil when none.
  static TVmHintManager* Courant();
  TVmHint* HintAffiche() const { return FHint.data(); }
  void CacherHint();

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  std::map<QObject*, TClasseHint> FAssociationObjetHint;
  std::map<std::type_index, TClasseHint> FAssociationClasseHint;
  TVmHintProprietes FHintPropriete;
  QPointer<TVmHint> FHint;
  QTimer FMinuterieCacher;
  QPointer<TVmHintManager> FPrecedent;  // the manager in service before this one
};

// A control's own hint with a text of its choosing (a cell's hint), through the manager in service,
// else the platform's tooltip; and hiding it.
void AfficherHintControle(QWidget* AControle, const QString& ATexte, const QPoint& APositionEcran);
void CacherHintControle();
