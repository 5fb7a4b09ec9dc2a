// F5 and F6 on files: the dialogs, the overwrite question, the cursor rule, the guards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "state/error.h"
#include "tests/fileops/command_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

// Drives the copy and move commands with scripted keys on two panels and checks the screen, the
// marks and the files on the host. A test writes its files first and calls Show afterwards,
// because Show is what reads a directory into a panel; then it sets the cursor or marks, queues
// the keys and calls Run. Run gives true when the command returned and false when it still wanted
// a key after the script was used up. Leaving out the last key is therefore how a test stops
// inside a dialog or error box to read it from the screen.
class CopyCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    MakeDir("a");
    MakeDir("b");
  }
};

TEST_F(CopyCommandTest, DialogCopiesTheCursorFileAndCancelLeavesNoMark) {
  Write("a/x.txt", Data(300));
  Show(0, "C:\\A\\");
  Show(1, "C:\\B\\");
  Cursor(0, "X.TXT");
  EXPECT_FALSE(Run(CopyFiles)) << "waits in the dialog";
  EXPECT_EQ(Row(11, 8, 18), "Copy 1 file(s) to ");
  EXPECT_EQ(Row(12, 8, 6), "C:\\B\\ ");
  EXPECT_EQ(Row(13, 30, 8), "[ Copy ]");
  // Attr takes the column first and Row the row first, so this is the first cell of the button
  // read on the line above.
  EXPECT_EQ(headless::Attr(30, 13), 0x30);
  EXPECT_EQ(Row(10, 38, 6), " Copy ");

  // The panels are not shown again between the three runs, so a mark left behind by the cancelled
  // dialog would still be there for the check below.
  Keys({kEsc});
  EXPECT_TRUE(Run(CopyFiles));
  EXPECT_FALSE(Marked(0, "X.TXT"));
  EXPECT_FALSE(Exists("b/x.txt"));

  Keys({kEnter});
  EXPECT_TRUE(Run(CopyFiles));
  EXPECT_EQ(Hash(Read("b/x.txt")), Hash(Data(300)));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"..", "X.TXT"})) << "the target panel is re-read";
  EXPECT_FALSE(Marked(0, "X.TXT"));
}

TEST_F(CopyCommandTest, SamePathsDoNothing) {
  Write("a/x.txt", "x");
  Show(0, "C:\\A\\");
  Show(1, "C:\\A\\");
  Cursor(0, "X.TXT");
  std::vector<std::string> before = headless::Screen();
  // No keys are queued, so a true result proves that neither command stopped to ask anything.
  EXPECT_TRUE(Run(CopyFiles));
  EXPECT_TRUE(Run(MoveFiles));
  EXPECT_EQ(headless::Screen(), before);
  EXPECT_EQ(Listing("a"), std::vector<std::string>{"x.txt"});
}

TEST_F(CopyCommandTest, OverwriteAnswers) {
  struct Case {
    const char* what;
    // Pairs of ASCII and scan code, because an arrow key has ASCII 0 and is known by its scan code
    // alone; Keys() would send scan code 0 for the letters.
    std::vector<std::pair<uint8_t, uint8_t>> keys;  // after the confirmation's Enter
    bool first, second;                             // replaced?
  };
  // The question starts on Yes and its buttons run Yes, All, No. In the fourth case two Rights and
  // Enter therefore refuse ONE.TXT, and the N refuses TWO.TXT. In the last case Esc answers
  // nothing, so N still belongs to ONE.TXT and Y to TWO.TXT. If All asked a second time, its
  // single key would not be enough and Run would give false.
  const Case cases[] = {
      {"Yes then No", {{'y', 0x15}, {'n', 0x31}}, true, false},
      {"All asks once", {{'a', 0x1E}}, true, true},
      {"Enter takes Yes", {{kEnter, 0x1C}, {kEnter, 0x1C}}, true, true},
      {"Right twice is No", {{0, 0x4D}, {0, 0x4D}, {kEnter, 0x1C}, {'N', 0x31}}, false, false},
      {"Esc is ignored", {{kEsc, 0x01}, {'N', 0x31}, {'Y', 0x15}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearError();
    // The cases share one fixture, so an All given in one case must not answer the questions of
    // the next.
    ClearOverwriteAll();
    Write("a/one.txt", Data(100, 1));
    Write("a/two.txt", Data(200, 2));
    Write("b/one.txt", "old one");
    Write("b/two.txt", "old two");
    Show(0, "C:\\A\\");
    Show(1, "C:\\B\\");
    Mark(0, "ONE.TXT");
    Mark(0, "TWO.TXT");
    Keys({kEnter});
    for (auto [ascii, scan] : c.keys) headless::Key(ascii, scan);
    EXPECT_TRUE(Run(CopyFiles));
    EXPECT_EQ(Read("b/one.txt") == Data(100, 1), c.first);
    EXPECT_EQ(Read("b/two.txt") == Data(200, 2), c.second);
    EXPECT_EQ(Marked(0, "ONE.TXT"), !c.first) << "a skipped file stays marked";
    EXPECT_EQ(Marked(0, "TWO.TXT"), !c.second);
  }
}

TEST_F(CopyCommandTest, OverwriteQuestionSitsInTheProgressBox) {
  Write("a/one.txt", "new");
  Write("b/one.txt", "old");
  Show(0, "C:\\A\\");
  Show(1, "C:\\B\\");
  Cursor(0, "ONE.TXT");
  // This Enter confirms the copy dialog; with nothing queued after it, the command stops at the
  // overwrite question.
  Keys({kEnter});
  EXPECT_FALSE(Run(CopyFiles));
  EXPECT_EQ(Row(12, 27, 23), "ONE.TXT already exists.");
  EXPECT_EQ(Row(13, 27, 11), "Overwrite ?");
  EXPECT_EQ(Row(14, 30, 22), "[ Yes ] [ All ] [ No ]");
  EXPECT_EQ(headless::Attr(30, 14), 0x30);
  EXPECT_EQ(Row(10, 35, 12), " Copying... ");
  EXPECT_EQ(Read("b/one.txt"), "old");
}

TEST_F(CopyCommandTest, SameFileUnderAnotherDriveLetterShowsTheErrorBox) {
  Write("a/x.txt", Data(5000));
  Map('D', Host("a"));
  Show(0, "C:\\A\\");
  Show(1, "D:\\");
  Cursor(0, "X.TXT");
  Keys({kEnter});
  EXPECT_FALSE(Run(CopyFiles)) << "waits in the error box";
  EXPECT_TRUE(ScreenHas("  Can't write the  "));
  EXPECT_TRUE(ScreenHas("D:\\X.TXT"));
  EXPECT_FALSE(ScreenHas("Overwrite")) << "refused before the question";
  EXPECT_EQ(Hash(Read("a/x.txt")), Hash(Data(5000)));

  // The first run was cut off inside its error box, so the error is cleared before the next
  // command. Of the two Enters below, the first confirms the move and the second closes the box.
  ClearError();
  Show(0, "C:\\A\\");
  Cursor(0, "X.TXT");
  Keys({kEnter, kEnter});
  EXPECT_TRUE(Run(MoveFiles));
  EXPECT_EQ(Hash(Read("a/x.txt")), Hash(Data(5000))) << "a move does not erase it either";
}

TEST_F(CopyCommandTest, MoveLeavesTheCursorAfterTheMovedFiles) {
  struct Case {
    std::vector<std::string> marked;
    std::string cursor;
  };
  // The cursor goes to the file after the last moved one, or, when none follows, to the nearest
  // one left before it. Moving F2 and F3 gives F4; moving F1 and F5 leaves F2 to F4 with nothing
  // after F5, so it gives F4 too.
  const Case cases[] = {
      {{"F2.TXT", "F3.TXT"}, "F4.TXT"},
      {{"F4.TXT", "F5.TXT"}, "F3.TXT"},
      {{"F1.TXT", "F5.TXT"}, "F4.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    for (const char* n : {"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"})
      Write(std::string("a/") + n, n);
    // Files moved by the case before would bring up the overwrite question, and the script holds
    // just one Enter.
    for (auto& e : Listing("b")) std::remove(Host("b/" + e).c_str());
    Show(0, "C:\\A\\");
    Show(1, "C:\\B\\");
    for (const std::string& m : c.marked) Mark(0, m);
    // 0x21 is the DOS read-only bit 0x01 plus the archive bit 0x20; the move has to erase a
    // read-only source and carry the bit over.
    ASSERT_EQ(dos::SetAttr("C:\\A\\" + c.marked[0], 0x21), dos::kOk);
    uint32_t stamp = Info("C:\\A\\" + c.marked[0]).time;
    Keys({kEnter});
    EXPECT_TRUE(Run(MoveFiles));
    EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
    EXPECT_EQ(CursorName(0), c.cursor);
    EXPECT_EQ(Listing("b").size(), c.marked.size());
    DosInfo moved = Info("C:\\B\\" + c.marked[0]);
    EXPECT_EQ(moved.attr & 0x01, 0x01) << "a moved read-only file stays read-only";
    EXPECT_EQ(moved.time, stamp);
    for (const std::string& m : c.marked) EXPECT_FALSE(Info("C:\\A\\" + m).found);
  }
}

// Many marked files are copied several at once, yet the copy still ends at the first file
// that fails, in the panel's order: the files before it are copied and unmarked, it and
// those behind it keep their marks and are not in the target.
TEST_F(CopyCommandTest, ManyMarkedFilesEndAtTheFirstThatFails) {
  constexpr int kFiles = 120, kBad = 60;
  auto name = [](int i) { return Numbered("F%03d.DAT", i); };
  auto host = [&](int i) {
    std::string n = name(i);
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    return n;
  };
  // Size and seed both depend on i, so data that ended up under another file's name would show in
  // the comparison.
  for (int i = 0; i < kFiles; ++i) Write("a/" + host(i), Data(size_t(100 + i), unsigned(i)));
  ASSERT_EQ(mkfifo(Host("a/f060.fif").c_str(), 0644), 0);
  Cfg.ShowHidden = 1;  // a FIFO lists as a system file
  Show(0, "C:\\A\\");
  Show(1, "C:\\B\\");
  for (int i = 0; i < kFiles; ++i) Mark(0, name(i));
  Mark(0, "F060.FIF");
  Keys({kEnter});
  EXPECT_FALSE(Run(CopyFiles)) << "waits in the error box";
  EXPECT_TRUE(ScreenHas("  Can't read the  "));
  EXPECT_TRUE(ScreenHas("C:\\A\\F060.FIF"));
  // Built in name order to match the listing of the target: f000.dat to f060.dat, 61 files.
  std::vector<std::string> copied;
  for (int i = 0; i < kFiles; ++i) {
    bool before = i < kBad || (i == kBad);  // F060.DAT comes before F060.FIF
    EXPECT_EQ(Marked(0, name(i)), !before) << name(i);
    if (before) {
      copied.push_back(host(i));
      EXPECT_EQ(Read("b/" + host(i)), Data(size_t(100 + i), unsigned(i))) << name(i);
    }
  }
  EXPECT_TRUE(Marked(0, "F060.FIF"));
  EXPECT_EQ(Listing("b"), copied) << "nothing behind the failure is copied";
}

TEST_F(CopyCommandTest, ListedFreeSpaceTooSmallStopsBeforeWriting) {
  Write("a/x.txt", Data(1000));
  Write("a/y.txt", Data(10));
  Show(0, "C:\\A\\");
  Show(1, "C:\\B\\");
  // Set after Show, which would read the panel anew. X.TXT needs 1000 bytes against the 500
  // listed; Y.TXT with its 10 would fit, but must not be copied once X.TXT is refused.
  Panels[1].freeBytes = 500;
  Mark(0, "X.TXT");
  Mark(0, "Y.TXT");
  Keys({kEnter});
  EXPECT_FALSE(Run(CopyFiles));
  EXPECT_TRUE(ScreenHas(" Not enough space to write "));
  EXPECT_TRUE(ScreenHas("C:\\B\\X.TXT"));
  EXPECT_EQ(Listing("b"), std::vector<std::string>{});
  EXPECT_TRUE(Marked(0, "X.TXT"));
  EXPECT_TRUE(Marked(0, "Y.TXT"));
}

}  // namespace
}  // namespace fileopstest

namespace fileopstest {
namespace {

// The faults through the command: the box after the panels are re-read, nothing lost.
TEST_F(CopyCommandTest, DiskFullDuringACopyOverAnOldFileShowsTheBoxAndKeepsIt) {
  const std::string small = FaultyDrive('E', Capacity(400 * 1024));
  std::string old = Data(600 * 1024, 5);
  {
    FILE* f = fopen((small + "/big.dat").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(old.data(), 1, old.size(), f);
    fclose(f);
  }
  // The new file has 700 KiB for a drive with a capacity of 400 KiB, so the copy cannot be
  // completed.
  Write("a/big.dat", Data(700 * 1024, 6));
  Show(0, "C:\\A\\");
  Show(1, "E:\\");
  Cursor(0, "BIG.DAT");
  Keys({kEnter});
  headless::Text("y");
  EXPECT_FALSE(Run(CopyFiles)) << "waits in the error box";
  // This is the box for a failed write, not the "Not enough space" one that the listed free space
  // brings up before writing.
  EXPECT_TRUE(ScreenHas("  Can't write the  "));
  EXPECT_TRUE(ScreenHas("E:\\BIG.DAT"));
  EXPECT_TRUE(Marked(0, "BIG.DAT")) << "the file that failed keeps its mark";
  // The directory may hold nothing but the old file, so a partial copy left under another name
  // fails the test.
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(small))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.dat"});
  // One byte more than the old file, so that a file that has grown is noticed: fread would then
  // return old.size() + 1 bytes and the hashes would differ.
  std::string now(old.size() + 1, '\0');
  FILE* f = fopen((small + "/big.dat").c_str(), "rb");
  ASSERT_TRUE(f);
  now.resize(fread(now.data(), 1, now.size(), f));
  fclose(f);
  EXPECT_EQ(Hash(now), Hash(old));
}

TEST_F(CopyCommandTest, ReadErrorDuringAMoveKeepsSourceAndTarget) {
  // Its data fails to read after the first 12 KiB, as a bad sector's would.
  const std::string bad = FaultyDrive('E', ReadErrorAt(12 * 1024, "bad.dat"));
  // With 64 KiB in the file and the error at 12 KiB, the first part reads well and the move fails
  // after data has already been read.
  WriteHostFile(bad + "/bad.dat", Data(64 * 1024, 8));
  Write("b/bad.dat", "old target");
  Show(0, "E:\\");
  Show(1, "C:\\B\\");
  Cursor(0, "BAD.DAT");
  Keys({kEnter});
  headless::Text("y");
  EXPECT_FALSE(Run(MoveFiles)) << "waits in the error box";
  EXPECT_TRUE(ScreenHas("  Can't read the  "));
  EXPECT_TRUE(ScreenHas("E:\\BAD.DAT"));
  EXPECT_EQ(Read("b/bad.dat"), "old target");
  // The old target must be the sole entry, with no partial copy beside it.
  EXPECT_EQ(Listing("b"), std::vector<std::string>{"bad.dat"});
  struct stat st;
  EXPECT_EQ(stat((bad + "/bad.dat").c_str(), &st), 0) << "the source is not erased";
}

}  // namespace
}  // namespace fileopstest
