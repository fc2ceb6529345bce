#include "fenetres_import_commun.h"

#include "selection_champs.h"
#include "services_interface_utilisateur.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QWidget>

QString LireValeurSession(const QString& ANom) {
  QSettings reglages;
  return reglages.value(QStringLiteral("Session/") + ANom).toString();
}

void EcrireValeurSession(const QString& ANom, const QString& AValeur) {
  QSettings reglages;
  reglages.setValue(QStringLiteral("Session/") + ANom, AValeur);
}

bool RestaurerPlacementFenetre(QWidget* AFenetre) {
  QSettings reglages;
  const QByteArray placement = reglages.value(QStringLiteral("Placement/") + AFenetre->objectName()).toByteArray();
  return !placement.isEmpty() && AFenetre->restoreGeometry(placement);
}

void SauverPlacementFenetre(QWidget* AFenetre) {
  QSettings reglages;
  reglages.setValue(QStringLiteral("Placement/") + AFenetre->objectName(), AFenetre->saveGeometry());
}

void CentrerSurEcranPrincipal(QWidget* AFenetre) {
  const QWidget* principale = QApplication::activeWindow();
  const QScreen* ecran = principale != nullptr && principale != AFenetre ? principale->screen() : QGuiApplication::primaryScreen();
  if (ecran == nullptr) return;
  const QRect zone = ecran->availableGeometry();
  AFenetre->move(zone.center() - QPoint(AFenetre->width() / 2, AFenetre->height() / 2));
}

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
