#pragma once
// The translation dictionary: one table that knows every resource string by name and by (resource
// number, module), built from the CHAINES text of the current language module and the DRC lists
// (the program's compiled strings). LireChaine is routed to it (see hooks_traduction.h), so every
// resource string comes out in the language of the loaded module. Lookups may come from any thread
// and are serialised; the dictionary is made on the main thread only, and interface references to
// it are taken on the main thread.

#include "changement_de_langue.h"
#include "classe_finalisable.h"
#include "objet_interfacable.h"
#include "table_traductions.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class TCustomTraceur;

class IDictionnaireTraductions : public INotifiableChangementDeLangue {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{78D992CA-0BA9-4117-9B85-4B7B3A511AAF}");
  // "" when unknown.
  virtual QString Traduire(const QString& ACle) = 0;
  virtual QString TraduireRessource(uint16_t AIdRessource, TypeHandleModule AModule) = 0;
  virtual void Personnaliser(IPersonnalisationTraductions* APersonnalisation) = 0;
  virtual bool EstOperationnel() = 0;

 protected:
  ~IDictionnaireTraductions() = default;
};

class TDictionnaireTraductions : public TObjetInterfacable, public IDictionnaireTraductions {
  ORB_INTERFACES(TObjetInterfacable, IDictionnaireTraductions, INotifiableChangementDeLangue)
 public:
  // Reads the CHAINES of the program's resource module, then the DRC lists. Translations refused
  // for their format specifiers are journalled.
  explicit TDictionnaireTraductions(const QString& ANomFichierDRC, TCustomTraceur* ATraceur = nullptr);

  bool AccepterModule(TypeHandleModule AModule) override;
  void ModuleChange(TypeHandleModule AModule) override;
  QString Traduire(const QString& ACle) override;
  QString TraduireRessource(uint16_t AIdRessource, TypeHandleModule AModule) override;
  void Personnaliser(IPersonnalisationTraductions* APersonnalisation) override;
  bool EstOperationnel() override;

  // The text of a resource string; nullopt when the table does not know it.
  std::optional<QString> ChercherRessource(uint16_t AIdRessource, TypeHandleModule AModule);
  TypeHandleModule Module();

 protected:
  ~TDictionnaireTraductions() override = default;

 private:
  std::unique_ptr<TTableTraductions> ConstruireTable(TypeHandleModule AModule);

  std::mutex FVerrou;
  std::unique_ptr<TTableTraductions> FTable;
  TypeHandleModule FModule = 0;
  std::unique_ptr<TTableTraductions> FTableEnAttente;
  TypeHandleModule FModuleEnAttente = 0;
  QString FNomFichierDRC;
  TCustomTraceur* FTraceur;
};

class TSingletonDictionnaireTraductions : public TClasseFinalisable {
 public:
  // The process's dictionary, made on first use on the main thread (nil during its own making,
  // on another thread, and after finalisation).
  static TRef<IDictionnaireTraductions> GetDictionnaire();
  static void Finaliser();
  static void DefinirFichierDRC(const QString& ANomFichier);
  static QString FichierDRC();
  // After a finalisation, allows a new dictionary again (a restart of the modules).
  static void Reouvrir();

  // The text of a resource string from the dictionary; nullopt when there is no dictionary or it
  // does not know the string.
  static std::optional<QString> ChercherRessource(uint16_t AIdRessource, TypeHandleModule AModule);
};

// The text of a resource string: from the dictionary when there is one (possibly empty), else
// the module's compiled text, at most 4096 characters.
QString ChargerChaineRessource(uint16_t AIdRessource, TypeHandleModule AModule);

// Raises EExceptionTraductionAbsente "Installation incorrecte : impossible de charger le module de
// ressources." when there is no operational dictionary.
void VerifierTraductionChargee();
// Chains the check onto an application-initialisation hook (the previous hook runs first).
void ChainerVerificationTraduction(std::function<void()>& ACrochet);

ORB_DECLARER_EXCEPTION(EExceptionTraductionAbsente, Exception)

ORB_CHAINE_RESSOURCE(Traduction_RS_ModuleRefuse, "Traduction", "Traduction_RS_ModuleRefuse",
                     "Module de langue \"%s\" refusé : %s");
ORB_CHAINE_RESSOURCE(Traduction_RS_InstallationIncorrecte, "Traduction", "Traduction_RS_InstallationIncorrecte",
                     "Installation incorrecte : impossible de charger le module de ressources.");
