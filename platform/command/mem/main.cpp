/*
 * Process entry point: MemMain's return value becomes the exit status.
 */
#include "platform/command/mem/mem.h"

int main(int argc, char** argv) {
  return MemMain(argc, argv);
}
