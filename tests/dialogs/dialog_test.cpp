/*
 * Checks dialog frames, centred text, the progress bar and the confirm dialogs by reading the
 * simulated screen. The confirm tests fill a panel, queue the keys and mouse events, and only then
 * call the waiting dialog; its return value and the marks left behind are compared afterwards.
 * ConfirmOnMarks works on the marks of a panel, while ConfirmDialog takes just the layout.
 */
#include "dialogs/dialog.h"

#include <gtest/gtest.h>

#include "fileops/command_helpers.h"
#include "tests/panels/panel_fixture.h"

using namespace krilmain;

namespace {

class DialogTest : public HeadlessTest {
 protected:
  static std::string Row(int row, int column, int width) {
    return headless::RowText(row, column, width);
  }
};

TEST_F(DialogTest, DialogBoxClearsFramesTitlesAndShadows) {
  DialogBox(4, 9, 74, 7, "Copy", kLightGrey, kBlack);
  // The box covers columns 4 to 77 (4 + 74 - 1) and rows 9 to 15. The frame is inset by two
  // columns and one row, so its corners sit at columns 6 and 75, rows 10 and 14. The shadow is the
  // box moved right by two columns and down by one row, seen where the box does not cover it.
  struct {
    int column, row;
    uint8_t ch, attr;
  } cells[] = {
      {4, 9, ' ', 0x70},
      {77, 15, ' ', 0x70},
      {5, 10, ' ', 0x70},
      {7, 11, ' ', 0x70},
      {6, 10, 0xC9, 0x70},
      {75, 10, 0xBB, 0x70},
      {6, 14, 0xC8, 0x70},
      {75, 14, 0xBC, 0x70},
      {7, 10, 0xCD, 0x70},
      {74, 14, 0xCD, 0x70},
      {6, 11, 0xBA, 0x70},
      {75, 13, 0xBA, 0x70},
      {78, 10, 0xDB, 0x00},
      {79, 16, 0xDB, 0x00},
      {6, 16, 0xDB, 0x00},
      {77, 16, 0xDB, 0x00},
      // outside the box and its shadow nothing changes
      {78, 9, ' ', 0x07},
      {80, 10, ' ', 0x07},
      {5, 16, ' ', 0x07},
      {4, 17, ' ', 0x07},
  };
  for (auto& c : cells) {
    EXPECT_EQ(headless::Char(c.column, c.row), c.ch) << c.column << "," << c.row;
    EXPECT_EQ(headless::Attr(c.column, c.row), c.attr) << c.column << "," << c.row;
  }
  EXPECT_EQ(Row(10, 37, 8), "\xCD Copy \xCD");
  GotoXY(8, 11);
  Write("x");
  EXPECT_EQ(headless::Attr(8, 11), 0x70) << "the box colours stay set";
}

TEST_F(DialogTest, CentreTextPadsBothSides) {
  // An odd remainder goes to the right: 18 - 9 leaves 9, split into 4 and 5. Text wider than the
  // field comes back uncut.
  struct {
    const char* text;
    int width;
    const char* result;
  } cases[] = {
      {"ABCDEFGHIJ", 18, "    ABCDEFGHIJ    "},
      {"ABCDEFGHI", 18, "    ABCDEFGHI     "},
      {"", 3, "   "},
      {"LONGER THAN", 5, "LONGER THAN"},
      {"AB", 2, "AB"},
  };
  for (auto& c : cases) EXPECT_EQ(CentreText(c.text, c.width), c.result) << c.text;
}

TEST_F(DialogTest, ProgressBarFillsRoundedCells) {
  // Twenty cells, rounded half up and capped: 1 of 8 is 2.5 and gives 3, 1 of 40 is 0.5 and gives
  // 1, 5 of 4 gives 20. A total of zero gives 0, and the last case needs more than 32 bits.
  struct {
    int64_t done, total;
    int cells;
  } cases[] = {{0, 0, 0},
               {1, 8, 3},
               {5, 4, 20},
               {1, 3, 7},
               {1, 40, 1},
               {0, 10, 0},
               {3'000'000'000'000, 6'000'000'000'000, 10}};
  for (auto& c : cases)
    EXPECT_EQ(ProgressCells(c.done, c.total), c.cells) << c.done << "/" << c.total;

  ProgressBox("Copy", 5);
  EXPECT_EQ(Row(11, 27, 28), "0% " + std::string(20, '\xB0') + " 100%");
  ShowProgress(0, 0);
  EXPECT_EQ(headless::Char(30, 11), 0xB0);
  ShowProgress(1, 8);
  EXPECT_EQ(Row(11, 30, 4), "\xDB\xDB\xDB\xB0");
  EXPECT_EQ(headless::Attr(30, 11), 0x70);
  ShowProgress(0, 8);
  EXPECT_EQ(Row(11, 30, 4), "\xDB\xDB\xDB\xB0") << "cells are never cleared";
  ShowProgress(9, 8);
  EXPECT_EQ(Row(11, 30, 20), std::string(20, '\xDB'));
  EXPECT_EQ(headless::Char(50, 11), ' ');
}

struct K {
  uint8_t ascii, scan;
};

struct ConfirmCase {
  const char* what;
  std::vector<int> marked;  // indices marked before
  std::vector<K> keys;
  bool mouseOnCancel, mouseOnAction;
  bool result;
  std::vector<int> markedAfter;
  const char* countText;  // what the dialog showed
};

TEST_F(DialogTest, ConfirmDialogChoicesAndTheMarkOfTheCursorEntry) {
  constexpr K kEnter{13, 0x1C}, kEsc{27, 1}, kDownKey{0, 0x50}, kF1{0, 0x3B}, kLeftKey{0, 0x4B};
  const ConfirmCase cases[] = {
      {"enter copies the cursor file", {}, {kEnter}, false, false, true, {2}, "Copy 1 file(s) to"},
      {"esc removes the mark again", {}, {kEsc}, false, false, false, {}, "Copy 1 file(s) to"},
      {"esc removes a single mark set by hand",
       {2},
       {kEsc},
       false,
       false,
       false,
       {},
       "Copy 1 file(s) to"},
      {"esc keeps two marks", {2, 3}, {kEsc}, false, false, false, {2, 3}, "Copy 2 file(s) to"},
      {"down toggles to cancel",
       {},
       {kDownKey, kEnter},
       false,
       false,
       false,
       {},
       "Copy 1 file(s) to"},
      {"F1 toggles", {}, {kF1, kEnter}, false, false, false, {}, "Copy 1 file(s) to"},
      {"left twice toggles back",
       {},
       {kLeftKey, kLeftKey, kEnter},
       false,
       false,
       true,
       {2},
       "Copy 1 file(s) to"},
      {"Y, tab and space do nothing",
       {},
       {{'Y', 0x15}, {9, 0x0F}, {' ', 0x39}, kEnter},
       false,
       false,
       true,
       {2},
       "Copy 1 file(s) to"},
      {"a click on cancel cancels at once", {}, {}, true, false, false, {}, "Copy 1 file(s) to"},
      {"a click on the action button", {}, {kDownKey}, false, true, true, {2}, "Copy 1 file(s) to"},
  };
  for (const ConfirmCase& c : cases) {
    // A new machine and empty panels keep the marks and unread keys of the previous case out of
    // this one.
    SetUp();
    FillPanel(0, "C:\\W\\", {{"..", 0x10}, {"SUB", 0x10}, {"A.TXT"}, {"B.TXT"}});
    FillPanel(1, "D:\\T\\", {});
    // Entry 2 is A.TXT. With no marks, ConfirmOnMarks marks it for the dialog; cancelling drops a
    // single mark, even one set beforehand, but leaves two alone.
    Panels[0].cursor = 2;
    for (int i : c.marked) Panels[0].entries[i].selected = 1;
    for (K k : c.keys) headless::Key(k.ascii, k.scan);
    if (c.mouseOnCancel) {
      // Column 53 is the last of the ten that "[ Cancel ]" takes from 44, so this checks the
      // button's right edge.
      headless::Mouse(53, 13, 1);
      headless::Mouse(53, 13, 0);
    }
    // The case that clicks the action queues kDownKey first, so the click has to win over a choice
    // already moved to cancel.
    if (c.mouseOnAction) {
      headless::Mouse(30, 13, 1);
      headless::Mouse(30, 13, 0);
    }
    headless::Drain(5);
    ConfirmLayout layout;
    layout.x = 4;
    layout.y = 9;
    layout.w = 74;
    layout.h = 7;
    layout.title = "Copy";
    DialogText lines[] = {{8, 12, Panels[1].path}};
    layout.lines = lines;
    // The count is taken when the dialog draws, after the cursor entry is marked, so it reads 1
    // where nothing was marked before.
    layout.writeText = [] {
      GotoXY(8, 11);
      Write("Copy " + std::to_string(SelectedCount(0)) + " file(s) to");
    };
    layout.buttonRow = 13;
    layout.actionLabel = "[ Copy ]";
    layout.actionColumn = 30;
    layout.cancelColumn = 44;
    EXPECT_EQ(ConfirmOnMarks(0, layout), c.result) << c.what;
    std::vector<int> marked;
    for (int i = 0; i < Panels[0].count; ++i)
      if (Panels[0].entries[i].selected) marked.push_back(i);
    EXPECT_EQ(marked, c.markedAfter) << c.what;
    EXPECT_EQ(Row(11, 8, 17), c.countText) << c.what;
    EXPECT_EQ(Row(12, 8, 5), "D:\\T\\") << c.what;
    EXPECT_EQ(Row(13, 30, 8), "[ Copy ]");
    EXPECT_EQ(Row(13, 44, 10), "[ Cancel ]");
    if (c.mouseOnCancel || c.mouseOnAction) continue;  // a click chooses without redrawing
    // Esc leaves the action highlighted although the result is false, so cancel is expected in
    // 0x30 only when the case returns false and began with an extended key, whose character is 0.
    bool cancelChosen = !c.result && c.keys.front().ascii == 0;
    EXPECT_EQ(headless::Attr(30, 13), cancelChosen ? 0x70 : 0x30) << c.what;
    EXPECT_EQ(headless::Attr(44, 13), cancelChosen ? 0x30 : 0x70) << c.what;
  }
}

TEST_F(DialogTest, ADialogThatMarksNothingLeavesMarksAlone) {
  FillPanel(0, "C:\\W\\", {{"A.TXT"}});
  headless::Key(27, 1);
  headless::Drain(5);
  ConfirmLayout layout;
  layout.x = 22;
  layout.y = 9;
  layout.w = 39;
  layout.h = 6;
  layout.title = "Delete";
  layout.buttonRow = 12;
  layout.actionLabel = "[ Delete ]";
  layout.actionColumn = 26;
  layout.cancelColumn = 47;
  // No panel is passed in, so Esc just returns false and the panel entry gains no mark.
  EXPECT_FALSE(ConfirmDialog(layout));
  EXPECT_EQ(SelectedCount(0), 0);
  EXPECT_EQ(headless::Char(26, 12), '[');
}

}  // namespace
