// The main of every test binary that needs no widgets.

#include "executer_tests.h"

#include <QCoreApplication>

int main(int argc, char** argv) { return ExecuterTests<QCoreApplication>(argc, argv); }
