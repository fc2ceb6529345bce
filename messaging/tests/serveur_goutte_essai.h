#pragma once
// A server on loopback, on its own thread so that a blocking client can wait on it: it accepts one
// connection, sends its opening bytes, then the same line every APeriodeMs until ADureeMaxMs have
// passed or it is destroyed; then its closing bytes, when it has some (and it keeps the connection
// until it is destroyed), and closes. A server that dribbles its reply this way never lets a wait on
// the socket run out.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

// A listening socket for one connection on a free loopback port, given in APort.
inline int EcouterEnBoucleLocale(quint16& APort) {
  const int ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(ecoute, 1);
  socklen_t l = sizeof a;
  ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l);
  APort = ntohs(a.sin_port);
  return ecoute;
}

class TServeurGoutteAGoutte {
 public:
  TServeurGoutteAGoutte(QByteArray AOuverture, QByteArray ALigne, int APeriodeMs, int ADureeMaxMs,
                        QByteArray AFermeture = QByteArray())
      : FOuverture(std::move(AOuverture)), FLigne(std::move(ALigne)), FFermeture(std::move(AFermeture)) {
    FEcoute = EcouterEnBoucleLocale(FPort);
    FFil = std::thread([this, APeriodeMs, ADureeMaxMs] {
      pollfd p{FEcoute, POLLIN, 0};
      if (::poll(&p, 1, ADureeMaxMs) <= 0 || FFin) return;
      const int s = ::accept(FEcoute, nullptr, nullptr);
      if (s < 0) return;
      const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADureeMaxMs);
      bool ok = ::send(s, FOuverture.constData(), size_t(FOuverture.size()), MSG_NOSIGNAL) >= 0;
      while (ok && !FFin && std::chrono::steady_clock::now() < fin) {
        ok = ::send(s, FLigne.constData(), size_t(FLigne.size()), MSG_NOSIGNAL) >= 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(APeriodeMs));
        ++LignesEnvoyees;
      }
      if (ok && !FFin && !FFermeture.isEmpty()) {
        (void)!::send(s, FFermeture.constData(), size_t(FFermeture.size()), MSG_NOSIGNAL);
        while (!FFin) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::close(s);
    });
  }
  ~TServeurGoutteAGoutte() {
    FFin = true;
    FFil.join();
    ::close(FEcoute);
  }
  quint16 Port() const { return FPort; }
  std::atomic<int> LignesEnvoyees{0};

 private:
  QByteArray FOuverture;
  QByteArray FLigne;
  QByteArray FFermeture;
  int FEcoute = -1;
  quint16 FPort = 0;
  std::atomic<bool> FFin{false};
  std::thread FFil;
};
