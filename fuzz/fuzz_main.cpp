// libFuzzer entry point; the target is chosen at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

// Called repeatedly in one process, once per input. The first macro that matches picks the body;
// with none, the input is ignored. Failures abort inside the target, so the result is 0 whenever
// it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_TARGET_state)
  kril::fuzz::StateFiles(data, size);
#elif defined(FUZZ_TARGET_selection)
  kril::fuzz::SelectionFile(data, size);
#elif defined(FUZZ_TARGET_menu)
  kril::fuzz::UserMenuFile(data, size);
#elif defined(FUZZ_TARGET_extensions)
  kril::fuzz::AssociationFile(data, size);
#elif defined(FUZZ_TARGET_viewer)
  kril::fuzz::ViewerLines(data, size);
#elif defined(FUZZ_TARGET_text)
  kril::fuzz::EditorText(data, size);
#elif defined(FUZZ_TARGET_batch)
  kril::fuzz::BatchFile(data, size);
#endif
  return 0;
}
