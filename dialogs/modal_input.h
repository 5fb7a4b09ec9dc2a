// The input of one turn of a modal loop: every box, question and list of the file manager
// polls through here, so each keeps the clock going, gives DOS its idle call and sees the
// keyboard and the mouse the same way. Screens stay immediate-mode: the caller draws.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace krilmain {

struct ModalInput {
  static constexpr int kNoKey = -1;
  int key = kNoKey;  // the character; 0 for an extended key
  uint8_t scan = 0;  // the key's scan code (an extended key's is taken with it)
  // The mouse in 1-based text cells; buttons 0 without a mouse.
  int column = 1;
  int row = 1;
  int buttons = 0;

  bool HasKey() const { return key != kNoKey; }
  bool Extended() const { return key == 0; }
  bool LeftDown() const;
};

enum class Clock { kKeep, kStill };

// One turn: the clock drawn (unless kStill), the idle call, a waiting key with its scan
// code, the mouse state.
ModalInput PollInput(Clock clock = Clock::kKeep);

// Waits while `held()` is true, giving DOS its idle call each turn (so the wait costs no
// CPU) and with kKeep drawing the clock: the waits for a key or a button to be released.
template <typename Held>
void WaitWhile(Held held, Clock clock) {
  while (held()) {
    if (clock == Clock::kKeep) DrawClock();
    KeyPressed();
  }
}

// Until the Alt key is up.
void WaitAltReleased(Clock clock);

}  // namespace krilmain
