// The drive table: KRIL_DRIVES, or C: the root, D: the home directory and the removable
// mounts after them.
#include "platform/dos/drive_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/dos/drive.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

// Keeps the drive letters in three stores that must agree: the list of mappings, the host root of
// each letter and the drive object behind it. Install fills all three together from a table built
// out of the environment, the defaults or a caller's list. DriveTable does this on first use, so
// DriveAt and DriveRoot call it before they index the arrays. Later changes go through
// InstallKeepingCurrent, which also brings the current directories into line. MountDrive then
// swaps a single object.
std::optional<std::vector<DriveMapping>> g_table;
std::string g_roots[26];
std::shared_ptr<Drive> g_drives[26];

std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Directories directly below `parent` (sorted), and for /run/media/$USER those below it.
std::vector<std::string> MountsUnder(const std::string& parent) {
  std::vector<std::string> out;
  DIR* d = opendir(parent.c_str());
  if (!d) return out;
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    std::string path = parent + "/" + name;
    struct stat st, up;
    // Only mount points: a directory on another device than its parent.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // stat follows links, so a link to a directory on another device counts as a mount point too.
    if (stat(parent.c_str(), &up) != 0 || st.st_dev == up.st_dev) continue;
    out.push_back(path);
  }
  closedir(d);
  // readdir gives no fixed order; sorting keeps the letters the same from run to run while the
  // mounts stay the same.
  std::sort(out.begin(), out.end());
  return out;
}

// Letters index the arrays unchecked, so callers pass only 'A' to 'Z'. Everything is cleared
// first, which leaves letters missing from the new table with an empty root and no drive.
void Install(std::vector<DriveMapping> table) {
  for (auto& r : g_roots) r.clear();
  for (auto& d : g_drives) d.reset();
  for (const auto& m : table) {
    g_roots[m.letter - 'A'] = m.hostRoot;
    g_drives[m.letter - 'A'] = std::make_shared<HostDrive>(m.hostRoot);
  }
  g_table = std::move(table);
}

// A drive that now means another directory (or none) starts again at its root.
void InstallKeepingCurrent(std::vector<DriveMapping> table) {
  std::string before[26];
  bool known = g_table.has_value();
  // Copied before Install, which clears the roots that the comparison below needs.
  for (int d = 0; d < 26; ++d) before[d] = g_roots[d];
  Install(std::move(table));
  for (int d = 0; d < 26; ++d)
    if (!known || before[d] != g_roots[d]) detail::SetCurDirText(d, "\\");
  detail::ResetCurrentState();
}

}  // namespace

std::vector<DriveMapping> ParseDriveTable(std::string_view text) {
  std::vector<DriveMapping> out;
  size_t pos = 0;
  // A trailing ';' leaves pos equal to the size, which gives one empty item that is skipped; after
  // the last item pos is size + 1 and the loop ends.
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    pos = end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // The shortest valid entry is "C=/", so the reads of item[1] and item[2] below stay in range.
    if (item.size() < 3) continue;
    char letter = char(detail::UpperChar(uint8_t(item[0])));
    if (letter < 'A' || letter > 'Z') continue;
    size_t eq = 1;
    bool removable = false;
    if (item[eq] == '!') {
      removable = true;
      ++eq;
    }
    if (eq >= item.size() || item[eq] != '=') continue;
    std::string dir(item.substr(eq + 1));
    if (dir.empty() || dir[0] != '/') continue;
    DriveMapping m{letter, TrimSlashes(dir), removable};
    auto same = std::find_if(out.begin(), out.end(), [&](auto& o) { return o.letter == letter; });
    if (same != out.end())
      *same = m;
    else
      out.push_back(m);
  }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.letter < b.letter; });
  return out;
}

std::vector<DriveMapping> DefaultDriveTable() {
  std::vector<DriveMapping> out;
  out.push_back({'C', "/", false});
  const char* home = getenv("HOME");
  // Without a usable home D: stays free, and the mounts still start at E:.
  if (home && *home == '/' && IsDirectory(home)) out.push_back({'D', TrimSlashes(home), false});
  std::vector<std::string> mounts = MountsUnder("/media");
  for (auto& m : MountsUnder("/mnt")) mounts.push_back(m);
  const char* user = getenv("USER");
  // A leading dot is refused, so that a name such as ".." does not lead out of /run/media.
  if (user && *user && !std::string_view(user).starts_with("."))
    for (auto& m : MountsUnder(std::string("/run/media/") + user)) mounts.push_back(m);
  char letter = 'E';
  for (auto& m : mounts) {
    // E: to Z: hold 22 mounts; later ones get no letter.
    if (letter > 'Z') break;
    out.push_back({letter++, m, true});
  }
  return out;
}

std::vector<DriveMapping> WithHomeDrive(std::vector<DriveMapping> table,
                                        const std::string& homeHost) {
  // Links are resolved on both sides before comparing; a path that cannot be resolved is compared
  // as given.
  auto real = [](const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
  };
  std::string home = real(homeHost);
  bool used[26] = {};
  for (const auto& m : table) {
    used[m.letter - 'A'] = true;
    std::string root = real(m.hostRoot);
    // The added slash keeps /home/me from holding /home/me2. The root "/" needs its own test,
    // since "//" would match nothing.
    if (root == "/" || home == root || home.starts_with(root + "/")) return table;
  }
  // Goes from Z: down to C:, never to A: or B:; with all of these taken the table comes back
  // unchanged.
  for (int d = 25; d >= 2; --d) {
    if (used[d]) continue;
    table.push_back({char('A' + d), TrimSlashes(home), false});
    std::sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.letter < b.letter; });
    break;
  }
  return table;
}

const std::vector<DriveMapping>& DriveTable() {
  if (!g_table) {
    const char* text = getenv(kDrivesVariable);
    std::vector<DriveMapping> table;
    // A setting without one valid entry parses to an empty table and so gives the defaults.
    if (text && *text) table = ParseDriveTable(text);
    Install(WithHomeDrive(table.empty() ? DefaultDriveTable() : table, HomeDirHost()));
  }
  return *g_table;
}

// An empty list still counts as a set table: no letter is mapped, and the defaults do not come
// back by themselves. No home drive is added here.
void SetDriveTable(const std::vector<DriveMapping>& table) {
  std::vector<DriveMapping> clean;
  for (auto m : table) {
    m.letter = char(detail::UpperChar(uint8_t(m.letter)));
    if (m.letter < 'A' || m.letter > 'Z' || m.hostRoot.empty()) continue;
    m.hostRoot = TrimSlashes(m.hostRoot);
    clean.push_back(m);
  }
  InstallKeepingCurrent(std::move(clean));
}

// Rebuilds the table at once from the present environment; drives whose root stays the same keep
// their current directory.
void ResetDriveTable() {
  const char* text = getenv(kDrivesVariable);
  std::vector<DriveMapping> table;
  if (text && *text) table = ParseDriveTable(text);
  InstallKeepingCurrent(WithHomeDrive(table.empty() ? DefaultDriveTable() : table, HomeDirHost()));
}

// Two host drives give false even on different mounts; there the rename itself fails with EXDEV.
bool AcrossFileSystems(int a, int b) {
  return a != b && (DriveAt(a).OwnFileSystem() || DriveAt(b).OwnFileSystem());
}

// The reference lasts only until the table is installed again or another drive is mounted on the
// letter.
Drive& DriveAt(int drive) {
  static HostDrive unmapped("/");
  DriveTable();
  return drive >= 0 && drive < 26 && g_drives[drive] ? *g_drives[drive] : unmapped;
}

void MountDrive(char letter, std::shared_ptr<Drive> drive) {
  letter = char(detail::UpperChar(uint8_t(letter)));
  if (letter < 'A' || letter > 'Z' || !drive) return;
  // A copy, because SetDriveTable replaces the original.
  std::vector<DriveMapping> table = DriveTable();
  bool same = false;
  for (auto& m : table)
    if (m.letter == letter) same = m.hostRoot == drive->HostRoot();
  // With the same root the table is left alone, which keeps the removable flag and the other
  // letters' drive objects.
  if (!same) {
    std::erase_if(table, [&](const DriveMapping& m) { return m.letter == letter; });
    table.push_back({letter, drive->HostRoot(), false});
    std::sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.letter < b.letter; });
    SetDriveTable(table);
  }
  // Must come last: SetDriveTable has just put a plain host drive behind this letter.
  g_drives[letter - 'A'] = std::move(drive);
}

const std::string& DriveRoot(int drive) {
  static const std::string kNone;
  DriveTable();
  return drive >= 0 && drive < 26 ? g_roots[drive] : kNone;
}

}  // namespace dos
