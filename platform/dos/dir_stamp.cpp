// The stamp of a directory's listing, for a view that follows the disk.
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {

namespace {
// A change time this close to the clock may share its tick with a change still to come.
constexpr int64_t kRecentNanos = 1'000'000'000;

int64_t Nanos(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

int GetDirStamp(std::string_view dir, DirStamp& stamp) {
  stamp = DirStamp{};
  std::string path(dir);
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  detail::Resolved r;
  int err = detail::Resolve(path, r);
  if (err) return err;
  if (r.device != detail::Device::kNone || (!r.exists && !r.parts.empty())) return kPathNotFound;
  struct stat st;
  if (stat(r.HostPath().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  stamp.changeNanos = Nanos(st.st_mtim);
  stamp.recent = Nanos(now) - stamp.changeNanos < kRecentNanos;
  return kOk;
}

}  // namespace dos
