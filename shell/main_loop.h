// The main loop of the file manager: one turn polls the keyboard and the mouse, keeps the
// clock and the idle counter going and dispatches every key through its table.
#pragma once

#include <cstdint>

#include "shell/command_line.h"
#include "shell/idle_counter.h"

namespace krilmain {

// Program entry: the loop's state as on a fresh pass.
void ResetMainLoopState();
// The end of start-up: notes whether the panels start hidden and zeroes the idle count.
void NoteStartState();

// Runs turns until a command ends the pass through LeavePass.
[[noreturn]] void MainLoop();
void LoopTurn();

// The keyboard table of an extended key, by scan code (also the key bar's clicks).
void DispatchExtended(uint8_t scan);

// Ctrl-O: the panels off (the user's screen shows) or on again.
void TogglePanels();
// Alt-F9, Shift-F10: 25 <-> 43/50 lines, everything redrawn.
void ToggleLines();
// Both frames, both panels' cells with their cursors placed by name, the information lines.
void DrawPanelScreen();

}  // namespace krilmain
