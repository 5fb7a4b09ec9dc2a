// DOS names of host names: 8.3 names, aliases, case twins, the ".EXE" view, lookup and
// creation under an alias.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

// Every DOS name of a directory, with its host name.
std::map<std::string, std::string> Listing(const std::string& dosDir) {
  // Keyed by DOS name, so two entries that shared one would collapse into a single element; the
  // size checks in the tests below rely on this to catch duplicates.
  std::map<std::string, std::string> out;
  dos::SearchRec r;
  for (int e = dos::FindFirst(dosDir + "\\*.*", dos::kAnyFile, r); e == dos::kOk;
       e = dos::FindNext(r)) {
    if (r.name == "." || r.name == "..") continue;
    std::string host;
    // Each name the search gives is resolved back to the host through the path lookup, so every
    // listing also checks that search and lookup agree.
    EXPECT_EQ(dos::HostPathOf(dosDir + "\\" + r.name, host), dos::kOk) << r.name;
    out[r.name] = host.substr(host.rfind('/') + 1);
  }
  return out;
}

// Searches by value. A host name that is not listed gives "", which fails both an exact comparison
// and IsAlias.
std::string DosNameOf(const std::map<std::string, std::string>& listing, const std::string& host) {
  for (auto& [dos, h] : listing)
    if (h == host) return dos;
  return "";
}

// Accepts an eight-character stem ending in "~1", with or without an extension: "MY3F2A~1.DOC"
// passes, "MY3F2A~2.DOC" does not. A caller therefore also expects that no other entry shares the
// stem.
bool IsAlias(const std::string& name) {
  size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  return stem.size() == 8 && stem.substr(6) == "~1";
}

TEST(Names, HostileTreeMapsEveryNameOnce) {
  DriveMap drives("D");
  drives.Add('H', kril::test::SharedHostileTree());
  auto listing = Listing("H:");
  struct Case {
    const char* host;
    const char* dos;  // exact DOS name, or "alias" for an alias with this extension
    const char* ext;
  } cases[] = {
      {"plain.txt", "PLAIN.TXT", ""},
      {"README.TXT", "README.TXT", ""},  // the twin already in upper case keeps the name
      {"ReadMe.txt", "alias", "TXT"},
      {"readme.txt", "alias", "TXT"},
      {"tool", "TOOL.EXE", ""},  // executable without extension
      {"-rf", "-RF", ""},
      {"Grüße.txt", "alias", "TXT"},
      {"日本語.txt", "alias", "TXT"},
      {"naïve café.md", "alias", "MD"},
      {"a rather long file name with spaces.text", "alias", "TEX"},
      {"$(touch pwned).txt", "alias", "TXT"},
      {"a;b|c&d.txt", "alias", "TXT"},
      {"`id`.sh", "`ID`.SH", ""},
      {"star*.txt", "alias", "TXT"},
      {"back\\slash", "alias", ""},
      {"new\nline", "alias", ""},
      {"bad\xff\xfe.txt", "alias", "TXT"},
      {".hidden", "alias", ""},
      {".config", "alias", ""},
      {"dangling", "DANGLING", ""},
      {"dirlink", "DIRLINK", ""},
      {"fifo", "FIFO", ""},
  };
  for (const Case& c : cases) {
    std::string name = DosNameOf(listing, c.host);
    if (std::string(c.dos) == "alias") {
      EXPECT_TRUE(IsAlias(name)) << c.host << " -> " << name;
      // The extension is cut to three characters as well, so "a rather long file name with
      // spaces.text" has to give "TEX".
      std::string ext = name.find('.') == std::string::npos ? "" : name.substr(name.find('.') + 1);
      EXPECT_EQ(ext, c.ext) << c.host << " -> " << name;
    } else {
      EXPECT_EQ(name, c.dos) << c.host;
    }
  }
  // Names are unique and valid 8.3 text; every host entry is listed.
  EXPECT_EQ(listing.size(), 32u);
}

TEST(Names, AliasFollowsTheDesignedShape) {
  DriveMap drives("D");
  drives.Dir('D').Write("My Report.docx", "x");
  auto listing = Listing("D:");
  std::string name = DosNameOf(listing, "My Report.docx");
  // Eight characters, the dot and three of the extension: "MY", four hexadecimal digits, "~1" and
  // "DOC" cut from "docx".
  ASSERT_EQ(name.size(), 12u) << name;
  EXPECT_EQ(name.substr(0, 2), "MY");
  EXPECT_EQ(name.substr(2, 4).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(name.substr(6), "~1.DOC");
}

TEST(Names, AliasesStayWhenOtherFilesComeAndGo) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  for (const char* n : {"Long Name One.txt", "long name two.txt", "Ümlaut.txt", "x.y.z"})
    d.Write(n, "");
  auto before = Listing("D:");
  // The newcomers sort before, between and after the first files, and "Long Name Onf.txt" differs
  // from "Long Name One.txt" in one letter. An alias derived from the position in the directory
  // would shift here.
  for (const char* n : {"Another Long.txt", "AAA first.txt", "zzz last.txt", "Long Name Onf.txt"})
    d.Write(n, "");
  unlink(d.Path("long name two.txt").c_str());
  auto after = Listing("D:");
  for (auto& [dos, host] : before) {
    if (host == "long name two.txt") continue;
    EXPECT_EQ(DosNameOf(after, host), dos) << host;
  }
}

TEST(Names, CaseTwinsTakeTheNameByRule) {
  struct Case {
    std::vector<const char*> hosts;
    const char* owner;  // the host name that shows as FOO.TXT
  } cases[] = {
      {{"foo.txt", "FOO.TXT", "Foo.txt"}, "FOO.TXT"},
      {{"foo.txt", "Foo.txt"}, "Foo.txt"},  // bytewise smallest: 'F' < 'f'
      {{"foo.txt"}, "foo.txt"},
  };
  for (const Case& c : cases) {
    DriveMap drives("D");
    for (const char* h : c.hosts) drives.Dir('D').Write(h, h);
    auto listing = Listing("D:");
    EXPECT_EQ(listing["FOO.TXT"], c.owner);
    // The twins that lose FOO.TXT must still be listed, each under a name of its own.
    EXPECT_EQ(listing.size(), c.hosts.size());
  }
}

// Thousands of long names with one prefix share many a hash: each group of an alias stem
// is numbered from ~1 in bytewise order of its host names, skipping a number an 8.3 name
// holds, and no two entries share a DOS name.
TEST(Names, AliasNumbersFollowHostOrderWithinTheirStem) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  // Four hexadecimal digits allow 65,536 stems for the prefix "QU". Spread evenly, 4000 names make
  // about 4000 * 4000 / 2 / 65536 = 122 pairs with a common stem, enough to exercise the
  // numbering.
  for (int i = 0; i < 4000; ++i) {
    char name[40];
    snprintf(name, sizeof name, "Quarterly report %05d.data", i);
    d.Write(name, "");
  }
  auto first = Listing("D:");
  // An 8.3 host name equal to an alias of a twin group takes that name from the alias.
  std::string held;
  std::map<std::string, std::vector<std::string>> groups;  // stem without number, ext
  for (auto& [dos, host] : first) {
    size_t tilde = dos.find('~');
    ASSERT_NE(tilde, std::string::npos) << dos;
    // The key drops the number: "QU1A2B~1.DAT" and "QU1A2B~2.DAT" both go to "QU1A2B.DAT".
    std::string key = dos.substr(0, tilde) + dos.substr(dos.find('.'));
    groups[key].push_back(dos);
    // A "~2" proves that its stem has at least two members, so the "~1" of that stem is a name now
    // in use as an alias.
    if (held.empty() && dos.substr(tilde, 2) == "~2") held = dos.substr(0, tilde) + "~1.DAT";
  }
  ASSERT_FALSE(held.empty()) << "no twin group in the fixture";
  // The host name is already upper-case 8.3 text, so it is its own DOS name and the alias that
  // held it has to give way.
  d.Write(held, "real");
  auto listing = Listing("D:");
  EXPECT_EQ(listing.size(), 4001u);  // unique DOS names: none lost in the map
  EXPECT_EQ(listing[held], held);
  // The new file renumbers the group it lands in, so the groups are built again from the second
  // listing.
  groups.clear();
  for (auto& [dos, host] : listing) {
    if (dos == held) continue;
    size_t tilde = dos.find('~');
    groups[dos.substr(0, tilde) + dos.substr(dos.find('.'))].push_back(dos);
  }
  size_t twins = 0;
  for (auto& [key, names] : groups) {
    std::vector<std::pair<std::string, int>> byHost;  // host name, number
    for (const std::string& dos : names)
      byHost.push_back({listing[dos], std::stoi(dos.substr(dos.find('~') + 1))});
    // Pairs sort by host name first, and std::string compares bytewise, which is the order the
    // numbers have to follow.
    std::sort(byHost.begin(), byHost.end());
    int expect = 1;
    for (auto& [host, number] : byHost) {
      // Only the group of the held name meets this. There the count starts at 1, "~1" is taken by
      // the real file, and the aliases are expected as ~2, ~3 and so on.
      if (key.substr(0, 6) + "~" + std::to_string(expect) + ".DAT" == held) ++expect;
      EXPECT_EQ(number, expect) << host;
      ++expect;
    }
    twins += names.size() > 1;
  }
  // Without enough shared stems the loop above would see only groups of one and prove nothing
  // about the order.
  EXPECT_GT(twins, 10u);
}

TEST(Names, LookupByAliasAndAnyCase) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("Some Long Name.html", "long");
  d.Write("short.txt", "short");
  std::string alias = DosNameOf(Listing("D:"), "Some Long Name.html");
  std::string lower = alias;
  for (char& c : lower) c = char(tolower(c));
  // The alias as listed, all in lower case including the drive letter, and with a forward slash as
  // separator.
  for (const std::string& path : {"D:\\" + alias, "d:\\" + lower, "D:/" + alias}) {
    dos::Handle h;
    ASSERT_EQ(dos::Open(path, dos::kRead, h), dos::kOk) << path;
    char buf[8] = {};
    size_t done;
    dos::Read(h, buf, sizeof buf, done);
    dos::Close(h);
    // The file holds four bytes and the buffer asks for eight, so the count read back marks the
    // end of the text.
    EXPECT_EQ(std::string(buf, done), "long") << path;
  }
  uint8_t attr;
  for (const char* path : {"D:\\SHORT.TXT", "D:\\short.txt", "D:\\ShOrT.tXt"})
    EXPECT_EQ(dos::GetAttr(path, attr), dos::kOk) << path;
}

TEST(Names, CreationUnderAnAliasGivesTheLongName) {
  DriveMap drives("CD");
  drives.Dir('C').Write("Quarterly Figures 2026.xlsx", "data");
  // The listing of C: has to come before the creation: it is what ties the alias to the long name,
  // and D: has no such entry yet.
  std::string alias = DosNameOf(Listing("C:"), "Quarterly Figures 2026.xlsx");
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\" + alias, 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(drives.Dir('D').Exists("Quarterly Figures 2026.xlsx"));
  // The same alias on another drive shows that it comes from the host name and not from the
  // directory.
  EXPECT_EQ(DosNameOf(Listing("D:"), "Quarterly Figures 2026.xlsx"), alias);
  // A rename to an alias keeps the long name too; a plain name is created in lower case.
  drives.Dir('C').Write("Other Long Name.txt", "");
  std::string other = DosNameOf(Listing("C:"), "Other Long Name.txt");
  ASSERT_EQ(dos::Create("D:\\PLAIN.TXT", 0, h), dos::kOk);
  dos::Close(h);
  ASSERT_EQ(dos::Rename("D:\\PLAIN.TXT", "D:\\" + other), dos::kOk);
  EXPECT_TRUE(drives.Dir('D').Exists("Other Long Name.txt"));
  ASSERT_EQ(dos::MkDir("D:\\NEWDIR"), dos::kOk);
  EXPECT_TRUE(drives.Dir('D').Exists("newdir"));
  // A made-up alias no listing gave is an ordinary new name.
  ASSERT_EQ(dos::Create("D:\\AB12CD~1.TXT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(drives.Dir('D').Exists("ab12cd~1.txt"));
}

TEST(Names, CreatedNonAsciiNameIsFoundAgain) {
  DriveMap drives("D");
  dos::Handle h;
  std::string name = "D:\\CAF\x90.TXT";  // "CAFÉ.TXT" in code page 437
  ASSERT_EQ(dos::Create(name, 0, h), dos::kOk);
  dos::Close(h);
  // Lower case applies beyond ASCII too: byte 0x90 becomes a small é in UTF-8 on the host, and the
  // open below must fold it back to find the file.
  EXPECT_TRUE(drives.Dir('D').Exists("café.txt"));
  EXPECT_EQ(dos::Open(name, dos::kRead, h), dos::kOk);
  dos::Close(h);
}

TEST(Names, DosCutsLongTypedNamesAndRefusesBadCharacters) {
  DriveMap drives("D");
  dos::Handle h;
  // Stem and extension are cut separately, to eight and three characters: VERYLONG and TEX.
  ASSERT_EQ(dos::Create("D:\\VERYLONGNAME.TEXT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_TRUE(drives.Dir('D').Exists("verylong.tex"));
  for (const char* bad : {"D:\\A+B.TXT", "D:\\A B.TXT", "D:\\A.B.C", "D:\\A|B", "D:\\A\"B",
                          "D:\\A<B", "D:\\A>B", "D:\\.TXT", "D:\\A,B", "D:\\A;B", "D:\\A=B",
                          "D:\\A[B]", "D:\\A:B", "D:\\A*", "D:\\A?", "D:\\A\x01B", "D:\\A\tB"})
    EXPECT_NE(dos::Create(bad, 0, h), dos::kOk) << bad;
}

TEST(Names, ExeViewOfExecutables) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("krilmain", "#!/bin/sh\n");
  chmod(d.Path("krilmain").c_str(), 0755);
  d.Write("notes", "text");
  d.Write("script.sh", "#!/bin/sh\n");
  chmod(d.Path("script.sh").c_str(), 0755);
  auto listing = Listing("D:");
  // The extension appears only for a file with the execute permission and no extension of its own;
  // "notes" lacks the first and "script.sh" the second condition.
  EXPECT_EQ(listing["KRILMAIN.EXE"], "krilmain");
  EXPECT_EQ(listing["NOTES"], "notes");
  EXPECT_EQ(listing["SCRIPT.SH"], "script.sh");
  std::string host;
  EXPECT_EQ(dos::HostPathOf("D:\\krilmain.exe", host), dos::kOk);
  EXPECT_EQ(host, d.Path("krilmain"));
}

TEST(Names, CopiedExecutablesStayExecutablesWithoutExtension) {
  DriveMap drives("CD");
  auto& c = drives.Dir('C');
  // One name fits 8.3 and shows as MYTOOL.EXE; the other needs an alias, which must end in .EXE as
  // well.
  for (const char* n : {"mytool", "my-long-tool-name"}) {
    c.Write(n, "#!/bin/sh\n");
    chmod(c.Path(n).c_str(), 0755);
  }
  auto source = Listing("C:");
  for (const char* n : {"mytool", "my-long-tool-name"}) {
    std::string name = DosNameOf(source, n);
    ASSERT_EQ(name.substr(name.size() - 4), ".EXE") << n;
    dos::Handle h;
    ASSERT_EQ(dos::Create("D:\\" + name, 0, h), dos::kOk) << name;
    dos::Close(h);
    struct stat st;
    ASSERT_EQ(stat(drives.Dir('D').Path(n).c_str(), &st), 0) << n;
    // The permission has to come with the name: without it the new file would be listed without
    // .EXE and could not be found under the name it was created by.
    EXPECT_TRUE(st.st_mode & S_IXUSR) << n;
    EXPECT_EQ(DosNameOf(Listing("D:"), n), name);
  }
  // A copy finished under a temporary name and put in place keeps the program too.
  ASSERT_EQ(dos::Erase("D:\\MYTOOL.EXE"), dos::kOk);
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\TEMP.$$$", 0, h), dos::kOk);
  dos::Close(h);
  // The temporary was created as a plain file and the old program is gone from D:, so both the
  // name without extension and the mode 0755 must come from putting it in place under the listed
  // name.
  ASSERT_EQ(dos::ReplaceFile("D:\\TEMP.$$$", "D:\\MYTOOL.EXE"), dos::kOk);
  struct stat st;
  ASSERT_EQ(stat(drives.Dir('D').Path("mytool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // A plain file renamed to such a name is no executable: it keeps the typed name.
  drives.Dir('D').Write("notes.txt", "");
  ASSERT_EQ(dos::Erase("D:\\MYTOOL.EXE"), dos::kOk);
  // Called "mytool" without the execute permission, it would show as MYTOOL, and the typed
  // MYTOOL.EXE would lead nowhere.
  ASSERT_EQ(dos::Rename("D:\\NOTES.TXT", "D:\\MYTOOL.EXE"), dos::kOk);
  EXPECT_TRUE(drives.Dir('D').Exists("mytool.exe"));
  // The second program is still on D:, so its name is taken and no directory can be made there.
  ASSERT_EQ(dos::MkDir("D:\\" + DosNameOf(source, "my-long-tool-name")), dos::kAccessDenied);
}

TEST(Names, HostPathsConvertBothWays) {
  DriveMap drives("CD");
  auto& d = drives.Dir('D');
  d.Write("Long Folder Name/file.txt", "");
  std::string dosPath;
  ASSERT_EQ(dos::DosPathOf(d.Path("Long Folder Name/file.txt"), dosPath), dos::kOk);
  EXPECT_EQ(dosPath.substr(0, 5), "D:\\LO");
  EXPECT_EQ(dosPath.substr(dosPath.size() - 9), "\\FILE.TXT");
  std::string host;
  ASSERT_EQ(dos::HostPathOf(dosPath, host), dos::kOk);
  EXPECT_EQ(host, d.Path("Long Folder Name/file.txt"));
  // The failed call must leave dosPath as it was, since the last check of this test compares
  // against it.
  EXPECT_EQ(dos::DosPathOf("/surely/not/on/a/drive", dosPath), dos::kPathNotFound);
  ASSERT_EQ(dos::SetCurrentFromHost(d.Path("Long Folder Name")), dos::kOk);
  // Drives count from 0 for A, so D is 3; setting the directory from a host path changes the drive
  // too.
  EXPECT_EQ(dos::CurrentDrive(), 3);
  std::string cur;
  dos::GetCurDir(0, cur);
  // The current directory comes without drive and leading backslash, and it must use the same
  // alias for the folder as the converted path.
  EXPECT_EQ("D:\\" + cur + "\\FILE.TXT", dosPath);
}

}  // namespace
