/*
 * Turns raw terminal bytes into key, mouse, paste and terminal-reply events. Feed appends to
 * pending_ and repeatedly hands the unread tail to DecodePaste inside a paste or DecodeOne outside
 * it; DecodeOne branches to text or to escape, CSI and SS3 parsing. These methods share one
 * contract: the result is the number of bytes used, and 0 means the sequence is incomplete, so its
 * bytes stay in pending_ and are parsed again from their start on the next Feed. Input that is
 * recognised but useless must therefore return a nonzero count, or it would stall the loop. Expire
 * settles what is still waiting once the caller decides that no more bytes are coming.
 */
#include "platform/host/input_decoder.h"

#include <array>
#include <cstdio>

namespace host {

namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kMaxSequence = 128;  // longer "sequences" are garbage: drop them
constexpr std::string_view kPasteEnd = "\x1b[201~";

// A CSI's parameters: up to 8 fields of up to 4 colon-separated values; -1 = missing.
struct Params {
  std::array<std::array<int, 4>, 8> v;
  int count = 0;
  Params() {
    for (auto& f : v) f.fill(-1);
  }
  // Gives `missing` for a field beyond those sent as well as for one left empty, so callers choose
  // the default. For "1;5:3", Get(1) is 5, Get(1, 1) is 3 and Get(2, 0, 0) is 0.
  int Get(int field, int sub = 0, int missing = -1) const {
    if (field >= count) return missing;
    return v[field][sub] < 0 ? missing : v[field][sub];
  }
};

// Walks the text once: a semicolon opens the next field, a colon the next value within it, and
// other characters are ignored. Both indices stop at the last slot, so a long list cannot write
// outside the array.
Params ParseParams(std::string_view text) {
  Params p;
  int field = 0, sub = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& slot = p.v[field][sub];
      if (slot < 0) slot = 0;
      // Bounds the value: the largest slot that still grows is 9999999, which becomes at most
      // 99999999, so an int cannot overflow. Later digits are ignored.
      if (slot < 10000000) slot = slot * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      if (field + 1 < static_cast<int>(p.v.size())) ++field;
      sub = 0;
      any = true;
    } else if (c == ':') {
      if (sub + 1 < 4) ++sub;
    }
  }
  p.count = any ? field + 1 : 0;
  return p;
}

// The modifier field of CSI sequences: 1 + bits (1 Shift, 2 Alt, 4 Ctrl, 8 Super, 16 Hyper,
// 32 Meta, 64 Caps Lock, 128 Num Lock). Meta counts as Alt: terminals differ on which name
// the Alt key carries.
void ApplyModifierField(int value, InputEvent& e) {
  if (value < 1) return;
  int bits = value - 1;
  if (bits & 1) e.mods |= kModShift;
  if (bits & (2 | 32)) e.mods |= kModAlt;
  if (bits & 4) e.mods |= kModCtrl;
  e.capsLock = bits & 64;
  e.numLock = bits & 128;
}

// Takes the event type that follows the modifiers after a colon, as in "1:3" for a release. Other
// values leave the action as it was.
void ApplyEventField(int value, InputEvent& e) {
  if (value == 2) e.action = InputEvent::kRepeat;
  if (value == 3) e.action = InputEvent::kRelease;
}

// Key numbers of CSI n ~.
uint32_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF1 + 5 + (n - 17);
    case 23:
    case 24:
      return kF1 + 10 + (n - 23);
    case 57427:
      return kKpBegin;
    default:
      return 0;
  }
}

// Final bytes shared by CSI 1;m X and SS3 X.
uint32_t LetterKey(char c) {
  switch (c) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
      return kKpBegin;
    case 'P':
      return kF1;
    case 'Q':
      return kF1 + 1;
    case 'R':
      return kF1 + 2;
    case 'S':
      return kF1 + 3;
    default:
      return 0;
  }
}

// The application keypad (DECKPAM) in SS3 form.
uint32_t KeypadKey(char c) {
  if (c >= 'p' && c <= 'y') return kKp0 + (c - 'p');
  switch (c) {
    case 'M':
      return kKpEnter;
    case 'j':
      return kKpMultiply;
    case 'k':
      return kKpAdd;
    case 'l':
      return ',';
    case 'm':
      return kKpSubtract;
    case 'n':
      return kKpDecimal;
    case 'o':
      return kKpDivide;
    case 'X':
      return kKpEqual;
    default:
      return 0;
  }
}

// Key codes of CSI code u (kitty) and CSI 27;m;code ~ (modifyOtherKeys).
uint32_t CodeKey(int code) {
  switch (code) {
    case 13:
      return kEnter;
    case 9:
      return kTab;
    case 27:
      return kEscape;
    case 8:
    case 127:
      return kBackspace;
    default:
      break;
  }
  if (code >= 57399 && code <= 57408) return kKp0 + (code - 57399);
  switch (code) {
    case 57409:
      return kKpDecimal;
    case 57410:
      return kKpDivide;
    case 57411:
      return kKpMultiply;
    case 57412:
      return kKpSubtract;
    case 57413:
      return kKpAdd;
    case 57414:
      return kKpEnter;
    case 57415:
      return kKpEqual;
    case 57416:
      return ',';
    case 57417:
      return kLeft;
    case 57418:
      return kRight;
    case 57419:
      return kUp;
    case 57420:
      return kDown;
    case 57421:
      return kPageUp;
    case 57422:
      return kPageDown;
    case 57423:
      return kHome;
    case 57424:
      return kEnd;
    case 57425:
      return kInsert;
    case 57426:
      return kDelete;
    case 57427:
      return kKpBegin;
    case 57441:
      return kLeftShift;
    case 57442:
      return kLeftCtrl;
    case 57443:
      return kLeftAlt;
    case 57447:
      return kRightShift;
    case 57448:
      return kRightCtrl;
    case 57449:
      return kRightAlt;
    default:
      break;
  }
  // Lock keys, Super, Hyper, Meta and the level shifts.
  if ((code >= 57358 && code <= 57360) || (code >= 57444 && code <= 57454)) return kOtherModifier;
  if (code >= 57344 && code <= 63743) return 0;  // media and other private-use keys
  if (code < 0x20 || code > 0x10FFFF) return 0;
  return static_cast<uint32_t>(code);
}

// A control byte as a key: what the terminal sends for Ctrl with a letter and friends.
InputEvent ControlKey(uint8_t b) {
  switch (b) {
    case 0x0D:
      return InputEvent::KeyPress(kEnter);
    case 0x09:
      return InputEvent::KeyPress(kTab);
    case 0x08:
    case 0x7F:
      // Terminals send either for Backspace; Ctrl-H is rare enough to give up.
      return InputEvent::KeyPress(kBackspace);
    case 0x0A:
      // Ctrl-Enter (and Ctrl-J) send LF: the PC's Ctrl-Enter is 0Ah too.
      return InputEvent::KeyPress(kEnter, kModCtrl);
    case 0x1B:
      return InputEvent::KeyPress(kEscape);
    case 0x00:
      return InputEvent::KeyPress(' ', kModCtrl);
    case 0x1C:
      return InputEvent::KeyPress('\\', kModCtrl);
    case 0x1D:
      return InputEvent::KeyPress(']', kModCtrl);
    case 0x1E:
      return InputEvent::KeyPress('6', kModCtrl);
    case 0x1F:
      return InputEvent::KeyPress('-', kModCtrl);
    default:
      // 01h gives 'a' and 1Ah gives 'z'.
      return InputEvent::KeyPress('a' + b - 1, kModCtrl);
  }
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead.
int Utf8Length(uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes one UTF-8 character at `s`; 0 = incomplete, -1 = invalid (skip one byte).
int DecodeUtf8(std::string_view s, char32_t& out) {
  uint8_t b = static_cast<uint8_t>(s[0]);
  int n = Utf8Length(b);
  if (n == 0) return -1;
  if (n == 1) {
    out = b;
    return 1;
  }
  if (static_cast<int>(s.size()) < n) {
    // Checks the bytes already here, so a broken sequence is rejected now instead of waiting for
    // bytes that cannot repair it.
    for (size_t i = 1; i < s.size(); ++i)
      if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return -1;
    return 0;
  }
  // The shift leaves just the lead byte's payload bits: 1Fh, 0Fh or 07h for two, three or four
  // bytes. E2 82 AC starts as 2, becomes 82h, then 20ACh.
  char32_t c = b & (0x7F >> n);
  for (int i = 1; i < n; ++i) {
    uint8_t t = static_cast<uint8_t>(s[i]);
    if ((t & 0xC0) != 0x80) return -1;
    c = c << 6 | (t & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past the Unicode range. Two-byte overlongs need
  // no test, since Utf8Length refuses their lead bytes.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return -1;
  out = c;
  return n;
}

// With Alt or Ctrl held the event carries the key but no text, because the chord does not type the
// character.
InputEvent TextKey(char32_t c, uint8_t mods) {
  InputEvent e = InputEvent::KeyPress(c, mods, mods & (kModAlt | kModCtrl) ? 0 : c);
  return e;
}

}  // namespace

// Drops waiting bytes and any open paste without emitting events, so no kPasteEnd follows.
// pasteBytes_ can stay as it is: a paste's start marker zeroes it.
void InputDecoder::Reset() {
  pending_.clear();
  inPaste_ = false;
  pasteCr_ = false;
}

// Events are appended to `out`, and one call may add none or many. Splitting the same bytes
// differently between calls gives the same events as long as Expire does not come in between.
void InputDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    size_t used = inPaste_ ? DecodePaste(at, out) : DecodeOne(at, out);
    if (used == 0) break;
    at += used;
    // Counts raw bytes, not characters. The start marker counts too, since DecodeOne has already
    // set inPaste_ when this test runs. After the limit, the loop carries on with the remaining
    // bytes as typed input.
    if (inPaste_ && (pasteBytes_ += used) > kMaxPasteBytes) EndPaste(out);
  }
  pending_.erase(0, at);
  // Garbage that never completes must not hold the input forever.
  if (pending_.size() > kMaxSequence && !inPaste_) pending_.clear();
}

// The shared way out for the end marker, the byte limit and the silence, so each of them reports
// kPasteEnd.
void InputDecoder::EndPaste(std::vector<InputEvent>& out) {
  inPaste_ = false;
  InputEvent e;
  e.type = InputEvent::kPasteEnd;
  out.push_back(e);
}

void InputDecoder::Expire(std::vector<InputEvent>& out) {
  if (inPaste_) {
    // A paste whose end marker never came ends with the silence; what waits after it (the
    // start of a key's sequence, a lone Esc) is typed input again.
    EndPaste(out);
    std::string rest;
    // pending_ must be emptied first because Feed appends to it; otherwise the waiting bytes would
    // be decoded twice.
    rest.swap(pending_);
    Feed(rest, out);
  }
  if (pending_.empty()) return;
  if (pending_ == "\x1b") {
    out.push_back(InputEvent::KeyPress(kEscape));
  } else if (pending_.size() == 2 && pending_[0] == kEsc &&
             static_cast<uint8_t>(pending_[1]) >= 0x20 &&
             static_cast<uint8_t>(pending_[1]) < 0x7F) {
    // "ESC [" or "ESC O" with nothing after it: Alt with that character.
    out.push_back(TextKey(static_cast<uint8_t>(pending_[1]), kModAlt));
  }
  // Any other unfinished sequence, such as ESC [ 1 ; or half a UTF-8 character, is discarded
  // without an event, so it cannot merge with the next key.
  pending_.clear();
}

size_t InputDecoder::DecodeOne(size_t at, std::vector<InputEvent>& out) {
  uint8_t b = static_cast<uint8_t>(pending_[at]);
  if (b == kEsc) return DecodeEscape(at, out);
  return DecodeText(at, 0, out);
}

// extraMods is Alt when DecodeEscape has taken an ESC prefix, so ESC CR becomes Alt with Enter. An
// invalid UTF-8 byte is skipped alone, and decoding resumes at the byte after it.
size_t InputDecoder::DecodeText(size_t at, uint8_t extraMods, std::vector<InputEvent>& out) {
  uint8_t b = static_cast<uint8_t>(pending_[at]);
  if (b < 0x20 || b == 0x7F) {
    InputEvent e = ControlKey(b);
    e.mods |= extraMods;
    out.push_back(e);
    return 1;
  }
  char32_t c = 0;
  int n = DecodeUtf8(std::string_view(pending_).substr(at), c);
  if (n == 0) return 0;
  if (n < 0) return 1;
  out.push_back(TextKey(c, extraMods));
  return static_cast<size_t>(n);
}

// Adds the prefix length to what the inner decoder used, but passes a 0 through unchanged:
// consuming the ESC early would turn the rest of the sequence into typed text.
size_t InputDecoder::DecodeEscape(size_t at, std::vector<InputEvent>& out) {
  if (at + 1 >= pending_.size()) return 0;
  char next = pending_[at + 1];
  if (next == '[') {
    size_t n = DecodeCsi(at + 2, 0, out);
    return n ? n + 2 : 0;
  }
  if (next == 'O') {
    size_t n = DecodeSs3(at + 2, 0, out);
    return n ? n + 2 : 0;
  }
  if (next == kEsc) {
    // ESC ESC [ ... and ESC ESC O ...: Alt with a key that has a sequence of its own.
    if (at + 2 >= pending_.size()) return 0;
    char third = pending_[at + 2];
    if (third == '[' || third == 'O') {
      size_t n = third == '[' ? DecodeCsi(at + 3, kModAlt, out) : DecodeSs3(at + 3, kModAlt, out);
      return n ? n + 3 : 0;
    }
    out.push_back(InputEvent::KeyPress(kEscape));
    // Uses only the first ESC, so the second can still begin something: ESC ESC a gives Esc, then
    // Alt with a.
    return 1;
  }
  size_t n = DecodeText(at + 1, kModAlt, out);
  return n ? n + 1 : 0;
}

// Digits before the final byte are read as a modifier field: ESC O 5 P is Ctrl with F1. An unknown
// final byte is consumed without an event.
size_t InputDecoder::DecodeSs3(size_t at, uint8_t extraMods, std::vector<InputEvent>& out) {
  size_t i = at;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') ++i;
  if (i >= pending_.size()) return 0;
  char final = pending_[i];
  InputEvent e;
  e.mods = extraMods;
  if (i > at) ApplyModifierField(std::atoi(pending_.substr(at, i - at).c_str()), e);
  e.key = LetterKey(final);
  if (e.key == 0 || final == 'E') e.key = KeypadKey(final);
  if (e.key != 0) out.push_back(e);
  return i - at + 1;
}

// `at` is just past the "[". Reads an optional leader, parameter bytes, intermediate bytes and one
// final byte, then interprets them. The whole sequence is measured before anything is emitted, so
// an incomplete one has no side effects when it is parsed again.
size_t InputDecoder::DecodeCsi(size_t at, uint8_t extraMods, std::vector<InputEvent>& out) {
  size_t i = at;
  size_t end = pending_.size();
  // The Linux console's F1-F5: CSI [ A .. CSI [ E.
  if (i < end && pending_[i] == '[') {
    if (i + 1 >= end) return 0;
    char c = pending_[i + 1];
    if (c >= 'A' && c <= 'E') {
      InputEvent e = InputEvent::KeyPress(kF1 + (c - 'A'), extraMods);
      out.push_back(e);
    }
    return 2;
  }
  char leader = 0;
  if (i < end &&
      (pending_[i] == '?' || pending_[i] == '<' || pending_[i] == '>' || pending_[i] == '=')) {
    // The leader lies in the same byte range as the parameters, so it has to be taken off before
    // they are scanned.
    leader = pending_[i++];
  }
  size_t paramStart = i;
  while (i < end && static_cast<uint8_t>(pending_[i]) >= 0x30 &&
         static_cast<uint8_t>(pending_[i]) <= 0x3F)
    ++i;
  size_t paramEnd = i;
  while (i < end && static_cast<uint8_t>(pending_[i]) >= 0x20 &&
         static_cast<uint8_t>(pending_[i]) <= 0x2F)
    ++i;
  if (i >= end) return i - at > kMaxSequence ? i - at : 0;
  uint8_t final = static_cast<uint8_t>(pending_[i]);
  size_t used = i - at + 1;
  // The offending byte is left unread because it may start the next sequence: in ESC [ 1 ESC [ A
  // the first three bytes go and Up is still decoded. With nothing before it, 1 is returned, as 0
  // would mean incomplete.
  if (final < 0x40 || final > 0x7E) return used - 1 ? used - 1 : 1;  // broken: drop it
  bool intermediates = i > paramEnd;
  Params p = ParseParams(std::string_view(pending_).substr(paramStart, paramEnd - paramStart));

  if (leader == '?') {
    InputEvent e;
    if (final == 'u') {
      e.type = InputEvent::kKittyFlags;
      e.value = p.Get(0, 0, 0);
      out.push_back(e);
    } else if (final == 'c') {
      e.type = InputEvent::kDeviceAttributes;
      out.push_back(e);
    }
    return used;
  }
  if (leader == '<') {
    if (final != 'M' && final != 'm') return used;
    // SGR mouse (DECSET 1006): button;column;row, M press or motion, m release.
    int b = p.Get(0, 0, 0), x = p.Get(1, 0, 1), y = p.Get(2, 0, 1);
    InputEvent e;
    e.type = InputEvent::kMouse;
    // Reports count cells from 1 and events from 0; the clamp keeps a reported 0 from going
    // negative.
    e.column = x - 1 < 0 ? 0 : x - 1;
    e.row = y - 1 < 0 ? 0 : y - 1;
    e.motion = b & 32;
    if (b & 4) e.mods |= kModShift;
    if (b & 8) e.mods |= kModAlt;
    if (b & 16) e.mods |= kModCtrl;
    // Bit 64 marks the wheel and is kept in the button number, apart from the ordinary buttons. A
    // field of 80 is 64 + 16: button 64 with Ctrl.
    e.button = (b & 64) ? 64 + (b & 1) : (b & 3);
    e.action = final == 'm' ? InputEvent::kRelease : InputEvent::kPress;
    out.push_back(e);
    return used;
  }
  // Well-formed but not a key: the bytes are consumed so they do not show up as typed text.
  if (leader != 0 || intermediates) return used;

  InputEvent e;
  e.mods = extraMods;
  switch (final) {
    case '~': {
      int n = p.Get(0, 0, 0);
      if (n == 200) {
        // From the next byte on, Feed calls DecodePaste, even for bytes already in the same read.
        inPaste_ = true;
        pasteCr_ = false;
        pasteBytes_ = 0;
        InputEvent b;
        b.type = InputEvent::kPasteBegin;
        out.push_back(b);
        return used;
      }
      if (n == 201) return used;  // an end marker without a start
      if (n == 27) {
        // modifyOtherKeys: CSI 27 ; mods ; code ~
        ApplyModifierField(p.Get(1, 0, 1), e);
        e.key = CodeKey(p.Get(2, 0, 0));
        // This form has no text field, so the code itself serves as text unless it is a special
        // key or an Alt or Ctrl chord. CSI 27;2;65~ gives Shift with key and text 'A'.
        if (e.key < kFirstSpecial && !(e.mods & (kModAlt | kModCtrl))) e.text = e.key;
      } else {
        e.key = TildeKey(n);
        ApplyModifierField(p.Get(1, 0, 1), e);
        ApplyEventField(p.Get(1, 1, 1), e);
      }
      break;
    }
    case 'u': {
      // kitty: CSI code[:alternates] ; mods[:event] ; text u; tmux: CSI code ; mods u
      e.key = CodeKey(p.Get(0, 0, 0));
      ApplyModifierField(p.Get(1, 0, 1), e);
      ApplyEventField(p.Get(1, 1, 1), e);
      int text = p.Get(2, 0, 0);
      if (text >= 0x20 && text <= 0x10FFFF && (text < 0xD800 || text > 0xDFFF))
        e.text = static_cast<char32_t>(text);
      break;
    }
    case 'Z':
      e.key = kTab;
      // Back-tab implies Shift even without parameters; CSI 1;5Z adds Ctrl to it.
      e.mods |= kModShift;
      ApplyModifierField(p.Get(1, 0, 1), e);
      break;
    default:
      e.key = LetterKey(static_cast<char>(final));
      ApplyModifierField(p.Get(1, 0, 1), e);
      ApplyEventField(p.Get(1, 1, 1), e);
      break;
  }
  // Key 0 is how the lookup functions report an unknown key; it is dropped here while its bytes
  // still count as used.
  if (e.key != 0) out.push_back(e);
  return used;
}

// Pasted characters become events marked fromPaste. Control bytes other than CR, LF and Tab are
// dropped.
size_t InputDecoder::DecodePaste(size_t at, std::vector<InputEvent>& out) {
  std::string_view rest = std::string_view(pending_).substr(at);
  if (rest.substr(0, kPasteEnd.size()) == kPasteEnd) {
    EndPaste(out);
    return kPasteEnd.size();
  }
  if (rest[0] == kEsc) {
    // A tail that matches the beginning of the end marker has to wait, since the marker may be
    // split across reads.
    if (rest.size() < kPasteEnd.size() && kPasteEnd.substr(0, rest.size()) == rest) return 0;
    return 1;  // an escape inside pasted text would be a control sequence: drop it
  }
  uint8_t b = static_cast<uint8_t>(rest[0]);
  InputEvent e;
  e.fromPaste = true;
  // The old flag is saved before the update so that an LF can see whether a CR came just before
  // it. CR LF gives one Enter, LF LF gives two.
  bool wasCr = pasteCr_;
  pasteCr_ = b == '\r';
  if (b == '\r' || b == '\n') {
    if (b == '\n' && wasCr) return 1;
    e.key = kEnter;
    out.push_back(e);
    return 1;
  }
  if (b == '\t') {
    e.key = kTab;
    out.push_back(e);
    return 1;
  }
  if (b < 0x20 || b == 0x7F) return 1;
  char32_t c = 0;
  int n = DecodeUtf8(rest, c);
  if (n == 0) return 0;
  if (n < 0) return 1;
  e.key = c;
  e.text = c;
  out.push_back(e);
  return static_cast<size_t>(n);
}

// Formats one event as a short line, with key and text in hexadecimal: a press of Ctrl with a
// reads "Ctrl+key 61 text 0". Lock states and the paste mark are not shown.
std::string Describe(const InputEvent& e) {
  char buf[96];
  auto mods = [&] {
    std::string m;
    if (e.mods & kModCtrl) m += "Ctrl+";
    if (e.mods & kModAlt) m += "Alt+";
    if (e.mods & kModShift) m += "Shift+";
    return m;
  };
  switch (e.type) {
    case InputEvent::kKey: {
      const char* action = e.action == InputEvent::kRelease  ? " release"
                           : e.action == InputEvent::kRepeat ? " repeat"
                                                             : "";
      std::snprintf(buf, sizeof buf, "%skey %X text %X%s", mods().c_str(),
                    static_cast<unsigned>(e.key), static_cast<unsigned>(e.text), action);
      return buf;
    }
    case InputEvent::kMouse:
      std::snprintf(buf, sizeof buf, "%smouse button %d (%d,%d)%s%s", mods().c_str(), e.button,
                    e.column, e.row, e.motion ? " motion" : "",
                    e.action == InputEvent::kRelease ? " release" : "");
      return buf;
    case InputEvent::kPasteBegin:
      return "paste begin";
    case InputEvent::kPasteEnd:
      return "paste end";
    case InputEvent::kKittyFlags:
      std::snprintf(buf, sizeof buf, "kitty flags %d", e.value);
      return buf;
    case InputEvent::kDeviceAttributes:
      return "device attributes";
  }
  return "?";
}

}  // namespace host
