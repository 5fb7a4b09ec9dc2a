// The user menu (F2): finding and reading KRIL.MNU, the box, keys and mouse, and the
// TEMP.BAT each choice writes.
#include <sys/stat.h>

#include <random>

#include "platform/pc/bios.h"
#include "tests/usermenu/usermenu_fixture.h"

namespace usermenutest {
namespace {

// Drives the user menu box on the headless PC with scripted keys and clicks, then checks the
// screen, the result of RunPass, the requested program and the text of TEMP.BAT. The order within
// a pass matters: the menu file is put in place, Prepare starts a fresh PC, the input is queued,
// and only then does RunPass consume it. In these tests RunPass gives 0 when a choice or F4 leaves
// something to run, and -1 with the request "///" when nothing is to run. Several tests share
// kMenu, so a change to its titles moves the rows and columns they expect.
constexpr uint8_t kF2 = 0x3C, kF4 = 0x3E, kUp = 0x48, kDown = 0x50, kHome = 0x47, kEnd = 0x4F,
                  kPgUp = 0x49, kPgDn = 0x51;

// Three short titles: W = 18, the box at column 29, row 10, 24 x 7; entries on rows 12-14
// from column 33, 16 columns wide.
const std::string kMenu =
    "\r\n"
    " echo before the first title: never used\r\n"
    "Alpha\r\n"
    " echo a1\r\n"
    "\r\n"
    "  echo a2\r\n"
    "Build\r\n"
    " echo b1\r\n"
    "build again\r\n"
    " echo b2\r\n";

class MenuTest : public UserMenuTest {
 protected:
  // Writes the home folder's menu, which counts only while the left panel's directory has no
  // KRIL.MNU of its own.
  void WriteMenu(const std::string& text) { WriteFile(Home("kril.mnu"), text); }
};

// No key follows F2, so the box is still open when RunPass returns and its cells can be read. With
// three entries the top is (21 - 3) / 2 = 9, which puts the margin on row 10, the frame on row 11
// and the entries on rows 12 to 14. The width is W + 6 = 24.
TEST_F(MenuTest, BoxGeometryAndColours) {
  WriteMenu(kMenu);
  Prepare();
  Extended(kF2);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(11, 29, 24), "  \xC9\xCD\xCD\xCD User Menu \xCD\xCD\xCD\xCD\xBB  ");
  // Attr and Char take the column first, while RowText takes the row first.
  EXPECT_EQ(hl::Attr(29, 10), 0x3F);
  EXPECT_EQ(hl::RowText(12, 33, 16), "Alpha           ");
  EXPECT_EQ(hl::RowText(13, 33, 16), "Build           ");
  EXPECT_EQ(hl::RowText(14, 33, 16), "build again     ");
  EXPECT_EQ(hl::RowText(15, 31, 20), "\xC8" + std::string(18, '\xCD') + "\xBC");
  // The bar of the selected entry fills the whole 16-column field, columns 33 to 48, not just the
  // letters of "Alpha".
  for (int column = 33; column <= 48; ++column) {
    EXPECT_EQ(hl::Attr(column, 12), 0x0F) << column;
    EXPECT_EQ(hl::Attr(column, 13), 0x30) << column;
  }
  EXPECT_EQ(hl::Char(53, 11), 0xDB);  // the shadow
  EXPECT_TRUE(hl::CursorHidden());
}

TEST_F(MenuTest, KeysChooseTheEntryAndItsBlockIsCopied) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> keys;
    std::string batch;
  };
  // A block runs from the line after its title to the next title. Empty lines and the leading
  // blanks of the commands are kept as they stand.
  const std::string a = "@ECHO OFF\r\n echo a1\r\n\r\n  echo a2\r\n";
  const std::string b = "@ECHO OFF\r\n echo b1\r\n";
  const std::string b2 = "@ECHO OFF\r\n echo b2\r\n";
  // Keys are pairs of ASCII code and scan code, with ASCII 0 for the cursor keys. The selection
  // does not wrap: three Downs from Alpha still end on "build again", and End then Up lands on
  // Build, the second of three.
  const Case cases[] = {
      {"Enter on the first", {{0x0D, 0x1C}}, a},
      {"hot key in lower case takes the first of two", {{'b', 0x30}}, b},
      {"hot key in upper case", {{'B', 0x30}}, b},
      {"Down reaches the second B", {{0, kDown}, {0, kDown}, {0x0D, 0x1C}}, b2},
      {"Down past the last stays", {{0, kDown}, {0, kDown}, {0, kDown}, {0x0D, 0x1C}}, b2},
      {"Up on the first stays", {{0, kUp}, {0x0D, 0x1C}}, a},
      {"End then Up", {{0, kEnd}, {0, kUp}, {0x0D, 0x1C}}, b},
      {"PgDn then Home", {{0, kPgDn}, {0, kHome}, {0x0D, 0x1C}}, a},
      {"PgUp after Down", {{0, kDown}, {0, kPgUp}, {0x0D, 0x1C}}, a},
      {"space, unknown letter and Tab are ignored",
       {{' ', 0x39}, {'z', 0x2C}, {9, 0x0F}, {0x0D, 0x1C}},
       a},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    WriteMenu(kMenu);
    Prepare();
    // Without this a batch left by the previous case could pass for this one's, as several cases
    // in a row expect the same text.
    fs::remove(Home("temp.bat"));
    Extended(kF2);
    for (auto [ascii, scan] : test.keys) hl::Key(ascii, scan);
    EXPECT_EQ(RunPass(false), 0);
    EXPECT_EQ(Request(), "C:\\KRIL\\TEMP.BAT");
    EXPECT_EQ(TempBat(), test.batch);
  }
}

TEST_F(MenuTest, MenuFilesOfEveryShape) {
  struct Case {
    const char* what;
    std::string menu;
    std::string keys;  // typed after F2
    std::string batch;
  };
  // The batch gets CR LF whatever the menu uses: " cmd 3" has no line end in the file but is
  // written with one. A title followed directly by another title gives a batch of "@ECHO OFF"
  // alone.
  const Case cases[] = {
      {"lone LF line ends, last line without one", "Xa\n cmd 1\n\n cmd 2\nYb\n cmd 3", "y",
       "@ECHO OFF\r\n cmd 3\r\n"},
      {"lone LF line ends, empty lines in the block", "Xa\n cmd 1\n\n cmd 2\nYb\n", "x",
       "@ECHO OFF\r\n cmd 1\r\n\r\n cmd 2\r\n"},
      {"identical titles run the first one's block", "Same\r\n one\r\nSame\r\n two\r\n", "S",
       "@ECHO OFF\r\n one\r\n"},
      {"an entry without commands", "Empty\r\nFull\r\n full\r\n", "e", "@ECHO OFF\r\n"},
      {"a digit as hot key", "1 first\r\n one\r\n2 second\r\n two\r\n", "2",
       "@ECHO OFF\r\n two\r\n"},
      {"punctuation as hot key", "-dash\r\n dash\r\n", "-", "@ECHO OFF\r\n dash\r\n"},
      {"case counts when the title is looked up", "Abc\r\n upper\r\nabc\r\n lower\r\n", "a",
       "@ECHO OFF\r\n upper\r\n"},
      {"a Ctrl-Z ends the text", "Zed\r\n before\r\n\x1A after\r\n", "z",
       "@ECHO OFF\r\n before\r\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    WriteMenu(test.menu);
    Prepare();
    Extended(kF2);
    hl::Text(test.keys);
    EXPECT_EQ(RunPass(false), 0);
    // TEMP.BAT is not removed between rounds, so neighbouring cases must expect different texts
    // for a stale file to show up.
    EXPECT_EQ(TempBat(), test.batch);
  }
}

TEST_F(MenuTest, NoMenuMeansF2DoesNothing) {
  struct Case {
    const char* what;
    bool write;
    std::string menu;
  };
  const Case cases[] = {
      {"no file", false, ""},
      {"an empty file", true, ""},
      {"only command lines and empty lines", true, " echo one\r\n\r\n echo two\r\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The file of the previous round must go, or the "no file" case would depend on its place in
    // the table.
    fs::remove(Home("kril.mnu"));
    if (test.write) WriteMenu(test.menu);
    Prepare();
    Extended(kF2);
    hl::Text("a");  // reaches the command line when no menu opened
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Request(), "///");
    EXPECT_FALSE(ScreenHas("User Menu"));
    EXPECT_EQ(hl::RowText(25, 1, 3), ">a ");
  }
}

TEST_F(MenuTest, TwentyFiveTitlesShowTheFirstTwenty) {
  std::string menu;
  for (int i = 1; i <= 25; ++i) {
    // Two digits keep every title at eight characters, the width read from the screen below.
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    menu += "Entry " + n + "\r\n echo " + n + "\r\n";
  }
  WriteMenu(menu);
  Prepare();
  Extended(kF2);
  EXPECT_EQ(RunPass(false), -1);
  // N = 20: top (21 - 20) div 2 = 0, entries on rows 3 .. 22.
  EXPECT_EQ(hl::RowText(3, 33, 8), "Entry 01");
  EXPECT_EQ(hl::RowText(22, 33, 8), "Entry 20");
  EXPECT_FALSE(ScreenHas("Entry 21"));

  Prepare();
  Extended(kF2);
  // End goes to the last entry shown, number 20, and not to the last title in the file.
  Extended(kEnd);
  Enter();
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\n echo 20\r\n");
}

TEST_F(MenuTest, LongTitlesAreCutSoBoxAndShadowFit) {
  std::string longTitle = "L" + std::string(99, 'x');
  WriteMenu("Short\r\n short\r\n" + longTitle + "\r\n long\r\n");
  Prepare();
  Extended(kF2);
  EXPECT_EQ(RunPass(false), -1);
  // W = 69 + 2: the box from column 2 to 78, its shadow in columns 79 and 80.
  int top = (21 - 2) / 2;
  EXPECT_EQ(hl::Char(2, top + 1), ' ');
  EXPECT_EQ(hl::Attr(2, top + 1), 0x3F);
  EXPECT_EQ(hl::Char(4, top + 2), 0xC9);
  EXPECT_EQ(hl::Char(76, top + 2), 0xBB);
  // The field is W - 1 = 70 columns from column 6: 69 characters of the title and a closing blank.
  EXPECT_EQ(hl::RowText(top + 4, 6, 70), longTitle.substr(0, 69) + " ");
  for (int row = top + 2; row <= top + 6; ++row) {
    EXPECT_EQ(hl::Char(79, row), 0xDB) << row;
    EXPECT_EQ(hl::Char(80, row), 0xDB) << row;
    EXPECT_NE(hl::Char(1, row), 0xDB) << row;  // nothing wrapped onto the next row
  }

  // The entry is still found in the file by its whole title.
  Prepare();
  Extended(kF2);
  hl::Text("L");
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\n long\r\n");
}

// Both menus exist at first and the panel's wins. F4 edits whichever file the box was read from,
// so once the panel's file is removed the same keys name the home one.
TEST_F(MenuTest, PanelMenuHidesTheHomeMenuAndF4EditsIt) {
  WriteMenu("Home\r\n home\r\n");
  WriteFile(Work() / "kril.mnu", "Panel\r\n panel\r\n");
  Prepare();
  Extended(kF2);
  Enter();
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\n panel\r\n");

  Prepare();
  Extended(kF2);
  Extended(kF4);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "C:\\KRIL\\KRILEDIT.EXE C:\\WORK\\KRIL.MNU");

  fs::remove(Work() / "kril.mnu");
  Prepare();
  Extended(kF2);
  Extended(kF4);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "C:\\KRIL\\KRILEDIT.EXE C:\\KRIL\\KRIL.MNU");
}

// The panel screen without the clock field of row 1 and the free-space line, which
// follows the host's disk.
std::vector<std::string> PanelScreen() {
  std::vector<std::string> rows = hl::Screen();
  // Keeps columns 1 to 72.
  rows[0].resize(72);
  // On the 25-row screen this is row 23, counted from the bottom.
  rows.erase(rows.end() - 3);
  return rows;
}

TEST_F(MenuTest, EscBringsThePanelScreenBack) {
  WriteMenu(kMenu);
  Prepare();
  // A pass without input gives the reference picture; the second pass starts from a fresh PC, so
  // both begin in the same state.
  EXPECT_EQ(RunPass(false), -1);
  std::vector<std::string> panels = PanelScreen();

  Prepare();
  Extended(kF2);
  Esc();
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Request(), "///");
  EXPECT_EQ(PanelScreen(), panels);
}

TEST_F(MenuTest, MouseZones) {
  struct Case {
    const char* what;
    int column, row;
    bool chosen;
    std::string batch;
  };
  // The entry fields span columns 33 to 48, so the first two cases hit the outermost cells. The
  // box itself covers columns 29 to 52 and rows 10 to 16; a click beyond that closes it and runs
  // nothing.
  const Case cases[] = {
      {"on the second entry's field", 48, 13, true, "@ECHO OFF\r\n echo b1\r\n"},
      {"on the third entry's first column", 33, 14, true, "@ECHO OFF\r\n echo b2\r\n"},
      {"on the shadow", 53, 12, false, ""},
      {"below the box", 40, 17, false, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    WriteMenu(kMenu);
    Prepare();
    fs::remove(Home("temp.bat"));
    Extended(kF2);
    hl::Wait(50);
    hl::Mouse(test.column, test.row, 1);
    hl::Wait(50);
    hl::Mouse(test.column, test.row, 0);
    hl::Wait(50);
    int code = RunPass(false);
    if (test.chosen) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(TempBat(), test.batch);
    } else {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(Request(), "///");
      EXPECT_FALSE(ScreenHas("User Menu"));
    }
  }

  // A click inside the box but off the entries changes nothing: the box stays open.
  WriteMenu(kMenu);
  Prepare();
  Extended(kF2);
  hl::Wait(50);
  // Column 30 lies in the blank margin, between the box edge at 29 and the frame at 31.
  hl::Mouse(30, 12, 1);
  hl::Wait(50);
  hl::Mouse(30, 12, 0);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_TRUE(ScreenHas("User Menu"));
}

TEST_F(MenuTest, FileFailuresShowTheErrorBoxAndRunNothing) {
  // A FIFO cannot be opened for reading; a directory cannot be created as a file.
  struct Case {
    const char* what;
    bool fifoMenu;
    std::string message, name;
  };
  const Case cases[] = {
      {"menu unreadable", true, "Can't read the", "C:\\WORK\\KRIL.MNU"},
      {"TEMP.BAT cannot be created", false, "Can't write the", "C:\\KRIL\\TEMP.BAT"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // A good home menu serves both cases: an unreadable panel menu must give the error instead of
    // falling back to it, and the other case needs an entry to choose.
    WriteMenu(kMenu);
    fs::remove_all(Home("temp.bat"));
    fs::remove(Work() / "kril.mnu");
    // Prepare also creates this directory, but it runs later and mkfifo needs it now.
    fs::create_directories(Work());
    if (test.fifoMenu)
      ASSERT_EQ(mkfifo((Work() / "kril.mnu").c_str(), 0644), 0);
    else
      fs::create_directories(Home("temp.bat"));
    Prepare();
    Extended(kF2);
    // The unreadable menu fails on F2 alone; TEMP.BAT is written only once an entry is chosen.
    if (!test.fifoMenu) Enter();
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Request(), "///");
    EXPECT_TRUE(ScreenHas(test.message));
    EXPECT_TRUE(ScreenHas(test.name));
    fs::remove_all(Home("temp.bat"));
    fs::remove(Work() / "kril.mnu");
  }
}

TEST_F(MenuTest, RandomMenuFilesKeepLinesWithinTheirLimit) {
  // Bytes biased towards line ends, blanks and very long lines: whatever the file holds,
  // the menu opens or not, and TEMP.BAT holds CR LF lines of at most 255 characters.
  std::mt19937 random(9);
  const char alphabet[] = {'\r', '\n', ' ', ' ', 'a', 'B', '\x1A', '\xFF', '\0', 'x'};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string menu;
    int size = static_cast<int>(random() % 3000);
    // The size counts pieces, not bytes: about one in fifty is a run of 300 letters, longer than
    // the 255 a batch line may have.
    for (int i = 0; i < size; ++i)
      menu += random() % 50 == 0 ? std::string(300, 'L') : std::string(1, alphabet[random() % 10]);
    WriteMenu(menu);
    fs::remove(Home("temp.bat"));
    Prepare();
    Extended(kF2);
    Enter();
    int code = RunPass(false);
    // No batch was requested in this round, so there is nothing to measure.
    if (code != 0) continue;
    std::string batch = TempBat();
    ASSERT_TRUE(batch.starts_with("@ECHO OFF\r\n"));
    size_t start = 0;
    // The length leaves out the CR LF itself: for "@ECHO OFF" start is 0 and end is 9, and the
    // next line starts at 11.
    for (size_t end; (end = batch.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 255u);
    // Start reaches the size only if the last line is closed by CR LF too.
    EXPECT_EQ(start, batch.size());
  }
}

}  // namespace
}  // namespace usermenutest
