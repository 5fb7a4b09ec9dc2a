// The drive interface of the DOS services: what a drive letter stands for at the host
// level. The DOS calls resolve names through the shared listing cache and then ask the
// path's drive for the listing of a searched directory, the data of open files and the
// space of its file system. The host-directory drive passes each to the host; a fault
// drive (fault_drive.h) makes a disk fill up, a read fail or a listing fail on any
// machine, mounts or not. Platform code and tests only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace dos {

class Drive {
 public:
  explicit Drive(std::string hostRoot) : hostRoot_(std::move(hostRoot)) {}
  virtual ~Drive() = default;
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  const std::string& HostRoot() const { return hostRoot_; }

  // Asked before a directory of the drive is searched: an errno value when its listing
  // fails, 0 when the listing (from the shared cache of directory tables) may be used.
  virtual int ListingError(const std::string& hostDir) = 0;
  // Data of an open file of the drive, as read(2) and write(2): -1 with errno set.
  virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  // True when the copy path may move data between descriptors itself (copy_file_range,
  // holes skipped); false sends every byte through Read and Write.
  virtual bool DirectData() const = 0;
  // Free and total bytes for the user on the file system holding a directory; errno.
  virtual int Space(const std::string& hostDir, int64_t& free, int64_t& total) = 0;
  // True for a drive that is a file system of its own whatever the host holds: nothing is
  // renamed or linked between it and another drive (kNotSameDevice, as across mounts).
  virtual bool OwnFileSystem() const { return false; }

 private:
  std::string hostRoot_;
};

// A directory of the host: each call goes to the host file system as it is.
class HostDrive : public Drive {
 public:
  using Drive::Drive;
  int ListingError(const std::string&) override { return 0; }
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  bool DirectData() const override { return true; }
  int Space(const std::string& hostDir, int64_t& free, int64_t& total) override;
};

// True when a rename or link from drive `a` to drive `b` must fail as across file systems.
bool AcrossFileSystems(int a, int b);

// The drive object of a mapped letter (0 = A:); an unmapped letter gets a host drive of
// the root, so a caller never holds a null drive.
Drive& DriveAt(int drive);

// Puts `drive` behind a letter (mapped to the drive's host root; the rest of the table
// stays). Tests mount fault drives this way, after the letters are mapped; the next
// SetDriveTable or ResetDriveTable puts host drives back.
void MountDrive(char letter, std::shared_ptr<Drive> drive);

}  // namespace dos
