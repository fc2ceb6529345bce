// The main of the graphic library's tests: the shared one, with the application object that
// widgets need (on the offscreen platform). It wins over the main of the shared test library.

#include "executer_tests.h"

#include <QApplication>

int main(int argc, char** argv) { return ExecuterTests<QApplication>(argc, argv); }
