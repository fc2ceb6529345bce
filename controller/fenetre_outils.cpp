/*
 * Connects the application's hint settings to the toolkit's hint manager, and installs the
 * toolkit's makers on the application object. Each setter of TGestionnaireBullesFenetre passes the
 * setting on to THintManager, then reapplies the settings to the manager. The manager exists only
 * once the show-hint handler is installed, so settings made before that take effect then.
 */
#include "fenetre_outils.h"

#include "attente_fiche.h"
#include "attente_patience.h"
#include "hint.h"
#include "module_ui.h"
#include "services_interface_utilisateur.h"
#include "texte_editeurs.h"

namespace {
// The platform class, and any value the switch does not list, fall back to the plain hint window.
TClasseHint ClasseHintFenetre(TypeClasseBulle AClasse) {
  switch (AClasse) {
    case TypeClasseBulle::Bulle:
      return ClasseHint<TVmHintBulle>();
    case TypeClasseBulle::ArrondieBlanche:
      return ClasseHint<TVmHintArrondiBlanc>();
    case TypeClasseBulle::Plateforme:
      break;
  }
  return ClasseHint<TVmHint>();
}
}  // namespace

TGestionnaireBullesFenetre::TGestionnaireBullesFenetre() = default;
TGestionnaireBullesFenetre::~TGestionnaireBullesFenetre() = default;

void TGestionnaireBullesFenetre::SetClasseBulleParDefaut(TypeClasseBulle AClasse) {
  THintManager::SetClasseBulleParDefaut(AClasse);
  AppliquerReglages();
}

void TGestionnaireBullesFenetre::AssocierClasseBulle(TypeClasseControle AControle, TypeClasseBulle ABulle) {
  THintManager::AssocierClasseBulle(AControle, ABulle);
  AppliquerReglages();
}

void TGestionnaireBullesFenetre::InstallerSurAffichageBulle() {
  THintManager::InstallerSurAffichageBulle();
  // Made only once; a second install reuses it.
  if (!FGestionnaire) FGestionnaire = std::make_unique<TVmHintManager>();
  AppliquerReglages();
}

void TGestionnaireBullesFenetre::AppliquerReglages() {
  if (!FGestionnaire) return;
  // Only the default class and the grids' class reach the manager.
  FGestionnaire->DefautTypeHint = ClasseHintFenetre(ClasseParDefaut());
  AssocierHintGrilles(*FGestionnaire, ClasseHintFenetre(ClasseBulle(TypeClasseControle::GrilleChaines)));
}

void InstallerOutilsInterfaceFenetre() {
  TOutilsInterfaceOb outils;
  outils.CreerMonsieurFiche = [] { return TRef<IMonsieurFiche>(Creer<TMonsieurFiche>()); };
  outils.CreerGestionnaireBulles = []() -> std::unique_ptr<THintManager> {
    return std::make_unique<TGestionnaireBullesFenetre>();
  };
  outils.ExecutionAvecAttente = ExecuterAvecAttenteSkinnee;
  DefinirOutilsInterfaceOb(std::move(outils));
  InstallerFichePatienceSkinnee();
}

void RetirerOutilsInterfaceFenetre() {
  // Empty values withdraw each maker that InstallerOutilsInterfaceFenetre set.
  DefinirOutilsInterfaceOb({});
  DefinirFabriqueFichePatience({});
  DefinirExecuterAvecAttente({});
}
