/*
 * Draws the two file panels on a headless screen from entries made up in memory and reads
 * characters and colours back. The tests fill the panels, set the switches they need and draw; the
 * layout follows from the number of rows and from whether there is a mouse. The text functions for
 * sizes, names and titles are checked directly, without drawing. The last test goes the opposite
 * way, from a screen position to the entry shown there.
 */
#include "panels/panel_draw.h"

#include <gtest/gtest.h>

#include "tests/panels/panel_fixture.h"

using namespace krilmain;

namespace {

// These are DOS attribute bits, which can be combined: a hidden file is kFile | kHidden.
constexpr uint8_t kDir = 0x10, kFile = 0x20, kHidden = 0x02;

class PanelDrawTest : public HeadlessTest {
 protected:
  // The frames come first and the names and information lines are written into them.
  void DrawAll() {
    DrawFrame(0);
    DrawFrame(1);
    DrawPanelCells(0);
    DrawPanelCells(1);
    DrawInfoLines();
  }
  // The row comes first here, as in RowText, whereas Char and Attr take the column first.
  static std::string Row(int row, int column, int width) {
    return headless::RowText(row, column, width);
  }
};

// Shown as " 5-03-98  9:07": day, month, year, with a blank instead of a leading zero for day and
// hour.
const uint32_t kMarch5 = dos::PackTime(1998, 3, 5, 9, 7, 0);

TEST_F(PanelDrawTest, SizeTextGroupsDigitsAndSwitchesToKilobytes) {
  struct {
    int64_t value;
    // The least width, filled with blanks on the left; a longer text is not cut. The last
    // character is a blank or the unit, so the digits line up in both forms.
    int width;
    const char* text;
  } cases[] = {
      {0, 1, "0 "},
      {1234, 1, "1,234 "},
      {1234, 11, "     1,234 "},
      {-1234567, 1, "-1,234,567 "},
      {99'999'999, 11, "99,999,999 "},
      {100'000'000, 11, "   97,656 K"},
      {150'000'000, 1, "146,484 K"},
      {2'147'483'647, 11, "2,097,151 K"},
      {5'000'000'000, 11, "4,882,812 K"},
      // sizes beyond DOS's reach step on so that the column still holds them
      {20'000'000'000, 11, "   19,073 M"},
      {INT64_MAX, 11, "8,388,607 T"},
  };
  // Up to 99,999,999 the bytes are shown. From 100,000,000 on the value is divided by 1024 and the
  // fraction dropped: 97,656.25 becomes "97,656 K". If that is still too wide the division goes
  // on, so 20,000,000,000 appears as "19,073 M".
  for (auto& c : cases) EXPECT_EQ(SizeText(c.value, c.width), c.text) << c.value;
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(-1), "-1");
  EXPECT_EQ(GroupedNumber(999), "999");
}

TEST_F(PanelDrawTest, CellTextShowsFilesLowerAndDirectoriesUpper) {
  struct {
    TestEntry entry;
    const char* text;
  } cases[] = {
      {{"README", kFile}, "readme      "},
      {{"AUTOEXEC.BAT", kFile}, "autoexec bat"},
      {{"A.C", kFile}, "a        c  "},
      {{"SRC", kDir}, "SRC         "},
      {{"X.DIR", kDir}, "X        DIR"},
      {{"..", kDir}, "..          "},
      {{"SECRET.TXT", kFile | kHidden}, "secret  \xB0txt"},
      {{"HID", kDir | kHidden}, "HID     \xB0   "},
  };
  // A cell has 12 columns: eight for the name, one for a mark and three for the extension. The dot
  // is not shown.
  for (auto& c : cases) EXPECT_EQ(CellText(MakeEntry(c.entry)), c.text) << c.entry.name;
  // The information line uses the same columns but leaves the ninth blank for a hidden file.
  EXPECT_EQ(InfoName(MakeEntry({"SECRET.TXT", kFile | kHidden})), "secret   txt");
}

TEST_F(PanelDrawTest, TitlesAreCentredAndLongPathsShortened) {
  EXPECT_EQ(PanelTitle("C:\\"), " C:\\ ");
  // The path has 22 characters, one more than the title shows here. The first nine and the last
  // nine stay with three dots between them, which makes 21.
  EXPECT_EQ(PanelTitle("C:\\LONGNAME\\SUBDIRS\\X\\"), " C:\\LONGNA...UBDIRS\\X\\ ");
  FillPanel(0, "C:\\LONGNAME\\SUBDIRS\\X\\", {});
  FillPanel(1, "D:\\", {});
  Cfg.ActivePanel = 1;
  DrawAll();
  // The title starts at (40 - 21) div 2 = 9, where the 21 leaves out the blanks on both sides.
  EXPECT_EQ(Row(1, 9, 23), " C:\\LONGNA...UBDIRS\\X\\ ");
  EXPECT_EQ(headless::Attr(9, 1), 0x1B) << "inactive title in the frame colours";
  EXPECT_EQ(Row(1, 58, 5), " D:\\ ");  // 40 + (40 - 3) div 2
  EXPECT_EQ(headless::Attr(58, 1), 0x30) << "active title black on cyan";
  EXPECT_EQ(headless::Char(57, 1), 0xCD);
}

TEST_F(PanelDrawTest, FramesColumnsAndLinesOnA25RowScreen) {
  FillNumbered(0, 3);
  FillNumbered(1, 0);
  DrawAll();
  struct {
    int column, row;
    uint8_t ch, attr;
  } cells[] = {
      {1, 1, 0xC9, 0x1B},
      {40, 1, 0xBB, 0x1B},
      {41, 1, 0xC9, 0x1B},
      {80, 1, 0xBB, 0x1B},
      {1, 2, 0xBA, 0x1B},
      {1, 23, 0xBA, 0x1B},
      {40, 22, 0xBA, 0x1B},
      {1, 24, 0xC8, 0x1B},
      {80, 24, 0xBC, 0x1B},
      {14, 2, 0xB3, 0x1B},
      {27, 19, 0xB3, 0x1B},
      {54, 19, 0xB3, 0x1B},
      // no junction characters where the lines meet
      {14, 20, 0xC4, 0x1B},
      {2, 20, 0xC4, 0x1B},
      {8, 24, 0xCD, 0x1B},
      // scroll marks and key bar with a mouse
      {6, 20, '[', 0x12},
      {8, 20, 0x18, 0x12},
      {33, 20, 0x19, 0x12},
      {48, 20, 0x18, 0x12},
      {73, 20, 0x19, 0x12},
      {2, 24, '[', 0x12},
      {7, 24, ']', 0x12},
      {79, 24, ']', 0x12},
  };
  for (auto& c : cells) {
    EXPECT_EQ(headless::Char(c.column, c.row), c.ch) << c.column << "," << c.row;
    EXPECT_EQ(headless::Attr(c.column, c.row), c.attr) << c.column << "," << c.row;
  }
  // The double line of the frame shows between the buttons of the key bar. It is turned into "="
  // so that the row can be compared with kKeyBar.
  std::string bar;
  for (int column = 2; column <= 79; ++column) {
    uint8_t ch = headless::Char(column, 24);
    bar += ch == 0xCD ? '=' : static_cast<char>(ch);
  }
  EXPECT_EQ(bar, kKeyBar);
  EXPECT_EQ(headless::RowText(25), std::string(80, ' ')) << "the command line is not drawn here";
  EXPECT_EQ(Row(2, 2, 12), "f0000    txt");
  EXPECT_EQ(Row(4, 2, 12), "f0002    txt");
  // Three entries fill rows 2 to 4, so row 5 is the first without a name.
  EXPECT_EQ(Row(5, 2, 12), std::string(12, ' ')) << "empty cells are blanked";
  EXPECT_EQ(headless::Attr(5, 5), 0x1B);
}

TEST_F(PanelDrawTest, FiftyRowsGive43CellRowsAnd129Cells) {
  headless::Options options;
  options.rows = 50;
  Begin(options);
  // 200 entries are more than fit, so every cell is in use.
  FillNumbered(0, 200);
  FillNumbered(1, 0);
  DrawAll();
  // Rows 2 to 44 hold names, 43 in each of three columns: 3 * 43 = 129.
  EXPECT_EQ(PanelPage, 129);
  // Names run down one column before the next begins. The third column starts with entry 86, so
  // its 43rd row shows entry 128.
  EXPECT_EQ(Row(44, 28, 12), "f0128    txt") << "the last cell";
  EXPECT_EQ(Row(2, 15, 12), "f0043    txt");
  EXPECT_EQ(headless::Char(14, 44), 0xB3);
  EXPECT_EQ(headless::Char(14, 45), 0xC4) << "separator";
  EXPECT_EQ(headless::Char(6, 45), '[');
  EXPECT_EQ(Row(46, 2, 12), "f0000    txt") << "information line";
  EXPECT_EQ(headless::Char(2, 49), '[') << "key bar";
  EXPECT_EQ(headless::Char(1, 49), 0xC8);
}

TEST_F(PanelDrawTest, WithoutAMouseThereIsNoKeyBarAndNoScrollMark) {
  headless::Options options;
  options.mouse = false;
  Begin(options);
  FillNumbered(0, 3);
  DrawAll();
  EXPECT_EQ(Row(20, 2, 38), std::string(38, '\xC4'));
  EXPECT_EQ(Row(24, 2, 38), std::string(38, '\xCD'));
  EXPECT_EQ(Row(24, 42, 38), std::string(38, '\xCD'));
}

TEST_F(PanelDrawTest, CellColoursFollowMarksCursorAndSwitches) {
  struct {
    bool grey, ticks;
    uint8_t plain, marked, bar, markedBar;
    // The ninth column of the marked file: blank if marks are shown by colour, the tick character
    // if TickMarks is on.
    uint8_t markedNinth;
  } cases[] = {
      {false, false, 0x1B, 0x1E, 0x30, 0x3E, ' '},
      {true, false, 0x17, 0x1E, 0x30, 0x3E, ' '},
      {false, true, 0x1B, 0x1B, 0x30, 0x30, 0xFB},
  };
  for (auto& c : cases) {
    // A fresh screen for each case; the two switches are set after it and before anything is
    // drawn.
    SetUp();
    GreyPalette = c.grey;
    TickMarks = c.ticks;
    // cursor on the marked hidden file; a plain file and a marked file below it
    FillPanel(0, "C:\\W\\",
              {{"CUR.TXT", kFile | kHidden, 1, 0, 1},
               {"PLAIN.TXT", kFile},
               {"MARK.TXT", kFile, 1, 0, 1}});
    FillPanel(1, "C:\\W\\", {{"OTHER.TXT", kFile}});
    DrawAll();
    // The entries stand in rows 2 to 4 in the order of the list: the cursor's file, the plain one,
    // the marked one.
    EXPECT_EQ(headless::Attr(2, 3), c.plain);
    EXPECT_EQ(headless::Attr(2, 4), c.marked);
    EXPECT_EQ(headless::Char(10, 4), c.markedNinth);
    EXPECT_EQ(headless::Attr(2, 2), c.markedBar) << "cursor bar on a marked entry";
    // Column 10 is the ninth of the cell, shared by the hidden mark and the tick. The entry is
    // both hidden and marked, so the case with ticks shows which one wins.
    EXPECT_EQ(headless::Char(10, 2), c.ticks ? 0xFB : 0xB0) << "tick replaces the hidden mark";
    EXPECT_EQ(headless::Attr(42, 2), c.plain) << "the inactive panel shows no cursor bar";
    Panels[0].cursor = 1;
    // Only the information lines are drawn again, yet the bar has to appear on the new entry:
    // DrawInfoLines also brings the cursor bar up to date.
    DrawInfoLines();
    EXPECT_EQ(headless::Attr(2, 3), c.bar);
  }
}

TEST_F(PanelDrawTest, InformationLineOfFileDirectoryAndParent) {
  FillPanel(0, "C:\\W\\",
            {{"..", kDir, 0, kMarch5},
             {"SUB", kDir, 0, dos::PackTime(2026, 12, 23, 14, 30, 0)},
             {"A.TXT", kFile, 1234, kMarch5},
             {"BIG.ISO", kFile, 150'000'000, kMarch5}});
  FillPanel(1, "C:\\", {});
  struct {
    int cursor;
    // 38 columns: 12 for the name, 11 for the size or the directory mark and 15 for date and time.
    std::string line;
  } cases[] = {
      // the parent shows the panel's file bytes: 150,001,234 in the K form
      {0, "..          " + std::string("  146,485 K") + "  5-03-98  9:07"},
      {1, "SUB         " + std::string(" \x10SUB-DIR\x11 ") + " 23-12-26 14:30"},
      {2, "a        txt" + std::string("      1,234") + "  5-03-98  9:07"},
      {3, "big      iso" + std::string("  146,484 K") + "  5-03-98  9:07"},
  };
  for (auto& c : cases) {
    Panels[0].cursor = c.cursor;
    DrawInfoLines();
    EXPECT_EQ(Row(21, 2, 38), c.line) << c.cursor;
    EXPECT_EQ(headless::Attr(2, 21), 0x1B);
  }
  EXPECT_EQ(Row(21, 42, 38), std::string(38, ' ')) << "an empty panel";
}

TEST_F(PanelDrawTest, SelectionAndFreeLines) {
  struct {
    std::vector<int64_t> marked;
    const char* line;  // the 38 columns from a + 1
  } cases[] = {
      {{}, "          No files selected           "},
      {{1234}, "    1,234 Bytes selected in 1 file    "},
      {{1000, 234}, "   1,234 Bytes selected in 2 files    "},
      {{150'000'000}, "  146,484 KBytes selected in 1 file   "},
  };
  for (auto& c : cases) {
    // The parent entry and FREE.TXT are not marked, so neither may appear in the sum or in the
    // number of files.
    std::vector<TestEntry> listed{{"..", kDir}};
    for (size_t i = 0; i < c.marked.size(); ++i)
      listed.push_back({"M" + std::to_string(i), kFile, c.marked[i], 0, 1});
    listed.push_back({"FREE.TXT", kFile, 5});
    FillPanel(0, "C:\\W\\", listed);
    FillPanel(1, "C:\\", {});
    DrawInfoLines();
    // The text is centred in 38 columns, and an odd blank goes to the right: 31 characters get 3
    // blanks before and 4 after.
    EXPECT_EQ(Row(22, 2, 38), c.line);
    EXPECT_EQ(headless::Attr(2, 22), 0x1E);
  }
  EXPECT_EQ(Row(23, 2, 38), "        Free : 1,234,567 Bytes        ");
  EXPECT_EQ(headless::Attr(2, 23), 0x17);
  // A negative value is printed as it is, without a special text.
  Panels[1].freeBytes = -1;
  DrawInfoLines();
  EXPECT_EQ(Row(23, 42, 38), "           Free : -1 Bytes            ");
}

TEST_F(PanelDrawTest, AThousandMarkedFilesRunOverTheRightBorder) {
  std::vector<TestEntry> listed;
  // 13,023 and 999 times 12,345 add up to 12,345,678, which makes the line exactly 40 characters
  // long.
  for (int i = 0; i < 1000; ++i)
    listed.push_back({"F" + std::to_string(i), kFile, i ? 12345 : 13023, 0, 1});
  FillPanel(0, "C:\\W\\", listed);
  FillPanel(1, "C:\\", {});
  // The right frame has to be there first: the text runs from column 2 to 41, over the left
  // panel's border and the first column of the right panel, whose colour must then be that of the
  // text.
  DrawFrame(1);
  DrawInfoLines();
  EXPECT_EQ(Row(22, 2, 40), "12,345,678 Bytes selected in 1,000 files");
  EXPECT_EQ(headless::Attr(41, 22), 0x1E);
}

TEST_F(PanelDrawTest, EntryAtMapsCellsToNames) {
  FillNumbered(0, 100);
  // The first cell now shows entry 10. With 18 rows per column the next columns start at 28 and
  // 46, so the last cell, column 39 in row 19, is 10 + 36 + 17 = 63.
  Panels[0].top = 10;
  FillNumbered(1, 3);
  struct {
    int column, row;
    int panel;  // -1: nothing
    int index;
  } cases[] = {
      {2, 2, 0, 10},   {13, 19, 0, 27}, {15, 2, 0, 28}, {28, 2, 0, 46},
      {39, 19, 0, 63}, {1, 5, -1, 0},   {14, 5, -1, 0}, {27, 5, -1, 0},
      {40, 5, -1, 0},  {5, 1, -1, 0},   {5, 20, -1, 0}, {42, 4, 1, 2},
      {42, 5, -1, 0},  {55, 2, -1, 0},  {80, 5, -1, 0}, {41, 3, -1, 0},
  };
  // Borders, column lines and the title row give no entry, and neither do empty cells: the right
  // panel has three files, so row 5 is already past its end.
  for (auto& c : cases) {
    int panel = -1;
    std::string name;
    bool hit = EntryAt(c.column, c.row, panel, name);
    EXPECT_EQ(hit, c.panel >= 0) << c.column << "," << c.row;
    // Without a hit there is no name to compare. A wrong answer has already been reported by the
    // check above.
    if (!hit || c.panel < 0) continue;
    EXPECT_EQ(panel, c.panel);
    char expected[16];
    std::snprintf(expected, sizeof expected, "F%04d.TXT", c.index);
    EXPECT_EQ(name, expected) << c.column << "," << c.row;
  }
}

}  // namespace
