#pragma once
// Ending the in-place edit in progress from anywhere in the program: the shared end flags the
// in-place editors watch, the edit hook they register in while they run, and the test used by
// TerminerSaisieEnCours.

#include <cstdint>
#include <functional>

// The end flags of the edit in progress (one byte, program-wide).
enum TFlagFinSaisie : uint8_t {
  fsValider = 1,     // validate
  fsAbandonner = 2,  // abandon (wins over validate)
  fsException = 4,   // an exception reached the application during the edit
  fsParTouche = 8,   // how the edit ended
  fsSansTouche = 16  // ended without a key (a validation from outside)
};

// The program-wide end flags. Editors clear them when they start; their loop ends as soon as any
// flag is set.
uint8_t& EtatFinSaisie();
// An edit succeeds when it is validated and not abandoned.
inline bool SaisieReussie(uint8_t AEtat) { return (AEtat & fsValider) && !(AEtat & fsAbandonner); }

// What the editor in progress registers in the edit hook: whether an in-place edit is running.
class IControleDynamiqueSaisie {
 public:
  virtual bool EnCoursDeSaisie() const = 0;
  // Ends the edit: abandon when AValider is false (or a mandatory text is empty), else validate
  // with the two "how" flags (8 and 16).
  virtual void TerminerSaisie(bool AValider) { (void)AValider; }
  virtual bool EstVisible() const { return true; }

 protected:
  ~IControleDynamiqueSaisie() = default;
};

// Registers the editor in progress (nullptr clears the hook). The hook does not own the editor.
void EnregistrerCrochetSaisie(IControleDynamiqueSaisie* ACrochet);
// The editor registered in the edit hook (nullptr when none).
IControleDynamiqueSaisie* CrochetSaisie();
// Whether an in-place edit is running (false when no editor is registered).
bool SaisieEnCours();
// The test TerminerSaisieEnCours asks; SaisieEnCours unless replaced (an empty function restores it).
void DefinirTestSaisieEnCours(std::function<bool()> ATest);

// Keeps an action for when the edit registered now has left the edit hook (its session ended, or
// another edit began over it): it is then posted to the event loop, so that it runs once the code
// that waited for the edit has gone back to a loop. With no edit registered it is posted at once.
// One action waits at a time: a later one replaces it. The action checks for itself that the
// moment still suits it (another edit or a box may have come meanwhile).
void ApresFinSaisie(std::function<void()> AAction);

// Ends the edit in progress: when one is running, sets the validate flag, then the abandon flag for
// an abandon or the two "how" flags (8 and 16) for a validation. Answers whether an edit was running;
// without one the flags are left as they are.
bool TerminerSaisieEnCours(bool AAbandon);

// Registers an editor in the edit hook for the time of a scope and clears the hook when it ends,
// whatever way it ends.
class TEnregistrementCrochetSaisie {
 public:
  explicit TEnregistrementCrochetSaisie(IControleDynamiqueSaisie* ACrochet) { EnregistrerCrochetSaisie(ACrochet); }
  ~TEnregistrementCrochetSaisie() { EnregistrerCrochetSaisie(nullptr); }
  TEnregistrementCrochetSaisie(const TEnregistrementCrochetSaisie&) = delete;
  TEnregistrementCrochetSaisie& operator=(const TEnregistrementCrochetSaisie&) = delete;
};
