// The idle call: a polling program sleeps here until something new happens.
//
// "New" is judged against what the previous idle call of this process saw: the key
// sequence word (bumped by every key, shift flag and mouse change) and the keyboard
// buffer's head (moved when the program takes a key). An event that arrives while the
// program is busy between two idle calls therefore ends the next call at once, and a loop
// that looks at a waiting key without taking it (a wait for the mouse button's release)
// sleeps after a few looks instead of spinning.
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pc/internal.h"

namespace pc {

namespace {

// Looks at a waiting key allowed before the idle call sleeps with the key still there: a
// program may test for a key a few times before it reads it.
constexpr int kLooksAtAWaitingKey = 3;
// The clock shows the new second once it has begun.
constexpr int kPastTheSecondMs = 1;
// Without the PC memory there is nothing to wait on: a short nap.
constexpr int kNapMs = 5;

struct Seen {
  bool valid = false;
  uint32_t sequence = 0;
  uint16_t head = 0;
  int looks = 0;
  uint64_t wakeBy = kNoDeadline;
  int limitMs = -1;
};
Seen g_seen;

int MsToNextSecond() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return 1000 - static_cast<int>(ts.tv_nsec / 1000000) + kPastTheSecondMs;
}

void Remember(uint32_t sequence) {
  g_seen.valid = true;
  g_seen.sequence = sequence;
  g_seen.head = detail::Read16(kBdaKbdHead);
}

}  // namespace

void WakeBy(uint64_t deadline) {
  g_seen.wakeBy = std::min(g_seen.wakeBy, deadline);
}

IdleLimit::IdleLimit(int ms) : previous_(g_seen.limitMs) {
  g_seen.limitMs = previous_ < 0 ? ms : std::min(previous_, ms);
}

IdleLimit::~IdleLimit() {
  g_seen.limitMs = previous_;
}

void Idle(uint64_t deadline) {
  uint64_t by = std::min(deadline, g_seen.wakeBy);
  g_seen.wakeBy = kNoDeadline;
  if (detail::g_headless) {
    detail::g_headless->poll(detail::Poll::kIdle);
    return;
  }
  if (!Memory()) {
    usleep(kNapMs * 1000);
    return;
  }
  auto& word = Platform().keySequence;
  uint32_t sequence = word.load(std::memory_order_acquire);
  uint16_t head = detail::Read16(kBdaKbdHead), tail = detail::Read16(kBdaKbdTail);
  if (!g_seen.valid || sequence != g_seen.sequence || head != g_seen.head) {
    g_seen.looks = 0;
    Remember(sequence);
    return;
  }
  if (head != tail && g_seen.looks < kLooksAtAWaitingKey) {
    ++g_seen.looks;
    return;
  }
  int ms = MsToNextSecond();
  if (by != kNoDeadline) {
    uint64_t now = Millis();
    if (by <= now) return;
    ms = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(ms), by - now));
  }
  if (g_seen.limitMs >= 0) ms = std::min(ms, g_seen.limitMs);
  detail::FutexWait(word, sequence, ms);
  Remember(word.load(std::memory_order_acquire));
}

}  // namespace pc
