// The main loop of the file manager: one turn polls the keyboard and the mouse, keeps the
// clock and the idle counter going, edits the command line and dispatches every command.
#pragma once

#include <cstdint>
#include <string>

namespace krilmain {

// The command line on the last row after the prompt ">", at most 78 characters.
constexpr size_t kCommandLineMax = 78;
extern std::string CommandLine;
extern int LinePos;  // 1-based cursor position in CommandLine, 1 .. length + 1
extern int IdleSeconds;

// Program entry: the loop's state as on a fresh pass.
void ResetMainLoopState();
// Empty command line with its cursor at position 1.
void ResetCommandLine();
// The end of start-up: notes whether the panels start hidden and zeroes the idle count.
void NoteStartState();

// ">" and the command line, light grey on black, the rest of the row cleared; resets the
// idle counter.
void DrawCommandLine();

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
