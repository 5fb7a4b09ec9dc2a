// A system program's console session: it holds the keyboard and mouse while it runs, so
// the host routes keys to the BIOS buffer instead of the pty, and it waits for the host to
// have put all earlier pty output into video memory before it copies the screen.
#pragma once

namespace pc {

// Attach to the inherited PC, register as keyboard owner and perform the ordering
// handshake. Started from a shell with no host, on a terminal, the program runs itself
// again under the `kril` beside it; without a terminal this returns false. The headless
// PC of the tests returns true without registering.
bool BeginConsoleProgram();
// Give the keyboard back to the pty. Called at exit (also registered with atexit).
void EndConsoleProgram();

}  // namespace pc
