#pragma once
// A private X server for the tests that need real windows: Xvfb on the first free display number
// from 60 on, with its own authority file (a random cookie), stopped and cleaned up by the
// destructor. The environment for a child process that should use it comes from Environnement().

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

class ServeurXEssai {
 public:
  ServeurXEssai() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xauth")).isEmpty() || !FDossier.isValid()) {
      FErreur = QStringLiteral("Xvfb ou xauth absent (scripts/installer-dependances.sh les installe)");
      return;
    }
    FAutorite = FDossier.filePath(QStringLiteral("Xauthority"));
    QFile(FAutorite).open(QIODevice::WriteOnly);
    QString cookie;
    for (int i = 0; i < 4; ++i) cookie += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    for (int numero = 60; numero < 160 && FNumero < 0; ++numero) {
      if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(numero)) ||
          QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(numero)))
        continue;
      const QString affichage = QStringLiteral(":%1").arg(numero);
      if (QProcess::execute(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), FAutorite,
                                                       QStringLiteral("add"), affichage, QStringLiteral("."), cookie}) != 0)
        continue;
      FServeur.setProcessChannelMode(QProcess::MergedChannels);
      FServeur.start(QStringLiteral("Xvfb"), {affichage, QStringLiteral("-auth"), FAutorite, QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1024x768x24"), QStringLiteral("-dpi"), QStringLiteral("96")});
      if (!FServeur.waitForStarted(10000)) continue;
      // Ready once its socket is there and the number's lock names our server: two tests starting
      // at once may both try a number, and the socket may then be the other server's (whose cookie
      // is not ours); the loser stops, or is stopped here, and tries the next number.
      for (int essai = 0; essai < 200 && FServeur.state() == QProcess::Running; ++essai) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(numero))) {
          QFile verrou(QStringLiteral("/tmp/.X%1-lock").arg(numero));
          if (verrou.open(QIODevice::ReadOnly) && verrou.readAll().trimmed().toLongLong() == FServeur.processId())
            FNumero = numero;
          break;
        }
        QThread::msleep(25);
      }
      if (FNumero < 0) Arreter();
    }
    if (FNumero < 0) FErreur = QStringLiteral("aucun affichage libre pour Xvfb");
  }
  ~ServeurXEssai() { Arreter(); }
  ServeurXEssai(const ServeurXEssai&) = delete;
  ServeurXEssai& operator=(const ServeurXEssai&) = delete;

  bool Pret() const { return FNumero >= 0; }
  const QString& Erreur() const { return FErreur; }
  QString Affichage() const { return QStringLiteral(":%1").arg(FNumero); }
  QProcessEnvironment Environnement() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), Affichage());
    e.insert(QStringLiteral("XAUTHORITY"), FAutorite);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    return e;
  }

 private:
  void Arreter() {
    if (FServeur.state() != QProcess::NotRunning) {
      FServeur.terminate();
      if (!FServeur.waitForFinished(5000)) {
        FServeur.kill();
        FServeur.waitForFinished(5000);
      }
    }
  }
  QTemporaryDir FDossier;
  QString FAutorite;
  QProcess FServeur;
  int FNumero = -1;
  QString FErreur;
};
