// Whole-file writing of the file manager's own files (KRIL.CFG, KRIL.TMP, KRIL.SEL).
#pragma once

#include <cstddef>
#include <string_view>

namespace krilmain {

// Writes a whole file so that a crash or a full disk never leaves it torn: the data goes
// into a temporary file of the same directory, which then replaces the old file in one
// step. Returns a DOS error; on failure the old file is untouched.
int WriteFileReplacing(std::string_view path, const void* data, size_t size);

}  // namespace krilmain
