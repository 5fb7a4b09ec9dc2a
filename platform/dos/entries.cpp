// Erase, rename and the identity of directory entries.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos {

using namespace detail;

int detail::ResolveExisting(std::string_view path, Resolved& r) {
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone) return kAccessDenied;
  if (r.parts.empty()) return kAccessDenied;
  if (HasWildcards(r.lastDos)) return kFileNotFound;
  return r.exists ? kOk : kFileNotFound;
}

namespace {

int Move(std::string_view from, std::string_view to, bool replace, bool keepMode = false) {
  Resolved a, b;
  int err = ResolveExisting(from, a);
  if (err) return err;
  err = Resolve(to, b);
  if (err) return err;
  if (b.parts.empty() || b.device != Device::kNone) return kAccessDenied;
  if (HasWildcards(b.lastDos)) return kPathNotFound;
  if (b.newExecutable && !b.exists) {
    // The ".EXE" view belongs to executables. A file put in place under a program's name
    // (a copy finished under a temporary name) becomes that program, executable where it
    // is readable; a plain rename of anything else keeps the name as typed.
    struct stat st;
    bool regular = stat(a.HostPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && replace && !(st.st_mode & 0111))
      chmod(a.HostPath().c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
    else if (!regular || !(st.st_mode & 0111))
      b.hostName = HostNameForNew(b.lastDos);
  }
  return MoveResolved(a, b, replace, keepMode);
}

}  // namespace

int detail::MoveResolved(const Resolved& a, const Resolved& b, bool replace, bool keepMode) {
  std::string src = a.HostPath(), dst = b.HostPath();
  if (src == dst) return kOk;
  if (b.exists && !replace) return kFileExists;
  if (AcrossFileSystems(a.drive, b.drive)) return kNotSameDevice;
  if (replace) {
    struct stat old;
    if (keepMode && b.exists && stat(dst.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // Only root may give a file away; the group alone may still be ours to keep.
      if (chown(src.c_str(), old.st_uid, old.st_gid) != 0 &&
          chown(src.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Keeping the owner is a courtesy; the save goes on without it.
      }
      chmod(src.c_str(), old.st_mode & 07777);
    }
    if (rename(src.c_str(), dst.c_str()) != 0) return FromErrno(errno, kFileNotFound);
    if (b.exists) NoteRemoved(b.hostDir, b.hostName, false);
  } else if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
    int e = errno;
    if (e != EINVAL && e != ENOSYS) return FromErrno(e, kFileNotFound);
    // A file system without no-replace renames: test, then rename.
    struct stat st;
    if (lstat(dst.c_str(), &st) == 0) return kFileExists;
    if (rename(src.c_str(), dst.c_str()) != 0) return FromErrno(errno, kFileNotFound);
  }
  NoteRemoved(a.hostDir, a.hostName, a.hostDir != b.hostDir);
  // A plain file that keeps an extension cannot become an ".EXE" view: no need to look.
  bool plain = a.type == DT_REG && !b.newExecutable &&
               b.hostName.find('.', b.hostName.find_first_not_of('.')) != std::string::npos;
  NoteAdded(b.hostDir, b.hostName, plain ? DT_REG : DT_UNKNOWN);
  // Only walks through a moved directory (or a link to one) remember anything below it.
  if (a.type != DT_REG) ForgetDir(src);
  return kOk;
}

int Erase(std::string_view path) {
  Resolved r;
  int err = ResolveExisting(path, r);
  if (err) return err;
  std::string host = r.HostPath();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FromErrno(errno, kFileNotFound);
  // A link goes, never its target, even when the target is a directory.
  if (!S_ISLNK(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (!(st.st_mode & S_IWUSR)) return kAccessDenied;  // the read-only attribute
  }
  if (unlink(host.c_str()) != 0) return FromErrno(errno, kFileNotFound);
  NoteRemoved(r.hostDir, r.hostName);
  return kOk;
}

int Rename(std::string_view from, std::string_view to) {
  return Move(from, to, false);
}

int ReplaceFile(std::string_view from, std::string_view to, bool keepTargetMode) {
  return Move(from, to, true, keepTargetMode);
}

int CopyLink(std::string_view from, std::string_view to) {
  Resolved a, b;
  int err = ResolveExisting(from, a);
  if (err) return err;
  if (a.type != DT_LNK) return kAccessDenied;
  err = Resolve(to, b);
  if (err) return err;
  if (b.parts.empty() || b.device != Device::kNone) return kAccessDenied;
  if (HasWildcards(b.lastDos)) return kPathNotFound;
  return CopyLinkResolved(a, b);
}

int detail::CopyLinkResolved(const Resolved& a, const Resolved& b) {
  if (b.exists) return kFileExists;
  std::string text(PATH_MAX, '\0');
  ssize_t n = readlink(a.HostPath().c_str(), text.data(), text.size());
  if (n < 0) return FromErrno(errno, kFileNotFound);
  if (size_t(n) >= text.size()) return kAccessDenied;  // longer than any path the host takes
  text.resize(size_t(n));
  if (symlink(text.c_str(), b.HostPath().c_str()) != 0) {
    // EPERM from symlink(2) is a file system without links (FAT on a memory stick).
    if (errno == EPERM || errno == EOPNOTSUPP) return kInvalidFunction;
    return errno == EEXIST ? kFileExists : FromErrno(errno, kPathNotFound);
  }
  NoteAdded(b.hostDir, b.hostName);
  return kOk;
}

int GetFileId(std::string_view path, FileId& id) {
  id = FileId{};
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone || (!r.exists && !r.parts.empty())) return kFileNotFound;
  std::string host = r.HostPath();
  struct stat st;
  if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0)
    return FromErrno(errno, kFileNotFound);
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  return kOk;
}

int GetDirectoryChain(std::string_view path, std::vector<FileId>& chain) {
  chain.clear();
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone || (!r.exists && !r.parts.empty())) return kPathNotFound;
  char* real = realpath(r.HostPath().c_str(), nullptr);
  if (!real) return FromErrno(errno, kPathNotFound);
  std::string dir = real;
  free(real);
  for (;;) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return FromErrno(errno, kPathNotFound);
    if (chain.empty() && !S_ISDIR(st.st_mode)) return kPathNotFound;
    chain.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino)});
    if (dir == "/") return kOk;
    size_t slash = dir.rfind('/');
    dir.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace dos
