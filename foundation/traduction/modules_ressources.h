#pragma once
// The process's modules and the data modules loaded beside them. A module handle names the program
// itself (HandleModuleExecutable) or a language resource module loaded as data from a file; each
// module has a resource module, where its texts are looked for: itself until a language module is
// attached to it. Resources are read by name: a language module's file is its "CHAINES" resource;
// the program's "DRC" resource is the list of its compiled strings, made from the string catalogue.

#include "objet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

using TypeHandleModule = quintptr;

// The program's own module.
inline constexpr TypeHandleModule HandleModuleExecutable = 1;

// Beyond this size a file is not loaded as a resource module.
inline constexpr qint64 TailleMaximaleModuleRessources = qint64(16) * 1024 * 1024;

class TModulesRessources : public TClasseNonInstanciable {
 public:
  // Loads a file as a data module: its handle, 0 when it cannot be read (missing, unreadable, too
  // large). Loading a file already loaded gives the same handle and counts one more holder.
  static TypeHandleModule Charger(const QString& AFichier);
  // Drops one holder; the module goes with the last one. False for an unknown handle.
  static bool Liberer(TypeHandleModule AModule);
  // The named resource of a module; nullopt when it has none.
  static std::optional<QByteArray> Ressource(TypeHandleModule AModule, const QString& ANom);
  // The module's file (the program's own file for the program).
  static QString NomFichier(TypeHandleModule AModule);
  // The modules of the process, the program first.
  static std::vector<TypeHandleModule> ListeModules();
  // The module's resource module: the language module attached to it, else itself.
  static TypeHandleModule ModuleRessources(TypeHandleModule AModule);
  static void AttacherModuleRessources(TypeHandleModule AModule, TypeHandleModule ARessources);
  // Whether the program carries its compiled string list as a "DRC" resource (it does unless a DRC
  // file replaces it).
  static void DefinirDRCExecutable(bool AActif);
  // Releases every data module and detaches the program (finaliser registry).
  static void Finaliser();
};

// The compiled strings of the catalogue as DRC text: a comment, one "#define NAME NUMBER" line per
// string, then the string table with one TAB NAME "," TAB literal line per string, CR LF between
// lines.
QString TexteDRCDuCatalogue();
