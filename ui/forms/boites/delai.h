#pragma once
// Boxes that close themselves after a delay: TVmCustomDelai closes its form at every tick of its
// timer once the form is shown modally (a box still waiting in the information queue is left
// alone until it shows); the box's answer stays the pressed button's, so a box closed by its delay
// answers nothing (0). TAvecDelai<B> gives a box class the delay as IDelai.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class IDelai {
 public:
  virtual ~IDelai() = default;
  virtual int Delai() const = 0;
  virtual void SetDelai(int AMillisecondes) = 0;
  virtual void TerminerDelai() = 0;
};

class TVmCustomDelai {
 public:
  explicit TVmCustomDelai(QWidget* AForme) : FForme(AForme) {}
  ~TVmCustomDelai() { delete FMinuterie.data(); }
  TVmCustomDelai(const TVmCustomDelai&) = delete;
  TVmCustomDelai& operator=(const TVmCustomDelai&) = delete;

  // The timer's interval, 0 without timer.
  int Delai() const { return FMinuterie ? FMinuterie->interval() : 0; }
  // 0 frees the timer; any other value (re)starts it with that interval. Nothing without a form.
  void SetDelai(int AMillisecondes);
  // Closes the form when it is shown modally.
  void TerminerDelai();

 private:
  QPointer<QWidget> FForme;
  QPointer<QTimer> FMinuterie;
};

template <class B>
class TAvecDelai : public B, public IDelai {
 public:
  explicit TAvecDelai(QWidget* AParent = nullptr) : B(AParent), FDelai(this) {}
  int Delai() const override { return FDelai.Delai(); }
  void SetDelai(int AMillisecondes) override { FDelai.SetDelai(AMillisecondes); }
  void TerminerDelai() override { FDelai.TerminerDelai(); }

 private:
  TVmCustomDelai FDelai;
};
