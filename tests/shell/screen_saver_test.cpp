/*
 * Runs the saver on the fake PC of the headless fixture and compares the screen cell by cell with
 * a copy taken beforehand. Each test paints a picture, queues its keys, mouse moves and waits, and
 * only then calls ScreenSaver, which takes them from the script. A return means that something
 * woke the saver; ScriptEnded stops it midway, so that a half-finished screen can be examined. The
 * last mouse reading in Cfg must match the fake mouse before the call, or the difference would
 * itself count as a move.
 */
#include "shell/screen_saver.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/mouse.h"
#include "tests/console/headless_fixture.h"

using namespace krilmain;

namespace {

class ScreenSaverTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The saver works in this vector through the global pointer, so a test can read what it left
    // there; TearDown clears the pointer before the vector goes.
    WorkBuffer = work_.data();
    SyncMouse();
  }
  // The main loop's last reading of the mouse, against which a move wakes the saver.
  void SyncMouse() {
    int column, row, buttons;
    MouseState(column, row, buttons);
    Cfg.MouseCol = static_cast<uint16_t>(column);
    Cfg.MouseRow = static_cast<uint16_t>(row);
  }
  void TearDown() override {
    WorkBuffer = nullptr;
    HeadlessTest::TearDown();
  }

  // A picture in every cell of the screen, different from the blanks the saver opens.
  void Paint() {
    // Neighbouring cells get different letters, so a picture shifted by one or ten columns cannot
    // pass for the original. Cell (1, 1) holds 0x1E43, a 'C'.
    for (int row = 1; row <= ScreenRows; ++row)
      for (int column = 1; column <= 80; ++column)
        WriteCell(column, row, static_cast<uint16_t>(0x1E00 | ('A' + (row + column) % 26)));
    GotoXY(12, 7);
    picture_.clear();
    for (int row = 1; row <= ScreenRows; ++row)
      for (int column = 1; column <= 80; ++column) picture_.push_back(ReadCell(column, row));
  }
  uint16_t Original(int column, int row) const { return picture_[(row - 1) * 80 + column - 1]; }

  // Needs Paint first, which also left the cursor at (12, 7).
  void ExpectRestored() {
    for (int row = 1; row <= ScreenRows; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(ReadCell(column, row), Original(column, row)) << column << "," << row;
    int column, row;
    headless::Cursor(column, row);
    EXPECT_EQ(column, 12);
    EXPECT_EQ(row, 7);
    EXPECT_FALSE(headless::CursorHidden());
    EXPECT_FALSE(bios::KeyWaiting()) << "the waking key is swallowed";
  }

  std::vector<uint8_t> work_ = std::vector<uint8_t>(32768);
  std::vector<uint16_t> picture_;
};

TEST_F(ScreenSaverTest, AKeyDuringTheCurtainEndsItAfterThatStep) {
  Paint();
  headless::Key('x', 0x2D);
  // If the key failed to wake the saver, the script would run out and ScriptEnded would fail the
  // test instead of letting it loop.
  headless::Drain(10);
  ScreenSaver();
  ExpectRestored();
  EXPECT_LT(headless::FakeMillis(), 333u + 50u) << "no star was drawn";
}

TEST_F(ScreenSaverTest, TheCurtainPullsBothHalvesApartFromTheMiddle) {
  Paint();
  headless::Drain(9);  // the wake test after the tenth step finds the script ended
  EXPECT_THROW(ScreenSaver(), headless::ScriptEnded);
  for (int row : {1, 13, 25}) {
    // Ten steps move each half ten columns outwards: column 30 shows what was in 40, column 51
    // what was in 41, and the twenty columns between are blank.
    for (int column = 1; column <= 30; ++column)
      EXPECT_EQ(ReadCell(column, row), Original(column + 10, row)) << column << "," << row;
    for (int column = 31; column <= 50; ++column)
      EXPECT_EQ(ReadCell(column, row), 0x0720) << column << "," << row;
    for (int column = 51; column <= 80; ++column)
      EXPECT_EQ(ReadCell(column, row), Original(column - 10, row)) << column << "," << row;
  }
  EXPECT_TRUE(headless::CursorHidden());
}

TEST_F(ScreenSaverTest, WithTheSnowCheckTheStarsAppearOnTheUnchangedPicture) {
  SnowCheck = true;
  Paint();
  headless::Drain(0);  // stops at the first wait after the first star
  EXPECT_THROW(ScreenSaver(), headless::ScriptEnded);
  int changed = 0;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      if (ReadCell(column, row) != Original(column, row)) {
        ++changed;
        EXPECT_EQ(ReadCell(column, row), 0x0700 | '*');
      }
  EXPECT_EQ(changed, 1);
}

TEST_F(ScreenSaverTest, StarsUseEveryRowButNeverTheBottomRightCell) {
  headless::Options options;
  options.rows = 50;
  Begin(options);
  // The reading made in SetUp predates this new start, so it is taken again.
  SyncMouse();
  Paint();
  headless::Wait(20000);  // four cycles of stars
  headless::Key(0, 0x3B);
  headless::Drain(10);
  ScreenSaver();
  ExpectRestored();
  int lowerRows = 0;
  for (int i = 1; i <= 50; ++i) {
    // Column and row lie in pairs from offset 10001: the first star is in bytes 10001 and 10002,
    // the fiftieth in 10099 and 10100.
    int column = work_[10000 + 2 * i - 1], row = work_[10000 + 2 * i];
    EXPECT_GE(column, 1);
    EXPECT_LE(column, 80);
    EXPECT_GE(row, 1);
    EXPECT_LE(row, 50);
    EXPECT_FALSE(column == 80 && row == 50);
    if (row > 25) ++lowerRows;
  }
  EXPECT_GT(lowerRows, 0);
  EXPECT_GE(headless::FakeMillis(), 20000u);
}

TEST_F(ScreenSaverTest, OnlyAMoveToAnotherTextCellWakesIt) {
  Paint();
  Cfg.MouseCol = 10;
  Cfg.MouseRow = 5;
  // Pixel (78, 35) divided by 8 gives 9 and 4, which is cell (10, 5) counted from 1.
  mouse::Report(8 * 9 + 6, 8 * 4 + 3, 0);  // inside cell (10, 5)
  headless::Wait(3000);
  headless::Mouse(11, 5, 0);
  headless::Drain(10);
  ScreenSaver();
  ExpectRestored();
  EXPECT_GE(headless::FakeMillis(), 3000u) << "the move inside the cell did not wake it";
  EXPECT_LT(headless::FakeMillis(), 3000u + 333u + 200u);
}

}  // namespace
