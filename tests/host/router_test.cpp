// The host's routing policy on its own: events and a fake clock in, BIOS keys, shift flags,
// mouse reports and pty events out, in the order a polling program would see them.
#include "platform/host/router.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;

// Drives a Router with scripted events on times counted from zero, so no test sleeps or depends on
// the real clock. The Router calls back into the Recorder, which stands in for the BIOS, the mouse
// driver and the pty and logs a line of text for what it receives; a case then compares the whole
// log with the lines it expects. The log holds no times, so a case proves the order of the output
// and that it has come out by the last step. A second test asks the Router itself when it next
// wants to be called.
class Recorder : public RouteSink {
 public:
  int room = 100;  // keys the BIOS buffer still takes
  bool wantsMouse = false, altScreen = false;
  std::vector<std::string> log;

  bool PushKey(uint16_t word) override {
    // A refused key leaves no line in the log, so what shows there is the order in which the keys
    // got in, not the order of the attempts.
    if (room <= 0) return false;
    --room;
    Add("key %04X", word);
    return true;
  }
  void SetShiftFlags(uint8_t flags) override { Add("flags %02X", flags); }
  void ReportMouse(int x, int y, int buttons) override {
    log.push_back("mouse " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(buttons));
  }
  void PtyKey(const InputEvent& e) override { log.push_back("pty " + Describe(e)); }
  void PtyMouse(const InputEvent& e) override { log.push_back("pty " + Describe(e)); }
  void PtyPaste(bool begin) override { log.push_back(begin ? "pty paste" : "pty paste end"); }
  bool PtyWantsMouse() const override { return wantsMouse; }
  bool PtyAltScreen() const override { return altScreen; }

 private:
  void Add(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    log.emplace_back(text);
  }
};

InputEvent Key(uint32_t key, uint8_t mods = 0) {
  // Only a plain or shifted character carries text: 'b' gives 62h, while F1 or a key with Ctrl or
  // Alt gives 0.
  char32_t text = key < kFirstSpecial && !(mods & (kModCtrl | kModAlt)) ? key : 0;
  return InputEvent::KeyPress(key, mods, text);
}
InputEvent Release(uint32_t key) {
  InputEvent e = InputEvent::KeyPress(key);
  e.action = InputEvent::kRelease;
  return e;
}
InputEvent Mouse(int column, int row, int button, bool release = false) {
  InputEvent e;
  e.type = InputEvent::kMouse;
  e.column = column;
  e.row = row;
  e.button = button;
  e.action = release ? InputEvent::kRelease : InputEvent::kPress;
  return e;
}

struct Step {
  int atMs;
  std::optional<InputEvent> event;  // none: only time passes (Tick)
  bool owner = true;
  int room = -1;  // >= 0: the BIOS buffer's room from now on
};

struct Case {
  const char* what;
  // True stands for a terminal that sends key releases; with false the Router has to supply them
  // itself, by time or at the next key.
  bool reportsReleases;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

TEST(Router, RoutesEventsOnAFakeClock) {
  const Case cases[] = {
      {"a key goes to the BIOS buffer", true, {{0, Key(kF1)}}, {"key 3B00"}},
      {"kitty modifiers keep the flags; a key corrects a lost release",
       true,
       {{0, Key(kLeftShift)}, {5, Key(kRightAlt)}, {6, Release(kRightAlt)}, {7, Key('a')}},
       {"flags 02", "flags 0A", "flags 02", "flags 00", "key 1E61"}},
      {"legacy: F12 is a tap of Alt, and a key typed during it follows the release",
       false,
       {{0, Key(kF12)}, {10, Key('r')}, {119, {}}, {120, {}}},
       {"flags 08", "flags 00", "key 1372"}},
      {"legacy: Ctrl with a key shows for a moment, Alt never",
       false,
       {{0, Key(kLeft, kModCtrl)}, {299, {}}, {300, {}}, {310, Key(kF1, kModAlt)}},
       {"flags 04", "key 7300", "flags 00", "key 6800"}},
      {"legacy: Shift-Tab holds Shift until the next key",
       false,
       {{0, Key(kTab, kModShift)}, {5000, {}}, {5001, Key('x')}},
       {"flags 02", "key 0F00", "flags 00", "key 2D78"}},
      {"a full buffer keeps the keys in order until there is room",
       true,
       {{0, Key('a'), true, 1}, {1, Key('b')}, {2, Key('c')}, {3, {}, true, 5}},
       {"key 1E61", "key 3062", "key 2E63"}},
      {"a press and release together stay apart long enough to be seen",
       true,
       {{0, Mouse(1, 2, 0)}, {0, Mouse(1, 2, 0, true)}, {39, {}}, {40, {}}},
       {"mouse 8,16 1", "mouse 8,16 0"}},
      {"the wheel steps the cursor", true, {{0, Mouse(4, 4, 64)}}, {"key 4800"}},
      {"without a system program everything goes to the pty",
       true,
       {{0, Key(kF1), false}, {1, Mouse(1, 1, 0), false}},
       {"pty key 11000E text 0"}},
      {"type-ahead for a program that is gone goes nowhere",
       true,
       {{0, Key('a'), true, 0}, {1, Key('b'), false, 5}, {10, {}, false}},
       {"pty key 62 text 62"}},
  };
  for (const Case& c : cases) {
    Recorder sink;
    Router router(sink, c.reportsReleases);
    Router::Time start{};
    for (const Step& s : c.steps) {
      // The room is set before the event and the tick, so a step such as {3, {}, true, 5} lets the
      // waiting keys b and c in during its own Tick.
      if (s.room >= 0) sink.room = s.room;
      Router::Time now = start + milliseconds(s.atMs);
      if (s.event) router.Event(*s.event, s.owner, now);
      router.Tick(now);
    }
    EXPECT_EQ(sink.log, c.expected) << c.what;
  }
}

TEST(Router, AsksForTimeOnlyWhileSomethingIsTimed) {
  Recorder sink;
  Router router(sink, false);
  Router::Time start{};
  EXPECT_FALSE(router.NextDeadline(start));
  router.Event(Key(kF12), true, start);
  EXPECT_EQ(router.NextDeadline(start), start + Router::kAltPulse);
  router.Tick(start + Router::kAltPulse);
  // The tap of Alt is over at its deadline itself, not after it, and with nothing queued there is
  // no further time to ask for.
  EXPECT_FALSE(router.NextDeadline(start + Router::kAltPulse));
  // Shift held after Shift-Tab waits for the next key, not for the clock.
  router.Event(Key(kTab, kModShift), true, start);
  EXPECT_FALSE(router.NextDeadline(start));
  sink.room = 0;
  // This key ends the held Shift, finds no room and stays queued; that makes the Router ask for a
  // time again, one retry interval ahead.
  router.Event(Key('a'), true, start);
  EXPECT_EQ(router.NextDeadline(start), start + Router::kRetry);
}

}  // namespace
}  // namespace host
