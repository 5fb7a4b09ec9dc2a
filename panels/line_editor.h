// The single-line text field of the dialogs: edits a text in place at the current screen
// position, in the colours already set, with insert and overwrite modes.
#pragma once

#include <string>

namespace krilmain {

// Letters typed into a field arrive upper case while this is on; the program switches it
// on at entry.
extern bool EditorUpperCase;

// Edits until Enter or Esc; after Esc the text is empty (the callers take that as cancel).
void EditLine(std::string& text, int maximum);

enum EditFieldExit : int {
  kFieldEnter = 0,
  kFieldEsc = 1,
  kFieldTab = 2,
  kFieldShiftTab = 3,
  kFieldUp = 4,
  kFieldDown = 5,
};
// Edits until Enter, Esc, Tab, Shift-Tab, Up or Down and returns which; the text keeps its
// edited content in every case.
int EditField(std::string& text, int maximum);
// EditField in a field `width` cells wide: a text longer than the field (from a settings
// file) is shown in the field and slides with the cursor.
int EditFieldIn(std::string& text, int maximum, int width);

}  // namespace krilmain
