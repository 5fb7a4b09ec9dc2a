#include "panels/selection.h"

// Not built yet: no command marks anything and KRIL.SEL is neither written nor read.
void SelectByMask() {}
void DeselectByMask() {}
bool MaskMatches(std::string_view, std::string_view) {
  return false;
}
void CompareDirectories() {}
void WriteSelectionFile() {}
void ReadSelectionFile() {}
