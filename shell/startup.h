// KRILMAIN from its first instruction to the main loop.
#pragma once

#include "shell/pass.h"

namespace krilmain {

// The file manager's entry: argv[1..4] are the CommandBuffer segment and offset, HomeDir
// and the display switch, as the launcher passes them.
int FileManagerMain(int argc, char** argv);

// Start-up of a pass; false when the pass cannot go on and must leave at once.
bool StartUp(int argc, char** argv);

}  // namespace krilmain
