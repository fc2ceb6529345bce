#pragma once
// Waiting in a nested event loop while the rest of the program runs on (timers, painting, the
// network, the other windows), as the in-place editors and the windows waited for without a modal
// loop do. The wait ends when its condition holds (asked after each pass of the loop) or when it is
// ended by hand, and also when the program stops, whichever way the stop came: the end of the
// program's run (TApplicationPlateforme::Terminate, which a stop signal asks for) or Qt's
// application ending its loops (QCoreApplication::exit, which ends every nested loop before the
// application says it quits). A wait never holds a stop back.

#include <QEventLoop>

#include <functional>

class TBoucleLocale {
 public:
  TBoucleLocale() = default;
  TBoucleLocale(const TBoucleLocale&) = delete;
  TBoucleLocale& operator=(const TBoucleLocale&) = delete;

  // Waits until AFini answers true (when given) or Quitter is called: true then; false when the
  // program stops meanwhile, at once when it is stopping already.
  bool Executer(std::function<bool()> AFini = {});
  // Ends the wait after the event being handled.
  void Quitter();
  bool EnCours() const { return FEnCours; }

  // Whether the program's run was asked to end.
  static bool ArretDemande();

 private:
  void Verifier();
  bool ConditionRemplie() const;

  QEventLoop FBoucle;
  std::function<bool()> FFini;
  bool FEnCours = false;
  bool FQuittee = false;  // by the condition or by hand
  bool FArret = false;    // by the program's stop
};
