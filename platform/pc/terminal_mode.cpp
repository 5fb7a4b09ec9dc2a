/*
 * Switches the shared text screen between the 80-column mode and one sized to the terminal, moving
 * the cells in video memory and rewriting the size fields of the BIOS data area. The mode to
 * return to is kept in PlatformArea, so one process can enter and another leave. Leaving runs
 * Relayout before SetGeometry, which overwrites the old size.
 */
#include "platform/pc/terminal_mode.h"

#include <algorithm>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/internal.h"

namespace pc {

namespace {

constexpr uint16_t kBlank = 0x0720;
constexpr uint32_t kVideoEnd = 0xF0000;  // the BIOS segment

static_assert(Linear(kColourVideoSegment, 0) + 2u * kMaxTerminalColumns * kMaxTerminalRows <=
                  kVideoEnd,
              "the largest terminal mode must fit below the BIOS segment");

// Puts the cells of an oldColumns x oldRows screen into a newColumns x newRows one, from
// row `first` of the old screen on, and moves the cursor with them.
void Relayout(int oldColumns, int oldRows, int newColumns, int newRows) {
  int row, column;
  bios::GetCursorPos(row, column);
  // Top rows are dropped only when the cursor would not fit: row 39 going into 25 rows gives first
  // = 15, so old rows 15 to 39 stay and the cursor lands on row 24.
  int first = row >= newRows ? row - newRows + 1 : 0;
  auto* cells = reinterpret_cast<uint16_t*>(bios::VideoMemory());
  // Old and new cells share this memory at different row widths, so the source is copied first.
  std::vector<uint16_t> old(cells, cells + oldColumns * oldRows);
  for (int r = 0; r < newRows; ++r)
    for (int c = 0; c < newColumns; ++c) {
      int from = r + first;
      cells[r * newColumns + c] = from < oldRows && c < oldColumns
                                      ? old[static_cast<size_t>(from * oldColumns + c)]
                                      : kBlank;
    }
  bios::SetCursorPos(std::clamp(row - first, 0, newRows - 1),
                     std::clamp(column, 0, newColumns - 1));
}

void SetGeometry(int columns, int rows, int charHeight, int pageBytes) {
  detail::Write16(kBdaColumns, static_cast<uint16_t>(columns));
  Memory()[kBdaRowsMinus1] = static_cast<uint8_t>(rows - 1);
  detail::Write16(kBdaCharHeight, static_cast<uint16_t>(charHeight));
  // The largest mode, 255 x 255, needs 130050 bytes, more than this word can hold.
  detail::Write16(kBdaPageSize, static_cast<uint16_t>(std::min(pageBytes, 0xFFFF)));
}

}  // namespace

bool InTerminalMode() {
  return Memory() && Platform().terminalMode.load(std::memory_order_acquire) != 0;
}

void EnterTerminalMode(int columns, int rows) {
  if (!Memory()) return;
  columns = std::clamp(columns, kColumns, kMaxTerminalColumns);
  rows = std::clamp(rows, 25, kMaxTerminalRows);
  PlatformArea& area = Platform();
  int oldColumns = bios::Columns(), oldRows = bios::Rows();
  // Saved on the first entry only; a resize would otherwise save the terminal's size as the mode
  // to return to.
  if (!InTerminalMode()) {
    area.savedModeNumber = area.modeNumber.load();
    area.savedRows = static_cast<uint32_t>(oldRows);
    area.savedCharHeight = detail::Read16(kBdaCharHeight);
    area.savedVideoMode = Memory()[kBdaVideoMode];
  } else if (columns == oldColumns && rows == oldRows) {
    return;
  }
  Relayout(oldColumns, oldRows, columns, rows);
  SetGeometry(columns, rows, 16, columns * rows * 2);
  area.modeNumber = area.savedVideoMode;
  area.terminalMode.store(1, std::memory_order_release);
  NotifyChanged();
}

void LeaveTerminalMode() {
  if (!InTerminalMode()) return;
  PlatformArea& area = Platform();
  int rows = static_cast<int>(area.savedRows);
  int charHeight = static_cast<int>(area.savedCharHeight);
  Relayout(bios::Columns(), bios::Rows(), kColumns, rows);
  // With 8-line characters 50 rows give 8000 bytes; otherwise the page is 4096, not the bare 4000
  // of 80 x 25.
  SetGeometry(kColumns, rows, charHeight, charHeight == 8 ? rows * kColumns * 2 : 4096);
  Memory()[kBdaVideoMode] = area.savedVideoMode;
  area.modeNumber = area.savedModeNumber;
  area.terminalMode.store(0, std::memory_order_release);
  NotifyChanged();
}

}  // namespace pc
