/*
 * Passes the command line on and returns the resulting exit status.
 */
#include "editor/app/Program.h"

int main(int argc, char** argv) { return lumeditor::runProgram(argc, argv); }
