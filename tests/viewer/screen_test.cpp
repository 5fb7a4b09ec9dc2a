// What the viewer shows: files against the text rows after key sequences, the frame, the
// messages and the screen left behind.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc/pc.h"
#include "tests/viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

std::string Numbered(int count, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// "line first" .. "line last", as the rows should show them.
std::vector<std::string> Lines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

struct Case {
  const char* what;
  std::string file;
  std::string keys;
  std::vector<std::string> rows;  // rows 1.. of the text area; the rest blank
};

TEST_F(ViewerTest, ShowsFilesAfterKeys) {
  const std::string longLine(300, 'x');
  const std::vector<Case> cases = {
      {"CR LF", "one\r\ntwo\r\nthree\r\n", "", {"one", "two", "three"}},
      {"LF alone", "one\ntwo\nthree\n", "", {"one", "two", "three"}},
      {"no final line end", "one\r\ntwo", "", {"one", "two"}},
      {"mixed ends", "a\r\nb\nc\r\r\nd\r", "", {"a", "b", "c", "d"}},
      {"lone CR is a glyph", "a\rb\nc\n", "", {"a\rb", "c"}},
      {"empty first line", "\r\nsecond\r\n", "", {"", "second"}},
      {"empty last line", "one\n\n", "", {"one", ""}},
      {"only a line end", "\n", "", {""}},
      {"long lines cut at 80",
       longLine + "\n" + std::string(81, 'y') + "\nz\n",
       "",
       {std::string(80, 'x'), std::string(80, 'y'), "z"}},
      {"control bytes and TAB as glyphs", "\t\x01\x1b\x7f\xdb\n", "", {"\t\x01\x1b\x7f\xdb"}},
      {"zero byte inside a line", std::string("a\0b\n", 4), "", {std::string("a\0b", 3)}},
      {"one line, keys do nothing", "only", "dDuU", {"only"}},
      {"23 lines, keys do nothing", Numbered(23), "dDuUDd", Lines(1, 23)},
      {"24 lines, down", Numbered(24), "d", Lines(2, 24)},
      {"24 lines, down stops at the end", Numbered(24), "ddD", Lines(2, 24)},
      {"24 lines, down and up", Numbered(24), "du", Lines(1, 23)},
      {"24 lines, up stops at the top", Numbered(24), "duuU", Lines(1, 23)},
      {"24 lines, PgDn", Numbered(24), "D", Lines(2, 24)},
      {"24 lines, up at the top does nothing", Numbered(24), "uU", Lines(1, 23)},
      {"50 lines, page", Numbered(50), "D", Lines(24, 46)},
      {"50 lines, short last page", Numbered(50), "DD", Lines(28, 50)},
      {"50 lines, page back", Numbered(50), "DDU", Lines(5, 27)},
      {"50 lines, page back to the top", Numbered(50), "DDUU", Lines(1, 23)},
      {"50 lines, PgUp near the top", Numbered(50), "dddU", Lines(1, 23)},
      {"50 lines, line up after pages", Numbered(50), "DDuu", Lines(26, 48)},
      {"LF file pages back the same", Numbered(50, "\n"), "DDDUd", Lines(6, 28)},
      {"empty first line comes back", "\r\n" + Numbered(30), "DU",
       [] {
         auto rows = Lines(1, 22);
         rows.insert(rows.begin(), "");
         return rows;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hl::Start();
    Write("t.txt", c.file);
    Run(" E:\\T.TXT", Keys(c.keys));
    EXPECT_EQ(TextRows(), Expected(c.rows));
  }
}

// A file whose first window is well-formed UTF-8 shows one cell a character: its glyph, or
// the mark of a character without one; any other file shows its bytes.
TEST_F(ViewerTest, Utf8FilesShowOneCellACharacter) {
  std::string wide;  // 90 characters of 3 and 4 bytes: the row shows the first 80
  for (int i = 0; i < 45; ++i) wide += "\xE2\x94\x80\xF0\x9F\x98\x80";
  std::string cut(32767, 'a');  // e acute cut by the end of the first window
  cut += "\xC3\xA9\nnext\n";
  std::string bothHalves = std::string(80, '\xC4');
  for (int i = 0; i < 40; ++i) bothHalves[2 * i + 1] = '?';
  const std::vector<Case> cases = {
      {"UTF-8", "caf\xC3\xA9 \xE2\x98\xBA\r\n\xE4\xB8\xAD\r\n", "", {"caf\x82 \x01", "?"}},
      {"code page 437", "caf\x82 \xC3\xA9\r\n", "", {"caf\x82 \xC3\xA9"}},
      {"80 characters of up to 4 bytes", wide + "\n", "", {bothHalves}},
      {"a character cut by the first window", cut, "", {std::string(80, 'a'), "next"}},
      {"a stray byte after the first window shows as itself",
       "ok\n" + std::string(32764, 'b') + "\n\xC3\xA9\xFF\n",
       "",
       {"ok", std::string(80, 'b'), "\x82\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hl::Start();
    Write("t.txt", c.file);
    Run(" E:\\T.TXT", Keys(c.keys));
    EXPECT_EQ(TextRows(), Expected(c.rows));
  }
}

// A full name longer than a DOS command tail (127 characters) opens that very file; the
// title row shows its first 80 characters.
TEST_F(ViewerTest, ALongFullNameOpensThatFile) {
  std::string host, name = "E:";
  for (char part = 'a'; part <= 'o'; ++part) {
    host += std::string(host.empty() ? "" : "/") + std::string(8, part);
    drives_.Dir('E').MakeDir(host);
    name += "\\" + std::string(8, static_cast<char>(part - 'a' + 'A'));
  }
  name += "\\DEEP.TXT";
  ASSERT_GT(name.size(), 127u);
  Write(host + "/deep.txt", "deep text\r\n");
  Run(" " + name, {});
  EXPECT_EQ(TextRows(), Expected({"deep text"}));
  EXPECT_EQ(hl::RowText(1), name.substr(0, 80));
}

TEST_F(ViewerTest, FrameTitleAndStatus) {
  Write("notes.txt", "hello\n");
  Run(" e:\\notes.txt", {});
  EXPECT_EQ(hl::RowText(1), RowOf("E:\\NOTES.TXT"));
  EXPECT_EQ(hl::RowText(25),
            "ESC-QUIT; UP,DOWN,PAGEUP,PAGEDOWN-SCROLL TEXT.    KRILVIEW BY THE KRIL TEAM 2026");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(hl::Attr(column, 1), 0x30);
    EXPECT_EQ(hl::Attr(column, 25), 0x30);
    for (int row = 2; row <= 24; ++row) ASSERT_EQ(hl::Attr(column, row), 0x1B);
  }
  EXPECT_TRUE(hl::CursorHidden());
}

TEST_F(ViewerTest, MonochromeAdapterGetsTheTextAtB000) {
  hl::Options mono;
  mono.monochrome = true;
  hl::Start(mono);
  Write("t.txt", "mono\n");
  Run(" E:\\T.TXT", {});
  const uint8_t* b000 = pc::At(0xB000, 0);
  const uint8_t* b800 = pc::At(0xB800, 0);
  EXPECT_EQ(b000[160], 'm');
  EXPECT_EQ(b000[161], 0x1B);
  EXPECT_NE(b800[160], 'm');
}

TEST_F(ViewerTest, EscClearsTheScreenAndRestoresTheCursor) {
  Write("t.txt", "x\n");
  Run(" E:\\T.TXT", {kDown, kEsc});
  EXPECT_EQ(exitCode_, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(hl::RowText(row), RowOf(""));
    EXPECT_EQ(hl::Attr(1, row), 0x07);
  }
  int column, row;
  hl::Cursor(column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  uint8_t start, end;
  bios::GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST_F(ViewerTest, MessagesOnACleanScreen) {
  Write("empty.txt", "");
  drives_.Dir('E').MakeDir("sub");
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  const struct {
    std::string tail;
    std::string message;
  } cases[] = {
      {"", "USAGE: KRILVIEW.EXE <TEXTFILE>"},
      {"    ", "USAGE: KRILVIEW.EXE <TEXTFILE>"},
      {" e:\\missing.txt", "CAN'T OPEN FILE E:\\MISSING.TXT"},
      {" E:\\SUB", "CAN'T OPEN FILE E:\\SUB"},
      {" E:\\PIPE", "CAN'T OPEN FILE E:\\PIPE"},  // a FIFO fails at once, never waits
      {" con", "CAN'T OPEN FILE CON"},            // a device would wait for standard input
      {" E:\\NUL", "CAN'T OPEN FILE E:\\NUL"},
      {" E:\\EMPTY.TXT", "CAN'T OUTPUT AN EMPTY FILE!!!"},
      {" E:\\" + std::string(200, 'a'),
       ("CAN'T OPEN FILE E:\\" + std::string(61, 'A'))},  // cut at 80 columns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    hl::Start();
    // Leave something on the screen: the message must appear on a cleared one.
    bios::ScrollUp(0, 0x4E, 0, 0, 24, 79);
    Run(c.tail, {});
    EXPECT_EQ(exitCode_, 1);
    EXPECT_EQ(hl::RowText(1), RowOf(c.message));
    EXPECT_EQ(hl::Attr(1, 1), 0x07);
    EXPECT_EQ(hl::RowText(2), RowOf(""));
    int column, row;
    hl::Cursor(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(hl::CursorHidden());
  }
}

TEST_F(ViewerTest, UnreadableFileGivesTheOpenMessage) {
  Write("secret.txt", "hidden text\n");
  ASSERT_EQ(chmod((dir_ + "/secret.txt").c_str(), 0), 0);
  drives_.Dir('E').OpenToAll();
  auto view = [this] {
    Run(" E:\\SECRET.TXT", {});
    return exitCode_ == 1 && hl::RowText(1) == RowOf("CAN'T OPEN FILE E:\\SECRET.TXT") ? 0 : 1;
  };
  // Root reads every file, so the viewer runs as nobody there.
  int status = geteuid() == 0 ? kril::test::RunAsNobody(view) : view();
  if (status == -1) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace viewer_test
