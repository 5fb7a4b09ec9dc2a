// The pty path: host programs' output lands in video memory as cells, and a system
// program's screen lines up with the command output before and after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/test_frontend.h"

namespace host {
namespace {

TestOptions Shell(const std::string& script) {
  TestOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

TEST(PtyPath, TextAndColoursBecomeCellsAndAttributes) {
  TestTerminal t(
      Shell("printf 'plain\\n\\033[31mred\\033[1mbold\\033[0m \\033[44mblue\\033[0m "
            "\\033[7mrev\\033[0m \\033[5mblink\\033[0m \\033[38;5;226my\\033[0m\\n'"));
  ASSERT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Text(1, 1, 5), "plain");
  EXPECT_EQ(t.Attr(1, 1), 0x07);
  struct Case {
    int column;
    const char* text;
    uint8_t attr;
  } cases[] = {{1, "red", 0x04},  {4, "bold", 0x0C},   {9, "blue", 0x17},
               {14, "rev", 0x70}, {18, "blink", 0x87}, {24, "y", 0x0E}};
  for (const Case& c : cases) {
    EXPECT_EQ(t.Text(c.column, 2, static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(t.Attr(c.column, 2), c.attr) << c.text;
  }
  EXPECT_EQ(t.Attr(8, 2), 0x07) << "SGR 0 resets the pen";
}

TEST(PtyPath, CursorMovesClearAndUtf8) {
  TestTerminal t(Shell("printf 'AAAA\\033[2J\\033[5;10HX\\033[1;1HY\\342\\225\\224'"));
  ASSERT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Char(1, 1), 'Y');
  EXPECT_EQ(t.Char(2, 1), 0xC9) << "U+2554 is CP437 C9h";
  EXPECT_EQ(t.Char(3, 1), ' ') << "ED 2 cleared the AAAA";
  EXPECT_EQ(t.Char(10, 5), 'X');
  int column, row;
  t.Cursor(column, row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 1);
}

TEST(PtyPath, OutputScrollsAtTheBottom) {
  TestTerminal t(Shell("seq 1 30; printf '\\033[3;5r\\033[5;1Hx\\ny'"));
  ASSERT_EQ(t.WaitExit(), 0);
  // 30 lines and the scroll-region test: rows 1-2 keep lines 7 and 8.
  EXPECT_EQ(t.Text(1, 1, 2), "7 ");
  EXPECT_EQ(t.Text(1, 2, 2), "8 ");
  EXPECT_EQ(t.Text(1, 24, 2), "30");
  // Inside the region rows 3-5, the LF at its bottom scrolled only the region.
  EXPECT_EQ(t.Text(1, 4, 1), "x");
  EXPECT_EQ(t.Text(1, 5, 1), "y");
  EXPECT_EQ(t.Text(1, 6, 2), "12");
}

TEST(PtyPath, AlternateScreenProgramGivesTheScreenBack) {
  TestTerminal t(
      Shell("printf 'main\\n'; printf '\\033[?1049h\\033[HALT'; sleep 0.5; printf '\\033[?1049l'"));
  ASSERT_TRUE(t.WaitForText("ALT"));
  EXPECT_FALSE(t.WaitForText("main", 0));
  ASSERT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Text(1, 1, 4), "main");
  EXPECT_FALSE(t.WaitForText("ALT", 0));
  int column, row;
  t.Cursor(column, row);
  EXPECT_EQ(row, 2) << "DECSET 1049 restored the cursor";
}

TEST(PtyPath, SystemProgramSeesEarlierOutputAndLaterOutputFollowsIt) {
  char dir[] = "/tmp/kril-host-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string copy = std::string(dir) + "/screen.txt";
  // 2000 lines right before the program: the pty buffers them; the handshake must have
  // them all on the screen when the program copies it.
  TestTerminal t(Shell("seq 1 2000; " HOST_TEST_PROGRAM " probe " + copy + "; echo after"));
  ASSERT_EQ(t.WaitExit(), 0);
  std::ifstream in(copy);
  std::stringstream seen;
  seen << in.rdbuf();
  std::string screen = seen.str();
  EXPECT_NE(screen.find("2000"), std::string::npos) << screen;
  EXPECT_EQ(t.Text(1, 22, 4), "2000");
  EXPECT_EQ(t.Text(1, 23, 7), "[probe]");
  EXPECT_EQ(t.Text(1, 24, 5), "after");
  unlink(copy.c_str());
  rmdir(dir);
}

TEST(PtyPath, KeysReachThePtyWhenNoSystemProgramHoldsTheKeyboard) {
  TestTerminal t(Shell("read line; echo \"got:$line\"; read a; echo \"esc:$a\""));
  t.SendText("hello");
  t.SendKey(kEnter);
  ASSERT_TRUE(t.WaitForText("got:hello"));
  // Through libvterm's encoder: Ctrl-letters and arrows as the pty expects them.
  t.SendKey(kUp);
  t.SendKey(kEnter);
  ASSERT_TRUE(t.WaitForText("esc:"));
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
}  // namespace host
