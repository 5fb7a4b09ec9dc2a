/*
 * Checks the panel rules that need only memory: sort order, cursor and window movement, marks,
 * name lookup and path helpers. Each test fills the global Panels with an invented listing, calls
 * a command and compares what it leaves in Panels and Cfg. SortPanel() and the cursor commands
 * work on the panel named by Cfg.ActivePanel. The entry under the cursor has the index top +
 * cursor, and on the 25-row screen a page is 54 entries, three columns of 18.
 */
#include <gtest/gtest.h>

#include "panels/panel_commands.h"
#include "tests/panels/panel_fixture.h"

using namespace krilmain;

namespace {

class PanelModelTest : public HeadlessTest {};

constexpr uint8_t kDir = 0x10, kFile = 0x20;

std::vector<TestEntry> SortFixture() {
  uint32_t today = dos::PackTime(2026, 12, 23, 9, 0, 0);
  return {
      {"README", kFile, 20'000'000'000, dos::PackTime(1985, 1, 1, 0, 0, 0)},
      {"Z.BAT", kFile, 10, dos::PackTime(2001, 6, 1, 0, 0, 0)},
      {"ADIR.X", kDir, 0, today},
      {"C.TXT", kFile, 100, dos::PackTime(2010, 5, 1, 10, 0, 0)},
      {"A.COM", kFile, 9, dos::PackTime(1999, 6, 1, 0, 0, 0)},
      {"..", kDir, 0, today},
      {"B.EXE", kFile, 5'000'000'000, dos::PackTime(2020, 6, 1, 0, 0, 0)},
      {"ZDIR", kDir, 0, dos::PackTime(1990, 1, 1, 0, 0, 0)},
      {"A.TXT", kFile, 100, dos::PackTime(2010, 5, 1, 10, 0, 2)},
  };
}

TEST_F(PanelModelTest, SortOrdersPutParentThenDirectoriesThenFiles) {
  struct {
    int mode;
    std::vector<std::string> order;
  } cases[] = {
      {0, {"..", "ADIR.X", "ZDIR", "A.COM", "A.TXT", "B.EXE", "C.TXT", "README", "Z.BAT"}},
      // groups: directories, .BAT, .COM, .EXE, the rest; no extension before any
      {1, {"..", "ZDIR", "ADIR.X", "Z.BAT", "A.COM", "B.EXE", "README", "A.TXT", "C.TXT"}},
      // oldest first; a directory dated today still before every file
      {2, {"..", "ZDIR", "ADIR.X", "README", "A.COM", "Z.BAT", "C.TXT", "A.TXT", "B.EXE"}},
      // 9 before 10; files of ten and eleven digits after the small ones
      {3, {"..", "ZDIR", "ADIR.X", "A.COM", "Z.BAT", "A.TXT", "C.TXT", "B.EXE", "README"}},
  };
  for (auto& c : cases) {
    FillPanel(0, "C:\\WORK\\", SortFixture());
    InstallComparator(c.mode);
    SortPanel();
    EXPECT_EQ(Names(0), c.order) << "sort mode " << c.mode;
  }
}

TEST_F(PanelModelTest, WithoutAComparatorSortingLeavesTheOrder) {
  FillPanel(0, "C:\\WORK\\", SortFixture());
  std::vector<std::string> before = Names(0);
  SortPanel();
  EXPECT_EQ(Names(0), before);
  InstallComparator(4);  // a sort mode outside 0..3 installs none
  SortPanel();
  EXPECT_EQ(Names(0), before);
}

TEST_F(PanelModelTest, SortKeysAreTheTextsTheComparatorsCompare) {
  PanelEntry file = MakeEntry({"AB.TXT", kFile, 1234, dos::PackTime(1998, 3, 5, 9, 7, 4)});
  EXPECT_EQ(SortKey(file, 0), "1AB.TXT");
  // Directories start with 0 and files with the number of their extension group, here 4 for the
  // rest. The extension stands before the name, so names decide only within one extension.
  EXPECT_EQ(SortKey(file, 1), "4.TXTAB");
  // The padded fields make text order agree with number order; without the blanks month 10 would
  // sort before month 9.
  EXPECT_EQ(SortKey(file, 2), "11998   3   5   9   7   4.TXTAB");
  // The size is right-aligned in 20 places, wide enough for any int64_t value.
  EXPECT_EQ(SortKey(file, 3), "1" + std::string(16, ' ') + "1234.TXTAB");
  PanelEntry dir = MakeEntry({"SRC", kDir});
  // A missing extension becomes four blanks, and a blank sorts before a dot, so ZDIR comes before
  // ADIR.X in modes 1 and 3.
  EXPECT_EQ(SortKey(dir, 1), "0    SRC");
  // The empty key sorts before every other one, which keeps the parent entry on top.
  EXPECT_EQ(SortKey(MakeEntry({"..", kDir}), 3), "");
}

struct PlaceCase {
  int count;
  int target;  // index, or -1 for a missing name
  int top, cursor;
};

TEST_F(PanelModelTest, PlaceCursorShowsTheEntryOnTheFirstOrTheLastPage) {
  // With 100 entries the last page starts at 100 - 54 = 46, so entry 60 gets cursor 14. With 200
  // entries, entry 100 is neither on the first page (0 to 53) nor on the last (146 to 199) and
  // becomes the top itself.
  const PlaceCase cases[] = {
      {100, 60, 46, 14}, {100, 30, 0, 30}, {200, 100, 100, 0}, {100, -1, 0, 0},
      {54, 53, 0, 53},   {55, 54, 1, 53},  {0, -1, 0, 0},      {100, 99, 46, 53},
  };
  for (const PlaceCase& c : cases) {
    FillNumbered(0, c.count);
    // A stale position that the call has to replace, even in an empty panel or for a name not
    // found.
    Panels[0].top = 7;
    Panels[0].cursor = 3;
    char name[16] = "NOSUCH";
    if (c.target >= 0) std::snprintf(name, sizeof name, "f%04d.txt", c.target);
    PlaceCursor(name);
    EXPECT_EQ(Panels[0].top, c.top) << c.count << " entries, target " << c.target;
    EXPECT_EQ(Panels[0].cursor, c.cursor) << c.count << " entries, target " << c.target;
  }
}

enum Move { kUp, kDown, kLeft, kRight, kHome, kEnd };

struct MoveCase {
  Move move;
  int count, top, cursor;
  int newTop, newCursor;
};

TEST_F(PanelModelTest, CursorMovesOnA25RowScreen) {
  // Left and right move by a column of 18. Left from 30+5 scrolls the window to 12 and keeps the
  // cursor cell; from 10+5 fewer than 18 entries lie before it, so it goes to the first. Right
  // from 45 of 58 entries would pass the end and lands on the last, 4 + 53 = 57.
  const MoveCase cases[] = {
      {kUp, 10, 0, 0, 0, 0},
      {kUp, 100, 5, 0, 4, 0},
      {kUp, 100, 5, 3, 5, 2},
      {kDown, 10, 0, 9, 0, 9},
      {kDown, 100, 0, 53, 1, 53},
      {kDown, 100, 46, 53, 46, 53},
      {kDown, 100, 0, 5, 0, 6},
      {kLeft, 100, 0, 0, 0, 0},
      {kLeft, 100, 0, 20, 0, 2},
      {kLeft, 100, 30, 5, 12, 5},
      {kLeft, 100, 10, 5, 0, 0},
      {kRight, 100, 0, 5, 0, 23},
      // third column, 17 entries after the one a column to the right: jump to the last
      {kRight, 72, 0, 36, 18, 53},
      // 18 entries after it: the window scrolls by one column
      {kRight, 73, 0, 36, 18, 36},
      {kRight, 30, 0, 15, 0, 29},
      {kRight, 58, 0, 45, 4, 53},
      {kRight, 10, 0, 9, 0, 9},
      {kHome, 100, 46, 14, 0, 0},
      {kHome, 100, 0, 0, 0, 0},
      {kEnd, 100, 0, 0, 46, 53},
      {kEnd, 10, 0, 3, 0, 9},
      {kEnd, 100, 46, 53, 46, 53},
  };
  for (const MoveCase& c : cases) {
    FillNumbered(0, c.count);
    Panels[0].top = c.top;
    Panels[0].cursor = c.cursor;
    switch (c.move) {
      case kUp:
        CursorUp();
        break;
      case kDown:
        CursorDown();
        break;
      case kLeft:
        CursorLeft();
        break;
      case kRight:
        CursorRight();
        break;
      case kHome:
        CursorHome();
        break;
      case kEnd:
        CursorEnd();
        break;
    }
    EXPECT_EQ(Panels[0].top, c.newTop)
        << "move " << c.move << " count " << c.count << " at " << c.top << "+" << c.cursor;
    EXPECT_EQ(Panels[0].cursor, c.newCursor)
        << "move " << c.move << " count " << c.count << " at " << c.top << "+" << c.cursor;
    char expected[16];
    std::snprintf(expected, sizeof expected, "F%04d.TXT", c.newTop + c.newCursor);
    // The name is stored even when the cursor cannot move: down at 46+53 must give F0099.TXT,
    // although the case before it left F0054.TXT.
    EXPECT_EQ(Cfg.LeftCursorName.View(), expected) << "the cursor name is remembered";
  }
}

TEST_F(PanelModelTest, TheSeventeenIsFixedWhateverTheScreenHeight) {
  headless::Options options;
  options.rows = 50;
  Begin(options);
  ASSERT_EQ(PanelRows, 43);
  // third column (cursor 86), 17 entries after the one a column to the right
  FillNumbered(0, 86 + 43 + 1 + 17);
  Panels[0].cursor = 86;
  CursorRight();
  EXPECT_EQ(Panels[0].top, Panels[0].count - PanelPage);
  EXPECT_EQ(Panels[0].cursor, PanelPage - 1);
  // One more entry leaves 18 behind the target, and the window scrolls by a column: 43 + 86 = 129.
  FillNumbered(0, 86 + 43 + 1 + 18);
  Panels[0].cursor = 86;
  CursorRight();
  EXPECT_EQ(Panels[0].top, 43);
  EXPECT_EQ(Panels[0].cursor, 86);
}

TEST_F(PanelModelTest, PagingByMouseMovesTheWindowAndMakesThePanelActive) {
  FillNumbered(1, 120);
  PanelPageDown(1);
  EXPECT_EQ(Cfg.ActivePanel, 1);
  EXPECT_EQ(Panels[1].top, 54);
  EXPECT_EQ(Panels[1].cursor, 0);
  // 54 + 54 = 108 lies past the last window start, 120 - 54 = 66, so the window stops there and
  // the cursor goes to the last entry.
  PanelPageDown(1);
  EXPECT_EQ(Panels[1].top, 66);
  EXPECT_EQ(Panels[1].cursor, 53);
  PanelPageUp(1);
  EXPECT_EQ(Panels[1].top, 12);
  EXPECT_EQ(Panels[1].cursor, 53);
  PanelPageUp(1);
  EXPECT_EQ(Panels[1].top, 0);
  EXPECT_EQ(Panels[1].cursor, 0);
}

TEST_F(PanelModelTest, MarksGoOnFilesOnly) {
  FillPanel(0, "C:\\WORK\\",
            {{"..", kDir}, {"SUB", kDir}, {"A.TXT", kFile, 100}, {"B.TXT", kFile, 23}});
  ToggleAndDown();  // on ".."
  ToggleAndDown();  // on SUB
  EXPECT_EQ(SelectedCount(0), 0);
  EXPECT_EQ(Panels[0].cursor, 2);
  ToggleAndDown();
  EXPECT_EQ(Panels[0].entries[2].selected, 1);
  EXPECT_EQ(Panels[0].cursor, 3);
  EXPECT_EQ(SelectedCount(0), 1);
  EXPECT_EQ(SelectedBytes(0), 100);
  InvertSelection();
  EXPECT_EQ(Panels[0].entries[0].selected, 0);
  EXPECT_EQ(Panels[0].entries[1].selected, 0);
  EXPECT_EQ(Panels[0].entries[2].selected, 0);
  EXPECT_EQ(Panels[0].entries[3].selected, 1);
  EXPECT_EQ(SelectedBytes(0), 23);
  EXPECT_EQ(FileBytes(0), 123);
}

TEST_F(PanelModelTest, FindingNames) {
  FillPanel(0, "C:\\A\\", {{"..", kDir}, {"ONE.TXT"}, {"TWO.TXT"}});
  EXPECT_EQ(FindEntry("two.txt"), 2);
  // A name not found gives 0, the same as a match on the first entry; the two other lookups give
  // -1 instead.
  EXPECT_EQ(FindEntry("missing"), 0);
  EXPECT_EQ(FindInOtherPanel("one.txt"), -1) << "the other panel is empty";
  FillPanel(1, "C:\\B\\", {{"TWO.TXT"}});
  EXPECT_EQ(FindInOtherPanel("two.txt"), 0);
  EXPECT_EQ(FindInPanel("TWO.TXT", 1), 0);
  EXPECT_EQ(FindInPanel("two.txt", 1), -1) << "exact comparison";
  EXPECT_EQ(FindInPanel("NONE", 1), -1);
}

TEST_F(PanelModelTest, SetSortModeKeepsBothCursorsOnTheirNames) {
  FillPanel(0, "C:\\WORK\\", SortFixture());
  FillPanel(1, "D:\\WORK\\", SortFixture());
  InstallComparator(0);
  SortPanel();
  // SortPanel() takes no panel number, so the active panel is switched to bring the second listing
  // into name order too.
  Cfg.ActivePanel = 1;
  SortPanel();
  Cfg.ActivePanel = 0;
  PlaceCursor("B.EXE");
  Panels[1].cursor = 4;  // A.TXT in name order
  SetSortMode(3);
  EXPECT_EQ(Cfg.SortMode, 3);
  EXPECT_EQ(EntryName(*CursorEntry(Panels[0])), "B.EXE");
  EXPECT_EQ(EntryName(*CursorEntry(Panels[1])), "A.TXT");
  // B.EXE moves from index 5 to 7 and A.TXT from 4 to 5, so keeping the old indexes would fail.
  EXPECT_EQ(Panels[0].cursor, 7);
  EXPECT_EQ(Panels[1].cursor, 5);
  EXPECT_EQ(Cfg.ActivePanel, 0);
}

TEST_F(PanelModelTest, MirrorPanelCopiesTheListingAndPullsTheOtherCursorIn) {
  FillNumbered(1, 100);
  Panels[1].top = 40;
  Panels[1].cursor = 10;
  FillNumbered(0, 20);
  Panels[0].entries[3].selected = 1;
  MirrorPanel();
  EXPECT_EQ(Panels[1].count, 20);
  EXPECT_EQ(Panels[1].entries[3].selected, 1);
  EXPECT_EQ(Panels[1].top, 0);
  // The old position was entry 50, beyond the 20 copied ones, so the cursor ends on the last of
  // them.
  EXPECT_EQ(Panels[1].cursor, 19);
}

TEST_F(PanelModelTest, PathHelpers) {
  struct {
    const char* path;
    const char* parent;
    const char* last;
  } cases[] = {
      {"C:\\DOS\\UTIL\\", "C:\\DOS\\", "UTIL"},
      {"C:\\DOS\\", "C:\\", "DOS"},
      {"D:\\A.B\\C\\", "D:\\A.B\\", "C"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(LastComponent(c.path), c.last) << c.path;
  }
  // Only a to z change: the brace that follows z in ASCII and the byte above 127 stay.
  EXPECT_EQ(UpperCase("abc.Txt-z{~}\x81"), "ABC.TXT-Z{~}\x81");
}

}  // namespace
