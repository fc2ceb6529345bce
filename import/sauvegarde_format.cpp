/*
 * Saves and restores import and export formats as XML files through the single property tree
 * FProprietes. A read call loads the file with Charger, then the views read from the tree. A write
 * call first empties GENERAL and has the views write into the tree, then saves it with
 * Enregistrer. The views are called in a fixed order. The table options come last, since they need
 * the current table's reference name from the base view.
 */
#include "sauvegarde_format.h"

#include "chaines_ressources.h"
#include "format.h"
#include "pile_gestion_message_simple.h"
#include "sauvegardeur_xml.h"
#include "utilitaire_xml.h"
#include "visualisation_import.h"
#include "vues_import_export.h"

#include <QDir>
#include <QDomDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The sub-tree that General looks up or rebuilds, and that the source and target views fill.
const QString NomGeneralFormat = QStringLiteral("GENERAL");

// Used for both a failed load and a failed save: an information box with only a close button.
void AfficherInformationFormat(const QString& AMessage) {
  AfficherMessageSimple(true, AMessage, QString(), GMS_InformationOk, GMS_BoutonFermer);
}

}  // namespace

// The path is returned whether or not mkpath could create the folder; a folder that already exists
// is left as it is.
QString CheminFormatParDefaut(const QString& ANomFichier) {
  const QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dossier);
  return QDir(dossier).filePath(ANomFichier);
}

TProprietes& TImportExportSauvegardeFormat::General(bool AVider) {
  if (!FProprietes.ProprieteExiste(NomGeneralFormat)) FProprietes.Ajouter(NomGeneralFormat, TypeValeurProp(TProprietes()));
  TProprietes* general = FProprietes.SousProprietes(NomGeneralFormat);
  if (!general) {
    // A "GENERAL" that is not a sub-tree (a foreign file) gives way to one.
    FProprietes.Supprimer(NomGeneralFormat, false);
    FProprietes.Ajouter(NomGeneralFormat, TypeValeurProp(TProprietes()));
    general = FProprietes.SousProprietes(NomGeneralFormat);
  }
  // Emptying comes after the sub-tree is sure to exist. This way a write starts from a blank
  // GENERAL, and no option from an earlier load is kept unless a view writes it again.
  if (AVider) general->Vider();
  return *general;
}

// A file whose root is not ARacine still answers true, with the tree untouched. For example, an
// EXPORT file given to an import read keeps the current tree.
bool TImportExportSauvegardeFormat::Charger(const QString& AFileName, const QString& ARacine, QString& AMessage) {
  QDomDocument document;
  const TRef<IErreur> erreur = TUtilitaireXML::ChargerXML(AFileName, document);
  if (erreur) {
    AMessage = erreur->GetMessage();
    return false;
  }
  const QDomElement racine = document.documentElement();
  if (racine.tagName() == ARacine) {
    // Read aside first: a file that fails half-way leaves the tree as it was.
    TProprietes lu;
    TSauvegardeurXML::LireXML(lu, racine);
    // The tree is replaced only after the whole read has gone through.
    FProprietes = std::move(lu);
  }
  return true;
}

bool TImportExportSauvegardeFormat::Enregistrer(const QString& AFile, const QString& ARacine) {
  try {
    QDomDocument document;
    QDomElement racine = TUtilitaireXML::InitialiserEnteteFichierExport(document, ARacine, QStringLiteral("1.0"),
                                                                       QStringLiteral("UTF-8"));
    TSauvegardeurXML::EcrireXML(FProprietes, racine);
    // QSaveFile writes beside the target and replaces it only on commit, so a failure at any step
    // leaves the old file in place.
    QSaveFile fichier(AFile);
    // A format may hold a remembered directory password: its file is its owner's alone.
    if (!fichier.open(QIODevice::WriteOnly) || !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        fichier.write(TUtilitaireXML::TexteDocument(document)) < 0 || !fichier.commit()) {
      throw EFCreateError(Format(LireChaine(SFCreateErrorEx), AFile, fichier.errorString()));
    }
    return true;
  } catch (const Exception& e) {
    AfficherInformationFormat(e.Message());
    return false;
  }
}

void TImportExportSauvegardeFormat::LireLesParametresDImport(const QString& AFileName, TViewImportBase* AViewBase,
                                                             TViewImportSimulation* AViewSource,
                                                             TCorrespondanceImport* ACorresp, bool AInitialisation) {
  QString message;
  // With AInitialisation a failed load is silent, and the views still read whatever tree is held.
  if (!Charger(AFileName, QStringLiteral("IMPORT"), message) && !AInitialisation) AfficherInformationFormat(message);
  // General(false) creates GENERAL when it is missing, so the source view always gets a sub-tree,
  // empty at worst.
  if (AViewSource) AViewSource->LireOptions(General(false));
  LireLaCorrespondance(AViewBase, AViewSource, ACorresp);
}

bool TImportExportSauvegardeFormat::EcrireLesParametresDImport(const QString& AFile, TViewImportBase* AViewBase,
                                                               TViewImportSimulation* AViewSource,
                                                               const TCorrespondanceImport* ACorresp) {
  TProprietes& general = General(true);
  if (AViewSource) AViewSource->EcrireOptions(general);
  if (AViewBase) AViewBase->EcrireOptions(FProprietes, ACorresp);
  // The table options need both views, since they are stored under the base view's current table.
  if (AViewBase && AViewSource) AViewSource->EcrireOptionsTable(FProprietes, AViewBase->GetNomRefTableCourante());
  return Enregistrer(AFile, QStringLiteral("IMPORT"));
}

void TImportExportSauvegardeFormat::LireLaCorrespondance(TViewImportBase* AViewBase, TCorrespondanceImport* ACorresp) {
  if (AViewBase) AViewBase->LireOptions(FProprietes, ACorresp);
}

// Unlike the other overload, this one does nothing at all without a base view.
void TImportExportSauvegardeFormat::LireLaCorrespondance(TViewImportBase* AViewBase, TViewImportSimulation* AViewSource,
                                                         TCorrespondanceImport* ACorresp) {
  if (!AViewBase) return;
  AViewBase->LireOptions(FProprietes, ACorresp);
  if (AViewSource) AViewSource->LireOptionsTable(FProprietes, AViewBase->GetNomRefTableCourante());
}

void TImportExportSauvegardeFormat::LireLesParametresDExport(const QString& AFileName, TViewExportBase* AViewBase,
                                                             TViewExportCible* AViewCible, bool AInitialisation) {
  QString message;
  if (!Charger(AFileName, QStringLiteral("EXPORT"), message) && !AInitialisation) AfficherInformationFormat(message);
  // The target view reads GENERAL before the base view reads the tree, the same order as for an
  // import.
  if (AViewCible) AViewCible->LireOptions(General(false));
  if (AViewBase) AViewBase->LireOptions(FProprietes);
}

bool TImportExportSauvegardeFormat::EcrireLesParametresDExport(const QString& AFile, TViewExportBase* AViewBase,
                                                               TViewExportCible* AViewCible) {
  TProprietes& general = General(true);
  if (AViewCible) AViewCible->EcrireOptions(general);
  if (AViewBase) AViewBase->EcrireOptions(FProprietes);
  return Enregistrer(AFile, QStringLiteral("EXPORT"));
}
