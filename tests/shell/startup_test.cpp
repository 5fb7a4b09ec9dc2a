// Start-up and the way out of a pass: the refusal, the first pass without a setup, saved
// directories that are gone, the display switch and a start with the panels hidden.
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "state/config.h"
#include "tests/shell/shell_fixture.h"

using namespace krilmain;

namespace shelltest {
namespace {

namespace hl = pc::headless;

using StartupTest = ShellTest;

TEST_F(StartupTest, RefusesToRunWithoutTheLauncherOrWithABadBufferAddress) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"4096", "82"},
      {"4096", "8x", "C:\\KRIL\\"},
      {"65535", "65535", "C:\\KRIL\\"},  // the buffer would end past the PC memory
      {"-1", "82", "C:\\KRIL\\"},
      {"99999", "0", "C:\\KRIL\\"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size() > 1 ? args[0] + " " + args[1] : "few arguments");
    StartPc();
    SetRequest("///0");
    EXPECT_EQ(RunWithArgs(args), 1);
    EXPECT_EQ(hl::RowText(1, 1, 16), "Wrong execute!!!");
    EXPECT_EQ(Request(), "///0");
    EXPECT_FALSE(fs::exists(HomeHost() / "kril.tmp"));
    EXPECT_FALSE(fs::exists(HomeHost() / "kril.cfg"));
  }
}

TEST_F(StartupTest, FirstPassWithoutSetupShowsTheErrorThenCreatesTheDefaults) {
  EXPECT_EQ(RunPass(true), -1);  // waiting in the error box
  std::string screen;
  for (const std::string& row : hl::Screen()) screen += row;
  EXPECT_NE(screen.find("Can't read the"), std::string::npos);
  EXPECT_NE(screen.find("C:\\KRIL\\KRIL.CFG"), std::string::npos);

  StartPc();
  hl::Key(0x0D, 0x1C);  // the error box
  hl::Key(0, 0x44);     // F10
  EXPECT_EQ(RunPass(true), 0);
  EXPECT_EQ(Request(), "EXIT");
  std::string cfg = ReadFile(HomeHost() / "kril.cfg");
  ASSERT_EQ(cfg.size(), 2003u);
  std::vector<uint8_t> bytes(cfg.begin(), cfg.end());
  EXPECT_EQ(GetString(bytes, 0), "C:\\");
  EXPECT_EQ(GetString(bytes, 81), "D:\\");
  EXPECT_EQ(GetString(bytes, 567), "*.*");
  EXPECT_EQ(GetString(bytes, 648), "*.*");
  EXPECT_EQ(bytes[1999], 1);
  EXPECT_EQ(bytes[1998], 0);
  EXPECT_EQ(ReadFile(HomeHost() / "kril.tmp").size(), 2003u);
}

TEST_F(StartupTest, LaterPassWithoutStateEndsAndLeavesTheBuffer) {
  hl::Key(0x0D, 0x1C);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "///");
  // The way out still writes the record, which holds nothing read from disk.
  EXPECT_EQ(ReadFile(HomeHost() / "kril.tmp").size(), 2003u);
}

TEST_F(StartupTest, RemovedDirectoryOpensOnTheCurrentDirectory) {
  struct Case {
    std::string current;  // DOS current directory of C:
    std::string expected;
  };
  // The last case: a command removed the panel's directory, which was also current.
  const Case cases[] = {
      {"C:\\", "C:\\"}, {"C:\\WORK", "C:\\WORK\\"}, {"C:\\WORK\\GONE\\DEEP", "C:\\WORK\\"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.current);
    StartPc();
    fs::create_directories(C() / "work" / "gone" / "deep");
    ASSERT_EQ(dos::ChDir(test.current), 0);
    fs::remove_all(C() / "work" / "gone");
    WriteState(StateRecord("C:\\GONE\\", "D:\\"));
    hl::Key(0, 0x44);
    EXPECT_EQ(RunPass(false), 0);
    std::string state = ReadFile(HomeHost() / "kril.tmp");
    std::vector<uint8_t> bytes(state.begin(), state.end());
    EXPECT_EQ(GetString(bytes, 0), test.expected);
    EXPECT_EQ(GetString(bytes, 81), "D:\\");
  }
}

TEST_F(StartupTest, DisplaySwitchIsTakenAsAWholeWord) {
  WriteFile(D() / "x.txt", "x");
  struct Case {
    std::string word;
    uint8_t nameAttr;  // a plain file name in the inactive right panel
    bool clock;
  };
  const Case cases[] = {
      {"", 0x1B, true},   {"M", 0x17, true},  {"m", 0x17, true}, {"cm", 0x1B, true},
      {"Z", 0x17, false}, {"C", 0x1B, false}, {"h", 0x1B, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("switch '" + test.word + "'");
    StartPc();
    WriteState(StateRecord("C:\\", "D:\\"));
    EXPECT_EQ(RunPass(false, test.word), -1);
    EXPECT_EQ(hl::RowText(2, 42, 12), "x        txt");
    EXPECT_EQ(hl::Attr(42, 2), test.nameAttr);
    EXPECT_EQ(hl::Char(75, 1) == ':' && hl::Char(78, 1) == ':', test.clock);
  }
}

TEST_F(StartupTest, HiddenPanelsStartOnTheUserScreenWithTheCommandLine) {
  uint8_t* video = bios::VideoMemory();
  for (char ch : std::string("user output")) {
    *video++ = static_cast<uint8_t>(ch);
    *video++ = 0x07;
  }
  std::vector<uint8_t> record = StateRecord("C:\\", "D:\\");
  record[2000] = 1;
  WriteState(record);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(1, 1, 11), "user output");
  EXPECT_EQ(hl::RowText(25, 1, 2), "> ");
  int column = 0, row = 0;
  hl::Cursor(column, row);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 2);
}

TEST_F(StartupTest, CursorComesBackOnTheRememberedName) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(D() / name, "");
  std::vector<uint8_t> record = StateRecord("C:\\", "D:\\");
  PutString(record, 486, "C.TXT");
  record[1998] = 1;
  WriteState(record);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(4, 42, 12), "c        txt");
  EXPECT_EQ(hl::Attr(42, 4), 0x30);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(StartupTest, WayOutPutsTheCursorBackByTheLineModeRule) {
  struct Case {
    const char* what;
    int rows;
    int userRow;
    bool toggle;  // Alt-F9 during the pass
    int column, row;
  };
  const Case cases[] = {
      {"25 lines", 25, 10, false, 7, 10},
      {"50 lines", 50, 40, false, 7, 40},
      {"back to 25 lines, row beyond them", 50, 40, true, 1, 25},
      {"back to 25 lines, row within them", 50, 20, true, 7, 20},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    pc::headless::Options options;
    options.rows = test.rows;
    StartPc(options);
    WriteState(StateRecord("C:\\", "D:\\"));
    bios::SetCursorPos(test.userRow - 1, 6);
    if (test.toggle) hl::Key(0, 0x70);
    hl::Key(0, 0x44);
    EXPECT_EQ(RunPass(false), 0);
    int column = 0, row = 0;
    hl::Cursor(column, row);
    EXPECT_EQ(column, test.column);
    EXPECT_EQ(row, test.row);
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(StartupTest, FirstPassEndsWhenTheDefaultsCannotBeWritten) {
  // KRIL.CFG is written through KRIL.CF$, which cannot be made where a directory stands.
  fs::create_directory(HomeHost() / "kril.cf$");
  hl::Key(0x0D, 0x1C);  // the read error
  EXPECT_EQ(RunPass(true), -1);
  std::string screen;
  for (const std::string& row : hl::Screen()) screen += row;
  EXPECT_NE(screen.find("Can't write the"), std::string::npos);

  StartPc();
  hl::Key(0x0D, 0x1C);
  hl::Key(0x0D, 0x1C);
  EXPECT_EQ(RunPass(true), 0);
  EXPECT_EQ(Request(), "///0");  // the launcher stops with exit code 1
  EXPECT_FALSE(fs::exists(HomeHost() / "kril.cfg"));
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(StartupTest, SavedDirectoryIsTakenAsItsFullPath) {
  fs::create_directories(C() / "work");
  WriteState(StateRecord("c:\\work\\..\\work\\", "d:\\"));
  hl::Key(0, 0x44);
  EXPECT_EQ(RunPass(false), 0);
  std::string state = ReadFile(HomeHost() / "kril.tmp");
  std::vector<uint8_t> bytes(state.begin(), state.end());
  EXPECT_EQ(GetString(bytes, 0), "C:\\WORK\\");
  EXPECT_EQ(GetString(bytes, 81), "D:\\");
}

// The setup shipped in the home folder: the defaults the program falls back to, with the
// right panel (D:, the user's home) active, so a first start shows the panels at once. One
// that exists and cannot be read still gets the box.
TEST_F(StartupTest, ShippedSetupIsTheDefaultsWithTheRightPanelActive) {
  std::string shipped = ReadFile(fs::path(KRIL_SOURCE_DIR) / "data" / "src" / "kril.cfg");
  ASSERT_EQ(shipped.size(), 2003u);
  hl::Key(0x0D, 0x1C);  // the error box of the missing setup
  hl::Key(0, 0x44);     // F10
  EXPECT_EQ(RunPass(true), 0);
  std::string made = ReadFile(HomeHost() / "kril.cfg");
  ASSERT_EQ(made.size(), 2003u);
  EXPECT_EQ(shipped[1998], 1);
  made[1998] = 1;
  EXPECT_EQ(made, shipped);

  StartPc();
  WriteFile(HomeHost() / "kril.cfg", shipped);
  EXPECT_EQ(RunPass(true), -1);
  std::string screen;
  for (const std::string& row : hl::Screen()) screen += row + "\n";
  EXPECT_EQ(screen.find("Can't read the"), std::string::npos) << screen;
  EXPECT_EQ(hl::RowText(1, 58, 5), " D:\\ ") << screen;
  EXPECT_EQ(hl::Attr(59, 1), 0x30);  // the active title
}

TEST_F(StartupTest, ASetupThatCannotBeReadStillShowsTheBox) {
  fs::create_directories(HomeHost() / "kril.cfg");  // there, and no file to read
  EXPECT_EQ(RunPass(true), -1);
  std::string screen;
  for (const std::string& row : hl::Screen()) screen += row;
  EXPECT_NE(screen.find("Can't read the"), std::string::npos);
  EXPECT_NE(screen.find("C:\\KRIL\\KRIL.CFG"), std::string::npos);
}

// `kril DIR`: the launcher passes the directory after the switch (or in its place); the
// active panel opens there on the first pass only, and the saved setup is not changed.
TEST_F(StartupTest, StartDirectoryOpensTheActivePanelOnTheFirstPass) {
  fs::create_directories(C() / "work" / "deep");
  WriteFile(C() / "work" / "a.txt", "a");
  std::vector<uint8_t> setup = StateRecord("C:\\", "D:\\");
  setup[1998] = 1;  // right panel active
  std::string setupText(setup.begin(), setup.end());
  struct Case {
    const char* what;
    std::vector<std::string> tail;  // after HomeDir
    bool firstPass;
    const char* rightTitle;
    bool grey;
  };
  const Case cases[] = {
      {"no switch", {"C:\\WORK\\"}, true, " C:\\WORK\\ ", false},
      {"after the switch", {"m", "C:\\WORK\\DEEP\\"}, true, " C:\\WORK\\DEEP\\ ", true},
      {"a directory that is gone", {"C:\\NONE\\"}, true, " D:\\ ", false},
      {"a later pass", {"C:\\WORK\\"}, false, " D:\\ ", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    WriteFile(HomeHost() / "kril.cfg", setupText);
    WriteState(setup);
    SetRequest(test.firstPass ? "///0" : "///");
    std::vector<std::string> args = {std::to_string(pc::kLauncherSegment),
                                     std::to_string(pc::kCommandBufferOffset), kHome};
    args.insert(args.end(), test.tail.begin(), test.tail.end());
    EXPECT_EQ(RunWithArgs(args), -1);
    std::string title = test.rightTitle;
    EXPECT_EQ(hl::RowText(1, 40 + (42 - int(title.size())) / 2, int(title.size())), title);
    EXPECT_EQ(hl::RowText(1, 18, 5), " C:\\ ");
    EXPECT_EQ(hl::Attr(2, 2) == 0x17, test.grey);  // the left panel's first name cell
    EXPECT_EQ(ReadFile(HomeHost() / "kril.cfg"), setupText);
  }
}

}  // namespace
}  // namespace shelltest
