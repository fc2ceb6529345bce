#pragma once
// The Qt application object of the programs without a screen: no exception ever unwinds through
// the event loop; one raised by a handler goes to the global application object's handler.

#include <QCoreApplication>

class TApplicationQt : public QCoreApplication {
 public:
  TApplicationQt(int& argc, char** argv) : QCoreApplication(argc, argv) {}
  bool notify(QObject* AReceveur, QEvent* AEvenement) override;
};
