// F3 in the panels on a Linux text file, end to end through the console host: the viewer
// shows the file, scrolls it both ways with the same lines, and Esc brings the panels back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/test_frontend.h"
#include "tests/support/test_support.h"

namespace {

std::string Dump(const host::TestTerminal& term) {
  std::string screen;
  for (const std::string& row : term.Screen()) screen += row + "\n";
  return screen;
}

TEST(ViewerEndToEnd, F3ShowsScrollsAndQuits) {
  kril::test::TempDir root;
  // A home folder of its own, so the state files of the run stay out of the build tree.
  kril::test::CopyHomeFolder(root.Path("home"));
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "linux line " + std::to_string(i) + "\n";
  root.Write("work/notes.txt", text);

  host::TestOptions options;
  options.program = root.Path("home/kril");
  options.environment = {"KRIL_DRIVES=C=" + root.path() + ";D=" + root.Path("work")};
  options.directory = root.Path("work");
  host::TestTerminal term(options);
  ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));  // a fresh home: defaults after the box
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText("notes", 10000));

  term.SendKey(host::kTab);     // the right panel, D:, with the file under its cursor
  term.SendKey(host::kF1 + 2);  // F3
  // The status row is drawn before the first page: wait for the page's last line.
  ASSERT_TRUE(term.WaitForText("ESC-QUIT;", 10000)) << Dump(term);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(1, 24, 13) == "linux line 23"; }))
      << Dump(term);
  EXPECT_EQ(term.Row(1).substr(0, 12), "D:\\NOTES.TXT");
  EXPECT_EQ(term.Text(1, 2, 13), "linux line 1 ");
  EXPECT_EQ(term.Text(1, 24, 13), "linux line 23");

  term.SendKey(host::kPageDown);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(1, 24, 13) == "linux line 40"; }));
  EXPECT_EQ(term.Text(1, 2, 13), "linux line 18");
  term.SendKey(host::kUp);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(1, 2, 13) == "linux line 17"; }));
  EXPECT_EQ(term.Text(1, 24, 13), "linux line 39");
  term.SendKey(host::kPageUp);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(1, 2, 13) == "linux line 1 "; }));

  term.SendKey(host::kEscape);
  ASSERT_TRUE(term.WaitForSystemProgram(10000));
  ASSERT_TRUE(term.WaitForText("notes", 10000));
  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);
}

// Started by hand from a shell, with the name in lower case.
TEST(ViewerEndToEnd, StartedDirectly) {
  kril::test::TempDir root;
  root.Write("work/readme.txt", "first line\r\nsecond line\n");
  host::TestOptions options;
  options.program = std::string(KRIL_HOME_DIR) + "/krilview";
  options.args = {"d:\\readme.txt"};
  options.environment = {"KRIL_DRIVES=C=" + root.path() + ";D=" + root.Path("work")};
  options.directory = root.Path("work");
  host::TestTerminal term(options);
  ASSERT_TRUE(term.WaitForText("ESC-QUIT;", 10000)) << Dump(term);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Text(1, 3, 12) == "second line "; })) << Dump(term);
  EXPECT_EQ(term.Text(1, 1, 14), "D:\\README.TXT ");
  EXPECT_EQ(term.Text(1, 3, 12), "second line ");
  term.SendKey(host::kEscape);
  EXPECT_EQ(term.WaitExit(10000), 0);
}

}  // namespace
