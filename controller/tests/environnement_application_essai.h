#pragma once
// The environment of a controller application object run in the test's own process: every folder
// it writes to (data, journals, temporary files, both registry roots, locks, home) under one
// temporary folder, and the server's ports chosen by the system, so that copies of the tests run
// side by side. The variables come back as they were when the object goes.

#include "registre.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class TEnvironnementApplicationEssai {
 public:
  TEnvironnementApplicationEssai() {
    if (!FDossier.isValid()) return;
    for (const char* d : {"appdata", "temp", "config", "runtime", "donnees", "verrous", "maison"})
      QDir().mkpath(Chemin(d));
    const std::pair<const char*, const char*> variables[] = {
        {"APPDATA", "appdata"},          {"TEMP", "temp"},
        {"XDG_CONFIG_HOME", "config"},   {"XDG_RUNTIME_DIR", "runtime"},
        {"ORB_REGISTRE_UTILISATEUR", "config"}, {"ORB_REGISTRE_MACHINE", "config"},
        {"ORB_DOSSIER_DONNEES", "donnees"},     {"ORB_DOSSIER_VERROUS", "verrous"},
        {"HOME", "maison"},              {"XDG_DATA_HOME", "maison/.local/share"}};
    for (const auto& [nom, dossier] : variables)
      FVariables.push_back(std::make_unique<TVariableEnvironnementEssai>(nom, Chemin(dossier).toUtf8()));
    VCLRegis::TRegistre registre;
    registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
    registre.EcrireChaineMachine(QStringLiteral("Port TCP Serveur"), QStringLiteral("0"));
    registre.EcrireChaineMachine(QStringLiteral("Port UDP Serveur"), QStringLiteral("0"));
  }
  bool Pret() const { return FDossier.isValid(); }
  QString Chemin(const char* ANom) const { return FDossier.filePath(QLatin1String(ANom)); }

 private:
  QTemporaryDir FDossier;
  std::vector<std::unique_ptr<TVariableEnvironnementEssai>> FVariables;
};
