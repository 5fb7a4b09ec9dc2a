// The emulated screen as a terminal for the programs on the pty: their output is parsed
// with libvterm's state layer and applied to video memory at the BIOS cursor (text in the
// pen's colours as attributes, cursor moves, erase, scroll, the alternate screen), and keys
// and mouse events for them are encoded by libvterm in the modes they asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/host/input_event.h"

namespace host {

// OSC 7711 ; kril-sync ; <n> BEL: the marker a system program writes to its terminal at
// start-up. Everything the pty carried before it is on the screen once the host acks n.
constexpr int kSyncOsc = 7711;
constexpr std::string_view kSyncOscTag = "kril-sync";

class PtyScreen {
 public:
  // toPty: bytes for the program (encoded keys, answers to its queries).
  // onSync: the sync marker n has been reached in the output.
  PtyScreen(int rows, int columns, std::function<void(std::string_view)> toPty,
            std::function<void(uint32_t)> onSync);
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // The screen's size follows the BIOS text mode (the terminal mode, or a system
  // program's 80-column mode).
  void Resize(int rows, int columns);
  // Applies program output to video memory. Output continues at the BIOS cursor, so a
  // program started after a system program writes where that one left the cursor.
  void Write(std::string_view bytes);

  void Key(const InputEvent& e);
  // Mouse events reach the program only when it asked for mouse reports.
  void Mouse(const InputEvent& e);
  void Paste(bool begin);
  bool WantsMouse() const;
  bool AltScreen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
