// The two directory panels: their entries, the directory scan, the sort orders, the
// cursor and window rules, the selection marks and their totals, and the path helpers
// that the rest of the file manager shares. Panel 0 is the left one; the active panel is
// Cfg.ActivePanel. Operations act on the active panel unless a panel is named. Nothing here
// draws: panel_draw.h draws, and the keys that move and redraw are in panel_commands.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "state/config.h"

namespace krilmain {

constexpr int kEntryNameMax = 12;

// One file or directory, as the DOS directory search returns it.
struct PanelEntry {
  uint8_t attr = 0;   // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20 archive
  uint32_t time = 0;  // packed DOS date << 16 | DOS time
  int64_t size = 0;   // bytes; 0 for directories
  char name[kEntryNameMax + 1] = {};  // 8.3, upper case, no path; NUL-terminated
  uint8_t selected = 0;               // non-zero: marked
};

std::string_view EntryName(const PanelEntry& entry);
void SetEntryName(PanelEntry& entry, std::string_view name);  // cut at 12 characters
bool IsDirectory(const PanelEntry& entry);
bool IsParentEntry(const PanelEntry& entry);  // the ".." entry

// One panel. The entry storage grows to the largest directory seen and is reused by every
// later scan; the entries 0 .. count - 1 are valid.
struct Panel {
  std::string path;  // ending in a backslash: "C:\" for a root, "C:\DOS\UTIL\" below it
  std::vector<PanelEntry> entries;
  int count = 0;
  int top = 0;            // index of the entry shown in the panel's first cell
  int cursor = 0;         // cell of the cursor inside the window, 0 .. PanelPage - 1
  int64_t freeBytes = 0;  // free bytes of the drive at the last scan; -1: the drive did not answer
  dos::DirStamp stamp;    // of the directory, taken just before the last scan's listing
};

extern Panel Panels[2];

Panel& ActivePanelRef();
Panel& InactivePanelRef();
int ActivePanelIndex();
// The entry under the panel's cursor (top + cursor); null when the panel is empty.
PanelEntry* CursorEntry(Panel& panel);
PanelEntry* CursorEntry();  // of the active panel

// Program entry: both panels emptied, no comparator installed, no drive chooser hook.
void ResetPanels();

// Part of the drive chooser: called by ScanPanel while the panel's drive gives no free
// space (-1); it lets the user pick another drive and changes the panel's path. Until a
// chooser is installed, a drive that does not answer is scanned as it is (an empty list).
extern void (*PanelDriveChooser)(int panel);

// --- Scan and sort -------------------------------------------------------------------------

// Refill the entries from path, take freeBytes, clear every mark. top and cursor are kept
// unless the new listing is too short for them; then the cursor goes to the last entry.
// Each acts on the active panel, or on the panel named.
void ScanPanel();
void ScanPanel(int panel);
void SortPanel();  // by the installed comparator
void SortPanel(int panel);
void RereadPanel();  // ResetCursor, ScanPanel, SortPanel
void RereadPanel(int panel);
void ResetCursor();
void ResetCursor(int panel);

// Install the comparator of a sort mode 0..3; another value installs none.
void InstallComparator(int mode);
int InstalledSortMode();  // -1 when none
// The key the comparator of a mode orders by (plain byte order, a proper prefix first).
std::string SortKey(const PanelEntry& entry, int mode);
bool EntryLess(const PanelEntry& a, const PanelEntry& b);  // by the installed comparator

// --- Searching and placing the cursor ------------------------------------------------------

int FindEntry(std::string_view name);               // upper-cased; 0 when missing
int FindInOtherPanel(std::string_view name);        // upper-cased; -1 when missing
int FindInPanel(std::string_view name, int panel);  // exact; -1 when missing
// On the named entry (upper-cased) of the active or the named panel, or on its first entry
// when the name is missing.
void PlaceCursor(std::string_view name);
void PlaceCursor(int panel, std::string_view name);
// The cursor rule: entry k in the first window when it fits there, in the last window when
// it lies in the last page, else at the top of the window.
void PlaceCursorAt(Panel& panel, int k);

// --- Marks and totals ----------------------------------------------------------------------

int SelectedCount(int panel);
int64_t SelectedBytes(int panel);
int64_t FileBytes(int panel);

// The entry under the active panel's cursor remembered in Cfg for the next pass.
void RememberCursorName();
// Where a panel's remembered name is kept: LeftCursorName or RightCursorName of Cfg.
LString<80>& RememberedName(int panel);
// The other panel shows the active panel's listing (same directory, changed in place).
void MirrorPanel();

// --- Path helpers --------------------------------------------------------------------------

bool ChangeDirTo(std::string_view path);
std::string ParentPath(std::string_view path);
std::string LastComponent(std::string_view path);
std::string UpperCase(std::string_view text);
bool FileExists(std::string_view name);

}  // namespace krilmain
