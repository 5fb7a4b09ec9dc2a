/*
 * Counts idle seconds by comparing the clock's second with the last one seen; a gap of several
 * seconds between calls adds just one.
 */
#include "shell/idle_counter.h"

#include "platform/pc/clock.h"

namespace krilmain {

int IdleSeconds = 0;

namespace {

// -1 matches no clock second.
int LastSecond = -1;

}  // namespace

void ResetIdleCounter() {
  IdleSeconds = 0;
  LastSecond = -1;
}

void ResetIdle() {
  IdleSeconds = 0;
  LastSecond = pc::Now().second;
}

void NoteKeyTime() {
  LastSecond = pc::Now().second;
}

void CountIdleSecond() {
  int second = pc::Now().second;
  if (second != LastSecond) {
    LastSecond = second;
    ++IdleSeconds;
  }
}

}  // namespace krilmain
