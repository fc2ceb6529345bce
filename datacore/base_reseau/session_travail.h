#pragma once
// The work session of a network base and the readiness of the disk that holds a file.
//
// TNetSessionDeTravail is the session a base's instantiator gives each base: it starts, ends and
// tells the base's events manager of each change (TSessionDeTravailChangeEvent). A session is
// started only when its class allows it (EstActivable); this class does not, so its Commencer does
// nothing and fires nothing.
//
// TDisqueInfos tells whether the drive of a path can be used before a file is written there. On
// this platform the drive of a path is the mount point of the file system that holds it (its
// nearest existing folder otherwise); a drive is probed by reading its folder and the state of its
// file system: an unreadable drive, a missing one, a read-only or network-lost one is not ready; a
// full one still is (reading and deleting work on it).

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "objet_interfacable.h"
#include "volumes.h"

#include <QString>

#include <cstdint>
#include <functional>

class IControleBase;

ORB_CHAINE_RESSOURCE(SDisqueEtatIndetermine, "DisqueInfos", "SDisqueEtatIndetermine",
                     "Le disque est dans un état indéterminé.");

class ISessionDeTravail : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{ABDCEADC-0EEF-4706-AD17-CE837023DE36}");
  virtual void Terminer() = 0;
  virtual void Commencer() = 0;
  virtual bool EstCommencee() = 0;

 protected:
  ~ISessionDeTravail() = default;
};

// Raised through the base's events manager when a work session starts or ends.
struct TSessionDeTravailChangeEvent {
  using Signature = void(ISessionDeTravail* ASession);
};

class TNetSessionDeTravail : public TObjetInterfacable, public ISessionDeTravail {
  ORB_INTERFACES(TObjetInterfacable, ISessionDeTravail)
 public:
  // Freed at zero. Over the events manager of its base and the base's control interface (neither
  // owned; both may be nil).
  TNetSessionDeTravail(TMulticastEventsManager* AGestionnaireEvenements, IControleBase* AControleBase);

  void Terminer() override;
  void Commencer() override;
  bool EstCommencee() override { return FCommencee; }

  // Whether a session of this class may start: false here.
  virtual bool EstActivable() { return false; }

  TMulticastEventsManager* GestionnaireEvenements() const { return FGestionnaireEvenements; }
  IControleBase* ControleBase() const { return FControleBase; }

 protected:
  ~TNetSessionDeTravail() override = default;

 private:
  void Signaler();

  TMulticastEventsManager* FGestionnaireEvenements;
  IControleBase* FControleBase;
  bool FCommencee = false;
};

// ---------------------------------------------------------------------------------------------

enum EDiskStatus : int32_t {
  DS_UnKnown,
  DS_Success,
  DS_FileNotFound,
  DS_PathNotFound,
  DS_DriveIsInvalid,
  DS_DiskHasFiles,
  DS_DiskIsEmpty,
  DS_NoDiskInDrive,
  DS_DiskIsUnAccessible,
  DS_DiskIsFull,
  DS_DiskIsCorrupted,
  DS_DiskIsUnFormatted,
  DS_DiskIsWriteProtected,
  DS_NetworkUnReachable,
};

// What a probe of a drive found: the error of reading its folder (0: none, else an errno value),
// whether it holds any entry, and the state of its file system.
struct TypeSondeDisque {
  int Erreur = 0;
  bool AvecFichiers = false;
  bool LectureSeule = false;
  bool Plein = false;
};

class TDisqueInfos {
 public:
  // Over the drive of the path (or the drive itself).
  explicit TDisqueInfos(const QString& ALecteurOuChemin);

  const QString& Lecteur() const { return FStrLecteur; }

  EDiskStatus GetStatutDisque(QString* AMessage = nullptr) const;
  plateforme::TypeLecteur GetTypeDisque() const;
  bool LeDisqueEstPret(QString* AMessage = nullptr) const;

  // Without AEstLecteur, the drive of the path is taken. The message (when asked for) is set only
  // when the probe failed: the error's text followed by " (drive/)".
  static EDiskStatus GetStatutDisque(const QString& ALecteur, QString* AMessage, bool AEstLecteur);
  static plateforme::TypeLecteur GetTypeDisque(const QString& ALecteur, bool AEstLecteur);
  // True for DS_Success, DS_FileNotFound, DS_DiskHasFiles, DS_DiskIsEmpty and DS_DiskIsFull.
  static bool LeDisqueEstPret(const QString& ALecteur, QString* AMessage, bool AEstLecteur);

  // The drive of a path: the mount point of its file system (the nearest existing folder when it
  // cannot be found); the path made absolute first.
  static QString LecteurDe(const QString& AChemin);
  // The status a probe gives (the mapping of the platform's errors).
  static EDiskStatus StatutDepuisSonde(const TypeSondeDisque& ASonde);
  // The errno value that stands for a status found without an error (full, read-only), else the
  // probe's own error.
  static int ErreurDeSonde(const TypeSondeDisque& ASonde);

  // Replaces the probe of the drives (tests: a drive without medium, a full disk); nil restores
  // the real one. Answers the former probe.
  using TypeFonctionSonde = std::function<TypeSondeDisque(const QString& ALecteur)>;
  static TypeFonctionSonde RemplacerSonde(TypeFonctionSonde ASonde);
  // The real probe: opendir/readdir on the drive's folder, statvfs on its file system.
  static TypeSondeDisque SonderLecteur(const QString& ALecteur);

 private:
  QString FStrLecteur;
};
