// One regular file copied by descriptors, with nothing shared: the data path of the copy
// workers and of LCOPY, and the whole copy of a file into a directory a walk has made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr size_t kBlock = 1 << 20;

int WriteErrorOf(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG ? kDiskFull : kWriteFault;
}

std::vector<char>& Buffer() {
  static thread_local std::vector<char> buffer(kBlock);
  return buffer;
}

// Bytes [from, to) at the same offsets by plain reads and writes.
int CopyPlain(int in, int out, off_t from, off_t to) {
  std::vector<char>& buffer = Buffer();
  for (off_t pos = from; pos < to;) {
    ssize_t n = pread(in, buffer.data(), size_t(std::min<off_t>(to - pos, off_t(kBlock))), pos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kReadFault;
    if (n == 0) return kReadFault;  // the source got shorter under the copy
    for (ssize_t done = 0; done < n;) {
      ssize_t w = pwrite(out, buffer.data() + done, size_t(n - done), pos + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? WriteErrorOf(errno) : kDiskFull;
      done += w;
    }
    pos += n;
  }
  return kOk;
}

// Bytes [from, to) at the same offsets, in the kernel where it can.
int CopyRange(int in, int out, off_t from, off_t to) {
  off_t inPos = from, outPos = from;
  while (inPos < to) {
    ssize_t n = copy_file_range(in, &inPos, out, &outPos, size_t(to - inPos), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      if (e == ENOSPC || e == EDQUOT || e == EFBIG) return kDiskFull;
      if (e == EIO) return kReadFault;
      return CopyPlain(in, out, inPos, to);  // another file system pair, or no support
    }
    if (n == 0) return kReadFault;  // the source got shorter under the copy
  }
  return kOk;
}

// Every byte through the drives, which may fill up or fail a read on purpose.
int CopyThroughDrives(int in, int out, off_t size, Drive& from, Drive& to) {
  std::vector<char>& buffer = Buffer();
  for (off_t pos = 0; pos < size;) {
    ssize_t n = from.Read(in, buffer.data(), size_t(std::min<off_t>(size - pos, off_t(kBlock))));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kReadFault;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = to.Write(out, buffer.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? WriteErrorOf(errno) : kDiskFull;
      done += w;
    }
    pos += n;
  }
  return kOk;
}

}  // namespace

int CopyFileData(int in, int out, const struct stat& st, Drive* from, Drive* to) {
  if (st.st_size == 0) return kOk;
  if (from && to) return CopyThroughDrives(in, out, st.st_size, *from, *to);
  if (st.st_blocks * 512 >= st.st_size) return CopyRange(in, out, 0, st.st_size);
  // A sparse source: only its data is copied, and the copy grows to the source's length
  // where the source ends in a hole.
  for (off_t pos = 0; pos < st.st_size;) {
    off_t data = lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole follows
      return CopyRange(in, out, pos, st.st_size);
    }
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > st.st_size) hole = st.st_size;
    if (int err = CopyRange(in, out, data, hole)) return err;
    pos = hole;
  }
  return ftruncate(out, st.st_size) == 0 ? kOk : WriteErrorOf(errno);
}

FileCopyResult CopyFileInto(int fromFd, int toFd, const std::string& name, bool follow,
                            Drive* fromDrive, Drive* toDrive) {
  FileCopyResult result;
  auto failed = [&](int error, bool source) {
    result.error = error;
    result.sourceFailed = source;
    return result;
  };
  // A FIFO must not block the open; a link inside a tree is followed only when asked.
  int in = openat(fromFd, name.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (in < 0) return failed(FromErrno(errno, kFileNotFound), true);
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return failed(kAccessDenied, true);
  }
  // The stored attributes, and hidden for a dot name, go with the copy; a plain archived
  // file needs none stored.
  uint8_t stored = 0;
  if (!StoredAttributesOfFd(in, stored)) stored = kArchive;
  if (!name.empty() && name[0] == '.') stored |= kHidden;

  // The source's permission bits less the umask, set-id bits dropped; a file its owner
  // may not write stays unwritable. An unnamed temporary can be made with them at once:
  // until it is linked no name leads to it. A named one is private until it is whole.
  mode_t mode = st.st_mode & 0777 & ~ProcessUmask();
  if (!(st.st_mode & S_IWUSR)) mode &= ~mode_t(0222);
  std::string side;
  int out = UnnamedTemps() ? openat(toFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode) : -1;
  if (out < 0 && (!UnnamedTemps() || errno == EOPNOTSUPP || errno == EISDIR)) {
    out = OpenNamedTemp(toFd, "", side);
    if (out < 0) side.clear();
  }
  if (out < 0) {
    int e = errno;
    close(in);
    return failed(e == ENOSPC || e == EDQUOT ? kDiskFull : FromErrno(e, kPathNotFound), false);
  }
  auto abandon = [&](int error, bool source) {
    close(in);
    close(out);
    if (!side.empty()) unlinkat(toFd, side.c_str(), 0);
    return failed(error, source);
  };

  int err = CopyFileData(in, out, st, fromDrive, toDrive);
  if (err) return abandon(err, err == kReadFault);
  result.bytes = uint64_t(st.st_size);
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  futimens(out, times);
  if (stored & (kHidden | kSystem))
    WriteNewDosAttribFd(out, uint8_t(stored & (kHidden | kSystem | kArchive)));
  if (!side.empty() && fchmod(out, mode) != 0)
    return abandon(FromErrno(errno, kAccessDenied), false);

  int e = side.empty() ? LinkUnnamed(out, toFd, name) : RenameNoReplace(toFd, side, name);
  if (e) return abandon(e == EEXIST ? kFileExists : FromErrno(e, kPathNotFound), false);
  side.clear();
  close(in);
  // A file whose data the file system could not keep is not left under its name.
  if (close(out) != 0) {
    e = errno;
    unlinkat(toFd, name.c_str(), 0);
    return failed(WriteErrorOf(e), false);
  }
  return result;
}

}  // namespace dos::detail
