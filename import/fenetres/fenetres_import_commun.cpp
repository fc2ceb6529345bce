#include "fenetres_import_commun.h"

#include "selection_champs.h"
#include "services_interface_utilisateur.h"

#include <QDialog>
#include <QFileInfo>
#include <QWidget>

QString ClassePlacementImport(const QWidget* AFenetre) { return QLatin1Char('T') + AFenetre->objectName(); }

TAttenteImport::TAttenteImport() {
  FFiche = CreerFichePatience(QString(), QString(), false, true, false, false, false);
  if (FFiche != nullptr) {
    FFiche->SetOptions(32);
    FFiche->Afficher();
  }
}

TAttenteImport::~TAttenteImport() {
  if (FFiche == nullptr) return;
  FFiche->Masquer();
  FFiche->Liberer();
}

namespace {
std::function<void(QDialog*)>& FenetresImportObservateur() {
  static std::function<void(QDialog*)> observateur;
  return observateur;
}
}  // namespace

int ExecuterFicheImport(QDialog* AFiche) {
  if (!FenetresImportObservateur()) return AFiche->exec();
  AFiche->setResult(0);
  AFiche->show();
  FenetresImportObservateur()(AFiche);
  if (AFiche->isVisible()) AFiche->reject();
  return AFiche->result();
}

void DefinirObservateurFichesImport(std::function<void(QDialog*)> AObservateur) {
  FenetresImportObservateur() = std::move(AObservateur);
}

QString FiltreFormatsImport() {
  return QStringLiteral("%1 (*.%2)|*.%3").arg(LireChaine(FicheImport_RS_FichiersFormat), QStringLiteral("xml"), QStringLiteral("xml"));
}

QString NomCourtFormat(const QString& AFichier) { return QFileInfo(AFichier).completeBaseName(); }

void DeclarerChainesFenetresImport() {
  DeclarerChainesSelectionChamps();
  TCatalogueChaines::Declarer({&FicheImport_RS_TypeDonnees, &FicheImport_RS_FormatImport, &FicheImport_RS_Ouvrir,
                               &FicheImport_RS_Enregistrer, &FicheImport_RS_ToutVisualiser, &FicheImport_RS_FermerApresImport,
                               &FicheImport_RS_Fermer, &FicheImport_RS_Importer, &FicheImport_RS_RapportImport,
                               &FicheImport_RS_FichiersFormat, &FicheImport_RS_RemplacerFormat,
                               &FicheImport_RS_EnregistrerAvantDeQuitter, &FicheImport_RS_PasDeFichier,
                               &FicheImport_RS_LignesNonImportees});
}
