// The terminal mode: while no system program holds the keyboard, the programs on the pty
// (the command interpreter, the user's vim, less, top) get a text mode of the real
// terminal's size, so they draw on all of it; the system programs keep their 80 x 25, 43
// or 50 modes, which are saved on the way in and given back on the way out.
//
// Switching keeps what the screen shows: into the terminal mode the old screen stays at the
// top left; out of it the rows up to the cursor (the latest output) fill the 80-column
// screen, cut at its right edge, so the user's screen of a system program shows them.
#pragma once

namespace pc {

// Saves the current (80-column) mode and switches to a columns x rows text mode (at least
// 80 x 25, at most what the BIOS and video memory hold). Inside the terminal mode already,
// it follows the new size.
void EnterTerminalMode(int columns, int rows);
// Back to the saved mode; nothing outside the terminal mode.
void LeaveTerminalMode();
bool InTerminalMode();

}  // namespace pc
