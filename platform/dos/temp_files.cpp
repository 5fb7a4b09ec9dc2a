// Temporary files put in place whole: creation (unnamed where the file system allows),
// the one atomic step that gives them their name, durability, and the removal of the
// named ones a killed program left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"

namespace dos {

using namespace detail;

namespace {

constexpr mode_t kTempMode = 0600;
bool g_unnamed = true;

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

// The umask of the process, read without changing it (umask(2) would, for a moment, for
// every thread).
mode_t detail::ProcessUmask() {
  static const mode_t mask = [] {
    mode_t m = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[128];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Umask: %o", &m) == 1) break;
      std::fclose(f);
    }
    return m;
  }();
  return mask;
}

namespace {

// The last target of a chain of symbolic links (at most 40, as the kernel follows).
std::string FinalTarget(std::string path) {
  for (int i = 0; i < 40; ++i) {
    char text[PATH_MAX];
    ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
    if (n <= 0) break;
    std::string target(text, size_t(n));
    path = target[0] == '/' ? target : Join(DirName(path), target);
  }
  return path;
}

uint32_t RandomNumber() {
  uint32_t v = 0;
  if (getrandom(&v, sizeof v, GRND_NONBLOCK) != sizeof v) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    v = uint32_t(now.tv_nsec) ^ uint32_t(getpid()) << 12;
  }
  return v;
}

}  // namespace

// "$kr1f2a3.$$$": a valid DOS name with no "~" (names with one are remembered as possible
// aliases), lower case as the host names of new files are.
std::string detail::TempName() {
  char name[16];
  std::snprintf(name, sizeof name, "$kr%05x.$$$", unsigned(RandomNumber() & 0xFFFFF));
  return name;
}

int detail::OpenNamedTemp(int dirFd, const std::string& dir, std::string& name) {
  for (int tries = 0; tries < 100; ++tries) {
    name = TempName();
    int fd = openat(dirFd, dir.empty() ? name.c_str() : Join(dir, name).c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                    kTempMode);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Linking by the descriptor is refused to unprivileged processes; once refused, the /proc
// name is taken from then on.
std::atomic<bool> g_linkByDescriptor{true};

}  // namespace

int detail::LinkUnnamed(int fd, int dirFd, const std::string& name) {
  // The descriptor itself where the kernel lets its opener do that, which spares the
  // look-up of its /proc name; else that name.
  if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return errno;
    g_linkByDescriptor.store(false, std::memory_order_relaxed);
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

int detail::RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
  if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int e = errno;
  if (e != EINVAL && e != ENOSYS) return e;
  // A file system without no-replace renames: a link fails when the name is taken.
  if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return errno;
  unlinkat(dirFd, from.c_str(), 0);
  return 0;
}

namespace {

bool IsAccessError(int e) {
  return e == EACCES || e == EPERM || e == EROFS;
}

int CreateIn(const std::string& hostDir, int drive, Handle& handle) {
  handle = kNoHandle;
  auto place = std::make_unique<TempPlace>();
  place->dir = hostDir;
  int fd = g_unnamed ? open(hostDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kTempMode) : -1;
  if (fd < 0) {
    if (!g_unnamed) errno = EOPNOTSUPP;
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return kPathNotFound;
    if (IsAccessError(e)) return kAccessDenied;
    if (e == ENOSPC || e == EDQUOT) return kDiskFull;
    if (e == EMFILE || e == ENFILE) return kTooManyOpenFiles;
    // No unnamed files on this file system (EOPNOTSUPP, EISDIR on old kernels).
    fd = OpenNamedTemp(AT_FDCWD, hostDir, place->name);
    if (fd < 0) return errno == EEXIST ? kCannotMake : FromErrno(errno, kPathNotFound);
    NoteAdded(hostDir, place->name, DT_REG);
  }
  int err = AdoptNewFile(fd, drive, handle);
  if (err) {
    if (!place->name.empty()) {
      unlink(Join(hostDir, place->name).c_str());
      NoteRemoved(hostDir, place->name);
    }
    return err;
  }
  GetOpenFile(handle)->temp = std::move(place);
  return kOk;
}

// Removes what is left of a temporary and frees its handle.
void Drop(OpenFile& f) {
  if (f.fd >= 0) close(f.fd);
  if (f.temp && !f.temp->name.empty()) {
    unlink(Join(f.temp->dir, f.temp->name).c_str());
    NoteRemoved(f.temp->dir, f.temp->name);
  }
  ReleaseHandle(f);
}

int WriteError(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG ? kDiskFull : kWriteFault;
}

int SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, kPathNotFound);
  int result = fsync(fd) == 0 || errno == EINVAL ? kOk : WriteError(errno);
  close(fd);
  return result;
}

// The permission bits the new file gets before it takes its name.
mode_t ModeFor(const OpenFile& f, const std::string& dst, bool dstExists, unsigned flags,
               Handle modeFrom) {
  mode_t mode = (0666 & ~ProcessUmask());
  if (flags & kTempPrivate) mode = kTempMode;
  struct stat st;
  if (OpenFile* src = GetOpenFile(modeFrom); src && src->kind == Kind::kFile) {
    if (StatOfHandle(modeFrom, st) == kOk) mode = st.st_mode & 0777 & ~ProcessUmask();
  } else if ((flags & kTempKeepMode) && dstExists && stat(dst.c_str(), &st) == 0 &&
             S_ISREG(st.st_mode)) {
    // Only root may give a file away; the group alone may still be ours to keep.
    if (fchown(f.fd, st.st_uid, st.st_gid) != 0 && fchown(f.fd, uid_t(-1), st.st_gid) != 0) {
      // Keeping the owner is a courtesy; the save goes on without it.
    }
    mode = st.st_mode & 07777;
  }
  return mode;
}

// Links an unnamed temporary under `dst`. With replace, an existing `dst` is replaced by
// a rename from a fresh name, the one atomic step a link cannot give.
int LinkInPlace(OpenFile& f, const std::string& dst, bool replace) {
  auto link = [&](const std::string& to) { return LinkUnnamed(f.fd, AT_FDCWD, to); };
  int e = link(dst);
  if (e == 0) return kOk;
  if (e != EEXIST || !replace) return e == EEXIST ? kFileExists : FromErrno(e, kPathNotFound);
  for (int tries = 0; tries < 100; ++tries) {
    std::string side = Join(f.temp->dir, TempName());
    e = link(side);
    if (e == EEXIST) continue;
    if (e) return FromErrno(e, kPathNotFound);
    if (rename(side.c_str(), dst.c_str()) == 0) return kOk;
    e = errno;
    unlink(side.c_str());
    return FromErrno(e, kPathNotFound);
  }
  return kCannotMake;
}

int RenameInPlace(OpenFile& f, const std::string& dst, bool replace) {
  std::string src = Join(f.temp->dir, f.temp->name);
  if (replace) return rename(src.c_str(), dst.c_str()) == 0 ? kOk : FromErrno(errno, kPathNotFound);
  int e = RenameNoReplace(AT_FDCWD, src, dst);
  return e ? FromErrno(e, kPathNotFound) : kOk;
}

int Commit(OpenFile& f, const Resolved& r, unsigned flags, Handle modeFrom) {
  int err = kOk;
  if (AcrossFileSystems(f.drive, r.drive)) return kNotSameDevice;
  std::string dst = r.HostPath();
  bool viaLink = (flags & kTempFollowLink) && r.exists && r.type == DT_LNK;
  if (viaLink) dst = FinalTarget(dst);
  struct stat old;
  bool exists = viaLink ? lstat(dst.c_str(), &old) == 0 : r.exists;
  if (exists && !(flags & kTempReplace)) return kFileExists;
  if (exists && stat(dst.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) return kAccessDenied;

  mode_t mode = ModeFor(f, dst, exists, flags, modeFrom);
  // Under a program's ".EXE" view name the file becomes that program, executable where
  // it is readable.
  if (r.newExecutable && !r.exists) mode |= (mode & 0444) >> 2;
  bool executable = mode & 0111;
  if (f.temp->attr >= 0 && (f.temp->attr & kReadOnly)) mode &= ~mode_t(0222);
  if (fchmod(f.fd, mode) != 0) return FromErrno(errno, kAccessDenied);
  if (f.temp->attr >= 0 && (f.temp->attr & (kHidden | kSystem))) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f.fd);
    int xerr = 0;
    WriteDosAttrib(proc, uint8_t(f.temp->attr & (kHidden | kSystem | kArchive)), xerr);
  }
  err = ApplyPendingTime(f);
  if (err) return err;
  if ((flags & kTempSyncFile) && fsync(f.fd) != 0) return WriteError(errno);

  err = f.temp->name.empty() ? LinkInPlace(f, dst, flags & kTempReplace)
                             : RenameInPlace(f, dst, flags & kTempReplace);
  if (err) return err;
  // In place: from here the file is no temporary any more.
  if (!f.temp->name.empty()) NoteRemoved(f.temp->dir, f.temp->name, false);
  f.temp->name.clear();
  std::string dstDir = DirName(dst), dstName = BaseName(dst);
  if (exists) NoteRemoved(dstDir, dstName, false);
  NoteAdded(dstDir, dstName, executable ? DT_UNKNOWN : DT_REG);
  int closeErr = close(f.fd) == 0 ? kOk : WriteError(errno);
  f.fd = -1;
  if (closeErr) return closeErr;
  if (flags & kTempSyncDir) return SyncDirectory(dstDir);
  return kOk;
}

bool MatchesStaleName(std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
  };
  std::string n = lower(name);
  auto allOf = [](std::string_view s, const char* set) {
    return s.find_first_not_of(set) == std::string_view::npos;
  };
  std::string_view v = n;
  if (v == "kril.cf$" || v == "kril.se$" || v == "kril.tm$") return true;
  if (v.size() != 12 || v.substr(8) != ".$$$") return false;
  if (v.substr(0, 3) == "$kr") return allOf(v.substr(3, 5), "0123456789abcdef");
  if (v.substr(0, 4) == "kril") return allOf(v.substr(4, 4), "0123456789");
  return false;
}

}  // namespace

void detail::UseUnnamedTemps(bool use) {
  g_unnamed = use;
}

bool detail::UnnamedTemps() {
  return g_unnamed;
}

int CreateTemp(std::string_view dir, Handle& handle) {
  handle = kNoHandle;
  std::string path(dir.empty() ? "." : dir);
  if (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
      path[path.size() - 2] != ':')
    path.pop_back();
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone || HasWildcards(r.lastDos)) return kPathNotFound;
  if (r.parts.empty()) return CreateIn(r.hostDir, r.drive, handle);
  if (!r.exists) return kPathNotFound;
  return CreateIn(r.HostPath(), r.drive, handle);
}

int CreateTempFor(std::string_view target, Handle& handle) {
  handle = kNoHandle;
  Resolved r;
  int err = Resolve(target, r);
  if (err) return err;
  if (r.parts.empty() || r.device != Device::kNone) return kAccessDenied;
  if (HasWildcards(r.lastDos)) return kPathNotFound;
  std::string dir = r.hostDir;
  if (r.exists && r.type == DT_LNK) dir = DirName(FinalTarget(r.HostPath()));
  return CreateIn(dir, r.drive, handle);
}

int CommitTemp(Handle handle, std::string_view target, unsigned flags, Handle modeFrom) {
  OpenFile* f = GetOpenFile(handle);
  if (!f || !f->temp) return kInvalidHandle;
  Resolved r;
  int err = Resolve(target, r);
  if (!err && (r.parts.empty() || r.device != Device::kNone)) err = kAccessDenied;
  if (!err && HasWildcards(r.lastDos)) err = kPathNotFound;
  if (!err) err = Commit(*f, r, flags, modeFrom);
  Drop(*f);
  return err;
}

int CommitTempLong(Handle handle, std::string_view dir, std::string_view id, unsigned flags,
                   Handle modeFrom, std::string& dosName) {
  dosName.clear();
  OpenFile* f = GetOpenFile(handle);
  if (!f || !f->temp) return kInvalidHandle;
  Resolved r;
  int err = ResolveLong(dir, id, r);
  if (!err) err = Commit(*f, r, flags & ~unsigned(kTempFollowLink), modeFrom);
  if (!err) dosName = DosNameAfter(r.hostDir, r.hostName);
  Drop(*f);
  return err;
}

int AbandonTemp(Handle handle) {
  OpenFile* f = GetOpenFile(handle);
  if (!f || !f->temp) return kInvalidHandle;
  Drop(*f);
  return kOk;
}

int SetHandleAttr(Handle handle, uint8_t attr) {
  OpenFile* f = GetOpenFile(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile) return kAccessDenied;
  attr &= kReadOnly | kHidden | kSystem | kArchive;
  if (f->temp) {
    f->temp->attr = attr;
    return kOk;
  }
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", f->fd);
  int xerr = 0;
  if (!WriteDosAttrib(proc, attr, xerr) && (attr & (kHidden | kSystem))) return kAccessDenied;
  struct stat st;
  if (int err = StatOfHandle(handle, st)) return err;
  f->statKnown = false;
  mode_t mode = st.st_mode & 07777;
  mode = (attr & kReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
  if (mode != (st.st_mode & 07777) && fchmod(f->fd, mode) != 0)
    return FromErrno(errno, kAccessDenied);
  return kOk;
}

int SyncFile(Handle handle) {
  OpenFile* f = GetOpenFile(handle);
  if (!f) return kInvalidHandle;
  if (f->kind != Kind::kFile) return kOk;
  return fsync(f->fd) == 0 || errno == EINVAL ? kOk : WriteError(errno);
}

int SyncFileSystem(std::string_view path) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  std::string host = r.exists && !r.parts.empty() ? r.HostPath() : r.hostDir;
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, kPathNotFound);
  int result = syncfs(fd) == 0 ? kOk : WriteError(errno);
  close(fd);
  return result;
}

int RemoveStaleTemps() {
  return RemoveStaleTempsIn(HomeDirHost());
}

int RemoveStaleTempsIn(const std::string& home) {
  int dirFd = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return 0;
  }
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    if (!MatchesStaleName(e->d_name)) continue;
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // A temporary a running program holds is locked; a killed program's lock is gone.
      int fd = openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (free && unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
      close(fd);
    } else if (S_ISLNK(st.st_mode) && unlinkat(dirFd, e->d_name, 0) == 0) {
      ++removed;  // a planted link under a temporary's name
    }
  }
  closedir(dir);
  if (removed) ForgetDir(home);
  return removed;
}

}  // namespace dos
