// The fault drive: the host directory drive with a capacity, a bad offset and a listing
// that fails.
#include "platform/dos/fault_drive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace dos {
namespace {

// Read, Write and Space apply their fault setting first and leave the rest to the host drive, so
// real files are used throughout. Write counts the bytes the host took, and Space subtracts that
// count from the capacity. Read gets only a descriptor, so the file's name is looked up through
// /proc.
std::string NameOf(int fd) {
  char proc[64], path[PATH_MAX];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(proc, path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, size_t(n));
  return text.substr(text.rfind('/') + 1);
}

}  // namespace

FaultDrive::FaultDrive(std::string hostRoot, Faults faults)
    : HostDrive(std::move(hostRoot)), faults_(std::move(faults)) {
  // ListingError compares exact text, so "sub/" under the root "/tmp/d" is stored as "/tmp/d/sub".
  std::string& dir = faults_.unlistable;
  if (!dir.empty() && dir[0] != '/') dir = HostRoot() + "/" + dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
}

int FaultDrive::ListingError(const std::string& hostDir) {
  return !faults_.unlistable.empty() && hostDir == faults_.unlistable ? EACCES : 0;
}

ssize_t FaultDrive::Read(int fd, void* buffer, size_t count) {
  if (faults_.readErrorAt >= 0 &&
      (faults_.readErrorName.empty() || NameOf(fd) == faults_.readErrorName)) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= faults_.readErrorAt) {
      errno = EIO;
      return -1;
    }
    // With readErrorAt 100, a read of 64 bytes at 80 is cut to 20, and the next one fails.
    if (at >= 0) count = size_t(std::min<int64_t>(int64_t(count), faults_.readErrorAt - at));
  }
  return HostDrive::Read(fd, buffer, count);
}

ssize_t FaultDrive::Write(int fd, const void* buffer, size_t count) {
  if (faults_.capacity >= 0) {
    int64_t room = std::max<int64_t>(0, faults_.capacity - written_);
    if (room == 0 && count > 0) {
      errno = ENOSPC;
      return -1;
    }
    // With capacity 10 and 8 written, a write of 5 takes 2.
    count = size_t(std::min<int64_t>(int64_t(count), room));
  }
  ssize_t n = HostDrive::Write(fd, buffer, count);
  if (n > 0) written_ += n;
  return n;
}

int FaultDrive::Space(const std::string& hostDir, int64_t& free, int64_t& total) {
  int err = HostDrive::Space(hostDir, free, total);
  if (err || faults_.capacity < 0) return err;
  total = faults_.capacity;
  free = std::max<int64_t>(0, faults_.capacity - written_);
  return 0;
}

}  // namespace dos
