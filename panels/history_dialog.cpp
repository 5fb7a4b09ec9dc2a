/*
 * Shows the stored commands in a box and lets the user pick one by key or mouse. The highlight is
 * HistoryIndex itself, moved in place and shared with the command-line recall, so it stays on the
 * last highlighted entry even after Esc. The result tells only whether an entry was chosen; its
 * text has to be read through the index.
 */
#include "panels/history_dialog.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/modal_input.h"
#include "panels/history.h"
#include "state/config.h"

namespace krilmain {

namespace {

constexpr int kFirstRow = 5, kTextColumn = 14, kLineCells = 54;

void DrawEntry(int k, bool highlighted) {
  int background = highlighted ? kBlack : kCyan;
  SetColours(background, highlighted ? kWhite : kBlack);
  GotoXY(kTextColumn, kFirstRow + k);
  std::string_view text = Cfg.History[k].View();
  // A text of 54 characters still fits whole; one of 55 shows its first 53 and a yellow mark in
  // the last cell.
  if (static_cast<int>(text.size()) > kLineCells) {
    Write(text.substr(0, kLineCells - 1));
    SetColours(background, kYellow);
    Write("\x10");
  } else {
    Write(text);
    Write(std::string(kLineCells - text.size(), ' '));
  }
}

}  // namespace

bool ShowHistory() {
  WaitMouseRelease();
  HideCursor();
  if (Cfg.HistoryCount == 0) {
    WaitMouseRelease();
    return false;
  }
  // The index can lie outside the stored entries, as its initial -1 does, and History is read
  // through it below.
  ClampHistoryIndex();
  int count = Cfg.HistoryCount;
  DialogBox(11, 3, 60, 20, "History", kLightCyan, kWhite);
  MouseHide();
  for (int k = 0; k < count; ++k) DrawEntry(k, k == HistoryIndex);
  MouseShow();

  int result = -1;
  while (result < 0) {
    ModalInput input = PollInput();
    int key = input.key;
    if (MousePresent) {
      int column = input.column, row = input.row;
      if (input.LeftDown()) {
        if (column < 11 || column > 70 || row < 3 || row > 22) {
          result = 0;
          continue;
        }
        int k = row - kFirstRow;
        if (column >= kTextColumn && column <= kTextColumn + kLineCells - 1 && k >= 0 &&
            k < count) {
          HistoryIndex = k;
          result = 1;
          continue;
        }
      }
    }
    if (key == 27) result = 0;
    if (key == 13) result = 1;
    // Only extended keys, which arrive as key 0 with a scan code, move the highlight. Enter and
    // Esc also pass here, and the loop then ends on their result.
    if (key != 0) continue;
    int next = HistoryIndex;
    switch (input.scan) {
      case kScanUp:
        next = std::max(HistoryIndex - 1, 0);
        break;
      case kScanDown:
        next = std::min(HistoryIndex + 1, count - 1);
        break;
      case kScanHome:
      case kScanPgUp:
        next = 0;
        break;
      case kScanEnd:
      case kScanPgDn:
        next = count - 1;
        break;
      default:
        break;
    }
    if (next != HistoryIndex) {
      MouseHide();
      DrawEntry(HistoryIndex, false);
      HistoryIndex = next;
      DrawEntry(HistoryIndex, true);
      MouseShow();
    }
  }
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  WaitMouseRelease();
  return result == 1;
}

}  // namespace krilmain
