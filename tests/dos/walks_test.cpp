// Calls for tree walks: on the entry a search delivered, and directories held by a walk.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

// Runs `act` on the entry of D:\ whose long name is `host`; its result.
template <typename Act>
int OnFound(const std::string& host, Act act) {
  dos::SearchRec r;
  for (int e = dos::FindFirst("D:\\*.*", dos::kAnyFile, r); e == dos::kOk; e = dos::FindNext(r)) {
    dos::LongName name;
    dos::GetLongName(r, name);
    if (name.id == host) return act(r);
  }
  ADD_FAILURE() << "not listed: " << host;
  return -1;
}

std::set<std::string> HostNames(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  closedir(d);
  return names;
}

int OpenFds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

TEST(Walks, FoundEntriesActLikeTheirPaths) {
  struct Case {
    const char* host;
    const char* call;
    int result;
    bool stays;  // the host entry is still there afterwards
  } cases[] = {
      {"plain.txt", "erase", dos::kOk, false},
      {"locked.txt", "erase", dos::kAccessDenied, true},  // read-only
      {"dir", "erase", dos::kAccessDenied, true},
      {"dirlink", "erase", dos::kOk, false},  // the link goes, never its target
      {"dangling", "erase", dos::kOk, false},
      {"dir", "rmdir", dos::kOk, false},
      {"full", "rmdir", dos::kAccessDenied, true},
      {"plain.txt", "rmdir", dos::kPathNotFound, true},
      {"dirlink", "rmdir", dos::kPathNotFound, true},
      {"locked.txt", "write", dos::kAccessDenied, true},
      {"dir", "read", dos::kAccessDenied, true},
      {"locked.txt", "unlock+erase", dos::kOk, false},
  };
  for (const Case& c : cases) {
    DriveMap drives("D");
    auto& d = drives.Dir('D');
    d.Write("plain.txt", "text");
    d.Write("locked.txt", "text");
    chmod(d.Path("locked.txt").c_str(), 0444);
    d.MakeDir("dir");
    d.Write("full/inside.txt", "");
    symlink("full", d.Path("dirlink").c_str());
    symlink("nowhere", d.Path("dangling").c_str());
    std::string call = c.call;
    int result = OnFound(c.host, [&](dos::SearchRec& r) {
      if (call == "erase") return dos::EraseFound(r);
      if (call == "rmdir") return dos::RmDirFound(r);
      if (call == "unlock+erase") {
        int err = dos::SetAttrFound(r, dos::kArchive);
        return err ? err : dos::EraseFound(r);
      }
      dos::Handle h;
      int err = dos::OpenFound(r, call == "write" ? dos::kWrite : dos::kRead, h);
      if (!err) dos::Close(h);
      return err;
    });
    EXPECT_EQ(result, c.result) << c.call << " " << c.host;
    EXPECT_EQ(d.Exists(c.host), c.stays) << c.call << " " << c.host;
    EXPECT_TRUE(d.Exists("full/inside.txt"));
    // The listing follows what was done.
    uint8_t attr;
    std::string dosName;
    bool listed = dos::FindLongName("D:", c.host, dosName) == dos::kOk;
    EXPECT_EQ(listed, c.stays) << c.call << " " << c.host;
    if (listed) {
      EXPECT_EQ(dos::GetAttr("D:\\" + dosName, attr), dos::kOk);
    }
  }
}

// A case twin is erased, opened and removed as exactly the entry the search gave.
TEST(Walks, FoundEntriesAreExactlyTheOnesListed) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  for (const char* n : {"NOTES.TXT", "notes.txt", "Notes.txt"}) d.Write(n, n);
  ASSERT_EQ(OnFound("notes.txt",
                    [](dos::SearchRec& r) {
                      dos::Handle h;
                      int err = dos::OpenFound(r, dos::kRead, h);
                      char buf[16] = {};
                      size_t done = 0;
                      dos::Read(h, buf, sizeof buf, done);
                      dos::Close(h);
                      EXPECT_EQ(std::string(buf, done), "notes.txt");
                      return err;
                    }),
            dos::kOk);
  ASSERT_EQ(OnFound("Notes.txt", [](dos::SearchRec& r) { return dos::EraseFound(r); }), dos::kOk);
  EXPECT_EQ(HostNames(d.path()), (std::set<std::string>{"NOTES.TXT", "notes.txt"}));
}

TEST(Walks, EraseEveryFoundEntryAndGoOn) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  for (int i = 0; i < 300; ++i) d.Write("Long File Name " + std::to_string(i) + ".txt", "");
  d.MakeDir("keep");
  dos::SearchRec r;
  int erased = 0;
  for (int e = dos::FindFirst("D:\\*.*", dos::kAnyFile, r); e == dos::kOk; e = dos::FindNext(r))
    if (!(r.attr & dos::kDirectory)) erased += dos::EraseFound(r) == dos::kOk;
  EXPECT_EQ(erased, 300);
  EXPECT_EQ(HostNames(d.path()), std::set<std::string>{"keep"});
  ASSERT_EQ(dos::FindFirst("D:\\*.*", dos::kAnyFile, r), dos::kOk);
  EXPECT_EQ(r.name, "KEEP");
  EXPECT_EQ(dos::FindNext(r), dos::kNoMoreFiles);
}

// Files go together only when the host would let them go whenever the directory lets
// their neighbours go; the others are left to go alone, at their place in the walk.
TEST(Walks, AnEraserTakesOnlyWhatTheHostWouldLetGoWithItsNeighbours) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("plain.txt", "p");
  d.Write("target.txt", "t");
  d.Write("ro.txt", "r");
  d.Write("kept.txt", "k");
  d.MakeDir("dir");
  ASSERT_EQ(chmod(d.Path("ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink("target.txt", d.Path("link").c_str()), 0);
  ASSERT_EQ(mkfifo(d.Path("pipe").c_str(), 0644), 0);
  const bool immutable =
      std::system(("chattr +i " + d.Path("kept.txt") + " 2>/dev/null").c_str()) == 0;
  const std::map<std::string, bool> together = {
      {"plain.txt", true},      {"link", true}, {"target.txt", true}, {"ro.txt", false},
      {"kept.txt", !immutable}, {"dir", false}, {"pipe", false},
  };
  {
    dos::FileEraser eraser;
    for (const auto& [host, expected] : together)
      EXPECT_EQ(OnFound(host, [&](dos::SearchRec& r) { return int(eraser.Add(r)); }), int(expected))
          << host;
    std::vector<bool> erased;
    size_t failedAt = 99;
    EXPECT_EQ(eraser.Run(erased, failedAt), dos::kOk);
    EXPECT_EQ(erased, std::vector<bool>(3, true)) << "plain.txt, link, target.txt";
    EXPECT_EQ(eraser.Queued(), 0u);
  }
  if (immutable) std::system(("chattr -i " + d.Path("kept.txt")).c_str());
  std::set<std::string> left = {"ro.txt", "dir", "pipe"};
  if (immutable) left.insert("kept.txt");
  EXPECT_EQ(HostNames(d.path()), left) << "a link goes, never what it points to";

  // In a sticky directory (as /tmp) only an entry's owner may erase it: as nobody, nobody's
  // own file and link go together, root's file and link go alone.
  d.OpenToAll();
  d.MakeDir("tmp");
  ASSERT_EQ(chmod(d.Path("tmp").c_str(), 01777), 0);
  d.Write("tmp/mine.txt", "m");
  d.Write("tmp/root.txt", "r");
  ASSERT_EQ(symlink("root.txt", d.Path("tmp/mylink").c_str()), 0);
  ASSERT_EQ(symlink("mine.txt", d.Path("tmp/rootlink").c_str()), 0);
  ASSERT_EQ(chown(d.Path("tmp/mine.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(lchown(d.Path("tmp/mylink").c_str(), 65534, 65534), 0);
  int status = kril::test::RunAsNobody([] {
    dos::FileEraser eraser;
    dos::SearchRec r;
    int wrong = 0;
    for (int e = dos::FindFirst("D:\\TMP\\*.*", dos::kAnyFile, r); e == dos::kOk;
         e = dos::FindNext(r)) {
      if (r.name[0] == '.') continue;
      wrong += eraser.Add(r) != (r.name == "MINE.TXT" || r.name == "MYLINK");
    }
    return wrong;
  });
  if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
}

TEST(Walks, RmDirFoundRefusesTheCurrentDirectory) {
  DriveMap drives("D");
  drives.Dir('D').MakeDir("here");
  ASSERT_EQ(dos::ChDir("D:\\HERE"), dos::kOk);
  EXPECT_EQ(OnFound("here", [](dos::SearchRec& r) { return dos::RmDirFound(r); }),
            dos::kCurrentDirectory);
  EXPECT_TRUE(drives.Dir('D').Exists("here"));
  ASSERT_EQ(dos::ChDir("D:\\"), dos::kOk);
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\HERE\\*.*", dos::kDirectory, r), dos::kOk);
  EXPECT_EQ(dos::EraseFound(r), dos::kAccessDenied);  // "."
  dos::FindClose(r);
  EXPECT_EQ(dos::EraseFound(r), dos::kNoMoreFiles);
}

// While held, the walk's own changes are seen at once; what others changed meanwhile is
// seen once the hold goes.
TEST(Walks, HeldDirectoryFollowsOurChangesAndSeesOthersAfterwards) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("sub/old.txt", "");
  dos::DirHold hold;
  ASSERT_EQ(dos::HoldDir("D:\\SUB", hold), dos::kOk);
  dos::Handle h;
  ASSERT_EQ(dos::CreateNew("D:\\SUB\\NEW.TXT", 0, h), dos::kOk);
  dos::Close(h);
  ASSERT_EQ(dos::Rename("D:\\SUB\\OLD.TXT", "D:\\SUB\\RENAMED.TXT"), dos::kOk);
  std::string dosName;
  ASSERT_EQ(dos::MkDirLong("D:\\SUB", "Made Here", dosName), dos::kOk);
  uint8_t attr;
  EXPECT_EQ(dos::GetAttr("D:\\SUB\\NEW.TXT", attr), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\SUB\\RENAMED.TXT", attr), dos::kOk);
  EXPECT_EQ(dos::GetAttr("D:\\SUB\\OLD.TXT", attr), dos::kFileNotFound);
  EXPECT_EQ(dos::GetAttr("D:\\SUB\\" + dosName, attr), dos::kOk);
  d.Write("sub/other.txt", "");  // behind the walk's back
  dos::ReleaseDir(hold);
  EXPECT_EQ(dos::GetAttr("D:\\SUB\\OTHER.TXT", attr), dos::kOk);
  std::set<std::string> listed;
  dos::SearchRec r;
  for (int e = dos::FindFirst("D:\\SUB\\*.*", dos::kAnyFile, r); e == dos::kOk;
       e = dos::FindNext(r))
    listed.insert(r.name);
  EXPECT_EQ(listed.size(), 6u);  // ".", "..", NEW, RENAMED, the made directory, OTHER
  EXPECT_EQ(dos::HoldDir("D:\\NOPE", hold), dos::kPathNotFound);
  EXPECT_EQ(dos::HoldDir("D:\\SUB\\NEW.TXT", hold), dos::kPathNotFound);
}

// A search below a found directory lists exactly its host entries, with the sizes and
// kinds a search by path gives, but no names; it nests, and leaves no descriptor behind.
TEST(Walks, SearchBelowAFoundDirectoryListsItByDescriptor) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("top/Long File Name.txt", "12345");
  d.Write("top/.hidden", "ab");
  d.Write("top/locked.txt", "");
  chmod(d.Path("top/locked.txt").c_str(), 0444);
  d.Write("top/sub/deep.txt", "xyz");
  symlink("sub", d.Path("top/sublink").c_str());
  d.MakeDir("top/empty");
  struct Want {
    uint64_t size;
    uint8_t attr;  // directory, read-only, hidden
    bool link;
  };
  const std::map<std::string, Want> want = {
      {"Long File Name.txt", {5, 0, false}},      {".hidden", {2, dos::kHidden, false}},
      {"locked.txt", {0, dos::kReadOnly, false}}, {"sub", {0, dos::kDirectory, false}},
      {"sublink", {0, dos::kDirectory, true}},    {"empty", {0, dos::kDirectory, false}},
  };
  const uint8_t mask = dos::kAnyFile & ~dos::kVolumeId;
  int err = OnFound("top", [&](dos::SearchRec& top) {
    int before = OpenFds();
    dos::SearchRec r;
    std::set<std::string> seen;
    for (int e = dos::FindFirstBelow(top, mask | dos::kNoStoredAttributes, r); e == dos::kOk;
         e = dos::FindNext(r)) {
      dos::LongName name;
      EXPECT_EQ(dos::GetLongName(r, name), dos::kOk);
      EXPECT_EQ(r.name, "");
      seen.insert(name.id);
      const uint8_t kinds = dos::kDirectory | dos::kReadOnly | dos::kHidden;
      auto it = want.find(name.id);
      if (it == want.end()) {
        ADD_FAILURE() << "listed: " << name.id;
        continue;
      }
      EXPECT_EQ(r.size, it->second.size) << name.id;
      EXPECT_EQ(r.attr & kinds, it->second.attr) << name.id;
      EXPECT_EQ(r.link, it->second.link) << name.id;
      // Only the calls that need no name work on what it found.
      EXPECT_EQ(dos::RmDirFound(r), dos::kAccessDenied) << name.id;
      EXPECT_EQ(dos::SetAttrFound(r, 0), dos::kAccessDenied) << name.id;
      dos::SearchRec below;
      int inner = dos::FindFirstBelow(r, mask, below);
      if (name.id == "sub") {
        EXPECT_EQ(inner, dos::kOk);
        dos::LongName deep;
        dos::GetLongName(below, deep);
        EXPECT_EQ(deep.id, "deep.txt");
        EXPECT_EQ(below.size, 3u);
        EXPECT_EQ(dos::FindNext(below), dos::kNoMoreFiles);
      } else {
        EXPECT_EQ(inner, name.id == "empty" ? dos::kNoMoreFiles : dos::kPathNotFound) << name.id;
      }
    }
    EXPECT_EQ(seen.size(), want.size());
    EXPECT_EQ(OpenFds(), before) << "every search below closed its directory";
    return dos::kOk;
  });
  EXPECT_EQ(err, dos::kOk);
  // Not on "." and "..", nor on a search that has ended.
  dos::SearchRec r, below;
  ASSERT_EQ(dos::FindFirst("D:\\TOP\\*.*", dos::kDirectory, r), dos::kOk);
  EXPECT_EQ(r.name, ".");
  EXPECT_EQ(dos::FindFirstBelow(r, mask, below), dos::kPathNotFound);
  dos::FindClose(r);
  EXPECT_EQ(dos::FindFirstBelow(r, mask, below), dos::kNoMoreFiles);
}

// Tables keep their directories open for their searches, but not without bound: a walk
// over many directories never runs the process out of descriptors.
TEST(Walks, DirectoriesKeptOpenAreBounded) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  for (int i = 0; i < 700; ++i) d.Write("d" + std::to_string(i) + "/f.txt", "");
  int before = OpenFds();
  for (int i = 0; i < 700; ++i) {
    dos::SearchRec r;
    ASSERT_EQ(dos::FindFirst("D:\\D" + std::to_string(i) + "\\*.*", dos::kAnyFile, r), dos::kOk)
        << i;
  }
  EXPECT_LE(OpenFds(), before + 70);
  // Nested searches all stay usable, however many there are.
  std::vector<dos::SearchRec> open(200);
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(dos::FindFirst("D:\\D" + std::to_string(i) + "\\*.TXT", 0, open[i]), dos::kOk);
  for (int i = 0; i < 200; ++i) {
    dos::Handle h;
    ASSERT_EQ(dos::OpenFound(open[i], dos::kRead, h), dos::kOk) << i;
    dos::Close(h);
  }
}

}  // namespace
