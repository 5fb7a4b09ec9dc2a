// The options dialog (Alt-O) and "Save current setup?" (Shift-F9): the exact bytes of
// KRIL.CFG they write, what the running program takes over, keys and mouse shortcuts, an
// unreadable or unwritable KRIL.CFG, and a program text longer than its field.
#include <string>
#include <vector>

#include "state/config.h"
#include "tests/panels/panel_commands_fixture.h"

using namespace krilmain;

namespace panelcmds {
namespace {

using shelltest::GetString;
using shelltest::PutString;

// Byte offsets of the texts in the 2003-byte record, which KRIL.CFG and KRIL.TMP share. These
// fields lie 81 bytes apart, and the record's order is not the dialog's: Shift-F3 is stored
// between Alt-F3 and Alt-F4, but one Down leads from Alt-F3 straight to Alt-F4.
constexpr size_t kAltF3 = 162, kShiftF3 = 243, kAltF4 = 324, kLeftCursor = 405, kRightCursor = 486,
                 kLeftDir = 0, kRightDir = 81;

// The dialog reads a waiting key between its groups (and drops it unless it ends the
// dialog or changes the group): the keys of a group come after a pause.
void Settle() {
  hl::Wait(30);
}

// The first differing offset of two records, for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k])
      return "offset " + std::to_string(k) + ": " + std::to_string(a[k]) + " vs " +
             std::to_string(b[k]);
  return "equal";
}

class OptionsTest : public PanelCommandsTest {
 protected:
  void Open() {
    Press(kAltO);
    Settle();
  }
  void NextGroup(Key key = kTab) {
    Press(key);
    Settle();
  }
  // Pauses after the keys that change the group. Tab is recognised by its character; Shift-Tab has
  // character 0, as Del does, so its scan code must be compared too.
  void PressSettled(const std::vector<Key>& keys) {
    for (Key key : keys) {
      Press(key);
      if (key.ascii == kTab.ascii || (key.ascii == 0 && key.scan == kShiftTab.scan)) Settle();
    }
  }
  // KRIL.CFG with undefined bytes after every string, and a running state (KRIL.TMP) with
  // the panels on C:\WORK\ and D:\, sorted by extension.
  void Prepare() {
    WriteFile(C() / "work" / "a.txt", "a");
    WriteFile(C() / "work" / ".hidden", "h");
    cfg_ = std::vector<uint8_t>(2003);
    // The non-zero filler lets the byte comparison notice a writer that clears or changes what
    // stands behind a text.
    for (size_t k = 0; k < cfg_.size(); ++k) cfg_[k] = static_cast<uint8_t>('a' + k % 26);
    PutString(cfg_, kLeftDir, "C:\\WORK\\");
    PutString(cfg_, kRightDir, "D:\\");
    PutString(cfg_, kAltF3, "OLDVIEW");
    PutString(cfg_, kShiftF3, "SHOW");
    PutString(cfg_, kAltF4, "");
    PutString(cfg_, kLeftCursor, "A.TXT");
    PutString(cfg_, kRightCursor, "");
    PutString(cfg_, 567, "*.*");
    PutString(cfg_, 648, "*.*");
    // Sixteen lines of 79 bytes from offset 729 end at 1992, right before the next fields. A zero
    // first byte makes a line empty.
    for (size_t k = 0; k < 16; ++k) cfg_[729 + 79 * k] = 0;  // empty history lines
    cfg_[1997] = 0;
    // This also sets the file's sort order, byte 1999, to 0 (name), while the running state below
    // gets 1 (extension). The difference shows which of the two a value was taken from.
    for (size_t k = 1998; k < 2003; ++k) cfg_[k] = 0;
    cfg_[1993] = cfg_[1995] = 1;
    cfg_[1994] = cfg_[1996] = 0;
    WriteConfig(cfg_);
    State("C:\\WORK\\", "D:\\", 1, "A.TXT");
  }
  void WriteConfig(const std::vector<uint8_t>& bytes) {
    WriteFile(HomeHost() / "kril.cfg", std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> Written() {
    std::string bytes = ReadFile(HomeHost() / "kril.cfg");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // What accepting always writes: both cursor names "..".
  std::vector<uint8_t> Accepted(uint8_t sortMode) {
    std::vector<uint8_t> expected = cfg_;
    PutString(expected, kLeftCursor, "..");
    PutString(expected, kRightCursor, "..");
    expected[1999] = sortMode;
    return expected;
  }
  // The bytes last meant for KRIL.CFG, and the base of the expected results. A test that changes
  // them must call WriteConfig again before the pass, or file and expectation part.
  std::vector<uint8_t> cfg_;
};

TEST_F(OptionsTest, EveryGroupEditedWritesTheseBytes) {
  Prepare();
  Open();
  // The cursor starts on "name" (0) even though extension is chosen, so three Downs reach size,
  // which is stored as 3.
  Press({kDown, kDown, kDown, kSpace});  // sort by size
  NextGroup();
  Press({kSpace, kRight, kSpace});  // hidden files, left-handed mouse
  NextGroup();
  // Seven backspaces erase OLDVIEW, and the eight further down erase C:\WORK\. The counts must
  // follow the texts set in Prepare.
  for (int k = 0; k < 7; ++k) Press(kBackspace);
  hl::Text("view");
  Press(kDown);
  hl::Text("ed");
  Press({kDown, kDown});
  for (int k = 0; k < 8; ++k) Press(kBackspace);
  hl::Text("c:\\tmp");
  Press(kEnter);
  EXPECT_EQ(RunPass(false), -1);

  std::vector<uint8_t> expected = Accepted(3);
  PutString(expected, kAltF3, "VIEW");
  PutString(expected, kAltF4, "ED");
  // The typed "c:\tmp" is stored in capitals and with a closing backslash.
  PutString(expected, kLeftDir, "C:\\TMP\\");
  expected[2001] = 1;
  expected[2002] = 1;
  EXPECT_EQ(FirstDifference(Written(), expected), "equal");

  // The running program takes the programs, the switches and the sort order; its panels
  // keep their directories, listed again with the hidden file and the cursor on "..".
  EXPECT_EQ(Cfg.AltF3Program.View(), "VIEW");
  EXPECT_EQ(Cfg.AltF4Program.View(), "ED");
  EXPECT_EQ(Cfg.ShowHidden, 1);
  EXPECT_EQ(Cfg.LeftHanded, 1);
  EXPECT_EQ(Cfg.SortMode, 3);
  EXPECT_EQ(Panels[0].path, "C:\\WORK\\");
  // The three entries are "..", A.TXT and the hidden file, which is listed because the switch was
  // just turned on.
  EXPECT_EQ(Panels[0].count, 3);
  EXPECT_EQ(CursorName(0), "..");
  EXPECT_EQ(CursorName(1), "");
  EXPECT_EQ(hl::Char(1, 1), 201);  // the dialog is gone
}

// Clicks are column and row, and are sent before the keys. The sort order and hidden switch of a
// case count when the file is written; cancelled cases leave them at 0 unread.
TEST_F(OptionsTest, AcceptingAndCancelling) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::pair<int, int>> clicks;
    bool written;
    uint8_t sortMode;
    uint8_t hidden;
    std::string leftDir = "C:\\WORK\\";
  };
  // A click on a choice or a box sets it and accepts the dialog at once: those cases press no
  // Enter and still expect a written file. In the cleared-directory case, Home and eight Dels
  // remove the eight characters of C:\WORK\, and the empty text is stored as a backslash.
  const Case cases[] = {
      {"enter at once", {kEnter}, {}, true, 1, 0},
      {"the size choice clicked", {}, {{15, 9}}, true, 3, 0},
      {"the hidden box clicked", {}, {{34, 6}}, true, 1, 1},
      {"ok clicked", {}, {{33, 19}}, true, 1, 0},
      {"space picks the row under the cursor", {kDown, kDown, kSpace, kEnter}, {}, true, 2, 0},
      {"shift-tab reaches the fields", {kShiftTab, kDown, kDown, kDown, kEnter}, {}, true, 1, 0},
      {"a cleared directory is a backslash",
       {kTab,
        kTab,
        kDown,
        kDown,
        kDown,
        kHome,
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        {0, 0x53},
        kEnter},
       {},
       true,
       1,
       0,
       "\\"},
      {"esc", {kEsc}, {}, false, 0, 0},
      {"esc in a field", {kTab, kTab, {'x', 0x2D}, kEsc}, {}, false, 0, 0},
      {"cancel clicked", {}, {{50, 19}}, false, 0, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Prepare();
    Open();
    for (auto [column, row] : test.clicks) Click(column, row);
    PressSettled(test.keys);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(hl::Char(1, 1), 201);
    if (!test.written) {
      EXPECT_EQ(FirstDifference(Written(), cfg_), "equal");
      // The running program text was empty from the start. OLDVIEW here would mean that reading
      // KRIL.CFG into the dialog had already changed the running state.
      EXPECT_EQ(Cfg.AltF3Program.View(), "");
      EXPECT_EQ(CursorName(0), "A.TXT");
      continue;
    }
    std::vector<uint8_t> expected = Accepted(test.sortMode);
    expected[2001] = test.hidden;
    PutString(expected, kLeftDir, test.leftDir);
    EXPECT_EQ(FirstDifference(Written(), expected), "equal");
    EXPECT_EQ(Cfg.SortMode, test.sortMode);
    // Nobody typed this text: accepting takes over the file's programs even where the user left
    // them alone.
    EXPECT_EQ(Cfg.AltF3Program.View(), "OLDVIEW");
    // The file gets ".." as cursor name in both cases, but the running panel goes to ".." when the
    // hidden switch changes. A new sort order alone, as in the size case, keeps the cursor on
    // A.TXT.
    EXPECT_EQ(CursorName(0), test.hidden ? ".." : "A.TXT");
  }
}

TEST_F(OptionsTest, TheDialogsLayout) {
  Prepare();
  Open();
  // The script runs out while the dialog is still open, so the screen can be examined afterwards.
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(4, 36, 9), " Options ");
  EXPECT_EQ(hl::RowText(5, 11, 60),
            "\xDA Sort by \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA Other " +
                std::string(31, '\xC4') + "\xBF");
  EXPECT_EQ(hl::RowText(6, 11, 60),
            "\xB3  ( ) name       \xB3 \xB3 [ ] Hidden files   [ ] Lft-Hnd Mouse \xB3");
  EXPECT_EQ(hl::Char(15, 7), 0x07);  // extension, the running sort order
  EXPECT_EQ(hl::Char(15, 6), ' ');
  EXPECT_EQ(hl::Attr(15, 7), 0x30);
  EXPECT_EQ(hl::RowText(12, 11, 14), "\xB3  Alt-F3   : ");
  // The field is 43 columns wide, 25 to 67: seven for the text and 36 blanks.
  EXPECT_EQ(hl::RowText(12, 25, 43), "OLDVIEW" + std::string(36, ' '));
  EXPECT_EQ(hl::Attr(25, 12), 0x30);
  EXPECT_EQ(hl::Char(70, 12), 0xB3);
  EXPECT_EQ(hl::RowText(16, 25, 4), "D:\\ ");
  EXPECT_EQ(hl::RowText(19, 31, 6), "[ Ok ]");
  EXPECT_EQ(hl::Attr(31, 19), 0x3E);
  EXPECT_EQ(hl::RowText(19, 46, 10), "[ Cancel ]");
  EXPECT_EQ(hl::Attr(46, 19), 0x30);
  int column = 0, row = 0;
  hl::Cursor(column, row);
  EXPECT_EQ(column, 15);  // on "name", whatever the choice
  EXPECT_EQ(row, 6);
}

TEST_F(OptionsTest, AProgramTextLongerThanItsFieldStaysInsideIt) {
  Prepare();
  // 11 + 40 + 10 = 61 characters, 18 more than the field shows.
  std::string longText = "LONGVIEWER " + std::string(40, 'P') + " --ARG=123";
  PutString(cfg_, kAltF3, longText);
  WriteConfig(cfg_);
  Open();
  PressSettled({kTab, kTab});
  EXPECT_EQ(RunPass(false), -1);
  // Edited: the end of the text, the cursor after it, the frame untouched.
  EXPECT_EQ(hl::RowText(12, 25, 43), longText.substr(longText.size() - 42) + " ");
  EXPECT_EQ(hl::Attr(25, 12), 0x0B);
  EXPECT_EQ(hl::Char(68, 12), ' ');
  EXPECT_EQ(hl::Attr(68, 12), 0x30);
  EXPECT_EQ(hl::Char(70, 12), 0xB3);
  int column = 0, row = 0;
  hl::Cursor(column, row);
  EXPECT_EQ(column, 67);

  // Home slides back to the start; accepted, the whole text is kept.
  StartPc();
  Prepare();
  PutString(cfg_, kAltF3, longText);
  WriteConfig(cfg_);
  Open();
  PressSettled({kTab, kTab, kHome, kDown});
  EXPECT_EQ(RunPass(false), -1);
  // With the cursor moved on to the next field, no column is kept for it and all 43 show text.
  EXPECT_EQ(hl::RowText(12, 25, 43), longText.substr(0, 43));
  EXPECT_EQ(hl::Char(68, 12), ' ');
  Press(kEnter);

  StartPc();
  Prepare();
  PutString(cfg_, kAltF3, longText);
  WriteConfig(cfg_);
  Open();
  Press(kEnter);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(GetString(Written(), kAltF3), longText);
  EXPECT_EQ(Cfg.AltF3Program.View(), longText);
}

TEST_F(OptionsTest, AnUnreadableSetupStartsFromTheRunningOne) {
  // An empty file, a short one and one a single byte below the full 2003: even the last must be
  // refused as a whole, not used in part.
  for (size_t size : {size_t{0}, size_t{100}, size_t{2002}}) {
    SCOPED_TRACE(size);
    StartPc();
    Prepare();
    WriteConfig(std::vector<uint8_t>(cfg_.begin(), cfg_.begin() + size));
    Press({kAltO});
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(hl::RowText(12, 25, 8), std::string(8, ' '));  // the running record's empty text
    EXPECT_EQ(hl::RowText(15, 25, 9), "C:\\WORK\\ ");

    StartPc();
    Prepare();
    WriteConfig(std::vector<uint8_t>(cfg_.begin(), cfg_.begin() + size));
    Open();
    Press(kEnter);
    EXPECT_EQ(RunPass(false), -1);
    std::vector<uint8_t> written = Written();
    std::string state = ReadFile(HomeHost() / "kril.tmp");
    // The expectation is built from KRIL.TMP instead of cfg_, since nothing of the cut file may
    // reach the new one.
    std::vector<uint8_t> expected(state.begin(), state.end());
    PutString(expected, kLeftCursor, "..");
    PutString(expected, kRightCursor, "..");
    ASSERT_EQ(written.size(), 2003u);
    EXPECT_EQ(FirstDifference(written, expected), "equal");
  }
}

TEST_F(OptionsTest, AnUnwritableSetupShowsTheErrorAndTheProgramStillTakesTheValues) {
  for (bool acknowledge : {false, true}) {
    SCOPED_TRACE(acknowledge);
    StartPc();
    Prepare();
    // With the old file gone, the check at the end can tell that the failed write left no KRIL.CFG
    // behind. It also makes the fields start from the running state, where Alt-F3 is empty, so
    // typing "v" gives just "V".
    fs::remove(HomeHost() / "kril.cfg");
    fs::create_directories(HomeHost() / "kril.cf$");  // the temporary cannot be made
    Open();
    PressSettled({kTab, kTab});
    hl::Text("v");
    Press(kEnter);
    Settle();
    if (acknowledge) Press(kEnter);
    EXPECT_EQ(RunPass(false), -1);
    // Without the second Enter the script ends with the message still on the screen, where its
    // text can be read. With it the message closes and the values have been taken over.
    if (!acknowledge) {
      EXPECT_NE(hl::RowText(12).find("Can't write the"), std::string::npos);
      EXPECT_NE(hl::RowText(13).find("KRIL.CFG"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Cfg.AltF3Program.View(), "V");
    EXPECT_EQ(hl::Char(1, 1), 201);
    EXPECT_FALSE(fs::exists(HomeHost() / "kril.cfg"));
  }
}

class SetupTest : public OptionsTest {
 protected:
  // Puts two commands into the running state, not into KRIL.CFG, so that a save has a history to
  // leave out.
  void WithHistory() {
    Prepare();
    std::string state = ReadFile(HomeHost() / "kril.tmp");
    std::vector<uint8_t> record(state.begin(), state.end());
    PutString(record, 729, "dir");
    PutString(record, 729 + 79, "ver");
    record[1997] = 2;
    WriteState(record);
  }
};

TEST_F(SetupTest, ThePrompt) {
  WithHistory();
  Press(kShiftF9);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(10, 37, 7), " Setup ");
  EXPECT_EQ(hl::RowText(11, 31, 19), "Save current setup?");
  EXPECT_EQ(hl::RowText(12, 30, 22), "[  Save  ]  [ Cancel ]");
  // The differing colours show that Save is the button chosen at the start, so a plain Enter
  // saves.
  EXPECT_EQ(hl::Attr(30, 12), 0x30);
  EXPECT_EQ(hl::Attr(42, 12), 0x70);
}

TEST_F(SetupTest, SavingWritesTheRunningStateWithoutHistory) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::pair<int, int>> clicks;
    bool saved;
  };
  // Right and Left move between the buttons but Tab does not: after "y" and Tab, Enter still
  // saves. The clicks fall inside Save, columns 30 to 39, and Cancel, columns 42 to 51.
  const Case cases[] = {
      {"enter", {kEnter}, {}, true},
      {"right, then enter cancels", {kRight, kEnter}, {}, false},
      {"two switches come back to save", {kRight, kLeft, kEnter}, {}, true},
      {"esc", {kEsc}, {}, false},
      {"other keys do nothing", {{'y', 0x15}, kTab, kEnter}, {}, true},
      {"save clicked", {}, {{33, 12}}, true},
      {"cancel clicked", {}, {{45, 12}}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    WithHistory();
    // Removed first, so that finding the file after the pass proves the save and its absence
    // proves the cancel.
    fs::remove(HomeHost() / "kril.cfg");
    Press(kShiftF9);
    for (auto [column, row] : test.clicks) Click(column, row);
    Press(test.keys);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(hl::RowText(11).find("Save current setup?"), std::string::npos);
    // The running history keeps its two entries whether or not the setup was saved.
    EXPECT_EQ(Cfg.HistoryCount, 2);
    if (!test.saved) {
      EXPECT_FALSE(fs::exists(HomeHost() / "kril.cfg"));
      continue;
    }
    std::vector<uint8_t> written = Written();
    ASSERT_EQ(written.size(), 2003u);
    // The history is left out by its count alone: the count byte is 0, but the text "dir" still
    // stands in the first line, as checked below.
    EXPECT_EQ(written[1997], 0);
    EXPECT_EQ(GetString(written, kLeftDir), "C:\\WORK\\");
    EXPECT_EQ(GetString(written, kRightDir), "D:\\");
    EXPECT_EQ(GetString(written, 729), "dir");
    EXPECT_EQ(written[1999], 1);
  }
}

}  // namespace
}  // namespace panelcmds
