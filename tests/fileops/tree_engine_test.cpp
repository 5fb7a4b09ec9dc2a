// The tree walks on temporary drives: counts, delete, copy and move over a tree holding
// hidden and read-only files, empty directories and every kind of symbolic link.
#include "fileops/engines/tree_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fileops/engines/copy_engine.h"
#include "platform/dos/internal.h"
#include "state/error.h"
#include "tests/fileops/fileops_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

class TreeEngineTest : public FileopsTest {
 protected:
  void SetUp() override {
    FileopsTest::SetUp();
    Write("tree/a.txt", Data(100, 1));
    Write("tree/ro.txt", Data(50, 2));
    Write("tree/.hid", Data(10, 3));
    Write("tree/sub/b.txt", Data(30, 4));
    Write("tree/sub/deep/c.txt", Data(20, 5));
    MakeDir("tree/empty");
    Write("outside/precious.txt", "precious");
    Link(".", "tree/loop");
    Link("../outside", "tree/out");
    Link("a.txt", "tree/filelink");
    Link("nowhere", "tree/dangling");
    ASSERT_EQ(dos::SetAttr("C:\\TREE\\RO.TXT", 0x21), dos::kOk);
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(Read("outside/precious.txt"), "precious");
    EXPECT_EQ(Listing("outside"), std::vector<std::string>{"precious.txt"});
  }
  // The copy of the tree's files and directories under `root` (a host path).
  void ExpectCopied(const std::string& root, bool fileLink = true) {
    auto read = [&](const std::string& rel) {
      FILE* f = fopen((root + "/" + rel).c_str(), "rb");
      std::string s;
      if (!f) return std::string("<missing>");
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
      fclose(f);
      return s;
    };
    EXPECT_EQ(read("a.txt"), Data(100, 1));
    EXPECT_EQ(read("ro.txt"), Data(50, 2));
    EXPECT_EQ(read(".hid"), Data(10, 3));
    EXPECT_EQ(read("sub/b.txt"), Data(30, 4));
    EXPECT_EQ(read("sub/deep/c.txt"), Data(20, 5));
    if (fileLink) {
      EXPECT_EQ(read("filelink"), Data(100, 1)) << "a link to a file copies as that file";
    }
    struct stat st;
    EXPECT_EQ(lstat((root + "/empty").c_str(), &st), 0);
    // Directory links and dangling links are made again with their own text, never entered.
    for (auto [name, text] :
         {std::pair{"loop", "."}, {"out", "../outside"}, {"dangling", "nowhere"}})
      EXPECT_EQ(LinkText(root + "/" + name), text) << name;
    EXPECT_EQ(lstat((root + "/loop/a.txt").c_str(), &st), 0)
        << "the copied loop points at the copy";
  }
  static std::string LinkText(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "<not a link>" : std::string(buf, size_t(n));
  }
};

TEST_F(TreeEngineTest, CountTakesEachLinkAsOneEntryAndNeverFollowsIt) {
  TreeCounts counts;
  CountTree("C:\\TREE", counts);
  EXPECT_EQ(counts.dirs, 3u) << "sub, sub\\deep, empty";
  EXPECT_EQ(counts.files, 9u) << "five files and four links";
  EXPECT_EQ(counts.bytes, 100 + 50 + 10 + 30 + 20 + 100);
  TreeCounts again;
  CountTree("C:\\TREE\\", again);
  EXPECT_EQ(again.files, counts.files) << "the trailing backslash is optional";
}

TEST_F(TreeEngineTest, CountsAreNotCappedAt65535) {
  kril::test::AddManyEntries(drives_->Root('C'), "many", 70000);
  TreeCounts counts;
  CountTree("C:\\MANY", counts);
  EXPECT_EQ(counts.files + counts.dirs, 70000u);
}

TEST_F(TreeEngineTest, DeleteRemovesLinksNotWhatTheyPointTo) {
  TreeCounts counts;
  CountTree("C:\\TREE", counts);
  OpProgress progress{counts.bytes, 0, nullptr};
  OpResult result = DeleteTree("C:\\TREE", progress);
  EXPECT_EQ(result.code, kNoError) << result.name;
  EXPECT_EQ(Listing("tree"), std::vector<std::string>{});
  // The link to A.TXT shows 0 bytes once A.TXT is gone.
  EXPECT_EQ(progress.done, counts.bytes - 100);
  ExpectOutsideIntact();
}

TEST_F(TreeEngineTest, DeleteStopsAtAFileItCannotErase) {
  Write("tree/sub/zz.txt", "stuck");
  if (std::system(("chattr +i " + Host("tree/sub/zz.txt") + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files on this file system";
  OpProgress progress;
  OpResult result = DeleteTree("C:\\TREE", progress);
  std::system(("chattr -i " + Host("tree/sub/zz.txt")).c_str());
  EXPECT_NE(result.code, kNoError);
  EXPECT_EQ(result.name, "C:\\TREE\\SUB\\ZZ.TXT");
  EXPECT_FALSE(Exists("tree/a.txt")) << "files before the failure are gone";
  EXPECT_TRUE(Exists("tree/sub/zz.txt"));
  EXPECT_TRUE(Exists("tree/sub/deep/c.txt")) << "what comes after the failure stays";
}

// The files of a directory are erased several at once, yet a delete still ends at the
// first file that cannot go, in the order of the walk, with everything after it left:
// whether the directory, the host's flags of the file or its owner keep it, or a stop.
TEST_F(TreeEngineTest, ADeleteOfManyFilesEndsAtItsFirstFailureInOrder) {
  enum Kind { kKept, kOwned, kLocked, kStop };
  struct Case {
    const char* what;
    Kind kind;
    int firstLeft;  // the first file that must stay (the one that fails)
  } cases[] = {
      {"a file the host keeps (immutable)", kKept, 75},
      {"another's file in a sticky directory, as nobody", kOwned, 75},
      {"a directory nobody may change, as nobody", kLocked, 0},
      {"a stop asked by the progress step at its third call", kStop, -1},
  };
  constexpr int kFiles = 150;
  auto name = [](int i) { return Numbered("f%03d.dat", i); };
  auto size = [](int i) { return size_t(i * 7 + 1); };
  drives_->Dir('C').OpenToAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "many" + std::to_string(&c - cases);
    const std::string tree = "C:\\" + dos::detail::Upper(dir);
    for (int i = 0; i < kFiles; ++i) Write(dir + "/" + name(i), Data(size(i), unsigned(i)));
    Write(dir + "/sub/after.txt", "after");
    const std::string stuck = Host(dir + "/" + name(75));
    bool asNobody = c.kind == kOwned || c.kind == kLocked;
    if (c.kind == kKept && std::system(("chattr +i " + stuck + " 2>/dev/null").c_str()) != 0) {
      std::printf("no immutable files on this file system: case skipped\n");
      continue;
    }
    if (c.kind == kOwned) {
      // Everything is nobody's but the one file, in a directory open to all (as /tmp).
      chmod(Host(dir).c_str(), 01777);
      for (int i = 0; i < kFiles; ++i) {
        if (i == 75) continue;
        ASSERT_EQ(chown(Host(dir + "/" + name(i)).c_str(), 65534, 65534), 0);
      }
    }
    struct Stop {
      int calls = 0, at;
    } stop{0, c.kind == kStop ? 3 : 0};
    auto step = [](const OpProgress&, void* user) {
      auto* s = static_cast<Stop*>(user);
      return s->at == 0 || ++s->calls < s->at;
    };
    OpProgress progress{0, 0, step, &stop};
    OpResult result;
    if (asNobody) {
      int status = kril::test::RunAsNobody([&] {
        OpResult r = DeleteTree(tree, progress);
        return r.code == kOpDelete && r.name == tree + "\\" + dos::detail::Upper(name(c.firstLeft))
                   ? 0
                   : 1;
      });
      if (status < 0) {
        std::printf("cannot run as user nobody: case skipped\n");
        continue;
      }
      EXPECT_EQ(status, 0) << "the failure names the file that stays";
    } else {
      result = DeleteTree(tree, progress);
    }
    if (c.kind == kKept) std::system(("chattr -i " + stuck).c_str());

    int firstLeft = 0;
    while (firstLeft < kFiles && !Exists(dir + "/" + name(firstLeft))) ++firstLeft;
    if (c.kind == kStop) {
      EXPECT_EQ(result.code, kOpStopped);
      EXPECT_GT(firstLeft, 1) << "two steps let files go";
      EXPECT_LT(firstLeft, kFiles);
    } else {
      EXPECT_EQ(firstLeft, c.firstLeft);
    }
    if (!asNobody) {
      EXPECT_EQ(result.name, tree + "\\" + dos::detail::Upper(name(firstLeft)));
      int64_t counted = 0;
      for (int i = 0; i < firstLeft; ++i) counted += int64_t(size(i));
      EXPECT_EQ(progress.done, counted) << "the bar counts exactly the files that went";
    }
    for (int i = firstLeft; i < kFiles; ++i)
      EXPECT_TRUE(Exists(dir + "/" + name(i))) << name(i) << ": what comes after it stays";
    EXPECT_TRUE(Exists(dir + "/sub/after.txt"));
  }
}

TEST_F(TreeEngineTest, CopyKeepsAttributesAndRecreatesLinks) {
  MakeDir("copy");
  TreeCounts counts;
  CountTree("C:\\TREE", counts);
  OpProgress progress{counts.bytes, 0, nullptr};
  OpResult result = CopyTree("C:\\TREE", "C:\\COPY", progress);
  EXPECT_EQ(result.code, kNoError) << result.name;
  ExpectCopied(Host("copy"));
  EXPECT_EQ(Info("C:\\COPY\\RO.TXT").attr & 0x01, 0x01);
  EXPECT_EQ(Info("C:\\TREE\\RO.TXT").time, Info("C:\\COPY\\RO.TXT").time);
  EXPECT_EQ(progress.done, counts.bytes);
  ExpectOutsideIntact();
  EXPECT_EQ(Listing("tree").size(), 9u) << "the source is untouched";
}

// The files of a copy are copied several at once, yet the copy ends at the first failure
// in the order of the walk: the bar counts exactly the files before it, and nothing else
// is left (no file behind it, no temporary, no partial file), whatever was under way.
TEST_F(TreeEngineTest, ACopyOfManyFilesEndsAtItsFirstFailureInOrder) {
  struct Case {
    const char* what;
    bool unnamed;  // unnamed temporaries, else named ones
    int stopAt;    // the progress step asks to stop at this call (0: never)
  } cases[] = {
      {"a source that cannot be read", true, 0},
      {"the same with named temporaries", false, 0},
      {"a stop asked by the progress step", true, 40},
  };
  constexpr int kFiles = 150, kBad = 75;
  auto name = [](int i) { return Numbered("f%03d.dat", i); };
  auto size = [](int i) { return size_t(i * 7 + 1); };
  for (int i = 0; i < kFiles; ++i) Write("many/" + name(i), Data(size(i), unsigned(i)));
  // A FIFO between F075.DAT and F076.DAT in the walk's order: it cannot be read as a file.
  ASSERT_EQ(mkfifo(Host("many/f075.fif").c_str(), 0644), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos::detail::UseUnnamedTemps(c.unnamed);
    const std::string copy = "copy" + std::to_string(&c - cases);
    MakeDir(copy);
    struct Stop {
      int calls = 0, at;
    } stop{0, c.stopAt};
    auto step = [](const OpProgress&, void* user) {
      auto* s = static_cast<Stop*>(user);
      return s->at == 0 || ++s->calls < s->at;
    };
    OpProgress progress{0, 0, step, &stop};
    OpResult result = CopyTree("C:\\MANY", "C:\\" + copy, progress);
    dos::detail::UseUnnamedTemps(true);

    const int before = c.stopAt ? c.stopAt : kBad + 1;  // files taken back before the end
    EXPECT_EQ(result.code, c.stopAt ? kOpStopped : kOpRead);
    if (!c.stopAt) {
      EXPECT_EQ(result.name, "C:\\MANY\\F075.FIF");
    }
    int64_t counted = 0;
    for (int i = 0; i < before; ++i) counted += int64_t(size(i));
    EXPECT_EQ(progress.done, counted);
    std::vector<std::string> expected;
    for (int i = 0; i < before; ++i) {
      expected.push_back(name(i));
      EXPECT_EQ(Read(copy + "/" + name(i)), Data(size(i), unsigned(i)));
    }
    EXPECT_EQ(Listing(copy), expected) << "the copy ends where it failed or was stopped";
  }
}

// A move across file systems copies the files of a directory as a tree copy does once its
// first file cannot be renamed. When it fails on the way every file is in one place only:
// moved whole, or still where it was.
TEST_F(TreeEngineTest, AMoveAcrossFileSystemsThatFailsLeavesEachFileInOnePlace) {
  const std::string other = FaultyDrive('E');
  constexpr int kFiles = 150, kBad = 75;
  auto name = [](int i) { return Numbered("f%03d.dat", i); };
  for (int i = 0; i < kFiles; ++i) Write("many/" + name(i), Data(size_t(i * 7 + 1), unsigned(i)));
  ASSERT_EQ(mkfifo(Host("many/f075.fif").c_str(), 0644), 0);
  ASSERT_EQ(dos::MkDir("E:\\MOVED"), dos::kOk);
  OpProgress progress;
  OpResult result = MoveTree("C:\\MANY", "E:\\MOVED", progress);
  EXPECT_EQ(result.code, kOpRead);
  EXPECT_EQ(result.name, "C:\\MANY\\F075.FIF");
  for (int i = 0; i < kFiles; ++i) {
    const std::string moved = other + "/moved/" + name(i);
    bool here = Exists("many/" + name(i)), there = access(moved.c_str(), F_OK) == 0;
    EXPECT_NE(here, there) << name(i);
    EXPECT_EQ(there, i <= kBad) << name(i) << ": the move ends where it failed";
    if (!there) continue;
    std::string data;
    if (FILE* f = fopen(moved.c_str(), "rb")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
      fclose(f);
    }
    EXPECT_EQ(data, Data(size_t(i * 7 + 1), unsigned(i))) << name(i);
  }
  EXPECT_TRUE(Exists("many/f075.fif"));
}

// The free space a tree copy counts down is asked again after a big file the walk copied
// itself: the file that no longer fits gets the space message, not a failed write.
TEST_F(TreeEngineTest, ATreeCopyThatRunsOutOfSpaceSaysSo) {
  const size_t small = 1000, big = 3 * kCopyBlockBytes;
  const std::string other = FaultyDrive('E', Capacity(int64_t(small + big + small / 2)));
  Write("full/a.dat", Data(small, 1));
  Write("full/m.big", Data(big, 2));
  Write("full/z.dat", Data(small, 3));
  ASSERT_EQ(dos::MkDir("E:\\FULL"), dos::kOk);
  OpProgress progress;
  OpResult result = CopyTree("C:\\FULL", "E:\\FULL", progress);
  EXPECT_EQ(result.code, kOpNoSpace);
  EXPECT_EQ(result.name, "E:\\FULL\\Z.DAT");
  EXPECT_EQ(access((other + "/full/z.dat").c_str(), F_OK), -1) << "nothing of it is written";
}

TEST_F(TreeEngineTest, MoveAcrossFileSystemsCarriesLinksAsLinks) {
  const std::string other = FaultyDrive('E');
  ASSERT_EQ(dos::MkDir("E:\\MOVED"), dos::kOk);
  OpProgress progress;
  OpResult result = MoveTree("C:\\TREE", "E:\\MOVED", progress);
  EXPECT_EQ(result.code, kNoError) << result.name;
  // FILELINK comes after A.TXT, which has moved by then: dangling, it moves as a link
  // and finds A.TXT again beside it.
  ExpectCopied(other + "/moved", false);
  EXPECT_EQ(LinkText(other + "/moved/filelink"), "a.txt");
  EXPECT_TRUE(Listing("tree").empty()) << "everything moved, links included";
  EXPECT_FALSE(Exists("tree/a.txt")) << "moved files are gone from the source";
  ExpectOutsideIntact();
}

// Copies and moves keep every entry's exact host name: case twins both arrive with their own data,
// a name in capitals keeps them, and so do the directories a copy makes.
TEST_F(TreeEngineTest, CopiesAndMovesKeepExactHostNamesAndCaseTwins) {
  Write("tw/NOTES.TXT", "upper");
  Write("tw/notes.txt", "lower");
  Write("tw/KEY.TXT", "key");
  Write("tw/SubDir/In.txt", "in");
  MakeDir("cp");
  MakeDir("mv");
  OpProgress progress;
  OpResult result = CopyTree("C:\\TW", "C:\\CP", progress);
  EXPECT_EQ(result.code, kNoError) << result.name;
  EXPECT_EQ(Listing("cp"),
            (std::vector<std::string>{"KEY.TXT", "NOTES.TXT", "SubDir", "notes.txt"}));
  EXPECT_EQ(Read("cp/NOTES.TXT"), "upper");
  EXPECT_EQ(Read("cp/notes.txt"), "lower");
  EXPECT_EQ(Read("cp/SubDir/In.txt"), "in");
  result = MoveTree("C:\\TW", "C:\\MV", progress);
  EXPECT_EQ(result.code, kNoError) << result.name;
  EXPECT_EQ(Listing("mv"),
            (std::vector<std::string>{"KEY.TXT", "NOTES.TXT", "SubDir", "notes.txt"}));
  EXPECT_EQ(Read("mv/NOTES.TXT"), "upper");
  EXPECT_EQ(Read("mv/notes.txt"), "lower");
  EXPECT_EQ(Read("mv/SubDir/In.txt"), "in");
  EXPECT_TRUE(Listing("tw").empty());
  // One by one, as F6 moves marked files, into an empty directory.
  MakeDir("one");
  dos::SearchRec rec;
  std::vector<std::string> names;
  for (int err = dos::FindFirst("C:\\MV\\*.TXT", 0x37, rec); err == dos::kOk;
       err = dos::FindNext(rec))
    names.push_back(rec.name);
  dos::FindClose(rec);
  ASSERT_EQ(names.size(), 3u);
  for (const std::string& name : names) {
    result = MoveFile("C:\\MV\\", "C:\\ONE\\", name, 0, progress);
    EXPECT_EQ(result.code, kNoError) << result.name;
  }
  EXPECT_EQ(Listing("one"), (std::vector<std::string>{"KEY.TXT", "NOTES.TXT", "notes.txt"}));
  EXPECT_EQ(Read("one/NOTES.TXT"), "upper");
  EXPECT_EQ(Read("one/notes.txt"), "lower");
}

TEST_F(TreeEngineTest, MakeDirFailureStopsTheCopy) {
  MakeDir("copy");
  Write("copy/sub", "a file in the way");
  OpProgress progress;
  OpResult result = CopyTree("C:\\TREE", "C:\\COPY", progress);
  EXPECT_EQ(result.code, MakeDirError);
  EXPECT_EQ(result.name, "C:\\COPY\\SUB");
}

TEST_F(TreeEngineTest, InsideTreeSeesThroughDriveLettersAndSpellings) {
  Map('D', Host("tree/sub"));
  Map('E', Host("outside"));
  Link("tree/sub", "lnk");
  struct Case {
    const char* dir;
    const char* tree;
    bool inside;
  } cases[] = {
      {"C:\\TREE\\", "C:\\TREE", true},
      {"C:\\TREE\\SUB\\DEEP\\", "C:\\TREE", true},
      {"C:\\", "C:\\TREE", false},
      {"C:\\OUTSIDE\\", "C:\\TREE", false},
      {"D:\\", "C:\\TREE", true},
      {"D:\\DEEP\\", "C:\\TREE", true},
      {"E:\\", "C:\\TREE", false},
      {"C:\\TREE\\SUB\\", "D:\\", true},
      {"c:\\tree\\sub\\", "C:\\TREE\\", true},
      {"C:\\LNK\\", "C:\\TREE", true},
      {"C:\\LNK\\DEEP\\", "C:\\TREE\\SUB", true},
      {"C:\\LNK\\", "C:\\TREE\\SUB\\DEEP", false},
      {"D:\\DEEP\\", "C:\\LNK", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InsideTree(c.dir, c.tree), c.inside) << c.dir << " in " << c.tree;
}

}  // namespace
}  // namespace fileopstest
