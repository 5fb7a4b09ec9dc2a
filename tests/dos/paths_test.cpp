// Drives and paths: the drive table setting, drive letters, current directories, full
// paths, making and removing directories, and the errors DOS gives for each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

TEST(DriveTable, ParsesTheSetting) {
  struct Case {
    const char* text;
    const char* expected;  // letter, "!" when removable, "=", root; ";" between
  } cases[] = {
      {"C=/;D=/home/me;E!=/media/usb", "C=/;D=/home/me;E!=/media/usb"},
      {"d=/x/;c=/", "C=/;D=/x"},
      {"C=/a;C=/b", "C=/b"},
      {"C=relative;1=/x;D:/y;E=;F!=/f", "F!=/f"},
      {"", ""},
      {" C=/a ; D=/b", "C=/a ;D=/b"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const auto& m : dos::ParseDriveTable(c.text)) {
      if (!got.empty()) got += ";";
      got += std::string(1, m.letter) + (m.removable ? "!" : "") + "=" + m.hostRoot;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(DriveTable, TheHomeFolderAlwaysLiesOnADrive) {
  struct Case {
    const char* table;
    const char* home;
    const char* expected;
  } cases[] = {
      {"C=/", "/opt/kril", "C=/"},                          // the root holds everything
      {"C=/tmp/a;D=/opt", "/opt/kril", "C=/tmp/a;D=/opt"},  // inside D:
      {"C=/tmp/a", "/opt/kril", "C=/tmp/a;Z=/opt/kril"},    // none: the last free letter
      {"C=/tmp/a;Z=/tmp/z", "/opt/kril", "C=/tmp/a;Y=/opt/kril;Z=/tmp/z"},
      {"C=/opt/kr", "/opt/kril", "C=/opt/kr;Z=/opt/kril"},  // a prefix is not a parent
  };
  for (const Case& c : cases) {
    std::string got;
    for (const auto& m : dos::WithHomeDrive(dos::ParseDriveTable(c.table), c.home)) {
      if (!got.empty()) got += ";";
      got += std::string(1, m.letter) + "=" + m.hostRoot;
    }
    EXPECT_EQ(got, c.expected) << c.table;
  }
}

TEST(DriveTable, DefaultsAndTheEnvironment) {
  auto defaults = dos::DefaultDriveTable();
  ASSERT_FALSE(defaults.empty());
  EXPECT_EQ(defaults[0].letter, 'C');
  EXPECT_EQ(defaults[0].hostRoot, "/");
  for (size_t i = 2; i < defaults.size(); ++i) EXPECT_TRUE(defaults[i].removable);
  kril::test::TempDir dir;
  setenv("KRIL_DRIVES", ("C=/;G!=" + dir.path()).c_str(), 1);
  dos::ResetDriveTable();
  EXPECT_EQ(dos::IoctlRemovable(7), 0);
  EXPECT_EQ(dos::IoctlRemovable(3), 1);
  EXPECT_EQ(dos::IoctlRemovable(4), 0x0F);
  unsetenv("KRIL_DRIVES");
  dos::ResetDriveTable();
}

TEST(Drives, IoctlAndFreeSpace) {
  DriveMap drives("CD");
  drives.Add('F', drives.Root('D'), true);
  struct Case {
    int drive;  // 1 = A:, 0 = current
    int ioctl;
    bool space;
  } cases[] = {{0, 1, true},     {3, 1, true},      {4, 1, true},     {6, 0, true},
               {1, 0x0F, false}, {26, 0x0F, false}, {27, 0x0F, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(dos::IoctlRemovable(c.drive), c.ioctl) << c.drive;
    EXPECT_EQ(dos::DiskFree(c.drive) >= 0, c.space) << c.drive;
    EXPECT_EQ(dos::DiskSize(c.drive) >= dos::DiskFree(c.drive), true) << c.drive;
  }
  EXPECT_EQ(dos::SetCurrentDrive(0), dos::kInvalidDrive);
  EXPECT_EQ(dos::SetCurrentDrive(3), dos::kOk);
  EXPECT_EQ(dos::CurrentDrive(), 3);
}

TEST(Paths, CurrentDirectoriesPerDrive) {
  DriveMap drives("CD");
  drives.Dir('C').MakeDir("work/src");
  drives.Dir('D').MakeDir("Long Directory/x");
  ASSERT_EQ(dos::ChDir("C:\\WORK"), dos::kOk);
  ASSERT_EQ(dos::ChDir("src"), dos::kOk);  // relative to C:'s directory
  ASSERT_EQ(dos::SetCurrentDrive(3), dos::kOk);
  ASSERT_EQ(dos::ChDir("\\"), dos::kOk);
  std::string dir;
  ASSERT_EQ(dos::GetCurDir(3, dir), dos::kOk);
  EXPECT_EQ(dir, "WORK\\SRC");
  ASSERT_EQ(dos::GetCurDir(0, dir), dos::kOk);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(dos::GetCurDir(5, dir), dos::kInvalidDrive);
  struct Case {
    const char* path;
    int error;
    const char* full;
  } cases[] = {
      {"C:X.TXT", dos::kOk, "C:\\WORK\\SRC\\X.TXT"},
      {"C:..\\..\\..\\A", dos::kOk, "C:\\A"},
      {"C:\\WORK\\.\\SRC\\..\\Y", dos::kOk, "C:\\WORK\\Y"},
      {"c:/work/src/*.*", dos::kOk, "C:\\WORK\\SRC\\*.*"},
      {"X.TXT", dos::kOk, "D:\\X.TXT"},
      {"\\longdirectory.text", dos::kOk, "D:\\LONGDIRE.TEX"},  // cut as DOS does
      {"\\long directory", dos::kPathNotFound, ""},
      {"C:\\NONE\\X", dos::kPathNotFound, ""},
      {"Q:\\X", dos::kInvalidDrive, ""},
      {"C:\\WORK\\A|B\\C", dos::kPathNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string full;
    EXPECT_EQ(dos::FullPath(c.path, full), c.error) << c.path;
    if (!c.error) {
      EXPECT_EQ(full, c.full) << c.path;
    }
  }
  std::string alias;
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\LO*.*", dos::kDirectory, r), dos::kOk);
  ASSERT_EQ(dos::ChDir("D:\\" + r.name + "\\X"), dos::kOk);
  ASSERT_EQ(dos::GetCurDir(4, dir), dos::kOk);
  EXPECT_EQ(dir, r.name + "\\X");
  EXPECT_EQ(dos::ChDir("C:\\NONE"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChDir("Q:\\"), dos::kInvalidDrive);
}

TEST(Paths, MakeAndRemoveDirectories) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("full/f.txt", "");
  d.Write("file.txt", "");
  struct Case {
    int (*op)(std::string_view);
    const char* path;
    int error;
  } cases[] = {
      {dos::MkDir, "D:\\NEW", dos::kOk},
      {dos::MkDir, "D:\\NEW", dos::kAccessDenied},
      {dos::MkDir, "D:\\FILE.TXT", dos::kAccessDenied},
      {dos::MkDir, "D:\\NONE\\NEW", dos::kPathNotFound},
      {dos::MkDir, "D:\\", dos::kAccessDenied},
      {dos::RmDir, "D:\\FULL", dos::kAccessDenied},
      {dos::RmDir, "D:\\NONE", dos::kPathNotFound},
      {dos::RmDir, "D:\\FILE.TXT", dos::kPathNotFound},
      {dos::RmDir, "D:\\", dos::kAccessDenied},
      {dos::RmDir, "D:\\NEW", dos::kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.path), c.error) << c.path;
  ASSERT_EQ(dos::MkDir("D:\\CUR"), dos::kOk);
  ASSERT_EQ(dos::ChDir("D:\\CUR"), dos::kOk);
  EXPECT_EQ(dos::RmDir("D:\\CUR"), dos::kCurrentDirectory);
  EXPECT_TRUE(d.Exists("cur"));
}

TEST(Paths, ChangesBehindOurBackAreSeen) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("a/b/f.txt", "f");
  dos::Handle h;
  ASSERT_EQ(dos::Open("D:\\A\\B\\F.TXT", dos::kRead, h), dos::kOk);
  dos::Close(h);
  // Another program moves the tree away and builds a new one under the same names, in
  // the same clock tick.
  ASSERT_EQ(rename(d.Path("a").c_str(), d.Path("old").c_str()), 0);
  d.Write("a/b/g.txt", "g");
  EXPECT_EQ(dos::Open("D:\\A\\B\\F.TXT", dos::kRead, h), dos::kFileNotFound);
  ASSERT_EQ(dos::Open("D:\\A\\B\\G.TXT", dos::kRead, h), dos::kOk);
  dos::Close(h);
  // New names in a directory already listed.
  d.Write("a/b/Long Name Here.txt", "");
  d.Write("a/b/h.txt", "");
  EXPECT_EQ(dos::Open("D:\\A\\B\\H.TXT", dos::kRead, h), dos::kOk);
  dos::Close(h);
  ASSERT_EQ(dos::RmDir("D:\\OLD\\B"), dos::kAccessDenied);
  ASSERT_EQ(dos::Erase("D:\\OLD\\B\\F.TXT"), dos::kOk);
  ASSERT_EQ(dos::RmDir("D:\\OLD\\B"), dos::kOk);
  EXPECT_EQ(dos::ChDir("D:\\OLD\\B"), dos::kPathNotFound);
}

TEST(Paths, CurrentStateLivesInThePcMemory) {
  pc::headless::Start();
  {
    DriveMap drives("CD");
    drives.Dir('D').MakeDir("work");
    ASSERT_EQ(dos::SetCurrentDrive(3), dos::kOk);
    ASSERT_EQ(dos::ChDir("D:\\WORK"), dos::kOk);
    EXPECT_EQ(pc::Platform().currentDrive.load(), 3u);
    const uint8_t* slot = pc::Platform().curDir[3];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot + 1), slot[0]), "\\WORK");
  }
  pc::headless::Stop();
}

}  // namespace
