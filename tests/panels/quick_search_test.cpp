// The quick search started by a tap of Alt: typed letters move the cursor to the first
// matching name, from the cursor on and then from the top; its box over the panel's
// bottom rows.
#include <string>
#include <vector>

#include "tests/panels/panel_commands_fixture.h"

namespace panelcmds {
namespace {

// The keys are queued first and RunPass() then works through them. It returns -1 when the pass is
// still waiting for input after the last key.
class QuickSearchTest : public PanelCommandsTest {
 protected:
  // C:\QS\ sorted by name: "..", A.TXT, README.TXT, RECORD.DAT, ZED.
  void Example(const std::string& cursor, int active = 0) {
    for (const char* name : {"a.txt", "readme.txt", "record.dat", "zed"})
      WriteFile(C() / "qs" / name, "q");
    fs::create_directories(D() / "other");
    // The pass takes its panels from this state record: byte 1998 holds the active panel, and the
    // string at 405 is the name the left cursor starts on.
    std::vector<uint8_t> record = StateRecord("C:\\QS\\", "D:\\");
    record[1999] = 0;
    record[1998] = static_cast<uint8_t>(active);
    shelltest::PutString(record, 405, cursor);
    WriteState(record);
  }
};

TEST_F(QuickSearchTest, Sequences) {
  struct Case {
    const char* what;
    std::string cursor;
    std::vector<Key> keys;  // typed after the tap of Alt; the search is ended with Esc
    std::string found;
    std::set<std::string> marked = {};
  };
  // The typed text has to fit the start of a name: "re" still fits README.TXT, "rec" only
  // RECORD.DAT. From ZED no name with r follows, so the search goes on from the top. Ctrl-Enter
  // does not wrap: RECORD.DAT is the last name with r, and the second press stays there.
  const Case cases[] = {
      {"first letter", "..", {{'r', 0x13}}, "README.TXT"},
      {"a match stays", "..", {{'r', 0x13}, {'e', 0x12}}, "README.TXT"},
      {"the next letter moves on", "..", {{'r', 0x13}, {'e', 0x12}, {'c', 0x2E}}, "RECORD.DAT"},
      {"wraps to the top", "ZED", {{'r', 0x13}}, "README.TXT"},
      {"no match leaves the cursor", "A.TXT", {{'q', 0x10}}, "A.TXT"},
      {"backspace does not search", "A.TXT", {{'q', 0x10}, kBackspace}, "A.TXT"},
      {"ctrl-enter: the next match", "..", {{'r', 0x13}, kCtrlEnter}, "RECORD.DAT"},
      {"ctrl-enter on the last match", "..", {{'r', 0x13}, kCtrlEnter, kCtrlEnter}, "RECORD.DAT"},
      {"ctrl-enter with no text: one down", "..", {kCtrlEnter}, "A.TXT"},
      {"insert marks and the search goes on",
       "..",
       {{'r', 0x13}, kIns, {'e', 0x12}, {'c', 0x2E}},
       "RECORD.DAT",
       {"README.TXT"}},
      {"insert on a directory marks nothing", "..", {kIns}, "..", {}},
      {"dot finds the parent entry", "A.TXT", {{'.', 0x34}}, ".."},
      {"enter only ends the search", "A.TXT", {{'.', 0x34}, kEnter}, ".."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Example(test.cursor);
    TapAlt();
    Press(test.keys);
    Press(kEsc);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Panels[0].path, "C:\\QS\\");
    EXPECT_EQ(CursorName(0), test.found);
    EXPECT_EQ(Marked(0), test.marked);
  }
}

TEST_F(QuickSearchTest, TheBoxCoversTheActivePanelsBottomRows) {
  for (int active : {0, 1}) {
    SCOPED_TRACE(active);
    StartPc();
    Example("..", active);
    TapAlt();
    hl::Text("rE");
    EXPECT_EQ(RunPass(false), -1);
    // The panel's left column is 1 or 41. The box starts 8 columns further in, its 12-cell field
    // runs from a + 18 to a + 29, and two typed letters leave the screen cursor at a + 20.
    int a = 40 * active + 1;
    EXPECT_EQ(hl::RowText(22, a + 8, 24), "\xC9" + std::string(22, '\xCD') + "\xBB");
    EXPECT_EQ(hl::RowText(23, a + 8, 24), "\xBA Search: rE           \xBA");
    EXPECT_EQ(hl::RowText(24, a + 8, 24), "\xC8" + std::string(22, '\xCD') + "\xBC");
    EXPECT_EQ(hl::Attr(a + 8, 22), 0x70);
    EXPECT_EQ(hl::Attr(a + 17, 23), 0x70);
    EXPECT_EQ(hl::Attr(a + 18, 23), 0x30);
    EXPECT_EQ(hl::Attr(a + 29, 23), 0x30);
    EXPECT_EQ(hl::Attr(a + 30, 23), 0x70);
    int column = 0, row = 0;
    hl::Cursor(column, row);
    EXPECT_EQ(column, a + 20);
    EXPECT_EQ(row, 23);
  }
}

TEST_F(QuickSearchTest, TheThirteenthCharacterIsIgnored) {
  Example("..");
  TapAlt();
  hl::Text("abcdefghijklm");
  EXPECT_EQ(RunPass(false), -1);
  // Twelve characters, 8 + 1 + 3, are the longest DOS name and fill the field, so the m is
  // dropped. The text is shown even though no name fits it.
  EXPECT_EQ(hl::RowText(23, 19, 12), "abcdefghijkl");
}

TEST_F(QuickSearchTest, EndingTheSearchPutsThePanelBack) {
  struct Case {
    const char* what;
    std::vector<Key> end;  // keys that end the search and follow it
    bool altAgain;
    std::string cursor;
    std::string commandLine;
  };
  // The key that ends the search is used up by it: the first Down closes the box and the second
  // moves from README.TXT to RECORD.DAT. Another tap of Alt closes the box without opening a new
  // one, so the x lands on the command line.
  const Case cases[] = {
      {"esc", {kEsc}, false, "README.TXT", ""},
      {"an arrow ends without moving; the next one moves", {kDown, kDown}, false, "RECORD.DAT", ""},
      {"alt again", {{'x', 0x2D}}, true, "README.TXT", "x"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Example("..");
    TapAlt();
    Press({{'r', 0x13}});
    if (test.altAgain) TapAlt();
    Press(test.end);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(CursorName(0), test.cursor);
    // The box covered rows 22 to 24; the frame corner, the menu label and the selection line have
    // to be back in them.
    EXPECT_EQ(hl::Char(1, 24), 200);
    EXPECT_EQ(hl::RowText(24, 2, 6), "[Menu]");
    EXPECT_NE(hl::RowText(22, 2, 38).find("No files selected"), std::string::npos);
    EXPECT_EQ(hl::RowText(25, 1, 3),
              ">" + test.commandLine + (test.commandLine.empty() ? "  " : " "));
  }
}

TEST_F(QuickSearchTest, AltWithAKeyIsNoSearch) {
  Example("..");
  // A key struck while Alt is held makes this a combination, so releasing Alt does not count as a
  // tap.
  hl::Shift(0x08);
  Press({0, 0x68});  // Alt-F1 while Alt is down
  hl::Shift(0);
  Press(kEsc);
  hl::Text("r");
  EXPECT_EQ(RunPass(false), -1);
  // In a search the r would have moved the cursor to README.TXT.
  EXPECT_EQ(CursorName(0), "..");
  EXPECT_EQ(hl::RowText(25, 1, 3), ">r ");
}

}  // namespace
}  // namespace panelcmds
