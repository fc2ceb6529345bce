#include "fenetres_import_commun.h"

#include "controles_pack.h"
#include "images.h"
#include "exceptions.h"
#include "fichiers_dialogues.h"
#include "pile_gestion_message_simple.h"
#include "selection_champs.h"
#include "services_interface_utilisateur.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QBitmap>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <QScreen>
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

QLabel* CreerLabelImport(QWidget* AParent, const char* ANom, const QString& ATexte, bool AGras, bool ABleu) {
  auto* label = new QLabel(ATexte, AParent);
  label->setObjectName(QString::fromLatin1(ANom));
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  police.setBold(AGras);
  label->setFont(police);
  if (ABleu) label->setStyleSheet(QStringLiteral("color: #0000FF"));
  label->adjustSize();
  return label;
}

QLabel* CreerPoigneeRetaillage(QWidget* AParent) {
  auto* poignee = new QLabel(AParent);
  poignee->setObjectName(QStringLiteral("ImageResizeBox"));
  const auto grip = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("RetaillageFenetre"));
  QPixmap image = QPixmap::fromImage(grip->Image);
  image.setMask(image.createMaskFromColor(QColor(255, 0, 255)));
  poignee->setPixmap(image);
  poignee->resize(std::max(2, grip->Width()), std::max(2, grip->Height()));
  return poignee;
}

TVmbsSkinButton* CreerBoutonImport(QWidget* AParent, const char* ANom, const QString& ATexte, int ALargeur) {
  auto* bouton = new TVmbsSkinButton(AParent);
  bouton->setObjectName(QString::fromLatin1(ANom));
  bouton->setText(ATexte);
  bouton->resize(ALargeur, 22);
  return bouton;
}

QString MessageErreurImport(const std::exception_ptr& AErreur) {
  try {
    std::rethrow_exception(AErreur);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  return QString();
}

void AfficherErreurImport(const std::exception_ptr& AErreur, const QString& ATitre) {
  AfficherMessageSimple(true, MessageErreurImport(AErreur), ATitre, GMS_Information, GMS_BoutonFermer);
}

bool ChoisirFormatAOuvrir(QWidget* AParent, QString& ANom) {
  const QString dossier = QFileInfo(ANom).absolutePath();
  return TVmDialogueFichiers::ChoisirFichier(ANom, FiltreFormatsImport(), AParent, ofHideReadOnly | ofPathMustExist | ofFileMustExist,
                                             QString(), QString(), dossier, QStringLiteral("xml"));
}

bool ChoisirFormatAEnregistrer(QWidget* AParent, QString& ANom, const QString& ANomAffiche) {
  const QString dossier = QFileInfo(ANom).absolutePath();
  if (!TVmDialogueFichiers::ChoisirFichierPourSauvegarde(ANom, FiltreFormatsImport(), AParent,
                                                         ofHideReadOnly | ofPathMustExist | ofOverwritePrompt, QString(),
                                                         QString(), dossier, QStringLiteral("xml")))
    return false;
  return NomCourtFormat(ANom).compare(ANomAffiche, Qt::CaseInsensitive) == 0 || !QFile::exists(ANom) ||
         AfficherMessageSimple(true, LireChaine(FicheImport_RS_RemplacerFormat), QString(), GMS_Confirmation,
                               GMS_BoutonOui | GMS_BoutonNon) == mrYes;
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
