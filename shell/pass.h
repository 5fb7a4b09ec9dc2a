// The one way out of every pass of KRILMAIN, and the user's screen it gives back.
#pragma once

namespace krilmain {

// Thrown by LeavePass and by a refused start, caught by FileManagerMain, so that a pass
// ends by returning from the entry function.
struct PassEnded {
  int exitCode;
};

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

}  // namespace krilmain
