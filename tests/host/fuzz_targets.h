// Entry points shared by the libFuzzer targets and the randomized test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::fuzz {

// Terminal input: decoded in pieces cut where the data says, every event mapped to a BIOS
// key, then the time-out. Aborts when an invariant breaks.
void DecoderInput(const uint8_t* data, size_t size);
// Program output on the pty, applied to video memory through libvterm.
void PtyOutput(const uint8_t* data, size_t size);

}  // namespace host::fuzz
