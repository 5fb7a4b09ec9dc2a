// Start-up, the command-line rule, the clock, the user screen and the way out.
#include <sys/stat.h>

#include <cstring>

#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

TEST_F(EditorTest, ExactlyOneArgumentOpensThatFile) {
  Write("hello.txt", "first line\r\nsecond line\r\n");
  Write("other.txt", "other text\r\n");
  struct Case {
    std::vector<std::string> args;
    bool opened;
  };
  const Case cases[] = {
      {{"E:\\HELLO.TXT"}, true}, {{}, false}, {{"E:\\HELLO.TXT", "E:\\OTHER.TXT"}, false}};
  for (const Case& c : cases) {
    Fresh();
    Run(c.args);
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(OnScreen("E:\\HELLO.TXT"), c.opened);
    EXPECT_EQ(OnScreen("Untitled"), !c.opened);
    EXPECT_EQ(TextRow(1), c.opened ? "first line" : "");
    EXPECT_EQ(TextRow(2), c.opened ? "second line" : "");
    EXPECT_FALSE(OnScreen("other text"));
  }
}

TEST_F(EditorTest, MenuBarStatusLineAndClock) {
  Run({});
  std::string bar = hl::RowText(1);
  EXPECT_EQ(bar.substr(0, 40), "  File  Edit  Search  Windows  Help     ");
  // Five past nine and seven seconds: a blank, then 9:05:07, in columns 72 to 79.
  EXPECT_EQ(hl::RowText(1, 72, 8), " 9:05:07");
  EXPECT_EQ(hl::Attr(72, 1), hl::Attr(1, 1));
  std::string status = hl::RowText(25);
  EXPECT_EQ(status.substr(0, 65),
            " F2 Save  F3 Open  Alt+F3 Close  F7 Find  Shift+F7 Search again  ");
  EXPECT_NE(status.find("Alt+F5 Screen"), std::string::npos);
}

TEST_F(EditorTest, MonochromeAdapterGetsMonochromeAttributes) {
  hl::Options mono;
  mono.monochrome = true;
  hl::Start(mono);
  dos::SetCurrentDrive(4);
  Write("f.txt", "text\r\n");
  Key(kb::kF7);  // a dialog over the window, so every kind of view is on the screen
  Run({"E:\\F.TXT"});
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      uint8_t a = hl::Attr(column, row);
      EXPECT_TRUE(a == 0x07 || a == 0x0F || a == 0x70 || a == 0x7F)
          << "column " << column << " row " << row << " attribute " << int(a);
    }
  EXPECT_TRUE(OnScreen(" Find "));
}

TEST_F(EditorTest, ClockRunsWhileWaiting) {
  hl::Wait(2100);
  Run({});
  EXPECT_EQ(hl::RowText(1, 72, 8), " 9:05:09");
}

// Fills the screen with a pattern the editor must give back, cursor at column 5, row 3.
void PaintUserScreen() {
  uint8_t* video = bios::VideoMemory();
  for (int i = 0; i < 80 * 25; ++i) {
    video[2 * i] = static_cast<uint8_t>('a' + i % 26);
    video[2 * i + 1] = 0x07;
  }
  bios::SetCursorPos(2, 4);
}

TEST_F(EditorTest, AltF5ShowsTheUserScreenUntilAKey) {
  PaintUserScreen();
  Key(kb::kAltF5);
  Run({});
  EXPECT_EQ(hl::RowText(1).substr(0, 5), "abcde");
  int column, row;
  hl::Cursor(column, row);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 3);

  // The key that ends the user screen does nothing else.
  Fresh();
  PaintUserScreen();
  Key(kb::kAltF5);
  Type("x");
  Run({});
  EXPECT_NE(hl::RowText(1).substr(0, 5), "abcde");
  EXPECT_EQ(TextRow(1), "");
}

TEST_F(EditorTest, EscEndsAndGivesTheUserScreenBack) {
  PaintUserScreen();
  Key(kb::kEsc);
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(hl::RowText(25).substr(0, 6), "wxyzab");
  int column, row;
  hl::Cursor(column, row);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(row, 3);
}

TEST_F(EditorTest, DirectoriesAndFifosShowTheReadErrorAtOnce) {
  drives_.Dir('E').MakeDir("sub");
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  for (const char* name : {"SUB", "PIPE"}) {
    SCOPED_TRACE(name);
    Fresh();
    Run({std::string("E:\\") + name});
    EXPECT_TRUE(OnScreen(std::string("Error reading file E:\\") + name + "."));
    EXPECT_TRUE(OnScreen(" Error "));
    EXPECT_FALSE(OnScreen("Untitled"));
  }
}

TEST_F(EditorTest, AFileTooBigForTheMemoryGuardIsRefused) {
  Write("big.txt", std::string(200000, 'x'));
  fw::SetTextMemoryLimit(100000);
  Run({"E:\\BIG.TXT"});
  fw::SetTextMemoryLimit(SIZE_MAX);
  // The box wraps its text at its width.
  EXPECT_TRUE(OnScreen("Not enough memory for this"));
  EXPECT_TRUE(OnScreen("operation."));
}

TEST_F(EditorTest, PastingPastTheMemoryGuardShowsTheMessageAndGoesOn) {
  Write("big.txt", std::string(50000, 'x') + "\r\n");
  fw::SetTextMemoryLimit(400000);
  hl::Shift(0x02);
  Key(kb::kEnd);
  hl::Wait(20);
  hl::Shift(0);
  Key(kb::kCtrlIns);
  for (int i = 0; i < 8; ++i) Key(kb::kShiftIns);
  Key(kb::kEnter);  // the message's O~K~
  Type("after");
  Run({"E:\\BIG.TXT"});
  fw::SetTextMemoryLimit(SIZE_MAX);
  // Enter went to the message box, so "after" follows the pastes on the same line.
  EXPECT_NE(TextRow(1).find("after"), std::string::npos);
  EXPECT_EQ(TextRow(2), "");
}

}  // namespace
}  // namespace editor_test
