// The data path of copies: file to file through copy_file_range, holes kept, plain reads
// and writes for devices and for file system pairs the kernel cannot copy between; and
// the permission bits and exact modification time a copy takes from its source.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

using namespace detail;

constexpr size_t kCopyBlock = 1 << 20;

int WriteErrorOf(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG ? kDiskFull : kWriteFault;
}

// Copies up to `count` bytes of data from the current positions; `done` the bytes
// copied, fewer only at the end of the source. `fast`: copy_file_range may be tried.
int CopyBytes(Handle from, Handle to, const HostFile& in, const HostFile& out, uint64_t count,
              bool& fast, uint64_t& done) {
  done = 0;
  while (fast && done < count) {
    size_t chunk = size_t(std::min<uint64_t>(count - done, kCopyBlock));
    ssize_t n = copy_file_range(in.fd, nullptr, out.fd, nullptr, chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      if (e == ENOSPC || e == EDQUOT || e == EFBIG) return kDiskFull;
      if (e == EIO) return kReadFault;
      fast = false;  // another file system pair, or no support: plain reads and writes
      break;
    }
    done += uint64_t(n);
    if (n > 0) NoteWritten(to);
    // A short copy of a regular file is its end: no second call to learn it.
    if (size_t(n) < chunk) return kOk;
  }
  static thread_local std::vector<char> buffer;
  while (done < count) {
    size_t chunk = size_t(std::min<uint64_t>(count - done, kCopyBlock));
    if (buffer.size() < chunk) buffer.resize(kCopyBlock);
    size_t got = 0, put = 0;
    int err = Read(from, buffer.data(), chunk, got);
    if (err) return err;
    if (got == 0) return kOk;
    err = Write(to, buffer.data(), got, put);
    done += put;
    if (err) return err;
    if (put < got) return kDiskFull;
  }
  return kOk;
}

// The part of a sparse source from its current position: `data` bytes of data first,
// then `hole` bytes of hole (all of what is left when the file ends in one).
bool NextExtent(int fd, uint64_t& data, uint64_t& hole, off_t& position) {
  position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) return false;
  off_t start = lseek(fd, position, SEEK_DATA);
  if (start < 0) {
    if (errno != ENXIO) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    data = 0;
    hole = st.st_size > position ? uint64_t(st.st_size - position) : 0;
  } else if (start > position) {
    data = 0;
    hole = uint64_t(start - position);
  } else {
    off_t end = lseek(fd, position, SEEK_HOLE);
    if (end < 0) return false;
    data = uint64_t(end - position);
    hole = 0;
  }
  return lseek(fd, position, SEEK_SET) == position;
}

}  // namespace

int CopyModificationTime(Handle from, Handle to) {
  HostFile in, out;
  if (!HostFileOf(from, in) || !HostFileOf(to, out)) return kInvalidHandle;
  if (in.fd < 0 || out.fd < 0) return kOk;
  struct stat st;
  if (int err = StatOfHandle(from, st)) return err;
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  int result = futimens(out.fd, times) == 0 ? kOk : FromErrno(errno, kAccessDenied);
  GetOpenFile(to)->statKnown = false;  // its stamp changed
  return result;
}

int CopyData(Handle from, Handle to, uint64_t count, uint64_t& done) {
  done = 0;
  HostFile in, out;
  if (!HostFileOf(from, in) || !HostFileOf(to, out)) return kInvalidHandle;
  if (!in.readable || !out.writable) return kAccessDenied;
  bool fast = in.fd >= 0 && out.fd >= 0 && in.direct && out.direct;
  if (!fast || !in.holes) return CopyBytes(from, to, in, out, count, fast, done);

  // A sparse source keeps its holes: the target skips them, and grows to its length
  // where the source ends in one.
  while (done < count) {
    uint64_t data = 0, hole = 0;
    off_t position = 0;
    if (!NextExtent(in.fd, data, hole, position)) return kReadFault;
    if (data == 0 && hole == 0) return kOk;  // the end of the source
    if (data > 0) {
      uint64_t want = std::min(data, count - done), got = 0;
      int err = CopyBytes(from, to, in, out, want, fast, got);
      done += got;
      if (err) return err;
      if (got < want) return kOk;  // the source shrank under the copy
      continue;
    }
    uint64_t skip = std::min(hole, count - done);
    if (lseek(in.fd, off_t(skip), SEEK_CUR) < 0) return kReadFault;
    off_t end = lseek(out.fd, off_t(skip), SEEK_CUR);
    if (end < 0) return kWriteFault;
    struct stat st;
    if (fstat(out.fd, &st) != 0) return kWriteFault;
    if (st.st_size < end && ftruncate(out.fd, end) != 0) return WriteErrorOf(errno);
    NoteWritten(to);
    done += skip;
  }
  return kOk;
}

}  // namespace dos
