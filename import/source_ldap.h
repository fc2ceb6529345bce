#pragma once
// The directory import source: the entries of an LDAP directory below a root, one record each, the
// columns being attributes of the object classes the user chose; and the views that keep the
// directory settings of a screen and store them, with the chosen classes and filter, in the saved
// format.
//
// The connection goes through IAnnuaire (annuaire_ldap.h) and follows its policies: a password
// only over TLS, a login without password refused, time limits. A placeholder text for a value
// that is not text ("Chaine d'octets.", "Security Descriptor") is shown by a preview only; a real
// import hands "" to the field. When the server cuts a search that had no limit of ours, the
// source says so (ResultatTronque) instead of passing the cut directory for the whole one.
//
// Main thread only.

#include "annuaire_ldap.h"
#include "chaines_ressources.h"
#include "sources_texte.h"
#include "visualisation_import.h"
#include "vues_import_export.h"

#include <QString>
#include <QStringList>

#include <memory>

ORB_CHAINE_RESSOURCE(ImportLDAP_RS_ErrConnexionImpossible, "ImportLDAP", "ErrConnexionImpossible",
                     "Connexion impossible, vérifier les informations saisies.");
ORB_CHAINE_RESSOURCE(ImportLDAP_RS_ErrRechercheInterrompue, "ImportLDAP", "ErrRechercheInterrompue",
                     "Execution de la recherche interrompue.");
ORB_CHAINE_RESSOURCE(ImportLDAP_RS_ResultatTronque, "ImportLDAP", "ResultatTronque",
                     "Le serveur a limité le nombre d'entrées renvoyées : une partie de l'annuaire n'a pas été lue.");
ORB_CHAINE_RESSOURCE(ImportLDAP_RS_Entree, "ImportLDAP", "Entree", "Entrée %d (%s)");
ORB_CHAINE_RESSOURCE(ImportLDAP_RS_MotDePasseTropLong, "ImportLDAP", "MotDePasseTropLong",
                     "Le mot de passe compte plus de %d caractères : il ne peut pas être mémorisé.");

class EErreurRechercheLDAP : public EExceptionImportExport {
 public:
  using EExceptionImportExport::EExceptionImportExport;
  QString NomClasse() const override { return QStringLiteral("EErreurRechercheLDAP"); }
};

class TSourceImportLDAP : public TSourceImportAvecSelection {
 public:
  // AURL: "LDAP://server[:port]/" (or "LDAPS://..."); the searched path is AURL + ARacine.
  TSourceImportLDAP(const QString& ALogin, const QString& APassword, const QString& AURL, const QString& ARacine,
                    const QString& AFiltreRequete);
  ~TSourceImportLDAP() override;

  bool ConnexionAnonyme() const { return FConnexionAnonyme; }
  void SetConnexionAnonyme(bool AValeur) { FConnexionAnonyme = AValeur; }
  int32_t NombreLignes() const { return FNombreLignes; }
  void SetNombreLignes(int32_t AValeur) { FNombreLignes = AValeur; }
  void SetFiltre(const QString& AFiltreRequete) { FFiltreRequete = AFiltreRequete; }
  void SetObjet(const QString& AObjetRequete) { FObjetRequete = AObjetRequete; }
  const QString& ObjetRequete() const { return FObjetRequete; }
  // The certificate authorities a TLS connection trusts (empty: the system's).
  void SetFichierCA(const QString& AValeur) { FFichierCA = AValeur; }
  // Placeholder texts for values that are not text (a preview), else "".
  void SetEnApercu(bool AValeur) { FEnApercu = AValeur; }
  // The last search was cut by the server although no limit of ours applied.
  bool ResultatTronque() const { return FResultat.Tronque; }

  // Adds each object class found below the root that AListe lacks, in its sorted place.
  void ListerObjectClasses(QStringList& AListe);
  // The offered columns of the classes: mandatory then optional attributes, each name once, under
  // the first class that has it.
  void InitialiserListeChamps(const QStringList& AObjectClass);

  void InitialiserSource() override;
  bool ProchainTupleImport() override;
  void ImporterTuple(TCorrespondanceImport& ACorresp) override;
  std::unique_ptr<QStringList> GetEntreeCourante() override;
  int32_t GetNumeroEntreeCourante() override { return FNoLigne + 1; }
  // "Entrée n (its distinguished name)".
  QString DesignationEntreeLue() override;
  // The pages the last search took (1 when the server does not page).
  int32_t PagesLues() const { return FResultat.Pages; }

 private:
  // A bound connection (the same one until the source goes).
  IAnnuaire& Annuaire();
  QString Racine() const;
  QString Texte(const TypeEntreeAnnuaire& AEntree, const QString& AAttribut);

  QString FURL;
  QString FRacine;
  QString FLogin;
  QString FPassword;
  bool FConnexionAnonyme = false;
  QString FObjetRequete;
  QString FFiltreRequete;
  int32_t FNombreLignes = 0;
  QString FFichierCA;
  bool FEnApercu = false;
  std::unique_ptr<IAnnuaire> FDirectory;
  TypeResultatAnnuaire FResultat;
  bool FDonneesEnCours = false;
  int32_t FNoLigne = 0;
  QHash<QString, QString> FSyntaxes;
  std::unique_ptr<TOptionsFormatImportExport> FOptions;
};

class TViewSourceImportLDAP : public TViewImportSource {
 public:
  QString FURLServeur;
  QString FRacine;
  QString FLogin;
  QString FPwd;
  bool FAnonyme = true;
  QStringList FObjet;
  QString FFiltre;
  bool FMemoPwd = false;
  // The certificate authorities a TLS connection trusts: a file or a folder (empty: the system's).
  QString FAutoriteCertification;
  TSourceImportLDAP* SourceLDAP() const { return dynamic_cast<TSourceImportLDAP*>(FSource); }
};

// The longest password the format's 28-byte blob holds.
inline constexpr int32_t LongueurMaxMotDePasseMemorise = 12;

class TViewImportSimulationLDAP : public TViewImportSimulation {
 public:
  TViewImportSimulationLDAP();
  TViewSourceImportLDAP* ViewSourceLDAP() const { return static_cast<TViewSourceImportLDAP*>(ViewSource()); }

  void LireOptions(const TProprietes& AProprietes) override;
  // A password too long for the blob is not remembered, and the user is told.
  void EcrireOptions(TProprietes& AProprietes) const override;
  void LireOptionsTable(const TProprietes& AProprietes, const QString& ANomTable) override;
  void EcrireOptionsTable(TProprietes& AProprietes, const QString& ANomTable) const override;
};
