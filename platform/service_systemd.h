#pragma once
// The service manager of this platform: systemd. A service is a unit file written into the unit
// folder (movable for tests and packaging), systemctl is run with an argument list (never through
// a shell), and the running service reports its state on $NOTIFY_SOCKET.
//
// Every text written into a unit file is checked and escaped: no value can end its line, add a
// directive or, inside ExecStart, add or split a program argument. A name already used by a unit
// of the system (in any of systemd's unit folders) is never taken, and an installed unit is never
// silently rewritten. The unit confines the service as far as the program allows: the system
// read-only but for its state, runtime and configuration folders, no homes, no new privileges, a
// private /tmp, the kernel's settings and the control groups out of reach.

#include <QString>
#include <QStringList>

#include <optional>

namespace plateforme {

// The key that marks the unit files this program created; only those are ever listed or removed.
inline constexpr char CleMarqueUnite[] = "X-Velmora-Service";

// The unit folder: the folder set by DefinirDossierUnites, else $ORB_DOSSIER_UNITES_SYSTEMD,
// else /etc/systemd/system.
QString DossierUnites();
void DefinirDossierUnites(const QString& ADossier);

// The folders where systemd looks for units: $ORB_DOSSIERS_SYSTEMD (separated by ":") when set,
// else systemd's own search path; the unit folder above always belongs to the list.
QStringList DossiersSystemd();

// The runtime folder of the service units (RuntimeDirectory=), under /run: the machine folder of
// the single-instance locks.
inline constexpr char NomDossierExecution[] = "orbalis";
// The state folder of the service units (StateDirectory=), under /var/lib: the service's data folder.
inline constexpr char NomDossierEtat[] = "orbalis";
// The configuration folder of the service units (ConfigurationDirectory=), under /etc: the machine
// root of the registry stand-in, which the service writes.
inline constexpr char NomDossierRegistreMachine[] = "velmora";

// systemd reads unit-file lines of at most LONG_LINE_MAX bytes (1 MiB, newline included), and the
// kernel refuses to start a program with an argument of MAX_ARG_STRLEN bytes (128 KiB, final zero
// included) or more.
inline constexpr int LongueurMaxLigneUnite = 1024 * 1024;
inline constexpr int LongueurMaxArgument = 128 * 1024;

// The systemctl program: $ORB_SYSTEMCTL when set, else "systemctl" found on PATH.
QString ProgrammeSystemctl();

// What a unit file holds.
struct TypeDefinitionUnite {
  QString Nom;          // the service name, without ".service"
  QString Titre;        // Description= (the display name)
  QString Descriptif;   // the longer description
  QString Programme;    // absolute path of the program
  QStringList Arguments;
  QString Groupe;       // a target the service belongs to; empty: none
};

// True when the name is usable as a unit name: 1 to 200 characters among letters, digits and
// ":-_.\@", not starting with "-" or ".".
bool NomUniteValide(const QString& ANom);
// True when the name may be given to a unit this program creates: a valid unit name that is not
// a template or an instance of one (no "@").
bool NomNouvelleUniteValide(const QString& ANom);

// Who uses a unit file name ("x.service", "g.target") in systemd's folders.
enum class TypeNomUnite { Libre, Notre, Systeme };
// ACheminTrouve: the file found (a marked file of the unit folder is ours; any other file or link
// of that name, in any folder, is the system's).
TypeNomUnite EtatNomUnite(const QString& AFichier, QString* ACheminTrouve = nullptr);

// True when no user but root and the current user can replace the file or folder: it and every
// folder above it (the path resolved) belong to one of them, and none can be written by the
// group or the others, save a folder above with the sticky bit (whose entries only their owners
// may rename). False with the reason otherwise.
bool CheminProtege(const QString& AChemin, QString* ARaison = nullptr);
// The program a unit running as root may start: an existing executable file whose path is valid
// UTF-8 and protected (CheminProtege). Answers the resolved path, or an empty text with the reason.
QString ProgrammeServiceAdmis(const QString& AProgramme, QString* ARaison = nullptr);
// True when the text may be written on one unit-file line (no control character, no line
// continuation).
bool TexteUniteValide(const QString& ATexte);
// One ExecStart argument: between double quotes, with \, ", % and $ escaped.
QString EchapperArgumentExec(const QString& AArgument);
// A value of a plain directive (Description=): % escaped.
QString EchapperValeurUnite(const QString& AValeur);

// The unit text; nullopt when a field is refused (name, control characters, text that is not
// valid Unicode, a line or an argument over systemd's or the kernel's limits), with the reason.
std::optional<QString> TexteUnite(const TypeDefinitionUnite& ADefinition, QString* AErreur = nullptr);

// Creates the unit file, complete or not at all; false on refusal or failure, with the reason.
// A unit of that name that exists already (ours: installed; any other: the system's) is refused.
bool EcrireUnite(const TypeDefinitionUnite& ADefinition, QString* AErreur = nullptr);
// Creates "<groupe>.target" when it does not exist yet; true when ours exists afterwards. A group
// named like a unit of the system ("default", "multi-user") is refused.
bool AssurerCibleGroupe(const QString& AGroupe, QString* AErreur = nullptr);
// The group of a unit of ours (its PartOf= target without ".target"); empty when none.
QString GroupeUnite(const QString& ANom);
// Removes the target of the group when it is ours and no unit of ours belongs to the group any
// more; true when it was removed.
bool SupprimerCibleGroupeInutilisee(const QString& AGroupe);
// The path of a service's unit file.
QString CheminUnite(const QString& ANom);
// True when the unit file exists and carries the mark.
bool UniteMarquee(const QString& ANom);
// Removes the unit file, only when it carries the mark.
bool SupprimerUnite(const QString& ANom);

// The marked units of the unit folder (service names, without ".service").
QStringList UnitesMarquees();
// A key of a unit file ("Description", "ExecStart"); empty when absent.
QString LireCleUnite(const QString& ANom, const QString& ACle);

// Runs systemctl with the arguments; answers its exit code (-1 when it could not run).
int ExecuterSystemctl(const QStringList& AArguments, QString* ASortie = nullptr, int ADelaiMs = 30000);

// The state of a service, numbered as the service manager's states: 0 unknown or absent,
// 1 stopped, 2 starting, 3 stopping, 4 running, 5 reloading.
int EtatService(const QString& ANom);

// Sends a state line to the service manager ($NOTIFY_SOCKET); false when not run by it.
bool NotifierGestionnaireServices(const QByteArray& AEtat);

}  // namespace plateforme
