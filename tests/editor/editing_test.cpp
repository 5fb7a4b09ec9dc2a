// Editing: typing, line ends, deleting, undo, the clipboard and the mouse.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// How a script step reads in a table: text is typed, "\x01" stands for End, "\r" Enter,
// "\x02" Ctrl+PgDn (end of text), "\b" Backspace, "\x04" Delete, "\x05" Down.
void Script(const std::string& steps) {
  for (char c : steps) {
    switch (c) {
      case '\x01':
        EditorTest::Key(kb::kEnd);
        break;
      case '\x02':
        EditorTest::Key(kb::kCtrlPgDn);
        break;
      case '\x04':
        EditorTest::Key(kb::kDel);
        break;
      case '\x05':
        EditorTest::Key(kb::kDown);
        break;
      default:
        EditorTest::Type(std::string(1, c));
        break;
    }
  }
}

TEST_F(EditorTest, SavedFilesKeepTheirLineEndsAndBytes) {
  struct Case {
    const char* name;
    std::string before;  // empty: no such file yet
    std::string steps;
    std::string after;
  };
  const Case cases[] = {
      {"LF file stays LF", "a\nb\n", "\x01X\rY", "aX\nY\nb\n"},
      {"CR LF file stays CR LF", "a\r\nb\r\n", "\x01X\rY", "aX\r\nY\r\nb\r\n"},
      {"new file gets CR LF", "", "hi\ryo", "hi\r\nyo"},
      {"untouched bytes stay", std::string("\xff\xfe caf\xe9\r\n\x01\x1b\x7f line\n\r lone CR", 27),
       "\x02Z", std::string("\xff\xfe caf\xe9\r\n\x01\x1b\x7f line\n\r lone CRZ", 28)},
      {"backspace joins CR LF lines", "ab\r\ncd\r\n", "\x05\b", "abcd\r\n"},
      {"delete at a line end joins", "ab\ncd\n", "\x01\x04", "abcd\n"},
      {"auto indent", "  ab\r\n", "\x01\rc", "  ab\r\n  c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    drives_.Dir('E').Write("f.txt", c.before);
    if (c.before.empty()) std::remove((dir_ + "/f.txt").c_str());
    Script(c.steps);
    Key(kb::kF2);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(Read("f.txt"), c.after);
  }
}

TEST_F(EditorTest, UndoTakesBackTypingAndDeletes) {
  Write("f.txt", "one\r\ntwo\r\n");
  Type("abc");
  Key(kb::kAltBack);  // the typed word goes as one step
  Key(0x1519);        // Ctrl+Y deletes the line
  Key(kb::kAltBack);
  Key(kb::kDown);
  Key(kb::kDel);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "one");
  EXPECT_EQ(TextRow(2), "wo");
  Key(kb::kAltBack);
  Fresh();
  Write("f.txt", "one\r\ntwo\r\n");
  Key(kb::kDown);
  Key(kb::kDel);
  Key(kb::kAltBack);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(2), "two");
}

TEST_F(EditorTest, ClipboardCopiesCutsAndPastes) {
  Write("f.txt", "one two\r\n");
  ShiftKey(kb::kRight, 3);
  Key(kb::kCtrlIns);
  Key(kb::kEnd);
  Key(kb::kShiftIns);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "one twoone");

  Fresh();
  ShiftKey(kb::kRight, 4);
  Key(kb::kShiftDel);
  Key(kb::kEnd);
  Key(kb::kShiftIns);
  Key(kb::kShiftIns);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "twoone one");

  // Alt+C shows the clipboard window with what was copied.
  Fresh();
  ShiftKey(kb::kRight, 3);
  Key(kb::kCtrlIns);
  Key(kb::kAltC);
  Run({"E:\\F.TXT"});
  EXPECT_TRUE(OnScreen(" Clipboard "));
  EXPECT_EQ(TextRow(1), "one");
}

TEST_F(EditorTest, MousePlacesTheCursorAndSelects) {
  Write("f.txt", "abcdef\r\nsecond\r\n");
  Click(6, 3);  // column 5 of the first line
  Type("X");
  hl::Mouse(2, 4, 1);  // drag over "sec"
  hl::Mouse(5, 4, 1);
  hl::Mouse(5, 4, 0);
  Type("Z");
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "abcdXef");
  EXPECT_EQ(TextRow(2), "Zond");
}

TEST_F(EditorTest, PagingStopsAtTheLastLine) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  Write("f.txt", text);
  Key(kb::kPgDn);
  Key(kb::kPgDn);
  Key(kb::kPgDn);
  Run({"E:\\F.TXT"});
  // 31 lines (the last one empty) in 21 rows: the view ends on the last line.
  EXPECT_EQ(TextRow(1), "line 11");
  EXPECT_EQ(TextRow(20), "line 30");
  EXPECT_EQ(TextRow(21), "");
  int column, row;
  hl::Cursor(column, row);
  EXPECT_EQ(row, 23);
}

TEST_F(EditorTest, DoubleClickSelectsAWord) {
  Write("f.txt", "alpha beta gamma\r\n");
  Click(9, 3);  // in "beta"
  Click(9, 3);
  Type("B");
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "alpha B gamma");
}

TEST_F(EditorTest, ModifiedMarkAndPosition) {
  Write("f.txt", "abc\r\n");
  Run({"E:\\F.TXT"});
  EXPECT_NE(hl::Char(3, 24), 0x0F);
  EXPECT_NE(hl::RowText(24).find(" 1:1 "), std::string::npos);
  Fresh();
  Key(kb::kEnd);
  Type("d");
  Run({"E:\\F.TXT"});
  EXPECT_EQ(hl::Char(3, 24), 0x0F);
  EXPECT_NE(hl::RowText(24).find(" 1:5 "), std::string::npos);
}

}  // namespace
}  // namespace editor_test
