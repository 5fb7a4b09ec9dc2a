// KRILMAIN from its first instruction to the main loop, and the one way out of every pass.
#pragma once

// Thrown by LeavePass and by a refused start, caught by FileManagerMain, so that a pass
// ends by returning from the entry function.
struct PassEnded {
  int exitCode;
};

// The file manager's entry: argv[1..4] are the CommandBuffer segment and offset, HomeDir
// and the display switch, as the launcher passes them.
int FileManagerMain(int argc, char** argv);

// Start-up of a pass; false when the pass cannot go on and must leave at once.
bool StartUp(int argc, char** argv);
// Writes KRIL.TMP and KRIL.SEL, makes the active panel's directory current, gives the
// user's screen back and ends the pass with exit code 0.
[[noreturn]] void LeavePass();

// The text cursor position of the user's screen (1-based), kept for the way out and for
// the ">" echo of a command.
extern int UserCursorColumn;
extern int UserCursorRow;
// Light grey on black with the cursor at the user position: there in a 43/50-line mode or
// when the row fits in 25 lines, else at the start of row 25.
void PutUserCursor();
