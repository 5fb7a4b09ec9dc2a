/*
 * Passes the process arguments to ViewerMain and returns its exit code.
 */
#include "viewer/viewer.h"

int main(int argc, char** argv) {
  return ViewerMain(argc, argv);
}
