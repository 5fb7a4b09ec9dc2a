// The cached directory tables follow our own changes in place; whatever they did must
// give the same names as a fresh listing of the directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

std::map<std::string, std::string> Listing(const std::string& dosDir) {
  std::map<std::string, std::string> out;
  dos::SearchRec r;
  for (int e = dos::FindFirst(dosDir + "\\*.*", dos::kAnyFile, r); e == dos::kOk;
       e = dos::FindNext(r)) {
    std::string host;
    dos::HostPathOf(dosDir + "\\" + r.name, host);
    out[r.name] = host.substr(host.rfind('/') + 1);
  }
  return out;
}

TEST(DirCache, OwnChangesKeepTheNamesAFreshListingGives) {
  DriveMap drives("CD");
  auto& c = drives.Dir('C');
  auto& d = drives.Dir('D');
  const char* longNames[] = {"Long Name One.txt",     "long name one.txt", "Second Long File.doc",
                             "third one with spaces", "Ünïcode naïve.md",  "x.y.z.txt"};
  for (const char* n : longNames) c.Write(n, "");
  for (const char* n : {"Foo.txt", "FOO.TXT", "A Long Name.txt", "plain.txt"}) d.Write(n, "");
  usleep(100000);                    // past the coarse clock tick of the last change
  std::vector<std::string> sources;  // DOS names on C:, aliases included
  for (auto& [dos, host] : Listing("C:")) sources.push_back(dos);
  std::vector<std::string> plain = {"A.TXT", "B.TXT", "FOO.TXT", "SUB", "PLAIN.TXT", "Z"};

  std::mt19937 random(2026);
  for (int step = 0; step < 300; ++step) {
    auto pick = [&](const std::vector<std::string>& v) { return v[random() % v.size()]; };
    auto current = Listing("D:");
    std::vector<std::string> present;
    for (auto& [dos, host] : current) present.push_back(dos);
    std::string what;
    switch (random() % 6) {
      case 0:
      case 1: {
        std::string name = random() % 2 ? pick(sources) : pick(plain);
        dos::Handle h;
        if (dos::Create("D:\\" + name, 0, h) == dos::kOk) dos::Close(h);
        what = "create " + name;
        break;
      }
      case 2:
        if (!present.empty()) {
          std::string name = pick(present);
          if (dos::Erase("D:\\" + name) != dos::kOk) dos::RmDir("D:\\" + name);
          what = "erase " + name;
        }
        break;
      case 3:
        if (!present.empty()) {
          std::string from = pick(present), to = random() % 2 ? pick(sources) : pick(plain);
          dos::Rename("D:\\" + from, "D:\\" + to);
          what = "rename " + from + " " + to;
        }
        break;
      case 4:
        dos::MkDir("D:\\" + pick(plain));
        what = "mkdir";
        break;
      default:
        what = "list";
        break;
    }
    auto cached = Listing("D:");
    // The same host names in a directory never listed before.
    kril::test::TempDir copy;
    for (auto& [dos, host] : cached) {
      struct stat st;
      ASSERT_EQ(lstat(d.Path(host).c_str(), &st), 0) << host;
      if (S_ISDIR(st.st_mode))
        copy.MakeDir(host);
      else
        copy.Write(host, "");
    }
    drives.Add('E', copy.path());
    auto fresh = Listing("E:");
    ASSERT_EQ(cached, fresh) << "step " << step << ": " << what;
  }
}

// Another process changing the directory right after one of our own changes, in the same
// tick of the file system's clock, is seen by the next call.
TEST(DirCache, ForeignChangeRightAfterOurOwnIsSeen) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("old.txt", "");
  d.MakeDir("sub");
  struct Step {
    const char* what;
    std::function<void()> ours;
    std::function<void()> theirs;
    std::string name;  // DOS name that must be listed, or missing when `gone`
    bool gone;
  };
  dos::Handle h;
  auto create = [&](const char* name) {
    return [&, name] {
      ASSERT_EQ(dos::Create(std::string("D:\\") + name, 0, h), dos::kOk);
      dos::Close(h);
    };
  };
  auto host = [&](const char* name) { return [&, name] { d.Write(name, ""); }; };
  Step steps[] = {
      {"create, then theirs", create("a.txt"), host("b.txt"), "B.TXT", false},
      {"erase, then theirs", [] { ASSERT_EQ(dos::Erase("D:\\A.TXT"), dos::kOk); }, host("c.txt"),
       "C.TXT", false},
      {"rename, then theirs removed",
       [] { ASSERT_EQ(dos::Rename("D:\\OLD.TXT", "D:\\NEW.TXT"), dos::kOk); },
       [&] { unlink(d.Path("b.txt").c_str()); }, "B.TXT", true},
      {"mkdir, then theirs renamed", [] { ASSERT_EQ(dos::MkDir("D:\\MADE"), dos::kOk); },
       [&] { rename(d.Path("c.txt").c_str(), d.Path("moved.txt").c_str()); }, "MOVED.TXT", false},
      {"create in a subdirectory, then theirs beside it", create("sub\\x.txt"),
       [&] { d.Write("sub/y.txt", ""); }, "SUB\\Y.TXT", false},
  };
  for (int round = 0; round < 20; ++round) {
    for (Step& step : steps) {
      step.ours();
      step.theirs();
      uint8_t attr;
      int err = dos::GetAttr("D:\\" + step.name, attr);
      EXPECT_EQ(err, step.gone ? dos::kFileNotFound : dos::kOk) << round << ": " << step.what;
    }
    // Back to the start for the next round, by the host alone.
    for (const char* n :
         {"a.txt", "b.txt", "c.txt", "moved.txt", "new.txt", "sub/x.txt", "sub/y.txt"})
      unlink(d.Path(n).c_str());
    rmdir(d.Path("made").c_str());
    d.Write("old.txt", "");
  }
}

// A renamed file leaves the directories earlier calls found in place; a renamed directory
// or directory link sends every later call through the new names.
TEST(DirCache, RenamedDirectoriesAreWalkedAgain) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("a/b/f.txt", "F");
  d.Write("a/b/g.txt", "G");
  d.MakeDir("real");
  symlink("real", d.Path("link").c_str());
  uint8_t attr;
  ASSERT_EQ(dos::GetAttr("D:\\A\\B\\F.TXT", attr), dos::kOk);
  ASSERT_EQ(dos::Rename("D:\\A\\B\\F.TXT", "D:\\A\\B\\H.TXT"), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\A\\B\\H.TXT", attr), dos::kOk);
  EXPECT_EQ(dos::Rename("D:\\A\\B", "D:\\A\\C"), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\A\\B\\G.TXT", attr), dos::kPathNotFound);
  EXPECT_EQ(dos::GetAttr("D:\\A\\C\\G.TXT", attr), dos::kOk);
  ASSERT_EQ(dos::MkDir("D:\\LINK\\IN"), dos::kOk);
  EXPECT_EQ(dos::Rename("D:\\LINK", "D:\\LINK2"), dos::kOk);
  EXPECT_EQ(dos::MkDir("D:\\LINK\\IN2"), dos::kPathNotFound);
  EXPECT_EQ(dos::GetAttr("D:\\LINK2\\IN", attr), dos::kOk);
}

// Names the listings gave are remembered for new files (a copy under an alias gets the
// long name), but only so many: a walk over millions of long names keeps its memory.
TEST(DirCache, GivenNamesAreBoundedAndTheRecentOnesKept) {
  DriveMap drives("DE");
  auto& d = drives.Dir('D');
  d.Write("First Long Name.txt", "");
  std::string first;
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\*.TXT", 0, r), dos::kOk);
  first = r.name;
  d.MakeDir("many");
  for (int i = 0; i < 40000; ++i) {
    int fd = open(d.Path("many/Some Long Name " + std::to_string(i) + ".txt").c_str(),
                  O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  d.Write("Last Long Name.txt", "");
  int listed = 0;
  for (int e = dos::FindFirst("D:\\MANY\\*.*", 0, r); e == dos::kOk; e = dos::FindNext(r)) ++listed;
  EXPECT_EQ(listed, 40000);
  std::string last;
  for (int e = dos::FindFirst("D:\\*.TXT", 0, r); e == dos::kOk; e = dos::FindNext(r))
    if (r.name != first) last = r.name;
  ASSERT_FALSE(last.empty());
  dos::Handle h;
  ASSERT_EQ(dos::Create("E:\\" + last, 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(drives.Dir('E').Exists("Last Long Name.txt"));
}

// A walk over more directories than the cache holds keeps its memory, and a directory
// whose table was dropped and listed again keeps every name it had: aliases with their
// numbers, case twins, ".EXE" views.
TEST(DirCache, AWalkKeepsTheCacheBoundedAndDroppedTablesTheirNames) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  for (const char* n : {"Long Name One.txt", "long name one.txt", "LONG NAME ONE.TXT", "Foo.txt",
                        "FOO.TXT", "x.y.z.txt", "Ünïcode naïve.md", "tool"})
    d.Write(std::string("first/") + n, "");
  chmod(d.Path("first/tool").c_str(), 0755);
  usleep(100000);  // past the coarse clock tick of the last change
  auto before = Listing("D:\\FIRST");
  ASSERT_EQ(before.size(), 10u);  // "." and ".." with them
  ASSERT_TRUE(before.count("TOOL.EXE"));

  // Each table holds some 18 kB of long names and their indexes: together more than
  // the bound, fewer tables than the cache may count.
  const int kDirs = 400, kFiles = 60;
  std::string longTail(150, 'n');
  for (int i = 0; i < kDirs; ++i) {
    std::string dir = d.Path("many/d" + std::to_string(i));
    std::filesystem::create_directories(dir);
    for (int f = 0; f < kFiles; ++f) {
      int fd = open((dir + "/File " + std::to_string(f) + longTail).c_str(),
                    O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  size_t most = 0;
  for (int i = 0; i < kDirs; ++i) {
    ASSERT_EQ(Listing("D:\\MANY\\D" + std::to_string(i)).size(), size_t(kFiles) + 2);
    most = std::max(most, dos::detail::CachedBytes());
  }
  // Indexes a table builds when first asked come on top until the next trim.
  EXPECT_LE(most, dos::detail::kCacheBytes * 5 / 4);
  EXPECT_EQ(dos::detail::CachedDirTable(d.Path("first")), nullptr) << "the walk pushed it out";
  EXPECT_EQ(Listing("D:\\FIRST"), before);
}

// Our own removals and creations in a big directory are taken into its table's indexes:
// every name left is still found, and none that went.
TEST(DirCache, ManyOwnRemovalsAndCreationsKeepEveryNameFound) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  const int kFiles = 3000;
  auto name = [](const char* stem, int i) { return stem + std::to_string(i) + ".DAT"; };
  for (int i = 0; i < kFiles; ++i) d.Write("big/" + name("F", i), "");
  usleep(100000);  // past the coarse clock tick of the last change
  uint8_t attr;
  ASSERT_EQ(dos::GetAttr("D:\\BIG\\F0.DAT", attr), dos::kOk);
  for (int i = 0; i < kFiles; i += 2) ASSERT_EQ(dos::Erase("D:\\BIG\\" + name("F", i)), dos::kOk);
  for (int i = 0; i < kFiles; i += 3) {
    dos::Handle h;
    ASSERT_EQ(dos::Create("D:\\BIG\\" + name("N", i), 0, h), dos::kOk);
    dos::Close(h);
  }
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(dos::GetAttr("D:\\BIG\\" + name("F", i), attr), i % 2 ? dos::kOk : dos::kFileNotFound)
        << name("F", i);
    EXPECT_EQ(dos::GetAttr("D:\\BIG\\" + name("N", i), attr), i % 3 ? dos::kFileNotFound : dos::kOk)
        << name("N", i);
  }
  EXPECT_EQ(Listing("D:\\BIG").size(), size_t(kFiles / 2 + kFiles / 3 + 2));
}

TEST(DirCache, FiftyThousandEntriesListedAndFoundEach) {
  DriveMap drives("D");
  kril::test::AddManyEntries(drives.Root('D'), "many", 50000);
  dos::SearchRec r;
  int files = 0, dirs = 0;
  for (int e = dos::FindFirst("D:\\MANY\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r))
    ++(r.attr & dos::kDirectory ? dirs : files);
  EXPECT_EQ(files, 45001);
  EXPECT_EQ(dirs, 5001);  // ".." and ".", then every tenth entry
  uint8_t attr;
  EXPECT_EQ(dos::GetAttr("D:\\MANY\\F49999.DAT", attr), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\MANY\\D49990", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\MANY\\NEW.DAT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_EQ(dos::FindFirst("D:\\MANY\\NEW.DAT", 0, r), dos::kOk);
}

}  // namespace
