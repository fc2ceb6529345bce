#include "module_graphique.h"

#include "controleur_activite_utilisateur.h"
#include "surveillance_saisies.h"

#include <memory>

void EnregistrerModuleGraphique() {
  // The inactivity controller watches the input events of the whole application.
  DefinirFabriqueSurveillanceSaisies([]() -> std::unique_ptr<TSurveillanceSaisies> {
    return std::make_unique<TFiltreSaisies>();
  });
}
