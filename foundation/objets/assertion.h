#pragma once
// The libraries' own checks. ORB_VERIFIER(condition, message) hands a failed check to the handler
// of the process, with the message (a UTF-8 literal), the source file and the line. By default the
// failure is written to the log and, in a debug build, the program stops there as a failed
// assert() would; the application points the handler at its assertion interceptor, whose mode
// then decides (raise, break into the debugger, ask).
//
// Checks are compiled in every build: a shipped program's interceptor sees them too. A check that
// holds costs one test; the failure path is out of line.

class QString;

// A handler may raise, or return: the code then goes on past the failed check.
using TypeGestionnaireVerification = void (*)(const QString& AMessage, const char* AFichier, int ALigne);

// Installs AGestionnaire (nil: the default handler); answers the previous one.
TypeGestionnaireVerification DefinirGestionnaireVerification(TypeGestionnaireVerification AGestionnaire);
// The installed handler.
TypeGestionnaireVerification GestionnaireVerification();
// The default handler: the log, then in a debug build the end of the program.
void GestionnaireVerificationParDefaut(const QString& AMessage, const char* AFichier, int ALigne);

// Reports a failed check to the installed handler. A check that fails inside the handler, on the
// same thread, is only written to the log.
[[gnu::cold]] void EchecVerification(const char* AMessage, const char* AFichier, int ALigne);

#define ORB_VERIFIER(Condition, Message)                                   \
  do {                                                                     \
    if (!(Condition)) [[unlikely]]                                         \
      ::EchecVerification((Message), __FILE__, __LINE__);                  \
  } while (false)
