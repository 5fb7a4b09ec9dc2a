// The console host on a real terminal: what `kril` becomes when started from a shell.
#pragma once

namespace host {

// Environment variable: when set, the console host runs this program on its pty instead
// of starting its own executable again (how a system program started from a shell gets a
// host of its own, see platform/pc/session.h).
constexpr const char* kHostProgramVariable = "KRIL_HOST_PROGRAM";

// Creates the PC (pc::CreateShared), takes over the terminal (raw mode, alternate screen,
// mouse and paste reporting, the kitty keyboard protocol when the terminal has it), makes a
// pty of the emulated screen's size and starts /proc/self/exe with the same arguments on
// it, with the PC descriptor inherited (KRIL_PC_FD), so the child knows it is the launcher.
// Renders and routes input until the child exits; the terminal is restored on every way
// out (signals included). Returns the child's exit code, or 1 when there is no terminal.
//
// A program's main calls it when it finds no PC:
//   if (!getenv(pc::kMemoryFdVariable)) return host::RunConsoleHost(argc, argv);
int RunConsoleHost(int argc, char** argv);

}  // namespace host
