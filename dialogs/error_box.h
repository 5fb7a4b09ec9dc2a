// The red box that reports the shared error state (state/error.h).
#pragma once

#include <string_view>

namespace krilmain {

// The message of an error code, spaces included; empty for 0 or an unknown code.
std::string_view ErrorText(int code);

// Shows the message of ErrorCode and ErrorName (centred to the message's width, replacing
// the variable) and waits for Enter, Esc or a click anywhere. The caller saves and
// restores the screen.
void ErrorBox();
// ErrorBox over the current screen, which is saved into ScratchScreen and restored.
void ShowErrorOverScreen();

}  // namespace krilmain
