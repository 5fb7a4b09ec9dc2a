// The one-file copy and move engine on temporary drives: what a copy carries, and that
// no failure ever loses or damages the old target.
#include "fileops/engines/copy_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fileops/engines/move_batch.h"
#include "fileops/engines/tree_engine.h"
#include "platform/dos/internal.h"
#include "state/error.h"
#include "tests/fileops/fileops_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

// Each test sets files up on the host side of a temporary drive, calls the engine with DOS paths
// and checks the result on the host again. Host names are lower case and DOS names upper case, so
// one file has two spellings, and DosName leads from the first to the second.
class CopyEngineTest : public FileopsTest {
 protected:
  // A source file with an old stamp and the given attributes.
  void Source(const std::string& relative, const std::string& data, uint8_t attr = 0x20) {
    Write(relative, data);
    // The stamp goes back 400 days, so a copy that took the current time instead of the source's
    // would show a different one.
    std::filesystem::last_write_time(Host(relative), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(24 * 400));
    // Attributes come last, once the data is written, since values such as 0x21 contain the
    // read-only bit.
    if (attr != 0x20) {
      ASSERT_EQ(dos::SetAttr("C:\\" + DosName(relative), attr), dos::kOk);
    }
  }
  // "case1/src" becomes "CASE1\SRC". No drive or leading backslash is added, so callers put "C:\"
  // in front.
  static std::string DosName(std::string relative) {
    for (char& c : relative) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return relative;
  }
  // For tests that pass a progress record but do not check its counts.
  OpProgress progress_;
};

TEST_F(CopyEngineTest, CopyCarriesDataStampAndAttributes) {
  struct Case {
    const char* what;
    size_t size;
    uint8_t attr;
    bool targetExists;
    uint8_t targetAttr;
  };
  // The size of 3 MiB + 17 bytes is odd (3145745), so any even block size leaves a short last
  // piece.
  const Case cases[] = {
      {"plain new file", 5000, 0x20, false, 0},
      {"empty file", 0, 0x20, false, 0},
      {"read-only source", 70000, 0x21, false, 0},
      {"hidden and system source", 100, 0x26, false, 0},
      {"over an older file", 3 * 1024 * 1024 + 17, 0x20, true, 0x20},
      {"over a read-only file", 1234, 0x20, true, 0x21},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory pair per case keeps the final listing free of files from earlier cases.
    std::string dir = "case" + std::to_string(++n);
    MakeDir(dir + "/src");
    MakeDir(dir + "/dst");
    std::string data = Data(c.size, n);
    Source(dir + "/src/f.dat", data, c.attr);
    if (c.targetExists) {
      // The old target differs in length (99 bytes) and in seed (77 against 1 to 6), so a target
      // that was not replaced fails the hash check.
      Source(dir + "/dst/f.dat", Data(99, 77), 0x20);
      if (c.targetAttr != 0x20) dos::SetAttr("C:\\" + DosName(dir) + "\\DST\\F.DAT", c.targetAttr);
    }
    std::string src = "C:\\" + DosName(dir) + "\\SRC\\", dst = "C:\\" + DosName(dir) + "\\DST\\";
    OpProgress progress{static_cast<int64_t>(c.size), 0, nullptr};
    OpResult result = CopyFile(src, dst, "F.DAT", progress);
    EXPECT_EQ(result.code, kNoError) << result.name;
    // Hashes are compared rather than contents, so a failure prints two numbers and not megabytes
    // of data.
    EXPECT_EQ(Hash(Read(dir + "/dst/f.dat")), Hash(data));
    DosInfo from = Info(src + "F.DAT"), to = Info(dst + "F.DAT");
    EXPECT_EQ(to.time, from.time);
    EXPECT_EQ(to.attr, from.attr);
    EXPECT_EQ(progress.done, static_cast<int64_t>(c.size));
    EXPECT_EQ(Listing(dir + "/dst"), std::vector<std::string>{"f.dat"}) << "no temporary left";
  }
}

// A copy, by file or by tree, carries the source's permission bits, its exact modification
// time and its holes.
TEST_F(CopyEngineTest, CopyKeepsModeExactTimeAndHoles) {
  struct Case {
    const char* what;
    mode_t mode;
    // Data pieces of 4 KiB at these offsets (in units of 256 KiB) of a file of `units`
    // units; 0 units: a plain file of 10000 bytes.
    std::vector<int> dataAt;
    int units;
  };
  // With 256 KiB units, {0, 10} of 12 is a 3 MiB file with 4 KiB of data at 0 and at 2.5 MiB, and
  // {0} of 16 is 4 MiB with nothing after the first 4 KiB.
  const Case cases[] = {
      {"private key", 0600, {}, 0},
      {"program", 0750, {}, 0},
      {"hole in the middle", 0644, {0, 10}, 12},
      {"hole at the start", 0640, {10}, 11},
      {"hole at the end", 0644, {0}, 16},
      {"nothing but a hole", 0644, {}, 8},
  };
  constexpr int kUnitShift = 18;
  auto make = [&](const std::string& path, const Case& c, unsigned seed) {
    // The mode given here is subject to the umask, so the file starts private and fchmod sets the
    // exact mode at the end.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    if (c.units == 0) {
      std::string data = Data(10000, seed);
      ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    } else {
      // Setting the length without writing leaves the whole file a hole, and the writes below then
      // fill just the listed pieces. This also gives a file its trailing hole.
      ASSERT_EQ(ftruncate(fd, off_t(c.units) << kUnitShift), 0);
      for (int at : c.dataAt) {
        // The offset is added to the seed so that pieces of one file differ: file 3 uses seeds 3
        // and 13, and a misplaced piece changes the hash.
        std::string data = Data(4096, seed + unsigned(at));
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), off_t(at) << kUnitShift), 4096);
      }
    }
    // An odd second with a nanosecond part does not fit the two-second steps of a DOS stamp, so
    // the copy has to carry the host's own time. It is set after the writes, which would move it,
    // while fchmod leaves it alone.
    timespec times[2] = {{0, UTIME_OMIT}, {1500000001, 123456789}};
    ASSERT_EQ(futimens(fd, times), 0);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    close(fd);
  };
  auto expectSame = [&](const std::string& from, const std::string& to) {
    struct stat a, b;
    ASSERT_EQ(stat(Host(from).c_str(), &a), 0);
    ASSERT_EQ(stat(Host(to).c_str(), &b), 0) << to;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(b.st_mode & 07777, a.st_mode & 07777) << to;
    EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec) << to;
    EXPECT_EQ(b.st_mtim.tv_nsec, a.st_mtim.tv_nsec) << to;
    EXPECT_EQ(b.st_size, a.st_size) << to;
    // Blocks count 512 bytes, so 64 allow 32 KiB of difference in allocation. The smallest hole
    // above, 252 KiB after the data of "hole at the start", would add 504 if it were filled in.
    EXPECT_LE(b.st_blocks, a.st_blocks + 64) << to << ": holes filled in";
    EXPECT_EQ(Hash(Read(to)), Hash(Read(from))) << to;
  };
  MakeDir("tree");
  MakeDir("one");
  MakeDir("copy");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "f" + std::to_string(++n) + ".dat";
    make(Host("tree/" + name), c, unsigned(n));
    OpResult result = CopyFile("C:\\TREE\\", "C:\\ONE\\", DosName(name), progress_);
    EXPECT_EQ(result.code, kNoError) << result.name;
    expectSame("tree/" + name, "one/" + name);
  }
  // One tree copy takes all the files made in the loop. They land directly in COPY, with no TREE
  // directory inside it.
  OpResult result = CopyTree("C:\\TREE", "C:\\COPY", progress_);
  EXPECT_EQ(result.code, kNoError) << result.name;
  for (int i = 1; i <= n; ++i) {
    std::string name = "f" + std::to_string(i) + ".dat";
    expectSame("tree/" + name, "copy/" + name);
  }
}

// While a copy runs nothing stands under the target's name but the old file, and nothing
// another user could read; a step that asks to stop leaves the old target as it was.
TEST_F(CopyEngineTest, AStoppedCopyLeavesTheOldTargetAndNothingElse) {
  struct Watch {
    std::string dir;  // host path of the target directory
    int steps = 0;
    int stopAt;
    std::vector<std::string> exposed;
  };
  // The callback captures nothing and finds its state through the user pointer. It looks at the
  // target directory in the middle of the copy, when a temporary could be seen.
  auto step = [](const OpProgress&, void* user) {
    auto* w = static_cast<Watch*>(user);
    for (const auto& entry : std::filesystem::directory_iterator(w->dir)) {
      std::string name = entry.path().filename().string();
      struct stat st;
      // 077 selects the group and other bits: a temporary of mode 0600 passes, one of 0644 is
      // recorded. The old target is exempt, and a name that is gone before stat is skipped.
      if (stat(entry.path().c_str(), &st) == 0 && (st.st_mode & 077) && name != "a.dat")
        w->exposed.push_back(name);
    }
    // Returning false asks for the stop. With stopAt 1 the first call stops the copy; with 3 two
    // calls go through and the third stops it.
    return ++w->steps < w->stopAt;
  };
  const std::string old = Data(1000, 9);
  // Unnamed temporaries where the file system has them, named ones elsewhere.
  for (int stopAt : {1, 2, 3, -1, -2}) {
    SCOPED_TRACE(stopAt);
    // The sign picks the kind of temporary and must be read before the next line drops it: -2
    // means named temporaries and a stop at the second step.
    dos::detail::UseUnnamedTemps(stopAt > 0);
    stopAt = stopAt < 0 ? -stopAt : stopAt;
    // Three full blocks and a rest give at least four steps, so a stop at the third comes before
    // the copy is done.
    Write("a.dat", Data(3 * kCopyBlockBytes + 5, 1));
    Write("dst/a.dat", old);
    Watch watch{Host("dst"), 0, stopAt, {}};
    OpProgress progress{0, 0, step, &watch};
    OpResult result = CopyFile("C:\\", "C:\\DST\\", "A.DAT", progress);
    EXPECT_EQ(result.code, kOpStopped);
    EXPECT_EQ(Read("dst/a.dat"), old);
    EXPECT_EQ(Listing("dst"), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(watch.exposed, std::vector<std::string>{}) << "temporaries are private";
  }
  // The setting outlasts this test, so it is put back for those that follow.
  dos::detail::UseUnnamedTemps(true);
}

// A move across file systems with a batch erases its sources only when the batch is
// finished, after the sync.
TEST_F(CopyEngineTest, MovedSourcesWaitForTheBatch) {
  // No fault is asked for here; the drive merely counts as a file system of its own, so the move
  // has to copy and erase.
  FaultyDrive('E');
  Write("m1.dat", Data(5000, 1));
  Write("m2.dat", Data(7000, 2));
  // The read-only mark must neither stop the batch from erasing this source nor get lost on the
  // way.
  ASSERT_EQ(dos::SetAttr("C:\\M2.DAT", 0x21), dos::kOk);
  MoveBatch batch("E:\\");
  for (const char* name : {"M1.DAT", "M2.DAT"}) {
    OpResult result = MoveFile("C:\\", "E:\\", name, 0, progress_, &batch);
    EXPECT_EQ(result.code, kNoError) << result.name;
  }
  EXPECT_TRUE(Exists("m1.dat") && Exists("m2.dat")) << "no source goes before the sync";
  EXPECT_EQ(batch.Finish().code, kNoError);
  EXPECT_EQ(Listing(""), std::vector<std::string>{});
  EXPECT_EQ(Info("E:\\M2.DAT").attr & 0x01, 0x01);
  EXPECT_EQ(Info("E:\\M1.DAT").size, 5000u);
}

TEST_F(CopyEngineTest, SameFileThroughAnotherDriveLetterIsRefused) {
  MakeDir("home/x");
  std::string data = Data(4096);
  Write("home/x/a.txt", data);
  // D: now leads to the directory that C: knows as HOME\X, so the two paths differ as text but
  // name one file. Copying would overwrite the source with itself, and a move would then erase the
  // sole copy.
  Map('D', Host("home/x"));
  OpProgress progress;
  OpResult result = CopyFile("C:\\HOME\\X\\", "D:\\", "A.TXT", progress);
  EXPECT_EQ(result.code, WriteError);
  EXPECT_EQ(result.name, "D:\\A.TXT");
  EXPECT_EQ(Read("home/x/a.txt"), data);
  EXPECT_EQ(Listing("home/x"), std::vector<std::string>{"a.txt"});
  result = MoveFile("C:\\HOME\\X\\", "D:\\", "A.TXT", 4096, progress);
  EXPECT_EQ(result.code, WriteError);
  EXPECT_EQ(Read("home/x/a.txt"), data);
}

TEST_F(CopyEngineTest, SameFileThroughALinkIsRefused) {
  MakeDir("real");
  Write("real/a.txt", "keep me");
  // Here both paths are on the same drive, so different drive letters cannot be what gives the
  // file away.
  Link("real", "alias");
  OpProgress progress;
  OpResult result = CopyFile("C:\\REAL\\", "C:\\ALIAS\\", "A.TXT", progress);
  EXPECT_EQ(result.code, WriteError);
  EXPECT_EQ(Read("real/a.txt"), "keep me");
}

TEST_F(CopyEngineTest, DiskFullOntoAnExistingFileKeepsTheOldTarget) {
  const std::string small = FaultyDrive('E', Capacity(400 * 1024));
  // The old target leaves too little room for a second copy beside it, but counts as
  // free space for the check, so the writing itself runs out of space.
  std::string old = Data(600 * 1024, 5);
  {
    // Plain host calls bypass the faulty drive, so 600 KiB can be stored although its capacity is
    // set to 400 KiB.
    FILE* f = fopen((small + "/big.dat").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(old.data(), 1, old.size(), f);
    fclose(f);
  }
  std::string data = Data(700 * 1024, 6);
  Write("big.dat", data);
  OpProgress progress;
  OpResult result = CopyFile("C:\\", "E:\\", "BIG.DAT", progress);
  EXPECT_EQ(result.code, WriteError);
  EXPECT_EQ(result.name, "E:\\BIG.DAT");
  std::string now;
  {
    FILE* f = fopen((small + "/big.dat").c_str(), "rb");
    ASSERT_TRUE(f);
    // One byte of extra room makes a longer file show: a 700 KiB target would read as 614401
    // bytes, not 614400.
    now.resize(old.size() + 1);
    now.resize(fread(now.data(), 1, now.size(), f));
    fclose(f);
  }
  EXPECT_EQ(Hash(now), Hash(old)) << "the old target is unchanged";
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(small))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.dat"}) << "no temporary file left";
}

TEST_F(CopyEngineTest, NoSpaceCheckCountsTheReplacedFileAndErasesNothing) {
  const std::string small = FaultyDrive('E', Capacity(256 * 1024));
  Write("huge.dat", Data(2 * 1024 * 1024));
  std::string old = Data(1000, 9);
  {
    FILE* f = fopen((small + "/huge.dat").c_str(), "wb");
    fwrite(old.data(), 1, old.size(), f);
    fclose(f);
  }
  OpProgress progress;
  OpResult result = CopyFile("C:\\", "E:\\", "HUGE.DAT", progress);
  // The 2 MiB source exceeds the 256 KiB drive even with the old 1000 bytes counted as free. The
  // refusal has its own code, unlike the WriteError of a copy that runs out while writing.
  EXPECT_EQ(result.code, NoSpaceError);
  EXPECT_EQ(result.name, "E:\\HUGE.DAT");
  EXPECT_TRUE(std::filesystem::exists(small + "/huge.dat")) << "an old target is not erased";
  EXPECT_EQ(std::filesystem::file_size(small + "/huge.dat"), old.size());
}

TEST_F(CopyEngineTest, UnwritableTargetDirectoryLeavesNothing) {
  MakeDir("src");
  MakeDir("ro");
  Write("src/a.txt", "data");
  Write("ro/a.txt", "old");
  // The user nobody must be able to reach the files, so that the closed target directory is the
  // one obstacle.
  drives_->Dir('C').OpenToAll();
  chmod(Host("src").c_str(), 0777);
  chmod(Host("src/a.txt").c_str(), 0644);
  chmod(Host("ro").c_str(), 0555);
  // The old target itself stays writable, so an engine that wrote into it in place would succeed
  // here and change "old".
  chmod(Host("ro/a.txt").c_str(), 0666);
  // Root is not held back by permission bits, so the copy runs as another user. The lambda folds
  // its checks into a status, 0 for the expected error, and a negative status means it could not
  // run.
  int status = kril::test::RunAsNobody([] {
    OpProgress progress;
    OpResult result = CopyFile("C:\\SRC\\", "C:\\RO\\", "A.TXT", progress);
    return result.code == WriteError && result.name == "C:\\RO\\A.TXT" ? 0 : 1;
  });
  if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read("ro/a.txt"), "old");
  EXPECT_EQ(Listing("ro"), std::vector<std::string>{"a.txt"});
}

TEST_F(CopyEngineTest, ReadErrorInTheMiddleKeepsTheOldTarget) {
  // Its data fails to read after the first 12 KiB, as a bad sector's would.
  const std::string bad = FaultyDrive('E', ReadErrorAt(12 * 1024, "bad.dat"));
  WriteHostFile(bad + "/bad.dat", Data(64 * 1024, 8));
  std::string old = Data(5000, 3);
  Write("bad.dat", old);
  OpProgress progress;
  // The target already exists and 12 KiB of the source can be read, so good data is at hand before
  // the failure; none of it may reach the old file.
  OpResult result = CopyFile("E:\\", "C:\\", "BAD.DAT", progress);
  EXPECT_EQ(result.code, ReadError);
  EXPECT_EQ(result.name, "E:\\BAD.DAT");
  EXPECT_EQ(Hash(Read("bad.dat")), Hash(old));
  EXPECT_EQ(Listing(""), std::vector<std::string>{"bad.dat"});
}

TEST_F(CopyEngineTest, MissingSourceIsAReadError) {
  OpProgress progress;
  // Source and target are the same path here, yet the error is the missing source's and not the
  // WriteError for copying a file onto itself.
  OpResult result = CopyFile("C:\\", "C:\\", "NONE.TXT", progress);
  EXPECT_EQ(result.code, ReadError);
  EXPECT_EQ(result.name, "C:\\NONE.TXT");
}

TEST_F(CopyEngineTest, ProgressStepsPerBlock) {
  Write("a.dat", Data(3 * kCopyBlockBytes + 5));
  MakeDir("t");
  // Static, so that the lambda can reach it without a capture; it is reset because it keeps its
  // value if the test runs again.
  static int steps;
  steps = 0;
  OpProgress progress{0, 0, [](const OpProgress&, void*) { return ++steps > 0; }};
  OpResult result = CopyFile("C:\\", "C:\\T\\", "A.DAT", progress);
  EXPECT_EQ(result.code, kNoError);
  // Three full blocks plus 5 bytes make four pieces at the least.
  EXPECT_GE(steps, 4);
  EXPECT_EQ(progress.done, static_cast<int64_t>(3 * kCopyBlockBytes + 5));
}

TEST_F(CopyEngineTest, MoveKeepsStampAndAttributesWithinAndAcrossFileSystems) {
  FaultyDrive('E');
  MakeDir("t");
  // The first target shares the source's file system; the second has its own, so the data is
  // copied and the source erased.
  const char* targets[] = {"C:\\T\\", "E:\\"};
  int n = 0;
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    std::string name = "m" + std::to_string(++n) + ".dat";
    std::string data = Data(200000, n);
    Source(name, data, 0x21);
    // Taken before the move, since the source no longer exists afterwards.
    DosInfo before = Info("C:\\" + DosName(name));
    OpProgress progress;
    OpResult result = MoveFile("C:\\", target, DosName(name), 200000, progress);
    EXPECT_EQ(result.code, kNoError) << result.name;
    EXPECT_FALSE(Exists(name));
    DosInfo after = Info(target + DosName(name));
    EXPECT_TRUE(after.found);
    EXPECT_EQ(after.time, before.time);
    EXPECT_EQ(after.attr, before.attr);
    // On both routes the size handed to MoveFile counts as done in full.
    EXPECT_EQ(progress.done, 200000);
  }
}

}  // namespace
}  // namespace fileopstest
