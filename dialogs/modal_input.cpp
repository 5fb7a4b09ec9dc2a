#include "dialogs/modal_input.h"

#include "console/console.h"

namespace krilmain {

bool ModalInput::LeftDown() const {
  return (buttons & kLeftButton) != 0;
}

ModalInput PollInput(Clock clock) {
  ModalInput input;
  if (clock == Clock::kKeep) DrawClock();
  // KeyPressed gives DOS its idle call, so a loop of these turns costs no CPU.
  if (KeyPressed()) {
    uint8_t ch = 0, scan = 0;
    ReadKeyWithScan(ch, scan);
    input.key = ch;
    // An extended key's scan code is taken at once: a click seen in the same turn cannot
    // leave it behind to be read as a character.
    input.scan = ch == 0 ? ReadKey() : scan;
  }
  if (MousePresent) MouseState(input.column, input.row, input.buttons);
  return input;
}

void WaitAltReleased(Clock clock) {
  WaitWhile([] { return (ShiftState() & kAltKey) != 0; }, clock);
}

}  // namespace krilmain
