#include "panels/panel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "console/console.h"
#include "platform/dos/dos.h"
#include "state/config.h"

namespace krilmain {

Panel Panels[2];
void (*PanelDriveChooser)(int panel) = nullptr;

namespace {

int g_sortMode = -1;

Panel& PanelAt(int panel) {
  return Panels[panel & 1];
}

// DOS path splitting: the extension is the last "." and what follows (at most four
// characters), the stem the rest.
void SplitName(std::string_view name, std::string_view& stem, std::string_view& ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    stem = name;
    ext = {};
  } else {
    stem = name.substr(0, dot);
    ext = name.substr(dot, 4);
  }
}

// A sort key in fixed storage, so that sorting a large directory builds each key once.
struct Key {
  uint8_t length = 0;
  char text[48];

  void Add(std::string_view part) {
    size_t n = std::min(part.size(), sizeof text - length);
    if (n == 0) return;
    std::memcpy(text + length, part.data(), n);
    length = static_cast<uint8_t>(length + n);
  }
  void AddChar(char ch) { Add(std::string_view(&ch, 1)); }
  // Right-aligned in `width` characters with spaces in front.
  void AddNumber(uint64_t value, int width) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) AddChar(' ');
    while (n > 0) AddChar(digits[--n]);
  }
  std::string_view View() const { return std::string_view(text, length); }
};

void BuildKey(const PanelEntry& entry, int mode, Key& key) {
  key.length = 0;
  if (IsParentEntry(entry)) return;  // ".." sorts before everything
  std::string_view name = EntryName(entry), stem, ext;
  SplitName(name, stem, ext);
  char d = IsDirectory(entry) ? '0' : '1';
  auto addExt4Stem = [&] {
    key.Add(ext);
    for (size_t i = ext.size(); i < 4; ++i) key.AddChar(' ');
    key.Add(stem);
  };
  switch (mode) {
    case kSortByName:
      key.AddChar(d);
      key.Add(name);
      break;
    case kSortByExtension: {
      char group = '4';
      if (IsDirectory(entry))
        group = '0';
      else if (ext == ".BAT")
        group = '1';
      else if (ext == ".COM")
        group = '2';
      else if (ext == ".EXE")
        group = '3';
      key.AddChar(group);
      addExt4Stem();
      break;
    }
    case kSortByDate: {
      int year, month, day, hour, minute, second;
      dos::UnpackTime(entry.time, year, month, day, hour, minute, second);
      key.AddChar(d);
      for (int part : {year, month, day, hour, minute, second})
        key.AddNumber(static_cast<uint64_t>(std::max(part, 0)), 4);
      addExt4Stem();
      break;
    }
    case kSortBySize:
      key.AddChar(d);
      // Twenty places instead of DOS's ten: a size of ten digits or more would otherwise
      // sort before smaller files. Sizes below 10^10 keep the order of ten places.
      key.AddNumber(static_cast<uint64_t>(std::max<int64_t>(entry.size, 0)), 20);
      addExt4Stem();
      break;
  }
}

bool KeyLess(const Key& a, const Key& b) {
  return a.View() < b.View();
}

std::vector<Key> g_keys;
std::vector<uint32_t> g_order;
std::vector<PanelEntry> g_sorted;

// Keeps top and cursor inside the window and the listing after the listing or the window
// shrank: the cursor goes to the last entry when it stood past it.
void MendCursor(Panel& p) {
  if (p.count <= 0) {
    p.top = 0;
    p.cursor = 0;
    return;
  }
  if (p.top < 0) p.top = 0;
  if (p.cursor < 0) p.cursor = 0;
  if (p.cursor < PanelPage && p.top + p.cursor < p.count) return;
  PlaceCursorAt(p, std::min(p.top + p.cursor, p.count - 1));
}

void ScanPanelOf(int index) {
  Panel& p = PanelAt(index);
  auto driveOf = [&] { return p.path.empty() ? 0 : (p.path[0] & ~0x20) - 'A' + 1; };
  p.freeBytes = dos::DiskFree(driveOf());
  while (p.freeBytes == -1 && PanelDriveChooser) {
    PanelDriveChooser(index);
    p.freeBytes = dos::DiskFree(driveOf());
  }
  // The drive answered; the directory itself tells the space of the file system it is on,
  // which is another than the drive root's inside a mount.
  if (p.freeBytes != -1) {
    int64_t here = dos::DiskFreeAt(p.path);
    if (here != -1) p.freeBytes = here;
  }

  // Taken before the listing: a change made while it is read shows in the next stamp.
  dos::GetDirStamp(p.path, p.stamp);
  p.entries.clear();
  p.count = 0;
  bool root = p.path.size() == 3;
  bool parentSeen = false;
  uint32_t lastTime = 0;
  dos::SearchRec rec;
  int error = dos::FindFirst(p.path + "*.*", 0x37, rec);
  while (error == dos::kOk) {
    lastTime = rec.time;
    bool keep = true;
    if (rec.attr & dos::kVolumeId) keep = false;
    if ((rec.attr & (dos::kHidden | dos::kSystem)) && !Cfg.ShowHidden) keep = false;
    if (rec.name == ".") keep = false;
    if (rec.name == "..") {
      parentSeen = true;
      if (root) keep = false;
    }
    if (keep) {
      PanelEntry& e = p.entries.emplace_back();
      e.attr = rec.attr;
      e.time = rec.time;
      e.size = (rec.attr & dos::kDirectory) ? 0
                                            : static_cast<int64_t>(std::min<uint64_t>(
                                                  rec.size, std::numeric_limits<int64_t>::max()));
      SetEntryName(e, rec.name);
      e.selected = 0;
    }
    error = dos::FindNext(rec);
  }
  dos::FindClose(rec);
  if (p.path.size() > 3 && !parentSeen) {
    PanelEntry& e = p.entries.emplace_back();
    e.attr = dos::kDirectory;
    e.time = lastTime;
    e.size = 0;
    SetEntryName(e, "..");
    e.selected = 0;
  }
  p.count = static_cast<int>(p.entries.size());
  MendCursor(p);
}

int FindExact(const Panel& p, std::string_view name) {
  for (int i = 0; i < p.count; ++i)
    if (EntryName(p.entries[i]) == name) return i;
  return -1;
}

}  // namespace

std::string_view EntryName(const PanelEntry& entry) {
  return std::string_view(entry.name, strnlen(entry.name, kEntryNameMax));
}

void SetEntryName(PanelEntry& entry, std::string_view name) {
  size_t n = std::min<size_t>(name.size(), kEntryNameMax);
  if (n > 0) std::memcpy(entry.name, name.data(), n);
  std::memset(entry.name + n, 0, sizeof entry.name - n);
}

bool IsDirectory(const PanelEntry& entry) {
  return (entry.attr & dos::kDirectory) != 0;
}

bool IsParentEntry(const PanelEntry& entry) {
  return EntryName(entry) == "..";
}

void SortPanel(int index) {
  Panel& p = PanelAt(index);
  if (p.count <= 0 || g_sortMode < 0) return;
  int n = p.count;
  g_keys.resize(n);
  g_order.resize(n);
  for (int i = 0; i < n; ++i) {
    BuildKey(p.entries[i], g_sortMode, g_keys[i]);
    g_order[i] = static_cast<uint32_t>(i);
  }
  // No two entries of one directory have equal keys, so any correct sort gives the order
  // of the classic quicksort; the keys are built once instead of per comparison.
  std::sort(g_order.begin(), g_order.end(),
            [](uint32_t a, uint32_t b) { return KeyLess(g_keys[a], g_keys[b]); });
  g_sorted.resize(n);
  for (int i = 0; i < n; ++i) g_sorted[i] = p.entries[g_order[i]];
  std::copy(g_sorted.begin(), g_sorted.end(), p.entries.begin());
}

void PlaceCursorAt(Panel& p, int k) {
  if (p.count <= 0) {
    p.top = 0;
    p.cursor = 0;
    return;
  }
  if (k < PanelPage) {
    p.top = 0;
    p.cursor = k;
  } else if (k >= p.count - PanelPage) {
    p.top = p.count - PanelPage;
    p.cursor = k - p.top;
  } else {
    p.top = k;
    p.cursor = 0;
  }
}

int ActivePanelIndex() {
  return Cfg.ActivePanel & 1;
}
Panel& ActivePanelRef() {
  return Panels[ActivePanelIndex()];
}
Panel& InactivePanelRef() {
  return Panels[ActivePanelIndex() ^ 1];
}

PanelEntry* CursorEntry(Panel& panel) {
  int index = panel.top + panel.cursor;
  if (panel.count <= 0 || index < 0 || index >= panel.count) return nullptr;
  return &panel.entries[index];
}
PanelEntry* CursorEntry() {
  return CursorEntry(ActivePanelRef());
}

void ResetPanels() {
  for (Panel& p : Panels) {
    p.path.clear();
    p.entries.clear();
    p.count = 0;
    p.top = 0;
    p.cursor = 0;
    p.freeBytes = 0;
  }
  g_sortMode = -1;
  PanelDriveChooser = nullptr;
}

void ScanPanel() {
  ScanPanel(ActivePanelIndex());
}
void ScanPanel(int panel) {
  ScanPanelOf(panel & 1);
}

void SortPanel() {
  SortPanel(ActivePanelIndex());
}

void ResetCursor() {
  ResetCursor(ActivePanelIndex());
}
void ResetCursor(int panel) {
  Panel& p = PanelAt(panel);
  p.top = 0;
  p.cursor = 0;
}

void RereadPanel() {
  RereadPanel(ActivePanelIndex());
}
void RereadPanel(int panel) {
  ResetCursor(panel);
  ScanPanel(panel);
  SortPanel(panel);
}

void InstallComparator(int mode) {
  g_sortMode = (mode >= 0 && mode <= 3) ? mode : -1;
}

int InstalledSortMode() {
  return g_sortMode;
}

std::string SortKey(const PanelEntry& entry, int mode) {
  Key key;
  BuildKey(entry, mode, key);
  return std::string(key.View());
}

bool EntryLess(const PanelEntry& a, const PanelEntry& b) {
  if (g_sortMode < 0) return false;
  Key ka, kb;
  BuildKey(a, g_sortMode, ka);
  BuildKey(b, g_sortMode, kb);
  return KeyLess(ka, kb);
}

int FindEntry(std::string_view name) {
  int index = FindExact(ActivePanelRef(), UpperCase(name));
  return index < 0 ? 0 : index;
}

int FindInOtherPanel(std::string_view name) {
  return FindExact(InactivePanelRef(), UpperCase(name));
}

int FindInPanel(std::string_view name, int panel) {
  return FindExact(PanelAt(panel), name);
}

void PlaceCursor(std::string_view name) {
  PlaceCursor(ActivePanelIndex(), name);
}

void PlaceCursor(int panel, std::string_view name) {
  Panel& p = PanelAt(panel);
  int index = FindExact(p, UpperCase(name));
  PlaceCursorAt(p, index < 0 ? 0 : index);
}

int SelectedCount(int panel) {
  const Panel& p = PanelAt(panel);
  int n = 0;
  for (int i = 0; i < p.count; ++i)
    if (p.entries[i].selected) ++n;
  return n;
}

int64_t SelectedBytes(int panel) {
  const Panel& p = PanelAt(panel);
  int64_t sum = 0;
  for (int i = 0; i < p.count; ++i)
    if (p.entries[i].selected) sum += p.entries[i].size;
  return sum;
}

int64_t FileBytes(int panel) {
  const Panel& p = PanelAt(panel);
  int64_t sum = 0;
  for (int i = 0; i < p.count; ++i)
    if (!IsDirectory(p.entries[i])) sum += p.entries[i].size;
  return sum;
}

void RememberCursorName() {
  PanelEntry* e = CursorEntry();
  if (!e) return;
  RememberedName(ActivePanelIndex()).Set(EntryName(*e));
}

LString<80>& RememberedName(int panel) {
  return (panel & 1) == 0 ? Cfg.LeftCursorName : Cfg.RightCursorName;
}

void MirrorPanel() {
  Panel& from = ActivePanelRef();
  Panel& to = InactivePanelRef();
  to.count = from.count;
  to.entries.assign(from.entries.begin(), from.entries.begin() + from.count);
  // The other panel keeps its window; it is pulled back inside a shorter listing.
  MendCursor(to);
}

bool ChangeDirTo(std::string_view path) {
  // Never cut: a directory deeper than DOS's 79 characters is changed to whole, as a cut
  // path would name another directory.
  std::string dir(path);
  bool root = dir.size() == 3 && dir[1] == ':' && dir[2] == '\\';
  if (!root && !dir.empty() && dir.back() == '\\') dir.pop_back();
  if (dos::ChDir(dir) != dos::kOk) return false;
  // A directory change with a drive letter makes that drive current, as DOS programs
  // expect: the launcher runs the next command there.
  if (dir.size() >= 2 && dir[1] == ':') dos::SetCurrentDrive((dir[0] & ~0x20) - 'A');
  return true;
}

std::string ParentPath(std::string_view path) {
  std::string result(path);
  if (!result.empty()) result.pop_back();
  while (!result.empty() && result.back() != '\\') result.pop_back();
  return result;
}

std::string LastComponent(std::string_view path) {
  std::string parent = ParentPath(path);
  if (path.size() <= parent.size()) return {};
  return std::string(path.substr(parent.size(), path.size() - parent.size() - 1));
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& ch : result)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return result;
}

bool FileExists(std::string_view name) {
  dos::Handle handle = dos::kNoHandle;
  if (dos::Open(name, dos::kRead, handle) != dos::kOk) return false;
  dos::Close(handle);
  return true;
}

}  // namespace krilmain
