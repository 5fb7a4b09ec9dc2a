// A new user's first steps through the console host's test front end, on a fresh home
// folder with the shipped data files: the user menu runs an entry, Enter opens a text file
// through the shipped association, the memory report shows this machine's figures in the
// viewer, and F1 shows the guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/host/test_frontend.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class FirstStepsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("kril-um-e2e" + std::to_string(random() % 100000));
    kril::test::CopyHomeFolder((root_ / "home").string());
    fs::create_directories(root_ / "work");
    std::ofstream(root_ / "work" / "notes.txt") << "hello from the notes\r\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Waits until the file manager has left and come back with its panels.
  static void BackInThePanels(host::TestTerminal& term) {
    ASSERT_TRUE(term.WaitForSystemProgram(15000));
    ASSERT_TRUE(term.WaitForText("[Menu]", 15000));
  }

  static std::string Dump(const host::TestTerminal& term) {
    std::string text;
    for (const std::string& row : term.Screen()) text += row + "\n";
    return text;
  }

  fs::path root_;
};

TEST_F(FirstStepsEndToEnd, MenuAssociationMemoryReportAndGuide) {
  ASSERT_TRUE(fs::exists(root_ / "home" / "kril.mnu")) << "the home folder lacks the defaults";
  host::TestOptions options;
  options.program = (root_ / "home" / "kril").string();
  options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string()};
  options.directory = (root_ / "work").string();
  host::TestTerminal term(options);
  ASSERT_TRUE(term.WaitForText("KRIL.CFG", 15000));
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText("notes", 10000));

  // F2: the shipped menu; its "F" entry runs df and waits for a key.
  term.SendKey(host::kF1 + 1);
  ASSERT_TRUE(term.WaitForText("User Menu", 5000));
  EXPECT_TRUE(term.WaitForText("Free space of the file systems", 1000));
  term.SendText("f");
  ASSERT_TRUE(term.WaitForText("Press any key", 15000));
  EXPECT_TRUE(term.WaitForText("Filesystem", 1000));
  term.SendText(" ");
  BackInThePanels(term);

  // Enter on NOTES.TXT in the right panel: KRIL.EXT opens text files in the editor.
  term.SendText("\t");
  term.WaitIdle();
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText("hello from the notes", 15000)) << Dump(term);
  std::ifstream batch(root_ / "home" / "temp.bat", std::ios::binary);
  std::string line;
  std::getline(batch, line);
  std::getline(batch, line);
  EXPECT_EQ(line, "KRILEDIT D:\\NOTES.TXT\r");
  term.SendKey('x', host::kModAlt);
  BackInThePanels(term);

  // Alt-Y: MEM's report of this machine in the viewer.
  term.SendKey('y', host::kModAlt);
  ASSERT_TRUE(term.WaitForText("Memory Summary:", 15000));
  EXPECT_TRUE(term.WaitForText("Physical (RAM)", 1000));
  term.SendKey(host::kEscape);
  BackInThePanels(term);

  // F1: the guide.
  term.SendKey(host::kF1);
  ASSERT_TRUE(term.WaitForText("KRIL - the user's guide", 15000));
  term.SendKey(host::kEscape);
  BackInThePanels(term);

  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(15000), 0);
}

}  // namespace
