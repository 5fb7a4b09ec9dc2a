// F8 on files, F6 as rename, F7: dialogs, name rules, the atomic replace, the full path.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileops/engines/tree_engine.h"
#include "platform/dos/internal.h"
#include "state/error.h"
#include "tests/fileops/command_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

// A test shows directories in the two panels, places the cursor or marks, queues keys and calls
// Run on a command. Run returns true when the command has ended and false when it waits for more
// keys, which leaves its dialog on the screen to be checked.
class DeleteCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because it creates the drives that MakeDir works on.
    CommandTest::SetUp();
    MakeDir("a");
  }
  // Replaces the rename field's text (cursor at its end, insert mode) and presses Enter.
  static void Retype(const std::string& old, const std::string& typed) {
    // One Backspace per character empties the field, seven for "OLD.TXT", so `old` must be exactly
    // the text it holds.
    for (size_t i = 0; i < old.size(); ++i) headless::Key(kBackspace, 0x0E);
    headless::Text(typed);
    headless::Key(kEnter, 0x1C);
  }
};

TEST_F(DeleteCommandTest, DeleteTheCursorFileEvenWhenReadOnlyOrHidden) {
  Write("a/keep.txt", "k");
  Write("a/ro.txt", "r");
  Show(0, "C:\\A\\");
  Show(1, "C:\\A\\");
  // 0x23 is read-only, hidden and archive. It is set after both panels were shown.
  ASSERT_EQ(dos::SetAttr("C:\\A\\RO.TXT", 0x23), dos::kOk);
  Cursor(0, "RO.TXT");
  // With no key queued the command stops in its question, whose text is checked first; the queued
  // Enter then lets the second Run finish.
  EXPECT_FALSE(Run(DeleteFiles));
  EXPECT_EQ(Row(11, 31, 20), "Delete   1 file(s) ?");
  EXPECT_EQ(Row(12, 30, 22), "[ Delete ]  [ Cancel ]");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteFiles));
  EXPECT_EQ(Listing("a"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(Names(0), (std::vector<std::string>{"..", "KEEP.TXT"}));
  EXPECT_EQ(Names(1), Names(0)) << "the other panel showing the same directory follows";
  EXPECT_EQ(CursorName(1), "..");
}

// FIFOs and sockets (writable or not) go with F8 as with the tree delete, and nothing
// else goes with them.
TEST_F(DeleteCommandTest, SpecialFilesAreDeletedByF8AsByTheTreeDelete) {
  auto makeSpecial = [&](const std::string& relative, bool socketFile, mode_t mode) {
    std::string path = Host(relative);
    if (socketFile) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The path and its closing zero must both fit in sun_path, hence the strict comparison.
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      // Binding is what creates the socket's file, and the file stays when the descriptor is
      // closed.
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
      close(fd);
    } else {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
    }
    // The umask can take bits away when the file is created, so the exact mode is set afterwards.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  struct Case {
    const char* name;
    bool socketFile;
    mode_t mode;
  } cases[] = {
      {"fifo", false, 0644},
      {"ro_fifo", false, 0444},
      {"sock", true, 0755},
      {"ro_sock", true, 0555},
  };
  Write("a/keep.txt", "k");
  MakeDir("t");
  Cfg.ShowHidden = 1;  // special files list as system files
  // Two equal sets: the files in A go one by one with F8, those in T with a single DeleteTree.
  for (const Case& c : cases) {
    makeSpecial(std::string("a/") + c.name, c.socketFile, c.mode);
    makeSpecial(std::string("t/") + c.name, c.socketFile, c.mode);
  }
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dosName = c.name;
    for (char& ch : dosName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Cursor(0, dosName);
    Keys({kEnter});
    EXPECT_TRUE(Run(DeleteFiles));
    EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
    EXPECT_FALSE(Exists(std::string("a/") + c.name));
    // Clears any error, so that the next case is judged by its own result.
    ClearError();
  }
  EXPECT_EQ(Listing("a"), std::vector<std::string>{"keep.txt"});
  OpProgress progress;
  DeleteTree("C:\\T", progress);
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  // Listing is empty both for an empty directory and for one that is gone, so this holds whether
  // or not DeleteTree removes T itself.
  EXPECT_EQ(Listing("t"), std::vector<std::string>{});
}

TEST_F(DeleteCommandTest, CursorAfterDeletingMarkedFiles) {
  for (const char* n : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}) Write(std::string("a/") + n, n);
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  // The marks cover the last two rows, so no unmarked entry follows them and the cursor has to go
  // back to F2.TXT.
  Mark(0, "F3.TXT");
  Mark(0, "F4.TXT");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteFiles));
  EXPECT_EQ(CursorName(0), "F2.TXT") << "the last unmarked entry when the marks reach the end";
  EXPECT_EQ(Listing("a"), (std::vector<std::string>{"f1.txt", "f2.txt"}));
}

// Many marked files go several at once, yet the first that cannot go ends the delete and
// is named, with every marked file after it left and the unmarked ones untouched.
TEST_F(DeleteCommandTest, ManyMarkedFilesEndAtTheFirstThatCannotGo) {
  // File 100 must be a marked one, and it is: 100 % 3 is 1, and the files with remainder 2 stay
  // unmarked.
  constexpr int kFiles = 150, kStuck = 100;
  auto name = [](int i) { return Numbered("f%03d.txt", i); };
  for (int i = 0; i < kFiles; ++i) Write("a/" + name(i), name(i));
  const std::string stuck = Host("a/" + name(kStuck));
  // An immutable file cannot be deleted even by root, which plain permission bits would not
  // ensure. Where chattr fails the test is skipped.
  if (std::system(("chattr +i " + stuck + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files on this file system";
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  for (int i = 0; i < kFiles; ++i)
    if (i % 3 != 2) Mark(0, dos::detail::Upper(name(i)));
  Keys({kEnter});
  bool ran = Run(DeleteFiles);
  // The flag comes off before the checks, since the temporary directory could not be removed with
  // an immutable file in it.
  std::system(("chattr -i " + stuck).c_str());
  EXPECT_FALSE(ran) << "waits in the error box";
  EXPECT_TRUE(ScreenHas("C:\\A\\" + dos::detail::Upper(name(kStuck))));
  for (int i = 0; i < kFiles; ++i) {
    const bool marked = i % 3 != 2;
    // File 99 is marked and goes, 100 is the stuck one, 101 is unmarked, and 102 is marked but
    // comes after the stop, so it stays.
    EXPECT_EQ(Exists("a/" + name(i)), !marked || i >= kStuck) << name(i);
  }
}

TEST_F(DeleteCommandTest, DeleteRemovesALinkNotItsTarget) {
  Write("target.txt", "precious");
  // Changing permissions through a link acts on its target, so clearing a read-only mark before
  // the delete would show up here as a lost mark.
  ASSERT_EQ(dos::SetAttr("C:\\TARGET.TXT", 0x21), dos::kOk);
  // A relative link is resolved from its own directory, so from A it needs the step up.
  Link("../target.txt", "a/link.txt");
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  Cursor(0, "LINK.TXT");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteFiles));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_FALSE(Exists("a/link.txt"));
  EXPECT_EQ(Read("target.txt"), "precious");
  EXPECT_EQ(Info("C:\\TARGET.TXT").attr & 0x01, 0x01) << "the target keeps its read-only mark";
}

// A panel on a directory of another file system under the same letter (a mount; /proc
// stands in for one, with no free space) shows that file system's free space, and a
// command in the other panel does not hand it the drive root's.
TEST_F(DeleteCommandTest, APanelInsideAMountKeepsItsOwnFreeSpace) {
  Write("a/gone.txt", "g");
  Link("/proc/sys/fs", "mount");
  // The mount's panel is filled first, so showing the other one afterwards would reveal a free
  // space figure handed across by drive letter.
  Show(1, "C:\\MOUNT\\");
  Show(0, "C:\\A\\");
  EXPECT_GT(Panels[0].freeBytes, 0);
  EXPECT_EQ(Panels[1].freeBytes, 0) << "the drive root's free space, not the mount's";
  Cursor(0, "GONE.TXT");
  Keys({kEnter});
  EXPECT_TRUE(Run(DeleteFiles));
  EXPECT_FALSE(Exists("a/gone.txt"));
  EXPECT_EQ(Panels[1].freeBytes, 0) << "the active panel's free space was handed over";
}

TEST_F(DeleteCommandTest, CleanNewNameRules) {
  // An empty result means the name is refused. Outer blanks and a closing dot are dropped, while
  // wildcards, inner blanks, a plus sign, lower case and bytes above ASCII refuse the whole name.
  const std::pair<const char*, const char*> cases[] = {
      {"NEW.TXT", "NEW.TXT"},
      {"  NEW.TXT ", "NEW.TXT"},
      {"NEW.", "NEW"},
      {"A*B", ""},
      {"A B", ""},
      {"A+B", ""},
      {"new", ""},
      {"{X}~!#$%&'()-@^_`", "{X}~!#$%&'()-@^_`"},
      {"", ""},
      {"A\xE9", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(CleanNewName(in), out) << in;
}

TEST_F(DeleteCommandTest, RenameFollowsTheNameRules) {
  struct Case {
    const char* typed;
    const char* result;  // the host name afterwards
  };
  const Case cases[] = {
      {"NEW.TXT", "new.txt"},
      {"NEW.", "new"},
      {" SP.TXT ", "sp.txt"},
      {"A*B", "old.txt"},
      {"A B", "old.txt"},
      {"A+B", "old.txt"},
      {"OLD.TXT", "old.txt"},
      // DOS cuts the parts to 8.3: this is the file's own name, not another file to replace.
      {"OLD.TXTOLD", "old.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts with OLD.TXT alone in the directory, whatever the case before made of it.
    for (auto& e : Listing("a")) std::remove(Host("a/" + e).c_str());
    Write("a/old.txt", "data");
    ASSERT_EQ(dos::SetAttr("C:\\A\\OLD.TXT", 0x21), dos::kOk);
    Show(0, "C:\\A\\");
    Show(1, "C:\\");
    Cursor(0, "OLD.TXT");
    Retype("OLD.TXT", c.typed);
    EXPECT_TRUE(Run(RenameFile));
    EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
    // A refused name ends the command without an error and leaves the file under its old name.
    EXPECT_EQ(Listing("a"), std::vector<std::string>{c.result});
    if (std::string(c.result) != "old.txt") {
      EXPECT_EQ(CursorName(0), UpperCase(c.result));
      EXPECT_EQ(Info("C:\\A\\" + UpperCase(c.result)).attr & 0x01, 0)
          << "a renamed read-only file loses the mark";
    }
  }
}

TEST_F(DeleteCommandTest, RenameOntoAnExistingFileAsksAndReplacesInOneStep) {
  Write("a/old.txt", "old data");
  Write("a/new.txt", "new data");
  ASSERT_EQ(dos::SetAttr("C:\\A\\OLD.TXT", 0x21), dos::kOk);
  Show(0, "C:\\A\\");
  Show(1, "C:\\A\\");
  Cursor(0, "OLD.TXT");
  Retype("OLD.TXT", "NEW.TXT");
  // The new name is taken, so the command stops at its question, with neither file touched yet.
  EXPECT_FALSE(Run(RenameFile));
  EXPECT_EQ(Row(13, 29, 17), "Overwrite ? (Y/N)");
  EXPECT_EQ(Row(12, 29, 19), "Rename \"OLD.TXT\" to");

  headless::Text("n");
  EXPECT_FALSE(Run(RenameFile)) << "N goes back to editing";
  EXPECT_EQ(Listing("a"), (std::vector<std::string>{"new.txt", "old.txt"}));

  // The refused attempt left the command in its edit field, so the second one starts again from a
  // freshly shown panel.
  ClearError();
  Show(0, "C:\\A\\");
  Cursor(0, "OLD.TXT");
  Retype("OLD.TXT", "NEW.TXT");
  headless::Text("y");
  EXPECT_TRUE(Run(RenameFile));
  EXPECT_EQ(Listing("a"), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(Read("a/new.txt"), "old data");
  EXPECT_EQ(Names(0), (std::vector<std::string>{"..", "NEW.TXT"})) << "one entry less";
  EXPECT_EQ(Names(1), Names(0));
  // This differs from a rename to an unused name, after which the read-only mark is gone.
  EXPECT_EQ(Info("C:\\A\\NEW.TXT").attr & 0x01, 0x01) << "a replacing file keeps its attributes";
}

TEST_F(DeleteCommandTest, FailedReplacingRenameKeepsBothFiles) {
  Write("a/old.txt", "old data");
  Write("a/new.txt", "new data");
  drives_->Dir('C').OpenToAll();
  chmod(Host("a").c_str(), 0777);
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  Cursor(0, "OLD.TXT");
  // Renaming needs write permission on the directory. It is withdrawn after the panel was shown
  // and the cursor placed, so the rename itself is what fails.
  chmod(Host("a").c_str(), 0555);
  // All keys are queued ahead: the name, the Y to overwrite and the Enter that closes the error
  // box. The return value tells the outcomes apart: 2 still waiting, 3 wrong code, 4 wrong name, 0
  // as expected.
  int status = kril::test::RunAsNobody([this] {
    Retype("OLD.TXT", "NEW.TXT");
    headless::Text("y");
    headless::Key(kEnter, 0x1C);  // the error box
    bool ran = Run(RenameFile);
    // The box centres ErrorName in place.
    if (!ran) return 2;
    if (ErrorCode != RenameError) return 3;
    return ErrorName.find("C:\\A\\OLD.TXT") != std::string::npos ? 0 : 4;
  });
  // Opened again before a possible skip, so that the fixture can clear the directory away.
  chmod(Host("a").c_str(), 0777);
  if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read("a/old.txt"), "old data");
  EXPECT_EQ(Read("a/new.txt"), "new data");
}

TEST_F(DeleteCommandTest, MakeDirectoryShapesTheName) {
  // Names are cut to 8.3, so twelve letters leave eight and "CDEF" leaves three. nullptr marks
  // names for which nothing is made and no error is raised.
  const std::pair<const char*, const char*> cases[] = {
      {"ABCDEFGHIJKL", "abcdefgh"},
      {"AB.CDEF", "ab.cde"},
      {" SUB ", "sub"},
      {".HID", nullptr},
      {"   ", nullptr},
  };
  for (auto [typed, made] : cases) {
    SCOPED_TRACE(typed);
    for (auto& e : Listing("a")) rmdir(Host("a/" + e).c_str());
    Show(0, "C:\\A\\");
    Show(1, "C:\\A\\");
    headless::Text(typed);
    headless::Key(kEnter, 0x1C);
    EXPECT_TRUE(Run(MakeDirectory));
    EXPECT_EQ(ErrorCode, kNoError);
    if (made) {
      EXPECT_EQ(Listing("a"), std::vector<std::string>{made});
      EXPECT_EQ(CursorName(0), UpperCase(made));
      EXPECT_EQ(Names(1), Names(0));
    } else {
      EXPECT_EQ(Listing("a"), std::vector<std::string>{});
    }
  }
}

TEST_F(DeleteCommandTest, MakeDirectoryOnAnExistingNameShowsTheErrorBox) {
  MakeDir("a/sub");
  Show(0, "C:\\A\\");
  Show(1, "C:\\");
  headless::Text("SUB");
  headless::Key(kEnter, 0x1C);
  // False because the error box waits for a key.
  EXPECT_FALSE(Run(MakeDirectory));
  EXPECT_TRUE(ScreenHas("  Can't make the  "));
  EXPECT_TRUE(ScreenHas("C:\\A\\SUB"));
}

TEST_F(DeleteCommandTest, MakeDirectoryUsesTheFullPathWhenTheDirectoryCannotBeMadeCurrent) {
  // A path longer than the 79 characters a change of directory takes.
  std::string host = "a", dos = "C:\\A\\";
  // The DOS path starts at 5 characters and grows by 9 a round, so ten rounds give 95. The host
  // path grows in step and names the same directory.
  while (dos.size() < 90) {
    host += "/deepname";
    dos += "DEEPNAME\\";
  }
  MakeDir(host);
  // The current directory is a known other place: if the bare name NEW were used, the directory
  // would appear in A and the last check would find it.
  ASSERT_EQ(dos::ChDir("C:\\A"), dos::kOk);
  Show(0, dos);
  Show(1, "C:\\");
  headless::Text("NEW");
  headless::Key(kEnter, 0x1C);
  EXPECT_TRUE(Run(MakeDirectory));
  EXPECT_EQ(ErrorCode, kNoError) << ErrorName;
  EXPECT_EQ(Listing(host), std::vector<std::string>{"new"});
  EXPECT_EQ(Listing("a"), std::vector<std::string>{"deepname"}) << "made nowhere else";
}

}  // namespace
}  // namespace fileopstest
