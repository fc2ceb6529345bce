#pragma once
// The single-instance guard of a program: one copy per machine, whatever the user.
//
// Two levels, so that no unprivileged user can keep the service from starting:
// - the machine folder of the locks (/run/orbalis, the service unit's runtime folder; movable by
//   $ORB_DOSSIER_VERROUS) belongs to root and only root writes in it. A copy whose user owns that
//   folder (root, or the user who moved it) holds an exclusive lock on a file only it can open,
//   and listens on a socket beside it that every user may connect to. Since nobody else can
//   create a file there, a socket that answers in that folder is proof that such a copy runs.
// - every copy also takes a name in the machine's abstract socket namespace, which any user may
//   take and which is freed when its holder ends: it keeps the copies of ordinary users apart.
//   A copy of the machine folder's owner starts even when an ordinary user holds that name (it
//   only notes the other copy in the log): holding the name blocks nothing but other users.
// A second launch refused by either level asks the running copy to come forward; the request is
// acted on only when it comes from the same user or from root.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace plateforme {

// The machine folder of the locks: $ORB_DOSSIER_VERROUS when set, else "/run/orbalis".
QString DossierVerrous();

// Checks a private folder of the current user: a real folder (not a symbolic link) owned by the
// effective user, with no right for the group or the others (a folder of ours with more rights
// is brought back to 0700). Creates it (0700) when it is missing and ACreer is true. False with
// the reason when it cannot be used.
bool VerifierDossierPrive(const QString& AChemin, bool ACreer, QString* ARaison = nullptr);

enum class TypeEtatInstance { Detenu, AutreInstance, Erreur };

class TInstanceUnique {
 public:
  // ANom: the name of the guard ("Global\Contrôleur Ob"); any text, turned into a file name.
  // ADossier: the machine folder of the locks (DossierVerrous() when empty).
  explicit TInstanceUnique(const QString& ANom, const QString& ADossier = QString());
  ~TInstanceUnique();
  TInstanceUnique(const TInstanceUnique&) = delete;
  TInstanceUnique& operator=(const TInstanceUnique&) = delete;

  // Detenu: this process now holds the name (until it ends or the object is freed).
  // AutreInstance: another copy holds it and has been asked to come forward.
  // Erreur: the folder of the locks cannot be used; Erreur() says why, naming it.
  TypeEtatInstance Acquerir();
  bool Detenu() const { return FDetenu; }
  QString Erreur() const { return FErreur; }
  // True when this copy holds the lock of the machine folder (it owns that folder).
  bool DetientVerrouMachine() const { return FDescripteurVerrou >= 0; }

  // Called on the holder's main thread each time another launch asks it to come forward.
  void DefinirSurActivation(std::function<void()> AReaction) { FSurActivation = std::move(AReaction); }

  QString Dossier() const { return FDossier; }
  QString CheminVerrou() const { return FCheminVerrou; }
  QString CheminSocket() const { return FCheminSocket; }
  // The name taken in the abstract socket namespace.
  QString NomAbstrait() const { return FNomAbstrait; }
  // After AutreInstance: the process that holds the name and its user, as the system gave them
  // on the connection (0 and -1 when they could not be read).
  qint64 PidAutreInstance() const { return FPidAutre; }
  qint64 UidAutreInstance() const { return FUidAutre; }

 private:
  TypeEtatInstance Refuser(const QString& ARaison);
  TypeEtatInstance AcquerirMachine();
  TypeEtatInstance AcquerirNomAbstrait(bool AFacultatif);
  bool Contacter(const QString& ANom, bool AAbstrait, bool AActiver, QString* APair = nullptr);
  void Ecouter(QLocalServer& AServeur);
  void AccepterConnexions(QLocalServer* AServeur);

  QString FNom;
  QString FDossier;
  QString FCheminVerrou;
  QString FCheminSocket;
  QString FNomAbstrait;
  QString FErreur;
  int FDescripteurVerrou = -1;
  std::unique_ptr<QLocalServer> FServeurMachine;
  std::unique_ptr<QLocalServer> FServeurAbstrait;
  std::function<void()> FSurActivation;
  bool FDetenu = false;
  qint64 FPidAutre = 0;
  qint64 FUidAutre = -1;
};

}  // namespace plateforme
