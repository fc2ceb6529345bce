/*
 * Holds the process-wide check-failure handler and routes every failed ORB_VERIFIER to it. The
 * handler lives in an atomic pointer, so any thread may swap or read it. A thread-local flag stops
 * a check that fails inside the handler from calling the handler again; such failures only reach
 * the log.
 */
#include "assertion.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<TypeGestionnaireVerification> GGestionnaire{&GestionnaireVerificationParDefaut};

// Set while the handler runs on this thread.
thread_local bool GDansGestionnaire = false;

void Journaliser(const QString& AMessage, const char* AFichier, int ALigne) {
  qCritical("Vérification en échec : %s (%s, ligne %d)", qUtf8Printable(AMessage), AFichier ? AFichier : "?", ALigne);
}

}  // namespace

TypeGestionnaireVerification DefinirGestionnaireVerification(TypeGestionnaireVerification AGestionnaire) {
  // A nil argument reinstalls the default, so the stored handler is never nil.
  return GGestionnaire.exchange(AGestionnaire ? AGestionnaire : &GestionnaireVerificationParDefaut);
}

TypeGestionnaireVerification GestionnaireVerification() { return GGestionnaire.load(); }

void GestionnaireVerificationParDefaut(const QString& AMessage, const char* AFichier, int ALigne) {
  Journaliser(AMessage, AFichier, ALigne);
#ifndef NDEBUG
  std::abort();
#endif
}

void EchecVerification(const char* AMessage, const char* AFichier, int ALigne) {
  const QString message = QString::fromUtf8(AMessage ? AMessage : "");
  if (GDansGestionnaire) {
    Journaliser(message, AFichier, ALigne);
    return;
  }
  struct TGarde {
    TGarde() { GDansGestionnaire = true; }
    ~TGarde() { GDansGestionnaire = false; }
  } garde;
  GGestionnaire.load()(message, AFichier, ALigne);
}
