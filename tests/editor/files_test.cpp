// Loading and saving: the save questions, failed saves, no backup files, the file and
// change-directory dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "platform/dos/dos.h"
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// Each case runs twice with the same keys: the first script ends at the question, the second also
// gives the answer, so both the wording and the outcome are seen.
TEST_F(EditorTest, QuittingAsksAboutModifiedFiles) {
  struct Case {
    uint16_t quitKey;
    const char* answer;
    int exitCode;  // -1: still running
    const char* saved;
  };
  const Case cases[] = {
      {kb::kAltX, "y", 0, "Xold\r\n"},
      {kb::kAltX, "n", 0, "old\r\n"},
      {kb::kEsc, "\x1b", -1, "old\r\n"},  // Cancel keeps the editor running
      {kb::kEsc, "y", 0, "Xold\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Fresh();
    Write("f.txt", "old\r\n");
    Type("X");
    Key(c.quitKey);
    Run({"E:\\F.TXT"});
    EXPECT_TRUE(OnScreen("E:\\F.TXT has been modified. Save?"));
    EXPECT_TRUE(OnScreen(" Information "));
    Fresh();
    Write("f.txt", "old\r\n");
    Type("X");
    Key(c.quitKey);
    Type(c.answer);
    // Run gives -1 when the script ends before the program does, which is how the Cancel case
    // shows that the editor went on.
    EXPECT_EQ(Run({"E:\\F.TXT"}), c.exitCode);
    EXPECT_EQ(Read("f.txt"), c.saved);
  }
}

// Each run repeats the keys of the one before and goes one step further: the question, the name
// dialog, then the written file and exit code 0.
TEST_F(EditorTest, UntitledTextIsSavedThroughSaveAs) {
  Type("new text");
  Key(kb::kAltX);
  Run({});
  EXPECT_TRUE(OnScreen("Save untitled file?"));
  Fresh();
  Type("new text");
  Key(kb::kAltX);
  Type("y");
  Run({});
  EXPECT_TRUE(OnScreen(" Save file as "));
  Fresh();
  Type("new text");
  Key(kb::kAltX);
  Type("y");
  Type("E:\\NEW.TXT\r");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Read("new.txt"), "new text");
}

TEST_F(EditorTest, SavingLeavesNoBackupOrTemporaryFile) {
  Write("f.txt", "old\r\n");
  Type("X");
  Key(kb::kF2);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(Read("f.txt"), "Xold\r\n");
  dos::SearchRec rec;
  std::vector<std::string> names;
  // rec carries the search from FindFirst to each FindNext. The whole list is compared afterwards,
  // so one extra file of any name fails the test.
  for (int e = dos::FindFirst("E:\\*.*", dos::kAnyFile, rec); e == dos::kOk; e = dos::FindNext(rec))
    names.push_back(rec.name);
  EXPECT_EQ(names, std::vector<std::string>{"F.TXT"});
}

// Disabled until dos::ReplaceFile gives the new file the permission bits of the file it
// replaces: the DOS interface has no call through which the editor could copy them.
TEST_F(EditorTest, SavingKeepsThePermissions) {
  Write("f.txt", "old\r\n");
  chmod((dir_ + "/f.txt").c_str(), 0640);
  Type("X");
  Key(kb::kF2);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(Read("f.txt"), "Xold\r\n");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/f.txt").c_str(), &st), 0);
  // st_mode also holds the file type, so the mask leaves just the nine permission bits to compare.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EditorTest, SavingThroughALinkWritesItsTarget) {
  Write("real.txt", "old\r\n");
  ASSERT_EQ(symlink("real.txt", (dir_ + "/link.txt").c_str()), 0);
  Type("X");
  Key(kb::kF2);
  Run({"E:\\LINK.TXT"});
  EXPECT_EQ(Read("real.txt"), "Xold\r\n");
  struct stat st;
  // lstat looks at the link itself; stat would follow it to real.txt and S_ISLNK could not hold.
  ASSERT_EQ(lstat((dir_ + "/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(EditorTest, AReadOnlyFileIsNotReplaced) {
  Write("f.txt", "old\r\n");
  // On POSIX a rename over a file needs write permission on the folder, not on the file, so mode
  // 0444 alone would not stop a replacement; the test wants it refused with a message.
  chmod((dir_ + "/f.txt").c_str(), 0444);
  Type("X");
  Key(kb::kF2);
  Run({"E:\\F.TXT"});
  EXPECT_TRUE(OnScreen("Error creating file E:\\F.TXT."));
  EXPECT_EQ(Read("f.txt"), "old\r\n");
}

TEST_F(EditorTest, AFailedSaveLeavesTheOldFile) {
  drives_.Dir('E').OpenToAll();
  drives_.Dir('E').MakeDir("ro");
  Write("ro/f.txt", "old\r\n");
  // Mode 0755 lets user nobody enter the folder and list it but create nothing in it.
  chmod((dir_ + "/ro").c_str(), 0755);
  // The body reports through its return value, 0 when the message was on the screen; a negative
  // status means it could not run as nobody.
  int status = kril::test::RunAsNobody([] {
    hl::Start();
    dos::SetCurrentDrive(4);
    hl::Text("X");
    hl::Key(0, kb::kF2 >> 8);
    std::string arg = "E:\\RO\\F.TXT";
    char* argv[] = {const_cast<char*>("KRILEDIT"), arg.data(), nullptr};
    try {
      kriledit::EditorMain(2, argv);
    } catch (const hl::ScriptEnded&) {
    }
    bool shown = false;
    for (const std::string& row : hl::Screen())
      shown |= row.find("Error creating file E:\\RO\\F.TXT.") != std::string::npos;
    return shown ? 0 : 1;
  });
  if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read("ro/f.txt"), "old\r\n");
}

TEST_F(EditorTest, OpenDialogOpensTheChosenFile) {
  Write("hello.txt", "hello there\r\n");
  Write("other.txt", "other\r\n");
  Key(kb::kF3);
  Run({});
  EXPECT_TRUE(OnScreen(" Open file "));
  EXPECT_TRUE(OnScreen("HELLO.TXT"));
  EXPECT_TRUE(OnScreen("OTHER.TXT"));

  // By name, and from the list.
  Fresh();
  Key(kb::kF3);
  Type("hello.txt\r");
  Run({});
  EXPECT_TRUE(OnScreen("E:\\HELLO.TXT"));
  EXPECT_EQ(TextRow(1), "hello there");

  Fresh();
  Key(kb::kF3);
  Key(kb::kTab);  // to the file list
  // One Down in the list must land on OTHER.TXT, the second of the two files by name.
  Key(kb::kDown);
  Key(kb::kEnter);
  Run({});
  EXPECT_TRUE(OnScreen("E:\\OTHER.TXT"));
}

// A full name longer than 79 characters is opened and saved whole, from the command line
// and from the Open line: a cut name would open an empty text and create a stray file.
TEST_F(EditorTest, ALongFullNameOpensAndSavesThatFile) {
  std::string host, dos = "E:";
  for (const char* part : {"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd", "eeeeeeee", "ffffffff",
                           "gggggggg", "hhhhhhhh", "iiiiiiii"}) {
    host += std::string(host.empty() ? "" : "/") + part;
    drives_.Dir('E').MakeDir(host);
    dos += "\\" + std::string(part);
  }
  dos += "\\LONGNAME.TXT";
  for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // 2 characters for the drive, 9 folders of 9 each with their backslash and 13 for the file make
  // 96.
  ASSERT_GT(dos.size(), 79u);
  const bool throughDialog[] = {false, true};
  for (bool dialog : throughDialog) {
    SCOPED_TRACE(dialog ? "Open line" : "argument");
    Fresh();
    Write(host + "/longname.txt", "deep text\r\n");
    if (dialog) {
      Key(kb::kF3);
      Type(dos + "\r");
    }
    Type("X");
    Key(kb::kF2);
    Run(dialog ? std::vector<std::string>{} : std::vector<std::string>{dos});
    EXPECT_EQ(TextRow(1), "Xdeep text");
    EXPECT_EQ(Read(host + "/longname.txt"), "Xdeep text\r\n");
    // The first 79 characters are the drive and eight folders (2 + 72) and then "\IIII", so a cut
    // name would leave a stray iiii in the eighth folder.
    EXPECT_FALSE(drives_.Dir('E').Exists(host.substr(0, host.rfind('/')) + "/iiii"));
  }
}

TEST_F(EditorTest, ChangeDirectoryDialog) {
  drives_.Dir('E').MakeDir("sub");
  Key(kb::AltCode('F'));
  Type("C");
  Run({});
  EXPECT_TRUE(OnScreen(" Change Directory "));
  Fresh();
  Key(kb::AltCode('F'));
  Type("C");
  Type("E:\\SUB\r");
  Run({});
  std::string dir;
  // Drive 0 is the current one; the answer has neither drive letter nor leading backslash.
  dos::GetCurDir(0, dir);
  EXPECT_EQ(dir, "SUB");
  dos::ChDir("E:\\");
}

}  // namespace
}  // namespace editor_test
