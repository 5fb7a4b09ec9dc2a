// What the terminal's input means once decoded: keys with modifiers and event types,
// mouse reports, paste brackets and the terminal's answers to the host's queries.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Keys that are not text. Text keys are their Unicode code point (below kFirstSpecial).
enum Key : uint32_t {
  kFirstSpecial = 0x110000,
  kEnter = kFirstSpecial,
  kTab,
  kBackspace,
  kEscape,
  kUp,
  kDown,
  kLeft,
  kRight,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kF1,  // kF1 + n - 1 is Fn, up to F12
  kF12 = kF1 + 11,
  kKp0,  // kKp0 + n is keypad digit n (NumLock on)
  kKp9 = kKp0 + 9,
  kKpMultiply,
  kKpAdd,
  kKpSubtract,
  kKpDivide,
  kKpDecimal,
  kKpEnter,
  kKpEqual,
  kKpBegin,  // keypad 5 with NumLock off
  kLeftShift,
  kRightShift,
  kLeftCtrl,
  kRightCtrl,
  kLeftAlt,
  kRightAlt,
  kOtherModifier,  // Super, Hyper, Meta, level shifts, lock keys: only their state matters
  kLastSpecial,
};

// Modifier bits, the same values as libvterm's VTermModifier.
enum Mod : uint8_t { kModShift = 1, kModAlt = 2, kModCtrl = 4 };

struct InputEvent {
  enum Type : uint8_t {
    kKey,
    kMouse,
    kPasteBegin,
    kPasteEnd,
    kKittyFlags,        // answer to CSI ? u: the terminal speaks the kitty protocol
    kDeviceAttributes,  // answer to CSI c (DA1): every terminal sends it
  };
  enum Action : uint8_t { kPress, kRepeat, kRelease };

  Type type = kKey;
  Action action = kPress;
  uint8_t mods = 0;
  bool capsLock = false, numLock = false;  // only when the terminal reports them (kitty)
  uint32_t key = 0;                        // kKey: code point or Key
  char32_t text = 0;                       // the text the key types, when reported
  // kMouse: 0-based cell; button 0 left, 1 middle, 2 right, 3 none; 64/65 wheel up/down.
  int column = 0, row = 0, button = 0;
  bool motion = false;
  int value = 0;  // kKittyFlags: the flags
  bool fromPaste = false;

  static InputEvent KeyPress(uint32_t key, uint8_t mods = 0, char32_t text = 0) {
    InputEvent e;
    e.key = key;
    e.mods = mods;
    e.text = text;
    return e;
  }
};

// A readable name of an event for test output ("Ctrl+Alt+F1 press", "mouse 0 (3,4)").
std::string Describe(const InputEvent& e);

}  // namespace host
