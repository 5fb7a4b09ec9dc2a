// Drawing of the two panels: frames with the directory titles, three columns of 12-character
// name cells, the cursor bar, the three information lines, the scroll marks and the key bar
// (with a mouse), and the hit test from a mouse position to an entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panels/panel.h"

namespace krilmain {

// Column of a panel's left border (1 or 41).
inline int PanelLeft(int panel) {
  return 40 * panel + 1;
}
// Screen position of cell `cell` of a panel's window.
int CellColumn(int panel, int cell);
int CellRow(int cell);

void DrawFrame(int panel);
void DrawCells();  // the active panel's cells
void DrawPanelCells(int panel);
void RedrawCursorCell();  // the active panel's cursor cell in its plain colours
void DrawInfoLines();
void ClearTitles();

std::string CellText(const PanelEntry& entry);  // 12 characters, with the hidden mark
std::string InfoName(const PanelEntry& entry);  // 12 characters, no mark
std::string SizeText(int64_t value, int width);
std::string GroupedNumber(int64_t value);
std::string PanelTitle(std::string_view path);  // " path " shortened above 21 characters

// The panel and entry name under a 1-based text position; false when there is none.
bool EntryAt(int column, int row, int& panel, std::string& name);

extern const char kKeyBar[];  // "[Menu]=[Hist]=...=[Quit]"

}  // namespace krilmain
