// Runs KRILEDIT on the headless PC for the calculator and calendar tests, with the screen
// places of both tools.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_app.h"
#include "framework/view.h"
#include "platform/pc/headless.h"

namespace tools_test {

namespace hl = pc::headless;
namespace kb = fw::kb;

class ToolsTest : public ::testing::Test {
 public:
  void SetUp() override { hl::Start(); }
  void TearDown() override { hl::Stop(); }

  // Runs the editor with no file until the script is used up; gives the exit code, or -1
  // when the script ran out while the editor was still running.
  static int Run() {
    char name[] = "KRILEDIT";
    char* argv[] = {name, nullptr};
    try {
      return kriledit::EditorMain(1, argv);
    } catch (const hl::ScriptEnded&) {
      return -1;
    }
  }

  static void Key(uint16_t key) { hl::Key(key & 0xFF, key >> 8); }
  static void Type(const std::string& text) {
    for (char c : text) {
      uint8_t ch = static_cast<uint8_t>(c);
      // Keys the text helper has no scan code for.
      if (ch == 8)
        Key(kb::kBack);
      else if (ch == 13)
        Key(kb::kEnter);
      else if (ch == 27)
        Key(kb::kEsc);
      else
        hl::Text(std::string(1, c));
    }
  }
  static void Click(int column, int row) {
    hl::Mouse(column, row, 1);
    hl::Mouse(column, row, 0);
  }
  static bool OnScreen(const std::string& text) {
    for (const std::string& row : hl::Screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  // --- The calculator: a dialog at desktop column 5, row 3, so screen column 6, row 5.
  static constexpr int kCalcColumn = 6, kCalcRow = 5;
  // The 18 cells of the display of the calculator at its first place.
  static std::string Display(int dx = 0) {
    return hl::RowText(kCalcRow + 2, kCalcColumn + 3 + dx, 18);
  }
  // Screen cell of the title of button i (its face starts one column before).
  static void ButtonCell(int i, int& column, int& row, int dx = 0) {
    column = kCalcColumn + (i % 4) * 5 + 2 + 1 + dx;
    row = kCalcRow + (i / 4) * 2 + 4;
  }
  static void Press(int i, int dx = 0) {
    int column, row;
    ButtonCell(i, column, row, dx);
    Click(column, row);
  }

  // --- The calendar: a window at desktop column 1, row 1; its month view one cell inside.
  static constexpr int kViewColumn = 3, kViewRow = 4;
  static std::string MonthRow(int r) { return hl::RowText(kViewRow + r, kViewColumn, 20); }
  static void OpenCalendar() {
    // File menu, Exit, then up past the separator to Calendar.
    Key(kb::AltCode('F'));
    Key(kb::kEnd);
    Key(kb::kUp);
    Key(kb::kEnter);
  }
};

}  // namespace tools_test
