#include "signaux.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace plateforme {

namespace {

// The write end of the pipe, read by the signal handler (async-signal-safe access only).
std::atomic<int> GDescripteurEcriture{-1};

void GestionnaireSignal(int ASignal) {
  const int sauvegardeErrno = errno;
  const int fd = GDescripteurEcriture.load();
  if (fd >= 0) {
    const unsigned char octet = static_cast<unsigned char>(ASignal);
    // A full pipe only loses a repeated signal; the first one is already waiting.
    [[maybe_unused]] ssize_t n = ::write(fd, &octet, 1);
  }
  errno = sauvegardeErrno;
}

struct TSurveillance {
  int Lecture = -1;
  int Ecriture = -1;
  struct sigaction AncienTerm {};
  struct sigaction AncienInt {};
  struct sigaction AncienHup {};
  std::unique_ptr<QSocketNotifier> Notificateur;
  TypeReactionSignal Reaction;
};

std::unique_ptr<TSurveillance> GSurveillance;

void LireSignaux() {
  if (!GSurveillance) return;
  unsigned char tampon[16];
  for (;;) {
    const ssize_t n = ::read(GSurveillance->Lecture, tampon, sizeof tampon);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      // The reaction may remove the watch: keep a copy of it.
      TypeReactionSignal reaction = GSurveillance ? GSurveillance->Reaction : TypeReactionSignal();
      try {
        if (reaction) reaction(int(tampon[i]));
      } catch (...) {
        // Nothing may unwind through the event loop; the reaction reports its own failures.
        qWarning("Erreur inattendue pendant le traitement du signal %d", int(tampon[i]));
      }
      if (!GSurveillance) return;
    }
  }
}

}  // namespace

bool SurveillerSignauxArret(TypeReactionSignal AReaction) {
  if (GSurveillance) {
    GSurveillance->Reaction = std::move(AReaction);
    return true;
  }
  if (!QCoreApplication::instance()) return false;
  int tubes[2];
  if (::pipe2(tubes, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto s = std::make_unique<TSurveillance>();
  s->Lecture = tubes[0];
  s->Ecriture = tubes[1];
  s->Reaction = std::move(AReaction);
  s->Notificateur = std::make_unique<QSocketNotifier>(s->Lecture, QSocketNotifier::Read);
  QObject::connect(s->Notificateur.get(), &QSocketNotifier::activated, [] { LireSignaux(); });
  GDescripteurEcriture.store(s->Ecriture);

  struct sigaction action {};
  action.sa_handler = &GestionnaireSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &s->AncienTerm);
  // A hang-up or an interruption the process was started to ignore (nohup, a job put in the
  // background by a script) stays ignored: the program must outlive the terminal it came from.
  const auto surveillerSaufIgnore = [&action](int ASignal, struct sigaction& AAncien) {
    ::sigaction(ASignal, nullptr, &AAncien);
    if ((AAncien.sa_flags & SA_SIGINFO) || AAncien.sa_handler != SIG_IGN) ::sigaction(ASignal, &action, nullptr);
  };
  surveillerSaufIgnore(SIGINT, s->AncienInt);
  surveillerSaufIgnore(SIGHUP, s->AncienHup);
  GSurveillance = std::move(s);
  return true;
}

void ArreterSurveillanceSignaux() {
  if (!GSurveillance) return;
  std::unique_ptr<TSurveillance> s = std::move(GSurveillance);
  ::sigaction(SIGTERM, &s->AncienTerm, nullptr);
  ::sigaction(SIGINT, &s->AncienInt, nullptr);
  ::sigaction(SIGHUP, &s->AncienHup, nullptr);
  GDescripteurEcriture.store(-1);
  s->Notificateur.reset();
  ::close(s->Lecture);
  ::close(s->Ecriture);
}

bool SurveillanceSignauxActive() { return GSurveillance != nullptr; }

QString NomSignal(int ASignal) {
  switch (ASignal) {
    case SIGTERM:
      return QStringLiteral("SIGTERM");
    case SIGINT:
      return QStringLiteral("SIGINT");
    case SIGHUP:
      return QStringLiteral("SIGHUP");
    default:
      return QStringLiteral("%1").arg(ASignal);
  }
}

}  // namespace plateforme
