#pragma once
// The developer's message boxes that hold the process still, and the assertion box of the
// assertion interceptor. While a box is open every other thread of the process waits: each is sent
// a real-time signal whose handler waits on a futex until the box closes (Linux has no call that
// suspends another thread; the handler does nothing but wait, so it is safe wherever the thread
// was). The window system's event thread is left running, since the box is drawn and answered
// through it. The box is a modal Qt message box, shown only in the graphical program and on its
// main thread; in service mode (or off the main thread) an assertion goes to the event journal
// and to the standard error, and the program goes on. A debugger is "attached" when the process
// status names a tracer.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Standard answers and flags of the boxes.
enum : int {
  IDOK_Boite = 1, IDCANCEL_Boite = 2, IDABORT_Boite = 3, IDRETRY_Boite = 4, IDIGNORE_Boite = 5,
  IDYES_Boite = 6, IDNO_Boite = 7, IDCLOSE_Boite = 8, IDHELP_Boite = 9, IDTRYAGAIN_Boite = 10,
  IDCONTINUE_Boite = 11,
};

// Texts of the buttons, one per standard identifier 1 to 11 (empty: the button's own caption).
struct TypeNomsBoutons {
  std::array<QString, 11> Nom;
  void Clear() {
    for (QString& n : Nom) n.clear();
  }
};

// The identifiers of the threads of this process; the calling thread only when asked.
std::vector<int64_t> ListerThreadsProcessus(bool AInclureCourant);
// Suspends the other threads of the process (listed from /proc/self/task) and answers those that
// stopped: a thread that blocks the signal, or that does not stop within a few seconds, goes on
// and is left out. Nothing while an assertion box is open or a suspension runs (they are stopped
// already): the list is then empty. Should the calling thread then wait a whole second on a lock
// (one of the stopped threads holds it), all of them are let go rather than leave it waiting for
// ever; a watch thread of the suspension's own is never stopped.
std::vector<int64_t> SuspendreAutresThreads();
// Resumes the threads of a list SuspendreAutresThreads answered; nothing for an empty list.
void ReprendreThreads(const std::vector<int64_t>& AThreads);
// The name (as /proc shows it) of the thread that carries the window system's events to the
// boxes: never suspended.
inline constexpr const char* NomThreadEvenementsFenetres = "QXcbEventQueue";

// Shows a box (flags: the button set in the low 4 bits, the icon in the next 4) with the given
// button texts; answers the standard identifier of the button pressed (IDCANCEL when closed).
int MessageBoxBoutonsRenommes(const QString& ACaption, const QString& AText, uint32_t AFlags,
                              const TypeNomsBoutons& ANoms);
int MessageBoxSuspendue(const QString& ACaption, const QString& AText, uint32_t AFlags);

// What shows the boxes; tests replace it (an empty function restores the message box).
using TypeAfficheurBoiteMessage =
    std::function<int(const QString& ACaption, const QString& AText, uint32_t AFlags, const TypeNomsBoutons& ANoms)>;
void DefinirAfficheurBoiteMessage(TypeAfficheurBoiteMessage AAfficheur);
// Whether a debugger is attached; tests replace it (empty: the process status).
void DefinirDetectionDebogueur(std::function<bool()> ADetection);

// 0 continue, 1 break into the debugger, 2 ignore this assertion from now on.
int AfficherBoiteAssertion(const QString& ACaption, const QString& AText, const QString& AConfirmation);

// Gives the assertion interceptor its box: the dialog in the graphical program (used on its main
// thread only), the journal and the standard error otherwise.
void InstallerBoiteAssertion(bool AModeGraphique);
