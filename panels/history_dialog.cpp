#include "panels/history_dialog.h"

// Not built yet: the list chooses nothing and the recall leaves the command line alone.
bool ShowHistory() {
  return false;
}
void RecallOlder() {}
void RecallNewer() {}
