// Date and time of day, delays and the monotonic clock. Tests replace the clock with a
// fake one (headless.h), so every program reads time through here.
#pragma once

#include <cstdint>

namespace pc {

struct DateTime {
  int year, month, day, dayOfWeek;  // dayOfWeek 0 = Sunday
  int hour, minute, second, hundredths;
};

DateTime Now();      // local time
uint64_t Millis();   // monotonic milliseconds
void Delay(int ms);  // sleeps (the headless clock just advances)

}  // namespace pc
