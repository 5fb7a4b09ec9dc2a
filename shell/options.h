// The options dialog (Alt-O) and "Save current setup?" (Shift-F9).
#pragma once

namespace krilmain {

void OptionsDialog();
// True when the user answered "Save".
bool SetupPrompt();
// Shift-F9: asks, and saves the setup with the current directories into KRIL.CFG.
void SaveCurrentSetup();

}  // namespace krilmain
