// A system program's console session: it holds the keyboard and mouse while it runs, so
// the host routes keys to the BIOS buffer instead of the pty, and it waits for the host to
// have put all earlier pty output into video memory before it copies the screen.
#pragma once

namespace pc {

// Attach to the PC (AttachInherited, or a private PC when run outside a host), register
// as keyboard owner and perform the ordering handshake. False when no PC can be had.
bool BeginConsoleProgram();
// Give the keyboard back to the pty. Called at exit (also registered with atexit).
void EndConsoleProgram();

}  // namespace pc
