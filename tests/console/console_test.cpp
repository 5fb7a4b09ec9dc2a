/*
 * Drives the text console against a simulated PC, then reads back the screen cells, BIOS state and
 * mouse. The fixture starts a fresh machine with default options before each test; a test that
 * needs another adapter, clock or mouse setup calls Begin again, because options are handed over
 * when the machine starts. Cells are compared as one word, with the attribute in the high byte and
 * the character in the low one.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "platform/pc/bios.h"
#include "platform/pc/mouse.h"
#include "tests/console/headless_fixture.h"

using namespace krilmain;

namespace {

class ConsoleTest : public HeadlessTest {};

struct ColourCase {
  int background, foreground;
  bool monochrome;
  uint8_t attr;
};

TEST_F(ConsoleTest, SetColoursGivesTheAttributeWithTheMonochromeTranslation) {
  // The attribute is background times 16 plus foreground: 1 and 11 give 0x1B. Only three
  // background bits count, so 11 becomes 3 and gives 0x30, while a foreground of 16 or more sets
  // the blink bit: 30 is 16 + 14 and gives 0x8E. The monochrome pair 11, 14 keeps background 3 and
  // turns yellow into 15, hence 0x3F; a red background stays, as 0x4F shows.
  const ColourCase cases[] = {
      {1, 11, false, 0x1B},
      {1, 7, false, 0x17},
      {1, 14, false, 0x1E},
      {1, 2, false, 0x12},
      {11, 0, false, 0x30},
      {11, 14, false, 0x3E},
      {7, 0, false, 0x70},
      {4, 15, false, 0x4F},
      {2, 0, false, 0x20},
      {7, 4, false, 0x74},
      {0, 30, false, 0x8E},
      // monochrome: blue and green backgrounds go black, green forces grey text,
      // red goes black, light cyan grey, yellow white
      {1, 11, true, 0x07},
      {2, 0, true, 0x07},
      {1, 14, true, 0x0F},
      {1, 2, true, 0x02},
      {7, 4, true, 0x70},
      {11, 14, true, 0x3F},
      {4, 15, true, 0x4F},
      {1, 7, true, 0x07},
  };
  for (const ColourCase& c : cases) {
    headless::Options options;
    options.monochrome = c.monochrome;
    Begin(options);
    SetColours(c.background, c.foreground);
    GotoXY(5, 3);
    Write("x");
    EXPECT_EQ(headless::Attr(5, 3), c.attr)
        << c.background << "," << c.foreground << (c.monochrome ? " mono" : " colour");
    EXPECT_EQ(headless::Char(5, 3), 'x');
  }
}

TEST_F(ConsoleTest, DirectCellsUseTheRawPairAndWrapAfterTheLastColumn) {
  CellSetColours(1, 11);
  // Starting at column 79, the third character has to wrap to column 1 of row 5; 'a' is 0x61, so
  // its cell reads 0x1B61.
  CellSetPos(79, 4);
  CellPutChar('a');
  CellPutChar('b');
  CellPutChar('c');
  EXPECT_EQ(Cell(79, 4), 0x1B61);
  EXPECT_EQ(Cell(80, 4), 0x1B62);
  EXPECT_EQ(Cell(1, 5), 0x1B63);

  // No translation and no masking, even on a monochrome adapter.
  headless::Options mono;
  mono.monochrome = true;
  Begin(mono);
  CellSetColours(11, 14);
  CellSetPos(1, 1);
  CellPutChar('z');
  // 11 * 16 + 14 is 0xBE with the high background bit intact, where SetColours would give 0x3F on
  // this adapter.
  EXPECT_EQ(ReadCell(1, 1), (11 * 16 + 14) << 8 | 'z');
  WriteCell(2, 50, 0x4F41);
  EXPECT_EQ(Cell(2, 50), 0x4F41);
}

TEST_F(ConsoleTest, MousePositionsAreTextCellsOverEightPixels) {
  ASSERT_TRUE(MousePresent);
  // Columns and rows count from 1 and a cell covers eight pixels, so pixel 7 is still in cell 1: 7
  // / 8 + 1.
  MouseMoveTo(1, 1);
  int x, y, buttons;
  mouse::GetState(x, y, buttons);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  int column, row;
  MouseState(column, row, buttons);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);

  MouseMoveTo(80, 25);
  MouseState(column, row, buttons);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 25);

  // Left-handed use swaps the two lowest button bits and leaves the third: 5 (101) becomes 6
  // (110), and 3 stays 3 with both down.
  struct {
    int buttons;
    bool leftHanded;
    int reported;
  } cases[] = {{1, false, 1}, {2, false, 2}, {4, false, 4}, {1, true, 2},
               {2, true, 1},  {5, true, 6},  {3, true, 3}};
  for (auto& c : cases) {
    MouseLeftHanded = c.leftHanded;
    mouse::Report(8 * 9, 8 * 4, c.buttons);
    MouseState(column, row, buttons);
    EXPECT_EQ(column, 10);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(buttons, c.reported) << c.buttons << (c.leftHanded ? " left-handed" : "");
    EXPECT_TRUE(MouseAnyButton());
  }
  mouse::Report(0, 0, 0);
  EXPECT_FALSE(MouseAnyButton());
}

TEST_F(ConsoleTest, WithoutAMouseDriverTheMouseIsAbsentAndNoButtonIsDown) {
  headless::Options options;
  options.mouse = false;
  Begin(options);
  EXPECT_FALSE(MouseDriverFound);
  EXPECT_FALSE(MouseReset());
  EXPECT_FALSE(MousePresent);
  mouse::Report(16, 16, 1);
  EXPECT_FALSE(MouseAnyButton());
}

TEST_F(ConsoleTest, ToggleLineModeSwitchesBetween25AndTheAdaptersRows) {
  for (int adapter : {43, 50}) {
    headless::Options options;
    options.adapterRows = adapter;
    Begin(options);
    SnowCheck = true;
    SetConsoleSnowCheck(false);
    EXPECT_EQ(ScreenRows, 25);
    EXPECT_EQ(ScreenBytes(), 4000);

    ToggleLineMode();
    EXPECT_EQ(bios::Rows(), adapter);
    EXPECT_EQ(ScreenRows, adapter);
    // Seven rows lie outside the panel and a page is three times its height: 43 rows give 36 and
    // 108, 50 rows give 43 and 129.
    EXPECT_EQ(PanelRows, adapter - 7);
    EXPECT_EQ(PanelPage, 3 * (adapter - 7));
    EXPECT_EQ(ScreenBytes(), 80 * adapter * 2);
    MouseMoveTo(80, adapter);
    int column, row, buttons;
    MouseState(column, row, buttons);
    EXPECT_EQ(row, adapter) << "the mouse range follows the rows";

    ToggleLineMode();
    EXPECT_EQ(ScreenRows, 25);
    EXPECT_EQ(PanelRows, 18);
    EXPECT_EQ(PanelPage, 54);
    MouseMoveTo(1, adapter);
    MouseState(column, row, buttons);
    EXPECT_EQ(row, 25);
  }
}

TEST_F(ConsoleTest, SaveAndRestoreCopyTheWhole80By50Page) {
  // The values run from 8 to 430, so both bytes of a cell carry data, and a copy shifted by one
  // row or column fails the checks below.
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column <= 80; ++column)
      WriteCell(column, row, static_cast<uint16_t>((row * 7 + column) & 0xFFFF));
  uint8_t saved[kScreenCopyBytes];
  SaveScreen(saved);
  ClrScr();
  WriteCell(80, 50, 0);
  RestoreScreen(saved);
  EXPECT_EQ(ReadCell(1, 1), 8);
  EXPECT_EQ(ReadCell(80, 25), 25 * 7 + 80);
  EXPECT_EQ(ReadCell(80, 50), 50 * 7 + 80);
  EXPECT_EQ(mouse::CursorShown(), false) << "the mouse cursor counter is left as it was";
}

TEST_F(ConsoleTest, CursorShapeAndHiding) {
  uint8_t start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  HideCursor();
  EXPECT_TRUE(headless::CursorHidden());
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  EXPECT_FALSE(headless::CursorHidden());
}

TEST_F(ConsoleTest, ReadKeyWithScanTellsTheKeypadFromTheMainBlock) {
  // Both plus keys carry the same character, so only the scan code separates them.
  headless::Key('+', 0x4E);
  headless::Key('+', 0x0D);
  headless::Key(0, 0x3D);
  uint8_t ch, scan;
  ReadKeyWithScan(ch, scan);
  EXPECT_EQ(ch, '+');
  EXPECT_EQ(scan, 0x4E);
  ReadKeyWithScan(ch, scan);
  EXPECT_EQ(ch, '+');
  EXPECT_EQ(scan, 0x0D);
  ReadKeyWithScan(ch, scan);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(scan, 0x3D);
  EXPECT_EQ(ReadKey(), 0x3D) << "the extended key's scan code follows its 0";
}

TEST_F(ConsoleTest, ShiftStateIsTheBiosFlagByte) {
  headless::Shift(kAltKey | kLeftShift);
  EXPECT_EQ(ShiftState(), kAltKey | kLeftShift);
}

struct ClockCase {
  int hour, minute, second;
  bool monochrome, snow;
  const char* text;
  uint8_t attr;
};

TEST_F(ConsoleTest, DrawClockWritesTheTimeAtTheTopRight) {
  const ClockCase cases[] = {
      {9, 5, 7, false, false, " 9:05:07", 0x71},
      {23, 59, 0, false, false, "23:59:00", 0x71},
      {0, 0, 9, true, false, " 0:00:09", 0x70},
      {10, 10, 10, false, true, "        ", 0x07},  // snow check: no clock
  };
  for (const ClockCase& c : cases) {
    headless::Options options;
    options.hour = c.hour;
    options.minute = c.minute;
    options.second = c.second;
    options.monochrome = c.monochrome;
    Begin(options);
    // Begin resets SnowCheck to false, so the case's value has to be set after it and before
    // DrawClock.
    SnowCheck = c.snow;
    DrawClock();
    EXPECT_EQ(headless::RowText(1, 73, 8), c.text);
    // Eight columns from 73 end exactly at 80; column 72 must stay blank, so the time may not
    // spill to the left.
    for (int column = 73; column <= 80; ++column) EXPECT_EQ(headless::Attr(column, 1), c.attr);
    EXPECT_EQ(headless::Char(72, 1), ' ');
  }
}

}  // namespace
