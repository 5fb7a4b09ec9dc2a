#include "shell/options.h"

// Not built yet: the dialog opens nothing and nothing is saved.
void OptionsDialog() {}
bool SetupPrompt() {
  return false;
}
void SaveCurrentSetup() {}
