// The history list (Alt-F8) and the command-line recall of the history (Ctrl-E, Ctrl-X).
#pragma once

// True when the user chose an entry; HistoryIndex then names it.
bool ShowHistory();
// Ctrl-E and Ctrl-X: the command line takes an older or newer history entry.
void RecallOlder();
void RecallNewer();
