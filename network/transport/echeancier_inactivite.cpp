#include "echeancier_inactivite.h"

#include <algorithm>

TEcheancierInactivite::TEcheancierInactivite(TypeGestionnaire AGestionnaire, const THorloge* AHorloge)
    : FGestionnaire(std::move(AGestionnaire)), FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
    FArme = -1;
    TraiterEcheances();
  });
}

void TEcheancierInactivite::Placer(int32_t AIdent, int64_t AMoment) {
  TypeEcheance& e = FEcheances[AIdent];
  e.Place = AMoment;
  e.Echeance = AMoment;
  FOrdre.emplace(AMoment, AIdent);
}

void TEcheancierInactivite::Ajouter(int32_t AIdent, int AIntervalle) {
  Retirer(AIdent);
  const int intervalle = std::max(AIntervalle, 1);
  Placer(AIdent, FHorloge->MillisecondesMonotones() + intervalle);
  FEcheances[AIdent].Intervalle = intervalle;
  Armer();
}

void TEcheancierInactivite::Relancer(int32_t AIdent) {
  const auto it = FEcheances.find(AIdent);
  if (it == FEcheances.end()) return;
  // Only later: the sorted entry stays where it is until the timer reaches it.
  it->second.Echeance = std::max(it->second.Echeance, FHorloge->MillisecondesMonotones() + it->second.Intervalle);
}

bool TEcheancierInactivite::RelancerDepuis(int32_t AIdent, int64_t AMoment) {
  const auto it = FEcheances.find(AIdent);
  if (it == FEcheances.end()) return false;
  const int64_t echeance = AMoment + it->second.Intervalle;
  if (echeance <= FHorloge->MillisecondesMonotones()) return false;
  FOrdre.erase({it->second.Place, AIdent});
  it->second.Place = echeance;
  it->second.Echeance = echeance;
  FOrdre.emplace(echeance, AIdent);
  Armer();
  return true;
}

void TEcheancierInactivite::Retirer(int32_t AIdent) {
  const auto it = FEcheances.find(AIdent);
  if (it == FEcheances.end()) return;
  FOrdre.erase({it->second.Place, AIdent});
  FEcheances.erase(it);
  // The timer stays armed: it finds nothing due and arms again for what is left.
  if (FOrdre.empty() && !FEnTraitement) {
    FTimer.stop();
    FArme = -1;
  }
}

void TEcheancierInactivite::Vider() {
  FOrdre.clear();
  FEcheances.clear();
  FTimer.stop();
  FArme = -1;
}

void TEcheancierInactivite::TraiterEcheances() {
  // A handler that makes an event loop turn must not run this again under itself.
  if (FEnTraitement) return;
  FEnTraitement = true;
  struct TFinTraitement {
    TEcheancierInactivite* E;
    ~TFinTraitement() {
      E->FEnTraitement = false;
      E->FArme = -1;
      E->Armer();
    }
  } fin{this};
  const int64_t maintenant = FHorloge->MillisecondesMonotones();
  while (!FOrdre.empty()) {
    auto premier = FOrdre.begin();
    if (premier->first > maintenant) break;
    const int32_t ident = premier->second;
    TypeEcheance& e = FEcheances[ident];
    // Each entry goes back further than now before any handler runs, so the loop ends.
    auto noeud = FOrdre.extract(premier);
    const bool echue = e.Echeance <= maintenant;
    if (echue) e.Echeance = maintenant + e.Intervalle;
    e.Place = e.Echeance;
    noeud.value().first = e.Place;
    FOrdre.insert(std::move(noeud));
    // The handler may remove this connection or others, and add some: the loop starts again from
    // the earliest entry each time.
    if (echue && FGestionnaire) FGestionnaire(ident);
  }
}

void TEcheancierInactivite::Armer() {
  if (FEnTraitement) return;
  if (FOrdre.empty()) {
    FTimer.stop();
    FArme = -1;
    return;
  }
  const int64_t premier = FOrdre.begin()->first;
  if (FArme != -1 && FArme <= premier && FTimer.isActive()) return;
  const int64_t delai = std::max<int64_t>(premier - FHorloge->MillisecondesMonotones(), 0);
  FTimer.start(int(std::min<int64_t>(delai, INT32_MAX)));
  FArme = premier;
}
