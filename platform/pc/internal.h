// Shared between the PC core's files: word access to the memory and the headless hooks.
#pragma once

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
