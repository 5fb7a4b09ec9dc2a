// Runs load-and-execute as the launcher does, then reports that it is still alive.
#include <cstdio>

#include "platform/command/process.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int err = dos::Exec(argv[1], argv[2]);
  std::printf("\nprobe alive: error %d, exit code %d\n", err, dos::ExitCode());
  return 0;
}
