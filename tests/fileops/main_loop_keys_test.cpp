// The file commands reached from the main loop's keys in a real pass of the file manager:
// F5, F6, F7, F8 and F3 on files and directories, Ctrl-F9.
#include <gtest/gtest.h>

#include <cstdlib>

#include "panels/panel_draw.h"
#include "tests/shell/shell_fixture.h"

using namespace krilmain;

namespace shelltest {
namespace {

namespace hl = pc::headless;

// A key press as hl::Key takes it. Function keys carry no character, so ascii is 0 and the scan
// code alone tells F5 (0x3F) from F6 (0x40).
struct Key {
  uint8_t ascii, scan;
};
constexpr Key kEnter{0x0D, 0x1C}, kBackspace{0x08, 0x0E}, kF3{0, 0x3D}, kF5{0, 0x3F}, kF6{0, 0x40},
    kF7{0, 0x41}, kF8{0, 0x42}, kCtrlF9{0, 0x66};

class MainLoopKeysTest : public ShellTest {
 protected:
  // The environment belongs to the whole process, so a spool path left in it would reach the tests
  // that run afterwards.
  void TearDown() override {
    unsetenv("KRIL_PRINTER");
    ShellTest::TearDown();
  }
  // Left panel C:\WORK\ (SUB with one file, A.TXT, B.TXT), right panel D:\ empty; the
  // left cursor on `cursor`.
  void Prepare(const std::string& cursor) {
    std::error_code ignored;
    fs::remove_all(C() / "work", ignored);
    // D is emptied but not removed. A.TXT or SUB left there by an earlier case would let the check
    // of a later copy pass without any work.
    for (auto& e : fs::directory_iterator(D())) fs::remove_all(e.path(), ignored);
    fs::create_directories(C() / "work" / "sub");
    WriteFile(C() / "work" / "sub" / "in.txt", "inside");
    WriteFile(C() / "work" / "a.txt", "aaaa\n");
    WriteFile(C() / "work" / "b.txt", "bb");
    std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "D:\\");
    PutString(record, 405, cursor);
    WriteState(record);
  }
};

TEST_F(MainLoopKeysTest, EachKeyReachesItsCommand) {
  const std::string spool = (fs::path(D()).parent_path() / "printer.out").string();
  setenv("KRIL_PRINTER", spool.c_str(), 1);
  struct Case {
    const char* what;
    const char* cursor;
    std::vector<Key> keys;
    std::vector<std::string> typed;  // typed after the keys, each followed by Enter
    std::function<bool()> done;
  };
  // The F6 case needs five Backspaces to take the five characters of A.TXT out of the name field
  // before Z.TXT is typed. In the F3 case SUB holds one file; the 12 characters of the label and
  // the 11 of the number make the 23 columns read. Ctrl-F9 expects CR LF though A.TXT ends in a
  // bare LF, because printing rewrites line ends.
  const Case cases[] = {
      {"F5 on a file copies it",
       "A.TXT",
       {kF5, kEnter},
       {},
       [&] { return ReadFile(D() / "a.txt") == "aaaa\n"; }},
      {"F6 on a file renames it",
       "A.TXT",
       {kF6, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace},
       {"Z.TXT"},
       [&] { return fs::exists(C() / "work" / "z.txt") && !fs::exists(C() / "work" / "a.txt"); }},
      {"F7 makes a directory",
       "A.TXT",
       {kF7},
       {"NEWD"},
       [&] { return fs::is_directory(C() / "work" / "newd"); }},
      {"F8 on a file deletes it",
       "B.TXT",
       {kF8, kEnter},
       {},
       [&] { return !fs::exists(C() / "work" / "b.txt"); }},
      {"F3 on a directory counts it",
       "SUB",
       {kF3},
       {},
       [&] { return hl::RowText(12, 29, 23) == "Files    :  " + SizeText(1, 11); }},
      {"F5 on a directory copies the tree",
       "SUB",
       {kF5, kEnter},
       {},
       [&] { return ReadFile(D() / "sub" / "in.txt") == "inside"; }},
      {"F6 on a directory moves the tree",
       "SUB",
       {kF6, kEnter},
       {},
       [&] {
         // Both halves are needed: a plain copy would meet the first one too.
         return ReadFile(D() / "sub" / "in.txt") == "inside" && !fs::exists(C() / "work" / "sub");
       }},
      {"F8 on a directory deletes the tree",
       "SUB",
       {kF8, kEnter},
       {},
       [&] { return !fs::exists(C() / "work" / "sub"); }},
      {"Ctrl-F9 prints",
       "A.TXT",
       {kCtrlF9, kEnter},
       {},
       [&] { return ReadFile(spool) == "aaaa\r\n"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPc();
    Prepare(c.cursor);
    // All input is queued before the pass starts: first the command key, then what its dialog
    // takes.
    for (Key key : c.keys) hl::Key(key.ascii, key.scan);
    for (const std::string& text : c.typed) {
      hl::Text(text);
      hl::Key(kEnter.ascii, kEnter.scan);
    }
    // Each case expects the same -1, so only done() shows that the right command ran.
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_TRUE(c.done());
  }
}

}  // namespace
}  // namespace shelltest
