// The PC keyboard's vocabulary, one for every layer: the shift-state bits of the BIOS data
// area (0040:0017), the scan codes of the keys the system's programs react to, and the
// BIOS words (scan << 8 | character) keyboard service 16h returns. The console host
// produces these; the file manager, the framework and the viewer read them.
#pragma once

#include <cstdint>

namespace pc::keys {

// --- Shift-state bits ------------------------------------------------------------------------

constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsertLock = 0x80;
constexpr uint8_t kShiftAny = kRightShift | kLeftShift;

// --- Scan codes ------------------------------------------------------------------------------

namespace scan {
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
// Letters the system's Alt keys use.
constexpr uint8_t kY = 0x15, kO = 0x18, kX = 0x2D, kC = 0x2E;
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                  kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kPad5 = 0x4C, kRight = 0x4D,
                  kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
// The keypad's grey keys, told from the main block's by their scan code.
constexpr uint8_t kPadStar = 0x37, kPadMinus = 0x4A, kPadPlus = 0x4E;
// Function keys with Shift, Ctrl and Alt: Fn is base + n - 1 (F1 to F10).
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                  kCtrlHome = 0x77, kCtrlPgUp = 0x84, kCtrlIns = 0x92, kCtrlDel = 0x93;
}  // namespace scan

// --- BIOS words ------------------------------------------------------------------------------

constexpr uint16_t Word(uint8_t scanCode, uint8_t character = 0) {
  return static_cast<uint16_t>(scanCode << 8 | character);
}

constexpr uint16_t kEnter = Word(scan::kEnter, 0x0D), kEsc = Word(scan::kEsc, 0x1B),
                   kTab = Word(scan::kTab, 0x09), kShiftTab = Word(scan::kTab),
                   kBackspace = Word(scan::kBackspace, 0x08);
constexpr uint16_t kUp = Word(scan::kUp), kDown = Word(scan::kDown), kLeft = Word(scan::kLeft),
                   kRight = Word(scan::kRight), kHome = Word(scan::kHome), kEnd = Word(scan::kEnd),
                   kPgUp = Word(scan::kPgUp), kPgDn = Word(scan::kPgDn), kIns = Word(scan::kIns),
                   kDel = Word(scan::kDel);

}  // namespace pc::keys
