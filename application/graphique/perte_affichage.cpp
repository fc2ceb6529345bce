#include "perte_affichage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <dlfcn.h>

namespace {

QtMessageHandler GPrecedent = nullptr;
bool GInstalle = false;
bool GEnCours = false;
std::function<void()>& Reaction() {
  static std::function<void()> reaction;
  return reaction;
}

void Gestionnaire(QtMsgType AType, const QMessageLogContext& AContexte, const QString& AMessage) {
  // Only on the main thread, once: the reaction ends the process, and what it writes meanwhile
  // goes on to the previous handler.
  if (!GEnCours && AType != QtDebugMsg && AType != QtInfoMsg && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread() && ConnexionAffichageRompue()) {
    GEnCours = true;
    if (GPrecedent) GPrecedent(AType, AContexte, AMessage);
    if (const std::function<void()> reaction = Reaction()) reaction();
    return;
  }
  if (GPrecedent) GPrecedent(AType, AContexte, AMessage);
}

}  // namespace

bool ConnexionAffichageRompue() {
#if QT_CONFIG(xcb)
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application) return false;
  const auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  // The platform plugin loaded the X library: its function is taken from there, so that the program
  // needs no X header or library of its own.
  using TypeErreurConnexion = int (*)(xcb_connection_t*);
  static const auto erreur = reinterpret_cast<TypeErreurConnexion>(::dlsym(RTLD_DEFAULT, "xcb_connection_has_error"));
  return erreur && erreur(x11->connection()) != 0;
#else
  return false;
#endif
}

void SurveillerPerteAffichage(std::function<void()> AReaction) {
  Reaction() = std::move(AReaction);
  if (GInstalle) return;
  GPrecedent = qInstallMessageHandler(&Gestionnaire);
  GInstalle = true;
}

void ArreterSurveillancePerteAffichage() {
  if (!GInstalle) return;
  qInstallMessageHandler(GPrecedent);
  GPrecedent = nullptr;
  GInstalle = false;
  Reaction() = nullptr;
}
