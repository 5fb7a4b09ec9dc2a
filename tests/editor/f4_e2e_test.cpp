// F4 in the panels, end to end through the console host's test front end: the file manager
// starts KRILEDIT on the file under the cursor, an edit and F2 save it, Esc returns to the
// panels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "platform/host/test_frontend.h"
#include "platform/pc/pc.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Dump(const host::TestTerminal& term) {
  std::string out;
  for (const std::string& row : term.Screen()) out += row + "\n";
  return out;
}

TEST(EditorEndToEnd, F4EditsTheFileUnderTheCursor) {
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("krilf4" + std::to_string(random() % 100000));
  kril::test::CopyHomeFolder((root / "home").string());
  fs::create_directories(root / "work");
  std::ofstream(root / "work" / "notes.txt", std::ios::binary) << "notes\n";

  {
    host::TestOptions options;
    options.program = (root / "home" / "kril").string();
    options.environment = {"KRIL_DRIVES=C=/;D=" + (root / "work").string()};
    options.directory = (root / "work").string();
    host::TestTerminal term(options);
    ASSERT_TRUE(term.WaitForText("KRIL.CFG", 10000));  // a fresh home: the defaults are made
    term.SendKey(host::kEnter);
    ASSERT_TRUE(term.WaitForText("notes", 10000));

    term.SendKey(host::kTab);     // to the right panel, D:, where the cursor is on the file
    term.SendKey(host::kF1 + 3);  // F4
    ASSERT_TRUE(term.WaitForText("D:\\NOTES.TXT", 10000)) << Dump(term);
    ASSERT_TRUE(term.WaitForText("F2 Save", 5000));
    term.SendText("X");
    term.SendKey(host::kF1 + 1);  // F2
    ASSERT_TRUE(
        term.WaitUntil([&] { return ReadFile(root / "work" / "notes.txt") == "Xnotes\n"; }));
    term.SendKey(host::kEscape);
    // The panels come back with the file in them.
    ASSERT_TRUE(
        term.WaitUntil([&] { return term.Screen()[24].find("F2 Save") == std::string::npos; }));
    ASSERT_TRUE(term.WaitForText("notes", 10000));
    term.SendKey(host::kF1 + 9);  // F10
    EXPECT_EQ(term.WaitExit(10000), 0);
  }
  EXPECT_EQ(ReadFile(root / "work" / "notes.txt"), "Xnotes\n");
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// Typed in the terminal, e acute goes into a UTF-8 file as UTF-8 and shows as one cell.
TEST(EditorEndToEnd, TypedCharactersGoIntoAUtf8FileAsUtf8) {
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("krilutf" + std::to_string(random() % 100000));
  kril::test::CopyHomeFolder((root / "home").string());
  fs::create_directories(root / "work");
  std::ofstream(root / "work" / "cafe.txt", std::ios::binary) << "caf\xC3\xA9\n";
  {
    host::TestOptions options;
    options.program = (root / "home" / "kriledit").string();
    options.args = {"D:\\CAFE.TXT"};
    options.environment = {"KRIL_DRIVES=C=/;D=" + (root / "work").string()};
    options.directory = (root / "work").string();
    host::TestTerminal term(options);
    ASSERT_TRUE(term.WaitForText("F2 Save", 10000)) << Dump(term);
    term.SendText("\xC3\xA9 ");
    term.SendKey(host::kF1 + 1);  // F2
    ASSERT_TRUE(term.WaitUntil([&] {
      return ReadFile(root / "work" / "cafe.txt") == "\xC3\xA9 caf\xC3\xA9\n";
    })) << ReadFile(root / "work" / "cafe.txt");
    EXPECT_TRUE(term.WaitForText("\x82 caf\x82", 5000)) << Dump(term);  // code page 437 cells
    term.SendKey(host::kEscape);
    EXPECT_EQ(term.WaitExit(10000), 0);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// A figure of a process from /proc: its nanoseconds on the CPU (schedstat) or its voluntary
// context switches (status), each a wake-up from a wait.
long long CpuNs(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

long long WakeUps(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoll(line.substr(24));
  return -1;
}

// Waiting for a key, the editor sleeps until its clock must show the next second: about
// one wake-up a second, next to no CPU, and the clock keeps running.
TEST(EditorEndToEnd, AnIdleEditorWakesOnlyForItsClock) {
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("krilidle" + std::to_string(random() % 100000));
  kril::test::CopyHomeFolder((root / "home").string());
  fs::create_directories(root / "work");
  std::ofstream(root / "work" / "note.txt", std::ios::binary) << "an idle editor\r\n";
  {
    host::TestOptions options;
    options.program = (root / "home" / "kriledit").string();
    options.args = {"D:\\NOTE.TXT"};
    options.environment = {"KRIL_DRIVES=C=/;D=" + (root / "work").string()};
    options.directory = (root / "work").string();
    host::TestTerminal term(options);
    ASSERT_TRUE(term.WaitForText("F2 Save", 10000)) << Dump(term);
    term.WaitIdle();
    int editor = pc::Platform().keyboardOwner.load();
    ASSERT_GT(editor, 0);
    std::string clock = term.Screen()[0].substr(71, 8);
    long long cpu = CpuNs(editor), wakeUps = WakeUps(editor);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long long spentNs = CpuNs(editor) - cpu, woken = WakeUps(editor) - wakeUps;
    EXPECT_LE(woken, 6) << "wake-ups in 3 s";
    EXPECT_LT(spentNs, 6'000'000) << "ns on the CPU in 3 s (0.2 % of a core)";
    EXPECT_NE(term.Screen()[0].substr(71, 8), clock) << "the clock stopped";
    term.SendKey(host::kEscape);
    EXPECT_EQ(term.WaitExit(10000), 0);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
