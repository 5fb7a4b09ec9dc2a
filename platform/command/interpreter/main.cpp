/*
 * Passes the process arguments to CommandMain and exits with its result.
 */
#include "platform/command/interpreter/interpreter.h"

int main(int argc, char** argv) {
  return command::CommandMain(argc, argv);
}
