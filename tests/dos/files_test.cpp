// Files and devices: open modes, create, read, write, seek, dates of open files, copy,
// erase and rename with their DOS errors; FIFOs and devices that never block; the printer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

// Reads until a call succeeds with no bytes, which is how the end of a file shows. A failing read
// ends the loop too, so the caller then gets whatever came before it. The marker text for a failed
// open keeps that case apart from an empty file.
std::string ReadAll(const std::string& path) {
  dos::Handle h;
  if (dos::Open(path, dos::kRead, h) != dos::kOk) return "<open failed>";
  std::string out;
  char buf[4096];
  size_t done;
  while (dos::Read(h, buf, sizeof buf, done) == dos::kOk && done) out.append(buf, done);
  dos::Close(h);
  return out;
}

// One path and mode per row. The file with mode 0444 stands for a DOS read-only file, and since
// root may write such a file on the host, the refusal has to come from the DOS layer's own look at
// the mode.
TEST(Files, OpenModesAndTheirErrors) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("data.txt", "0123456789");
  d.Write("ro.txt", "ro");
  chmod(d.Path("ro.txt").c_str(), 0444);
  d.MakeDir("dir");
  struct Case {
    const char* path;
    int mode;
    int error;
  } cases[] = {
      {"D:\\DATA.TXT", dos::kRead, dos::kOk},
      {"D:\\DATA.TXT", dos::kReadWrite, dos::kOk},
      {"D:\\RO.TXT", dos::kRead, dos::kOk},
      {"D:\\RO.TXT", dos::kWrite, dos::kAccessDenied},  // even as root
      {"D:\\DIR", dos::kRead, dos::kAccessDenied},
      {"D:\\NONE.TXT", dos::kRead, dos::kFileNotFound},
      {"D:\\NODIR\\DATA.TXT", dos::kRead, dos::kPathNotFound},
      {"D:\\DATA.TXT\\X", dos::kRead, dos::kPathNotFound},
      {"K:\\DATA.TXT", dos::kRead, dos::kInvalidDrive},
      {"D:\\*.TXT", dos::kRead, dos::kFileNotFound},
      {"D:\\DATA.TXT", 7, dos::kInvalidFunction},
  };
  for (const Case& c : cases) {
    // The handle starts at 99 so that finding kNoHandle after a failure proves that Open stored
    // it, not that nobody touched the variable.
    dos::Handle h = 99;
    EXPECT_EQ(dos::Open(c.path, c.mode, h), c.error) << c.path << " mode " << c.mode;
    if (c.error == dos::kOk)
      dos::Close(h);
    else
      EXPECT_EQ(h, dos::kNoHandle);
  }
  dos::Handle h;
  // Create empties a file that exists, so the refusal has to come before any truncation; the host
  // content read next shows that it did.
  ASSERT_EQ(dos::Create("D:\\RO.TXT", 0, h), dos::kAccessDenied);
  EXPECT_EQ(d.Read("ro.txt"), "ro");  // not truncated
}

TEST(Files, ReadWriteSeekAndSize) {
  DriveMap drives("D");
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\F.BIN", 0, h), dos::kOk);
  size_t done;
  ASSERT_EQ(dos::Write(h, "hello world", 11, done), dos::kOk);
  EXPECT_EQ(done, 11u);
  int64_t pos;
  // The write left the file 11 bytes long, so 5 back from the end is 11 - 5 = 6, the "w" of
  // "world".
  ASSERT_EQ(dos::Seek(h, -5, dos::kFromEnd, pos), dos::kOk);
  EXPECT_EQ(pos, 6);
  char buf[16] = {};
  // Asks for 16 bytes where 5 are left. A short read is still kOk, and only the count tells how
  // much of the buffer is valid.
  ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
  EXPECT_EQ(std::string(buf, done), "world");
  ASSERT_EQ(dos::Seek(h, 5, dos::kFromStart, pos), dos::kOk);
  // A write of no bytes cuts the file at the position, as DOS does.
  ASSERT_EQ(dos::Write(h, "", 0, done), dos::kOk);
  uint64_t size;
  ASSERT_EQ(dos::FileSize(h, size), dos::kOk);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  // Nothing is opened between the two closes, so the number cannot have been given out again and
  // must be reported as invalid.
  EXPECT_EQ(dos::Close(h), dos::kInvalidHandle);
  EXPECT_EQ(dos::Read(h, buf, 1, done), dos::kInvalidHandle);
  EXPECT_EQ(ReadAll("D:\\F.BIN"), "hello");

  ASSERT_EQ(dos::Open("D:\\F.BIN", dos::kRead, h), dos::kOk);
  // The access mode is held to on the handle: the file itself is writable, but this handle was
  // opened for reading.
  EXPECT_EQ(dos::Write(h, "x", 1, done), dos::kAccessDenied);
  dos::Close(h);
  // Create would have emptied F.BIN here; CreateNew refuses any name already in use and succeeds
  // only for the unused G.BIN.
  ASSERT_EQ(dos::CreateNew("D:\\F.BIN", 0, h), dos::kFileExists);
  ASSERT_EQ(dos::CreateNew("D:\\G.BIN", 0, h), dos::kOk);
  dos::Close(h);
}

TEST(Files, FifosSocketsAndDevicesNeverBlock) {
  DriveMap drives("D");
  kril::test::BuildHostileTree(drives.Root('D'));
  drives.Add('E', "/dev");
  // A plain host open of a FIFO waits until the other end is opened, which never happens here. The
  // time limit at the end also catches an open that gives up only after a wait.
  auto start = std::chrono::steady_clock::now();
  for (const char* path : {"D:\\FIFO", "E:\\NULL", "E:\\ZERO", "E:\\TTY"})
    for (int mode : {dos::kRead, dos::kWrite, dos::kReadWrite}) {
      dos::Handle h;
      int e = dos::Open(path, mode, h);
      EXPECT_NE(e, dos::kOk) << path << " mode " << mode;
      if (e == dos::kOk) dos::Close(h);
    }
  dos::Handle h;
  EXPECT_EQ(dos::Create("D:\\FIFO", 0, h), dos::kAccessDenied);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The device is recognised by its base name alone: without a path, below a directory, in lower
// case and with any extension. Writes report every byte as taken, and reads succeed with no bytes,
// as at the end of a file.
TEST(Files, NulAndConDevicesInAnyDirectory) {
  DriveMap drives("D");
  drives.Dir('D').MakeDir("sub");
  for (const char* path : {"NUL", "D:\\SUB\\NUL", "d:\\nul.txt", "D:\\SUB\\NUL.X"}) {
    dos::Handle h;
    ASSERT_EQ(dos::Open(path, dos::kReadWrite, h), dos::kOk) << path;
    size_t done;
    EXPECT_EQ(dos::Write(h, "abc", 3, done), dos::kOk);
    EXPECT_EQ(done, 3u);
    char c;
    EXPECT_EQ(dos::Read(h, &c, 1, done), dos::kOk);
    EXPECT_EQ(done, 0u);
    uint16_t info;
    ASSERT_EQ(dos::GetDeviceInfo(h, info), dos::kOk);
    // Bit 0x80 of the DOS device information word marks a character device; for a disk file it is
    // clear.
    EXPECT_TRUE(info & 0x80) << path;
    dos::Close(h);
  }
  // "IF EXIST DIR\NUL": the device is only there when the directory is.
  dos::Handle h;
  EXPECT_EQ(dos::Open("D:\\NOSUCH\\NUL", dos::kRead, h), dos::kPathNotFound);
  // Had one of the opens above treated the name as an ordinary file, a host entry would have been
  // left behind.
  EXPECT_FALSE(drives.Dir('D').Exists("nul"));
}

TEST(Files, DateOfAnOpenFileAppliesAtClose) {
  DriveMap drives("D");
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\T.TXT", 0, h), dos::kOk);
  // DOS stores seconds in steps of two, so an even value such as 58 comes back unchanged, while 59
  // could not.
  uint32_t packed = dos::PackTime(1999, 12, 31, 23, 59, 58);
  ASSERT_EQ(dos::SetFileTime(h, packed), dos::kOk);
  size_t done;
  // This write comes after the date was set and would move the host's modification time to now.
  // The chosen date must still win, on the open handle and after the close.
  dos::Write(h, "late write", 10, done);
  uint32_t got;
  ASSERT_EQ(dos::GetFileTime(h, got), dos::kOk);
  EXPECT_EQ(got, packed);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  // The date is checked by two further routes, the directory search and a newly opened handle, so
  // both must see what the close put on the file.
  dos::SearchRec r;
  ASSERT_EQ(dos::FindFirst("D:\\T.TXT", 0, r), dos::kOk);
  EXPECT_EQ(r.time, packed);
  ASSERT_EQ(dos::Open("D:\\T.TXT", dos::kRead, h), dos::kOk);
  ASSERT_EQ(dos::GetFileTime(h, got), dos::kOk);
  EXPECT_EQ(got, packed);
  dos::Close(h);
}

TEST(Files, CopyDataCopiesLargeAndSparseFiles) {
  DriveMap drives("CD");
  // The odd 17 bytes make the last piece a partial one: with at most 1 MiB a call, the copy needs
  // at least four calls that move data and one more that reports 0 and ends the loop.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, a prime that divides no power of two, so a block copied
  // to the wrong offset or copied twice shows up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 % 251);
  drives.Dir('C').Write("big.bin", big);
  dos::Handle in, out;
  ASSERT_EQ(dos::Open("C:\\BIG.BIN", dos::kRead, in), dos::kOk);
  ASSERT_EQ(dos::Create("D:\\BIG.BIN", 0, out), dos::kOk);
  uint64_t total = 0, done = 0;
  do {
    ASSERT_EQ(dos::CopyData(in, out, 1 << 20, done), dos::kOk);
    total += done;
  } while (done);
  EXPECT_EQ(total, big.size());
  dos::Close(in);
  dos::Close(out);
  EXPECT_EQ(drives.Dir('D').Read("big.bin"), big);
  // A device as the target takes the plain path.
  ASSERT_EQ(dos::Open("C:\\BIG.BIN", dos::kRead, in), dos::kOk);
  ASSERT_EQ(dos::Open("NUL", dos::kWrite, out), dos::kOk);
  // The limit is far above the file's 3145745 bytes, so a single call has to run to the end of the
  // source and report the real count.
  EXPECT_EQ(dos::CopyData(in, out, 1 << 30, done), dos::kOk);
  EXPECT_EQ(done, big.size());
  dos::Close(in);
  dos::Close(out);
}

TEST(Files, DiskFullIsAFailedWrite) {
  DriveMap drives("D");
  drives.Add('E', "/dev");
  // /dev/full is a device, which Open refuses; the printer reaches it instead.
  setenv("KRIL_PRINTER", "/dev/full", 1);
  dos::Handle h;
  ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kOk);
  // Starts at 99 so that the 0 checked below must have been stored by the failing Write.
  size_t done = 99;
  // Linux answers every write to /dev/full with "no space left", which gives a full disk without
  // filling one.
  EXPECT_NE(dos::Write(h, "x\r\n", 3, done), dos::kOk);
  EXPECT_EQ(done, 0u);
  dos::Close(h);
  unsetenv("KRIL_PRINTER");
}

TEST(Files, PrinterGoesWhereTheSettingSays) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  struct Case {
    std::string setting;
    std::string file;  // where the bytes land
  } cases[] = {
      {d.Path("spool.prn"), "spool.prn"},
      {"|tee -a " + d.Path("piped.prn"), "piped.prn"},
  };
  // For each setting three opens write 6 bytes apiece into the same file, so each must append to
  // what the one before left. The file is read straight after the last Close, so a piped program
  // must have finished its output by the time Close returns.
  for (const Case& c : cases) {
    setenv("KRIL_PRINTER", c.setting.c_str(), 1);
    for (const char* device : {"LPT1", "PRN", "D:\\LPT1.TXT"}) {
      dos::Handle h;
      ASSERT_EQ(dos::Open(device, dos::kWrite, h), dos::kOk);
      uint16_t info;
      ASSERT_EQ(dos::GetDeviceInfo(h, info), dos::kOk);
      // Bit 0x20 asks for raw output, where bytes pass unchanged. The mask clears the high byte,
      // which DOS wants to be zero when device information is set.
      EXPECT_EQ(dos::SetDeviceInfo(h, uint16_t((info | 0x20) & 0xFF)), dos::kOk);
      size_t done;
      ASSERT_EQ(dos::Write(h, "line\r\n", 6, done), dos::kOk) << c.setting;
      ASSERT_EQ(dos::Close(h), dos::kOk);
    }
    EXPECT_EQ(d.Read(c.file), "line\r\nline\r\nline\r\n") << c.setting;
  }
  // A printer device that is not there fails the write and leaves no file behind.
  setenv("KRIL_PRINTER", "/dev/kril-no-such-printer", 1);
  {
    dos::Handle h;
    // Open succeeds although the target does not exist, because the printer's destination is not
    // touched until the first byte; the error therefore belongs to Write.
    ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kOk);
    size_t done;
    EXPECT_EQ(dos::Write(h, "x", 1, done), dos::kWriteFault);
    dos::Close(h);
    struct stat st;
    EXPECT_NE(stat("/dev/kril-no-such-printer", &st), 0);
  }
  // A pipe to a program that exits at once fails the write instead of killing us.
  setenv("KRIL_PRINTER", "|true", 1);
  dos::Handle h;
  ASSERT_EQ(dos::Open("PRN", dos::kWrite, h), dos::kOk);
  // One block of 1 MiB is larger than the 64 KiB a Linux pipe holds by default, so the pipe cannot
  // simply swallow it before the program has gone. The loop stops at the first error, with eight
  // tries as its upper limit.
  std::string block(1 << 20, 'x');
  size_t done;
  int e = dos::kOk;
  for (int i = 0; i < 8 && e == dos::kOk; ++i) e = dos::Write(h, block.data(), block.size(), done);
  EXPECT_EQ(e, dos::kWriteFault);
  dos::Close(h);
  unsetenv("KRIL_PRINTER");
}

TEST(Files, PrinterSpoolsToTheHomeDirectoryByDefault) {
  unsetenv("KRIL_PRINTER");
  std::string spool = dos::HomeDirHost() + "/KRIL.PRN";
  // A spool file left from an earlier run would make the check for "not there yet" fail and, as
  // output is appended, spoil the size of 6 expected at the end.
  unlink(spool.c_str());
  dos::Handle h;
  ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kOk);
  struct stat st;
  EXPECT_NE(stat(spool.c_str(), &st), 0);  // nothing until the first byte
  size_t done;
  ASSERT_EQ(dos::Write(h, "page\r\n", 6, done), dos::kOk);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(stat(spool.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 6);
  unlink(spool.c_str());
}

// Another user who could plant something under the spool file's name must never get what
// is printed into a file of their choosing: a link or FIFO there fails the write.
TEST(Files, PrinterSpoolIsNeverFollowedThroughALink) {
  // The environment setting takes precedence over the spool file, so it has to be out of the way
  // before the spool path is pointed into a directory of the test's own.
  unsetenv("KRIL_PRINTER");
  kril::test::TempDir elsewhere, home;
  elsewhere.Write("victim.txt", "untouched");
  std::string spool = home.Path("KRIL.PRN");
  dos::detail::UseSpoolFile(spool);
  struct Case {
    const char* what;
    std::function<int()> plant;
  } cases[] = {
      {"a link to a file",
       [&] { return symlink(elsewhere.Path("victim.txt").c_str(), spool.c_str()); }},
      {"a dangling link",
       [&] { return symlink(elsewhere.Path("new.txt").c_str(), spool.c_str()); }},
      {"a FIFO", [&] { return mkfifo(spool.c_str(), 0666); }},
  };
  for (const Case& c : cases) {
    // Removes what the previous row planted, since symlink and mkfifo both fail on a name in use.
    // Unlinking a link leaves its target alone. In the first round there is nothing to remove, and
    // the result is ignored.
    unlink(spool.c_str());
    ASSERT_EQ(c.plant(), 0) << c.what;
    dos::Handle h;
    ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kOk);
    size_t done;
    EXPECT_EQ(dos::Write(h, "secret\r\n", 8, done), dos::kWriteFault) << c.what;
    dos::Close(h);
    EXPECT_EQ(elsewhere.Read("victim.txt"), "untouched") << c.what;
    // Opening a dangling link with permission to create would make its target, so new.txt
    // appearing would mean that the link had been followed.
    EXPECT_FALSE(elsewhere.Exists("new.txt")) << c.what;
  }
  unlink(spool.c_str());
  // A spool file made afresh is the user's alone.
  dos::Handle h;
  ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kOk);
  size_t done;
  ASSERT_EQ(dos::Write(h, "page", 4, done), dos::kOk);
  dos::Close(h);
  struct stat st;
  ASSERT_EQ(stat(spool.c_str(), &st), 0);
  // Only the permission bits are compared. With the usual umask of 022 a file created with 0666
  // would end up as 0644, so 0600 has to be asked for at creation.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  dos::detail::UseSpoolFile("");
}

TEST(Files, EraseAndTheirErrors) {
  DriveMap drives("D");
  kril::test::BuildHostileTree(drives.Root('D'));
  auto& d = drives.Dir('D');
  d.Write("ro.txt", "");
  // On the host, removing a file depends on the directory's permissions and not on the file's own
  // mode, so it is the DOS layer that must turn 0444 into a refusal.
  chmod(d.Path("ro.txt").c_str(), 0444);
  struct Case {
    const char* path;
    int error;
    const char* gone;  // host entry that must be gone afterwards
  } cases[] = {
      {"D:\\PLAIN.TXT", dos::kOk, "plain.txt"},
      {"D:\\DIRLINK", dos::kOk, "dirlink"},  // the link goes, the directory stays
      {"D:\\DANGLING", dos::kOk, "dangling"},
      {"D:\\SUBDIR", dos::kAccessDenied, nullptr},
      {"D:\\RO.TXT", dos::kAccessDenied, nullptr},
      {"D:\\NONE.TXT", dos::kFileNotFound, nullptr},
      {"D:\\NODIR\\X.TXT", dos::kPathNotFound, nullptr},
      {"D:\\*.TXT", dos::kFileNotFound, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::Erase(c.path), c.error) << c.path;
    if (c.gone) {
      EXPECT_FALSE(d.Exists(c.gone)) << c.path;
    }
  }
  // Proves that the refused erase of SUBDIR took nothing from inside it either.
  EXPECT_TRUE(d.Exists("subdir/inner.txt"));
  EXPECT_TRUE(d.Exists("ro.txt"));
}

TEST(Files, ADanglingLinkIsReplacedNotWrittenThrough) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  kril::test::TempDir elsewhere;
  // The target name lies in a separate directory and is never created by the test, so finding it
  // there later can only mean a write through the link.
  symlink(elsewhere.Path("target.txt").c_str(), d.Path("link.txt").c_str());
  dos::Handle h;
  EXPECT_EQ(dos::Create("D:\\LINK.TXT", 0, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Open("D:\\LINK.TXT", dos::kWrite, h), dos::kFileNotFound);
  EXPECT_FALSE(elsewhere.Exists("target.txt"));
  // What a copy does with an existing target: archive only, erase, create.
  EXPECT_EQ(dos::SetAttr("D:\\LINK.TXT", dos::kArchive), dos::kOk);
  // Only the archive bit is accepted for a link that leads nowhere; read-only is refused. The copy
  // sequence needs no more than the first.
  EXPECT_EQ(dos::SetAttr("D:\\LINK.TXT", dos::kReadOnly), dos::kAccessDenied);
  ASSERT_EQ(dos::Erase("D:\\LINK.TXT"), dos::kOk);
  // The same call was denied above. With the link erased the name is free, and the new file is
  // created in the directory itself.
  ASSERT_EQ(dos::Create("D:\\LINK.TXT", 0, h), dos::kOk);
  dos::Close(h);
  EXPECT_FALSE(elsewhere.Exists("target.txt"));
  EXPECT_TRUE(d.Exists("link.txt"));
}

// The steps build on each other: the content "A" moves from a.txt to sub/c.txt and then over
// b.txt, which is why the later checks look for "A" there.
TEST(Files, RenameAndReplace) {
  DriveMap drives("CD");
  auto& d = drives.Dir('D');
  d.Write("a.txt", "A");
  d.Write("b.txt", "B");
  d.MakeDir("sub");
  EXPECT_EQ(dos::Rename("D:\\A.TXT", "D:\\B.TXT"), dos::kFileExists);
  EXPECT_EQ(d.Read("b.txt"), "B");
  EXPECT_EQ(dos::Rename("D:\\A.TXT", "D:\\SUB\\C.TXT"), dos::kOk);
  EXPECT_EQ(d.Read("sub/c.txt"), "A");
  EXPECT_EQ(dos::Rename("D:\\NONE.TXT", "D:\\X.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::Rename("D:\\B.TXT", "D:\\NODIR\\X.TXT"), dos::kPathNotFound);
  // Both spellings lead to one directory entry, so the target "existing" must not count as
  // kFileExists.
  EXPECT_EQ(dos::Rename("D:\\B.TXT", "d:\\b.txt"), dos::kOk);  // the same name
  // Unlike Rename, which refused B.TXT above, ReplaceFile puts the source in the place of an
  // existing target and leaves nothing under the old name.
  EXPECT_EQ(dos::ReplaceFile("D:\\SUB\\C.TXT", "D:\\B.TXT"), dos::kOk);
  EXPECT_EQ(d.Read("b.txt"), "A");
  EXPECT_FALSE(d.Exists("sub/c.txt"));
  EXPECT_EQ(dos::Rename("D:\\SUB", "D:\\SUB2"), dos::kOk);
  EXPECT_TRUE(d.Exists("sub2"));
  EXPECT_EQ(ReadAll("D:\\B.TXT"), "A");
}

TEST(Files, SameFileUnderTwoPaths) {
  DriveMap drives("CD");
  // Drives D and E share one host directory, so the same file is reached through two letters whose
  // DOS paths have nothing in common.
  drives.Add('E', drives.Root('D'));
  drives.Dir('D').Write("f.txt", "");
  drives.Dir('D').Write("g.txt", "");
  symlink("f.txt", drives.Dir('D').Path("l.txt").c_str());
  dos::FileId a, b, c, g;
  ASSERT_EQ(dos::GetFileId("D:\\F.TXT", a), dos::kOk);
  ASSERT_EQ(dos::GetFileId("E:\\f.txt", b), dos::kOk);
  ASSERT_EQ(dos::GetFileId("D:\\L.TXT", c), dos::kOk);
  ASSERT_EQ(dos::GetFileId("D:\\G.TXT", g), dos::kOk);
  EXPECT_EQ(a, b);
  // A link has an inode of its own, so equal ids show that the link is followed to the file behind
  // it.
  EXPECT_EQ(a, c);
  // Both files are empty, so the ids must tell files apart by identity and not by size or content.
  EXPECT_FALSE(a == g);
  EXPECT_EQ(dos::GetFileId("D:\\NONE", a), dos::kFileNotFound);
}

TEST(Files, PermissionFailuresAsAnUnprivilegedUser) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.OpenToAll();
  kril::test::BuildHostileTree(d.Path("t"));
  // The body reports through its return value: 0 means that all went well, and 1 to 5 name the
  // step that did not behave.
  int status = kril::test::RunAsNobody([&] {
    dos::Handle h;
    if (dos::Open("D:\\T\\UNREADAB.TXT", dos::kRead, h) == dos::kOk) return 1;
    std::string alias;
    dos::SearchRec r;
    // The DOS name of the unreadable file is taken from a listing, so that the next step can
    // insist on kAccessDenied; a guessed alias might fail merely for not being found.
    if (dos::FindFirst("D:\\T\\UN*.*", 0, r) != dos::kOk) return 2;
    if (dos::Open("D:\\T\\" + r.name, dos::kRead, h) != dos::kAccessDenied) return 3;
    if (dos::FindFirst("D:\\T\\LOCKED\\*.*", 0x37, r) != dos::kAccessDenied) return 4;
    if (dos::Create("D:\\T\\NEW.TXT", 0, h) != dos::kAccessDenied) return 5;
    return 0;
  });
  // A negative status means that the switch of user was not possible, which says nothing about the
  // DOS calls, so the test is skipped instead of failed.
  if (status < 0) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// Gives the text stored in the link without following it. readlink adds no terminating zero, so
// the string is built from the returned count. A missing entry and an ordinary file both give the
// marker text.
std::string LinkText(const std::string& path) {
  char buf[512];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? "<not a link>" : std::string(buf, size_t(n));
}

}  // namespace

TEST(Files, CopyLinkMakesTheSameLinkAgain) {
  DriveMap drives("CD");
  auto& d = drives.Dir('D');
  d.MakeDir("dir");
  d.MakeDir("to");
  d.Write("file.txt", "F");
  // This text is relative to the link's own directory. The copy must carry it over letter for
  // letter, without resolving or adjusting it for the new place.
  symlink("../dir", d.Path("dir/up").c_str());
  symlink("nowhere/at all", d.Path("dangling").c_str());
  symlink("file.txt", d.Path("A Long Link Name.txt").c_str());
  symlink(d.Path("dir").c_str(), d.Path("absolute").c_str());
  std::string longAlias;
  dos::SearchRec found;
  // FILE.TXT is the only other name that matches, so what remains is the alias of the long link
  // name. Going through a listing also matters for the copy below, which relies on the alias
  // having been given out.
  for (int e = dos::FindFirst("D:\\*.TXT", 0, found); e == dos::kOk; e = dos::FindNext(found))
    if (found.name != "FILE.TXT") longAlias = found.name;
  ASSERT_FALSE(longAlias.empty());
  // Rows run in order and share the directory: the second DANGLING row fails because the first
  // made the link. The last field is what must be at the target afterwards, also when the call
  // fails.
  struct Case {
    std::string from, to;
    int error;
    std::string hostTo, text;
  } cases[] = {
      {"D:\\DIR\\UP", "D:\\TO\\UP", dos::kOk, "to/up", "../dir"},
      {"D:\\DANGLING", "D:\\TO\\DANGLING", dos::kOk, "to/dangling", "nowhere/at all"},
      {"D:\\ABSOLUTE", "D:\\TO\\ABSOLUTE", dos::kOk, "to/absolute", d.Path("dir")},
      // Under the alias a listing gave, the copy gets the long host name back.
      {"D:\\" + longAlias, "D:\\TO\\" + longAlias, dos::kOk, "to/A Long Link Name.txt", "file.txt"},
      {"D:\\DANGLING", "D:\\TO\\DANGLING", dos::kFileExists, "to/dangling", "nowhere/at all"},
      {"D:\\DANGLING", "D:\\FILE.TXT", dos::kFileExists, "file.txt", "<not a link>"},
      {"D:\\FILE.TXT", "D:\\TO\\F.TXT", dos::kAccessDenied, "to/f.txt", "<not a link>"},
      {"D:\\DIR", "D:\\TO\\D", dos::kAccessDenied, "to/d", "<not a link>"},
      {"D:\\NONE", "D:\\TO\\NONE", dos::kFileNotFound, "to/none", "<not a link>"},
      {"D:\\DANGLING", "D:\\NODIR\\X", dos::kPathNotFound, "nodir/x", "<not a link>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::CopyLink(c.from, c.to), c.error) << c.from << " -> " << c.to;
    EXPECT_EQ(LinkText(d.Path(c.hostTo)), c.text) << c.to;
  }
  // The new links are in the listing at once, and the one to a directory lists as one.
  std::map<std::string, uint8_t> listed;
  dos::SearchRec r;
  // The value 0x80 is added by this test to mark a link next to the DOS attribute bits, and names
  // starting with a dot are left out to drop "." and "..".
  for (int e = dos::FindFirst("D:\\TO\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r))
    if (r.name[0] != '.') listed[r.name] = uint8_t(r.link ? r.attr | 0x80 : r.attr);
  EXPECT_EQ(listed.size(), 4u);
  // The mask 0x90 joins the link mark 0x80 and the directory bit 0x10. UP must show both, since
  // "../dir" also leads to a directory from TO, while DANGLING shows the mark alone.
  EXPECT_EQ(listed["UP"] & 0x90, 0x90);
  EXPECT_EQ(listed["DANGLING"] & 0x90, 0x80);
  // The copied text "file.txt" is now looked up inside TO, where no such file exists, so the link
  // dangles and the open fails.
  EXPECT_EQ(ReadAll("D:\\TO\\" + longAlias), "<open failed>") << "file.txt is not beside it";
  EXPECT_EQ(d.Read("file.txt"), "F");
}
