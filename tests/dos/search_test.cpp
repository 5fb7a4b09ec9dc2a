// Find first / find next: wildcards, attribute masks, "." and "..", order, nesting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

std::string Names(const std::string& pattern, uint8_t attr, int* error = nullptr) {
  std::string out;
  dos::SearchRec r;
  int e = dos::FindFirst(pattern, attr, r);
  if (error) *error = e;
  for (; e == dos::kOk; e = dos::FindNext(r)) out += (out.empty() ? "" : " ") + r.name;
  return out;
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& d = drives_.Dir('D');
    for (const char* n : {"a.txt", "ab.txt", "abc.doc", "b", "readme", "x.c", "sub/in.txt"})
      d.Write(n, "12345");
    d.Write(".secret", "");
    uint8_t attr = dos::kHidden | dos::kArchive;
    ASSERT_EQ(dos::SetAttr("D:\\X.C", attr), dos::kOk);
    ASSERT_EQ(dos::SetAttr("D:\\B", dos::kSystem), dos::kOk);
  }
  DriveMap drives_{"D"};
};

TEST_F(Search, WildcardsMatchAsDosFieldsDo) {
  struct Case {
    const char* pattern;
    const char* names;
  } cases[] = {
      {"D:\\*.*", "A.TXT AB.TXT ABC.DOC README SUB"},
      {"D:\\*", "README SUB"},  // "*" has an empty extension: names without one
      {"D:\\*.TXT", "A.TXT AB.TXT"},
      {"D:\\?.*", "A.TXT"},
      {"D:\\??.TXT", "A.TXT AB.TXT"},  // "?" also matches the end of a shorter name
      {"D:\\A*", ""},
      {"D:\\A*.*", "A.TXT AB.TXT ABC.DOC"},
      {"D:\\*.?O?", "ABC.DOC"},
      {"D:\\a*.t*", "A.TXT AB.TXT"},
      {"D:\\README", "README"},
      {"D:\\readme.", "README"},
      {"D:\\*.", "README SUB"},
      {"D:\\SUB\\*.*", ". .. IN.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.pattern, dos::kDirectory), c.names) << c.pattern;
}

// A walk taking every entry may leave the stored bits unread: the same entries, sizes and
// host bits, without the stored hidden, system and archive bits. With a mask that filters
// on them the flag is ignored, so no entry is ever let through by it.
TEST_F(Search, WalksWithoutStoredAttributes) {
  auto attrs = [](uint8_t mask) {
    std::string out;
    dos::SearchRec r;
    for (int e = dos::FindFirst("D:\\*.*", mask, r); e == dos::kOk; e = dos::FindNext(r))
      out += r.name + "=" + std::to_string(r.attr) + "/" + std::to_string(r.size) + " ";
    return out;
  };
  ASSERT_EQ(dos::SetAttr("D:\\A.TXT", dos::kReadOnly), dos::kOk);
  EXPECT_EQ(attrs(0x37),
            "A.TXT=1/5 AB.TXT=32/5 ABC.DOC=32/5 B=4/5 README=32/5 SE2FAD~1=34/0 "
            "SUB=16/0 X.C=34/5 ")
      << "stored bits read";
  EXPECT_EQ(attrs(0x37 | dos::kNoStoredAttributes),
            "A.TXT=33/5 AB.TXT=32/5 ABC.DOC=32/5 B=32/5 README=32/5 SE2FAD~1=34/0 SUB=16/0 "
            "X.C=32/5 ");
  EXPECT_EQ(attrs(0x21 | dos::kNoStoredAttributes), attrs(0x21));
}

TEST_F(Search, AttributeMasksSelectAsDos) {
  // ".secret" is hidden by its leading dot; "<dot>" stands for its alias.
  std::string dot = Names("D:\\SE*.*", dos::kHidden);
  ASSERT_EQ(dot.size(), 8u) << dot;
  struct Case {
    uint8_t attr;
    const char* names;
  } cases[] = {
      {0, "A.TXT AB.TXT ABC.DOC README"},
      {dos::kReadOnly | dos::kArchive, "A.TXT AB.TXT ABC.DOC README"},
      {dos::kHidden, "A.TXT AB.TXT ABC.DOC README <dot> X.C"},
      {dos::kSystem, "A.TXT AB.TXT ABC.DOC B README"},
      {dos::kDirectory, "A.TXT AB.TXT ABC.DOC README SUB"},
      {dos::kHidden | dos::kSystem, "A.TXT AB.TXT ABC.DOC B README <dot> X.C"},
      {0x37, "A.TXT AB.TXT ABC.DOC B README <dot> SUB X.C"},
  };
  for (const Case& c : cases) {
    std::string expected = c.names;
    size_t at = expected.find("<dot>");
    if (at != std::string::npos) expected.replace(at, 5, dot);
    EXPECT_EQ(Names("D:\\*.*", c.attr), expected) << int(c.attr);
  }
  int e;
  EXPECT_EQ(Names("D:\\*.*", dos::kVolumeId, &e), "");
  EXPECT_EQ(e, dos::kNoMoreFiles);
}

TEST_F(Search, ResultsCarrySizesDatesAndAttributes) {
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\ABC.DOC", 0, r), dos::kOk);
  EXPECT_EQ(r.size, 5u);
  EXPECT_EQ(r.attr, dos::kArchive);
  int y, mo, d, h, mi, s;
  dos::UnpackTime(r.time, y, mo, d, h, mi, s);
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  EXPECT_EQ(y, tm.tm_year + 1900);
  ASSERT_EQ(dos::FindFirst("D:\\SUB", dos::kDirectory, r), dos::kOk);
  EXPECT_EQ(r.attr, dos::kDirectory);
  EXPECT_EQ(r.size, 0u);
}

TEST_F(Search, ErrorsForMissingPathsAndNames) {
  int e;
  Names("D:\\NOSUCH\\*.*", 0x37, &e);
  EXPECT_EQ(e, dos::kPathNotFound);
  Names("D:\\*.XYZ", 0x37, &e);
  EXPECT_EQ(e, dos::kNoMoreFiles);
  Names("D:\\NOSUCH.TXT", 0x37, &e);
  EXPECT_EQ(e, dos::kFileNotFound);
  Names("Q:\\*.*", 0x37, &e);
  EXPECT_EQ(e, dos::kInvalidDrive);
  Names("D:\\A.TXT\\*.*", 0x37, &e);
  EXPECT_EQ(e, dos::kPathNotFound);
}

TEST_F(Search, NestedSearchesAndChangesDuringASearch) {
  dos::SearchRec outer, inner;
  ASSERT_EQ(dos::FindFirst("D:\\*.*", 0x37, outer), dos::kOk);
  std::string seen;
  int files = 0;
  for (int e = dos::kOk; e == dos::kOk; e = dos::FindNext(outer)) {
    seen += outer.name + " ";
    if (outer.name == "SUB") {
      ASSERT_EQ(dos::FindFirst("D:\\SUB\\*.*", 0x37, inner), dos::kOk);
      int n = 1;
      while (dos::FindNext(inner) == dos::kOk) ++n;
      EXPECT_EQ(n, 3);
    }
    // Erasing what the search found never disturbs the rest of the search.
    if (!(outer.attr & dos::kDirectory) && dos::Erase("D:\\" + outer.name) == dos::kOk) ++files;
  }
  EXPECT_EQ(files, 7) << seen;
  EXPECT_EQ(Names("D:\\*.*", 0x37), "SUB");
}

TEST_F(Search, RootHasNoDotEntries) {
  EXPECT_EQ(Names("D:\\*.*", dos::kDirectory).find('.') == 0, false);
  EXPECT_EQ(Names("D:\\.*", dos::kDirectory | dos::kHidden), "");
}

TEST(SearchLinks, LinksShowTheirTargetAndAreMarked) {
  DriveMap drives("H");
  drives.Add('H', kril::test::SharedHostileTree());
  struct Case {
    const char* name;
    uint8_t attr;
    uint64_t size;
    bool link;
  } cases[] = {
      {"DIRLINK", dos::kDirectory, 0, true},    {"DANGLING", dos::kArchive, 0, true},
      {"LOOP1", dos::kArchive, 0, true},        {"SELF", dos::kArchive, 0, true},
      {"FILELINK.TXT", dos::kArchive, 6, true}, {"PLAIN.TXT", dos::kArchive, 6, false},
      {"FIFO", dos::kSystem, 0, false},         {"SUBDIR", dos::kDirectory, 0, false},
  };
  for (const Case& c : cases) {
    dos::SearchRec r;
    ASSERT_EQ(dos::FindFirst(std::string("H:\\") + c.name, 0x37, r), dos::kOk) << c.name;
    EXPECT_EQ(r.attr, c.attr) << c.name;
    EXPECT_EQ(r.size, c.size) << c.name;
    EXPECT_EQ(r.link, c.link) << c.name;
  }
  // A directory link can be entered, and searched.
  EXPECT_EQ(Names("H:\\DIRLINK\\*.*", 0x37), ". .. INNER.TXT");
  EXPECT_EQ(dos::ChDir("H:\\DIRLINK"), dos::kOk);
  EXPECT_EQ(dos::ChDir("H:\\DANGLING"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChDir("H:\\LOOP1"), dos::kPathNotFound);
}

TEST(SearchLarge, SparseFileOver4GiBHasItsSize) {
  DriveMap drives("D");
  kril::test::AddSparseFile(drives.Root('D'), "big.bin", 5ull << 30);
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\BIG.BIN", 0, r), dos::kOk);
  EXPECT_EQ(r.size, 5ull << 30);
}

}  // namespace

namespace {

struct Seen {
  uint8_t attr;
  uint32_t time;
  uint64_t size;
  bool link;
  bool operator==(const Seen&) const = default;
};

int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// A search of a large directory looks at its entries ahead of the caller, on other
// threads; what it gives must be what a search of each entry alone gives.
TEST(SearchLarge, ALongSearchGivesEachEntryAsASearchOfItAloneDoes) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  constexpr int kFiles = 9000;  // over two thousand blocks of looks ahead
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file %05d.txt", i);
    d.Write(name, std::string(size_t(i % 300), 'x'));
    if (i % 7 == 0) {
      ASSERT_EQ(chmod(d.Path(name).c_str(), 0444), 0);
    }
    if (i % 13 == 0) {
      ASSERT_EQ(symlink(name, d.Path(std::string("link ") + name).c_str()), 0);
    }
  }
  ASSERT_EQ(symlink("nowhere", d.Path("dangling").c_str()), 0);
  d.MakeDir("sub");
  d.Write(".hidden", "h");

  std::vector<std::pair<std::string, Seen>> all;
  dos::SearchRec r;
  for (int e = dos::FindFirst("D:\\*.*", dos::kAnyFile, r); e == dos::kOk; e = dos::FindNext(r))
    all.push_back({r.name, {r.attr, r.time, r.size, r.link}});
  EXPECT_EQ(all.size(), size_t(kFiles + kFiles / 13 + 1 + 3));
  for (size_t i = 0; i < all.size(); i += 37) {
    const auto& [name, seen] = all[i];
    dos::SearchRec one;
    ASSERT_EQ(dos::FindFirst("D:\\" + name, dos::kAnyFile, one), dos::kOk) << name;
    EXPECT_EQ(seen, (Seen{one.attr, one.time, one.size, one.link})) << name;
  }

  // A long search closed early ends its threads and their descriptors with it.
  const int before = OpenDescriptors();
  for (int round = 0; round < 20; ++round) {
    dos::SearchRec partial;
    ASSERT_EQ(dos::FindFirst("D:\\*.*", dos::kAnyFile, partial), dos::kOk);
    for (int k = 0; k < round * 50; ++k) dos::FindNext(partial);
    dos::FindClose(partial);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
