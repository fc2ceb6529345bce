#pragma once
// Language modules: "Config.lng" in the language folder (the program's folder, or
// $ORB_REPERTOIRE_LANGUES) says which module file serves which locale, may name an HTTP location
// that keeps the modules up to date, and whether the language-change menu is shown. Loading a
// module is a two-phase change: every registered notifiable is asked whether it accepts the module;
// only when all do is the module attached to the program and every notifiable told of the change.
//
// Locales are named "language-COUNTRY" ("fr-FR"); the empty name is the default locale, which only
// the "Defaut" line (or a line with an empty key) serves. A module named by Config.lng must be a
// plain file name inside the language folder.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "interface.h"
#include "modules_ressources.h"
#include "objet.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class TCustomTraceur;

class INotifiableChangementDeLangue : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6A839580-0498-4E00-B216-1882F1485993}");
  virtual bool AccepterModule(TypeHandleModule AModule) = 0;
  virtual void ModuleChange(TypeHandleModule AModule) = 0;

 protected:
  ~INotifiableChangementDeLangue() = default;
};

// The registered notifiables, in registration order.
class TListeNotifiables : public TClasseNonInstanciable {
 public:
  static bool Ajouter(INotifiableChangementDeLangue* ANotifiable);
  static bool Retirer(INotifiableChangementDeLangue* ANotifiable);
  static std::vector<TRef<INotifiableChangementDeLangue>> Liste();
};

// One language module file.
class TModuleDeRessources : public TObject {
 public:
  TModuleDeRessources(const QString& ANomFichier, TCustomTraceur* ATraceur);
  ~TModuleDeRessources() override;
  TModuleDeRessources(const TModuleDeRessources&) = delete;
  TModuleDeRessources& operator=(const TModuleDeRessources&) = delete;

  // Loads the file on the first call; with AAppelantProprietaire the caller takes the handle over.
  TypeHandleModule Handle(bool AAppelantProprietaire);
  // Makes this file the resource module of every module of the process.
  void AttacherATousLesModules();
  // Brings the file up to date from the base URL (see TChangementDeLangue); true when it is. A
  // file here whose MD5 is the whole ".md5" answer is not fetched again; otherwise the module is
  // fetched, and it replaces the file only when it reads as a module.
  bool MettreAJour(const QString& AUrlBase);

  const QString& NomFichier() const { return FNomFichier; }

 private:
  QString FNomFichier;
  TCustomTraceur* FTraceur;
  TypeHandleModule FDernierHandle = 0;
};

// What "Config.lng" says, read once.
class TImplChangementDeLangue : public TObject {
 public:
  explicit TImplChangementDeLangue(const QString& ARepertoire);

  QString NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll);
  QString CheminMiseAJour();
  bool MenuChangementDeLangueAutorise();
  const QString& Repertoire() const { return FRepertoire; }

 private:
  const QString& Configuration();
  QString FRepertoire;
  bool FLu = false;
  QString FConfiguration;
};

class TChangementDeLangue : public TClasseNonInstanciable {
 public:
  // The module file for the locale; "" when Config.lng is absent. Raises
  // EExceptionConfigLangue "Fichier Config.lng incorrect" when no line gives one.
  static QString NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll);
  // Loads a module (after bringing it up to date when Config.lng names an update path); true when
  // it was loaded and accepted by every notifiable.
  static bool ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur);
  static bool ChargerModuleDeRessourcesLocale(const QString& ALocale, TCustomTraceur* ATraceur);
  static bool EnregistrerNotifiable(INotifiableChangementDeLangue* ANotifiable);
  static bool DesenregistrerNotifiable(INotifiableChangementDeLangue* ANotifiable);
  static bool MenuChangementDeLangueAutorise();

  // The folder of Config.lng and of the modules: $ORB_REPERTOIRE_LANGUES, else the program's folder.
  static QString RepertoireLangues();
  // Forgets what was read of Config.lng, so that the next request reads it again (tests, packaging).
  static void OublierConfiguration();
  static void Finaliser();
  // How long one request of a module update may take, in milliseconds (30 s unless changed).
  static int DelaiMiseAJour();
  static void DefinirDelaiMiseAJour(int ADelai);
};

// A value of Config.lng is used only when it is a plain file name (no folder, not "." or "..").
bool EstNomModuleValide(const QString& ANom);

// Writes the French module made from the compiled strings, and a Config.lng whose "Defaut" line
// names it, into a folder (atomic writes): what the installation puts beside the program.
bool InstallerModuleFrancais(const QString& ARepertoire, const QString& ANomModule = QStringLiteral("francais.lng"));

// Sends a journal entry of the translation area (to the event journal when there is one, to the
// process log otherwise).
void JournaliserTraduction(const QString& APriorite, const QString& AInfos, const QString& ADetail = QString());

ORB_DECLARER_EXCEPTION(EExceptionConfigLangue, Exception)

ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_LocaleModuleDeRessources, "ChangementDeLangue",
                     "ChangementDeLangue_RS_LocaleModuleDeRessources", "1036");
ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_ConfigIncorrecte, "ChangementDeLangue",
                     "ChangementDeLangue_RS_ConfigIncorrecte", "Fichier Config.lng incorrect");
ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_NomModuleRefuse, "ChangementDeLangue",
                     "ChangementDeLangue_RS_NomModuleRefuse",
                     "Fichier Config.lng : le module « %s » n'est pas un simple nom de fichier, ligne ignorée");
ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_EchecNotification, "ChangementDeLangue",
                     "ChangementDeLangue_RS_EchecNotification",
                     "Changement de langue : un destinataire a échoué (%s)");
ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_EchecMiseAJour, "ChangementDeLangue",
                     "ChangementDeLangue_RS_EchecMiseAJour", "Échec de la mise à jour du module de langue %0:s : %1:s");
ORB_CHAINE_RESSOURCE(ChangementDeLangue_RS_ModuleNonAuthentifie, "ChangementDeLangue",
                     "ChangementDeLangue_RS_ModuleNonAuthentifie",
                     "Module de langue %0:s mis à jour depuis %1:s par http : son origine n'a pas été authentifiée");
