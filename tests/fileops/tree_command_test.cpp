// F3, F5, F6 and F8 on a directory: the directory view, the guards against copying a
// tree into itself, links, and the panels afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "state/error.h"
#include "tests/fileops/command_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

// The tree T holds four files and two subdirectories, 3 * 100 + 7 = 307 bytes. A.TXT is read-only
// and .hidden is a hidden file, so the tree commands meet both kinds. DST is an empty target
// beside it.
class TreeCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Write("t/a.txt", Data(100, 1));
    Write("t/b.txt", Data(100, 2));
    Write("t/.hidden", Data(100, 3));
    MakeDir("t/empty");
    Write("t/sub/c.txt", Data(7, 4));
    ASSERT_EQ(dos::SetAttr("C:\\T\\A.TXT", 0x21), dos::kOk);
    MakeDir("dst");
  }
};

TEST_F(TreeCommandTest, DirectoryViewCountsHiddenFilesToo) {
  Write("v/a", Data(100));
  Write("v/b", Data(100));
  Write("v/.c", Data(100));
  MakeDir("v/sub");
  Show(0, "C:\\");
  Show(1, "C:\\");
  Cursor(0, "V");
  // Run gives false while the command waits for a key, so the view is still on the screen for the
  // checks. The second call starts the command afresh, and its Enter closes the view.
  EXPECT_FALSE(Run(DirectoryView));
  EXPECT_EQ(Row(9, 32, 16), " Directory View ");
  EXPECT_EQ(Row(11, 29, 23), "Subdirs  :  " + SizeText(1, 11));
  EXPECT_EQ(Row(12, 29, 23), "Files    :  " + SizeText(3, 11));
  EXPECT_EQ(Row(13, 29, 23), "Size     :  " + SizeText(300, 11));
  EXPECT_EQ(Row(15, 37, 6), "[ Ok ]");
  Keys({kEnter});
  EXPECT_TRUE(Run(DirectoryView));
  EXPECT_EQ(Listing("v").size(), 4u) << "nothing changes on disk";
}

TEST_F(TreeCommandTest, CopyDirectoryCarriesEverythingAndRereadsTheTarget) {
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  EXPECT_FALSE(Run(CopyDirectory));
  EXPECT_EQ(Row(11, 8, 21), "Copy directory T to  ");
  EXPECT_EQ(Row(12, 8, 7), "C:\\DST\\");
  Keys({kEnter});
  EXPECT_TRUE(Run(CopyDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_EQ(Listing("dst/t"),
            (std::vector<std::string>{".hidden", "a.txt", "b.txt", "empty", "sub"}));
  EXPECT_EQ(Hash(Read("dst/t/sub/c.txt")), Hash(Data(7, 4)));
  // A.TXT is the read-only file, so this shows that the copy carries that bit.
  EXPECT_EQ(Info("C:\\DST\\T\\A.TXT").attr, Info("C:\\T\\A.TXT").attr);
  EXPECT_EQ(Info("C:\\DST\\T\\A.TXT").time, Info("C:\\T\\A.TXT").time);
  // Show isn't called again, so T can be listed here only if the command reread the right panel.
  EXPECT_EQ(Names(1), (std::vector<std::string>{"..", "T"}));
}

TEST_F(TreeCommandTest, CopyOntoAnExistingNameDoesNothing) {
  Write("dst/t", "a file named like the directory");
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  // No key is queued, so true means that the command came to its end without asking.
  EXPECT_TRUE(Run(CopyDirectory)) << "no dialog";
  EXPECT_EQ(Read("dst/t"), "a file named like the directory");
}

TEST_F(TreeCommandTest, CopyOrMoveIntoItsOwnSubtreeIsRefusedBeforeAnythingIsWritten) {
  Map('D', Host("t/sub"));
  Link("t/sub", "lnk");
  Map('E', Host("lnk"));
  const char* targets[] = {"C:\\T\\SUB\\", "C:\\T\\", "D:\\", "C:\\LNK\\", "E:\\"};
  for (auto command : {CopyDirectory, MoveDirectory}) {
    for (const char* target : targets) {
      SCOPED_TRACE(target);
      ClearError();
      Show(0, "C:\\");
      Show(1, target);
      Cursor(0, "T");
      EXPECT_FALSE(Run(command)) << "waits in the error box, before any dialog";
      EXPECT_TRUE(ScreenHas("  Can't make the  "));
      // A refusal that came too late would leave a new T in one of these two directories.
      EXPECT_EQ(Listing("t"),
                (std::vector<std::string>{".hidden", "a.txt", "b.txt", "empty", "sub"}));
      EXPECT_EQ(Listing("t/sub"), std::vector<std::string>{"c.txt"});
    }
  }
}

TEST_F(TreeCommandTest, MoveWithinOneDriveLeavesNoSource) {
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  uint32_t stamp = Info("C:\\T\\SUB\\C.TXT").time;
  EXPECT_FALSE(Run(MoveDirectory));
  EXPECT_EQ(Row(11, 8, 17), "Move directory T ");
  EXPECT_EQ(Row(13, 30, 8), "[ Move ]");
  Keys({kEnter});
  EXPECT_TRUE(Run(MoveDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_FALSE(Exists("t"));
  EXPECT_EQ(Listing("dst/t"),
            (std::vector<std::string>{".hidden", "a.txt", "b.txt", "empty", "sub"}));
  EXPECT_EQ(Info("C:\\DST\\T\\SUB\\C.TXT").time, stamp);
  // A root has no .. entry, so DST is the whole list.
  EXPECT_EQ(Names(0), (std::vector<std::string>{"DST"}));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"..", "T"}));
}

TEST_F(TreeCommandTest, MoveAcrossFileSystemsCopiesAndErases) {
  FaultyDrive('E');
  Show(0, "C:\\");
  Show(1, "E:\\");
  Cursor(0, "T");
  Keys({kEnter});
  EXPECT_TRUE(Run(MoveDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  // The source must go although A.TXT in it is read-only, and the copy on E: must still carry that
  // bit. EMPTY holds no file, so it arrives only if the walk makes directories for their own sake.
  EXPECT_FALSE(Exists("t"));
  EXPECT_EQ(Info("E:\\T\\A.TXT").attr & 0x01, 0x01);
  EXPECT_TRUE(Info("E:\\T\\EMPTY").found);
}

// A subdirectory that cannot be listed is a failure to read it, named in the error box,
// and a move across file systems erases nothing of it.
TEST_F(TreeCommandTest, AnUnreadableSubdirectoryFailsTheCopyAndTheMoveKeepsIt) {
  const std::string other = FaultyDrive('E');
  Write("t/locked/inside.txt", "inside");
  struct Case {
    const char* what;
    void (*command)();
    const char* target;
  } cases[] = {
      {"copy", CopyDirectory, "C:\\DST\\"},
      {"move across file systems", MoveDirectory, "E:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything open to the unprivileged user but the one directory.
    ASSERT_EQ(std::system(("chmod -R a+rwX " + drives_->Root('C') + " " + other).c_str()), 0);
    // Closed after the recursive chmod, which would open it again. Root could list it even with
    // mode 0, hence the run as nobody.
    ASSERT_EQ(chmod(Host("t/locked").c_str(), 0), 0);
    int status = kril::test::RunAsNobody([&] {
      Show(0, "C:\\");
      Show(1, c.target);
      Cursor(0, "T");
      Keys({kEnter});
      // Each failed check sets its own bit, so the number names them: 5 means that the command ran
      // to its end (1) and that LOCKED was not named (4).
      int failures = 0;
      if (Run(c.command)) failures |= 1;  // waits in the error box
      if (!ScreenHas("  Can't read the  ")) failures |= 2;
      if (!ScreenHas("C:\\T\\LOCKED")) failures |= 4;
      return failures;
    });
    // Opened again before the skip can leave the test, so that no unreadable directory stays
    // behind.
    ASSERT_EQ(chmod(Host("t/locked").c_str(), 0755), 0);
    if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read("t/locked/inside.txt"), "inside");
  }
}

TEST_F(TreeCommandTest, DeleteDirectoryWhileTheOtherPanelShowsIt) {
  Show(0, "C:\\");
  Show(1, "C:\\T\\");
  Cursor(0, "T");
  EXPECT_FALSE(Run(DeleteDirectory));
  EXPECT_EQ(Row(11, 26, 20), "Delete directory T ?");
  EXPECT_EQ(Row(12, 26, 10), "[ Delete ]");
  EXPECT_EQ(Row(12, 47, 10), "[ Cancel ]");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_FALSE(Exists("t"));
  // The directory this panel showed is gone, so it falls back to the parent and lists the same
  // entries as the left panel.
  EXPECT_EQ(Panels[1].path, "C:\\");
  EXPECT_EQ(Names(1), Names(0));
}

TEST_F(TreeCommandTest, DeleteOfADirectoryLinkRemovesOnlyTheLink) {
  Link("t", "tl");
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "TL");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_FALSE(Exists("tl"));
  EXPECT_EQ(Listing("t").size(), 5u) << "what the link showed stays";
}

TEST_F(TreeCommandTest, DeleteStopsAtAFileItCannotEraseAndNamesIt) {
  Write("t/sub/zz.txt", "stuck");
  // The immutable flag keeps even root from erasing the file, which mode bits would not. Setting
  // it needs privileges and a file system that supports it, so a failure here skips the test.
  if (std::system(("chattr +i " + Host("t/sub/zz.txt") + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files on this file system";
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  Keys({kEnter});
  // The result is kept for later because the flag must come off first: with it on, the file could
  // not be cleaned up either.
  bool ran = Run(DeleteDirectory);
  std::system(("chattr -i " + Host("t/sub/zz.txt")).c_str());
  EXPECT_FALSE(ran) << "waits in the error box";
  EXPECT_TRUE(ScreenHas("C:\\T\\SUB\\ZZ.TXT"));
  EXPECT_TRUE(Exists("t/sub/zz.txt"));
  // B.TXT comes before SUB in the walk, so it is already erased when ZZ.TXT fails.
  EXPECT_FALSE(Exists("t/b.txt"));
}

}  // namespace
}  // namespace fileopstest

namespace fileopstest {
namespace {

TEST_F(TreeCommandTest, EveryCommandGivesThePointerBack) {
  Write("t2/x.txt", "x");
  struct Case {
    const char* what;
    void (*command)();
    const char* cursor;
    std::vector<uint8_t> keys;
  };
  const Case cases[] = {
      {"copy files", CopyFiles, "X.TXT", {kEnter}},
      {"copy cancelled", CopyFiles, "X.TXT", {kEsc}},
      {"move files", MoveFiles, "X.TXT", {kEnter}},
      {"rename", RenameFile, "X.TXT", {kEsc}},
      {"make directory", MakeDirectory, "X.TXT", {'N', kEnter}},
      {"delete files", DeleteFiles, "X.TXT", {kEnter}},
      {"print", PrintFile, "A.TXT", {kEsc}},
  };
  MouseShow();
  ASSERT_TRUE(PointerShown());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Move and delete take X.TXT away, and copy and move leave one in DST. Both are undone here so
    // that each case starts from the same files.
    Write("t2/x.txt", "x");
    std::remove(Host("dst/x.txt").c_str());
    Show(0, "C:\\T2\\");
    Show(1, "C:\\DST\\");
    Cursor(0, c.cursor);
    // 0x31 is the scan code of N, the one key in the table besides Enter and Esc.
    for (uint8_t k : c.keys) headless::Key(k, k == kEnter ? 0x1C : k == kEsc ? 0x01 : 0x31);
    EXPECT_TRUE(Run(c.command));
    EXPECT_TRUE(PointerShown());
  }
  // The order matters: T2 is viewed and copied before it is deleted, and the move takes T because
  // T2 is gone by then. DST already holds a T2 at that point, which doesn't clash with T.
  const Case trees[] = {
      {"directory view", DirectoryView, "T2", {kEnter}},
      {"copy directory", CopyDirectory, "T2", {kEnter}},
      {"delete directory", DeleteDirectory, "T2", {kEnter}},
      {"move directory", MoveDirectory, "T", {kEnter}},
  };
  for (const Case& c : trees) {
    SCOPED_TRACE(c.what);
    Show(0, "C:\\");
    Show(1, "C:\\DST\\");
    Cursor(0, c.cursor);
    for (uint8_t k : c.keys) headless::Key(k, 0x1C);
    EXPECT_TRUE(Run(c.command));
    EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
    EXPECT_TRUE(PointerShown());
  }
}

}  // namespace
}  // namespace fileopstest

namespace fileopstest {
namespace {

TEST_F(TreeCommandTest, LinksInTheTreeThroughEveryTreeCommand) {
  Write("outside/precious.txt", "precious");
  // LOOP leads back to T itself, so a walk that followed it would go round in circles; OUT leads
  // to a file that must survive the delete.
  Link(".", "t/loop");
  Link("../outside", "t/out");
  Show(0, "C:\\");
  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  EXPECT_FALSE(Run(DirectoryView));
  // The two subdirectories are EMPTY and SUB. Four real files and two links make 6 files, and the
  // links add no bytes, so the size stays 3 * 100 + 7 = 307.
  EXPECT_EQ(Row(11, 29, 23), "Subdirs  :  " + SizeText(2, 11)) << "links are not entered";
  EXPECT_EQ(Row(12, 29, 23), "Files    :  " + SizeText(6, 11)) << "each link is one entry";
  EXPECT_EQ(Row(13, 29, 23), "Size     :  " + SizeText(307, 11));

  Keys({kEnter});
  EXPECT_TRUE(Run(CopyDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_EQ(Listing("dst/t"),
            (std::vector<std::string>{".hidden", "a.txt", "b.txt", "empty", "loop", "out", "sub"}));

  Show(1, "C:\\DST\\");
  Cursor(0, "T");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_FALSE(Exists("t"));
  EXPECT_EQ(Read("outside/precious.txt"), "precious") << "a link out of the tree is never entered";
  EXPECT_EQ(Listing("outside"), std::vector<std::string>{"precious.txt"});
}

}  // namespace
}  // namespace fileopstest
