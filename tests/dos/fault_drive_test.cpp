// The fault drive: a full disk, a bad offset, a directory that cannot be listed and a
// file system of its own, each reached through the ordinary DOS calls on any machine.
#include "platform/dos/fault_drive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/test_support.h"

namespace {

using kril::test::DriveMap;

std::shared_ptr<dos::FaultDrive> Mount(DriveMap& drives, char letter, dos::Faults faults) {
  auto drive = std::make_shared<dos::FaultDrive>(drives.Root(letter), std::move(faults));
  dos::MountDrive(letter, drive);
  return drive;
}

TEST(FaultDrive, TheDiskFillsUpAfterItsCapacity) {
  DriveMap drives("CD");
  dos::Faults faults;
  faults.capacity = 1000;
  Mount(drives, 'D', faults);
  EXPECT_EQ(dos::DiskFree(4), 1000);
  EXPECT_EQ(dos::DiskSize(4), 1000);
  EXPECT_EQ(dos::DiskFreeAt("D:\\"), 1000);
  std::string block(600, 'x');
  dos::Handle h;
  ASSERT_EQ(dos::Create("D:\\A.DAT", 0, h), dos::kOk);
  size_t done = 0;
  EXPECT_EQ(dos::Write(h, block.data(), block.size(), done), dos::kOk);
  EXPECT_EQ(dos::DiskFree(4), 400);
  // What fits is written, then the write fails as a full disk's does.
  EXPECT_EQ(dos::Write(h, block.data(), block.size(), done), dos::kDiskFull);
  EXPECT_EQ(done, 400u);
  EXPECT_EQ(dos::DiskFree(4), 0);
  dos::Close(h);
  EXPECT_EQ(drives.Dir('D').Read("a.dat").size(), 1000u);

  // A copy onto it goes through the same writes, never around them; its temporary goes.
  drives.Dir('C').Write("big.dat", std::string(5000, 'b'));
  dos::Handle in, out;
  ASSERT_EQ(dos::Open("C:\\BIG.DAT", dos::kRead, in), dos::kOk);
  ASSERT_EQ(dos::CreateTemp("D:\\", out), dos::kOk);
  uint64_t copied = 0;
  EXPECT_EQ(dos::CopyData(in, out, 5000, copied), dos::kDiskFull);
  EXPECT_EQ(dos::AbandonTemp(out), dos::kOk);
  dos::Close(in);
  // The other drive is untouched by the fault.
  EXPECT_GT(dos::DiskFree(3), 1000);
}

TEST(FaultDrive, AReadFailsAtItsOffset) {
  DriveMap drives("CD");
  drives.Dir('D').Write("bad.dat", std::string(10000, 'r'));
  drives.Dir('D').Write("good.dat", std::string(10000, 'g'));
  dos::Faults faults;
  faults.readErrorAt = 4096;
  faults.readErrorName = "bad.dat";
  Mount(drives, 'D', faults);
  struct Case {
    const char* path;
    int error;
    size_t done;  // of a read of the whole file
  } cases[] = {
      {"D:\\BAD.DAT", dos::kReadFault, 4096},
      {"D:\\GOOD.DAT", dos::kOk, 10000},
  };
  for (const Case& c : cases) {
    std::string buffer(20000, '\0');
    dos::Handle h;
    ASSERT_EQ(dos::Open(c.path, dos::kRead, h), dos::kOk);
    size_t done = 0;
    EXPECT_EQ(dos::Read(h, buffer.data(), buffer.size(), done), c.error) << c.path;
    EXPECT_EQ(done, c.done) << c.path;
    dos::Close(h);
    // The copy path meets the same fault.
    dos::Handle in, out;
    ASSERT_EQ(dos::Open(c.path, dos::kRead, in), dos::kOk);
    ASSERT_EQ(dos::CreateTemp("C:\\", out), dos::kOk);
    uint64_t copied = 0;
    EXPECT_EQ(dos::CopyData(in, out, 1 << 20, copied), c.error) << c.path;
    if (c.error == dos::kOk) {
      EXPECT_EQ(copied, 10000u) << c.path;
    }
    dos::AbandonTemp(out);
    dos::Close(in);
  }
}

TEST(FaultDrive, ADirectoryThatCannotBeListed) {
  DriveMap drives("D");
  auto& d = drives.Dir('D');
  d.Write("shut/inside.txt", "x");
  d.Write("open/inside.txt", "y");
  dos::Faults faults;
  faults.unlistable = "shut";
  Mount(drives, 'D', faults);
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst("D:\\SHUT\\*.*", dos::kAnyFile, rec), dos::kAccessDenied);
  dos::FindClose(rec);
  ASSERT_EQ(dos::FindFirst("D:\\OPEN\\*.*", dos::kAnyFile, rec), dos::kOk);
  dos::FindClose(rec);
  // The directory itself is still there to be seen in its parent's listing.
  ASSERT_EQ(dos::FindFirst("D:\\SHUT", dos::kDirectory, rec), dos::kOk);
  EXPECT_EQ(rec.name, "SHUT");
  dos::FindClose(rec);
}

TEST(FaultDrive, AFileSystemOfItsOwnRefusesRenamesAcrossIt) {
  DriveMap drives("CD");
  drives.Dir('C').Write("a.txt", "a");
  dos::Faults faults;
  faults.ownFileSystem = true;
  Mount(drives, 'D', faults);
  EXPECT_EQ(dos::Rename("C:\\A.TXT", "D:\\A.TXT"), dos::kNotSameDevice);
  EXPECT_EQ(dos::ReplaceFile("C:\\A.TXT", "D:\\A.TXT"), dos::kNotSameDevice);
  dos::Handle h;
  ASSERT_EQ(dos::CreateTemp("C:\\", h), dos::kOk);
  EXPECT_EQ(dos::CommitTemp(h, "D:\\B.TXT"), dos::kNotSameDevice);
  EXPECT_EQ(drives.Dir('C').Read("a.txt"), "a");
  EXPECT_FALSE(drives.Dir('D').Exists("a.txt"));
  EXPECT_FALSE(drives.Dir('D').Exists("b.txt"));
  // Within the drive everything renames as usual.
  drives.Dir('D').Write("x.txt", "x");
  EXPECT_EQ(dos::Rename("D:\\X.TXT", "D:\\Y.TXT"), dos::kOk);
}

}  // namespace
