// Keys as the IBM PC keyboard BIOS reports them: (ASCII, scan code) pairs, with the
// extended keys as ASCII 0 and their scan code (F1 00h/3Bh, Alt-C 00h/2Eh, Ctrl-Enter
// 0Ah/1Ch, keypad "+" 2Bh/4Eh).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/input_event.h"
#include "platform/pc/keys.h"

namespace host {

// The BIOS word (scan << 8 | ascii) of a key press; nothing for keys the PC keyboard does
// not have (or combinations its BIOS drops) and for modifier keys, which only change the
// shift flags.
std::optional<uint16_t> BiosKey(const InputEvent& e);

// The shift-flag bit of a modifier key (0040:0017), 0 for other keys.
uint8_t ShiftFlagOf(uint32_t key);

constexpr uint8_t kFlagRightShift = pc::keys::kRightShift, kFlagLeftShift = pc::keys::kLeftShift,
                  kFlagCtrl = pc::keys::kCtrl, kFlagAlt = pc::keys::kAlt,
                  kFlagNumLock = pc::keys::kNumLock, kFlagCapsLock = pc::keys::kCapsLock;

}  // namespace host
