// Current, new and removed directories, and the full DOS form of a path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/internal.h"
#include "platform/pc/pc.h"

namespace dos {

using namespace detail;

namespace {

// Each part gets a leading backslash, so WORK and SRC give "\WORK\SRC" and no parts give "\".
// ChDir stores this form and RmDir compares against it, so both must build it here.
std::string DirText(const Resolved& r) {
  std::string text;
  for (const auto& p : r.parts) text += "\\" + p;
  return text.empty() ? "\\" : text;
}

}  // namespace

int GetCurDir(int drive, std::string& dir) {
  // Drive 3 becomes index 2, which is C:.
  int d = drive == 0 ? CurrentDriveIndex() : drive - 1;
  if (!DriveMapped(d)) return kInvalidDrive;
  dir = CurDirText(d).substr(1);
  return kOk;
}

int ChDir(std::string_view path) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  // The root has no parts and skips the host checks.
  if (!r.parts.empty()) {
    struct stat st;
    if (!r.exists || r.device != Device::kNone) return kPathNotFound;
    // stat follows a symbolic link, so a link to a directory can be entered; RmDir uses lstat and
    // refuses one.
    if (stat(r.HostPath().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  }
  std::string text = DirText(r);
  // Checked before anything is stored, so a refused path leaves the drive's directory as it was.
  if (text.size() >= size_t(pc::kCurDirBytes)) return kPathNotFound;
  SetCurDirText(r.drive, text);
  return kOk;
}

int MkDir(std::string_view path) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.parts.empty() || r.exists || r.device != Device::kNone) return kAccessDenied;
  if (HasWildcards(r.lastDos)) return kPathNotFound;
  if (r.newExecutable) r.hostName = HostNameForNew(r.lastDos);  // a directory has no ".EXE" view
  return MkDirResolved(r);
}

int detail::MkDirResolved(const Resolved& r) {
  // EEXIST here means the name appeared on the host after Resolve, and gives the same error as
  // MkDir's own check.
  if (mkdir(r.HostPath().c_str(), 0777) != 0)
    return errno == EEXIST ? kAccessDenied : FromErrno(errno, kPathNotFound);
  NoteAdded(r.hostDir, r.hostName, DT_DIR);
  return kOk;
}

int RmDir(std::string_view path) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.parts.empty()) return kAccessDenied;
  if (!r.exists || r.device != Device::kNone) return kPathNotFound;
  // Only an exact match is caught, for the current directory of the path's own drive.
  if (DirText(r) == CurDirText(r.drive)) return kCurrentDirectory;
  std::string host = r.HostPath();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FromErrno(errno, kPathNotFound);
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  // POSIX lets rmdir report a non-empty directory with either code.
  if (rmdir(host.c_str()) != 0)
    return errno == EEXIST || errno == ENOTEMPTY ? kAccessDenied : FromErrno(errno, kPathNotFound);
  NoteRemoved(r.hostDir, r.hostName);
  ForgetDir(host);
  return kOk;
}

int FullPath(std::string_view path, std::string& full) {
  Resolved r;
  int err = Resolve(path, r, true);
  if (err) return err;
  // Set only on success, without testing r.exists.
  full = r.DosPath();
  return kOk;
}

}  // namespace dos
