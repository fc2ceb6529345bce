/*
 * Builds the event paths of a base's two publishers and sends notifications and subscriptions
 * along them. Parameter paths and table paths are each built by one static function, which both
 * the notifying and the subscribing methods use. Table notifications go through two filters:
 * BlocageApi comes first, then the per-table subscription counts in FAbonnements.
 * GestionAbonnementTable changes those counts only when the underlying publisher accepted the
 * call, and ViderAbonnesBase clears subscribers and counts together.
 */
#include "publisher_base.h"

#include "base_xi.h"
#include "parametres_base.h"
#include "table_xi.h"

namespace {

// The parameter objects name their class as data (NomClasse, or their class descriptor).
template <class P>
QString NomClasseDe(const P& AParametres) {
  // The branch is chosen at compile time. TParametresBase declares a virtual NomClasse, so the
  // first branch applies, and each subclass's override is reached through virtual dispatch.
  if constexpr (requires { AParametres.NomClasse(); })
    return AParametres.NomClasse();
  else if constexpr (requires { AParametres.ClassType()->NomClasse(); })
    return AParametres.ClassType()->NomClasse();
  else
    return QStringLiteral("TParametresBase");
}

}  // namespace

QString NomClasseParametresBase(const TParametresBase* AParametres) {
  // A null object still yields a path, with "NIL" in place of the class name.
  return AParametres ? NomClasseDe(*AParametres) : QStringLiteral("NIL");
}

QStringList TPublisherParametresBase::EvenementParametreBase(const TParametresBase* AParametres,
                                                             TypeOperation AOperation, const QString& ANomParametre) {
  QStringList chemin{cRacineParamBase, NomClasseParametresBase(AParametres)};
  // With cNotifGenerique the path stops at two elements and the parameter name is ignored;
  // otherwise it is, for example, root, class, operation text, "Nom".
  if (AOperation != cNotifGenerique) {
    chemin << TexteOperation(AOperation);
    if (!ANomParametre.isEmpty()) chemin << ANomParametre;
  }
  return chemin;
}

void TPublisherParametresBase::NotifierParametreBase(const TParametresBase* AParametres, TypeOperation AOperation,
                                                     void* AData, const QString& ANomParametre) {
  Notifier(EvenementParametreBase(AParametres, AOperation, ANomParametre), AData);
}

bool TPublisherParametresBase::GestionAbonnementParametreBase(bool AAbonner, const TParametresBase* AParametres,
                                                              TypeOperation AOperation, const QString& ANomParametre,
                                                              const TypeCallbackNotification& ACallback) {
  return AbonnerOuDesabonner(AAbonner, EvenementParametreBase(AParametres, AOperation, ANomParametre), ACallback);
}

// ---------------------------------------------------------------------------------------------

bool TPublisherBaseXi::GetBlocageApi() const { return FBase && FBase->EstEnTransaction(); }

// Examples: cNotifGenerique with number 0 gives two elements; cNotifGenerique with number 12 gives
// root, class, the operation's text, "12", because a number always brings the operation text
// before it.
QStringList TPublisherBaseXi::EvenementTable(const TXi* ATable, TypeOperation AOperation, uint32_t ANumero) {
  QStringList chemin{cRacineXics, ATable ? ATable->NomClasse() : QStringLiteral("NIL")};
  if (AOperation != cNotifGenerique || ANumero != 0) chemin << TexteOperation(AOperation);
  if (ANumero != 0) chemin << QString::number(ANumero);
  return chemin;
}

void TPublisherBaseXi::NotifierTable(const TXi* ATable, TypeOperation AOperation, void* AData, uint32_t ANumero) {
  if (BlocageApi()) return;
  // The count kept for nullptr stands for subscribers to every table, so either count being
  // positive lets the notification through.
  if (NombreAbonnements(ATable) <= 0 && NombreAbonnements(nullptr) <= 0) return;
  Notifier(EvenementTable(ATable, AOperation, ANumero), AData);
}

bool TPublisherBaseXi::GestionAbonnementTable(bool AAbonner, const TXi* ATable, const TypeCallbackNotification& ACallback) {
  QStringList chemin{cRacineXics};
  if (ATable) chemin << ATable->NomClasse();
  // Counting only after acceptance keeps FAbonnements in step with what the publisher really
  // holds.
  if (!AbonnerOuDesabonner(AAbonner, chemin, ACallback)) return false;
  int32_t& compte = FAbonnements[ATable];
  compte += AAbonner ? 1 : -1;
  // operator[] may have just created the entry at 0; erasing at zero or below keeps only positive
  // counts, and NombreAbonnements reads a missing entry as 0.
  if (compte <= 0) FAbonnements.erase(ATable);
  return true;
}

int32_t TPublisherBaseXi::NombreAbonnements(const TXi* ATable) const {
  const auto it = FAbonnements.find(ATable);
  return it == FAbonnements.end() ? 0 : it->second;
}

void TPublisherBaseXi::ViderAbonnesBase() {
  ViderAbonnes();
  FAbonnements.clear();
}
