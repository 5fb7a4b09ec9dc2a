// DOS attributes and dates of host files. Read-only is the owner's write bit, hidden the
// leading dot, and hidden, system and archive also live in the user.DOSATTRIB extended
// attribute in Samba's format, so they survive a copy or a move through Samba or us.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr const char* kXattr = "user.DOSATTRIB";
constexpr uint8_t kStored = kHidden | kSystem | kArchive;

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// Samba's blob: the attributes as a "0x.." text with its NUL, then (NDR, little endian,
// aligned from the blob's start) a version, the union level and the info of that version.
// Info 1 starts with the attributes; infos 2 to 5 with valid flags and then the attributes.
bool ParseDosAttrib(const uint8_t* p, size_t n, uint32_t& attr, uint64_t& createTime,
                    bool& haveCreate) {
  haveCreate = false;
  size_t nul = 0;
  while (nul < n && p[nul]) ++nul;
  bool haveHex = false;
  if (nul >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    char text[16] = {};
    std::memcpy(text, p + 2, std::min<size_t>(nul - 2, 15));
    char* end = nullptr;
    unsigned long v = strtoul(text, &end, 16);
    if (end != text) {
      attr = uint32_t(v);
      haveHex = true;
    }
  }
  size_t off = nul + 1;
  off = (off + 1) & ~size_t(1);
  if (off + 4 > n) return haveHex;
  uint16_t version = Le16(p + off), level = Le16(p + off + 2);
  off = (off + 4 + 3) & ~size_t(3);
  if (version != level) return haveHex;
  if (version == 1 && off + 4 <= n) {
    attr = Le32(p + off);
    return true;
  }
  if (version >= 2 && version <= 5 && off + 8 <= n) {
    uint32_t valid = Le32(p + off);
    if (valid & 1) attr = Le32(p + off + 4);
    // Creation time: info 3 after ea_size, size, alloc_size; 4 after itime; 5 directly.
    size_t ct = version == 3 ? off + 28 : version == 4 ? off + 16 : version == 5 ? off + 8 : 0;
    if (ct && (valid & 0x10) && ct + 8 <= n) {
      createTime = Le32(p + ct) | uint64_t(Le32(p + ct + 4)) << 32;
      haveCreate = true;
    }
    return (valid & 1) || haveHex;
  }
  return haveHex;
}

// getxattrat (Linux 6.13) reads the attribute relative to the open directory of a
// search, so a listing walks one path component per entry instead of the whole path.
constexpr long kGetXattrAt = 464;
struct XattrArgs {
  alignas(8) uint64_t value;
  uint32_t size;
  uint32_t flags;
};
std::atomic<bool> g_noGetXattrAt{false};  // searches look from several threads

ssize_t GetDosAttrib(int dirFd, const char* name, const char* hostPath, uint8_t* buf, size_t size) {
  if (dirFd >= 0 && !g_noGetXattrAt) {
    XattrArgs args{reinterpret_cast<uintptr_t>(buf), uint32_t(size), 0};
    long n = syscall(kGetXattrAt, dirFd, name, 0, kXattr, &args, sizeof args);
    if (n >= 0 || errno != ENOSYS) return n;
    g_noGetXattrAt = true;
  }
  return getxattr(hostPath, kXattr, buf, size);
}

}  // namespace

bool AttributesNeedPath(int dirFd) {
  return dirFd < 0 || g_noGetXattrAt;
}

namespace {

bool ReadDosAttrib(const char* hostPath, uint32_t& attr, uint64_t& createTime, bool& haveCreate,
                   int dirFd = -1, const char* name = nullptr) {
  uint8_t buf[256];
  ssize_t n = GetDosAttrib(dirFd, name, hostPath, buf, sizeof buf);
  if (n <= 0) return false;
  return ParseDosAttrib(buf, size_t(n), attr, createTime, haveCreate);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool IsDotName(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

}  // namespace

uint8_t AttributesOf(const std::string& hostPath, const std::string& hostName,
                     const struct stat& st, bool statOk, int dirFd, bool withStored) {
  uint8_t attr = IsDotName(hostName) ? kHidden : 0;
  if (!statOk) return attr | kArchive;  // a dangling link: a plain empty file
  bool special = false;
  if (S_ISDIR(st.st_mode))
    attr |= kDirectory;
  else if (!S_ISREG(st.st_mode))
    special = true;
  if (special) attr |= kSystem;
  if (!(st.st_mode & S_IWUSR)) attr |= kReadOnly;
  uint32_t stored = 0;
  uint64_t ct;
  bool hc;
  const char* name = dirFd >= 0 ? hostName.c_str() : "";
  if (withStored && ReadDosAttrib(hostPath.c_str(), stored, ct, hc, dirFd, name))
    attr |= uint8_t(stored & kStored);
  else if (S_ISREG(st.st_mode))
    attr |= kArchive;  // DOS marks every file it writes for the next backup
  return attr;
}

namespace {

// Samba's blob, version 5, for `attr` (and a creation time when there is one).
size_t MakeDosAttrib(uint8_t attr, bool haveCreate, uint64_t createTime, uint8_t (&blob)[64]) {
  std::memset(blob, 0, sizeof blob);
  int len = std::snprintf(reinterpret_cast<char*>(blob), 16, "0x%x", attr);
  size_t off = size_t(len) + 1;
  off = (off + 1) & ~size_t(1);
  blob[off] = 5;      // version 5
  blob[off + 2] = 5;  // union level
  off = (off + 4 + 3) & ~size_t(3);
  Put32(blob + off, 1 | (haveCreate ? 0x10 : 0));  // valid: attributes (+ creation time)
  Put32(blob + off + 4, attr);
  Put32(blob + off + 8, uint32_t(createTime));
  Put32(blob + off + 12, uint32_t(createTime >> 32));
  return off + 16;
}

}  // namespace

bool WriteDosAttrib(const std::string& hostPath, uint8_t attr, int& err) {
  uint32_t old = 0;
  uint64_t createTime = 0;
  bool haveCreate = false;
  ReadDosAttrib(hostPath.c_str(), old, createTime, haveCreate);
  uint8_t blob[64];
  size_t total = MakeDosAttrib(attr, haveCreate, createTime, blob);
  if (setxattr(hostPath.c_str(), kXattr, blob, total, 0) == 0) return true;
  err = errno;
  return false;
}

bool StoredAttributesOfFd(int fd, uint8_t& stored) {
  uint8_t buf[256];
  ssize_t n = fgetxattr(fd, kXattr, buf, sizeof buf);
  uint32_t attr = 0;
  uint64_t createTime;
  bool haveCreate;
  if (n <= 0 || !ParseDosAttrib(buf, size_t(n), attr, createTime, haveCreate)) return false;
  stored = uint8_t(attr & kStored);
  return true;
}

bool WriteNewDosAttribFd(int fd, uint8_t attr) {
  uint8_t blob[64];
  size_t total = MakeDosAttrib(attr, false, 0, blob);
  return fsetxattr(fd, kXattr, blob, total, 0) == 0;
}

namespace {

// The offset from UTC at a moment. It only changes at quarter hours, so it is looked up
// once per quarter hour seen (a listing's dates cluster) and the calendar is computed
// here; localtime_r, unlike mktime, does not read the zone file again at every call.
bool OffsetAt(int64_t t, long& offset) {
  struct Slot {
    int64_t quarter = INT64_MIN;
    long offset = 0;
  };
  static Slot cache[64];
  int64_t quarter = t >= 0 ? t / 900 : (t - 899) / 900;
  Slot& slot = cache[uint64_t(quarter) % 64];
  if (slot.quarter != quarter) {
    struct tm tm;
    time_t tt = time_t(t);
    if (!localtime_r(&tt, &tm)) return false;
    slot.quarter = quarter;
    slot.offset = tm.tm_gmtoff;
  }
  offset = slot.offset;
  return true;
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int64_t LocalToUtc(int year, int month, int day, int hour, int minute, int second) {
  int64_t local = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  long offset = 0;
  // The offset at the local reading taken as UTC is at most a day off the right moment;
  // the offset at the moment it gives is the one that moment has (DST changes included).
  if (!OffsetAt(local, offset)) return local;
  OffsetAt(local - offset, offset);
  return local - offset;
}

uint32_t DosTimeOf(const timespec& mtime) {
  int64_t t = mtime.tv_sec;
  long offset = 0;
  if (!OffsetAt(t, offset)) return PackTime(1980, 1, 1, 0, 0, 0);
  int64_t local = t + offset;
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t secs = local - days * 86400;
  // Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = int(doy - (153 * mp + 2) / 5 + 1);
  int month = int(mp < 10 ? mp + 3 : mp - 9);
  int64_t year = yoe + era * 400 + (month <= 2);
  if (year < 1980) return PackTime(1980, 1, 1, 0, 0, 0);
  if (year > 2107) return PackTime(2108, 1, 1, 0, 0, 0);
  return PackTime(int(year), month, day, int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
}

}  // namespace dos::detail

namespace dos {

using namespace detail;

uint32_t PackTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return uint32_t((1 << 5 | 1)) << 16;
  if (year > 2107) return uint32_t(127 << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29);
  uint32_t date = uint32_t((year - 1980) << 9 | month << 5 | day);
  uint32_t time = uint32_t(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

void UnpackTime(uint32_t packed, int& year, int& month, int& day, int& hour, int& minute,
                int& second) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  year = int(date >> 9) + 1980;
  month = int(date >> 5 & 15);
  day = int(date & 31);
  hour = int(time >> 11);
  minute = int(time >> 5 & 63);
  second = int(time & 31) * 2;
}

int GetAttr(std::string_view path, uint8_t& attr) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (r.device != Device::kNone) {
    attr = 0;
    return kOk;
  }
  if (!r.exists) return kFileNotFound;
  std::string host = r.HostPath();
  struct stat st;
  bool ok = stat(host.c_str(), &st) == 0;
  if (!ok) {
    struct stat lst;
    if (lstat(host.c_str(), &lst) != 0) return FromErrno(errno, kFileNotFound);
  }
  attr = AttributesOf(host, r.hostName, st, ok);
  return kOk;
}

int SetAttr(std::string_view path, uint8_t attr) {
  Resolved r;
  int err = Resolve(path, r);
  if (err) return err;
  if (!r.exists || r.device != Device::kNone) return kFileNotFound;
  return SetAttrResolved(r, attr);
}

int detail::SetAttrResolved(const Resolved& r, uint8_t attr) {
  if (attr & kVolumeId) return kAccessDenied;
  std::string host = r.HostPath();
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    // A dangling link lists as a plain file with nothing to store: only that view holds.
    if (lstat(host.c_str(), &st) != 0) return FromErrno(errno, kFileNotFound);
    uint8_t implied = IsDotName(r.hostName) ? kHidden : 0;
    return attr & (kReadOnly | kHidden | kSystem | kDirectory) & ~implied ? kAccessDenied : kOk;
  }
  bool isDir = S_ISDIR(st.st_mode);
  if ((attr & kDirectory) && !isDir) return kAccessDenied;
  if (r.parts.empty()) return kAccessDenied;  // the root has no attributes

  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attr & kReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
  // The extended attribute only when it says more than the name and the file type do.
  uint8_t stored = attr & kStored;
  uint8_t implied = (IsDotName(r.hostName) ? kHidden : 0) |
                    (!isDir && !S_ISREG(st.st_mode) ? kSystem : 0) |
                    (S_ISREG(st.st_mode) ? kArchive : 0);
  uint32_t old;
  uint64_t ct;
  bool hc;
  bool hasXattr = ReadDosAttrib(host.c_str(), old, ct, hc);
  bool writeXattr = hasXattr || (stored & ~implied & kStored) || ((implied & ~stored) & kArchive);
  // A file that becomes writable changes mode first: user.* attributes need write access.
  if (wanted != mode && (wanted & S_IWUSR) && chmod(host.c_str(), wanted) != 0)
    return FromErrno(errno, kFileNotFound);
  if (writeXattr) {
    int xerr = 0;
    uint8_t full = stored | (attr & kReadOnly) | (isDir ? kDirectory : 0);
    if (!WriteDosAttrib(host, full, xerr)) {
      // Without extended attributes only what the name and type imply can be kept.
      bool lost = ((stored ^ implied) & (kHidden | kSystem)) != 0;
      if (lost || xerr != ENOTSUP) return FromErrno(xerr, kFileNotFound);
    }
  }
  if (wanted != mode && !(wanted & S_IWUSR) && chmod(host.c_str(), wanted) != 0)
    return FromErrno(errno, kFileNotFound);
  return kOk;
}

}  // namespace dos
