// The month calendar of the editor (command 103).
#pragma once

namespace fw {
class Desktop;
}

namespace kriledit {

// Creates a new calendar window and inserts it into the desktop.
void OpenCalendar(fw::Desktop* desktop);

}  // namespace kriledit
