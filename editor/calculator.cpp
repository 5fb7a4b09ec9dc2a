#include "editor/calculator.h"

namespace kriledit {

void OpenCalculator(fw::Desktop*) {}

}  // namespace kriledit
