// The DOS view of the drive table: current drive, removable test, free space.
#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

// Drive numbers of the DOS calls that count from A: = 1, with 0 for the current drive.
int ZeroBased(int drive) {
  return drive == 0 ? detail::CurrentDriveIndex() : drive - 1;
}

}  // namespace

int CurrentDrive() {
  return detail::CurrentDriveIndex();
}

int SetCurrentDrive(int drive) {
  if (!DriveMapped(drive)) return kInvalidDrive;
  detail::SetCurrentDriveIndex(drive);
  return kOk;
}

bool DriveMapped(int drive) {
  return !DriveRoot(drive).empty();
}

int IoctlRemovable(int drive) {
  int d = ZeroBased(drive);
  if (!DriveMapped(d)) return 0x0F;
  for (const auto& m : DriveTable())
    if (m.letter == 'A' + d) return m.removable ? 0 : 1;
  return 0x0F;
}

int64_t DiskFree(int drive) {
  int d = ZeroBased(drive);
  if (!DriveMapped(d)) return -1;
  int64_t free = 0, total = 0;
  return DriveAt(d).Space(DriveRoot(d), free, total) == 0 ? free : -1;
}

int64_t DiskFreeAt(std::string_view path) {
  detail::Resolved r;
  if (detail::Resolve(path, r) != kOk || r.device != detail::Device::kNone) return -1;
  // An existing directory answers for itself: it may be the mount point of another file
  // system than the one holding its name.
  std::string host = r.exists && r.type == DT_DIR ? r.HostPath() : r.hostDir;
  if (r.exists && r.type == DT_LNK) {
    struct stat st;
    if (stat(r.HostPath().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) host = r.HostPath();
  }
  int64_t free = 0, total = 0;
  return DriveAt(r.drive).Space(host, free, total) == 0 ? free : -1;
}

int64_t DiskSize(int drive) {
  int d = ZeroBased(drive);
  if (!DriveMapped(d)) return -1;
  int64_t free = 0, total = 0;
  return DriveAt(d).Space(DriveRoot(d), free, total) == 0 ? total : -1;
}

}  // namespace dos
