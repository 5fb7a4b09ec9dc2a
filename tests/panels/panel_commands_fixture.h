// The file manager on the headless PC for the panel commands: keys by name, clicks, a tap
// of Alt, and read-back of the panels' marks and cursors after a pass.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "panels/panel.h"
#include "platform/pc/headless.h"
#include "tests/shell/shell_fixture.h"

using namespace krilmain;

namespace panelcmds {

namespace hl = pc::headless;
namespace fs = std::filesystem;

struct Key {
  uint8_t ascii, scan;
};
constexpr Key kEnter{0x0D, 0x1C}, kEsc{0x1B, 0x01}, kBackspace{0x08, 0x0E}, kSpace{' ', 0x39};
constexpr Key kTab{0x09, 0x0F}, kShiftTab{0, 0x0F}, kUp{0, 0x48}, kDown{0, 0x50};
constexpr Key kLeft{0, 0x4B}, kRight{0, 0x4D}, kHome{0, 0x47}, kEnd{0, 0x4F};
constexpr Key kPgUp{0, 0x49}, kPgDn{0, 0x51}, kIns{0, 0x52}, kCtrlEnter{0x0A, 0x1C};
constexpr Key kAltF1{0, 0x68}, kAltF2{0, 0x69}, kAltF8{0, 0x6F}, kAltC{0, 0x2E};
constexpr Key kAltO{0, 0x18}, kShiftF9{0, 0x5C}, kCtrlE{0x05, 0x12}, kCtrlX{0x18, 0x2D};
constexpr Key kGreyPlus{'+', 0x4E}, kGreyMinus{'-', 0x4A}, kF10{0, 0x44};

inline void Press(Key key) {
  hl::Key(key.ascii, key.scan);
}
inline void Press(const std::vector<Key>& keys) {
  for (Key key : keys) Press(key);
}
inline void Click(int column, int row, int buttons = 1) {
  hl::Wait(20);
  hl::Mouse(column, row, buttons);
  hl::Mouse(column, row, 0);
}
// Alt pressed and released with no key between, pauses around it: the main loop sees the
// press after start-up or the command before, and the release before the next key.
inline void TapAlt() {
  hl::Wait(50);
  hl::Shift(0x08);
  hl::Shift(0);
  hl::Wait(50);
}

class PanelCommandsTest : public shelltest::ShellTest {
 protected:
  // A later pass with the left panel on `left` and the right one on `right`.
  void State(const std::string& left, const std::string& right, int sortMode = 1,
             const std::string& leftCursor = "", int active = 0) {
    std::vector<uint8_t> record = StateRecord(left, right);
    record[1999] = static_cast<uint8_t>(sortMode);
    record[1998] = static_cast<uint8_t>(active);
    shelltest::PutString(record, 405, leftCursor);
    WriteState(record);
  }
  static std::set<std::string> Marked(int panel) {
    std::set<std::string> names;
    for (int k = 0; k < Panels[panel].count; ++k)
      if (Panels[panel].entries[k].selected)
        names.insert(std::string(EntryName(Panels[panel].entries[k])));
    return names;
  }
  static std::string CursorName(int panel) {
    PanelEntry* entry = CursorEntry(Panels[panel]);
    return entry ? std::string(EntryName(*entry)) : std::string();
  }
  // A file dated `day` days after 2020-01-01 noon: files of one test share a date unless told.
  static void Touch(const fs::path& path, const std::string& content = "x", int day = 0) {
    WriteFile(path, content);
    using namespace std::chrono;
    sys_seconds when = sys_days{year{2020} / 1 / 1} + days{day} + hours{12};
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(when));
  }
};

}  // namespace panelcmds
