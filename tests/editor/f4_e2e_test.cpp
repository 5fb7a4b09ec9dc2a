// F4 in the panels, end to end through the console host's test front end: the file manager
// starts KRILEDIT on the file under the cursor, an edit and F2 save it, Esc returns to the
// panels.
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

}  // namespace
