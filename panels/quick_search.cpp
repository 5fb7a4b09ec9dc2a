/*
 * Turns typed letters into cursor moves in the active panel, one polled key at a time. QuickSearch
 * owns the text and decides where a search starts: at the cursor entry after a letter, one entry
 * further on key 10. Search then tries the rest of the list and, if need be, the part above. A hit
 * redraws the cells, the info lines and the box in that order, with the box last so that it stays
 * on top.
 */
#include "panels/quick_search.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "dialogs/modal_input.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"

namespace krilmain {

namespace {

constexpr size_t kSearchMax = 12;

bool AltHeld() {
  return (ShiftState() & kAltKey) != 0;
}

// The comparison is exact, so the caller has to pass the text already upper-cased. A name shorter
// than the text does not match, while an empty text matches each name.
bool Matches(const PanelEntry& entry, std::string_view upper) {
  return EntryName(entry).substr(0, upper.size()) == upper;
}

// The first match from `from` up to and including `last` gets the cursor; true when one did.
bool SearchRange(int from, int last, std::string_view upper) {
  Panel& p = ActivePanelRef();
  for (int k = from; k <= last && k < p.count; ++k) {
    if (Matches(p.entries[k], upper)) {
      PlaceCursor(EntryName(p.entries[k]));
      return true;
    }
  }
  return false;
}

void RedrawPanel(std::string_view text) {
  DrawCells();
  DrawInfoLines();
  DrawSearchBox(text);
}

// Forward from `start`, then from the top down to the cursor entry when that one does not
// match.
void Search(int start, const std::string& text) {
  Panel& p = ActivePanelRef();
  std::string upper = UpperCase(text);
  bool moved = SearchRange(start, p.count - 1, upper);
  PanelEntry* at = CursorEntry();
  // With ten entries, the cursor on 4 and a match only at 2, the first pass covers 4 to 9 and this
  // one 0 to 4. A cursor entry that already matches prevents the wrap, so key 10 on the last match
  // stays put.
  if (p.count > 0 && at != nullptr && !Matches(*at, upper))
    moved = SearchRange(0, p.top + p.cursor, upper) || moved;
  if (moved) RedrawPanel(text);
}

}  // namespace

void DrawSearchBox(std::string_view text) {
  int a = PanelLeft(ActivePanelIndex()), h = ScreenRows;
  std::string line(22, '\xCD');
  MouseHide();
  SetColours(kLightGrey, kBlack);
  GotoXY(a + 8, h - 3);
  Write("\xC9" + line + "\xBB");
  GotoXY(a + 8, h - 2);
  Write("\xBA Search: ");
  SetColours(kLightCyan, kBlack);
  std::string field(text.substr(0, kSearchMax));
  field.append(kSearchMax - field.size(), ' ');
  Write(field);
  SetColours(kLightGrey, kBlack);
  Write(" \xBA");
  GotoXY(a + 8, h - 1);
  Write("\xC8" + line + "\xBC");
  MouseShow();
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  GotoXY(a + 18 + static_cast<int>(std::min(text.size(), kSearchMax)), h - 2);
}

void QuickSearch() {
  std::string text;
  DrawSearchBox(text);
  // Held Alt ends the loop below, so a search started with an Alt key would stop at once without
  // this wait.
  WaitAltReleased(Clock::kKeep);
  int a = PanelLeft(ActivePanelIndex()), h = ScreenRows;
  for (;;) {
    SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
    GotoXY(a + 18 + static_cast<int>(text.size()), h - 2);
    SetColours(kLightCyan, kBlack);
    ModalInput input = PollInput();
    if (input.HasKey()) {
      int key = input.key;
      Panel& p = ActivePanelRef();
      if (key == 0) {
        if (input.scan != kScanIns) break;
        PanelEntry* entry = CursorEntry();
        if (entry != nullptr && !IsDirectory(*entry)) entry->selected = entry->selected ? 0 : 1;
        RedrawPanel(text);
      } else if (key == 27 || key == 13) {
        break;
      } else if (key == 8) {
        if (!text.empty()) {
          text.pop_back();
          DrawSearchBox(text);
        }
      } else if (key == 10) {
        if (p.count > 0 && p.top + p.cursor + 1 < p.count) Search(p.top + p.cursor + 1, text);
      } else if (key >= 32 && key <= 254 && text.size() < kSearchMax) {
        text += static_cast<char>(key);
        DrawSearchBox(text);
        if (p.count > 0) Search(p.top + p.cursor, text);
      }
    }
    if (AltHeld()) break;
  }
  DrawFrame(ActivePanelIndex());
  DrawInfoLines();
  WaitAltReleased(Clock::kKeep);
}

}  // namespace krilmain
