// Long names: the host name of an entry for display and as an exact name, and entries
// made, found and renamed by exactly that name beside case twins and aliases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

// Every entry of a DOS directory: DOS name to long name, as the search gives them.
std::map<std::string, dos::LongName> Listing(const std::string& dosDir) {
  std::map<std::string, dos::LongName> out;
  dos::SearchRec r;
  for (int e = dos::FindFirst(dosDir + "\\*.*", dos::kAnyFile, r); e == dos::kOk;
       e = dos::FindNext(r)) {
    if (r.name == "." || r.name == "..") continue;
    dos::LongName name;
    EXPECT_EQ(dos::GetLongName(r, name), dos::kOk) << r.name;
    out[r.name] = name;
  }
  return out;
}

std::string DosNameOf(const std::string& dosDir, const std::string& host) {
  for (auto& [dos, name] : Listing(dosDir))
    if (name.id == host) return dos;
  return "";
}

// The copy engine's way with a file: a temporary under a DOS name, then put in place
// under the source's long name.
int CopyByLongName(const std::string& from, const std::string& dir, const dos::LongName& name,
                   bool replace) {
  dos::Handle in, out;
  if (dos::Open(from, dos::kRead, in) != dos::kOk) return -1;
  if (dos::CreateNew(dir + "\\$KRTEMP.$$$", 0, out) != dos::kOk) return -1;
  uint64_t done = 0;
  dos::CopyData(in, out, 1 << 20, done);
  dos::Close(in);
  dos::Close(out);
  std::string dosName;
  int err = dos::RenameLong(dir + "\\$KRTEMP.$$$", dir, name.id, replace, dosName);
  if (err) dos::Erase(dir + "\\$KRTEMP.$$$");
  return err;
}

TEST(LongNames, TextShowsTheHostNameInCodePage437) {
  DriveMap drives("D");
  struct Case {
    const char* host;
    const char* text;
  } cases[] = {
      {"a very long file name with spaces.txt", "a very long file name with spaces.txt"},
      {"Documents", "Documents"},
      {"KEY.TXT", "KEY.TXT"},
      {"café.txt", "caf\x82.txt"},
      {"Grüße ½.txt",
       "Gr\x81\xe1"
       "e \xab.txt"},
      {"日本語.txt", "???.txt"},         // no glyph: one mark per character
      {"bad\xff\xfe.txt", "bad??.txt"},  // invalid UTF-8: one mark per byte
      {"new\nline\x7f", "new?line?"},    // control characters are never shown as such
  };
  for (const Case& c : cases) drives.Dir('D').Write(c.host, c.host);
  auto listing = Listing("D:");
  for (const Case& c : cases) {
    std::string dosName = DosNameOf("D:", c.host);
    ASSERT_FALSE(dosName.empty()) << c.host;
    EXPECT_EQ(listing[dosName].text, c.text) << c.host;
    // By path the same, through the alias in any case.
    std::string lower;
    for (char ch : dosName) lower += char(tolower(uint8_t(ch)));
    dos::LongName byPath;
    ASSERT_EQ(dos::GetLongName("d:\\" + lower, byPath), dos::kOk) << dosName;
    EXPECT_EQ(byPath.id, c.host);
    EXPECT_EQ(byPath.text, c.text);
  }
}

TEST(LongNames, NoLongNameForWhatIsNoEntry) {
  DriveMap drives("D");
  drives.Dir('D').Write("sub/file.txt", "");
  dos::LongName name;
  EXPECT_EQ(dos::GetLongName("D:\\", name), dos::kFileNotFound);
  EXPECT_EQ(dos::GetLongName("D:\\MISSING.TXT", name), dos::kFileNotFound);
  EXPECT_EQ(dos::GetLongName("D:\\NUL", name), dos::kFileNotFound);
  EXPECT_EQ(dos::GetLongName("D:\\NOPE\\FILE.TXT", name), dos::kPathNotFound);
  EXPECT_EQ(dos::GetLongName("D:\\SUB\\..\\SUB", name), dos::kOk);
  EXPECT_EQ(name.id, "sub");
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\SUB\\*.*", dos::kAnyFile, r), dos::kOk);
  ASSERT_EQ(r.name, ".");
  ASSERT_EQ(dos::GetLongName(r, name), dos::kOk);
  EXPECT_EQ(name.id, ".");
  while (dos::FindNext(r) == dos::kOk) {
  }
  EXPECT_EQ(dos::GetLongName(r, name), dos::kNoMoreFiles);
}

// Case twins and upper-case host names copied to an empty directory arrive each under its
// own host name with its own data.
TEST(LongNames, CopiesKeepExactHostNames) {
  struct Case {
    std::vector<const char*> hosts;
  } cases[] = {
      {{"NOTES.TXT", "notes.txt"}},
      {{"Notes.txt", "notes.txt", "NOTES.TXT"}},
      {{"KEY.TXT"}},
      {{"Report Final.DOCX", "report final.docx"}},
  };
  for (const Case& c : cases) {
    DriveMap drives("CD");
    for (const char* h : c.hosts) drives.Dir('C').Write(h, std::string("data of ") + h);
    for (auto& [dos, name] : Listing("C:"))
      ASSERT_EQ(CopyByLongName("C:\\" + dos, "D:", name, false), dos::kOk) << name.id;
    for (const char* h : c.hosts)
      EXPECT_EQ(drives.Dir('D').Read(h), std::string("data of ") + h) << h;
    EXPECT_EQ(Listing("D:").size(), c.hosts.size());
  }
}

TEST(LongNames, ReplaceTouchesOnlyTheEntryOfExactlyThatName) {
  struct Case {
    const char* there;  // in the target before
    bool replace;
    int result;
    const char* keyTxt;  // what "KEY.TXT" holds afterwards ("" when missing)
    const char* other;   // what the entry `there` holds afterwards
  } cases[] = {
      {"key.txt", false, dos::kOk, "new", "old"},
      {"key.txt", true, dos::kOk, "new", "old"},  // a case twin is another entry
      {"KEY.TXT", false, dos::kFileExists, "old", "old"},
      {"KEY.TXT", true, dos::kOk, "new", "new"},
  };
  for (const Case& c : cases) {
    DriveMap drives("CD");
    drives.Dir('C').Write("KEY.TXT", "new");
    drives.Dir('D').Write(c.there, "old");
    dos::LongName name;
    ASSERT_EQ(dos::GetLongName("C:\\KEY.TXT", name), dos::kOk);
    EXPECT_EQ(CopyByLongName("C:\\KEY.TXT", "D:\\", name, c.replace), c.result) << c.there;
    EXPECT_EQ(drives.Dir('D').Read("KEY.TXT"), c.keyTxt) << c.there << " " << c.replace;
    EXPECT_EQ(drives.Dir('D').Read(c.there), c.other) << c.there << " " << c.replace;
    EXPECT_FALSE(drives.Dir('D').Exists("$krtemp.$$$"));
  }
}

// A new twin takes the 8.3 name from the entry that had it: the DOS name each call gives
// back is the one the listing shows afterwards, and leads to the entry just made.
TEST(LongNames, CallsGiveTheDosNameAfterTheChange) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.MakeDir("docs");
  d.Write("docs/inside.txt", "lower");
  std::string dosName;
  ASSERT_EQ(dos::FindLongName("D:", "docs", dosName), dos::kOk);
  EXPECT_EQ(dosName, "DOCS");
  EXPECT_EQ(dos::FindLongName("D:", "DOCS", dosName), dos::kFileNotFound);
  ASSERT_EQ(dos::MkDirLong("D:\\", "DOCS", dosName), dos::kOk);
  EXPECT_EQ(dosName, "DOCS");
  dos::Handle h;
  ASSERT_EQ(dos::CreateNew("D:\\" + dosName + "\\NEW.TXT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(d.Exists("DOCS/new.txt"));
  std::string twin;
  ASSERT_EQ(dos::FindLongName("D:\\", "docs", twin), dos::kOk);
  EXPECT_NE(twin, "DOCS");
  EXPECT_EQ(twin, DosNameOf("D:", "docs"));
  uint8_t attr;
  EXPECT_EQ(dos::GetAttr("D:\\" + twin + "\\INSIDE.TXT", attr), dos::kOk);
  EXPECT_EQ(dos::MkDirLong("D:", "docs", dosName), dos::kAccessDenied);

  // A file and a link by long name.
  ASSERT_EQ(dos::CreateNewLong("D:", "Read Me First.txt", 0, h, dosName), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(d.Exists("Read Me First.txt"));
  EXPECT_EQ(dosName, DosNameOf("D:", "Read Me First.txt"));
  EXPECT_EQ(dos::CreateNewLong("D:", "Read Me First.txt", 0, h, dosName), dos::kFileExists);
  ASSERT_EQ(symlink("docs", d.Path("Link To Docs").c_str()), 0);
  std::string link = DosNameOf("D:", "Link To Docs");
  ASSERT_EQ(dos::CopyLinkLong("D:\\" + link, "D:\\DOCS", "Link To Docs", dosName), dos::kOk);
  char text[16] = {};
  ASSERT_EQ(readlink(d.Path("DOCS/Link To Docs").c_str(), text, sizeof text - 1), 4);
  EXPECT_STREQ(text, "docs");
  EXPECT_EQ(dosName, DosNameOf("D:\\DOCS", "Link To Docs"));
  EXPECT_EQ(dos::CopyLinkLong("D:\\" + DosNameOf("D:", "Read Me First.txt"), "D:", "x", dosName),
            dos::kAccessDenied);
}

TEST(LongNames, RenameChangesOnlyTheCase) {
  DriveMap drives("D");
  drives.Dir('D').Write("readme.txt", "text");
  std::string dosName;
  ASSERT_EQ(dos::RenameLong("D:\\README.TXT", "D:", "README.txt", false, dosName), dos::kOk);
  EXPECT_EQ(drives.Dir('D').Read("README.txt"), "text");
  EXPECT_FALSE(drives.Dir('D').Exists("readme.txt"));
  EXPECT_EQ(dosName, "README.TXT");
}

TEST(LongNames, RefusesIdsNoHostNameCanBe) {
  DriveMap drives("D");
  drives.Dir('D').Write("file.txt", "");
  std::string dosName;
  dos::Handle h;
  for (std::string id : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                         std::string("a\0b", 3), std::string(256, 'x')}) {
    EXPECT_EQ(dos::FindLongName("D:", id, dosName), dos::kPathNotFound) << id;
    EXPECT_EQ(dos::CreateNewLong("D:", id, 0, h, dosName), dos::kPathNotFound) << id;
    EXPECT_EQ(dos::MkDirLong("D:", id, dosName), dos::kPathNotFound) << id;
    EXPECT_EQ(dos::RenameLong("D:\\FILE.TXT", "D:", id, true, dosName), dos::kPathNotFound) << id;
  }
  EXPECT_TRUE(drives.Dir('D').Exists("file.txt"));
  EXPECT_EQ(dos::FindLongName("D:\\NOPE", "file.txt", dosName), dos::kPathNotFound);
  EXPECT_EQ(dos::FindLongName("D:\\FILE.TXT", "x", dosName), dos::kPathNotFound);
  EXPECT_EQ(dos::RenameLong("D:\\GONE.TXT", "D:", "x", false, dosName), dos::kFileNotFound);
}

}  // namespace
