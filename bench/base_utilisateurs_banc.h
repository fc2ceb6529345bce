/*
 * Sets up what the import benchmarks need. EnregistrerModulesImportBanc registers the application,
 * user and import modules once per process. BaseUtilisateursBanc points the data folder and the
 * machine registry at its own temporary folder, then builds a controller and a manager. It
 * publishes the manager under both user-base interface IDs, instantiates it and opens it, and sets
 * Pret on success. Its destructor undoes these steps in reverse order, and Ouvrir wraps the whole
 * for a benchmark iteration.
 */
#pragma once
// What the import benchmarks share: the modules they register, and a fresh user base in a
// temporary folder, registered as the live one with the super user acting.

#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "gestionnaire_utilisateurs.h"
#include "module_application.h"
#include "module_import.h"
#include "module_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// The static flag makes repeated calls from several benchmarks register the modules only once.
inline void EnregistrerModulesImportBanc() {
  static bool fait = false;
  if (fait) return;
  fait = true;
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
}

class BaseUtilisateursBanc {
 public:
  BaseUtilisateursBanc() {
    // Both variables are set before the manager is created, so everything the manager writes lands
    // in this object's folder.
    qputenv("ORB_DOSSIER_DONNEES", FDossier.path().toUtf8());
    qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/registre").toUtf8());
    FControleur = Creer<TInstanciateurBaseUTIObControleur>();
    FGestion = TRef<IGestionNetBaseUtilisateurs>(
        Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    // The same manager object answers for both interface IDs.
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       TRef<IInterface>(FGestion.get()));
    FGestion->Instancier();
    Pret = FGestion->Ouvrir(true);
    // The super-user scope exists only when the base opened, and it lasts as long as this object.
    if (Pret) FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(Base()->GetTableUtilisateur()));
  }
  ~BaseUtilisateursBanc() {
    // The steps run in reverse order: the acting user is dropped first, then the extensions are
    // withdrawn before the manager is closed and released.
    FActeur.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    FGestion->Fermer();
    FGestion = nullptr;
    FControleur = nullptr;
  }
  BaseUtilisateursBanc(const BaseUtilisateursBanc&) = delete;
  BaseUtilisateursBanc& operator=(const BaseUtilisateursBanc&) = delete;

  TBaseXiUtilisateurs* Base() const { return FGestion->GetBaseXi(); }
  TListeProxiesServicesInvocables* Services() const { return FGestion->GetNetBase()->GetListeProxiesLocale(); }
  bool Pret = false;

  // A fresh base for an iteration, made with the timing paused; null (the benchmark skipped) when it
  // did not open.
  static std::unique_ptr<BaseUtilisateursBanc> Ouvrir(benchmark::State& AEtat) {
    auto base = std::make_unique<BaseUtilisateursBanc>();
    if (base->Pret) return base;
    // Marks the iteration as failed; the caller must test the returned pointer for null.
    AEtat.SkipWithError("base utilisateurs non ouverte");
    return nullptr;
  }

 private:
  // This is declared first, so it is destroyed last, after the manager and the controller have let
  // go of its files.
  QTemporaryDir FDossier;
  TRef<TInstanciateurBaseUTIObControleur> FControleur;
  TRef<IGestionNetBaseUtilisateurs> FGestion;
  std::unique_ptr<TPorteeUtilisateurActif> FActeur;
};
