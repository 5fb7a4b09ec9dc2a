// A drive for fault tests: a host directory whose disk fills up after a number of bytes,
// whose files fail to read at an offset, and whose chosen directory cannot be listed, so
// the failures a full disk, a bad sector or an unreadable directory cause can be tested
// on every machine without mounts or other users.
#pragma once

#include <atomic>
#include <string>

#include "platform/dos/drive.h"

namespace dos {

struct Faults {
  // Bytes the drive takes in all before it is full: a write past them writes what fits,
  // then fails with ENOSPC. Free space is what is left of them (erasing gives nothing
  // back). -1: no limit.
  int64_t capacity = -1;
  // A read that reaches this offset of a file fails with EIO (what comes before it is
  // read). -1: no read fails.
  int64_t readErrorAt = -1;
  // Only files of this host name fail to read ("": every file of the drive).
  std::string readErrorName;
  // Host path (absolute, or relative to the drive's root) of a directory whose listing
  // fails with EACCES, as an unreadable directory's does. "": none.
  std::string unlistable;
  // The drive is a file system of its own: moves to and from other drives copy and erase.
  bool ownFileSystem = false;
};

class FaultDrive : public HostDrive {
 public:
  FaultDrive(std::string hostRoot, Faults faults);
  int ListingError(const std::string& hostDir) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  bool DirectData() const override { return false; }
  int Space(const std::string& hostDir, int64_t& free, int64_t& total) override;
  bool OwnFileSystem() const override { return faults_.ownFileSystem; }

  int64_t Written() const { return written_; }  // bytes the drive took so far

 private:
  Faults faults_;
  std::atomic<int64_t> written_{0};
};

}  // namespace dos
