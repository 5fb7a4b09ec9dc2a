// The idle counter of the main loop: seconds without user activity, for the screen saver.
#pragma once

namespace krilmain {

extern int IdleSeconds;

// Program entry: no idle second counted, no second of the clock seen.
void ResetIdleCounter();
// User activity: IdleSeconds back to 0 from the clock's current second.
void ResetIdle();
// A key was read: the clock's second is taken as seen, the count stays.
void NoteKeyTime();
// The end of a turn: one more idle second when the clock's second changed.
void CountIdleSecond();

}  // namespace krilmain
