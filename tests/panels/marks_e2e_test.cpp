// The marks through the real launcher, as a user in a terminal sees them: marked files are
// marked again after a command run from the command line, and a panel whose directory the
// command removed comes back unmarked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/host/test_frontend.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class MarksEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("krilmarks" + std::to_string(random() % 100000));
    // The shipped files only: a manual run's state in the build's home stays out.
    kril::test::CopyHomeFolder((root_ / "home").string());
    fs::create_directories(root_ / "work" / "gone");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      std::ofstream(root_ / "work" / name) << "12";
    std::ofstream(root_ / "work" / "gone" / "g.txt") << "1";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Runs a typed command and waits until the file manager is back with its panels.
  static bool RunAndReturn(host::TestTerminal& term, const std::string& command) {
    term.SendText(command + "\r");
    if (!term.WaitUntil([&] { return term.Char(1, 1) != 201 || !term.SystemProgramActive(); }))
      return false;
    return term.WaitForSystemProgram(10000) &&
           term.WaitUntil([&] { return term.Char(1, 1) == 201; }, 10000);
  }
  fs::path root_;
};

TEST_F(MarksEndToEnd, MarksSurviveACommandAndGoWithTheDirectory) {
  host::TestOptions options;
  options.program = (root_ / "home" / "kril").string();
  options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string()};
  options.directory = (root_ / "work").string();
  host::TestTerminal term(options);
  ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));  // first start: no saved setup yet
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText(" D:\\ ", 10000));

  term.SendKey(host::kTab);
  term.SendKey(host::kKpMultiply);
  ASSERT_TRUE(term.WaitForText("6 Bytes selected in 3 files"));
  ASSERT_TRUE(RunAndReturn(term, "echo marks"));
  term.WaitIdle();
  EXPECT_NE(term.Text(42, 22, 38).find("6 Bytes selected in 3 files"), std::string::npos);

  // Into GONE, its file marked; from the left panel (so that the command runs in C:\), a
  // command that removes the directory: the right panel falls back to C:\ unmarked.
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText(" D:\\GONE\\ "));
  term.SendKey(host::kKpMultiply);
  ASSERT_TRUE(term.WaitForText("1 Bytes selected in 1 file"));
  term.SendKey(host::kTab);
  ASSERT_TRUE(RunAndReturn(term, "rm -r " + (root_ / "work" / "gone").string()));
  term.WaitIdle();
  EXPECT_EQ(term.Row(1).find("GONE"), std::string::npos);
  EXPECT_NE(term.Text(41, 1, 40).find(" C:\\ "), std::string::npos);
  EXPECT_NE(term.Text(42, 22, 38).find("No files selected"), std::string::npos);

  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);
}

}  // namespace
