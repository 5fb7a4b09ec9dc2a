#include "panels/panel_commands.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"

namespace krilmain {

namespace {

// A cursor move: the old and new cursor cells are redrawn when the window stays, every
// cell when it scrolled; then the name is remembered for the next pass.
template <typename Move>
void MoveCursor(Move move) {
  Panel& p = ActivePanelRef();
  int oldTop = p.top;
  RedrawCursorCell();
  move(p);
  if (p.top != oldTop)
    DrawCells();
  else
    RedrawCursorCell();
  RememberCursorName();
}

void SetActive(int panel) {
  Cfg.ActivePanel = static_cast<uint8_t>(panel & 1);
}

}  // namespace

void InvertSelection() {
  Panel& p = ActivePanelRef();
  for (int i = 0; i < p.count; ++i)
    if (!IsDirectory(p.entries[i])) p.entries[i].selected = p.entries[i].selected ? 0 : 1;
  DrawCells();
  DrawInfoLines();
}

void CursorUp() {
  MoveCursor([](Panel& p) {
    if (p.cursor > 0)
      --p.cursor;
    else if (p.top > 0)
      --p.top;
  });
}

void CursorDown() {
  MoveCursor([](Panel& p) {
    int c = p.top + p.cursor;
    if (c + 1 < p.count && p.cursor < PanelPage - 1)
      ++p.cursor;
    else if (p.cursor == PanelPage - 1 && c + 1 < p.count)
      ++p.top;
  });
}

void ToggleAndDown() {
  PanelEntry* e = CursorEntry();
  if (e && !IsDirectory(*e) && !IsParentEntry(*e)) {
    e->selected = e->selected ? 0 : 1;
    DrawInfoLines();
  }
  CursorDown();
}

void CursorLeft() {
  MoveCursor([](Panel& p) {
    int c = p.top + p.cursor, r = PanelRows;
    if (c <= 0) return;
    if (p.cursor > r - 1) {
      p.cursor -= r;
    } else if (p.top > r - 1) {
      p.top -= r;
    } else {
      p.top = 0;
      p.cursor = 0;
    }
  });
}

void CursorRight() {
  MoveCursor([](Panel& p) {
    int c = p.top + p.cursor, r = PanelRows, page = PanelPage;
    if (c + 1 >= p.count) return;
    if (p.cursor < 2 * r && c + r < p.count) {
      p.cursor += r;
    } else if (c + r + 1 < p.count) {
      // A fixed 17, whatever the screen height: when at most 17 entries follow the one a
      // column to the right, jump to the last entry instead of scrolling by a column.
      if (p.count - (c + r) - 1 > 17) {
        p.top += r;
      } else {
        p.top = p.count - page;
        p.cursor = page - 1;
      }
    } else if (p.count <= page) {
      p.cursor = p.count - 1;
      p.top = 0;
    } else {
      p.top = p.count - page;
      p.cursor = page - 1;
    }
  });
}

void CursorHome() {
  MoveCursor([](Panel& p) {
    if (p.top + p.cursor > 0) PlaceCursorAt(p, 0);
  });
}

void CursorEnd() {
  MoveCursor([](Panel& p) {
    if (p.top + p.cursor + 1 < p.count) PlaceCursorAt(p, p.count - 1);
  });
}

void PanelPageUp(int panel) {
  SetActive(panel);
  Panel& p = ActivePanelRef();
  if (p.top > PanelPage - 1) {
    p.top -= PanelPage;
  } else {
    p.top = 0;
    p.cursor = 0;
  }
  DrawCells();
  DrawInfoLines();
}

void PanelPageDown(int panel) {
  SetActive(panel);
  Panel& p = ActivePanelRef();
  if (p.top + PanelPage < p.count - 1) {
    PlaceCursorAt(p, p.top + PanelPage);
    if (p.count - 1 < p.top + PanelPage) PlaceCursorAt(p, p.count - 1);
  } else {
    PlaceCursorAt(p, p.count - 1);
  }
  DrawCells();
  DrawInfoLines();
}

void EnterDirectory() {
  PanelEntry* e = CursorEntry();
  if (!e || !IsDirectory(*e)) return;
  Panel& p = ActivePanelRef();
  std::string name(EntryName(*e));
  ResetCursor();
  std::string oldPath = p.path;
  bool up = name == "..";
  p.path = up ? ParentPath(oldPath) : oldPath + name + "\\";
  ChangeDirTo(p.path);
  ScanPanel();
  SortPanel();
  DrawFrame(ActivePanelIndex());
  if (up) PlaceCursor(LastComponent(oldPath));
  DrawCells();
  ClearTitles();
  DrawInfoLines();
  // The next pass puts the cursor back on the entry it stands on now.
  RememberCursorName();
}

void GoToRoot() {
  Panel& p = ActivePanelRef();
  p.path = p.path.substr(0, 3);
  RereadPanel();
  // A full redraw: frame, cells, and the information lines with the cursor bar, the active
  // title, the scroll marks and the key bar that the frame has just drawn over.
  DrawFrame(ActivePanelIndex());
  DrawCells();
  DrawInfoLines();
  RememberCursorName();
}

void SetSortMode(int mode) {
  InstallComparator(mode);
  Cfg.SortMode = static_cast<uint8_t>(mode);
  int active = ActivePanelIndex();
  for (int panel : {active, active ^ 1}) {
    Panel& p = Panels[panel & 1];
    PanelEntry* e = CursorEntry(p);
    std::string name = e ? std::string(EntryName(*e)) : std::string();
    SortPanel(panel);
    PlaceCursor(panel, name);
    DrawPanelCells(panel);
  }
  DrawInfoLines();
}

bool FollowDisk(int panel) {
  Panel& p = Panels[panel & 1];
  dos::DirStamp now;
  if (dos::GetDirStamp(p.path, now) != dos::kOk) return false;
  // A stamp taken just after a change may share its tick with one more: look once again.
  if (now == p.stamp && !p.stamp.recent) return false;
  PanelEntry* e = CursorEntry(p);
  std::string cursorName = e ? std::string(EntryName(*e)) : std::string();
  std::vector<std::string> marked;
  for (int i = 0; i < p.count; ++i)
    if (p.entries[i].selected) marked.emplace_back(EntryName(p.entries[i]));
  ScanPanel(panel);
  SortPanel(panel);
  for (const std::string& name : marked) {
    int at = FindInPanel(name, panel);
    if (at >= 0) p.entries[at].selected = 1;
  }
  // The cursor stays on its name; where the name went, at its place in the window.
  if (FindInPanel(cursorName, panel) >= 0) PlaceCursor(panel, cursorName);
  DrawPanelCells(panel);
  DrawInfoLines();
  return true;
}

}  // namespace krilmain
