/*
 * Edits a string directly in the caller's variable, showing it at the screen position found on
 * entry. Edit runs the loop for the three public functions: a key changes the text, the position
 * or the mode, and Field then slides the visible part and repaints it. The field flag decides
 * whether Tab, Shift-Tab, Up and Down end the edit. No copy of the old text is kept, so Esc does
 * not bring it back: EditLine empties the text and the field functions leave it as edited.
 */
#include "panels/line_editor.h"

#include <algorithm>

#include "console/console.h"
#include "dialogs/modal_input.h"

namespace krilmain {

bool EditorUpperCase = true;

namespace {

int FieldKey(int key) {
  if (EditorUpperCase && key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  return key;
}

struct Field {
  std::string& text;
  int maximum;
  int width;     // cells of the field on the screen
  int position;  // 1-based, 1 .. length + 1
  int originColumn, originRow;
  int scroll = 0;  // characters of a text longer than the field left of its first cell

  int Length() const { return static_cast<int>(text.size()); }

  // A text that fits is shown from its start; a longer one slides so that the cursor
  // stays inside the field instead of running over the dialog's frame.
  void Follow() {
    if (Length() <= width) {
      scroll = 0;
      return;
    }
    if (position - 1 < scroll) scroll = position - 1;
    // Puts the cursor in the last cell: with 30 characters, width 20 and position 31, scroll
    // becomes 11, and characters 12 to 30 fill the 19 cells before it.
    if (position - 1 - scroll > width - 1) scroll = position - width;
  }

  void Redraw() {
    Follow();
    GotoXY(originColumn, originRow);
    std::string shown = text.substr(std::min(scroll, Length()), width);
    // The blanks wipe what a longer text left on the screen before a deletion.
    if (static_cast<int>(shown.size()) < width) shown.append(width - shown.size(), ' ');
    Write(shown);
    GotoXY(originColumn + position - 1 - scroll, originRow);
  }
};

// The shared loop of both variants; returns the exit code of EditField.
int Edit(std::string& text, int maximum, int width, bool field) {
  uint8_t savedStart, savedEnd;
  GetCursorShape(savedStart, savedEnd);
  Field f{text, maximum, width, 0, WhereX(), WhereY()};
  f.position = f.Length() + 1;
  bool insert = true;
  if (f.Length() > width) {
    f.Redraw();
  } else {
    GotoXY(f.originColumn, f.originRow);
    Write(text);
  }

  int exitCode = -1;
  while (exitCode < 0) {
    ModalInput input = PollInput(Clock::kStill);
    if (!input.HasKey()) continue;
    int key = FieldKey(input.key);
    if (key == 27) {
      exitCode = kFieldEsc;
    } else if (key == 13) {
      exitCode = kFieldEnter;
    } else if (key == 9 && field) {
      exitCode = kFieldTab;
    } else if (key >= 32 && key <= 254) {
      // Typing B at position 2 of AC inserts at index 1 and moves on to position 3. At the maximum
      // length an inserted key is dropped. Overwriting does not lengthen the text, so past its
      // last character a key has no effect.
      if (insert) {
        if (f.Length() < maximum) {
          text.insert(text.begin() + (f.position - 1), static_cast<char>(key));
          ++f.position;
        }
      } else if (f.position <= f.Length()) {
        text[f.position - 1] = static_cast<char>(key);
        ++f.position;
      }
      f.Redraw();
    } else if (key == 8) {
      if (f.position > 1) {
        text.erase(text.begin() + (f.position - 2));
        --f.position;
        f.Redraw();
      }
    } else if (key == 0) {
      switch (input.scan) {
        case kScanHome:
          f.position = 1;
          break;
        case kScanEnd:
          f.position = f.Length() + 1;
          break;
        case kScanLeft:
          if (f.position > 1) --f.position;
          break;
        case kScanRight:
          if (f.position <= f.Length()) ++f.position;
          break;
        case kScanIns:
          insert = !insert;
          if (insert)
            SetCursorShape(savedStart, savedEnd);
          else
            SetCursorShape(0, savedEnd);
          break;
        case kScanDel:
          if (!text.empty() && f.position <= f.Length())
            text.erase(text.begin() + (f.position - 1));
          break;
        case kScanShiftTab:
          if (field) exitCode = kFieldShiftTab;
          break;
        case kScanUp:
          if (field) exitCode = kFieldUp;
          break;
        case kScanDown:
          if (field) exitCode = kFieldDown;
          break;
        default:
          break;
      }
      f.Redraw();
    }
  }
  // An edit that ends in overwrite mode would otherwise hand its cursor shape on to the caller.
  SetCursorShape(savedStart, savedEnd);
  return exitCode;
}

}  // namespace

void EditLine(std::string& text, int maximum) {
  if (Edit(text, maximum, maximum, false) == kFieldEsc) text.clear();
}

int EditField(std::string& text, int maximum) {
  return Edit(text, maximum, maximum, true);
}

int EditFieldIn(std::string& text, int maximum, int width) {
  return Edit(text, maximum, width, true);
}

}  // namespace krilmain
