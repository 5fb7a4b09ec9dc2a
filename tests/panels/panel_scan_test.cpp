/*
 * Runs the panel code against real directories. A drive table maps C: to a temporary directory,
 * the tests make files there with the host's file functions, and the panels read them through DOS
 * paths. Open() makes a panel active, sets its path and rereads it; after that the tests compare
 * Panels, the DOS current directory and the text of the headless screen. Files have to be made
 * before the panel is read, because it lists what its last scan found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "platform/dos/drive_table.h"
#include "tests/panels/panel_fixture.h"

using namespace krilmain;

namespace fs = std::filesystem;

namespace {

// Drive C: on a fresh temporary directory.
class PanelScanTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The test name is part of the directory name, so two tests of this class do not share files.
    // What an earlier run may have left there is removed before use.
    root_ = fs::temp_directory_path() /
            ("kril-panels-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    dos::SetDriveTable({{'C', root_.string(), false}});
    InstallComparator(0);
  }
  void TearDown() override {
    // The drive table is reset first, so that C: no longer points at the directory when it is
    // deleted.
    dos::ResetDriveTable();
    fs::remove_all(root_);
    HeadlessTest::TearDown();
  }
  void File(const std::string& relative, size_t size = 0) {
    fs::create_directories((root_ / relative).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the whole content is
    // written before a scan looks at the size.
    std::ofstream(root_ / relative) << std::string(size, 'x');
  }
  void Dir(const std::string& relative) { fs::create_directories(root_ / relative); }
  void Open(int panel, const std::string& path) {
    // RereadPanel() takes no panel number and works on the active panel, so this has to be set
    // before the call.
    Cfg.ActivePanel = static_cast<uint8_t>(panel);
    Panels[panel].path = path;
    RereadPanel();
  }

  fs::path root_;
};

TEST_F(PanelScanTest, RootHasNoParentEntryAndSubdirectoriesStartWithIt) {
  File("B.TXT", 10);
  Dir("SUB");
  File("SUB/INNER.TXT", 3);
  Open(0, "C:\\");
  EXPECT_EQ(Names(0), (std::vector<std::string>{"SUB", "B.TXT"}));
  EXPECT_EQ(Panels[0].entries[1].size, 10);
  EXPECT_EQ(Panels[0].entries[0].size, 0) << "directories have size 0";
  EXPECT_GT(Panels[0].freeBytes, 0);
  Open(1, "C:\\SUB\\");
  EXPECT_EQ(Names(1), (std::vector<std::string>{"..", "INNER.TXT"}));
}

TEST_F(PanelScanTest, HiddenEntriesOnlyWithShowHidden) {
  File(".profile");
  Dir(".cache");
  File("SEEN.TXT");
  Open(0, "C:\\");
  EXPECT_EQ(Panels[0].count, 1);
  Cfg.ShowHidden = 1;
  RereadPanel();
  // A wrong count ends the test here, before entries that may not exist are indexed.
  ASSERT_EQ(Panels[0].count, 3);
  EXPECT_TRUE(IsDirectory(Panels[0].entries[0]));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Panels[0].entries[i].attr & 0x02);
}

TEST_F(PanelScanTest, ADirectoryThatCannotBeSearchedGivesOnlyTheParent) {
  Open(0, "C:\\GONE\\");
  EXPECT_EQ(Names(0), (std::vector<std::string>{".."}));
  EXPECT_TRUE(IsDirectory(Panels[0].entries[0]));
}

TEST_F(PanelScanTest, EveryEntryOfALargeDirectoryIsListed) {
  for (int i = 0; i < 1500; ++i) File("BIG/F" + std::to_string(i) + ".DAT");
  Open(0, "C:\\BIG\\");
  EXPECT_EQ(Panels[0].count, 1501);
  EXPECT_EQ(EntryName(Panels[0].entries[0]), "..");
  // Names sort as text, so F999.DAT comes after F1499.DAT.
  EXPECT_EQ(EntryName(Panels[0].entries[1500]), "F999.DAT");
}

TEST_F(PanelScanTest, ARescanThatFindsFewerEntriesKeepsTheCursorInside) {
  for (int i = 0; i < 100; ++i) File("D/F" + std::to_string(100 + i) + ".DAT");
  Open(0, "C:\\D\\");
  Panels[0].entries[5].selected = 1;
  CursorEnd();
  // The 100 files and ".." make 101 entries, so the last page starts at 101 - 54 = 47.
  EXPECT_EQ(Panels[0].top, 47);
  EXPECT_EQ(Panels[0].cursor, 53);
  for (int i = 30; i < 100; ++i) fs::remove(root_ / "D" / ("F" + std::to_string(100 + i) + ".DAT"));
  ScanPanel();
  SortPanel();
  // F100 to F129 and ".." remain. The cursor stood on entry 100 and has to come back to entry 30,
  // F129.DAT, which the information line then shows.
  EXPECT_EQ(Panels[0].count, 31);
  EXPECT_EQ(Panels[0].top, 0);
  EXPECT_EQ(Panels[0].cursor, 30) << "on the last entry";
  EXPECT_EQ(SelectedCount(0), 0) << "a scan clears the marks";
  DrawCells();
  DrawInfoLines();
  EXPECT_EQ(headless::RowText(21, 2, 12), "f129     dat");
}

TEST_F(PanelScanTest, EnterDirectoryAndBackPutsTheCursorOnTheDirectoryLeft) {
  Dir("DOS/UTIL");
  Dir("DOS/A");
  Dir("DOS/Z");
  File("DOS/UTIL/X.COM");
  Open(0, "C:\\DOS\\");
  PlaceCursor("UTIL");
  EnterDirectory();
  EXPECT_EQ(Panels[0].path, "C:\\DOS\\UTIL\\");
  EXPECT_EQ(Names(0), (std::vector<std::string>{"..", "X.COM"}));
  std::string dir;
  dos::GetCurDir(3, dir);
  EXPECT_EQ(dir, "DOS\\UTIL");
  EXPECT_EQ(headless::RowText(1, 13, 15), "\xCD C:\\DOS\\UTIL\\ ");
  EnterDirectory();  // on ".."
  EXPECT_EQ(Panels[0].path, "C:\\DOS\\");
  EXPECT_EQ(EntryName(*CursorEntry()), "UTIL");
  EXPECT_EQ(Cfg.LeftCursorName.View(), "UTIL");
  // The longer title with its blanks took columns 14 to 27, this one takes 16 to 24, so the cells
  // on both sides must show the frame line again.
  EXPECT_EQ(headless::RowText(1, 14, 13), "\xCD\xCD C:\\DOS\\ \xCD\xCD")
      << "the longer title is gone";
  GoToRoot();
  EXPECT_EQ(Panels[0].path, "C:\\");
  EXPECT_EQ(Names(0), (std::vector<std::string>{"DOS"}));
}

// The information line shows the host name of the entry under the cursor when it says more
// than the DOS name: in code page 437, '?' for a character without a glyph, cut with a mark
// where it does not fit the name's cells and the blanks before the size.
TEST_F(PanelScanTest, InformationLineShowsTheHostName) {
  struct Case {
    const char* host;
    bool directory;
    const char* shown;  // the start of the information line
  };
  // A file's name may take 21 cells, here 20 characters and the mark, because the size 6 stands in
  // cell 23. A directory has only the 12 name cells before its SUB-DIR text. The two Japanese
  // characters are three UTF-8 bytes each but give one '?' each.
  const Case cases[] = {
      {"a very long file name with spaces.txt", false, "a very long file nam\xAF"},
      {"Documents", true, "Documents    \x10SUB-DIR\x11"},
      {"My Long Projects", true, "My Long Pro\xAF \x10SUB-DIR\x11"},
      {"na\xC3\xAFve.txt", false, "na\x8Bve.txt"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", false, "??.txt"},
      {"archive.tar.gz", false, "archive.tar.gz"},
      {"README.TXT", false, "readme   txt          6"},  // the DOS name: no other name
      {"Makefile", false, "makefile              6"},    // only the case differs
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.host);
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (test.directory)
      Dir(test.host);
    else
      File(test.host, 6);
    // The root has no "..", so the single entry made above is the one under the cursor.
    Open(0, "C:\\");
    DrawFrame(0);
    DrawInfoLines();
    std::string shown = test.shown;
    EXPECT_EQ(headless::RowText(21, 2, int(shown.size())), shown);
    // Char() takes the column first and then the row, while RowText() takes the row first.
    EXPECT_EQ(headless::Char(40, 21), 0xBA);  // the line stays inside its frame
  }
}

TEST_F(PanelScanTest, ChangeDirToAndFileExists) {
  Dir("WORK");
  File("WORK/A.TXT");
  EXPECT_TRUE(ChangeDirTo("C:\\WORK\\"));
  std::string dir;
  dos::GetCurDir(3, dir);
  EXPECT_EQ(dir, "WORK");
  // CurrentDrive() counts A: as 0, so C: is 2, while GetCurDir() is given 3 for C:.
  EXPECT_EQ(dos::CurrentDrive(), 2);
  EXPECT_TRUE(ChangeDirTo("C:\\"));
  dos::GetCurDir(3, dir);
  EXPECT_EQ(dir, "");
  EXPECT_FALSE(ChangeDirTo("C:\\NOWHERE\\"));
  EXPECT_TRUE(FileExists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(FileExists("C:\\WORK\\B.TXT"));
}

TEST_F(PanelScanTest, ADriveThatGivesNoFreeSpaceSendsTheUserToTheDriveChooser) {
  File("ON_C.TXT");
  Open(0, "Q:\\");
  EXPECT_EQ(Panels[0].freeBytes, -1) << "no chooser yet: the drive is scanned as it is";
  EXPECT_EQ(Panels[0].count, 0);

  static int calls;
  // The lambda can use a static without capturing it. Setting it to 0 here rather than at its
  // definition makes a repeated run in one process count afresh.
  calls = 0;
  PanelDriveChooser = [](int panel) {
    ++calls;
    Panels[panel].path = calls < 2 ? "R:\\" : "C:\\";  // the first choice fails as well
  };
  Open(1, "Q:\\");
  // Q: gives no free space and the chooser sets R:, which fails too, so it is asked again and sets
  // C:.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Panels[1].path, "C:\\");
  EXPECT_GT(Panels[1].freeBytes, 0);
  EXPECT_EQ(Names(1), (std::vector<std::string>{"ON_C.TXT"}));
}

}  // namespace
