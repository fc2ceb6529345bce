/*
 * Reads and writes the controller's connection settings through a registry object rooted at the
 * main window's component key, and hands the work to the shared connection-settings routines.
 */
#include "noyau_connexion.h"

#include "chaines_controleur.h"
#include "format.h"
#include "journal_evenements.h"
#include "parametres_connexion.h"
#include "registre.h"
#include "serveur_controleur.h"

bool ChargerConnexionControleur(IOperationsServeur& AServeur, bool ADefaut) {
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleComposantFenetreControleur);
  // Keeps ADefaut unless the loader changes it through the reference.
  bool verrouillage = ADefaut;
  ChargerParametresConnexion(AServeur, verrouillage, registre);
  return verrouillage;
}

void EnregistrerConnexionControleur(IOperationsServeur* AServeur, bool AVerrouillageAuto) {
  if (!AServeur) return;
  VCLRegis::TRegistre registre;
  registre.SetRacine(CleComposantFenetreControleur);
  // A true result means the settings were written; otherwise the registry's error message goes
  // into the warning.
  if (EnregistrerParametresConnexion(*AServeur, AVerrouillageAuto, registre)) return;
  // The server keeps running on them, but the next start would take the former ones: said.
  const QString texte = Format(LireChaine(ApplicationControleur_RS_ConnexionNonEnregistree_S), registre.ErrorMessage());
  qWarning("%s", qUtf8Printable(texte));
  JournaliserDesQuePossible(QStringLiteral("Application"), LireChaine(PrioriteErreur), texte);
}
