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

// Reads a panel again when its directory changed on disk since the last scan (entries that
// came, went or were renamed), with the cursor kept on its name and the marks on the names
// that are still there, and redraws it. False when nothing changed.
bool FollowDisk(int panel);

}  // namespace krilmain
