#pragma once
// What the user base needs of the controller application, in its least form and with no screen:
// the data folder where the user-base file lives, and the product start and stop of the user-base
// manager. At start the manager is made over the controller's instantiator with the file name
// "ZevUdaOb2012" and the extension ".profils", registered in the service locator under its two
// interfaces, its base built, the file opened (created when missing) and saved at once; when that
// fails the start stops with "problème fichier profils", written to the journal, and the caller
// ends the program with a failure status. The start also stops so, before anything is read, when
// the data folder or the file belongs to another local user (neither root nor this process's
// user) or may be written by anyone (a folder may, with the sticky bit): that user could have put a
// base of their making there. At stop the manager leaves the locator and is freed,
// which closes the base without writing.
//
// The data folder: $ORB_DOSSIER_DONNEES when set (tests and packages place it there); otherwise
// the program's folder when it can be written to; otherwise the service's state folder
// ($STATE_DIRECTORY); otherwise "/var/lib/orbalis".

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "instanciateur_base.h"

#include <QString>

ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ProblemeFichierProfils, "ApplicationControleur",
                     "ApplicationControleur_RS_ProblemeFichierProfils", "problème fichier profils");
// The data folder or the user-base file is refused at start (the detail of "problème fichier profils").
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_AutreProprietaire_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_AutreProprietaire_SD",
                     "%s appartient à un autre utilisateur (uid %d) : base utilisateurs refusée");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ModifiableParTous_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ModifiableParTous_S",
                     "%s est modifiable par tous : base utilisateurs refusée");

// The name of the user-base file given by the controller, with its extension.
QString NomFichierProfilsControleur();

// The folder of the controller's data files, without a trailing separator.
QString DossierDonneesControleur();

// The product start of the user base: false when the file could not be opened or created (the
// manager is then withdrawn and freed, and the journal holds the reason). Once the base is open,
// its published-base service goes to the default proxy list of the interlocutor through which the
// controller publishes its services (number 8, when it has such a list): a peer asks it the
// network identifier of the list of the user base's services, on which it then fetches their
// proxies (RecupererProxies) and calls them.
bool DemarrerBaseUtilisateurs(IInstanciateurBase* AInstanciateur, TMulticastEventsManager* AGestionnaireEvenements);
// The stop: the published-base service is withdrawn, the manager leaves the service locator and is
// freed (nothing is written). Harmless when no manager is registered.
void ArreterBaseUtilisateurs();
