/*
 * Declares as resource strings the texts of the security parameters screen and of the
 * connected-addresses panel, each screen under its own section name. Two macros fix that section
 * for each screen and take each constant's own identifier as its key, so the code and the
 * catalogue use one name per text. DeclarerChainesSecurite is the declared entry that makes these
 * texts known to the translation catalogue.
 */
#pragma once
// The texts of the two security screens (the security parameters screen and the panel of
// connected addresses) and of their models, as resource strings of the translation layer.

#include "chaines_ressources.h"

// #Nom turns the identifier into the key: ParametresSecurite_RS_Titre is declared under the key
// "ParametresSecurite_RS_Titre" in the parameters screen's section, so renaming a constant also
// renames its key.
#define ORB_RS_PARAMETRES_SECURITE(Nom, Texte) \
  ORB_CHAINE_RESSOURCE(Nom, "EcrParametreSecuriteClientServeur", #Nom, Texte)
// Same pattern for the panel of connected addresses, with that panel's section name in place of
// the parameters screen's.
#define ORB_RS_PANNEAU_SECURITE(Nom, Texte) \
  ORB_CHAINE_RESSOURCE(Nom, "EcrPanneauControleSecuriteClientServeur", #Nom, Texte)

// The security parameters screen.
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Titre, "Paramètres de sécurité");
// Heading of the level choice; the four names that follow run from the disabled level up to the
// high one.
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_NiveauSecurite, "Contrôle des adresses IP non privilégiées");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Desactive, "Désactivé");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Faible, "Faible");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Moyen, "Moyen");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Eleve, "Élevé");
// Names of the two address groups the screen handles: privileged addresses and controlled
// addresses.
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Privilegiees, "Adresses privilégiées");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Controlees, "Adresses contrôlées");
// The two ways to manage controlled addresses: by forbidding the listed ones, or by allowing only
// the listed ones.
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ParInterdiction, "Gérer les adresses par interdiction");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ParAutorisation, "Gérer les adresses par autorisation");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Filtrage, "Filtrage des applications");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ConnecterServeur, "Connecter Ob Serveur uniquement depuis :");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Interdire, "Interdire ces adresses pour");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ObNet, "Ob.net");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ObClient, "ObClient");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ObServiceWeb, "ObServiceWeb");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ConnecterNet, "Connecter Ob.net uniquement depuis :");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_ConnecterServiceWeb, "Connecter ObServiceWeb uniquement :");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_De, "De");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_A, "A");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_NouvelleAdresse, "Nouvelle adresse");
// The levels' descriptions.
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_NiveauFaible, "Niveau faible");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_NiveauMoyen, "Niveau moyen");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_NiveauEleve, "Niveau élevé");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_SansProtection, "Aucune protection des identifiants et mots de passe");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_SansJournal, "Aucune journalisation de la saturation du serveur");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_SansLimitation,
                           "Aucune protection contre les tentatives de saturation du serveur (dénis de service)");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Protection, "Protection des identifiants et mots de passe des utilisateurs");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Blocage5, "1 minute de blocage après 5 essais");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Blocage3, "1 minute de blocage après 3 essais");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_BlocageEleve, "(5 minutes de blocage après 3 essais)");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Journal30,
                           "Journalisation de la saturation du serveur et des dernières connexions toutes les 30 minutes");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Journal10,
                           "Journalisation de la saturation du serveur et des dernières connexions toutes les 10 minutes");
ORB_RS_PARAMETRES_SECURITE(ParametresSecurite_RS_Limitation, "Limitation du nombre de tentatives de connexion UDP par seconde");

// The panel of connected addresses.
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_AdressesConnectees, "Adresses IP connectées");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Rafraichir, "Rafraîchir");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Saturations, "Dernières saturations du serveur sur le réseau local (1heure)");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Heure, "Heure");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_IP, "IP");
// Help text of the IP column; the Etat and NbSusp help texts serve the state and suspension-count
// columns the same way.
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_AideIP, "Adresse IP");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Etat, "État");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_AideEtat,
                        "S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès au serveur");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_NbSusp, "Nb. sus.");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_AideNbSusp, "Nombre de suspensions");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Date, "Date");
// One reminder per level, in the order of the parameters screen's level names; the thresholds are
// part of the wording.
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_RappelDesactive, "Rappel du niveau de sécurité : Désactivé");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_RappelFaible,
                        "Rappel du niveau de sécurité : Faible (seuil de 200 connexions/seconde)");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_RappelMoyen,
                        "Rappel du niveau de sécurité : Moyen (seuil de 100 connexions/seconde)");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_RappelEleve,
                        "Rappel du niveau de sécurité : Elevé (seuil de 50 connexions/seconde)");
// Headings for recent connections over windows of 60, 30 and 10 minutes.
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Connexions60, "Dernières connexions (60 dernières minutes)");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Connexions30, "Dernières connexions (30 dernières minutes)");
ORB_RS_PANNEAU_SECURITE(PanneauSecurite_RS_Connexions10, "Dernières connexions (10 dernières minutes)");

// Declares the texts above to the translation catalogue.
void DeclarerChainesSecurite();
