#pragma once
// The single-instance guard of a program: a lock file held for the life of the process, and a
// local socket beside it through which a second launch asks the first one to come forward.
// Both live in a private folder of the user (or of the service), so that another local user can
// neither take the name nor speak to the socket.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace plateforme {

// The folder of the locks: $ORB_DOSSIER_VERROUS when set, else $XDG_RUNTIME_DIR/orbalis, else a
// folder "orbalis-<uid>" in the temporary folder; created with owner-only rights.
QString DossierVerrous();

class TInstanceUnique {
 public:
  // ANom: the name of the guard ("Global\Contrôleur Ob"); any text, turned into a file name.
  explicit TInstanceUnique(const QString& ANom, const QString& ADossier = QString());
  ~TInstanceUnique();
  TInstanceUnique(const TInstanceUnique&) = delete;
  TInstanceUnique& operator=(const TInstanceUnique&) = delete;

  // True when this process now holds the name (until it ends or the object is freed); false when
  // another process holds it, in which case that process has been asked to come forward.
  bool Acquerir();
  bool Detenu() const { return FDetenu; }

  // Called on the holder's main thread each time another launch asks it to come forward.
  void DefinirSurActivation(std::function<void()> AReaction) { FSurActivation = std::move(AReaction); }

  QString CheminVerrou() const { return FCheminVerrou; }
  QString CheminSocket() const { return FCheminSocket; }

 private:
  void PrevenirAutreInstance();
  void AccepterConnexions();

  QString FCheminVerrou;
  QString FCheminSocket;
  std::unique_ptr<QLockFile> FVerrou;
  std::unique_ptr<QLocalServer> FServeur;
  std::function<void()> FSurActivation;
  bool FDetenu = false;
};

}  // namespace plateforme
