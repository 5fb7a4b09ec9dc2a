/*
 * Turns key events into the 16-bit words a PC BIOS hands to programs, or into nothing where a key
 * has no such word. BiosKey is the way in: it drops releases, sends character keys to TextKey and
 * function keys to FunctionKey, and answers the rest from tables and a switch. Where several
 * modifiers matter, Alt wins over Ctrl and Ctrl over Shift. ShiftFlagOf stands apart and gives the
 * shift-state bit of a modifier key. Nothing is remembered between calls.
 */
#include "platform/host/bios_keys.h"

#include "platform/pc/cp437.h"

namespace host {

namespace {

namespace scan = pc::keys::scan;

// The scan code is the high byte and the character the low one: 'a' with scan code 1Eh gives
// 1E61h. A low byte of 0 marks a key without a character.
constexpr uint16_t Word(uint8_t ascii, uint8_t scan) {
  return static_cast<uint16_t>(scan << 8 | ascii);
}

// Scan codes of the US layout's main block, by the character the key types unshifted or
// shifted.
uint8_t ScanOf(char32_t c) {
  struct Row {
    uint8_t scan;
    char plain, shifted;
  };
  static constexpr Row kRows[] = {
      {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
      {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
      {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x27, ';', ':'},
      {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
      {0x35, '/', '?'},  {0x39, ' ', ' '},
  };
  // In alphabetical order, not keyboard order: 'q' is entry 16, which holds 10h.
  static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  for (const Row& r : kRows)
    if (c == static_cast<char32_t>(r.plain) || c == static_cast<char32_t>(r.shifted)) return r.scan;
  // The tables cover 20h to 7Eh completely, so 0 means a character outside that range.
  return 0;
}

// What Shift gives on the US layout, for terminals that report a key without its text.
char32_t Shifted(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  // Plain characters sit at even indexes, each followed by its shifted form. Only the even ones
  // are compared, so a '!' that arrives already shifted comes back as it is.
  static constexpr char kPairs[] = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\",<.>/?`~";
  for (size_t i = 0; i + 1 < sizeof kPairs; i += 2)
    if (kPairs[i] == static_cast<char>(c)) return static_cast<uint8_t>(kPairs[i + 1]);
  return c;
}

// Scan codes by modifier; 0 means the combination gives no keystroke. Shift has no column and acts
// like the plain key.
struct CursorKey {
  uint32_t key;
  uint8_t plain, ctrl, alt;
};
constexpr CursorKey kCursorKeys[] = {
    {kUp, scan::kUp, 0x8D, 0x98},
    {kDown, scan::kDown, 0x91, 0xA0},
    {kLeft, scan::kLeft, scan::kCtrlLeft, 0x9B},
    {kRight, scan::kRight, scan::kCtrlRight, 0x9D},
    {kHome, scan::kHome, scan::kCtrlHome, 0x97},
    {kEnd, scan::kEnd, scan::kCtrlEnd, 0x9F},
    {kPageUp, scan::kPgUp, scan::kCtrlPgUp, 0x99},
    {kPageDown, scan::kPgDn, scan::kCtrlPgDn, 0xA1},
    {kInsert, scan::kIns, scan::kCtrlIns, 0xA2},
    {kDelete, scan::kDel, scan::kCtrlDel, 0xA3},
    {kKpBegin, scan::kPad5, 0x8F, 0x00},
};

// Keypad digits with NumLock on: the digit with the keypad's scan code.
constexpr uint8_t kKeypadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

std::optional<uint16_t> FunctionKey(int n, uint8_t mods) {
  // F1-F10 from 3Bh; Shift 54h, Ctrl 5Eh, Alt 68h. F11/F12 have codes of their own.
  if (n <= 10) {
    uint8_t base = mods & kModAlt     ? scan::kAltF1
                   : mods & kModCtrl  ? scan::kCtrlF1
                   : mods & kModShift ? scan::kShiftF1
                                      : scan::kF1;
    // Shift-F3 is 54h + 3 - 1 = 56h, so the word is 5600h.
    return Word(0, static_cast<uint8_t>(base + n - 1));
  }
  uint8_t base = mods & kModAlt     ? 0x8B
                 : mods & kModCtrl  ? 0x89
                 : mods & kModShift ? 0x87
                                    : scan::kF11;
  // Each base here is the code of F11, hence the 11: Ctrl-F12 is 89h + 12 - 11 = 8Ah.
  return Word(0, static_cast<uint8_t>(base + n - 11));
}

std::optional<uint16_t> TextKey(const InputEvent& e) {
  uint8_t mods = e.mods;
  char32_t base = e.key;
  if (mods & kModAlt) {
    if (base >= 'A' && base <= 'Z') base = base - 'A' + 'a';
    if (base == ' ') return Word(' ', 0x39);
    // The digit row has Alt codes of its own: Alt-1 78h .. Alt-0 81h, Alt-- 82h, Alt-= 83h.
    uint8_t scan = ScanOf(base);
    // Must come before the general return below, which would give Alt-5 its plain scan code 06h
    // instead of 06h + 76h = 7Ch.
    if (base < 0x80 && scan >= 0x02 && scan <= 0x0D) return Word(0, scan + 0x76);
    if (scan != 0) return Word(0, scan);
    return std::nullopt;
  }
  if (mods & kModCtrl) {
    if (base >= 'A' && base <= 'Z') base = base - 'A' + 'a';
    // Ctrl-C is 'c' - 'a' + 1 = 3 with scan code 2Eh, so 2E03h.
    if (base >= 'a' && base <= 'z') return Word(static_cast<uint8_t>(base - 'a' + 1), ScanOf(base));
    switch (base) {
      case '[':
        return Word(0x1B, 0x1A);
      case '\\':
        return Word(0x1C, 0x2B);
      case ']':
        return Word(0x1D, 0x1B);
      case '6':
      case '^':
        return Word(0x1E, 0x07);
      case '-':
      case '_':
        return Word(0x1F, 0x0C);
      case '2':
      case '@':
        // Ctrl-2 types the NUL character, so only the scan code tells it from no key: 0300h.
        return Word(0, 0x03);
      case ' ':
        return Word(' ', 0x39);
      default:
        return std::nullopt;
    }
  }
  // Text the terminal reports wins, as it follows the user's own layout; the US layout is only the
  // fallback. CapsLock is likewise applied only to a character worked out here.
  char32_t c = e.text ? e.text : (mods & kModShift ? Shifted(base) : base);
  if (e.capsLock && !e.text && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c >= 0x20 && c < 0x7F) return Word(static_cast<uint8_t>(c), ScanOf(c));
  int cp = pc::UnicodeToCp437(c);
  // Characters beyond ASCII have no key on the US layout, so their scan code is 0: one that maps
  // to 82h gives 0082h. Results below 80h give no keystroke.
  if (cp >= 0x80) return Word(static_cast<uint8_t>(cp), 0);
  return std::nullopt;
}

}  // namespace

// The two Shift keys have separate flags, but both Ctrl keys share one and so do both Alt keys. A
// caller cannot tell from the flag alone which of a pair was pressed.
uint8_t ShiftFlagOf(uint32_t key) {
  switch (key) {
    case kLeftShift:
      return kFlagLeftShift;
    case kRightShift:
      return kFlagRightShift;
    case kLeftCtrl:
    case kRightCtrl:
      return kFlagCtrl;
    case kLeftAlt:
    case kRightAlt:
      return kFlagAlt;
    default:
      return 0;
  }
}

std::optional<uint16_t> BiosKey(const InputEvent& e) {
  // Only releases are dropped, so a repeated key gives a keystroke each time.
  if (e.type != InputEvent::kKey || e.action == InputEvent::kRelease) return std::nullopt;
  uint8_t mods = e.mods;
  bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;
  uint32_t key = e.key;
  if (key < kFirstSpecial) return TextKey(e);
  if (key >= kF1 && key <= kF12) return FunctionKey(static_cast<int>(key - kF1 + 1), mods);
  // Modifiers are ignored for these digits: kKp5 gives 4C35h, the character '5' with the keypad's
  // scan code.
  if (key >= kKp0 && key <= kKp9) {
    int n = static_cast<int>(key - kKp0);
    return Word(static_cast<uint8_t>('0' + n), kKeypadScan[n]);
  }
  for (const CursorKey& k : kCursorKeys) {
    if (k.key != key) continue;
    uint8_t scan = alt ? k.alt : ctrl ? k.ctrl : k.plain;
    if (scan == 0) return std::nullopt;
    return Word(0, scan);
  }
  switch (key) {
    case kEnter:
    case kKpEnter:
      if (alt) return Word(0, key == kKpEnter ? 0xA6 : 0x1C);
      // Both Enter keys give the same word here, 1C0Dh or, with Ctrl, 1C0Ah; only Alt tells them
      // apart.
      return Word(ctrl ? 0x0A : 0x0D, 0x1C);
    case kTab:
      if (alt) return Word(0, 0xA5);
      if (ctrl) return Word(0, 0x94);
      // Shift-Tab keeps the scan code but loses the character, 0F00h against 0F09h, which is how a
      // program knows it from Tab.
      return shift ? Word(0, 0x0F) : Word(0x09, 0x0F);
    case kBackspace:
      if (alt) return Word(0, 0x0E);
      return Word(ctrl ? 0x7F : 0x08, 0x0E);
    case kEscape:
      return alt ? Word(0, 0x01) : Word(0x1B, 0x01);
    case kKpMultiply:
      return alt ? Word(0, 0x37) : ctrl ? Word(0, 0x96) : Word('*', 0x37);
    case kKpAdd:
      return alt ? Word(0, 0x4E) : ctrl ? Word(0, 0x90) : Word('+', 0x4E);
    case kKpSubtract:
      return alt ? Word(0, 0x4A) : ctrl ? Word(0, 0x8E) : Word('-', 0x4A);
    case kKpDivide:
      // Without Alt or Ctrl this is 352Fh, the same word as the main block's '/'.
      return alt ? Word(0, 0xA4) : ctrl ? Word(0, 0x95) : Word('/', 0x35);
    case kKpDecimal:
      return Word('.', 0x53);
    case kKpEqual:
      return Word('=', 0x0D);
    default:
      return std::nullopt;
  }
}

}  // namespace host
