// libFuzzer entry point; the target is chosen at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_TARGET_input)
  host::fuzz::DecoderInput(data, size);
#elif defined(FUZZ_TARGET_pty)
  host::fuzz::PtyOutput(data, size);
#endif
  return 0;
}
