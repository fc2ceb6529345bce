#pragma once
// The start of the toolkit's fuzz targets: Qt's offscreen platform, its messages silenced, and an
// application named ANom (a literal) kept to the end of the process, as Qt's objects outlive the
// fuzzer's loop. Called once, from LLVMFuzzerInitialize.

#include <QGuiApplication>

inline void DemarrerApplicationHorsEcran(const char* ANom) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(ANom), nullptr};
  new QGuiApplication(argc, argv);
}
