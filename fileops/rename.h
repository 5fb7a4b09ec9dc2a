// F6 on one file without marks: the file under the cursor renamed in its directory, with
// the overwrite question when the new name is taken.
#pragma once

#include <string>
#include <string_view>

namespace krilmain {

void RenameFile();

// The name trimmed of spaces at both ends and of one final dot; empty when a character
// outside the allowed set remains.
std::string CleanNewName(std::string_view text);

}  // namespace krilmain
