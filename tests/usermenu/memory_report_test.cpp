// The memory report (Alt-Y): its three-line TEMP.BAT, with the panels on and off, the
// report it makes through the real MEM, and a TEMP.BAT that cannot be written.
#include "tests/usermenu/usermenu_fixture.h"

namespace usermenutest {
namespace {

constexpr uint8_t kAltY = 0x15;
const std::string kBatch =
    "@ECHO OFF\r\nMEM.EXE/C>C:\\KRIL\\KRIL.MEM\r\nC:\\KRIL\\KRILVIEW.EXE C:\\KRIL\\KRIL.MEM\r\n";

class MemoryReportTest : public UserMenuTest {};

TEST_F(MemoryReportTest, AltYWritesTheThreeLineBatch) {
  struct Case {
    const char* what;
    bool panelsOff;
  };
  for (const Case& test : {Case{"panels shown", false}, Case{"panels off", true}}) {
    SCOPED_TRACE(test.what);
    WriteFile(Home("temp.bat"), std::string(300, 'x'));
    Prepare();
    if (test.panelsOff) hl::Key(0x0F, 0x18);  // Ctrl-O
    hl::Key(0, kAltY);
    EXPECT_EQ(RunPass(false), 0);
    EXPECT_EQ(Request(), "C:\\KRIL\\TEMP.BAT");
    EXPECT_EQ(TempBat(), kBatch);
  }
}

TEST_F(MemoryReportTest, AnOldBatchThatIsALinkIsReplacedNotWrittenThrough) {
  WriteFile(Work() / "precious.txt", "keep me");
  fs::create_symlink(Work() / "precious.txt", Home("temp.bat"));
  Prepare();
  hl::Key(0, kAltY);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(ReadFile(Work() / "precious.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(Home("temp.bat")));
  EXPECT_EQ(TempBat(), kBatch);
}

TEST_F(MemoryReportTest, TheBatchLineMakesAFreshReportEachTime) {
  // The MEM line of the batch file, run twice by the real command interpreter; a longer
  // old report must not show through.
  WriteFile(Home("kril.mem"), std::string(100000, '#'));
  std::string drives = "C=" + C().string() + ";D=" + D().string();
  for (int run = 0; run < 2; ++run) {
    RunCommand("MEM.EXE/C>C:\\KRIL\\KRIL.MEM", C(), drives);
    std::string report = ReadFile(Home("kril.mem"));
    EXPECT_NE(report.find("Memory Summary:"), std::string::npos) << report;
    EXPECT_EQ(report.find('#'), std::string::npos);
    EXPECT_LT(report.size(), 4000u);
  }
}

TEST_F(MemoryReportTest, UnwritableBatchShowsTheErrorBoxAndRunsNothing) {
  fs::create_directories(Home("temp.bat"));
  Prepare();
  hl::Key(0, kAltY);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Request(), "///");
  EXPECT_TRUE(ScreenHas("Can't write the"));
  EXPECT_TRUE(ScreenHas("C:\\KRIL\\TEMP.BAT"));
}

}  // namespace
}  // namespace usermenutest
