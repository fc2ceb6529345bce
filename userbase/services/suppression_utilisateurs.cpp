#include "suppression_utilisateurs.h"

#include "exceptions.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "transaction_base.h"

#include <exception>

namespace {

QString MessageException(const std::exception_ptr& AErreur) {
  try {
    std::rethrow_exception(AErreur);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("?");
}

}  // namespace

TypeBilanSuppressionUtilisateurs SupprimerUtilisateursParLots(const std::vector<uint32_t>& AIdents,
                                                              const TSuiviSuppressionUtilisateurs& ASuivi) {
  TypeBilanSuppressionUtilisateurs bilan;
  bilan.Demandes = int32_t(AIdents.size());
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr;
  if (!base || !base->GetTableUtilisateur()) {
    bilan.Echec = TexteTraitementSansBase;
    return bilan;
  }
  if (AIdents.empty()) return bilan;
  // Inside a caller's transaction nothing reaches the disk before its commit: the peers are not
  // served in the middle of it.
  const bool servir = !base->GetTableUtilisateur()->EstEnTransaction();
  // The compactions wait for the end of the run, whatever ends it.
  struct TSuspension {
    TNetBaseUtilisateurs* Base;
    explicit TSuspension(TNetBaseUtilisateurs* ABase) : Base(ABase) {
      if (Base) Base->SuspendreCompactions();
    }
    ~TSuspension() {
      if (!Base) return;
      try {
        Base->ReprendreCompactions();
      } catch (...) {
      }
    }
  } suspension(netBase);

  using THorloge = std::chrono::steady_clock;
  TRef<ITransactionBase> lot;
  THorloge::time_point debutLot{};
  int32_t dansLot = 0;       // users handled in the open batch
  int32_t supprimesLot = 0;  // of which deleted
  // Commits the open batch; false (the reason in the report) when the commit fails: its users
  // stay, the batch is rolled back.
  const auto validerLot = [&]() -> bool {
    if (!lot) return true;
    TRef<ITransactionBase> t = std::move(lot);
    lot = nullptr;
    dansLot = 0;
    try {
      t->Valider();
    } catch (...) {
      bilan.Echec = MessageException(std::current_exception());
      try {
        t->Annuler();
      } catch (...) {
      }
      supprimesLot = 0;
      return false;
    }
    bilan.Supprimes += supprimesLot;
    supprimesLot = 0;
    return true;
  };

  int32_t faits = 0;
  for (const uint32_t ident : AIdents) {
    if (!lot) {
      try {
        // The base may have gone while the peers were served.
        TBaseXiUtilisateurs* actuelle = gestion->GetBaseXi();
        if (actuelle != base) throw Exception(TexteTraitementSansBase);
        base->CreerTransaction(false, lot);
      } catch (...) {
        bilan.Echec = MessageException(std::current_exception());
        return bilan;
      }
      debutLot = THorloge::now();
    }
    ++dansLot;
    // Found again at its turn: a peer may have deleted it since it was chosen.
    TXiUtilisateur* table = base->GetTableUtilisateur();
    const uint32_t numero = ident != 0 ? table->NumeroParIdent(ident) : 0;
    if (numero == 0) {
      ++bilan.Disparus;
    } else {
      const TypeResultatTraitement r = SupprimerUtilisateur(numero);
      if (r) {
        ++supprimesLot;
      } else {
        ++bilan.Refuses;
        if (bilan.PremierRefus.isEmpty()) bilan.PremierRefus = r.Message;
      }
    }
    ++faits;
    const bool continuer = !ASuivi.Progression || ASuivi.Progression(faits, bilan.Demandes);
    const bool finLot = dansLot >= ASuivi.MaxUtilisateursLot || THorloge::now() - debutLot >= ASuivi.DureeMaxLot;
    if (!continuer || finLot || faits == bilan.Demandes) {
      if (!validerLot()) return bilan;
      if (!continuer) {
        bilan.Interrompu = faits < bilan.Demandes;
        return bilan;
      }
      if (faits < bilan.Demandes && servir && ASuivi.EntreLots && !ASuivi.EntreLots()) {
        bilan.Interrompu = true;
        return bilan;
      }
    }
  }
  return bilan;
}
