/*
 * Hands the command line to run_program, whose result becomes the exit status.
 */
#include "driver/program.h"

int main(int argc, char* argv[]) { return varno::run_program(argc, argv); }
