// DOS file handles over host descriptors, and the devices NUL, CON and PRN/LPT1.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

using namespace detail;

// Slots 0 to 4 belong to the standard handles. NewHandle searches from here up, so a standard
// handle that was closed is never given to a newly opened file.
constexpr int kFirstFileHandle = 5;
// This counts all slots, the five standard ones included, which leaves 4091 for files and devices
// opened later.
constexpr size_t kMaxHandles = 4096;

// A handle is an index into this table, which is built on first use. The table may move when
// NewHandle grows it, so an OpenFile pointer or reference must not be kept across a call that
// opens a handle.
std::vector<OpenFile>& Handles() {
  static std::vector<OpenFile> handles = [] {
    // 0-2 are the process's standard input, output and error, as DOS opens them; 3 (AUX)
    // and 4 (PRN) are devices.
    std::vector<OpenFile> h(kFirstFileHandle);
    for (int i = 0; i < 3; ++i) {
      h[i].kind = Kind::kStd;
      h[i].fd = i;
      h[i].mode = i ? kWrite : kRead;
      // Bit 0x80 marks a device; SetDeviceInfo refuses an entry without it.
      h[i].deviceInfo = 0x80 | (i ? 0x02 : 0x01);
    }
    h[3].kind = Kind::kNul;
    h[3].deviceInfo = 0x84;
    h[4].kind = Kind::kPrinter;
    h[4].mode = kWrite;
    h[4].deviceInfo = 0x80;
    return h;
  }();
  return handles;
}

// Null for a negative number, one beyond the table or a closed slot, so callers need only this one
// test before using a handle.
OpenFile* Get(Handle handle) {
  auto& h = Handles();
  if (handle < 0 || size_t(handle) >= h.size() || h[handle].kind == Kind::kFree) return nullptr;
  return &h[handle];
}

// Takes the lowest free slot, as DOS programs expect, and grows the table only when there is none.
// On failure the descriptor in `file` is left open; TakeHandle closes it.
int NewHandle(OpenFile file, Handle& handle) {
  auto& h = Handles();
  for (size_t i = kFirstFileHandle; i < h.size(); ++i)
    if (h[i].kind == Kind::kFree) {
      h[i] = std::move(file);
      handle = Handle(i);
      return kOk;
    }
  if (h.size() >= kMaxHandles) return kTooManyOpenFiles;
  h.push_back(std::move(file));
  handle = Handle(h.size() - 1);
  return kOk;
}

// No host descriptor is opened for a device: Read and Write pick descriptor 0 or 1 for the
// console, and the printer has its own calls.
int OpenDevice(Device device, int mode, Handle& handle) {
  OpenFile f;
  f.mode = mode;
  switch (device) {
    case Device::kNul:
      f.kind = Kind::kNul;
      f.deviceInfo = 0x84;
      break;
    case Device::kCon:
      f.kind = Kind::kCon;
      f.deviceInfo = 0x83;
      break;
    default:
      f.kind = Kind::kPrinter;
      f.deviceInfo = 0x80;
      break;
  }
  return NewHandle(std::move(f), handle);
}

}  // namespace

namespace detail {

OpenFile* GetOpenFile(int handle) {
  return Get(handle);
}

namespace {

// The open file of a regular file's descriptor on a drive.
OpenFile FileOfDrive(int fd, int mode, int drive, bool fresh) {
  OpenFile f;
  f.kind = Kind::kFile;
  f.fd = fd;
  f.mode = mode;
  f.drive = drive;
  f.fresh = fresh;
  // Bit 0x80 stays clear because this is a file, and 0x40 says not yet written. Drive 2 gives
  // 0x42, which GetDeviceInfo reports as 0x02 once something has been written.
  f.deviceInfo = uint16_t(drive & 0x3F) | 0x40;
  return f;
}

// A handle for it; the descriptor is closed when there is none.
int TakeHandle(OpenFile f, int& handle) {
  int fd = f.fd;
  int err = NewHandle(std::move(f), handle);
  if (err) close(fd);
  return err;
}

}  // namespace

// The file must be a regular file: a FIFO, socket or device would block or misbehave.
int AdoptDescriptor(int fd, int mode, int drive, int& handle, bool fresh,
                    const struct stat* known) {
  // Ownership of `fd` passes in here: it ends up either in the handle or closed, so a caller must
  // not close it after an error. A failed fstat leaves a mode of 0, which the regular-file test
  // then refuses.
  struct stat st;
  if (known)
    st = *known;
  else if (fstat(fd, &st) != 0)
    st.st_mode = 0;
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  // O_NONBLOCK stays: it only kept the open itself from waiting on a FIFO or device, and
  // reads and writes of a regular file never wait on it.
  OpenFile f = FileOfDrive(fd, mode, drive, fresh);
  // Fewer allocated bytes than the length means holes. A file of 1048576 bytes with 8 blocks has
  // 4096 allocated, so it counts as sparse.
  f.holes = uint64_t(st.st_blocks) * 512 < uint64_t(st.st_size);
  f.st = st;
  f.statKnown = true;
  return TakeHandle(std::move(f), handle);
}

// Skips the fstat and the type check, so the caller must know that it has just made a regular
// file. The stat is fetched when StatOfHandle first needs it.
int AdoptNewFile(int fd, int drive, int& handle) {
  return TakeHandle(FileOfDrive(fd, kReadWrite, drive, true), handle);
}

// The stat is cached in the open file. Whatever changes the file through this handle must clear
// statKnown, or later sizes and times are stale.
int StatOfHandle(int handle, struct stat& st) {
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile) return kAccessDenied;
  if (!f->statKnown) {
    if (fstat(f->fd, &f->st) != 0) return FromErrno(errno, kAccessDenied);
    f->statKnown = true;
  }
  st = f->st;
  return kOk;
}

// Turns the packed local time into a host time and leaves the access time alone. The flag is
// cleared before the call, so a failure is reported once and not tried again.
int ApplyPendingTime(OpenFile& file) {
  if (!file.timePending) return kOk;
  int y, mo, d, h, mi, s;
  UnpackTime(file.time, y, mo, d, h, mi, s);
  timespec times[2] = {{0, UTIME_OMIT}, {LocalToUtc(y, mo, d, h, mi, s), 0}};
  file.timePending = false;
  file.statKnown = false;
  return futimens(file.fd, times) == 0 ? kOk : FromErrno(errno, kAccessDenied);
}

// Only frees the slot. The descriptor is not closed here.
void ReleaseHandle(OpenFile& file) {
  file = OpenFile{};
}

}  // namespace detail

namespace {

int CreateFile(std::string_view path, uint8_t attr, bool exclusive, Handle& handle) {
  handle = kNoHandle;
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  // A device name wins before any file check, so even an exclusive create of NUL opens the device,
  // and the attributes are ignored.
  if (r.device != Device::kNone) return OpenDevice(r.device, kReadWrite, handle);
  if (r.parts.empty() || HasWildcards(r.lastDos)) return kPathNotFound;
  return CreateResolved(r, attr, exclusive, handle);
}

}  // namespace

int detail::CreateResolved(const Resolved& r, uint8_t attr, bool exclusive, Handle& handle) {
  std::string host = r.HostPath();
  if (r.exists) {
    if (exclusive) return kFileExists;
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
      // Root passes every access check: the owner's write bit is the read-only attribute.
      if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return kAccessDenied;
    } else {
      // A dangling link: creating through it would make a file wherever it points.
      return kAccessDenied;
    }
  }
  // O_EXCL lets the kernel refuse a file that appeared after the path was resolved, which the
  // `exists` test above cannot see.
  int flags = O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  flags |= exclusive ? O_EXCL : O_TRUNC;
  int fd = open(host.c_str(), flags, r.newExecutable ? 0777 : 0666);
  if (fd < 0) return FromErrno(errno, kPathNotFound);
  if (!r.exists) NoteAdded(r.hostDir, r.hostName, r.newExecutable ? DT_UNKNOWN : DT_REG);
  // Only hidden and system need storing, and archive is stored along with them. A failure to store
  // them is ignored: the file is still created.
  if (attr & (kHidden | kSystem)) {
    int xerr = 0;
    WriteDosAttrib(host, uint8_t((attr & (kHidden | kSystem | kArchive)) | kArchive), xerr);
  }
  // Done after the open, so this handle can still write to a file created read-only. The mask
  // drops all three write bits: 0644 becomes 0444.
  if (attr & kReadOnly) {
    struct stat st;
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & 07555);
  }
  // A new file holds no stored attributes unless given above; a truncated one keeps its own.
  if (exclusive) return AdoptNewFile(fd, r.drive, handle);
  // An existing file that was truncated is not fresh, so Close marks it for archive once it has
  // been written.
  return AdoptDescriptor(fd, kReadWrite, r.drive, handle, !r.exists);
}

namespace {

// A written file gets the archive attribute back, as DOS marks it for the next backup.
void MarkArchive(int fd) {
  char buf[128];
  ssize_t n = fgetxattr(fd, "user.DOSATTRIB", buf, sizeof buf);
  if (n < 3 || buf[0] != '0') return;
  unsigned long v = strtoul(buf + 2, nullptr, 16);
  if (v & kArchive) return;
  // WriteDosAttrib takes a path. This one leads to the open file itself, even if its name has
  // changed since.
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int err = 0;
  WriteDosAttrib(path, uint8_t(v | kArchive), err);
}

}  // namespace

int Open(std::string_view path, int mode, Handle& handle) {
  handle = kNoHandle;
  if (mode < kRead || mode > kReadWrite) return kInvalidFunction;
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone) return OpenDevice(r.device, mode, handle);
  // A path with no parts is a root directory, which exists but cannot be opened as a file.
  if (!r.exists || r.parts.empty()) return r.parts.empty() ? kAccessDenied : kFileNotFound;
  std::string host = r.HostPath();
  int flags = (mode == kRead    ? O_RDONLY
               : mode == kWrite ? O_WRONLY
                                : O_RDWR) |
              O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(host.c_str(), flags);
  if (fd < 0) return FromErrno(errno, kFileNotFound);
  // One look at the file serves both checks: a regular file, and for writing not read-only.
  struct stat st;
  // With a mode of 0 the read-only test is passed over, and AdoptDescriptor refuses the file and
  // closes the descriptor.
  if (fstat(fd, &st) != 0) st.st_mode = 0;
  if (mode != kRead && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    close(fd);
    return kAccessDenied;
  }
  return AdoptDescriptor(fd, mode, r.drive, handle, false, &st);
}

int Create(std::string_view path, uint8_t attr, Handle& handle) {
  return CreateFile(path, attr, false, handle);
}

int CreateNew(std::string_view path, uint8_t attr, Handle& handle) {
  return CreateFile(path, attr, true, handle);
}

// Success with `done` below `count` means the end of a file, or simply what a console had ready.
// After an error `done` still holds the bytes read before it.
int Read(Handle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->mode == kWrite) return kAccessDenied;
  switch (f->kind) {
    case Kind::kNul:
    case Kind::kPrinter:
      return kOk;
    case Kind::kCon:
    case Kind::kStd: {
      int fd = f->kind == Kind::kCon ? 0 : f->fd;
      ssize_t n;
      // One read, repeated only when a signal interrupts it. Looping until `count` is filled would
      // keep a program waiting at the keyboard after a line was entered.
      do n = read(fd, buffer, count);
      while (n < 0 && errno == EINTR);
      if (n < 0) return kReadFault;
      done = size_t(n);
      return kOk;
    }
    default:
      break;
  }
  Drive& drive = DriveAt(f->drive);
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = drive.Read(f->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EIO ? kReadFault : FromErrno(errno, kReadFault);
    if (n == 0) break;
    done += size_t(n);
  }
  return kOk;
}

int Write(Handle handle, const void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  // Standard handles are exempt, so a write to handle 0 goes to the host, which decides whether
  // its descriptor takes it.
  if (f->mode == kRead && f->kind != Kind::kStd) return kAccessDenied;
  switch (f->kind) {
    case Kind::kNul:
      done = count;
      return kOk;
    case Kind::kPrinter:
      return PrinterWrite(f->printer, buffer, count, done);
    case Kind::kCon:
    case Kind::kStd:
      break;
    default:
      if (count == 0) {
        // DOS: a write of no bytes cuts (or extends) the file at the current position.
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return FromErrno(errno, kWriteFault);
        f->written = true;
        f->statKnown = false;
        return kOk;
      }
      break;
  }
  int fd = f->kind == Kind::kCon ? 1 : f->fd;
  // Files go through their drive; the console and standard handles straight to the host.
  Drive* drive = f->kind == Kind::kFile ? &DriveAt(f->drive) : nullptr;
  const char* p = static_cast<const char*>(buffer);
  // The host may take part of a request, so the rest is offered again. When the disk fills midway,
  // `done` tells how much was written before the error.
  while (done < count) {
    ssize_t n =
        drive ? drive->Write(fd, p + done, count - done) : write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      return e == ENOSPC || e == EDQUOT || e == EFBIG ? kDiskFull : kWriteFault;
    }
    done += size_t(n);
    f->written = true;
    f->statKnown = false;
  }
  return kOk;
}

// Devices have no position: a seek on one succeeds and reports 0.
int Seek(Handle handle, int64_t offset, int whence, int64_t& position) {
  position = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (whence < kFromStart || whence > kFromEnd) return kInvalidFunction;
  if (f->kind != Kind::kFile) return kOk;
  // Indexed by `whence`, so the order must match kFromStart to kFromEnd, and the range check above
  // must come first.
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t pos = lseek(f->fd, off_t(offset), kWhence[whence]);
  if (pos < 0) return errno == EINVAL ? kInvalidFunction : FromErrno(errno, kAccessDenied);
  position = pos;
  return kOk;
}

// Finds where data next begins at or after `offset`; if the host cannot tell, `offset` itself is
// returned, as if data began there. Finding data also moves the file's own position to it, so a
// caller that reads elsewhere must seek first.
int NextData(Handle handle, int64_t offset, int64_t& position) {
  position = offset;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile || offset < 0) return kOk;
  off_t pos = lseek(f->fd, off_t(offset), SEEK_DATA);
  if (pos >= 0) {
    position = pos;
  } else if (errno == ENXIO) {  // only a hole from there, or at or past the end
    struct stat st;
    if (fstat(f->fd, &st) == 0 && st.st_size > offset) position = st.st_size;
  }
  return kOk;
}

// The archive mark and the pending time both need the descriptor, so they come before close. The
// slot is freed even when a step fails, so a failed Close must not be repeated. The first error is
// the one returned.
int Close(Handle handle) {
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->temp) return AbandonTemp(handle);
  int result = kOk;
  if (f->kind == Kind::kFile) {
    if (f->written && !f->fresh) MarkArchive(f->fd);
    result = ApplyPendingTime(*f);
    if (close(f->fd) != 0 && result == kOk)
      result = errno == ENOSPC || errno == EDQUOT ? kDiskFull : kWriteFault;
  } else if (f->kind == Kind::kPrinter) {
    result = PrinterClose(f->printer);
  }
  *f = OpenFile{};
  return result;
}

int FileSize(Handle handle, uint64_t& size) {
  size = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile) return kOk;
  struct stat st;
  int err = StatOfHandle(handle, st);
  if (err) return err;
  size = uint64_t(st.st_size);
  return kOk;
}

// A time set but not yet applied comes first, then the file's own. Devices, and files whose stat
// fails, report the current time.
int GetFileTime(Handle handle, uint32_t& packed) {
  packed = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->timePending) {
    packed = f->time;
    return kOk;
  }
  struct stat st;
  if (f->kind == Kind::kFile && StatOfHandle(handle, st) == kOk) {
    packed = DosTimeOf(st.st_mtim);
  } else {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    packed = DosTimeOf(now);
  }
  return kOk;
}

// The time is only remembered here, since later writes would replace it on the host; Close applies
// it through ApplyPendingTime.
int SetFileTime(Handle handle, uint32_t packed) {
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile) return kOk;
  f->time = packed;
  f->timePending = true;
  return kOk;
}

// Gives direct access to the descriptor, -1 for anything but a file. Code that writes through it
// must call NoteWritten, or the cached stat goes stale and Close does not set the archive
// attribute.
bool detail::HostFileOf(Handle handle, HostFile& file) {
  file = HostFile{};
  OpenFile* f = Get(handle);
  if (!f) return false;
  file.fd = f->kind == Kind::kFile ? f->fd : -1;
  file.readable = f->mode != kWrite;
  file.writable = f->mode != kRead || f->kind == Kind::kStd;
  file.holes = f->holes;
  file.direct = f->kind != Kind::kFile || DriveAt(f->drive).DirectData();
  return true;
}

void detail::NoteWritten(Handle handle) {
  if (OpenFile* f = Get(handle)) {
    f->written = true;
    f->statKnown = false;
  }
}

int GetDeviceInfo(Handle handle, uint16_t& info) {
  info = 0;
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  info = f->deviceInfo;
  if (f->kind == Kind::kFile && f->written) info &= ~uint16_t(0x40);
  return kOk;
}

int SetDeviceInfo(Handle handle, uint16_t info) {
  OpenFile* f = Get(handle);
  if (!f) return kInvalidHandle;
  if (!(f->deviceInfo & 0x80)) return kInvalidFunction;  // files have no device word to set
  if (info >> 8) return kInvalidFunction;
  // Only bit 0x20 can change: 0x83 set with 0xA0 becomes 0xA3. It is kept and reported back, but
  // Read and Write here do not consult it.
  f->deviceInfo = uint16_t((f->deviceInfo & ~0x20) | (info & 0x20));
  return kOk;
}

}  // namespace dos
