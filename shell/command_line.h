// The command line on the last row after the prompt ">": its text, its cursor and the keys
// that edit it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace krilmain {

// At most 78 characters, so the prompt and the line never reach the last column.
constexpr size_t kCommandLineMax = 78;
extern std::string CommandLine;
extern int LinePos;  // 1-based cursor position in CommandLine, 1 .. length + 1

// Empty command line with its cursor at position 1.
void ResetCommandLine();
// Program entry: the line empty and nothing set aside.
void ResetCommandLineState();

// ">" and the command line, light grey on black, the rest of the row cleared; resets the
// idle counter.
void DrawCommandLine();

// Ctrl-Enter: the name under the cursor and a space, or for ".." the panel's directory
// without its backslash, into the command line.
void InsertCursorName();

// Ctrl-PgDn and Ctrl-PgUp act as Enter with the typed line set aside; the end of the turn
// takes it back. Every turn starts with nothing set aside.
void SetLineAside();
void ForgetLineAside();
void TakeBackLineAside();

// The editing keys.
void EraseBeforeLineCursor();  // Backspace
void EraseAtLineCursor();      // Del
void ClearCommandLine();       // Esc
void LineCursorLeft();
void LineCursorRight();
void LineCursorHome();
void LineCursorEnd();
// Ctrl-E, Ctrl-X: the line takes a history entry, its cursor after the end.
void ShowRecalled(std::string line);
// A character 20h..FEh inserted at the cursor while the line is shorter than 78.
void TypeCharacter(uint8_t key);

}  // namespace krilmain
