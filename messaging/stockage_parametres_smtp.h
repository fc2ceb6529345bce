#pragma once
// Where the mail settings live: the user's registry, key "Software\Velmora\Parametres SMTP". They are
// read from that key; failing that, from the key of an earlier version ("Software\Velmora\Internet");
// failing that, from a mail program's account (the Internet Account Manager, the Windows Messaging
// profiles, Windows Mail's ".oeaccount" files: none exists on this platform, so these sources find
// nothing here). Settings found in a mail program are never complete by themselves.
//
// The password is stored with the program's stored-text scrambler (brouilleur.h), whose constants are
// a setting; the registry files are readable by their owner only. The scrambler is obfuscation: it
// keeps the password out of plain sight in the file, not from someone who has the program and the
// file.
//
// Reading: a missing string reads as empty; a missing or ill-typed integer read without a presence
// test ("PortIpServeur", "AvecAuthentification"; "UtiliserAuthentificationSMTP" and "PortSMTP" of the
// earlier key) makes that source fail, as does a value of the wrong type anywhere. Nothing is cached.

#include "chaines_ressources.h"
#include "parametres_internet.h"

#include <QString>

#include <functional>

inline constexpr const char16_t* CleParametresSmtp = u"\\Software\\Velmora\\Parametres SMTP";
inline constexpr const char16_t* CleParametresInternet = u"\\Software\\Velmora\\Internet";

// The settings from the first source that answers; the default settings when none does.
TypeParametresSmtp LireParametresSmtp();
// Writes every field but Confirmes to the current key, creating it; a registry failure raises.
void EcrireParametresSmtp(const TypeParametresSmtp& AParametres);
TypeParametresProxy LireParametresProxy();

// Completes incomplete settings (the settings window): true when the user validated them, false
// when he cancelled.
using TypeCompletionParametresSmtp = std::function<bool(TypeParametresSmtp& AParametres)>;
// The completion used when none is given (none at first: a program without windows cannot ask).
void DefinirCompletionParametresSmtp(TypeCompletionParametresSmtp ACompletion);
const TypeCompletionParametresSmtp& CompletionParametresSmtp();
// The settings ready for a sending: the stored ones when complete; otherwise completed (then
// written) or, when cancelled or nobody can complete them, the silent abort "Les paramètres
// d'envoi des e-mails sont incomplets.".
TypeParametresSmtp ObtenirParametresSmtp(const TypeCompletionParametresSmtp& ACompletion);
TypeParametresSmtp ObtenirParametresSmtp();
