// Shared between the PC core's files: word access to the memory and the headless hooks.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/pc/clock.h"
#include "platform/pc/pc.h"

namespace pc::detail {

inline uint16_t Read16(uint32_t linear) {
  uint16_t v;
  std::memcpy(&v, Memory() + linear, 2);
  return v;
}
inline void Write16(uint32_t linear, uint16_t v) {
  std::memcpy(Memory() + linear, &v, 2);
}

// The memory is shared between processes, so the futexes must not be process-private.
inline void FutexWake(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}
// Sleeps while the word holds `seen`, at most timeoutMs (negative: no time-out).
inline void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, int timeoutMs) {
  timespec ts{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, seen,
          timeoutMs < 0 ? nullptr : &ts, nullptr, 0);
}

// Where the program touched its input; the headless PC feeds its script from these.
enum class Poll { kIdle, kKeyboard, kShift, kMouse };

// Installed by the headless PC; null on a real PC.
struct HeadlessHooks {
  void (*poll)(Poll where);
  uint64_t (*millis)();
  void (*delay)(int ms);
  void (*now)(DateTime& out);
};
extern const HeadlessHooks* g_headless;

void SetMemory(uint8_t* base);

// The broken-down time of the C library as the clock reports it.
inline DateTime FromTm(const std::tm& tm, int hundredths) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
          tm.tm_hour,        tm.tm_min,     tm.tm_sec,  hundredths};
}

}  // namespace pc::detail
