#pragma once
// An inactivity controller for tests: it counts the locks instead of locking a window.

#include "controleur_activite_utilisateur.h"

class TControleurEssai : public TControleurActiviteUtilisateur {
 public:
  using TControleurActiviteUtilisateur::TControleurActiviteUtilisateur;
  int Verrouillages = 0;
  void Verrouiller() override { ++Verrouillages; }

 protected:
  ~TControleurEssai() override = default;
};
