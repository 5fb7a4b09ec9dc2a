/*
 * Takes the time of day, the monotonic count and sleeps from the system clocks, or from the
 * headless hooks whenever they are installed.
 */
#include "platform/pc/clock.h"

#include <time.h>
#include <unistd.h>

#include "platform/pc/internal.h"

namespace pc {

DateTime Now() {
  DateTime out{};
  if (detail::g_headless) {
    detail::g_headless->now(out);
    return out;
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  out = detail::FromTm(tm, static_cast<int>(ts.tv_nsec / 10000000));
  return out;
}

uint64_t Millis() {
  if (detail::g_headless) return detail::g_headless->millis();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Delay(int ms) {
  if (ms <= 0) return;
  if (detail::g_headless) {
    detail::g_headless->delay(ms);
    return;
  }
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep stores the unslept remainder back in ts, so a sleep cut short by a signal resumes
  // for the rest only.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace pc
