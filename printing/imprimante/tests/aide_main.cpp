// The main of the printing tests: the shared one, with an application object that has fonts and
// widgets (on the offscreen platform).

#include "executer_tests.h"

#include <QApplication>

int main(int argc, char** argv) { return ExecuterTests<QApplication>(argc, argv); }
