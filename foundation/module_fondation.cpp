/*
 * Brings up the foundation library in a fixed order and tears its process-wide state down at the
 * end. EnregistrerModuleFondation marks the calling thread as the main thread, declares the common
 * error strings, creates the stack, then calls each area's registration in turn. TerminerModules
 * runs the registered finalisers.
 */
#include "module_fondation.h"

#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "stockage_donnees.h"
#include "thread_principal.h"

// The registrations of the foundation's areas, each beside its own code.
void EnregistrerModuleListes();
void EnregistrerModuleChainesCourtes();
void EnregistrerModuleTextes();
void EnregistrerModuleTypes();
void EnregistrerModuleSysteme();
void EnregistrerModuleJournal();
void EnregistrerModuleReglages();
void EnregistrerModuleXml();
void EnregistrerModuleTraduction();
void EnregistrerModuleHttp();

void EnregistrerModuleFondation() {
  // Comes first so that the thread recorded as main is the one running this registration.
  DefinirThreadPrincipal();
  TCatalogueChaines::Declarer({&SDuplicateItem, &SUnbalancedOperation, &SListIndexError, &SRangeError,
                               &SIntfCastError, &SInvalidFormat, &SArgumentMissing, &SOperationAborted,
                               &SOutOfMemory, &SAbstractError, &SInvalidCast, &SDivByZero, &SIntOverflow, &SInvalidOp,
                               &SZeroDivide, &SOverflow, &SUnderflow, &SResNotFound, &SReadError,
                               &SWriteError, &SFOpenErrorEx, &SFCreateErrorEx});
  TPile::Creer();
  EnregistrerModuleListes();
  EnregistrerModuleChainesCourtes();
  EnregistrerModuleTextes();
  EnregistrerModuleTypes();
  EnregistrerModuleSysteme();
  EnregistrerModuleJournal();
  EnregistrerModuleReglages();
  EnregistrerModuleXml();
  EnregistrerModuleTraduction();
  EnregistrerModuleHttp();
}

void TerminerModules() { TClasseFinalisable::ExecuterFinalisations(); }
