// The panel keys: cursor moves, marking, entering directories and the sort order, each
// redrawing what it changed. They act on the active panel unless a panel is named.
#pragma once

namespace krilmain {

void InvertSelection();

// --- Cursor moves (each ends with RememberCursorName and redraws the cells it changed) ----

void CursorUp();
void CursorDown();
void ToggleAndDown();
void CursorLeft();
void CursorRight();
void CursorHome();
void CursorEnd();
void PanelPageUp(int panel);
void PanelPageDown(int panel);

// --- Directories ---------------------------------------------------------------------------

void EnterDirectory();
void GoToRoot();
void SetSortMode(int mode);

}  // namespace krilmain
