#include "suppression_utilisateurs.h"

#include "exceptions.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "transaction_base.h"

#include <exception>
#include <optional>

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

  // The batches follow the base's rule for long operations: another caller's transaction never
  // joins one (it is committed first), and the deletions of a batch are counted once it is on disk.
  std::optional<TLotTransactions> lots;
  try {
    lots.emplace(base, ASuivi.MaxUtilisateursLot, ASuivi.DureeMaxLot);
  } catch (...) {
    bilan.Echec = MessageException(std::current_exception());
    return bilan;
  }
  TLotTransactions& lot = *lots;
  int32_t supprimesLot = 0;  // deleted in the open batch
  lot.ApresValidation = [&] {
    bilan.Supprimes += supprimesLot;
    supprimesLot = 0;
  };
  // A failure (a commit, a base that went): the open batch is rolled back, its users stay.
  const auto echec = [&] {
    bilan.Echec = MessageException(std::current_exception());
    supprimesLot = 0;
    try {
      lot.Annuler();
    } catch (...) {
    }
  };

  int32_t faits = 0;
  for (const uint32_t ident : AIdents) {
    try {
      // The base may have gone while the peers were served.
      if (!lot.Ouvert() && gestion->GetBaseXi() != base) throw Exception(TexteTraitementSansBase);
      lot.Element([&] {
        // Found again at its turn: a peer may have deleted it since it was chosen.
        TXiUtilisateur* table = base->GetTableUtilisateur();
        const uint32_t numero = ident != 0 ? table->NumeroParIdent(ident) : 0;
        if (numero == 0) {
          ++bilan.Disparus;
          return;
        }
        const TypeResultatTraitement r = SupprimerUtilisateur(numero);
        if (r) {
          ++supprimesLot;
        } else {
          ++bilan.Refuses;
          if (bilan.PremierRefus.isEmpty()) bilan.PremierRefus = r.Message;
        }
      });
      ++faits;
      const bool continuer = !ASuivi.Progression || ASuivi.Progression(faits, bilan.Demandes);
      if (!continuer || faits == bilan.Demandes) {
        lot.Valider();
        bilan.Interrompu = !continuer && faits < bilan.Demandes;
        return bilan;
      }
      lot.ValiderSiEchu();
    } catch (...) {
      echec();
      return bilan;
    }
    // Between two batches, and only there, the peers may be served.
    if (!lot.Ouvert() && servir && ASuivi.EntreLots && !ASuivi.EntreLots()) {
      bilan.Interrompu = true;
      return bilan;
    }
  }
  return bilan;
}
