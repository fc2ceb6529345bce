#pragma once
// The service manager of this platform: systemd. A service is a unit file written into the unit
// folder (movable for tests and packaging), systemctl is run with an argument list (never through
// a shell), and the running service reports its state on $NOTIFY_SOCKET.
//
// Every text written into a unit file is checked and escaped: no value can end its line, add a
// directive or, inside ExecStart, add or split a program argument.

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
// True when the text may be written on one unit-file line (no control character, no line
// continuation).
bool TexteUniteValide(const QString& ATexte);
// One ExecStart argument: between double quotes, with \, ", % and $ escaped.
QString EchapperArgumentExec(const QString& AArgument);
// A value of a plain directive (Description=): % escaped.
QString EchapperValeurUnite(const QString& AValeur);

// The unit text; nullopt when a field is refused (name, control characters).
std::optional<QString> TexteUnite(const TypeDefinitionUnite& ADefinition);

// Writes the unit file (replaced atomically); false on refusal or failure, with the reason.
bool EcrireUnite(const TypeDefinitionUnite& ADefinition, QString* AErreur = nullptr);
// Writes "<groupe>.target" when it does not exist yet; true when it exists afterwards.
bool AssurerCibleGroupe(const QString& AGroupe, QString* AErreur = nullptr);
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
