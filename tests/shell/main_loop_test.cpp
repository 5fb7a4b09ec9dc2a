// The main loop: command-line editing, the keypad keys, panel switching and hiding, the
// line-mode switch, Ctrl-PgUp/PgDn, Ctrl-Enter, the mouse on entries and the key bar, the
// clock and the idle counter.
#include <gtest/gtest.h>

#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

namespace hl = pc::headless;

struct Key {
  uint8_t ascii, scan;
};
constexpr Key kEnter{0x0D, 0x1C}, kEsc{0x1B, 0x01}, kBackspace{0x08, 0x0E};
constexpr Key kCtrlLeft{0, 0x73}, kCtrlRight{0, 0x74}, kCtrlHome{0, 0x77}, kCtrlEnd{0, 0x75};
constexpr Key kDel{0, 0x53}, kCtrlO{0x0F, 0x18}, kTab{0x09, 0x0F}, kDown{0, 0x50};
constexpr Key kUp{0, 0x48}, kIns{0, 0x52};
constexpr Key kCtrlPgDn{0, 0x76}, kCtrlPgUp{0, 0x84}, kAltF9{0, 0x70}, kCtrlEnter{0x0A, 0x1C};

void Press(Key key) {
  hl::Key(key.ascii, key.scan);
}

void Click(int column, int row, int buttons = 1) {
  hl::Mouse(column, row, buttons);
  hl::Mouse(column, row, 0);
}

class MainLoopTest : public ShellTest {
 protected:
  // Left panel C:\WORK\ (sub directory SUB, files A.TXT and B.TXT), right panel D:\ empty.
  void Prepare(int activePanel = 0, const std::string& cursor = "") {
    fs::create_directories(C() / "work" / "sub");
    WriteFile(C() / "work" / "a.txt", "aaaa");
    WriteFile(C() / "work" / "b.txt", "bb");
    std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "D:\\");
    record[1998] = static_cast<uint8_t>(activePanel);
    PutString(record, 405, cursor);
    WriteState(record);
  }
  std::string CommandRow() { return hl::RowText(25); }
  int CursorColumn() {
    int column = 0, row = 0;
    hl::Cursor(column, row);
    return column;
  }
};

TEST_F(MainLoopTest, CommandLineEditing) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    std::string line;
    int cursorColumn;
  };
  const Case cases[] = {
      {"typing", "dir", {}, "dir", 5},
      {"backspace", "dir", {kBackspace}, "di", 4},
      {"backspace at the start", "", {kBackspace}, "", 2},
      {"escape", "dir", {kEsc}, "", 2},
      {"cursor left", "dr", {kCtrlLeft}, "dr", 3},
      {"delete at the start", "xdir", {kCtrlHome, kDel}, "dir", 2},
      {"delete past the end", "dir", {kDel}, "dir", 5},
      {"cursor stops at the end", "ab", {kCtrlLeft, kCtrlRight, kCtrlRight}, "ab", 4},
      {"end", "abc", {kCtrlHome, kCtrlEnd}, "abc", 5},
      {"79th character ignored", std::string(80, 'x'), {}, std::string(78, 'x'), 80},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Prepare();
    hl::Text(test.text);
    for (Key key : test.keys) Press(key);
    EXPECT_EQ(RunPass(false), -1);
    std::string expected = ">" + test.line;
    EXPECT_EQ(CommandRow(), expected + std::string(80 - expected.size(), ' '));
    EXPECT_EQ(CursorColumn(), test.cursorColumn);
  }
}

TEST_F(MainLoopTest, InsertedCharacterGoesAtTheCursor) {
  Prepare();
  hl::Text("dr");
  Press(kCtrlLeft);
  hl::Text("i");
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(25, 1, 5), ">dir ");
}

TEST_F(MainLoopTest, KeypadPlusWorksThePanelOnlyWhenItHasEntries) {
  Prepare(1);  // D:\ is empty
  hl::Key('+', 0x4E);
  hl::Key('*', 0x37);
  hl::Key('+', 0x0D);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(25, 1, 3), ">+ ");
}

// Without a keypad: the main block's "*", "+" and "-" work the panel while the command
// line is empty, and type once it holds text.
TEST_F(MainLoopTest, MainBlockGreyKeysWorkThePanelWhileTheLineIsEmpty) {
  struct Case {
    const char* what;
    std::string typed;
    uint8_t key, scan;
    int row;  // where the effect shows
    const char* expected;
  };
  const Case cases[] = {
      {"* inverts the marks", "", '*', 0x09, 22, "6 Bytes selected in 2 files"},
      {"+ asks for the mask", "", '+', 0x0D, 12, "Select the files"},
      {"- asks for the mask", "", '-', 0x0C, 12, "Deselect the files"},
      {"+ types after text", "x", '+', 0x0D, 25, ">x+"},
      {"* types after text", "x", '*', 0x09, 25, ">x*"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Prepare();
    hl::Text(test.typed);
    hl::Key(test.key, test.scan);
    EXPECT_EQ(RunPass(false), -1);
    std::string screen;
    for (const std::string& row : hl::Screen()) screen += row + "\n";
    EXPECT_NE(hl::RowText(test.row).find(test.expected), std::string::npos) << screen;
  }
}

// Ctrl-R and Ctrl-\ leave a panel drawn exactly as a pass started at the root draws it:
// title in the active colours, cursor bar, the root's entry on the information line, the
// scroll marks and the whole key bar.
TEST_F(MainLoopTest, GoingToTheRootRedrawsThePanelWhole) {
  StartPc();
  Prepare();
  WriteFile(C() / "top.txt", "top");
  WriteState(StateRecord("C:\\", "D:\\"));
  // No clock (switch "c"), and the free space of the shared disk left out of the picture.
  auto picture = [] {
    std::vector<std::string> rows = hl::Screen();
    rows.erase(rows.begin() + 22);
    std::string attrs;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (row != 23) attrs += static_cast<char>(hl::Attr(column, row));
    rows.push_back(attrs);
    return rows;
  };
  EXPECT_EQ(RunPass(false, "c"), -1);
  std::vector<std::string> atRoot = picture();

  for (uint8_t key : {uint8_t{0x12}, uint8_t{0x1C}}) {
    SCOPED_TRACE(key == 0x12 ? "Ctrl-R" : "Ctrl-\\");
    StartPc();
    Prepare(0, "B.TXT");
    hl::Key(key, key == 0x12 ? 0x13 : 0x2B);
    EXPECT_EQ(RunPass(false, "c"), -1);
    EXPECT_EQ(picture(), atRoot);
  }
}

// Another program changes the panel's directory while the panels stand idle: within a
// second the panel shows it, the cursor still on its name, the marks on the names left.
TEST_F(MainLoopTest, IdlePanelsFollowTheDisk) {
  Prepare();
  WriteFile(C() / "work" / "c.txt", "cccccc");
  Press(kDown);
  Press(kDown);
  Press(kIns);  // A.TXT marked, the cursor on B.TXT
  Press(kDown);
  Press(kIns);  // C.TXT marked
  Press(kUp);   // back on B.TXT
  hl::Call([&] {
    fs::remove(C() / "work" / "c.txt");
    WriteFile(C() / "work" / "aa.txt", "");
  });
  hl::Wait(1500);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(2, 2, 12), "..          ");
  EXPECT_EQ(hl::RowText(4, 2, 12), "a        txt");
  EXPECT_EQ(hl::RowText(5, 2, 12), "aa       txt");
  EXPECT_EQ(hl::RowText(6, 2, 12), "b        txt");
  EXPECT_EQ(hl::RowText(7, 2, 12), "            ");
  EXPECT_EQ(hl::Attr(2, 6), 0x30);  // the cursor bar on B.TXT
  EXPECT_EQ(hl::Attr(2, 4), 0x1E);  // A.TXT still marked
  EXPECT_NE(hl::RowText(22).find("4 Bytes selected in 1 file"), std::string::npos);
}

TEST_F(MainLoopTest, TabMovesTheCursorBarToTheOtherPanel) {
  Prepare();
  WriteFile(D() / "x.txt", "");
  Press(kTab);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::Attr(42, 2), 0x30);
  EXPECT_EQ(hl::Attr(2, 2), 0x1B);
  std::string state = ReadFile(HomeHost() / "kril.tmp");
}

TEST_F(MainLoopTest, CtrlOTwiceBringsBackExactlyThePanelScreen) {
  Prepare();
  EXPECT_EQ(RunPass(false), -1);
  std::vector<std::string> before = hl::Screen();

  StartPc();
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::Char(1, 1), 201);  // the user's screen
  EXPECT_EQ(hl::RowText(25, 1, 2), "> ");

  StartPc();
  Press(kCtrlO);
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false), -1);
  std::vector<std::string> after = hl::Screen();
  for (int row = 1; row < 25; ++row) {
    SCOPED_TRACE(row);
    if (row == 22) continue;  // the free space of a real disk moves on
    // The clock in the top right corner moves on.
    EXPECT_EQ(after[row].substr(0, 72), before[row].substr(0, 72));
  }
}

TEST_F(MainLoopTest, CtrlOAfterAHiddenStartDrawsThePanels) {
  Prepare(0, "B.TXT");
  std::string state = ReadFile(HomeHost() / "kril.tmp");
  state[2000] = 1;
  WriteFile(HomeHost() / "kril.tmp", state);
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::Char(1, 1), 201);
  EXPECT_EQ(hl::RowText(5, 2, 12), "b        txt");
  EXPECT_EQ(hl::Attr(2, 5), 0x30);
  EXPECT_EQ(hl::RowText(24, 2, 6), "[Menu]");
}

TEST_F(MainLoopTest, LineModeSwitchRedrawsThePanelsOnTheNewHeight) {
  Prepare();
  Press(kAltF9);
  EXPECT_EQ(RunPass(false), -1);
  // 50 rows: cells on rows 2 to 44, bottom border with the key bar on row 49.
  EXPECT_EQ(hl::Char(1, 49), 200);
  EXPECT_EQ(hl::Char(1, 45), 186);
  EXPECT_EQ(hl::RowText(50, 1, 2), "> ");

  // Ctrl-O, Alt-F9 and Ctrl-O again: the saved screen no longer fits and is redrawn.
  StartPc();
  Press(kCtrlO);
  Press(kAltF9);
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::Char(1, 1), 201);
  EXPECT_EQ(hl::Char(1, 49), 200);
}

TEST_F(MainLoopTest, CtrlPgDnEntersAndCtrlPgUpLeavesKeepingTheCommandLine) {
  Prepare(0, "SUB");
  hl::Text("abc");
  Press(kCtrlPgDn);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\WORK\\SUB\\ "), std::string::npos);
  EXPECT_EQ(hl::RowText(25, 1, 5), ">abc ");

  StartPc();
  Prepare(0, "A.TXT");
  Press(kCtrlPgUp);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\ "), std::string::npos);
  // The cursor stands on the directory just left.
  EXPECT_EQ(hl::Attr(2, 3), 0x30);
  EXPECT_EQ(hl::RowText(3, 2, 12), "WORK        ");
}

TEST_F(MainLoopTest, CtrlPgUpAtARootAndCtrlPgDnOnParentDoNothing) {
  std::vector<uint8_t> record = StateRecord("C:\\", "D:\\");
  WriteState(record);
  Press(kCtrlPgUp);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\ "), std::string::npos);

  StartPc();
  Prepare(0, "..");
  Press(kCtrlPgDn);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\WORK\\ "), std::string::npos);
}

TEST_F(MainLoopTest, CtrlEnterInsertsNamesAndTheDirectory) {
  struct Case {
    const char* what;
    std::string cursor;
    std::string typed;
    std::vector<Key> keys;
    std::string line;
  };
  const Case cases[] = {
      {"empty line", "A.TXT", "", {}, "A.TXT "},
      {"after the text", "A.TXT", "type ", {}, "type A.TXT "},
      {"at the front", "A.TXT", "x", {kCtrlHome}, "A.TXT x"},
      {"parent directory", "..", "cd ", {}, "cd C:\\WORK"},
      {"no room", "A.TXT", std::string(73, 'y'), {}, std::string(73, 'y')},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Prepare(0, test.cursor);
    hl::Text(test.typed);
    for (Key key : test.keys) Press(key);
    Press(kCtrlEnter);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(hl::RowText(25, 1, 1 + test.line.size() + 1), ">" + test.line + " ");
  }
}

TEST_F(MainLoopTest, MouseClicks) {
  // A click on the entry under the cursor acts as Enter; on another only moves to it.
  Prepare(0, "SUB");
  Click(2, 3);  // SUB: "..", SUB, A.TXT, B.TXT from row 2
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\WORK\\SUB\\ "), std::string::npos);

  StartPc();
  Prepare(0, "SUB");
  Click(2, 4);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(1).find(" C:\\WORK\\ "), std::string::npos);
  EXPECT_EQ(hl::Attr(2, 4), 0x30);

  // A click on an empty cell of the inactive panel makes it active.
  StartPc();
  Prepare(0, "SUB");
  Click(45, 10);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::Attr(2, 3), 0x1B);
  EXPECT_EQ(hl::Attr(4, 1) == 0x30 || hl::Attr(60, 1) == 0x30, true);
}

TEST_F(MainLoopTest, RightButtonFlipsTheMarkOfAFile) {
  Prepare(0, "SUB");
  Click(2, 4, 2);  // A.TXT
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(22, 2, 38).find("4 Bytes selected in 1 file "), std::string::npos);
  EXPECT_EQ(hl::Attr(2, 4), 0x3E);  // cursor bar on a selected entry
}

TEST_F(MainLoopTest, KeyBarQuitAndThePanelsOffIgnoreTheMouse) {
  Prepare();
  Click(75, 24);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "EXIT");

  StartPc();
  Prepare();
  Press(kCtrlO);
  hl::Wait(100);  // the key's turn is over before the click
  Click(75, 24);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Request(), "///");
}

TEST_F(MainLoopTest, ClockRunsWithThePanelsOffUnlessSnowCheck) {
  Prepare();
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(1, 73, 6), " 9:05:");
  EXPECT_EQ(hl::Attr(73, 1), 0x71);

  StartPc();
  Press(kCtrlO);
  EXPECT_EQ(RunPass(false, "C"), -1);
  EXPECT_NE(hl::RowText(1, 73, 6), " 9:05:");
}

TEST_F(MainLoopTest, AltAloneStartsTheQuickSearchAndAltWithAKeyDoesNot) {
  Prepare();
  hl::Shift(0x08);
  hl::Shift(0);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(23, 10, 9), " Search: ");

  StartPc();
  Prepare();
  hl::Shift(0x08);
  hl::Key(0, 0x2D);  // Alt-X
  hl::Shift(0);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_NE(hl::RowText(23, 10, 9), " Search: ");
}

TEST_F(MainLoopTest, HistoryRecallStartsAtTheNewestEntryOfThePass) {
  struct Case {
    int older, newer;  // Ctrl-E presses, then Ctrl-X presses
    std::string line;
  };
  const Case cases[] = {
      {1, 0, "third"},  {2, 0, "second"}, {3, 0, "first"}, {4, 0, "first"},
      {4, 1, "second"}, {4, 2, "third"},  {4, 3, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.older) + " " + std::to_string(test.newer));
    StartPc();
    Prepare();
    std::string state = ReadFile(HomeHost() / "kril.tmp");
    std::vector<uint8_t> record(state.begin(), state.end());
    PutString(record, 729, "first");
    PutString(record, 729 + 79, "second");
    PutString(record, 729 + 158, "third");
    record[1997] = 3;
    WriteState(record);
    for (int i = 0; i < test.older; ++i) hl::Key(0x05, 0x12);
    for (int i = 0; i < test.newer; ++i) hl::Key(0x18, 0x2D);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(hl::RowText(25, 1, 2 + test.line.size()), ">" + test.line + " ");
  }
}

TEST_F(MainLoopTest, WithThePanelsOffArrowsMoveTheLineCursorAndF5DoesNothing) {
  Prepare(0, "A.TXT");
  Press(kCtrlO);
  hl::Text("abc");
  Press(Key{0, 0x4B});  // Left
  Press(Key{0, 0x4B});
  Press(Key{0, 0x4D});  // Right
  Press(Key{0, 0x3F});  // F5
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(25, 1, 5), ">abc ");
  EXPECT_EQ(CursorColumn(), 4);
  std::string screen;
  for (const std::string& row : hl::Screen()) screen += row;
  EXPECT_EQ(screen.find("Copy"), std::string::npos);
}

TEST_F(MainLoopTest, ScreenSaverStartsAfter180IdleSeconds) {
  Prepare();
  hl::Wait(179 * 1000);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::Char(1, 1), 201);

  StartPc();
  hl::Wait(182 * 1000);
  EXPECT_EQ(RunPass(false), -1);
  std::vector<std::string> screen = hl::Screen();
  int frameCells = 0;
  for (const std::string& row : screen)
    for (char ch : row) frameCells += static_cast<uint8_t>(ch) == 186;
  EXPECT_EQ(frameCells, 0);
}

}  // namespace
}  // namespace shelltest
