// The history list (Alt-F8).
#pragma once

// True when the user chose an entry; HistoryIndex then names it.
bool ShowHistory();
