#include "panels/drive_chooser.h"

// Not built yet: the chooser opens nothing and the panel keeps its directory.
void ChooseDrive(int) {}
