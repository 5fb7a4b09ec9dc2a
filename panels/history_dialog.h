// The history list (Alt-F8).
#pragma once

namespace krilmain {

// True when the user chose an entry; HistoryIndex then names it.
bool ShowHistory();

}  // namespace krilmain
