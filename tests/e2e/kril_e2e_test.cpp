// KRIL end to end, through the console host's test front end as a user's terminal: the
// launcher starts the file manager, a typed host program runs through the command
// interpreter with its output on the user's screen, the panels come back, F10 quits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/host/test_frontend.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class KrilEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("krile2e" + std::to_string(random() % 100000));
    // A home folder of its own, so the state files of the run stay out of the build tree.
    kril::test::CopyHomeFolder((root_ / "home").string());
    fs::create_directories(root_ / "work");
    std::ofstream(root_ / "work" / "notes.txt") << "notes";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_F(KrilEndToEnd, TypedProgramRunsAndThePanelsComeBack) {
  host::TestOptions options;
  options.program = (root_ / "home" / "kril").string();
  // C: is the host root, so the command interpreter finds host programs on the PATH.
  options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string()};
  options.directory = (root_ / "work").string();
  host::TestTerminal term(options);
  // A fresh home has no saved setup: the error box names it, then the defaults are made.
  ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));
  term.SendKey(host::kEnter);
  ASSERT_TRUE(term.WaitForText(" D:\\ ", 10000));
  ASSERT_TRUE(term.WaitForText("notes", 5000));

  term.SendText("uname -s\r");
  // The file manager leaves, the program runs, the file manager comes back.
  ASSERT_TRUE(
      term.WaitUntil([&] { return term.Char(1, 1) != 201 || !term.SystemProgramActive(); }));
  ASSERT_TRUE(term.WaitForSystemProgram(10000));
  ASSERT_TRUE(term.WaitForText("notes", 10000));

  term.SendKey('o', host::kModCtrl);
  ASSERT_TRUE(term.WaitForText(">uname -s", 5000));
  EXPECT_TRUE(term.WaitForText("Linux", 5000));
  term.SendKey('o', host::kModCtrl);
  ASSERT_TRUE(term.WaitForText("notes", 5000));

  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);

  std::ifstream state(root_ / "home" / "kril.tmp", std::ios::binary);
  std::string record(std::istreambuf_iterator<char>(state), {});
  ASSERT_EQ(record.size(), 2003u);
  EXPECT_EQ(record[1997], 1);                                 // HistoryCount
  EXPECT_EQ(record.substr(730, 8), "uname -s");               // History[0]
  EXPECT_EQ(record.substr(82, uint8_t(record[81])), "D:\\");  // RightDir
}

// A new user's first start with the shipped setup: the panels at once, no error box, the
// right panel (D:, the user's home) active; `kril DIR` opens the active panel there for
// this run, and the setup on disk stays as shipped.
TEST_F(KrilEndToEnd, FirstStartShowsThePanelsAndADirectoryArgumentOpensThere) {
  kril::test::CopyHomeFolder((root_ / "home").string(), /*withSetup=*/true);
  std::ifstream shippedFile(root_ / "home" / "kril.cfg", std::ios::binary);
  std::string shipped(std::istreambuf_iterator<char>(shippedFile), {});
  fs::create_directories(root_ / "work" / "My Projects" / "src");
  std::ofstream(root_ / "work" / "My Projects" / "src" / "main.c") << "int main;";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string directory;  // where kril is started
    const char* title;      // of the right panel
    const char* entry;      // an entry it shows
  };
  const Case cases[] = {
      {"no argument", {}, (root_ / "work").string(), " D:\\ ", "notes"},
      {"a relative directory", {"My Projects/src"}, (root_ / "work").string(), "\\SRC\\ ", "main"},
      {"the current directory", {"."}, (root_ / "work" / "My Projects").string(), "~1\\ ", "SRC"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    host::TestOptions options;
    options.program = (root_ / "home" / "kril").string();
    options.args = test.args;
    options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string()};
    options.directory = test.directory;
    host::TestTerminal term(options);
    ASSERT_TRUE(term.WaitForText(test.title, 10000));
    ASSERT_TRUE(term.WaitForText(test.entry, 5000));
    term.WaitIdle();
    std::string screen;
    for (const std::string& row : term.Screen()) screen += row + "\n";
    EXPECT_EQ(screen.find("Can't read"), std::string::npos) << screen;
    size_t title = term.Row(1).find(test.title, 40);
    ASSERT_NE(title, std::string::npos) << screen;
    EXPECT_EQ(term.Attr(int(title) + 2, 1), 0x30) << "the right panel is the active one";
    term.SendKey(host::kF1 + 9);  // F10
    EXPECT_EQ(term.WaitExit(10000), 0);
    std::ifstream setupFile(root_ / "home" / "kril.cfg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(setupFile), {}), shipped);
  }
}

}  // namespace
