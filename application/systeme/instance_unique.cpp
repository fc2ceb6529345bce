#include "instance_unique.h"

#include "chemins_surs.h"
#include "service_systemd.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

namespace {

// The message a second launch sends to the first.
constexpr char MessageActivation[] = "ACTIVER\n";

QString TexteErreurSysteme(int AErreur) { return QString::fromLocal8Bit(std::strerror(AErreur)); }

// A folder's or file's rights as chmod writes them ("0777").
QString TexteDroits(mode_t AMode) { return QStringLiteral("%1").arg(uint(AMode & 07777), 4, 8, QLatin1Char('0')); }

// The user and the process at the other end of a local socket.
bool LireIdentitePair(qintptr ADescripteur, ucred& AIdentite) {
  socklen_t longueur = sizeof AIdentite;
  return ::getsockopt(int(ADescripteur), SOL_SOCKET, SO_PEERCRED, &AIdentite, &longueur) == 0;
}

}  // namespace

QString DossierVerrous() {
  const QString force = qEnvironmentVariable("ORB_DOSSIER_VERROUS");
  if (!force.isEmpty()) return QDir::cleanPath(force);
  return QStringLiteral("/run/") + QLatin1String(NomDossierExecution);
}

bool VerifierDossierPrive(const QString& AChemin, bool ACreer, QString* ARaison) {
  auto refuser = [&](const QString& ATexte) {
    if (ARaison) *ARaison = QStringLiteral("le dossier %1 %2").arg(AChemin, ATexte);
    return false;
  };
  const QByteArray chemin = QFile::encodeName(AChemin);
  struct stat st {};
  if (::lstat(chemin.constData(), &st) != 0) {
    if (errno != ENOENT || !ACreer) return refuser(QStringLiteral("est inaccessible (%1)").arg(TexteErreurSysteme(errno)));
    if (::mkdir(chemin.constData(), 0700) != 0 && errno != EEXIST)
      return refuser(QStringLiteral("ne peut pas être créé (%1)").arg(TexteErreurSysteme(errno)));
    if (::lstat(chemin.constData(), &st) != 0) return refuser(QStringLiteral("est inaccessible (%1)").arg(TexteErreurSysteme(errno)));
  }
  if (S_ISLNK(st.st_mode)) return refuser(QStringLiteral("est un lien symbolique"));
  if (!S_ISDIR(st.st_mode)) return refuser(QStringLiteral("n'est pas un dossier"));
  if (st.st_uid != ::geteuid())
    return refuser(QStringLiteral("appartient à l'utilisateur %1 et non à %2")
                       .arg(NomCompte(st.st_uid), NomCompte(::geteuid())));
  // Whoever could write in it may have left links or files there: it is not ours any more.
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return refuser(QStringLiteral("peut être modifié par d'autres utilisateurs (droits %1 : chmod go-w %2)")
                       .arg(TexteDroits(st.st_mode), ArgumentShell(AChemin)));
  // Its parent must not let another user put a folder of theirs in its place.
  QString raisonParent;
  if (!CheminProtege(QFileInfo(AChemin).absolutePath(), &raisonParent))
    return refuser(QStringLiteral("n'est pas protégé : %1").arg(raisonParent));
  if (st.st_mode & 077) {
    // Readable by others only: closed again, on the folder itself (never through a link).
    const int fd = ::open(chemin.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool ferme = fd >= 0 && ::fchmod(fd, 0700) == 0;
    if (fd >= 0) ::close(fd);
    if (!ferme) return refuser(QStringLiteral("est ouvert aux autres utilisateurs et ses droits ne peuvent pas être réduits"));
  }
  return true;
}

TInstanceUnique::TInstanceUnique(const QString& ANom, const QString& ADossier)
    : FNom(ANom), FDossier(QDir::cleanPath(QDir().absoluteFilePath(ADossier.isEmpty() ? DossierVerrous() : ADossier))) {
  // Any name becomes a short, safe file name: its hash (the socket path must stay short).
  const QByteArray empreinte = QCryptographicHash::hash(ANom.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  const QString base = FDossier + QStringLiteral("/instance-") + QString::fromLatin1(empreinte);
  FCheminVerrou = base + QStringLiteral(".lock");
  FCheminSocket = base + QStringLiteral(".sock");
  // The abstract name depends on the machine folder too, so that a moved folder (tests) moves it.
  const QByteArray abstrait =
      QCryptographicHash::hash((FDossier + QLatin1Char('\n') + ANom).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  FNomAbstrait = QStringLiteral("orbalis-instance-") + QString::fromLatin1(abstrait);
}

TInstanceUnique::~TInstanceUnique() {
  if (FServeurAbstrait) FServeurAbstrait->close();
  FServeurAbstrait.reset();
  // The socket goes before the lock: a copy that takes the lock next finds no socket of ours.
  if (FServeurMachine) FServeurMachine->close();
  FServeurMachine.reset();
  // The lock file stays: removing it could let two copies lock two different files.
  if (FDescripteurVerrou >= 0) ::close(FDescripteurVerrou);
}

TypeEtatInstance TInstanceUnique::Refuser(const QString& ARaison) {
  FErreur = ARaison;
  return TypeEtatInstance::Erreur;
}

TypeEtatInstance TInstanceUnique::Acquerir() {
  if (FDetenu) return TypeEtatInstance::Detenu;
  FErreur.clear();
  const QByteArray dossier = QFile::encodeName(FDossier);
  const uid_t moi = ::geteuid();
  struct stat st {};
  bool existe = ::lstat(dossier.constData(), &st) == 0;
  if (!existe) {
    // Created by the one who may write its parent: root for /run, anyone for a moved folder.
    if (::mkdir(dossier.constData(), 0755) != 0 && errno != EEXIST) {
      if ((errno == EACCES || errno == EPERM || errno == EROFS) && moi != 0) return AcquerirNomAbstrait(false);
      return Refuser(QStringLiteral("le dossier %1 ne peut pas être créé (%2)").arg(FDossier, TexteErreurSysteme(errno)));
    }
    existe = ::lstat(dossier.constData(), &st) == 0;
    if (!existe) return Refuser(QStringLiteral("le dossier %1 est inaccessible (%2)").arg(FDossier, TexteErreurSysteme(errno)));
  }
  // Only a real folder of root (or of this user) that nobody else can write to is trusted:
  // whoever else could write there could hold the lock or answer in the service's place. Each
  // refusal names whose it is and the one command that mends it (root's folder, as the service's
  // unit makes it), the name quoted for the shell; or another folder through ORB_DOSSIER_VERROUS.
  const QString dossierShell = ArgumentShell(FDossier);
  const QString autre = QStringLiteral(", ou choisissez un autre dossier avec ORB_DOSSIER_VERROUS");
  if (S_ISLNK(st.st_mode))
    return Refuser(QStringLiteral("le dossier %1 est un lien symbolique (mettez à sa place un dossier de root, en root : "
                                  "rm %2 && mkdir -m 0755 %2%3)")
                       .arg(FDossier, dossierShell, autre));
  if (!S_ISDIR(st.st_mode))
    return Refuser(QStringLiteral("le dossier %1 n'est pas un dossier (déplacez-le, puis, en root : mkdir -m 0755 %2%3)")
                       .arg(FDossier, dossierShell, autre));
  if (st.st_uid != 0 && st.st_uid != moi)
    return Refuser(QStringLiteral("le dossier %1 appartient à l'utilisateur %2 (vérifiez son contenu, puis, en root : "
                                  "chown -R root %3 && chmod go-w %3%4)")
                       .arg(FDossier, NomCompte(st.st_uid), dossierShell, autre));
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return Refuser(QStringLiteral("le dossier %1 peut être modifié par d'autres utilisateurs (droits %2 : chmod go-w %3%4)")
                       .arg(FDossier, TexteDroits(st.st_mode), dossierShell, autre));
  QString raison;
  if (!CheminProtege(FDossier, &raison))
    return Refuser(QStringLiteral("le dossier %1 n'est pas protégé : %2").arg(FDossier, raison));
  // Nor a folder reached through a level another user may replace as it is given or as one link of
  // a chain leads (the resolved path alone does not show a link on the way).
  if (const TypeRefusChemin refus = RefusCheminRemplacable(FDossier); refus.Refuse())
    return Refuser(
        refus.Raison == RaisonCheminNonSur::DossierModifiable
            ? QStringLiteral("le dossier %1 n'est pas protégé : %2 est dans le dossier %3, où d'autres utilisateurs "
                             "peuvent écrire (droits %4 : chmod go-w %5%6)")
                  .arg(FDossier, refus.Niveau, refus.Dossier, TexteDroits(mode_t(refus.Droits)),
                       ArgumentShell(refus.Dossier), autre)
            : QStringLiteral("le dossier %1 n'est pas protégé : %2, sur le chemin %3, %4 l'utilisateur %5, qui peut "
                             "le remplacer (choisissez un autre dossier avec ORB_DOSSIER_VERROUS)")
                  .arg(FDossier, refus.Niveau, refus.Chemin,
                       refus.Raison == RaisonCheminNonSur::LienAutreProprietaire
                           ? QStringLiteral("est un lien symbolique de")
                           : QStringLiteral("appartient à"),
                       NomCompte(refus.Proprietaire)));
  if (st.st_uid == moi) return AcquerirMachine();
  // A copy of the folder's owner answers on its socket: only it can have made one there.
  if (Contacter(FCheminSocket, false, true)) return TypeEtatInstance::AutreInstance;
  return AcquerirNomAbstrait(false);
}

TypeEtatInstance TInstanceUnique::AcquerirMachine() {
  const int fd = ::open(QFile::encodeName(FCheminVerrou).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Refuser(QStringLiteral("le verrou %1 ne peut pas être ouvert (%2)").arg(FCheminVerrou, TexteErreurSysteme(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    // Nobody holds a lock the copies never opened: it may go, and the next start makes its own.
    return Refuser(QStringLiteral("le verrou %1 n'est pas un fichier de l'utilisateur %2 (retirez-le : rm %3)")
                       .arg(FCheminVerrou, NomCompte(::geteuid()), ArgumentShell(FCheminVerrou)));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int erreur = errno;
    ::close(fd);
    if (erreur != EWOULDBLOCK)
      return Refuser(QStringLiteral("le verrou %1 ne peut pas être pris (%2)").arg(FCheminVerrou, TexteErreurSysteme(erreur)));
    Contacter(FCheminSocket, false, true);
    return TypeEtatInstance::AutreInstance;
  }
  FDescripteurVerrou = fd;
  // Every user may connect: the copies of ordinary users learn from it that this one runs.
  auto serveur = std::make_unique<QLocalServer>();
  serveur->setSocketOptions(QLocalServer::WorldAccessOption);
  QLocalServer::removeServer(FCheminSocket);
  if (!serveur->listen(FCheminSocket)) {
    const QString texte = serveur->errorString();
    ::close(FDescripteurVerrou);
    FDescripteurVerrou = -1;
    return Refuser(QStringLiteral("la socket %1 ne peut pas être ouverte (%2)").arg(FCheminSocket, texte));
  }
  Ecouter(*serveur);
  FServeurMachine = std::move(serveur);
  // The name of ordinary users too, when free, so that their copies starting now find this one.
  AcquerirNomAbstrait(true);
  FDetenu = true;
  return TypeEtatInstance::Detenu;
}

TypeEtatInstance TInstanceUnique::AcquerirNomAbstrait(bool AFacultatif) {
  auto serveur = std::make_unique<QLocalServer>();
  serveur->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (serveur->listen(FNomAbstrait)) {
    Ecouter(*serveur);
    FServeurAbstrait = std::move(serveur);
    FDetenu = true;
    return TypeEtatInstance::Detenu;
  }
  const bool pris = serveur->serverError() == QAbstractSocket::AddressInUseError;
  if (AFacultatif) {
    // This copy runs anyway: an ordinary user holding the name must not be able to stop it.
    QString pair;
    if (pris && Contacter(FNomAbstrait, true, false, &pair))
      qWarning("Une autre copie de l'application fonctionne déjà sur ce poste (%s).", qUtf8Printable(pair));
    return TypeEtatInstance::Detenu;
  }
  if (pris) {
    Contacter(FNomAbstrait, true, true);
    return TypeEtatInstance::AutreInstance;
  }
  return Refuser(QStringLiteral("le nom %1 ne peut pas être pris (%2)").arg(FNomAbstrait, serveur->errorString()));
}

bool TInstanceUnique::Contacter(const QString& ANom, bool AAbstrait, bool AActiver, QString* APair) {
  QLocalSocket socket;
  if (AAbstrait) socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(ANom);
  if (!socket.waitForConnected(2000)) return false;
  ucred identite{};
  if (LireIdentitePair(socket.socketDescriptor(), identite)) {
    FPidAutre = identite.pid;
    FUidAutre = identite.uid;
    if (APair) *APair = QStringLiteral("utilisateur %1, processus %2").arg(identite.uid).arg(identite.pid);
  }
  if (AActiver) {
    socket.write(MessageActivation);
    socket.waitForBytesWritten(2000);
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
  return true;
}

void TInstanceUnique::Ecouter(QLocalServer& AServeur) {
  QLocalServer* serveur = &AServeur;
  QObject::connect(serveur, &QLocalServer::newConnection, serveur, [this, serveur] { AccepterConnexions(serveur); });
}

void TInstanceUnique::AccepterConnexions(QLocalServer* AServeur) {
  while (QLocalSocket* socket = AServeur->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only the same user (or root) may bring this copy forward; others only learn that it runs.
    ucred identite{};
    if (!LireIdentitePair(socket->socketDescriptor(), identite) || (identite.uid != ::geteuid() && identite.uid != 0)) {
      socket->abort();
      continue;
    }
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
