/*
 * Both targets cut their input into pieces whose length comes from the first byte, and check the
 * result after each piece. A broken check aborts the process, so a fuzzer sees it as a crash.
 * DecoderInput builds a new decoder per call, while PtyOutput starts one headless PC and keeps it
 * for later calls.
 */
#include "fuzz_targets.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/bios_keys.h"
#include "platform/host/input_decoder.h"
#include "platform/host/pty_screen.h"
#include "platform/pc/bios.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"

namespace host::fuzz {

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

void DecoderInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no piece length, and size - 1 below would wrap around.
  if (size == 0) return;
  // The first byte chooses the piece length, so sequences are cut at every place.
  size_t piece = data[0] % 7 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  InputDecoder decoder;
  std::vector<InputEvent> events;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece), events);
    for (const InputEvent& e : events) {
      (void)BiosKey(e);
      Require(e.type != InputEvent::kMouse || (e.column >= 0 && e.row >= 0));
    }
    // Feed appends, so events left here would be checked again with the next piece.
    events.clear();
  }
  decoder.Expire(events);
  // After the time-out, only an unfinished paste end marker may still wait.
  decoder.Feed("", events);
  decoder.Expire(events);
  Require(!decoder.Pending());
}

void PtyOutput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    pc::headless::Start();
    started = true;
  }
  bios::SetVideoMode(3);
  std::string answers;
  PtyScreen screen(
      25, 80, [&](std::string_view bytes) { answers.append(bytes); }, [](uint32_t) {});
  // The first byte is also written to the screen: 27 gives 27 % 13 + 1 = 2 bytes per piece. Empty
  // input skips the loop but still sends the key.
  size_t piece = size ? data[0] % 13 + 1 : 1;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    screen.Write(bytes.substr(at, piece));
    int row, column;
    bios::GetCursorPos(row, column);
    Require(row >= 0 && row < 25 && column >= 0 && column < pc::kColumns);
    Require(bios::Rows() == 25);
  }
  screen.Key(InputEvent::KeyPress(kUp));
  Require(answers.size() < 1000000);
}

}  // namespace host::fuzz
