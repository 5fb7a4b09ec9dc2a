// Attributes over permissions, dot names and user.DOSATTRIB; DOS dates and their clamp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>

#include "platform/dos/dos.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

// Sets and removes a probe attribute on an existing file. Tests that depend on user.DOSATTRIB skip
// when the probe is refused, since the file system could not hold what they store.
bool XattrSupported(const std::string& path) {
  if (setxattr(path.c_str(), "user.kriltest", "1", 1, 0) != 0) return false;
  removexattr(path.c_str(), "user.kriltest");
  return true;
}

TEST(Attributes, RoundTrip) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("f.txt", "");
  if (!XattrSupported(d.Path("f.txt"))) GTEST_SKIP() << "no user extended attributes here";
  // The cases run in order on one file, so each must also clear what the one before it set.
  struct Case {
    uint8_t set, get;
  } cases[] = {
      {0, 0},
      {dos::kArchive, dos::kArchive},
      {dos::kReadOnly, dos::kReadOnly},
      {dos::kHidden, dos::kHidden},
      {dos::kSystem | dos::kHidden | dos::kReadOnly, dos::kSystem | dos::kHidden | dos::kReadOnly},
      {dos::kArchive | dos::kHidden, dos::kArchive | dos::kHidden},
      {dos::kArchive, dos::kArchive},  // clears hidden again
  };
  for (const Case& c : cases) {
    ASSERT_EQ(dos::SetAttr("D:\\F.TXT", c.set), dos::kOk) << int(c.set);
    uint8_t attr;
    ASSERT_EQ(dos::GetAttr("D:\\F.TXT", attr), dos::kOk);
    EXPECT_EQ(attr, c.get) << int(c.set);
    dos::SearchRec r;
    // 0x37 asks for read-only, hidden, system, directory and archive entries; a DOS search without
    // the hidden and system bits passes over such files.
    ASSERT_EQ(dos::FindFirst("D:\\F.TXT", 0x37, r), dos::kOk);
    EXPECT_EQ(r.attr, c.get) << int(c.set);
  }
}

TEST(Attributes, ReadOnlyIsTheOwnersWriteBit) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("f.txt", "");
  chmod(d.Path("f.txt").c_str(), 0664);
  ASSERT_EQ(dos::SetAttr("D:\\F.TXT", dos::kReadOnly | dos::kArchive), dos::kOk);
  struct stat st;
  stat(d.Path("f.txt").c_str(), &st);
  // Read-only takes away every write bit, so 0664 becomes 0444.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(dos::SetAttr("D:\\F.TXT", dos::kArchive), dos::kOk);
  stat(d.Path("f.txt").c_str(), &st);
  // Clearing read-only gives back the owner's write bit alone; the group's, present in 0664 at the
  // start, is not restored.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Another user's write bit does not make it writable for DOS.
  chmod(d.Path("f.txt").c_str(), 0466);
  uint8_t attr;
  ASSERT_EQ(dos::GetAttr("D:\\F.TXT", attr), dos::kOk);
  EXPECT_TRUE(attr & dos::kReadOnly);
}

TEST(Attributes, SambaBlobsAreReadAndWritten) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("f.txt", "");
  std::string path = d.Path("f.txt");
  if (!XattrSupported(path)) GTEST_SKIP() << "no user extended attributes here";
  // Blobs as Samba writes them: the bare hex text of old versions, and version 3 and 4
  // NDR records after the hex text.
  const uint8_t v3[] = {'0', 'x', '2',  '2', 0, 0, 3, 0, 3, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0,
                        0,   0,   0,    0,   0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0,    0, 0,
                        0,   0,   0x80, 1,   2, 3, 4, 5, 6, 7, 0, 0, 0,    0, 0, 0, 0,    0};
  const uint8_t v4[] = {'0', 'x', '6', 0, 4, 0, 4, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0,
                        0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    std::string blob;
    uint8_t attr;
  } cases[] = {
      {std::string("0x4\0", 4), dos::kSystem},
      {std::string(reinterpret_cast<const char*>(v3), sizeof v3), dos::kHidden | dos::kArchive},
      {std::string(reinterpret_cast<const char*>(v4), sizeof v4), dos::kHidden | dos::kSystem},
  };
  // Each blob is put on the file directly, so GetAttr has to parse a form that SetAttr did not
  // write. Flags 0 lets setxattr create the attribute or replace the one from the previous case.
  for (const Case& c : cases) {
    ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", c.blob.data(), c.blob.size(), 0), 0);
    uint8_t attr;
    ASSERT_EQ(dos::GetAttr("D:\\F.TXT", attr), dos::kOk);
    EXPECT_EQ(attr, c.attr) << c.blob.size();
  }
  // Ours: the hex text, then version 5 with the attributes marked valid.
  ASSERT_EQ(dos::SetAttr("D:\\F.TXT", dos::kHidden), dos::kOk);
  // The length is asserted before the bytes are read, as the checks go up to buf[12]. The text
  // "0x2" and its zero take four bytes, so the string built from buf ends there and the binary
  // part starts at buf[4].
  uint8_t buf[64];
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf);
  ASSERT_GE(n, 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "0x2");
  EXPECT_EQ(buf[4], 5);   // version
  EXPECT_EQ(buf[6], 5);   // level
  EXPECT_EQ(buf[8], 1);   // valid: attributes
  EXPECT_EQ(buf[12], 2);  // hidden
}

TEST(Attributes, DotNamesAreHiddenAndSpecialFilesSystem) {
  DriveMap drives("H");
  drives.Add('H', kril::test::SharedHostileTree());
  dos::SearchRec r;
  int hidden = 0;
  // FindNext carries on from the search that FindFirst left in r, so the same record has to go
  // through the whole loop.
  for (int e = dos::FindFirst("H:\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r))
    if (r.attr & dos::kHidden) ++hidden;
  EXPECT_EQ(hidden, 2);  // .hidden and .config
  uint8_t attr;
  ASSERT_EQ(dos::GetAttr("H:\\FIFO", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kSystem);
  ASSERT_EQ(dos::GetAttr("H:\\SUBDIR", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kDirectory);
  // The volume label bit is refused with an error, not silently dropped.
  EXPECT_EQ(dos::SetAttr("H:\\PLAIN.TXT", dos::kVolumeId), dos::kAccessDenied);
  EXPECT_EQ(dos::GetAttr("H:\\NONE.TXT", attr), dos::kFileNotFound);
}

TEST(Dates, PackedFromLocalTimeAndClamped) {
  // A DOS stamp holds the year in seven bits from 1980, hence 2107 as the last, and seconds in
  // steps of two, so 7 reads back as 6 and 59 as 58. A date outside moves to the nearest end of
  // the range, time of day included: noon in 2200 becomes 23:59:58.
  struct Case {
    int y, mo, d, h, mi, s;
    int ey, emo, ed, eh, emi, es;
  } cases[] = {
      {2026, 12, 23, 9, 5, 7, 2026, 12, 23, 9, 5, 6},  // two-second resolution
      {1980, 1, 1, 0, 0, 0, 1980, 1, 1, 0, 0, 0},
      {1979, 12, 31, 23, 59, 59, 1980, 1, 1, 0, 0, 0},
      {1970, 1, 1, 0, 0, 0, 1980, 1, 1, 0, 0, 0},
      {2107, 12, 31, 23, 59, 59, 2107, 12, 31, 23, 59, 58},
      {2108, 1, 1, 0, 0, 0, 2107, 12, 31, 23, 59, 58},
      {2200, 6, 1, 12, 0, 0, 2107, 12, 31, 23, 59, 58},
  };
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("f.txt", "");
  for (const Case& c : cases) {
    struct tm tm = {};
    tm.tm_year = c.y - 1900;
    tm.tm_mon = c.mo - 1;
    tm.tm_mday = c.d;
    tm.tm_hour = c.h;
    tm.tm_min = c.mi;
    tm.tm_sec = c.s;
    // With -1 mktime works out daylight saving time for the date itself; a fixed 0 would shift
    // summer dates by an hour in zones that have it.
    tm.tm_isdst = -1;
    timespec times[2] = {{0, UTIME_OMIT}, {mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, d.Path("f.txt").c_str(), times, 0), 0);
    dos::SearchRec r;
    ASSERT_EQ(dos::FindFirst("D:\\F.TXT", 0, r), dos::kOk);
    int y, mo, dd, h, mi, s;
    dos::UnpackTime(r.time, y, mo, dd, h, mi, s);
    EXPECT_EQ(std::vector<int>({y, mo, dd, h, mi, s}),
              std::vector<int>({c.ey, c.emo, c.ed, c.eh, c.emi, c.es}))
        << c.y << "-" << c.mo << "-" << c.d;
    // PackTime gets the unclamped fields and must arrive at the same stamp as the search, so both
    // have to round and clamp alike.
    EXPECT_EQ(dos::PackTime(c.y, c.mo, c.d, c.h, c.mi, c.s), r.time);
  }
}

}  // namespace
