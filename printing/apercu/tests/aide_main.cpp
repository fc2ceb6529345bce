// The main of the preview tests: a widget application on the offscreen platform, without
// high-DPI scaling, so that pixel geometry and "Arial" (Liberation Sans) metrics stay stable.

#include "executer_tests.h"

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  return ExecuterTests<QApplication>(argc, argv);
}
