// The main of the screens' tests: a widget application on the offscreen platform, without high-DPI
// scaling, so that pixel geometry stays stable.

#include "executer_tests.h"

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  return ExecuterTests<QApplication>(argc, argv);
}
