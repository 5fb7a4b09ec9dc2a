// The screen saver of the file manager: after three idle minutes the main loop calls it;
// the picture parts like a curtain from the middle, then stars come and go until a key is
// pressed or the mouse moves. The screen comes back exactly as it was and the waking key
// is swallowed.
#pragma once

namespace krilmain {

constexpr int kScreenSaverIdleSeconds = 180;

// The caller hides the mouse cursor before and shows it after, and zeroes the idle count.
void ScreenSaver();

}  // namespace krilmain
