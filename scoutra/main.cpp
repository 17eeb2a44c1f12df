/*
 * Hands the command line straight to ScoutraMain and returns its result as the process exit code.
 */
#include "scoutra/ScoutraApp.h"

int main(int argc, char** argv) { return ScoutraMain(argc, argv); }
