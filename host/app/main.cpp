/*
 * Entry point: run gets the command line, and main returns 0 afterwards.
 */
#include "run.h"

int main(int argc, char** argv) {
  app::run(argc, argv);
  return 0;
}
