// The host-directory drive: data and space from the host as they are.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/drive.h"

namespace dos {

ssize_t HostDrive::Read(int fd, void* buffer, size_t count) {
  return read(fd, buffer, count);
}

ssize_t HostDrive::Write(int fd, const void* buffer, size_t count) {
  return write(fd, buffer, count);
}

int HostDrive::Space(const std::string& hostDir, int64_t& free, int64_t& total) {
  free = total = 0;
  struct statvfs vfs;
  if (statvfs(hostDir.c_str(), &vfs) != 0) return errno;
  free = int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
  total = int64_t(vfs.f_blocks) * int64_t(vfs.f_frsize);
  return 0;
}

}  // namespace dos
