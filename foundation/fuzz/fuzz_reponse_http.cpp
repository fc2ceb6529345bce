// libFuzzer target: the HTTP client reading an answer. A server on the loopback address answers
// every request with the input's bytes and closes; the client runs a GET through its synchronous
// session with a short deadline and a small body cap, then reads the status, the type and the
// headers. A "Location" header is pointed back at the same server, so that a redirection never
// leaves the loopback address. Any failure must be an EExceptionWinhttp; a crash, a leak, an
// undefined behaviour or a slow input is a finding.

#include "client_http.h"
#include "module_fondation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray GReponse;
QTcpServer* GServeur = nullptr;

// The input with each "Location" header's value replaced by a path of the same server.
QByteArray SurLeMemeServeur(const QByteArray& AOctets) {
  QList<QByteArray> lignes = AOctets.split('\n');
  for (QByteArray& l : lignes)
    if (l.trimmed().toLower().startsWith("location")) l = "Location: /redirection\r";
  return lignes.join('\n');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
  // Only the loopback address is ever reached: no proxy.
  for (const char* variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(variable);
  static QCoreApplication application(*AArgc, *AArgv);
  EnregistrerModuleFondation();
  GServeur = new QTcpServer();
  if (!GServeur->listen(QHostAddress::LocalHost)) std::abort();
  QObject::connect(GServeur, &QTcpServer::newConnection, [] {
    while (QTcpSocket* s = GServeur->nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      // The answer goes once the request has come, then the server closes.
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        if (s->property("repondu").toBool()) return;
        s->setProperty("repondu", true);
        s->write(GReponse);
        s->disconnectFromHost();
      });
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  GReponse = SurLeMemeServeur(QByteArray(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille)));
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), GServeur->serverPort());
  TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/module.lng"), false);
  requete.DefinirDelaiMaximal(2000);
  requete.DefinirTailleMaximale(64 * 1024);
  try {
    requete.Executer();
    if (requete.Reponse().size() > 64 * 1024) __builtin_trap();
    (void)requete.StrStatutReponse();
    (void)requete.TypeMimeReponse();
    (void)requete.LireEntete("Content-Length");
  } catch (const EExceptionWinhttp& e) {
    // A failure leaves no body behind.
    if (!requete.Reponse().isEmpty()) __builtin_trap();
  }
  return 0;
}
