// F5 and F6 on files: copy or move the marked files (or the file under the cursor) of the
// active panel into the other panel's directory, with the overwrite question.
#pragma once

#include <string>
#include <string_view>

namespace krilmain {

// Set by the answer "All"; the main loop clears it at the start of every turn.
extern bool OverwriteAll;
void ClearOverwriteAll();

void CopyFiles();
void MoveFiles();

// Drawn inside the progress box (rows 12 to 14): true for Yes or All, false for No.
bool OverwritePrompt(std::string_view name);

// The name of the active panel's entry the cursor should stand on once every marked
// entry has gone.
std::string NextCursorName();

}  // namespace krilmain
