#pragma once
// The toolkit's objects behind the application object, for the program with a window: the hint
// manager that draws the hints the application configures, the dialog-text service, the skinned
// wait windows and long-operation handler, and the per-user registry of window placements. The
// program without a window installs none of them and keeps the application's stand-ins.

#include "application_ob.h"

#include <memory>

class TVmHintManager;

// The application's hint settings applied to the toolkit's manager: the default class becomes
// the manager's default hint window, the class associated with the grids becomes the hint window
// of the toolkit's grids; the show-hint handler is installed with the manager itself.
class TGestionnaireBullesFenetre : public THintManager {
 public:
  TGestionnaireBullesFenetre();
  ~TGestionnaireBullesFenetre() override;
  void SetClasseBulleParDefaut(TypeClasseBulle AClasse) override;
  void AssocierClasseBulle(TypeClasseControle AControle, TypeClasseBulle ABulle) override;
  void InstallerSurAffichageBulle() override;
  // Nil until the handler is installed.
  TVmHintManager* Gestionnaire() const { return FGestionnaire.get(); }

 private:
  void AppliquerReglages();
  std::unique_ptr<TVmHintManager> FGestionnaire;
};

// Installs the toolkit's makers on the application object (before its initialisation), and
// withdraws them.
void InstallerOutilsInterfaceFenetre();
void RetirerOutilsInterfaceFenetre();
