#pragma once
// A saved import (or export) format: everything an import window sets that must outlive it, in
// one property tree kept for the object's life and stored as an XML file. The views write their
// options into the tree and read them back; sub-trees no view reads stay and are written back.
//
// The file: an XML 1.0 declaration (UTF-8, standalone), no indentation, the root "IMPORT" (or
// "EXPORT") holding the tree in the property-saver layout: "GENERAL" (the source's and the
// product's options), the active table's mapping under its reference name, "REQUETES" for a
// directory source. Saves replace the file atomically.
//
// Main thread only (a failed load or save is shown in an information box).

#include "correspondances.h"
#include "proprietes.h"

#include <QString>

class TViewImportBase;
class TViewExportBase;
class TViewExportCible;
class TViewImportSimulation;

// The default format files and the session values that remember the last format used.
inline const QString NomFormatImportParDefaut = QStringLiteral("DefautImport.xml");
inline const QString NomFormatImportUtilisateurLDAPParDefaut = QStringLiteral("Defaut_ImportUser.xml");
inline const QString NomFormatImportLDAPParDefaut = QStringLiteral("Defaut_ImportLDAP.xml");
inline const QString SessionFormatImport = QStringLiteral("Format Import");
inline const QString SessionFormatImportUtilisateur = QStringLiteral("Format Import Utilisateur");
inline const QString SessionFormatImportLDAP = QStringLiteral("Format Import LDAP");

// Where a default format file lives: the user's own application data folder (created when
// missing), never the program's shared folder.
QString CheminFormatParDefaut(const QString& ANomFichier);

class TImportExportSauvegardeFormat {
 public:
  TImportExportSauvegardeFormat() = default;

  TProprietes& Proprietes() { return FProprietes; }
  const TProprietes& Proprietes() const { return FProprietes; }

  // Loads the file (a root other than "IMPORT" changes nothing), shows a failed load unless
  // AInitialisation, then has the views read the tree in every case.
  void LireLesParametresDImport(const QString& AFileName, TViewImportBase* AViewBase, TViewImportSimulation* AViewSource,
                                TCorrespondanceImport* ACorresp, bool AInitialisation);
  // Empties "GENERAL", has the views write into the tree, then saves it; a failed save is shown
  // and answered false.
  bool EcrireLesParametresDImport(const QString& AFile, TViewImportBase* AViewBase, TViewImportSimulation* AViewSource,
                                  const TCorrespondanceImport* ACorresp);
  // The mapping (and the table options) read again from the tree, the file untouched.
  void LireLaCorrespondance(TViewImportBase* AViewBase, TCorrespondanceImport* ACorresp);
  void LireLaCorrespondance(TViewImportBase* AViewBase, TViewImportSimulation* AViewSource, TCorrespondanceImport* ACorresp);

  void LireLesParametresDExport(const QString& AFileName, TViewExportBase* AViewBase, TViewExportCible* AViewCible,
                                bool AInitialisation);
  bool EcrireLesParametresDExport(const QString& AFile, TViewExportBase* AViewBase, TViewExportCible* AViewCible);

 private:
  // "GENERAL", emptied (or made) when AVider, else made when missing.
  TProprietes& General(bool AVider);
  // Replaces the tree by the file's content when its root is ARacine; false (the message in
  // AMessage) when the file cannot be loaded.
  bool Charger(const QString& AFileName, const QString& ARacine, QString& AMessage);
  bool Enregistrer(const QString& AFile, const QString& ARacine);

  TProprietes FProprietes;
};
