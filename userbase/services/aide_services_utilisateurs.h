#pragma once
// Small helpers shared by the implementations of the user-base services: running steps in one
// transaction of the service's base, and binding article parameters of a proxy to their tables.

#include "proxy_generique.h"
#include "serialiseurs.h"
#include "transaction_appel_service.h"

#include <QString>

#include <exception>

class TXiClientServeur_;

// Runs AEtapes in a transaction of the service's base: committed when they return, rolled back
// when they raise (the exception goes on; a failure of the rollback itself does not hide it).
template <class F>
void ExecuterEnTransaction(TServicesBaseTransactionnel* AService, F&& AEtapes) {
  TRef<ITransactionBase> transaction = AService->CreerTransaction(false);
  try {
    AEtapes();
  } catch (...) {
    try {
      transaction->Annuler();
    } catch (const std::exception&) {
    }
    throw;
  }
  transaction->Valider();
}

// The parameter ANomParametre of method ANomMethode travels as the Ident of an article of ATable
// (ANomTable: the name of its network table). For an open array, its elements do. Nothing when the
// proxy has no such method or parameter.
void DeclarerParametreArticle(TProxyGeneriqueServiceInvocable* AProxy, const char* ANomMethode,
                              const char* ANomParametre, TXiClientServeur_* ATable, const QString& ANomTable);
