// libFuzzer entry point for the command line readers.
#include <cstdlib>

#include "tests/command/parse_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!command_test::FuzzCommandLine(data, size)) std::abort();
  return 0;
}
