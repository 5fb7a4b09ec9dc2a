// The drive chooser (keys, clicks, the forced chooser of a drive that went away) and the
// command history (the list dialog and the asymmetric recall of Ctrl-E and Ctrl-X).
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "tests/panels/panel_commands_fixture.h"

namespace panelcmds {
namespace {

// Each test queues its keys and clicks first and then calls RunPass, which works through them; the
// panels and the screen are checked afterwards.
class ChooserTest : public PanelCommandsTest {
 protected:
  fs::path Removable() const { return C().parent_path() / "a"; }
  // Drives A: (removable), C: and D:; the left panel on C:\WORK\, the right one on D:\.
  void Drives() {
    fs::create_directories(Removable());
    fs::create_directories(C() / "work");
    // Each entry gives a letter, the host directory behind it and whether the drive is removable.
    // The order here is also the order of the rows in the box.
    dos::SetDriveTable({{'A', Removable().string(), true},
                        {'C', C().string(), false},
                        {'D', D().string(), false}});
    State("C:\\WORK\\", "D:\\");
  }
};

TEST_F(ChooserTest, TheBoxListsTheDrivesOfTheTableWithThePanelsDriveHighlighted) {
  Drives();
  Press(kAltF1);
  // A pass returns -1 when the input ends without a command having been requested; the history
  // tests below get 0 when one was.
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(5, 17, 8), " Drive: ");
  EXPECT_EQ(hl::Char(15, 5), 0xC9);
  EXPECT_EQ(hl::Char(26, 9), 0xBC);  // three drives: the box is 7 rows high
  const char* rows[] = {"  A:  ", "  C:  ", "  D:  "};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(hl::RowText(6 + i, 18, 6), rows[i]);
    // The left panel is on C:\WORK\, so row 7 with C: carries the bar and the drives above and
    // below it keep the plain colours.
    EXPECT_EQ(hl::Attr(18, 6 + i), i == 1 ? 0x20 : 0x74);
  }
  // The bar starts at column 18; the column before it in the same row stays in the colours of the
  // box.
  EXPECT_EQ(hl::Attr(17, 7), 0x70);
}

TEST_F(ChooserTest, KeysAndClicks) {
  struct Case {
    const char* what;
    // A scan code of 0 means that no key opens the chooser and the click has to do it.
    Key open;
    std::vector<Key> keys;
    std::vector<std::pair<int, int>> clicks;
    int panel;
    std::string path;
  };
  // The cursor starts on C:, the second of A:, C: and D:. Space twice goes to D: and round to A:,
  // so Enter gives A:\, while Down twice stays on D: after the first step.
  const Case cases[] = {
      {"a letter chooses at once", kAltF1, {{'d', 0x20}}, {}, 0, "D:\\"},
      {"upper case too", kAltF1, {{'D', 0x20}}, {}, 0, "D:\\"},
      {"enter takes the highlighted drive", kAltF1, {kEnter}, {}, 0, "C:\\"},
      {"esc keeps the directory", kAltF1, {kEsc}, {}, 0, "C:\\WORK\\"},
      {"space moves on", kAltF1, {kSpace, kEnter}, {}, 0, "D:\\"},
      {"space on the last wraps", kAltF1, {kSpace, kSpace, kEnter}, {}, 0, "A:\\"},
      {"down stops at the last", kAltF1, {kDown, kDown, kEnter}, {}, 0, "D:\\"},
      {"up stops at the first", kAltF1, {kUp, kUp, kEnter}, {}, 0, "A:\\"},
      {"other keys do nothing", kAltF1, {{'q', 0x10}, kLeft, kEsc}, {}, 0, "C:\\WORK\\"},
      {"right panel", kAltF2, {{'c', 0x2E}}, {}, 1, "C:\\"},
      {"click on a drive", kAltF1, {}, {{20, 8}}, 0, "D:\\"},
      {"click on the title row does nothing", kAltF1, {kEsc}, {{20, 4}}, 0, "C:\\WORK\\"},
      {"click left of the box closes it", kAltF1, {{'d', 0x20}}, {{12, 6}}, 0, "C:\\WORK\\"},
      {"click on the right panel's box", kAltF2, {}, {{63, 6}}, 1, "A:\\"},
      {"click on the top border opens it", {0, 0}, {{'a', 0x1E}}, {{50, 1}}, 1, "A:\\"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Every case gets a new PC and writes its state again, so that a drive chosen by one case is
    // not the starting point of the next.
    StartPc();
    Drives();
    if (test.open.scan != 0) Press(test.open);
    // Clicks go into the queue before the keys. In the click left of the box the "d" therefore
    // arrives when the box is already closed, and the panel stays in C:\WORK\.
    for (auto [column, row] : test.clicks) Click(column, row);
    Press(test.keys);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Panels[test.panel].path, test.path);
    if (test.path.size() == 3) {
      // State leaves the left panel active, so the cases for panel 1 show that choosing a drive
      // also activates its panel.
      EXPECT_EQ(ActivePanelIndex(), test.panel);
      // The box is gone: both frames are drawn again.
      EXPECT_EQ(hl::Char(1, 5), 0xBA);
      EXPECT_EQ(hl::Char(14, 9), 0xB3);
    }
  }
}

// The user's current drive was a removable one that has been unmounted since: the right
// panel falls back to it, and its scan finds a drive that gives no free space.
TEST_F(ChooserTest, ADriveThatWentAwayOpensTheChooserUntilOneAnswers) {
  for (bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "choosing" : "the box");
    StartPc();
    // This also creates the directory of A: again, which the first round has removed.
    Drives();
    State("C:\\WORK\\", "A:\\");
    dos::SetCurrentDrive(0);
    // The directory goes only after the saved state and the current drive both point to A:, so the
    // drive is lost between two passes.
    fs::remove_all(Removable());
    // The lost drive again brings the chooser back; C: answers.
    if (choose) Press({{'a', 0x1E}, {'c', 0x2E}});
    EXPECT_EQ(RunPass(false), -1);
    if (!choose) {
      // The box of the right panel stands 40 columns further right than that of the left one: its
      // title is at 57 instead of 17.
      EXPECT_EQ(hl::RowText(5, 57, 8), " Drive: ");
      EXPECT_EQ(hl::Attr(58, 6), 0x20);  // A: is still the panel's drive
      continue;
    }
    EXPECT_EQ(Panels[1].path, "C:\\");
    // C: contains at least the work directory, so a count above zero shows that the new drive was
    // really read.
    EXPECT_GT(Panels[1].count, 0);
    EXPECT_NE(hl::RowText(1, 41, 40).find(" C:\\ "), std::string::npos);
    EXPECT_EQ(hl::RowText(5).find("Drive:"), std::string::npos);
  }
}

TEST_F(ChooserTest, ChoosingADriveWhoseRootCannotBeEnteredChangesNothing) {
  Drives();
  // The drive table still lists A:, so the letter is accepted and only entering the root fails.
  // Unlike in the test before, the panel has a directory to stay in, and the chooser does not come
  // back.
  fs::remove_all(Removable());
  Press(kAltF1);
  Press({{'a', 0x1E}});
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Panels[0].path, "C:\\WORK\\");
  EXPECT_EQ(hl::RowText(5).find("Drive:"), std::string::npos);  // closed, no message
}

class HistoryTest : public PanelCommandsTest {
 protected:
  // Writes the commands into the saved state, oldest first. Entry k starts at byte 729 + 79 * k,
  // so the third one is at 887. Sixteen entries end at byte 1993, before the count at 1997; more
  // would run into it.
  void History(const std::vector<std::string>& commands) {
    fs::create_directories(C() / "work");
    std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "D:\\");
    for (size_t k = 0; k < commands.size(); ++k)
      shelltest::PutString(record, 729 + 79 * k, commands[k]);
    record[1997] = static_cast<uint8_t>(commands.size());
    WriteState(record);
  }
};

TEST_F(HistoryTest, RecallWalksBackAndForwardAsymmetrically) {
  struct Case {
    std::vector<Key> keys;
    std::string line;
  };
  // The rows fit a position that starts at the newest entry. Ctrl-E shows the entry there and then
  // steps back, stopping at the first; Ctrl-X steps forward and then shows, or empties the line at
  // the newest. After four Ctrl-E the position is on "one", so Ctrl-X gives "two".
  const Case cases[] = {
      {{kCtrlE}, "three"},
      {{kCtrlE, kCtrlE}, "two"},
      {{kCtrlE, kCtrlE, kCtrlE}, "one"},
      {{kCtrlE, kCtrlE, kCtrlE, kCtrlE}, "one"},
      {{kCtrlE, kCtrlE, kCtrlE, kCtrlE, kCtrlX}, "two"},
      {{kCtrlE, kCtrlE, kCtrlE, kCtrlE, kCtrlX, kCtrlX}, "three"},
      {{kCtrlE, kCtrlE, kCtrlE, kCtrlE, kCtrlX, kCtrlX, kCtrlX}, ""},
      {{kCtrlE, kCtrlX}, "three"},  // Ctrl-X after Ctrl-E shows the same entry again
      {{kCtrlX}, ""},               // at the newest entry
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.keys.size()) + " keys, " + test.line);
    StartPc();
    History({"one", "two", "three"});
    Press(test.keys);
    EXPECT_EQ(RunPass(false), -1);
    std::string row = ">" + test.line;
    EXPECT_EQ(hl::RowText(25), row + std::string(80 - row.size(), ' '));
    int column = 0, cursorRow = 0;
    hl::Cursor(column, cursorRow);
    // Columns count from 1, so the cursor stands right after the text: ">two" has 4 characters and
    // leaves it in column 5.
    EXPECT_EQ(column, static_cast<int>(row.size()) + 1);
  }
}

TEST_F(HistoryTest, TheListShowsEveryEntryWithTheNewestHighlighted) {
  std::string longCommand(60, 'x');
  // The digits at 50 to 59 show where the text is cut.
  longCommand.replace(50, 10, "0123456789");
  History({"dir", longCommand, "ver"});
  Press(kAltF8);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(4, 36, 9), " History ");
  EXPECT_EQ(hl::RowText(5, 14, 54), "dir" + std::string(51, ' '));
  EXPECT_EQ(hl::Attr(14, 5), 0x30);
  // An entry has 54 columns. The long one keeps 53 characters, up to the digit 2, and its last
  // column, 67, holds the mark for the cut in a colour of its own.
  EXPECT_EQ(hl::RowText(6, 14, 54), longCommand.substr(0, 53) + "\x10");
  EXPECT_EQ(hl::Attr(67, 6), 0x3E);
  EXPECT_EQ(hl::RowText(7, 14, 54), "ver" + std::string(51, ' '));
  EXPECT_EQ(hl::Attr(14, 7), 0x0F);
  EXPECT_EQ(hl::Attr(67, 7), 0x0F);
}

TEST_F(HistoryTest, AChosenEntryRunsAtOnce) {
  // With 60 characters it is wider than the list, so the request must come from the stored command
  // and not from the shortened row.
  std::string longCommand = "echo " + std::string(55, 'y');
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::pair<int, int>> clicks;
    std::string request;  // empty: nothing ran
  };
  // The list opens on "ver", the last entry. Up three times goes to the long command, to "dir" and
  // then no further. A click off the entries leaves the list open, so the Enter after it still
  // runs "ver".
  const Case cases[] = {
      {"enter", {kEnter}, {}, "ver"},
      {"up", {kUp, kEnter}, {}, longCommand},
      {"up stops at the first", {kUp, kUp, kUp, kEnter}, {}, "dir"},
      {"home", {kHome, kEnter}, {}, "dir"},
      {"page up", {kPgUp, kEnter}, {}, "dir"},
      {"end", {kHome, kEnd, kEnter}, {}, "ver"},
      {"page down", {kHome, kPgDn, kEnter}, {}, "ver"},
      {"down stops at the last", {kDown, kEnter}, {}, "ver"},
      {"esc", {kEsc}, {}, ""},
      {"click on an entry", {}, {{30, 5}}, "dir"},
      {"click outside", {}, {{5, 10}}, ""},
      {"click inside, off the entries", {kEnter}, {{30, 15}}, "ver"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    History({"dir", longCommand, "ver"});
    Press(kAltF8);
    for (auto [column, row] : test.clicks) Click(column, row);
    Press(test.keys);
    int exit = RunPass(false);
    if (test.request.empty()) {
      EXPECT_EQ(exit, -1);
      EXPECT_EQ(hl::RowText(4).find("History"), std::string::npos);  // the panels are back
      continue;
    }
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Request(), test.request);
  }
}

TEST_F(HistoryTest, AnEmptyHistoryShowsNothing) {
  History({});
  Press(kAltF8);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(4).find("History"), std::string::npos);
  // The corner of the left panel's frame shows that the panels are on the screen.
  EXPECT_EQ(hl::Char(1, 1), 201);
}

}  // namespace
}  // namespace panelcmds
