/*
 * Runs a program against private PC memory, a queued script and a counter that stands in for the
 * clock. The script functions only append events; the program's own polls reach Step through the
 * hooks, and Step delivers the front event or retires it. Fake time moves on idle calls, delays
 * and AdvanceClock, so runs do not depend on real time. Start must come first, since it builds the
 * memory and clears the script.
 */
#include "platform/pc/headless.h"

#include <time.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

#include "platform/pc/bios.h"
#include "platform/pc/internal.h"
#include "platform/pc/mouse.h"

namespace pc::headless {

namespace {

using detail::Poll;

// Fake milliseconds that pass per idle call; reads of the keyboard, shift state or mouse cost no
// time.
constexpr int kIdleStepMs = 5;
// A state change (shift flags, mouse) stays in force until the program has idled after
// reading it, or has read it this many times in a busy wait.
constexpr int kReadsBeforeNext = 3;
constexpr int kIdlesBeforeNext = 2;

enum class Kind { kKey, kShift, kMouse, kWait, kCall };

struct Event {
  Kind kind;
  int a = 0, b = 0, c = 0;
  std::function<void()> action = {};
};

// The buffer comes from aligned_alloc, hence the free deleter. The fields applied, reads, idles
// and deadline describe the front event only, so applied must be cleared whenever such an event is
// popped.
struct State {
  std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};
  std::deque<Event> script;
  bool applied = false;  // the front event is in force
  int reads = 0, idles = 0;
  uint64_t deadline = 0;
  uint64_t millis = 0;
  time_t start = 0;
  int drain = 1;
};

State g;

// Applies the front event, or retires it once the program has seen it; one step per call.
void Step(Poll where) {
  if (g.script.empty()) {
    if (where == Poll::kIdle) {
      // The script ends only once the program has taken every key it was given.
      bool keyWaiting = detail::Read16(kBdaKbdHead) != detail::Read16(kBdaKbdTail);
      // With drain at 1, the first idle call after the script is used up passes and the second
      // throws. A waiting key short-circuits the test, so it does not use up the count.
      if (!keyWaiting && g.drain-- <= 0) throw ScriptEnded{};
      g.millis += kIdleStepMs;
    }
    return;
  }
  Event& e = g.script.front();
  switch (e.kind) {
    case Kind::kKey: {
      uint16_t head = detail::Read16(kBdaKbdHead), tail = detail::Read16(kBdaKbdTail);
      // Only an empty buffer lets control fall through to the push, so scripted keys enter one at
      // a time and cannot overflow it.
      if (head != tail) {
        if (where == Poll::kIdle) g.millis += kIdleStepMs;
        return;  // the program has not taken the last key yet
      }
    }
      bios::PushKey(static_cast<uint16_t>(e.b << 8 | e.a));
      g.script.pop_front();
      return;
    case Kind::kShift:
    case Kind::kMouse: {
      // The poll that applies the state is not counted as a read of it; counting starts with the
      // next poll.
      if (!g.applied) {
        if (e.kind == Kind::kShift) {
          bios::SetShiftFlags(static_cast<uint8_t>(e.a));
        } else {
          // Turns a 1-based text cell into the pixel of its top left corner: column 5 becomes x =
          // 32.
          mouse::Report((e.a - 1) * 8, (e.b - 1) * 8, e.c);
        }
        g.applied = true;
        g.reads = g.idles = 0;
        return;
      }
      Poll mine = e.kind == Kind::kShift ? Poll::kShift : Poll::kMouse;
      if (where == mine) ++g.reads;
      if (where == Poll::kIdle) {
        ++g.idles;
        g.millis += kIdleStepMs;
      }
      // One idle call after a read of the matching kind is enough. Otherwise it takes three such
      // reads, or two idle calls when the program never looks. Retiring the event does not undo
      // the state, which holds until something changes it.
      bool seen = g.reads >= kReadsBeforeNext || g.idles >= kIdlesBeforeNext ||
                  (where == Poll::kIdle && g.reads > 0);
      if (seen) {
        g.script.pop_front();
        g.applied = false;
      }
      return;
    }
    case Kind::kCall:
      // At the program's next idle call: between its turns, as another program would act.
      if (where == Poll::kIdle) {
        // The action is moved out and its event popped before it runs, because popping destroys
        // the event and the action may queue new ones.
        std::function<void()> action = std::move(e.action);
        g.script.pop_front();
        action();
      }
      return;
    case Kind::kWait:
      if (!g.applied) {
        // The wait is measured from the first poll that reaches it, not from when it was queued.
        // Wait(12) met at 100 ms sets the deadline to 112, and idle calls at 105, 110 and 115 end
        // it on the third.
        g.deadline = g.millis + static_cast<uint64_t>(e.a);
        g.applied = true;
      }
      if (where == Poll::kIdle) g.millis += kIdleStepMs;
      if (g.millis >= g.deadline) {
        g.script.pop_front();
        g.applied = false;
      }
      return;
  }
}

void HookPoll(Poll where) {
  Step(where);
}
uint64_t HookMillis() {
  return g.millis;
}
void HookDelay(int ms) {
  g.millis += static_cast<uint64_t>(ms);
  // A long delay can use up a wait already in force; one that no poll has reached yet still runs
  // in full afterwards.
  if (!g.script.empty() && g.script.front().kind == Kind::kWait && g.applied &&
      g.millis >= g.deadline) {
    g.script.pop_front();
    g.applied = false;
  }
}
void HookNow(DateTime& out) {
  // The start time was built with timegm, so gmtime_r gives back the same fields whatever the time
  // zone of the test machine.
  time_t t = g.start + static_cast<time_t>(g.millis / 1000);
  struct tm tm;
  gmtime_r(&t, &tm);
  out = detail::FromTm(tm, static_cast<int>(g.millis % 1000 / 10));
}

const detail::HeadlessHooks kHooks{HookPoll, HookMillis, HookDelay, HookNow};

// Scan codes of the US keyboard for the printable ASCII characters 20h..7Eh.
constexpr uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

uint16_t* Cells() {
  return reinterpret_cast<uint16_t*>(bios::VideoMemory());
}

uint16_t CellAt(int column, int row) {
  // A position off the screen reads as 0, which differs from a blank cell (0720h).
  if (column < 1 || column > kColumns || row < 1 || row > kMaxRows) return 0;
  return Cells()[(row - 1) * kColumns + (column - 1)];
}

}  // namespace

void Start(const Options& options) {
  // The hooks are removed first and installed last, so no poll can step the script while memory
  // and state are being rebuilt.
  detail::g_headless = nullptr;
  g.memory.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, kMemorySize)));
  detail::SetMemory(g.memory.get());
  InitMachine(options.monochrome, options.adapterRows);
  // More than 25 rows overrides adapterRows, and the 8x8 font then switches the screen to that
  // height.
  if (options.rows > 25) {
    Platform().adapterRows = static_cast<uint32_t>(options.rows);
    bios::LoadFont8x8();
  }
  if (!options.mouse) {
    Platform().mouse.present = 0;
    // A null vector is what makes mouse::VectorPresent report no driver.
    detail::Write16(kVectorMouse, 0);
    detail::Write16(kVectorMouse + 2, 0);
  }
  g.script.clear();
  g.applied = false;
  g.reads = g.idles = 0;
  g.millis = 0;
  g.drain = 1;
  struct tm tm {};
  tm.tm_year = options.year - 1900;
  tm.tm_mon = options.month - 1;
  tm.tm_mday = options.day;
  tm.tm_hour = options.hour;
  tm.tm_min = options.minute;
  tm.tm_sec = options.second;
  g.start = timegm(&tm);
  detail::g_headless = &kHooks;
}

void Stop() {
  detail::g_headless = nullptr;
  // The global pointer is cleared before the buffer is freed, so Memory() does not hand out freed
  // memory.
  detail::SetMemory(nullptr);
  g.memory.reset();
}

void Key(uint8_t ascii, uint8_t scan) {
  g.script.push_back({Kind::kKey, ascii, scan});
}

// Bytes outside printable ASCII, other than the four control characters below, are queued with
// scan code 0.
void Text(const std::string& text) {
  for (unsigned char ch : text) {
    uint8_t scan = 0;
    if (ch >= 0x20 && ch < 0x7F) scan = kScan[ch - 0x20];
    if (ch == '\r') scan = 0x1C;
    if (ch == 0x1B) scan = 0x01;
    if (ch == '\b') scan = 0x0E;
    if (ch == '\t') scan = 0x0F;
    Key(ch, scan);
  }
}

void Shift(uint8_t flags) {
  g.script.push_back({Kind::kShift, flags});
}
void Mouse(int column, int row, int buttons) {
  g.script.push_back({Kind::kMouse, column, row, buttons});
}
void Call(std::function<void()> action) {
  g.script.push_back({Kind::kCall, 0, 0, 0, std::move(action)});
}

void Wait(int ms) {
  g.script.push_back({Kind::kWait, ms});
}
void Drain(int idleCalls) {
  // Start sets this back to 1, so a different count must be given after Start.
  g.drain = idleCalls;
}

uint8_t Char(int column, int row) {
  return CellAt(column, row) & 0xFF;
}
uint8_t Attr(int column, int row) {
  return CellAt(column, row) >> 8;
}

std::string RowText(int row, int column, int width) {
  std::string out;
  // The text is cut at the right edge: column 78 with width 10 gives three characters.
  for (int c = column; c < column + width && c <= kColumns; ++c)
    out.push_back(static_cast<char>(Char(c, row)));
  return out;
}

std::string RowText(int row) {
  return RowText(row, 1, kColumns);
}

std::vector<std::string> Screen() {
  std::vector<std::string> rows;
  for (int r = 1; r <= bios::Rows(); ++r) rows.push_back(RowText(r));
  return rows;
}

void Cursor(int& column, int& row) {
  bios::GetCursorPos(row, column);
  ++row;
  ++column;
}

bool CursorHidden() {
  uint8_t start, end;
  bios::GetCursorShape(start, end);
  // Bit 5 of the cursor's start line is the VGA convention for switching the cursor off.
  return (start & 0x20) != 0;
}

uint64_t FakeMillis() {
  return g.millis;
}
void AdvanceClock(int ms) {
  // A wait in force is not retired here; the next poll compares the new time with its deadline.
  g.millis += static_cast<uint64_t>(ms);
}

}  // namespace pc::headless
