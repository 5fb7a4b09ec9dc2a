/*
 * Process entry point: LcopyMain's return value becomes the exit status.
 */
#include "platform/command/lcopy/lcopy.h"

int main(int argc, char** argv) {
  return LcopyMain(argc, argv);
}
