// The desk calculator of the editor (command 102).
#pragma once

namespace fw {
class Desktop;
}

namespace kriledit {

// Creates a new calculator and inserts it into the desktop.
void OpenCalculator(fw::Desktop* desktop);

}  // namespace kriledit
