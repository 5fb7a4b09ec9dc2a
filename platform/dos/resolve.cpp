// DOS paths over the drive table: the current drive and directories, and the resolution
// of a DOS path to the host through the directory tables.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"
#include "platform/pc/pc.h"

namespace dos::detail {
namespace {

// Without a PC the current drive and directories live here (-1: not yet taken from the
// host's working directory).
int g_fallbackDrive = -1;
// Empty until set, which CurDirText reads as the root.
std::string g_fallbackDirs[26];

// Directories recent walks found, by drive and DOS directory text. An entry holds while
// the directory is the same inode and no directory of ours was removed or renamed since.
struct ResolvedDir {
  std::string hostDir;
  // The DOS names as the tables list them, which may differ from the words in the key that led
  // here.
  std::vector<std::string> names;
  dev_t device;
  ino_t inode;
  // DirGeneration() when the entry was stored; any other value now makes the entry void.
  uint64_t generation;
};
// A walk needs the directories on its way down; when the map is full it starts again,
// and the next walk from the root puts back each directory it passes.
constexpr size_t kMaxResolvedDirs = 256;
// Allocated and never freed, so no destructor runs at exit while something may still resolve a
// path.
auto& g_resolvedDirs = *new std::unordered_map<std::string, ResolvedDir>;

// Notes that the DOS directory `key` (its first `count` names in `names`) is `hostDir`.
void RememberDir(std::string_view key, const std::string& hostDir,
                 const std::vector<std::string>& names, size_t count, const DirTable& t) {
  if (g_resolvedDirs.size() >= kMaxResolvedDirs) g_resolvedDirs.clear();
  ResolvedDir& r = g_resolvedDirs[std::string(key)];
  r.hostDir = hostDir;
  // Only the first `count` names are settled when a walk calls this; those behind them are still
  // as the caller typed them.
  r.names.assign(names.begin(), names.begin() + long(count));
  r.device = t.device;
  r.inode = t.inode;
  r.generation = DirGeneration();
}

// Prefers C: to Z:, then A: and B:. With nothing mapped it still answers 2 (C:), so callers get a
// valid index whose root may be empty.
int FirstMapped() {
  for (int d = 2; d < 26; ++d)
    if (!DriveRoot(d).empty()) return d;
  for (int d = 0; d < 2; ++d)
    if (!DriveRoot(d).empty()) return d;
  return 2;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Only the text before the first dot counts, so NUL.TXT is the NUL device too.
Device DeviceOf(std::string_view upperName) {
  std::string_view stem = upperName.substr(0, upperName.find('.'));
  if (stem == "NUL") return Device::kNul;
  if (stem == "CON") return Device::kCon;
  if (stem == "PRN" || stem == "LPT1") return Device::kPrn;
  return Device::kNone;
}

// A link counts as a directory when its target is one, and an unknown type is settled the same
// way, by a stat that follows links. A dangling link is no directory.
bool IsDirEntry(const std::string& hostDir, const DirEntry& e) {
  if (e.type == DT_DIR) return true;
  if (e.type != DT_LNK && e.type != DT_UNKNOWN) return false;
  struct stat st;
  return stat(JoinHost(hostDir, e.hostName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string Resolved::HostPath() const {
  return hostName.empty() ? hostDir : JoinHost(hostDir, hostName);
}

std::string Resolved::DosPath() const {
  std::string out(1, char('A' + drive));
  out += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

int CurrentDriveIndex() {
  if (pc::Memory()) return int(pc::Platform().currentDrive.load() % pc::kDrives);
  if (g_fallbackDrive < 0) {
    // Set before the working directory is tried, so a drive is chosen even when that directory
    // lies under no mapped root.
    g_fallbackDrive = FirstMapped();
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) SetCurrentFromHost(cwd);
  }
  return g_fallbackDrive;
}

void SetCurrentDriveIndex(int drive) {
  if (pc::Memory())
    pc::Platform().currentDrive = uint32_t(drive);
  else
    g_fallbackDrive = drive;
}

std::string CurDirText(int drive) {
  if (drive < 0 || drive >= 26) return "\\";
  std::string text;
  if (pc::Memory()) {
    const uint8_t* slot = pc::Platform().curDir[drive];
    // The first byte of a slot is the length, the text follows without a terminator. The length is
    // capped so that a bad value in shared memory cannot read past the slot.
    size_t n = std::min<size_t>(slot[0], pc::kCurDirBytes - 1);
    text.assign(reinterpret_cast<const char*>(slot + 1), n);
  } else {
    text = g_fallbackDirs[drive];
  }
  if (text.empty() || text[0] != '\\') text = "\\" + text;
  return text;
}

void SetCurDirText(int drive, const std::string& text) {
  if (drive < 0 || drive >= 26) return;
  if (pc::Memory()) {
    uint8_t* slot = pc::Platform().curDir[drive];
    // A text longer than the slot is cut without an error.
    size_t n = std::min<size_t>(text.size(), pc::kCurDirBytes - 1);
    slot[0] = uint8_t(n);
    std::memcpy(slot + 1, text.data(), n);
  } else {
    g_fallbackDirs[drive] = text;
  }
}

void ResetCurrentState() {
  // A fallback drive not yet taken needs no repair: its first use picks one from the roots mapped
  // by then.
  if (!pc::Memory() && g_fallbackDrive < 0) return;
  int d = CurrentDriveIndex();
  if (DriveRoot(d).empty()) SetCurrentDriveIndex(FirstMapped());
}

// A missing last part is no error: the result is kOk with `exists` false and a host name for
// creating it. A missing directory on the way is kPathNotFound.
int Resolve(std::string_view path, Resolved& out, bool wildcards) {
  out = Resolved{};
  int drive;
  if (path.size() >= 2 && path[1] == ':') {
    uint8_t letter = UpperChar(uint8_t(path[0]));
    if (letter < 'A' || letter > 'Z') return kInvalidDrive;
    drive = letter - 'A';
    path.remove_prefix(2);
  } else {
    drive = CurrentDriveIndex();
  }
  const std::string& root = DriveRoot(drive);
  if (root.empty()) return kInvalidDrive;
  out.drive = drive;
  // Split into parts; a relative path continues the drive's current directory.
  std::vector<std::string_view> raw;
  // Declared outside the branch because `raw` holds views into it until the parts are normalized.
  std::string cur;
  if (path.empty() || !IsSeparator(path[0])) {
    cur = CurDirText(drive);
    std::string_view c = cur;
    for (size_t i = 0; i < c.size();) {
      size_t j = i;
      while (j < c.size() && c[j] != '\\') ++j;
      if (j > i) raw.push_back(c.substr(i, j - i));
      i = j + 1;
    }
  }
  for (size_t i = 0; i < path.size();) {
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    if (j > i) raw.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  std::vector<std::string> parts;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string_view p = raw[i];
    if (p == ".") continue;
    if (p == "..") {
      // Purely textual, so "C:\A\..\B" is "C:\B" even when A does not exist, and ".." at the root
      // stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    bool last = i + 1 == raw.size();
    std::string norm;
    if (!NormalizePart(p, wildcards && last, norm))
      return last && HasWildcards(p) ? kFileNotFound : kPathNotFound;
    parts.push_back(std::move(norm));
  }

  // Walk the directories from the drive's root, or take the directory a recent walk found:
  // a walk through a tree resolves the same directory for every entry.
  std::string host = root;
  // The last part is left out of the walk, since it may be missing, a pattern or a device. For
  // C:\A\B\X.TXT this is 2, `key` becomes "C\A\B" and `keyEnds` holds 3 and 5.
  size_t dirCount = parts.empty() ? 0 : parts.size() - 1;
  std::string key(1, char('A' + drive));
  std::vector<size_t> keyEnds;  // the key of the first i + 1 directories ends at keyEnds[i]
  keyEnds.reserve(dirCount);
  for (size_t i = 0; i < dirCount; ++i) {
    key += '\\';
    key += parts[i];
    keyEnds.push_back(key.size());
  }
  int err = 0;
  DirTable* t = nullptr;
  auto hit = g_resolvedDirs.find(key);
  if (hit != g_resolvedDirs.end() && hit->second.generation == DirGeneration()) {
    t = GetDirTable(hit->second.hostDir, err);
    // The generation covers our own removals and renames; device and inode also catch a directory
    // that something else replaced under the same host path.
    if (t && t->device == hit->second.device && t->inode == hit->second.inode) {
      host = hit->second.hostDir;
      for (size_t i = 0; i < dirCount; ++i) parts[i] = hit->second.names[i];
    } else {
      t = nullptr;
    }
  }
  if (!t) {
    // A new directory of a walk: go on from the deepest directory on the way a recent walk
    // found, instead of from the root.
    size_t start = 0;
    // The full key has just failed, so with three directories this tries the first two, then the
    // first one. A hit sets `start`, which ends the loop.
    for (size_t len = dirCount; len-- > 1 && start == 0;) {
      auto above = g_resolvedDirs.find(key.substr(0, keyEnds[len - 1]));
      if (above == g_resolvedDirs.end() || above->second.generation != DirGeneration()) continue;
      DirTable* d = GetDirTable(above->second.hostDir, err);
      if (!d || d->device != above->second.device || d->inode != above->second.inode) continue;
      host = above->second.hostDir;
      for (size_t i = 0; i < len; ++i) parts[i] = above->second.names[i];
      start = len;
    }
    for (size_t i = start; i < dirCount; ++i) {
      DirTable* d = GetDirTable(host, err);
      if (!d) return err == EACCES ? kAccessDenied : kPathNotFound;
      // At `start` the directory is the root, which is not kept, or one just found in the map.
      // Later rounds store the directory that the previous round entered.
      if (i > start)
        RememberDir(std::string_view(key).substr(0, keyEnds[i - 1]), host, parts, i, *d);
      const DirEntry* e = d->FindDos(parts[i]);
      // A part that matches no DOS name is tried as a lower-case host name, DOCS as "docs".
      if (!e) e = d->FindHost(HostNameForNew(parts[i]));
      if (!e || !IsDirEntry(host, *e)) return kPathNotFound;
      // Callers see the listed name, while `key` keeps the typed one, so two spellings of a
      // directory have separate map entries.
      parts[i] = e->dosName;
      host = JoinHost(host, e->hostName);
    }
    t = GetDirTable(host, err);
    if (!t) return err == EACCES ? kAccessDenied : kPathNotFound;
    if (dirCount > 0) RememberDir(key, host, parts, dirCount, *t);
  }
  out.hostDir = host;
  out.table = t;
  if (parts.empty()) {
    out.exists = true;
    out.parts.clear();
    return kOk;
  }
  out.lastDos = parts.back();
  out.device = DeviceOf(out.lastDos);
  // A pattern leaves `hostName` empty and `exists` false; the caller matches it against `table`
  // itself.
  if (!HasWildcards(out.lastDos)) {
    const DirEntry* e = t->FindDos(out.lastDos);
    if (!e) {
      std::string given;
      bool executable = false;
      // A given host name is taken only while the directory has no such entry. Otherwise the
      // lower-case name is used, and it may turn out to exist.
      if (HostNameGiven(out.lastDos, given, executable) && !t->FindHost(given)) {
        out.hostName = given;
        out.newExecutable = executable;
      } else {
        out.hostName = HostNameForNew(out.lastDos);
        e = t->FindHost(out.hostName);
      }
    }
    if (e) {
      out.exists = true;
      out.type = e->type;
      out.hostName = e->hostName;
      parts.back() = e->dosName;
    }
  }
  out.parts = std::move(parts);
  return kOk;
}

}  // namespace dos::detail

namespace dos {

using detail::Resolve;
using detail::Resolved;

// Succeeds for a file that does not exist yet, but fails for a device, which has no host path.
int HostPathOf(std::string_view dosPath, std::string& hostPath) {
  Resolved r;
  int err = Resolve(dosPath, r);
  if (err) return err;
  if (r.device != detail::Device::kNone) return kFileNotFound;
  hostPath = r.HostPath();
  return kOk;
}

// Works on names alone for the part that does not exist, so a path about to be created can be
// translated as well.
int DosPathOf(std::string_view hostPath, std::string& dosPath) {
  std::string abs(hostPath);
  if (abs.empty() || abs[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return kPathNotFound;
    abs = std::string(cwd) + "/" + abs;
  }
  // Textual clean-up: "//", "." and "..".
  std::vector<std::string> parts;
  for (size_t i = 0; i < abs.size();) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string p = abs.substr(i, j - i);
    i = j + 1;
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
  int best = -1;
  size_t bestDepth = 0;
  for (int d = 0; d < 26; ++d) {
    const std::string& root = DriveRoot(d);
    if (root.empty()) continue;
    size_t depth = 0;
    bool match = true;
    if (root != "/") {
      for (size_t i = 1; i <= root.size();) {
        size_t j = root.find('/', i);
        if (j == std::string::npos) j = root.size();
        // Whole components are compared, so a root /home/u does not match /home/user.
        if (depth >= parts.size() || parts[depth] != root.substr(i, j - i)) {
          match = false;
          break;
        }
        ++depth;
        i = j + 1;
      }
    }
    // The deepest root wins: with roots "/" and /home/u, the path /home/u/a belongs to the second,
    // at depth 2 against 0. At equal depth the earlier letter stays.
    if (match && (best < 0 || depth > bestDepth)) {
      best = d;
      bestDepth = depth;
    }
  }
  if (best < 0) return kPathNotFound;
  std::string host = DriveRoot(best);
  dosPath = std::string(1, char('A' + best)) + ":\\";
  bool missing = false;
  for (size_t i = bestDepth; i < parts.size(); ++i) {
    std::string name;
    int err = 0;
    detail::DirTable* t = missing ? nullptr : detail::GetDirTable(host, err);
    const detail::DirEntry* e = t ? t->FindHost(parts[i]) : nullptr;
    if (e) {
      name = e->dosName;
    } else {
      // Nothing below a missing directory can be listed, so no further table is asked for.
      missing = true;
      std::string up = detail::Upper(parts[i]);
      // With no entry to ask, "notes.txt" becomes NOTES.TXT, and a name that does not fit 8.3 gets
      // the alias it would have with number 1.
      name = detail::IsShortName(up) ? up
                                     : detail::AliasName(detail::MakeAliasBase(parts[i]), 1, false);
    }
    if (i > bestDepth) dosPath += '\\';
    dosPath += name;
    host = host == "/" ? "/" + parts[i] : host + "/" + parts[i];
  }
  return kOk;
}

int SetCurrentFromHost(std::string_view hostDir) {
  std::string dosPath;
  int err = DosPathOf(hostDir, dosPath);
  if (err) return err;
  int drive = dosPath[0] - 'A';
  detail::SetCurrentDriveIndex(drive);
  // Dropping the two characters "C:" leaves "\WORK", the form with a leading backslash that
  // CurDirText returns.
  detail::SetCurDirText(drive, dosPath.substr(2));
  return kOk;
}

std::string HomeDirDos() {
  std::string dos;
  if (DosPathOf(HomeDirHost(), dos) != kOk) return "C:\\";
  // The root already ends in a backslash; other directories get one, so a file name can be
  // appended directly.
  if (dos.back() != '\\') dos += '\\';
  return dos;
}

}  // namespace dos
