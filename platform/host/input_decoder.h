// Decodes the bytes a terminal sends into input events: the kitty keyboard protocol
// (CSI code;mods:event;text u), the legacy xterm forms (CSI n ~, CSI 1;m A, SS3, the
// application keypad, modifyOtherKeys CSI 27;m;c ~, tmux's CSI c;m u), Alt as an ESC prefix,
// SGR mouse reports (CSI < b;x;y M/m), bracketed paste and the answers to CSI ? u and CSI c.
//
// A sequence split across reads is kept until the rest arrives. A lone ESC is ambiguous
// (the Esc key, or the start of a sequence): the caller calls Expire() after a short quiet
// time, which turns what is pending into keys. A paste whose end marker never comes must
// not swallow the keyboard: the caller calls Expire() after a longer silence inside a paste,
// which ends it, and a paste ends by itself after kMaxPasteBytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/input_event.h"

namespace host {

class InputDecoder {
 public:
  static constexpr size_t kMaxPasteBytes = 1 << 20;

  void Feed(std::string_view bytes, std::vector<InputEvent>& out);
  // True when bytes wait for the rest of their sequence (the caller arms the time-out).
  bool Pending() const { return !pending_.empty(); }
  // True between a paste's start marker and its end (the caller arms the paste silence).
  bool InPaste() const { return inPaste_; }
  // Pending bytes become keys; inside a paste, the paste ends first.
  void Expire(std::vector<InputEvent>& out);
  void Reset();

 private:
  // Each returns the bytes used from `at`, 0 when the sequence is incomplete.
  size_t DecodeOne(size_t at, std::vector<InputEvent>& out);
  size_t DecodeEscape(size_t at, std::vector<InputEvent>& out);
  size_t DecodeCsi(size_t at, uint8_t extraMods, std::vector<InputEvent>& out);
  size_t DecodeSs3(size_t at, uint8_t extraMods, std::vector<InputEvent>& out);
  size_t DecodeText(size_t at, uint8_t extraMods, std::vector<InputEvent>& out);
  size_t DecodePaste(size_t at, std::vector<InputEvent>& out);
  void EndPaste(std::vector<InputEvent>& out);

  std::string pending_;
  bool inPaste_ = false;
  bool pasteCr_ = false;  // the last pasted byte was CR: a following LF is the same line end
  size_t pasteBytes_ = 0;
};

}  // namespace host
