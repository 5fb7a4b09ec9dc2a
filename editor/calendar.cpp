#include "editor/calendar.h"

namespace kriledit {

void OpenCalendar(fw::Desktop*) {}

}  // namespace kriledit
