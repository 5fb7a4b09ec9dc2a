// What each command leaves in the CommandBuffer for the launcher, and the ">" echo and
// history of the lines the user sees as commands.
#include <gtest/gtest.h>

#include "platform/pc/bios.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

namespace hl = pc::headless;

class RequestTest : public ShellTest {
 protected:
  // Left panel on C:\WORK\ with the cursor on `cursor`, right panel on D:\.
  void Prepare(const std::string& cursor, const std::string& altF3 = "") {
    StartPc();
    fs::create_directories(C() / "work" / "sub");
    WriteFile(C() / "work" / "readme.txt", "hello");
    WriteFile(C() / "work" / "tool.exe", "");
    std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "D:\\");
    PutString(record, 405, cursor);
    PutString(record, 162, altF3);
    WriteState(record);
  }
};

TEST_F(RequestTest, EachCommandStoresItsRequest) {
  struct Case {
    const char* what;
    std::string cursor;
    uint8_t ascii, scan;
    std::string request;
  };
  const Case cases[] = {
      {"F1", "README.TXT", 0, 0x3B, "C:\\KRIL\\KRILVIEW.EXE C:\\KRIL\\KRIL.DOC"},
      {"Shift-F1", "README.TXT", 0, 0x54, "C:\\KRIL\\KRILVIEW.EXE C:\\KRIL\\KRIL.NEW"},
      {"F3 on a file", "README.TXT", 0, 0x3D, "C:\\KRIL\\KRILVIEW.EXE C:\\WORK\\README.TXT"},
      {"F4 on a file", "README.TXT", 0, 0x3E, "C:\\KRIL\\KRILEDIT.EXE C:\\WORK\\README.TXT"},
      {"Shift-F4", "SUB", 0, 0x57, "C:\\KRIL\\KRILEDIT.EXE"},
      {"Alt-F3 with no program", "README.TXT", 0, 0x6A, " C:\\WORK\\README.TXT"},
      {"Shift-F5 on a directory", "SUB", 0, 0x58, "LCOPY.EXE C:\\WORK\\SUB D:\\ /R"},
      {"Shift-F5 on a file", "README.TXT", 0, 0x58, "LCOPY.EXE C:\\WORK\\README.TXT D:\\"},
      {"Enter on a program", "TOOL.EXE", 0x0D, 0x1C, "TOOL.EXE"},
      {"F10", "README.TXT", 0, 0x44, "EXIT"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Prepare(test.cursor);
    hl::Key(test.ascii, test.scan);
    EXPECT_EQ(RunPass(false), 0);
    EXPECT_EQ(Request(), test.request);
  }
}

TEST_F(RequestTest, CommandsThatOpenNothingStoreNoRequest) {
  struct Case {
    const char* what;
    std::string cursor;
    uint8_t scan;
  };
  const Case cases[] = {
      {"F3 on ..", "..", 0x3D},
      {"F4 on a directory", "SUB", 0x3E},
      {"Alt-F3 on a directory", "SUB", 0x6A},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Prepare(test.cursor);
    hl::Key(0, test.scan);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Request(), "///");
  }
}

TEST_F(RequestTest, EnterOnAFileWithoutAssociationRunsNothing) {
  Prepare("README.TXT");
  hl::Key(0x0D, 0x1C);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Request(), "///");
  EXPECT_EQ(hl::RowText(25, 1, 3), ">  ");
}

TEST_F(RequestTest, LongRequestIsCutTo255Characters) {
  std::string program(80, 'P');
  Prepare("README.TXT", program);
  hl::Key(0, 0x6A);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), program + " C:\\WORK\\README.TXT");

  // A deep directory pushes the same request past the buffer. The state file holds 80
  // characters of a path, so the last levels are entered by keys.
  StartPc();
  fs::path deep = C();
  std::string dosDeep = "C:\\";
  for (int i = 0; i < 20; ++i) {
    deep /= "dddddddd";
    dosDeep += "DDDDDDDD\\";
  }
  WriteFile(deep / "f.txt", "");
  std::vector<uint8_t> record = StateRecord(dosDeep.substr(0, 3 + 9 * 8), "D:\\");
  PutString(record, 162, program);
  WriteState(record);
  for (int i = 8; i < 20; ++i) {
    hl::Key(0, 0x50);  // Down from ".." to the subdirectory
    hl::Key(0x0D, 0x1C);
  }
  hl::Key(0, 0x50);
  hl::Key(0, 0x6A);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), (program + " " + dosDeep + "F.TXT").substr(0, 255));
}

// A panel deeper than the state record's 80 characters comes back where it was (the marks
// file's head holds its whole path), and F3 and F4 there hand over the file's whole name:
// in the command buffer while it fits, through TEMP.BAT beyond.
TEST_F(RequestTest, DeepFilesReachTheViewerAndTheEditorWhole) {
  struct Case {
    int levels;
    uint8_t scan;
    const char* program;
    bool throughBatch;
  };
  const Case cases[] = {
      {12, 0x3E, "KRILEDIT.EXE", false},
      {26, 0x3E, "KRILEDIT.EXE", true},
      {26, 0x3D, "KRILVIEW.EXE", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.levels) + " levels, " + test.program);
    StartPc();
    fs::path deep = C();
    std::string dosDeep = "C:\\";
    for (int i = 0; i < test.levels; ++i) {
      deep /= "dddddddd";
      dosDeep += "DDDDDDDD\\";
    }
    WriteFile(deep / "f.txt", "");
    std::vector<uint8_t> record = StateRecord(dosDeep.substr(0, 80), "D:\\");
    PutString(record, 405, "F.TXT");
    WriteFile(HomeHost() / "kril.sel", dosDeep + "\r\nD:\\\r\n\r\n");
    WriteState(record);
    hl::Key(0, test.scan);
    EXPECT_EQ(RunPass(false), 0);
    std::string request = std::string("C:\\KRIL\\") + test.program + " " + dosDeep + "F.TXT";
    if (test.throughBatch) {
      EXPECT_EQ(Request(), "C:\\KRIL\\TEMP.BAT");
      EXPECT_EQ(ReadFile(HomeHost() / "temp.bat"), "@ECHO OFF\r\n" + request + "\r\n");
    } else {
      EXPECT_EQ(Request(), request);
    }
    std::string state = ReadFile(HomeHost() / "kril.tmp");
    ASSERT_EQ(state.size(), 2003u);  // the record stays as it is, its path cut at 80
    EXPECT_EQ(uint8_t(state[0]), 80);
  }
}

TEST_F(RequestTest, TypedCommandIsEchoedOnTheUserScreenAndStoredOnceInTheHistory) {
  Prepare("README.TXT");
  hl::Text("echo hi");
  hl::Key(0x0D, 0x1C);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "echo hi");
  EXPECT_EQ(hl::RowText(1, 1, 8), ">echo hi");
  int column = 0, row = 0;
  hl::Cursor(column, row);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 1);

  for (int pass = 0; pass < 2; ++pass) {
    hl::Text("echo hi");
    hl::Key(0x0D, 0x1C);
    EXPECT_EQ(RunPass(false), 0);
  }
  std::string state = ReadFile(HomeHost() / "kril.tmp");
  std::vector<uint8_t> bytes(state.begin(), state.end());
  EXPECT_EQ(bytes[1997], 1);
  EXPECT_EQ(GetString(bytes, 729), "echo hi");
  // The user's screen keeps every echo under the earlier ones.
  EXPECT_EQ(hl::RowText(3, 1, 8), ">echo hi");
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(RequestTest, EchoOnTheLastRowScrollsTheUserScreen) {
  Prepare("README.TXT");
  uint8_t* video = bios::VideoMemory();
  video[0] = 'T';            // row 1 of the user's screen
  video[2 * 80 * 24] = 'B';  // row 25
  bios::SetCursorPos(24, 3);
  hl::Text("ver");
  hl::Key(0x0D, 0x1C);
  EXPECT_EQ(RunPass(false), 0);
  // Row 25 held text, so the echo starts on a new line: two lines scroll away.
  EXPECT_EQ(hl::RowText(23, 1, 1), "B");
  EXPECT_EQ(hl::RowText(24, 1, 4), ">ver");
  int column = 0, row = 0;
  hl::Cursor(column, row);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(column, 1);
}

}  // namespace
}  // namespace shelltest
