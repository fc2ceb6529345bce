#pragma once
// What the user base needs of the controller application, in its least form and with no screen:
// the data folder where the user-base file lives, and the product start and stop of the user-base
// manager. At start the manager is made over the controller's instantiator with the file name
// "ZevUdaOb2012" and the extension ".profils", registered in the service locator under its two
// interfaces, its base built, the file opened (created when missing) and saved at once; when that
// fails the start stops with "problème fichier profils", written to the journal, and the caller
// ends the program with a failure status. The start also stops so, before anything is read, when
// the data folder or the file belongs to another local user (neither root nor this process's
// user) or may be written by anyone but its owner (its group included, a folder with the sticky
// bit too): another user could have put a base of their making there, renamed the base away or
// planted files named as its copies; and when another local user could put a folder of their own
// in the data folder's place: a level of its path (as given or resolved) that is theirs, a link
// included, or that lies in a folder others may write into without the sticky bit. At stop the
// manager leaves the locator and is freed, which closes the base without writing.
//
// The data folder follows the system's conventions: $ORB_DOSSIER_DONNEES when set (tests and
// packages place it there); otherwise, as a service, the state folder systemd makes for the unit
// ($STATE_DIRECTORY, its first folder; the unit the program writes asks for one); for root, service
// or window alike, the machine's folder "orbalis" in the machine's data folder ("/var/lib/orbalis",
// the service's state folder): one controller has one base on its machine, and the window of root
// administers the base the service serves; as a desktop program of another user (or a service of
// another user without a state folder), the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share) followed by "Velmora/ORBALIS/Controleur". It is never the program's folder, which
// a rebuild or an update may empty, but for one case: earlier versions kept their data there, and
// when moving them failed the program goes on using them there (see
// PreparerDossierDonneesControleur).

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "instanciateur_base.h"

#include <QString>
#include <QStringList>

#include <cstdint>

ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ProblemeFichierProfils, "ApplicationControleur",
                     "ApplicationControleur_RS_ProblemeFichierProfils", "problème fichier profils");
// The data folder or the user-base file is refused at start (the detail of "problème fichier profils").
// The folder or file, its owner's name (its number when it has none), then the command that gives it
// to the program's user (and takes away what others may write there), to be typed as it stands.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_AutreProprietaire_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_AutreProprietaire_SSS",
                     "%s appartient à l'utilisateur %s : base utilisateurs refusée (s'il est bien celui du "
                     "contrôleur, vérifiez son contenu, puis, en root : %s)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_LienSymbolique_S, "ApplicationControleur",
                     "ApplicationControleur_RS_LienSymbolique_S",
                     "%s est un lien symbolique : base utilisateurs refusée (le contrôleur ne lit ni ne remplace une "
                     "base à travers un lien ; mettez-y le fichier lui-même)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierAuLieuDeBase_S, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierAuLieuDeBase_S",
                     "%s est un dossier et non le fichier de la base utilisateurs : base utilisateurs refusée "
                     "(déplacez ce dossier ; le fichier de la base, ou une de ses copies, prend ce nom)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ModifiableParTous_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ModifiableParTous_S",
                     "%s est modifiable par tous : base utilisateurs refusée");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ModifiableParGroupe_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ModifiableParGroupe_S",
                     "%s est modifiable par les autres membres de son groupe : base utilisateurs refusée");
// A level of the data folder's path that another local user could steer: a link of theirs, a folder
// of theirs above the data folder, or a folder above it that others may write into without the
// sticky bit.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_LienAutreProprietaire_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_LienAutreProprietaire_SSS",
                     "%s, sur le chemin du dossier de données %s, est un lien symbolique de l'utilisateur %s, qui "
                     "peut le faire pointer où il veut : base utilisateurs refusée (mettez à sa place le "
                     "dossier lui-même ou un lien de root, ou choisissez un dossier de données hors de portée des "
                     "autres utilisateurs avec ORB_DOSSIER_DONNEES)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_NiveauAutreProprietaire_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_NiveauAutreProprietaire_SSS",
                     "%s, sur le chemin du dossier de données %s, appartient à l'utilisateur %s, qui peut le "
                     "remplacer : base utilisateurs refusée (choisissez un dossier de données hors de portée "
                     "des autres utilisateurs avec ORB_DOSSIER_DONNEES)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ParentModifiable_SSSSS, "ApplicationControleur",
                     "ApplicationControleur_RS_ParentModifiable_SSSSS",
                     "%s est dans le dossier %s, où d'autres utilisateurs peuvent écrire (droits %s) et donc le "
                     "remplacer : base utilisateurs refusée (chmod go-w %s, ou chmod +t %s pour que chacun n'y "
                     "renomme que ce qui est à lui, ou choisissez un dossier de données hors de portée des autres "
                     "utilisateurs avec ORB_DOSSIER_DONNEES)");
// Why the base could not be opened or written there, when the folder is the cause (said with
// "problème fichier profils", on standard error or in the window's box, and in the journal).
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ModeDossier_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_ModeDossier_SS",
                     "droits %s : retirez-en l'écriture aux autres utilisateurs, chmod go-w %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierLectureSeule_S, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierLectureSeule_S",
                     "le dossier de données %s est sur un système de fichiers monté en lecture seule : la base "
                     "utilisateurs ne peut pas y être écrite");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierSansDroits_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierSansDroits_SSS",
                     "le dossier de données %s n'est pas modifiable par l'utilisateur %s (droits %s) : la base "
                     "utilisateurs ne peut pas y être écrite");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_FichierSansDroits_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_FichierSansDroits_SSS",
                     "la base utilisateurs %s n'est pas modifiable par l'utilisateur %s (droits %s)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierPlein_SSD, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierPlein_SSD",
                     "plus assez de place dans le dossier de données %s : %s, il en faut au moins %d "
                     "pour écrire la base utilisateurs");
// Its count of free bytes, in the form the number asks.
ORB_CHAINE_NOMBRE(ApplicationControleur_RS_OctetsLibres_D, "ApplicationControleur",
                  "ApplicationControleur_RS_OctetsLibres_D", "%d octet libre", "%d octets libres");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierSansEntree_S, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierSansEntree_S",
                     "plus aucune entrée de fichier libre sur le système de fichiers du dossier de données %s");
// The data folder missing, and the program's user may not make it: the folder, the deepest level
// there, why (the system's words), its owner and rights, then the command that makes the folder
// the program's user's.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierNonCree_SSSSSS, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierNonCree_SSSSSS",
                     "le dossier de données %s n'existe pas et ne peut pas être créé dans %s (%s : il appartient à "
                     "l'utilisateur %s, droits %s) ; créez-le en root : %s, ou choisissez un dossier de données "
                     "avec ORB_DOSSIER_DONNEES");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierIntrouvable_SS, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierIntrouvable_SS",
                     "le dossier de données %s est inutilisable : %s");

// The data kept in the program's folder by an earlier version, at the start (the journal).
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DonneesDeplacees_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_DonneesDeplacees_SSS",
                     "Les données du contrôleur ont été déplacées de %s vers %s : %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DonneesNonDeplacees_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_DonneesNonDeplacees_SSS",
                     "Les données du contrôleur n'ont pas pu être déplacées de %s vers %s (%s) : elles restent "
                     "dans %s, que le contrôleur utilise.");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DonneesAnciennesIgnorees_SSS, "ApplicationControleur",
                     "ApplicationControleur_RS_DonneesAnciennesIgnorees_SSS",
                     "Une base utilisateurs d'une version précédente reste dans %s et n'est pas utilisée : %s (%s)");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_ElementsLaisses_S, "ApplicationControleur",
                     "ApplicationControleur_RS_ElementsLaisses_S",
                     "Laissés dans l'ancien dossier, ni déplacés ni utilisés : %s");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_DossierDonneesOccupe, "ApplicationControleur",
                     "ApplicationControleur_RS_DossierDonneesOccupe",
                     "le dossier de données a déjà une base utilisateurs");
// The earlier base is held open by another program: said at once (standard error and the system's
// log) when the start begins to wait, and in the journal with the outcome.
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_AttenteBaseAncienne_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_AttenteBaseAncienne_SD",
                     "La base utilisateurs %s est ouverte par un autre programme : le contrôleur attend qu'elle "
                     "soit fermée pour déplacer ses données (au plus %d s).");
ORB_CHAINE_RESSOURCE(ApplicationControleur_RS_BaseAncienneAttendue_SD, "ApplicationControleur",
                     "ApplicationControleur_RS_BaseAncienneAttendue_SD",
                     "La base utilisateurs %s était ouverte par un autre programme : le contrôleur a attendu %d s.");

// The name of the user-base file given by the controller, with its extension.
QString NomFichierProfilsControleur();
// The name of the controller's settings file: the program's name with ".xcfg".
QString NomFichierParametresControleur();

// The folder of the controller's data files, without a trailing separator.
QString DossierDonneesControleur();
// The folder the rules above give (the program's folder never).
QString DossierDonneesControleurParDefaut();
// The machine's data folder of the controller, root's and the service's: "orbalis" in the machine's
// data folder ($ORB_DONNEES_COMMUNES, else /var/lib), which is the state folder the unit asks for.
QString DossierDonneesMachineControleur();
// The data folder of a desktop program of this user: $XDG_DATA_HOME (else ~/.local/share) followed
// by "Velmora/ORBALIS/Controleur"; empty without a usable home.
QString DossierDonneesUtilisateurControleur();
// Where earlier versions kept the data: the program's folder.
QString AncienDossierDonneesControleur();
// Where earlier runs may have left the data the data folder should hold, the most recent first:
// for root (whose window used its own user's data folder before it shared the service's), that
// folder; then the program's folder. Empty when $ORB_DOSSIER_DONNEES is set.
QStringList AnciensDossiersDonneesControleur();

// Why a user base cannot be opened or written in that data folder, when the folder is the cause:
// a folder that is missing or not one, on a file system mounted read-only, not writable by this
// user, a base file this user may not write, no room left for a whole rewrite of the base (its
// size and 64 KiB), or no free file entry. Empty when none of these holds.
QString DiagnosticDossierDonneesControleur(const QString& ADossier, const QString& AFichier);
// Why the user base may not be trusted in that data folder (empty: it may be): the folder belongs
// to another local user than root or the program's, anyone but its owner may write to it (its group
// included, with the sticky bit or not), or another user could replace it from above (a level of
// its path, as given or as it resolves, that is theirs or a link of theirs, or that lies in a folder
// others may write into without the sticky bit; missing levels included). Each reason names the
// owner and says what mends it. Nothing is changed.
QString RefusDossierDonneesControleur(const QString& ADossier);
// The texts of the data folder's diagnostics, declared with the program's.
void DeclarerChainesDossierDonneesControleur();

// What the start found of an earlier version's data in the program's folder, and did with it.
struct TypeDeplacementDonneesControleur {
  enum TypeIssue : uint8_t {
    Aucun,    // nothing to move ($ORB_DOSSIER_DONNEES set, no base in the program's folder, ...)
    Deplace,  // moved: Elements went from Ancien to Nouveau
    Echec,    // not moved (Erreur): everything stays in Ancien, which is the data folder now
    Ignore,   // left where it is and not used (Erreur says why: Nouveau has a base, or the base
              // there may have been planted)
  };
  TypeIssue Issue = Aucun;
  QString Ancien;
  QString Nouveau;
  QStringList Elements;
  // The entries beside the base that were not moved (they may have been planted), each with why.
  QStringList Laisses;
  QString Erreur;
  // The seconds the start waited for the earlier base, which another program held open (0: none).
  int64_t Attente = 0;
  // The journal's text of the outcome, after the wait when there was one (empty for Aucun).
  QString Texte() const;

 private:
  QString TexteIssue() const;
};
// Run once at the start, before the journal, the settings or the base open a file; nothing at all
// when the data folder is refused (RefusDossierDonneesControleur: the start then stops and must
// leave nothing there, a missing folder is not made). When the
// program's folder holds a user base and the data folder has none, the base with its kept copies,
// the settings file (with its set-aside copies), the journal folder "JournalEvenements" and the
// connection reports "journaux" go to the data folder (made with rights for its owner only): each
// entry renamed, or copied then removed when the two folders lie on different file systems. A
// failure puts back what had moved, leaves everything in the program's folder and makes that folder
// the data folder for the rest of the process. Links, and files of another local user or that
// anyone may write to, are never moved (another user could have planted them): such a base leaves
// the earlier data where they are, unused; any other such entry stays behind alone. The earlier base is held alone
// for the time of the move (the sharing bytes of the user-base files): a start that finds another
// start moving the same data waits for it (at most a minute) and then finds nothing left to move; a
// base that a running program keeps open is not moved (a failure). Nothing shows while it waits
// (the window comes later): the wait is said at once on standard error and in the system's log. A
// failed copy removes only what it made. The caller journals Texte().
TypeDeplacementDonneesControleur PreparerDossierDonneesControleur();
// The levels of the data folder that PreparerDossierDonneesControleur made, removed again, deepest
// first, as long as they are empty: a start that stops before its base was opened (another copy
// holds the controller, the lock folder refused) leaves no folder it made behind.
void RetirerDossierDonneesCreeVide();
// The same move into the given data folder from the given earlier folders (the installation of the
// service carries root's data into the service's state folder with it); no fallback is kept.
TypeDeplacementDonneesControleur DeplacerDonneesControleur(const QStringList& AAnciens, const QString& ANouveau);
// Forgets a failed move's fallback (tests).
void OublierRepliDossierDonneesControleur();

// The product start of the user base: false when the file could not be opened or created (the
// manager is then withdrawn and freed, and the journal holds the reason). Once the base is open,
// its published-base service goes to the default proxy list of the interlocutor through which the
// controller publishes its services (number 8, when it has such a list): a peer asks it the
// network identifier of the list of the user base's services, on which it then fetches their
// proxies (RecupererProxies) and calls them.
// ARaison, when given, receives why (empty when nothing more than the journal's entry is known).
bool DemarrerBaseUtilisateurs(IInstanciateurBase* AInstanciateur, TMulticastEventsManager* AGestionnaireEvenements,
                              QString* ARaison = nullptr);
// The stop: the published-base service is withdrawn, the manager leaves the service locator and is
// freed (nothing is written). Harmless when no manager is registered.
void ArreterBaseUtilisateurs();
