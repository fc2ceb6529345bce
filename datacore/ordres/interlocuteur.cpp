/*
 * Implements the per-peer interlocutor and the manager that finds interlocutors by number. An
 * interlocutor owns its default proxy list and keeps non-owned pointers to other lists keyed by
 * network identifier. The manager keeps a counted reference per number. A duplicate identifier or
 * number raises EListError through LeverDoublon. The free functions reach the manager through the
 * service locator and return a peer's default list.
 */
#include "interlocuteur.h"

#include "dictionnaire_extensions.h"
#include "format.h"

#include <utility>

namespace {
[[noreturn]] void LeverDoublon() { throw EListError(LireChaine(SDuplicateItem)); }
}  // namespace

// --- Interlocutor ---------------------------------------------------------------------------------

TInterlocuteur::TInterlocuteur(int32_t ANumero, TypeComportement ADonnee)
    : TObjetInterfacable(true), FNumero(ANumero), FDonnee(ADonnee) {}

TInterlocuteur::~TInterlocuteur() = default;

void TInterlocuteur::SetListeProxiesParDefaut(std::unique_ptr<TListeProxiesServicesInvocables> AListe) {
  // The former list is held in ancienne and freed when the function returns, so the member already
  // points at the new list when the old one is destroyed.
  auto ancienne = std::exchange(FListeProxiesParDefaut, std::move(AListe));
}

TListeProxiesServicesInvocables* TInterlocuteur::GetListeProxies(const TGUID& AIdentifiantReseau) {
  if (AIdentifiantReseau.EstNul()) return GetListeProxiesParDefaut();
  auto it = FListesProxies.find(AIdentifiantReseau);
  if (it == FListesProxies.end())
    throw Exception(Format(LireChaine(SListeProxiesNonRecensee), AIdentifiantReseau.VersTexte()));
  return it->second;
}

void TInterlocuteur::AjouterListeProxies(TListeProxiesServicesInvocables* AListe) {
  if (!AListe) return;
  // The key comes from the list itself, so two lists reporting the same identifier collide even
  // when they are different objects.
  if (!FListesProxies.emplace(AListe->GetIdentifiantReseau(), AListe).second) LeverDoublon();
}

void TInterlocuteur::RetirerListeProxies(TListeProxiesServicesInvocables* AListe) {
  if (!AListe) return;
  // Removal is by the list's identifier, so it also removes another list that was registered under
  // that identifier.
  FListesProxies.erase(AListe->GetIdentifiantReseau());
}

// --- Manager --------------------------------------------------------------------------------------

void TGestionnaireInterlocuteurs::Enregistrer(const std::vector<int32_t>& ANumeros, IInterlocuteur* AInterlocuteur) {
  // One interlocutor registered under several numbers gets one counted reference per number.
  for (int32_t numero : ANumeros)
    if (!FInterlocuteurs.emplace(numero, TRef<IInterlocuteur>(AInterlocuteur)).second) LeverDoublon();
}

TRef<IInterlocuteur> TGestionnaireInterlocuteurs::GetInterlocuteur(int32_t ANumero) {
  auto it = FInterlocuteurs.find(ANumero);
  return it == FInterlocuteurs.end() ? nullptr : it->second;
}

void TGestionnaireInterlocuteurs::Vider() {
  // The interlocutors are released once the dictionary is empty (their release may run any code).
  auto interlocuteurs = std::move(FInterlocuteurs);
  // A moved-from map is only valid, not surely empty, so clear makes sure the member is empty
  // before the moved references are released at scope end.
  FInterlocuteurs.clear();
}

TRef<IInterface> CreerGestionnaireInterlocuteurs() {
  TRef<IGestionnaireInterlocuteurs> gestionnaire(Creer<TGestionnaireInterlocuteurs>());
  return gestionnaire;
}

TRef<IGestionnaireInterlocuteurs> GetGestionnaireInterlocuteurs() { return GetService<IGestionnaireInterlocuteurs>(); }

TListeProxiesServicesInvocables* GetListeProxiesInterlocuteur(int32_t ANumero) {
  TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  if (!gestionnaire) return nullptr;
  TRef<IInterlocuteur> interlocuteur = gestionnaire->GetInterlocuteur(ANumero);
  // Nil both for an unknown number and for a known interlocutor without a default list.
  return interlocuteur ? interlocuteur->GetListeProxiesParDefaut() : nullptr;
}
