// From the console host: requests of the file manager run through the real COMMAND: a
// typed internal command with redirection, a batch file, LCOPY found through the search
// path, and the memory report's batch file (MEM into KRIL.MEM, then the viewer).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/host/test_frontend.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CommandEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("kcmde2e" + std::to_string(random() % 100000));
    kril::test::CopyHomeFolder((root_ / "home").string());
    fs::create_directories(root_ / "work" / "sub");
    std::ofstream(root_ / "work" / "notes.txt") << "notes";
    std::ofstream(root_ / "work" / "run.bat") << "@ECHO OFF\r\nECHO batch %1> D:\\BATCH.TXT\r\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Types a command line and waits until the file manager is back.
  bool Request(host::TestTerminal& term, const std::string& line, const fs::path& made) {
    term.SendText(line + "\r");
    bool ok = term.WaitUntil([&] { return fs::exists(made); }, 10000) &&
              term.WaitForSystemProgram(10000) && term.WaitForText("notes", 10000);
    if (!ok)
      for (const std::string& row : term.Screen()) ADD_FAILURE() << row;
    return ok;
  }
  fs::path root_;
};

TEST_F(CommandEndToEnd, RequestsRunThroughTheInterpreter) {
  host::TestOptions options;
  options.program = (root_ / "home" / "kril").string();
  options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string(), "COMSPEC"};
  options.directory = (root_ / "work").string();
  host::TestTerminal term(options);
  ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText("notes", 10000));

  ASSERT_TRUE(Request(term, "echo typed>D:\\MADE.TXT", root_ / "work" / "made.txt"));
  EXPECT_EQ(ReadFile(root_ / "work" / "made.txt"), "typed\r\n");
  ASSERT_TRUE(Request(term, "D:\\RUN arg", root_ / "work" / "batch.txt"));
  EXPECT_EQ(ReadFile(root_ / "work" / "batch.txt"), "batch arg\r\n");
  ASSERT_TRUE(
      Request(term, "LCOPY.EXE D:\\NOTES.TXT D:\\SUB\\", root_ / "work" / "sub" / "notes.txt"));
  EXPECT_EQ(ReadFile(root_ / "work" / "sub" / "notes.txt"), "notes");

  // Alt-Y: the viewer shows the report MEM wrote into the home directory.
  term.SendKey('y', host::kModAlt);
  ASSERT_TRUE(term.WaitForText("Memory Summary:", 10000));
  EXPECT_TRUE(term.WaitForText("Modules using memory:", 1000));
  EXPECT_NE(ReadFile(root_ / "home" / "kril.mem").find("  COMMAND  "), std::string::npos);
  term.SendKey(host::kEscape);
  ASSERT_TRUE(term.WaitForText("notes", 10000));

  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);
}

}  // namespace
