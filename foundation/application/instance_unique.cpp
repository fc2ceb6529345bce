#include "instance_unique.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <unistd.h>

namespace plateforme {

namespace {

// The message a second launch sends to the first.
constexpr char MessageActivation[] = "ACTIVER\n";

QString CreerDossierPrive(const QString& AChemin) {
  QDir d;
  if (!d.exists(AChemin)) d.mkpath(AChemin);
  QFile::setPermissions(AChemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return AChemin;
}

}  // namespace

QString DossierVerrous() {
  const QString force = qEnvironmentVariable("ORB_DOSSIER_VERROUS");
  if (!force.isEmpty()) return CreerDossierPrive(force);
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return CreerDossierPrive(runtime + QStringLiteral("/orbalis"));
  return CreerDossierPrive(QDir::tempPath() + QStringLiteral("/orbalis-") + QString::number(::getuid()));
}

TInstanceUnique::TInstanceUnique(const QString& ANom, const QString& ADossier) {
  const QString dossier = ADossier.isEmpty() ? DossierVerrous() : CreerDossierPrive(ADossier);
  // Any name becomes a short, safe file name: its hash (the socket path must stay short).
  const QByteArray empreinte =
      QCryptographicHash::hash(ANom.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  const QString base = dossier + QStringLiteral("/instance-") + QString::fromLatin1(empreinte);
  FCheminVerrou = base + QStringLiteral(".lock");
  FCheminSocket = base + QStringLiteral(".sock");
}

TInstanceUnique::~TInstanceUnique() {
  if (FServeur) FServeur->close();
  FServeur.reset();
  if (FVerrou) FVerrou->unlock();
}

bool TInstanceUnique::Acquerir() {
  if (FDetenu) return true;
  FVerrou = std::make_unique<QLockFile>(FCheminVerrou);
  // A lock left by a process that no longer runs is taken over; a live holder is never.
  FVerrou->setStaleLockTime(0);
  if (!FVerrou->tryLock(0)) {
    FVerrou.reset();
    PrevenirAutreInstance();
    return false;
  }
  FDetenu = true;
  FServeur = std::make_unique<QLocalServer>();
  FServeur->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(FCheminSocket);
  if (FServeur->listen(FCheminSocket))
    QObject::connect(FServeur.get(), &QLocalServer::newConnection, [this] { AccepterConnexions(); });
  return true;
}

void TInstanceUnique::PrevenirAutreInstance() {
  QLocalSocket socket;
  socket.connectToServer(FCheminSocket);
  if (!socket.waitForConnected(2000)) return;
  socket.write(MessageActivation);
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
}

void TInstanceUnique::AccepterConnexions() {
  while (QLocalSocket* socket = FServeur->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto traiter = [this, socket] {
      // Only the expected message counts; anything longer is dropped.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();
        return;
      }
      const QByteArray ligne = socket->readLine(64);
      socket->disconnectFromServer();
      if (ligne == MessageActivation && FSurActivation) {
        try {
          FSurActivation();
        } catch (...) {
          qWarning("Erreur pendant l'activation demandée par une autre instance");
        }
      }
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, traiter);
    // What arrived before the connection was taken is read at once.
    traiter();
  }
}
}  // namespace plateforme
