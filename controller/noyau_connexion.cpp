#include "noyau_connexion.h"

#include "parametres_connexion.h"
#include "registre.h"
#include "serveur_controleur.h"

bool ChargerConnexionControleur(IOperationsServeur& AServeur, bool ADefaut) {
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleComposantFenetreControleur);
  bool verrouillage = ADefaut;
  ChargerParametresConnexion(AServeur, verrouillage, registre);
  return verrouillage;
}

void EnregistrerConnexionControleur(IOperationsServeur* AServeur, bool AVerrouillageAuto) {
  if (!AServeur) return;
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleComposantFenetreControleur);
  EnregistrerParametresConnexion(*AServeur, AVerrouillageAuto, registre);
}
