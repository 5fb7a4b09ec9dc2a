// KRILVIEW, the text viewer: shows one text file full screen, 23 lines at a time, scrolls
// it by line and by page and quits on Esc.
#pragma once

#include <cstdint>
#include <string_view>

// The program: takes the file name from the command tail. Exit code 0 after Esc, 1 after
// one of its messages.
int ViewerMain(int argc, char** argv);

namespace viewer {

// The viewer's run in steps, for the entry function and for benchmarks that time one key.
// ViewerStart clears the screen and shows either a message (false) or the first page.
bool ViewerStart(std::string_view commandTail);
// Acts on one BIOS key (scan code << 8 | ASCII). False on Esc, after the screen is cleared
// and the file closed.
bool ViewerKey(uint16_t key);
// Closes the file of a run that ends without Esc.
void ViewerClose();
// The whole run for one command tail: start-up, keys until Esc.
int RunViewer(std::string_view commandTail);

// Screen texts.
constexpr std::string_view kUsageMessage = "USAGE: KRILVIEW.EXE <TEXTFILE>";
constexpr std::string_view kOpenMessage = "CAN'T OPEN FILE ";
constexpr std::string_view kEmptyMessage = "CAN'T OUTPUT AN EMPTY FILE!!!";
// The key help, four blanks and a 30-character credit: one 80-column row.
constexpr std::string_view kStatusText =
    "ESC-QUIT; UP,DOWN,PAGEUP,PAGEDOWN-SCROLL TEXT.    KRILVIEW BY THE KRIL TEAM 2026";
static_assert(kStatusText.size() == 80);

}  // namespace viewer
