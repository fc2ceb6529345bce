#pragma once
// The application's settings file: one XML file (".xcfg") whose document element "ROOT" holds one
// element per settings section, each with its own format version. The screens and services read
// and write their sections through IPersistanceParametresApplicatif. TRecuperateurConfiguration
// keeps a copy of each version's settings in the common application-data folder, so that a newer
// version without a settings file of its own reads the sections of the newest earlier version.
// Files are written atomically and readable by their owner only. A settings file that cannot be
// read is set aside under a new name (never deleted) and reported; the defaults then apply.

#include "chaines_ressources.h"
#include "interface.h"
#include "objet_interfacable.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

class IPersistanceParametresApplicatif : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{82CD5F7D-0452-4735-A581-B3FB0563599B}");
  // Saves the settings file (written whole beside it, synced, renamed over it, its folder synced),
  // then hands the document to the recuperator; false when the save failed, the document then put
  // back as the file holds it. A file that took its name while its folder could not be synced is
  // saved (a clean restart reads it), and reported as one that a power cut may undo.
  virtual bool Enregistrer() = 0;
  // Reloads the settings file, as at creation.
  virtual void Recharger() = 0;
  // The document element "ROOT" (null when there is no document).
  virtual QDomElement GetRacine() = 0;
  // Finds the section ATag (a path below "ROOT") in the settings file, else in the earlier
  // version's document. AVersion is its "VERSION" (1 when missing or not a number);
  // AAncienneVersion tells that it came from the earlier version. False when neither has it.
  virtual bool LireSection(const QString& ATag, QDomElement& ANode, int& AVersion, bool& AAncienneVersion) = 0;
  // The section element ATag under "ROOT" for writing: with AReinitialiser an existing one is
  // removed first; a missing one is appended with the layout; a non-zero AVersion is written as its
  // "VERSION".
  virtual void EcrireSection(const QString& ATag, int AVersion, QDomElement& ANode, bool AReinitialiser) = 0;

 protected:
  ~IPersistanceParametresApplicatif() = default;
};

class IRecuperateurConfiguration : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4DCE8772-2590-4388-B0B2-A5654DC7D69C}");
  // Saves the document as this version's configuration file, creating the folders; false on
  // failure.
  virtual bool SauvegarderConfiguration(const QDomDocument& ADocument) = 0;
  // The earlier version's document, or a null document.
  virtual QDomDocument ChargerAncienneConfiguration() = 0;

 protected:
  ~IRecuperateurConfiguration() = default;
};

// The registered settings, or nil.
TRef<IPersistanceParametresApplicatif> GetPersistanceParametresApplicatif();

class TRecuperateurConfiguration : public TObjetInterfacable, public IRecuperateurConfiguration {
  ORB_INTERFACES(TObjetInterfacable, IRecuperateurConfiguration)
 public:
  TRecuperateurConfiguration() : TObjetInterfacable(true) {}

  // The common application-data folder + "/Velmora" + "/" product + "/" application identifier
  // (the last two only when the application information is registered); "" when the common folder
  // is unknown.
  virtual QString DossierConfiguration();
  // This version's file in that folder: "%d-%2d.mxcfg" from the first two version numbers.
  virtual QString FichierConfiguration();
  // The full path of the newest earlier version's file, or "". A file that is not a plain file of
  // this account or root that nobody else may write to is passed over (and reported).
  virtual QString ChercherFichierAncienneVersion();
  bool SauvegarderConfiguration(const QDomDocument& ADocument) override;
  QDomDocument ChargerAncienneConfiguration() override;

 protected:
  ~TRecuperateurConfiguration() override = default;
};

// Where the settings report a file they set aside; the event journal takes this over when it
// starts. The default shows the text through the message stack, else writes it to the process's
// log.
using TypeSignalementParametres = void (*)(const QString& ATitre, const QString& AMessage);
void DefinirSignalementParametres(TypeSignalementParametres ASignalement);

class TPersistanceParametresApplicatif : public TObjetInterfacable, public IPersistanceParametresApplicatif {
  ORB_INTERFACES(TObjetInterfacable, IPersistanceParametresApplicatif)
 public:
  // AFichier defaults, when empty, to FichierParametresParDefaut(). Loads at once.
  TPersistanceParametresApplicatif(const QString& AFichier, const TRef<IRecuperateurConfiguration>& ARecuperateur);

  bool Enregistrer() override;
  void Recharger() override;
  QDomElement GetRacine() override;
  bool LireSection(const QString& ATag, QDomElement& ANode, int& AVersion, bool& AAncienneVersion) override;
  void EcrireSection(const QString& ATag, int AVersion, QDomElement& ANode, bool AReinitialiser) override;

  const QString& Fichier() const { return FFichier; }
  const QDomDocument& Document() const { return FDocument; }
  // The earlier version's document taken over (null when none).
  const QDomDocument& DocumentAncien() const { return FDocumentAncien; }
  // The name an unreadable settings file was set aside under by the last load, and why (empty when
  // none was).
  const QString& FichierMisDeCote() const { return FMiseDeCote; }
  const QString& RaisonMiseDeCote() const { return FRaisonMiseDeCote; }

  // The program's path with its extension replaced by ".xcfg", in the program's folder when it
  // can be written to, else in the service's state folder ($STATE_DIRECTORY), else in the user's
  // data folder under "Velmora".
  static QString FichierParametresParDefaut();

 protected:
  ~TPersistanceParametresApplicatif() override = default;

 private:
  void Charger();
  void MettreDeCote(const QString& ARaison);

  TRef<IRecuperateurConfiguration> FRecuperateur;
  QDomDocument FDocument;
  QDomDocument FDocumentAncien;
  // The document as the file holds it (as read, or as last saved): a failed save goes back to it.
  QDomDocument FDocumentEnregistre;
  QString FFichier;
  QString FMiseDeCote;
  QString FRaisonMiseDeCote;
  // Set when an unreadable file could not be set aside: it is then never written over.
  bool FFichierProtege = false;
};

// Declares this module's resource strings (called from the application library's registration).
void EnregistrerPersistanceParametres();

ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_ErreurLecture, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_ErreurLecture", "Erreur Lecture Fichier XML");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_RootInvalide, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_RootInvalide", "root invalide");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_TitreMiseDeCote, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_TitreMiseDeCote", "Paramètres de l'application");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_FichierMisDeCote, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_FichierMisDeCote",
                     "Le fichier de paramètres %s est illisible (%s). Il a été mis de côté sous le nom %s ; "
                     "les paramètres par défaut s'appliquent.");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_FichierNonMisDeCote, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_FichierNonMisDeCote",
                     "Le fichier de paramètres %s est illisible (%s) et n'a pas pu être mis de côté ; "
                     "les paramètres par défaut s'appliquent.");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_NomNonDurable, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_NomNonDurable",
                     "Les paramètres ont été enregistrés dans %s, mais son dossier n'a pas pu être synchronisé sur "
                     "le disque (%s) : ils sont en vigueur, mais une coupure de courant pourrait encore ramener les "
                     "précédents.");
ORB_CHAINE_RESSOURCE(PersistanceParametresApplicatif_RS_VersionPrecedenteRefusee, "PersistanceParametresApplicatif",
                     "PersistanceParametresApplicatif_RS_VersionPrecedenteRefusee",
                     "Les paramètres d'une version précédente %s ne sont pas lus : ce n'est pas un fichier de ce "
                     "compte (ou de root) protégé en écriture.");
