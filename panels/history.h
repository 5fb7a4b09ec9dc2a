// The command history: the last 16 command lines run through the launcher, oldest first,
// kept in the Config record so that they survive every pass through KRIL.TMP.
#pragma once

#include <string>
#include <string_view>

namespace krilmain {

// The browsing index into History: the entry the history list highlights and from which
// the command-line recall starts; HistoryCount - 1 (the newest) at every start-up.
extern int HistoryIndex;

// True when the history is empty or the command differs from the newest entry.
bool DiffersFromNewest(std::string_view command);
// Stores a command that leaves for the launcher; a repeat of the newest entry is not
// stored again and a full history drops its oldest entry.
void AddToHistory(std::string_view command);
// The browsing index inside the stored entries, whatever a damaged state left in it.
void ClampHistoryIndex();

// Ctrl-E and Ctrl-X: the history entry the command line takes (empty after the newest).
std::string RecallOlder();
std::string RecallNewer();

}  // namespace krilmain
