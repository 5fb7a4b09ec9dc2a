// The console host with the real file manager on its pty: what the host does for KRIL as a
// whole (the cost of waiting, the terminal's size for host programs, the end of a run).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/host/test_frontend.h"
#include "platform/pc/pc.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Nanoseconds a process has been on the CPU.
long long CpuNs(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  stat >> ns;
  return ns;
}

class KrilHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("krilhost" + std::to_string(random() % 100000));
    kril::test::CopyHomeFolder((root_ / "home").string());
    fs::create_directories(root_ / "work");
    std::ofstream(root_ / "work" / "notes.txt") << "notes";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  host::TestOptions Options(int columns = 80, int rows = 25) const {
    host::TestOptions options;
    options.program = (root_ / "home" / "kril").string();
    options.environment = {"KRIL_DRIVES=C=/;D=" + (root_ / "work").string()};
    options.directory = (root_ / "work").string();
    options.columns = columns;
    options.rows = rows;
    return options;
  }
  // Starts KRIL and waits for its panels (closing the first start's error box).
  static void ToPanels(host::TestTerminal& term) {
    ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));
    term.SendKey(host::kEnter);
    ASSERT_TRUE(term.WaitForText("notes", 10000));
    term.WaitIdle();
  }
  fs::path root_;
};

TEST_F(KrilHost, AHeldButtonWithAKeyWaitingCostsNoCpu) {
  host::TestTerminal term(Options());
  ToPanels(term);
  int krilmain = pc::Platform().keyboardOwner.load();
  ASSERT_GT(krilmain, 0);
  // Left button held on the row under the panels: the file manager waits for its release
  // (polling the keyboard), and a key typed meanwhile waits in the buffer untaken.
  term.SendMouse(10, 22, 1);
  term.WaitIdle();
  term.SendKey('x');
  ASSERT_TRUE(term.WaitUntil([&] { return term.KeysWaiting() == 1; }));
  long long before = CpuNs(krilmain);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long long spent = CpuNs(krilmain) - before;
  EXPECT_LT(spent, 50'000'000) << "ns on the CPU in one second of waiting";
  term.SendMouse(10, 22, 0);
  ASSERT_TRUE(term.WaitUntil([&] { return term.KeysWaiting() == 0; }));
  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);
}

TEST_F(KrilHost, ProgramsRunFromKrilGetTheTerminalsSize) {
  host::TestTerminal term(Options(120, 40));
  ToPanels(term);
  // KRIL's own screen keeps its size on the larger terminal.
  EXPECT_EQ(term.Columns(), 80);
  EXPECT_EQ(term.Rows(), 25);

  // A program run from the command line sees the terminal's size and draws on all of it,
  // and follows a resize while it runs.
  term.SendText("sh -c \"stty size; printf '%119s|\\n' R; sleep 1; stty size\"\r");
  ASSERT_TRUE(term.WaitForText("40 120", 10000));
  EXPECT_EQ(term.Columns(), 120);
  EXPECT_EQ(term.Rows(), 40);
  ASSERT_TRUE(term.WaitForText("R|"));
  int row = 1;
  while (row < term.Rows() && term.Row(row).find("R|") == std::string::npos) ++row;
  EXPECT_EQ(term.Text(119, row, 2), "R|") << "the program's output fills the wide row";
  term.Resize(100, 30);
  EXPECT_TRUE(term.WaitUntil([&] { return term.Columns() == 100 && term.Rows() == 30; }));

  // The panels come back in their own size, and Ctrl-O shows the program's output.
  ASSERT_TRUE(term.WaitForSystemProgram(10000));
  ASSERT_TRUE(term.WaitForText("notes", 10000));
  EXPECT_EQ(term.Columns(), 80);
  EXPECT_EQ(term.Rows(), 25);
  term.SendKey('o', host::kModCtrl);
  EXPECT_TRUE(term.WaitForText("40 120", 5000));
  EXPECT_TRUE(term.WaitForText("30 100", 5000));
  term.SendKey('o', host::kModCtrl);
  ASSERT_TRUE(term.WaitForText("notes", 5000));
  term.SendKey(host::kF1 + 9);  // F10
  EXPECT_EQ(term.WaitExit(10000), 0);
}

}  // namespace
