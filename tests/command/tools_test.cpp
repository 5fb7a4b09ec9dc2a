// LCOPY and MEM through the interpreter, and the memory report's batch file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/dos/host_path.h"
#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;
using command_test::Lf;

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST_F(CommandTest, MemoryReportBatchWritesItsReport) {
  // The batch file the memory report writes, with a recorder in the viewer's place.
  Program(C("kril/view"));
  Write(C("kril/temp.bat"),
        "@ECHO OFF\r\nMEM.EXE/C>C:\\KRIL\\KRIL.MEM\r\nC:\\KRIL\\VIEW C:\\KRIL\\KRIL.MEM\r\n");
  auto r = Run("C:\\KRIL\\TEMP.BAT");
  // A file created under a DOS name gets it in lower case on the host.
  EXPECT_NE(r.out.find("[" + C("kril/kril.mem") + "]"), std::string::npos) << r.out;
  std::string report = Read(C("kril/kril.mem"));
  for (const char* part :
       {"\r\nModules using memory:\r\n", "\r\n  MEM  ", "\r\n  Free  ", "\r\nMemory Summary:\r\n",
        "  Physical (RAM)  ", "  Largest executable program size  "})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
  // The figures are the host's: the total RAM of /proc/meminfo, in bytes.
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  uint64_t kb = 0;
  meminfo >> label >> kb;
  ASSERT_EQ(label, "MemTotal:");
  EXPECT_NE(report.find(" " + Grouped(kb * 1024) + " "), std::string::npos) << report;
  EXPECT_EQ(Lf(Run("MEM /X").out), "Invalid switch - /X\n");
  EXPECT_EQ(Run("MEM").out.find("Modules"), std::string::npos);
}

TEST_F(CommandTest, LcopyKeepsDatesAttributesLinksAndLongNames) {
  Write(C("src/tree/A Long Name.txt"), "long");
  Write(C("src/tree/sub/f.txt"), "f");
  symlink("sub", C("src/tree/dirlink").c_str());
  std::string stamp = C("src/tree/sub/f.txt");
  timespec times[2] = {{981158400, 0}, {981158400, 0}};  // 2001-02-03
  utimensat(AT_FDCWD, stamp.c_str(), times, 0);
  chmod(stamp.c_str(), 0444);
  std::filesystem::create_directories(D("dst"));

  auto r = Run("LCOPY.EXE C:\\SRC\\TREE D:\\DST\\ /R");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Lf(r.out).find("        3 File(s) copied\n"), std::string::npos) << r.out;
  EXPECT_EQ(Read(D("dst/tree/A Long Name.txt")), "long");
  struct stat st;
  ASSERT_EQ(stat(D("dst/tree/sub/f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 981158400);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only kept
  ASSERT_EQ(lstat(D("dst/tree/dirlink").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // recreated, not followed

  // A single file, one line for it.
  auto one = Run("LCOPY C:\\SRC\\TREE\\SUB\\F.TXT D:\\");
  EXPECT_EQ(Lf(one.out), "C:\\SRC\\TREE\\SUB\\F.TXT\n        1 File(s) copied\n");
  EXPECT_EQ(Read(D("f.txt")), "f");

  // A tail far beyond DOS's 126 characters reaches LCOPY whole.
  std::string deep = "src";
  for (int i = 0; i < 16; ++i) deep += "/level" + std::to_string(i % 10) + "x";
  Write(C(deep + "/deep.txt"), "deep");
  std::string dosDeep = "C:\\" + deep + "\\DEEP.TXT";
  for (char& c : dosDeep)
    if (c == '/') c = '\\';
  ASSERT_GT(dosDeep.size(), 130u);
  EXPECT_EQ(Run("LCOPY " + dosDeep + " D:\\").status, 0);
  EXPECT_EQ(Read(D("deep.txt")), "deep");

  struct Case {
    const char* line;
    const char* message;
  } refused[] = {
      {"LCOPY C:\\SRC C:\\SRC\\TREE\\ /R", "Cannot copy a directory into itself - C:\\SRC\n"},
      {"LCOPY C:\\SRC D:\\", "Directory needs /R - C:\\SRC\n"},
      {"LCOPY C:\\NONE.TXT D:\\", "File not found - C:\\NONE.TXT\n"},
      {"LCOPY C:\\SRC\\TREE\\SUB\\F.TXT C:\\SRC\\TREE\\SUB\\",
       "File cannot be copied onto itself - C:\\SRC\\TREE\\SUB\\F.TXT\n        0 File(s) copied\n"},
      {"LCOPY C:\\SRC\\TREE\\SUB\\F.TXT D:\\NODIR\\", "Invalid target directory - D:\\NODIR\\\n"},
  };
  for (const auto& c : refused) {
    auto f = Run(c.line);
    EXPECT_EQ(Lf(f.out), c.message) << c.line;
    EXPECT_EQ(f.status, 1) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(C("src/tree/tree")));
}

TEST_F(CommandTest, LcopyKeepsExactNamesModesAndHolesAndFailsLoudly) {
  // Case twins, a private key, a program, a nanosecond stamp and a sparse file.
  Write(C("src/t/NOTES.TXT"), "upper");
  Write(C("src/t/notes.txt"), "lower");
  Write(C("src/t/KEY.TXT"), "key");
  Write(C("src/t/secret.key"), "s");
  Write(C("src/t/tool"), "#!/bin/sh\n");
  chmod(C("src/t/secret.key").c_str(), 0600);
  chmod(C("src/t/tool").c_str(), 0750);
  timespec stamp[2] = {{981158400, 123456789}, {981158401, 987654321}};
  utimensat(AT_FDCWD, C("src/t/KEY.TXT").c_str(), stamp, 0);
  std::string sparse = kril::test::AddSparseFile(C("src/t"), "hole.bin", 64ull << 20);
  std::filesystem::create_directories(D("dst"));

  auto r = Run("LCOPY C:\\SRC\\T D:\\DST /R");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Lf(r.out).find("        6 File(s) copied\n"), std::string::npos) << r.out;
  struct Case {
    const char* name;
    const char* data;
    mode_t mode;
  } cases[] = {
      {"NOTES.TXT", "upper", 0644}, {"notes.txt", "lower", 0644},  {"KEY.TXT", "key", 0644},
      {"secret.key", "s", 0600},    {"tool", "#!/bin/sh\n", 0750},
  };
  for (const auto& c : cases) {
    std::string copy = D(std::string("dst/t/") + c.name);
    EXPECT_EQ(Read(copy), c.data) << c.name;
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(D("dst/t")))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KEY.TXT", "NOTES.TXT", "hole.bin", "notes.txt",
                                             "secret.key", "tool"}));
  struct stat st;
  ASSERT_EQ(stat(D("dst/t/KEY.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 981158401);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  ASSERT_EQ(stat(D("dst/t/hole.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 64ll << 20);
  EXPECT_LT(st.st_blocks * 512, 1ll << 20);  // the hole stays a hole

  // Into its own subtree through a link on another drive: refused, nothing made.
  std::filesystem::create_directories(C("src/t/sub"));
  symlink(C("src/t/sub").c_str(), D("lnk").c_str());
  auto inside = Run("LCOPY C:\\SRC\\T D:\\LNK\\ /R");
  EXPECT_EQ(Lf(inside.out), "Cannot copy a directory into itself - C:\\SRC\\T\n");
  EXPECT_EQ(inside.status, 1);
  EXPECT_FALSE(std::filesystem::exists(C("src/t/sub/t")));

  // A directory that cannot be listed is a failure with its name, not an empty copy.
  Write(C("open/locked/x.txt"), "x");
  Write(C("open/a.txt"), "a");
  drives_.Dir('C').OpenToAll();
  drives_.Dir('D').OpenToAll();
  for (const char* dir : {"", "open"}) chmod(C(dir).c_str(), 0777);
  chmod(C("open/locked").c_str(), 0);
  int status = kril::test::RunAsNobody([this] {
    auto locked = Run("LCOPY C:\\OPEN D:\\ /R");
    bool ok = locked.status == 1 &&
              Lf(locked.out) ==
                  "C:\\OPEN\\A.TXT\nCannot read C:\\OPEN\\LOCKED\n        1 File(s) copied\n";
    if (!ok) std::fprintf(stderr, "%s\n", locked.out.c_str());
    return ok ? 0 : 1;
  });
  chmod(C("open/locked").c_str(), 0755);
  if (status < 0) GTEST_SKIP() << "cannot run as user nobody";
  EXPECT_EQ(status, 0);
}

TEST_F(CommandTest, LcopyOfAFullDirectoryKeepsListingOrderAndReplacesAnOldCopyWhole) {
  // More files in one directory than the copy keeps in flight, and one in a subdirectory.
  constexpr int kFiles = 700;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    Write(C(std::string("src/big/") + name), std::string("first ") + name);
    expected += std::string("C:\\SRC\\BIG\\") + name + "\n";
  }
  Write(C("src/big/sub/last.txt"), "last");
  expected += "C:\\SRC\\BIG\\SUB\\LAST.TXT\n";
  std::filesystem::create_directories(D("dst"));

  auto r = Run("LCOPY C:\\SRC\\BIG D:\\DST /R");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lf(r.out), expected + "      701 File(s) copied\n");

  // Again over the copy with new contents: each file replaced whole, a read-only one
  // refused and left as it was, and no name of the copy's own left behind.
  for (int i = 0; i < kFiles; i += 100) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    Write(C(std::string("src/big/") + name), "second");
  }
  chmod(D("dst/big/F100.TXT").c_str(), 0444);
  auto again = Run("LCOPY C:\\SRC\\BIG D:\\DST /R");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(Lf(again.out).find("Cannot create D:\\DST\\BIG\\F100.TXT\n"), std::string::npos)
      << again.out;
  EXPECT_NE(Lf(again.out).find("      700 File(s) copied\n"), std::string::npos) << again.out;
  EXPECT_EQ(Read(D("dst/big/F000.TXT")), "second");
  EXPECT_EQ(Read(D("dst/big/F600.TXT")), "second");
  EXPECT_EQ(Read(D("dst/big/F100.TXT")), "first F100.TXT");
  EXPECT_EQ(Read(D("dst/big/F101.TXT")), "first F101.TXT");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(D("dst/big"))) {
    ++entries;
    EXPECT_EQ(e.path().filename().string().find('$'), std::string::npos) << e.path();
  }
  EXPECT_EQ(entries, kFiles + 1);
}

}  // namespace
