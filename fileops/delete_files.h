// F8 on files, F6 on one file without marks, F7: delete, rename and make directory in the
// active panel's directory.
#pragma once

#include <string>
#include <string_view>

void DeleteFiles();
void RenameFile();
void MakeDirectory();

// The name trimmed of spaces at both ends and of one final dot; empty when a character
// outside the allowed set remains.
std::string CleanNewName(std::string_view text);
