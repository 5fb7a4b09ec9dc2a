// Temporary files put in place whole: nothing under the real name before the commit,
// nothing at all after a kill, the modes a commit gives, links followed or replaced as
// asked, the errors, and the removal of a killed program's leftovers.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;
using kril::test::TempDir;

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int WriteText(dos::Handle h, std::string_view text) {
  size_t done = 0;
  return dos::Write(h, text.data(), text.size(), done);
}

// Both kinds of temporary: unnamed, and named as on a file system without O_TMPFILE.
class TempFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { dos::detail::UseUnnamedTemps(GetParam()); }
  void TearDown() override { dos::detail::UseUnnamedTemps(true); }
};

TEST_P(TempFiles, NothingHasTheRealNameBeforeTheCommit) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("old.txt", "old text");
  struct Case {
    const char* target;
    unsigned flags;
    int error;
    const char* after;  // what old.txt / new.txt holds afterwards
  } cases[] = {
      {"D:\\NEW.TXT", 0, dos::kOk, "fresh"},
      {"D:\\OLD.TXT", dos::kTempReplace | dos::kTempDurable, dos::kOk, "fresh"},
      {"D:\\OLD.TXT", 0, dos::kFileExists, "old text"},
      {"D:\\NODIR\\X.TXT", 0, dos::kPathNotFound, nullptr},
      {"D:\\*.TXT", 0, dos::kFileNotFound, nullptr},
  };
  for (const Case& c : cases) {
    d.Write("old.txt", "old text");
    unlink(d.Path("new.txt").c_str());
    std::set<std::string> before = Names(d.path());
    dos::Handle h;
    ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
    ASSERT_EQ(WriteText(h, "fresh"), dos::kOk);
    std::set<std::string> during = Names(d.path());
    if (GetParam()) {
      EXPECT_EQ(during, before) << "an unnamed temporary has no name";
    } else {
      ASSERT_EQ(during.size(), before.size() + 1);
      for (const std::string& n : during)
        if (!before.count(n)) {
          EXPECT_EQ(n.size(), 12u) << n;
          EXPECT_EQ(n.substr(0, 3) + n.substr(8), "$kr.$$$") << n;
          EXPECT_EQ(ModeOf(d.Path(n)), 0600u) << n;
        }
    }
    EXPECT_EQ(dos::CommitTemp(h, c.target, c.flags), c.error) << c.target;
    if (c.after) {
      std::string name = std::string(c.target) == "D:\\NEW.TXT" ? "new.txt" : "old.txt";
      EXPECT_EQ(d.Read(name), c.after) << c.target;
    }
    // Whatever the outcome, the temporary is gone and its handle closed.
    std::set<std::string> after = Names(d.path());
    after.erase("new.txt");
    EXPECT_EQ(after, before) << c.target;
    EXPECT_EQ(dos::Close(h), dos::kInvalidHandle);
    // The cached listing knows the file at once.
    dos::SearchRec rec;
    if (c.error == dos::kOk) {
      EXPECT_EQ(dos::FindFirst(c.target, 0, rec), dos::kOk) << c.target;
      EXPECT_EQ(rec.size, 5u) << c.target;
    }
    dos::FindClose(rec);
  }
}

TEST_P(TempFiles, AbandonedOrClosedTemporariesLeaveNothing) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  std::set<std::string> before = Names(d.path());
  for (bool viaClose : {false, true}) {
    dos::Handle h;
    ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
    ASSERT_EQ(WriteText(h, "data"), dos::kOk);
    EXPECT_EQ(viaClose ? dos::Close(h) : dos::AbandonTemp(h), dos::kOk);
    EXPECT_EQ(Names(d.path()), before);
    EXPECT_EQ(dos::CommitTemp(h, "D:\\X.TXT"), dos::kInvalidHandle);
  }
}

// A program killed while writing leaves nothing under the real name; with unnamed
// temporaries nothing at all, and a named one is removed at the next start.
TEST_P(TempFiles, AKilledWriterLeavesNothingBehind) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("state.dat", "previous");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dos::Handle h;
    if (dos::CreateTemp("D:\\", h) != dos::kOk) _exit(1);
    std::string block(1 << 16, 'x');
    WriteText(h, block);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);
  // Its temporary is held while it lives.
  EXPECT_EQ(dos::RemoveStaleTempsIn(d.path()), 0);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(d.Read("state.dat"), "previous");
  std::set<std::string> left = Names(d.path());
  EXPECT_EQ(left.size(), GetParam() ? 1u : 2u);
  EXPECT_EQ(dos::RemoveStaleTempsIn(d.path()), GetParam() ? 0 : 1);
  EXPECT_EQ(Names(d.path()), std::set<std::string>{"state.dat"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, TempFiles, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST(TempFileModes, TheCommitGivesTheModeAsked) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  mode_t mask = umask(022);
  struct Case {
    const char* what;
    mode_t source;  // 0: no source handle
    mode_t old;     // 0: no file replaced
    unsigned flags;
    mode_t expected;
  } cases[] = {
      {"a copy of a private key stays private", 0600, 0, 0, 0600},
      {"a copy of a program stays executable", 0750, 0, 0, 0750},
      {"set-id bits are not copied", 04755, 0, 0, 0755},
      {"the source's mode wins over the replaced file's", 0600, 0644, dos::kTempReplace, 0600},
      {"a save keeps the replaced file's mode", 0, 0640, dos::kTempReplace | dos::kTempKeepMode,
       0640},
      {"a new file gets the mode new files get", 0, 0, 0, 0644},
      {"a private file stays 0600", 0, 0, dos::kTempPrivate, 0600},
  };
  for (const Case& c : cases) {
    d.Write("src.dat", "source");
    chmod(d.Path("src.dat").c_str(), c.source ? c.source : 0644);
    unlink(d.Path("dst.dat").c_str());
    if (c.old) {
      d.Write("dst.dat", "old");
      chmod(d.Path("dst.dat").c_str(), c.old);
    }
    dos::Handle src = dos::kNoHandle, h;
    if (c.source) {
      ASSERT_EQ(dos::Open("D:\\SRC.DAT", dos::kRead, src), dos::kOk);
    }
    ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
    ASSERT_EQ(WriteText(h, "new"), dos::kOk);
    EXPECT_EQ(dos::CommitTemp(h, "D:\\DST.DAT", c.flags, src), dos::kOk) << c.what;
    EXPECT_EQ(ModeOf(d.Path("dst.dat")), c.expected) << c.what;
    EXPECT_EQ(d.Read("dst.dat"), "new") << c.what;
    if (src != dos::kNoHandle) dos::Close(src);
  }
  umask(mask);
}

TEST(TempFileModes, StampAndAttributesArriveWithTheName) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  dos::Handle h;
  ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
  ASSERT_EQ(WriteText(h, "x"), dos::kOk);
  uint32_t stamp = dos::PackTime(2001, 7, 14, 13, 30, 58);
  ASSERT_EQ(dos::SetFileTime(h, stamp), dos::kOk);
  ASSERT_EQ(dos::SetHandleAttr(h, dos::kReadOnly | dos::kArchive), dos::kOk);
  ASSERT_EQ(dos::CommitTemp(h, "D:\\STAMPED.TXT"), dos::kOk);
  dos::SearchRec rec;
  ASSERT_EQ(dos::FindFirst("D:\\STAMPED.TXT", dos::kAnyFile, rec), dos::kOk);
  EXPECT_EQ(rec.time, stamp);
  EXPECT_TRUE(rec.attr & dos::kReadOnly);
  dos::FindClose(rec);
  EXPECT_EQ(ModeOf(d.Path("stamped.txt")) & 0222, 0u);
}

// An editor saving through a link replaces the link's final target, which may lie
// outside every drive, and the link stays a link; a state file never follows a link
// planted under its name.
TEST(TempFileLinks, ALinkIsFollowedOnlyWhenAsked) {
  TempDir outside;
  outside.Write("real.txt", "real text");
  chmod(outside.Path("real.txt").c_str(), 0640);
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  ASSERT_EQ(symlink(outside.Path("real.txt").c_str(), d.Path("hop.txt").c_str()), 0);
  ASSERT_EQ(symlink("hop.txt", d.Path("link.txt").c_str()), 0);

  dos::Handle h;
  ASSERT_EQ(dos::CreateTempFor("D:\\LINK.TXT", h), dos::kOk);
  ASSERT_EQ(WriteText(h, "saved"), dos::kOk);
  ASSERT_EQ(dos::CommitTemp(
                h, "D:\\LINK.TXT",
                dos::kTempReplace | dos::kTempFollowLink | dos::kTempKeepMode | dos::kTempDurable),
            dos::kOk);
  EXPECT_TRUE(IsLink(d.Path("link.txt")));
  EXPECT_TRUE(IsLink(d.Path("hop.txt")));
  EXPECT_EQ(outside.Read("real.txt"), "saved");
  EXPECT_EQ(ModeOf(outside.Path("real.txt")), 0640u);
  EXPECT_EQ(Names(outside.path()), std::set<std::string>{"real.txt"});

  ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
  ASSERT_EQ(WriteText(h, "state"), dos::kOk);
  ASSERT_EQ(dos::CommitTemp(h, "D:\\LINK.TXT", dos::kTempReplace), dos::kOk);
  EXPECT_FALSE(IsLink(d.Path("link.txt")));
  EXPECT_EQ(d.Read("link.txt"), "state");
  EXPECT_EQ(outside.Read("real.txt"), "saved");
}

TEST(TempFileErrors, ADirectoryThatCannotTakeAFile) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.MakeDir("shut");
  d.Write("file.txt", "x");
  struct Case {
    const char* dir;
    int error;
  } cases[] = {
      {"D:\\NONE", dos::kPathNotFound},
      {"D:\\NONE\\DEEPER\\", dos::kPathNotFound},
      {"D:\\FILE.TXT", dos::kPathNotFound},
      {"K:\\", dos::kInvalidDrive},
  };
  for (const Case& c : cases) {
    dos::Handle h = 7;
    EXPECT_EQ(dos::CreateTemp(c.dir, h), c.error) << c.dir;
    EXPECT_EQ(h, dos::kNoHandle);
  }
  dos::Handle h;
  ASSERT_EQ(dos::CreateTemp("D:\\SHUT\\", h), dos::kOk);
  dos::AbandonTemp(h);
  // As another user, in a folder that user may not write: a distinct answer, so a caller
  // can write in place instead.
  d.OpenToAll();
  chmod(d.Path("shut").c_str(), 0755);
  int code = kril::test::RunAsNobody([&] {
    dos::Handle t;
    int named = (dos::detail::UseUnnamedTemps(false), dos::CreateTemp("D:\\SHUT", t));
    dos::detail::UseUnnamedTemps(true);
    int unnamed = dos::CreateTemp("D:\\SHUT", t);
    return named == dos::kAccessDenied && unnamed == dos::kAccessDenied ? 0 : 1;
  });
  if (code < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Names(d.Path("shut")), std::set<std::string>{});
}

// By exact host name: a case twin is another file, never replaced, and both arrive.
TEST(TempFileLongNames, ACaseTwinIsAnotherFile) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("Notes.txt", "upper");
  d.MakeDir("dir.txt");
  struct Case {
    const char* id;
    unsigned flags;
    int error;
    const char* notes;  // Notes.txt afterwards
    const char* twin;   // notes.txt afterwards ("" when absent)
  } cases[] = {
      {"notes.txt", 0, dos::kOk, "upper", "new"},
      {"notes.txt", 0, dos::kFileExists, "upper", "new"},
      {"Notes.txt", dos::kTempReplace, dos::kOk, "new", "new"},
      {"dir.txt", dos::kTempReplace, dos::kAccessDenied, "new", "new"},
      {"a/b", 0, dos::kPathNotFound, "new", "new"},
  };
  for (const Case& c : cases) {
    dos::Handle h;
    ASSERT_EQ(dos::CreateTemp("D:\\", h), dos::kOk);
    ASSERT_EQ(WriteText(h, "new"), dos::kOk);
    std::string dosName = "?";
    EXPECT_EQ(dos::CommitTempLong(h, "D:\\", c.id, c.flags, dos::kNoHandle, dosName), c.error)
        << c.id;
    EXPECT_EQ(d.Read("Notes.txt"), c.notes) << c.id;
    EXPECT_EQ(d.Read("notes.txt"), c.twin) << c.id;
    if (c.error == dos::kOk) {
      // The name handed back names the new file in the listing.
      dos::Handle r;
      ASSERT_EQ(dos::Open("D:\\" + dosName, dos::kRead, r), dos::kOk) << dosName;
      char buffer[8] = {};
      size_t done = 0;
      dos::Read(r, buffer, sizeof buffer, done);
      EXPECT_EQ(std::string(buffer, done), "new") << dosName;
      dos::Close(r);
    } else {
      EXPECT_EQ(dosName, "") << c.id;
    }
  }
  EXPECT_EQ(Names(d.path()), (std::set<std::string>{"Notes.txt", "notes.txt", "dir.txt"}));
}

TEST(StaleTemps, OnlyTheProgramsOwnDeadLeftoversGo) {
  TempDir home;
  const char* stale[] = {"$KR0001A.$$$", "$kr00abc.$$$", "KRIL0003.$$$",
                         "kril.cf$",     "KRIL.SE$",     "kril.tm$"};
  const char* kept[] = {"kril.cfg",    "$KR0001A.TXT", "KRILNOTE.$$$",
                        "$kr0001.$$$", "notes.$$$",    "held.$$$"};
  for (const char* n : stale) home.Write(n, "left over");
  for (const char* n : kept) home.Write(n, "keep me");
  // A running program's temporary is locked; a link under a temporary's name goes, never
  // its target.
  home.Write("$kr0beef.$$$", "in use");
  int held = open(home.Path("$kr0beef.$$$").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  TempDir elsewhere;
  elsewhere.Write("precious", "root's file");
  ASSERT_EQ(symlink(elsewhere.Path("precious").c_str(), home.Path("$kr11111.$$$").c_str()), 0);
  home.MakeDir("KRIL0009.$$$");  // a directory is nobody's temporary

  EXPECT_EQ(dos::RemoveStaleTempsIn(home.path()), 7);
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({"$kr0beef.$$$", "KRIL0009.$$$"});
  EXPECT_EQ(Names(home.path()), expected);
  EXPECT_EQ(elsewhere.Read("precious"), "root's file");
  close(held);
}

TEST(DiskFreeAt, TheFileSystemOfThePathNotOfTheDrive) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.MakeDir("sub");
  // /proc is another file system with no free space: a directory reached there answers
  // for it, while the drive's root answers for its own.
  ASSERT_EQ(symlink("/proc", d.Path("other").c_str()), 0);
  int64_t root = dos::DiskFree(0);
  ASSERT_GT(root, 0);
  EXPECT_EQ(dos::DiskFreeAt("D:\\OTHER"), 0);
  EXPECT_EQ(dos::DiskFreeAt("D:\\OTHER\\"), 0);
  EXPECT_EQ(dos::DiskFreeAt("D:\\OTHER\\NEWFILE.TXT"), 0);
  EXPECT_GT(dos::DiskFreeAt("D:\\SUB"), 0);
  EXPECT_GT(dos::DiskFreeAt("D:\\NEWFILE.TXT"), 0);
  EXPECT_EQ(dos::DiskFreeAt("D:\\NONE\\X.TXT"), -1);
  EXPECT_EQ(dos::DiskFreeAt("K:\\"), -1);
}

TEST(SyncFileSystem, SyncsWhatAPathIsOn) {
  DriveMap drives("D");
  drives.Dir('D').Write("f.txt", "x");
  EXPECT_EQ(dos::SyncFileSystem("D:\\"), dos::kOk);
  EXPECT_EQ(dos::SyncFileSystem("D:\\F.TXT"), dos::kOk);
  EXPECT_EQ(dos::SyncFileSystem("D:\\NONE\\X"), dos::kPathNotFound);
  dos::Handle h;
  ASSERT_EQ(dos::Open("D:\\F.TXT", dos::kReadWrite, h), dos::kOk);
  EXPECT_EQ(dos::SyncFile(h), dos::kOk);
  dos::Close(h);
  EXPECT_EQ(dos::SyncFile(h), dos::kInvalidHandle);
}

}  // namespace
