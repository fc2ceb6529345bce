#pragma once
// The controller's own texts, and the registration of everything the controller program declares:
// the libraries' modules in their order, then these texts. The program and the tool that writes
// its French language module register through the same function, so that the module holds every
// text the program reads.

#include "chaines_ressources.h"

ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ServiceDescription, "ApplicationControleur",
                     "ApplicationControleur_RS_ServiceDescription",
                     "Contrôleur ORBALIS. Gestion de plannings annuels pour l'enseignement supérieur et la formation.");
// The installation of the service and the data folder it runs on.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseDuService_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseDuService_SSS",
                     "Le service utilise la base utilisateurs du dossier %s, celle de root. Cette fenêtre, lancée par "
                     "l'utilisateur %s, travaille sur celle du dossier %s, que le service n'utilise pas : pour "
                     "administrer la base du service, lancez le contrôleur en tant que root.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseOuverteAilleurs_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseOuverteAilleurs_SS",
                     "La base utilisateurs de ce contrôleur est ouverte dans %s, et le service utilisera le dossier %s "
                     ": quittez le contrôleur, puis créez le service (ses données y seront déplacées).");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ServiceNonInstalleDonnees_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ServiceNonInstalleDonnees_S",
                     "Service non installé : il aurait démarré sur une base vide. %s");
ORB_CHAINE_RESSOURCE(ApplicationOb_RS_NomCommercialControleur, "ApplicationOb", "ApplicationOb_RS_NomCommercialControleur",
                     "Contrôleur ORBALIS");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Lancement, "ApplicationControleur", "ApplicationControleur_RS_Lancement",
                     "Lancement de l'application");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Arret, "ApplicationControleur", "ApplicationControleur_RS_Arret",
                     "Arrêt de l'application");
// The short forms of the two lines above: the journal's information, the long text its detail.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_LancementCourt, "ApplicationControleur",
                     "ApplicationControleur_RS_LancementCourt", "Lancement application");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ArretCourt, "ApplicationControleur", "ApplicationControleur_RS_ArretCourt",
                     "Arrêt application");
// Another controller answered on the same port: every transport was stopped.
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_AutreControleur_SS, "ServeurLicences", "FormServeurLicences_RS_AutreControleur_SS",
                     "Impossible d'activer ce contrôleur : détection d'un autre Contrôleur ORBALIS à l'adresse %s avec "
                     "le même port d'écoute (%s) !");
// Why the program stops when the system asked it (before the stop's own line).
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ArretSignal_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ArretSignal_S", "Arrêt demandé par le signal %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_AffichagePerdu_S, "ApplicationControleur",
                     "ApplicationControleur_RS_AffichagePerdu_S",
                     "Connexion à l'affichage %s perdue : arrêt du contrôleur, la base utilisateurs fermée");
// Who holds the controller's single place on this machine (and so its user base), and how to hand
// over, after the refusal of a second copy.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseTenueParService_DSS, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseTenueParService_DSS",
                     "La base utilisateurs est tenue par le service du contrôleur (processus %d). Pour l'administrer "
                     "dans une fenêtre : arrêtez le service (systemctl stop %s), lancez le contrôleur en tant que "
                     "root, puis, une fois la fenêtre quittée (Fichier > Quitter), redémarrez le service "
                     "(systemctl start %s).");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseTenueParFenetre_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseTenueParFenetre_SD",
                     "La base utilisateurs est tenue par la fenêtre du contrôleur de l'utilisateur %s (processus %d) : "
                     "pour passer la main, quittez cette fenêtre (Fichier > Quitter).");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseTenueParAutre_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseTenueParAutre_SD",
                     "La base utilisateurs est tenue par un autre contrôleur, de l'utilisateur %s (processus %d) : "
                     "pour passer la main, arrêtez-le.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ServiceAttendFenetre, "ApplicationControleur",
                     "ApplicationControleur_RS_ServiceAttendFenetre",
                     "Le service démarrera dès que ce contrôleur sera arrêté.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ServiceReprend, "ApplicationControleur",
                     "ApplicationControleur_RS_ServiceReprend",
                     "L'autre contrôleur est arrêté : le service démarre sur la base utilisateurs.");
// The settings file is not read when another local user could have made or changed it: why, and
// what the administrator does about it.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresRefuses_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresRefuses_SSS",
                     "Le fichier de paramètres %s n'est ni lu ni modifié : %s. Les réglages de sécurité, le délai de "
                     "verrouillage de la fenêtre et les profils de messagerie sont ceux par défaut, et leurs "
                     "modifications ne peuvent pas être enregistrées. Pour le reprendre, le contrôleur arrêté : %s.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresAutreProprietaire_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresAutreProprietaire_S",
                     "il appartient à l'utilisateur %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresModifiableParAutres_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresModifiableParAutres_S",
                     "d'autres utilisateurs que son propriétaire peuvent le modifier (droits %s)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresPasUnFichier, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresPasUnFichier",
                     "ce n'est pas un fichier ordinaire (lien symbolique, tube nommé ou dossier)");
// The same, when another user could replace the file from above: the level at fault, the path
// walked (as given or as its links resolve), and the owner or the folder's rights.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresCheminLien_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresCheminLien_SSS",
                     "%s, sur le chemin %s, est un lien symbolique de l'utilisateur %s, qui peut le faire pointer "
                     "ailleurs");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresCheminAutreProprietaire_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresCheminAutreProprietaire_SSS",
                     "%s, sur le chemin %s, appartient à l'utilisateur %s, qui peut le remplacer");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresDossierModifiable_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresDossierModifiable_SSS",
                     "%s est dans le dossier %s, où d'autres utilisateurs peuvent écrire (droits %s) et donc le "
                     "remplacer");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeDossier_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeDossier_SS",
                     "chmod go-w %s, ou chmod +t %s pour que chacun n'y renomme que ce qui est à lui, ou choisissez "
                     "un dossier de données hors de portée des autres utilisateurs avec ORB_DOSSIER_DONNEES");
// The settings file in the data folder itself, which others may write into: the sticky bit does not
// mend that folder (the user base refuses a data folder anyone else may write to, with it or not).
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeDossierDonnees_S, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeDossierDonnees_S", "chmod go-w %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeLienChemin_S, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeLienChemin_S",
                     "mettez à la place de %s le dossier lui-même ou un lien de root, ou choisissez un dossier de "
                     "données hors de portée des autres utilisateurs avec ORB_DOSSIER_DONNEES");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeAutreDossier, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeAutreDossier",
                     "choisissez un dossier de données hors de portée des autres utilisateurs avec ORB_DOSSIER_DONNEES");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeChown_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeChown_SS",
                     "vérifiez son contenu, puis chown %s %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeChmod_S, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeChmod_S", "chmod go-w %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_RemedeRemplacer_S, "ApplicationControleur",
                     "ApplicationControleur_RS_RemedeRemplacer_S",
                     "mettez à la place de %s le fichier lui-même, ou retirez-le pour repartir des réglages par "
                     "défaut");
// A settings file that could not be read was set aside: what it held is back to its defaults (the
// last argument, one of the texts below or empty, says what else than the security settings).
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParametresMisDeCote_SSSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParametresMisDeCote_SSSS",
                     "Le fichier de paramètres %s est illisible (%s) : il a été mis de côté sous le nom %s, qui "
                     "garde ce qu'il contenait. Les réglages de sécurité sont revenus à leurs valeurs par défaut%s.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ConnexionNonEnregistree_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ConnexionNonEnregistree_S",
                     "Les paramètres de connexion n'ont pas pu être enregistrés (%s) : le contrôleur les garde "
                     "jusqu'à son arrêt, mais le prochain démarrage reprendra les précédents.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_PerteDelai_D, "ApplicationControleur",
                     "ApplicationControleur_RS_PerteDelai_D",
                     ", comme le délai de verrouillage de la fenêtre (%d s)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_PerteProfil, "ApplicationControleur",
                     "ApplicationControleur_RS_PerteProfil",
                     " ; le profil de messagerie qu'il contenait est perdu, avec son mot de passe SMTP");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_PerteProfils_D, "ApplicationControleur",
                     "ApplicationControleur_RS_PerteProfils_D",
                     " ; les %d profils de messagerie qu'il contenait sont perdus, avec leurs mots de passe SMTP");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_PerteProfilsInconnus, "ApplicationControleur",
                     "ApplicationControleur_RS_PerteProfilsInconnus",
                     " ; les profils de messagerie qu'il pouvait contenir sont perdus, avec leurs mots de passe SMTP");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_Demarree, "ApplicationControleur", "ApplicationControleur_RS_Demarree",
                     "Application démarrée");


// Registers the foundation, the data core, the application library, the user base, the network
// library and the controller's texts, in this order.
void EnregistrerModulesControleur();
