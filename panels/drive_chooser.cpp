/*
 * Lets the user pick a drive from a box over one half of the screen and moves that panel to the
 * drive's root. OpenChooser fills a Chooser with the drive letters and draws the box, then
 * RunChooser polls keys and mouse until a choice or a cancel. The resulting root must pass
 * ChangeDirTo before it becomes the panel's path. RunChooser relies on the non-empty list that
 * OpenChooser has checked, so they run in that order. ChooseDrive then reads and redraws the
 * panels itself, while ChooseDriveForScan leaves the reading to the scan that called it.
 */
#include "panels/drive_chooser.h"

#include <array>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/modal_input.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"

namespace krilmain {

namespace {

constexpr int kBoxColumn = 13, kBoxRow = 4, kBoxWidth = 16;
constexpr int kListColumn = 18;

struct Chooser {
  int panel;
  std::string drives;
  int highlighted;  // 1-based into drives; 0 when the panel's drive is not listed

  int Left() const { return 40 * panel; }
  int Count() const { return static_cast<int>(drives.size()); }

  void DrawList() const {
    MouseHide();
    for (int i = 1; i <= Count(); ++i) {
      if (i == highlighted)
        SetColours(kGreen, kBlack);
      else
        SetColours(kLightGrey, kRed);
      GotoXY(Left() + kListColumn, 5 + i);
      Write(std::string("  ") + drives[i - 1] + ":  ");
    }
    MouseShow();
  }
};

void DrawBothPanels() {
  DrawFrame(0);
  DrawFrame(1);
  DrawPanelCells(0);
  DrawPanelCells(1);
}

enum class Outcome { kNone, kEnter, kEsc };

// The chooser's modal loop; true with the chosen drive's root in `root`.
bool RunChooser(Chooser& c, std::string& root) {
  Outcome outcome = Outcome::kNone;
  while (outcome == Outcome::kNone) {
    ModalInput input = PollInput();
    int key = input.key;
    // The list holds capital letters only, so a small letter is folded before it is looked up.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (MousePresent) {
      int column = input.column, row = input.row;
      int relative = column - c.Left();
      if (input.LeftDown()) {
        // The box covers rows 4 to Count() + 7 and the entries rows 6 to Count() + 5. With the
        // drives ACD the box ends at row 10, and a click on row 7 gives entry 2, which is C.
        if (relative < kBoxColumn || relative > kBoxColumn + kBoxWidth - 1 || row < kBoxRow ||
            row > c.Count() + 7) {
          outcome = Outcome::kEsc;
          continue;
        }
        if (relative >= kListColumn && relative <= kListColumn + 5 && row >= 6 &&
            row <= c.Count() + 5) {
          c.highlighted = row - 5;
          outcome = Outcome::kEnter;
          continue;
        }
      }
    }
    if (key < 0) continue;
    size_t listed = key > ' ' ? c.drives.find(static_cast<char>(key)) : std::string::npos;
    if (listed != std::string::npos) {
      c.highlighted = static_cast<int>(listed) + 1;
      outcome = Outcome::kEnter;
    } else if (key == 13) {
      outcome = Outcome::kEnter;
    } else if (key == 27) {
      outcome = Outcome::kEsc;
    } else if (key == ' ') {
      // Wraps from the last entry to the first: with three drives 3 % 3 + 1 gives 1, and so does
      // 0, when nothing is highlighted yet.
      c.highlighted = c.highlighted % c.Count() + 1;
      c.DrawList();
    } else if (key == 0) {
      uint8_t scan = input.scan;
      if (scan == kScanUp && c.highlighted > 1) --c.highlighted;
      if (scan == kScanDown && c.highlighted < c.Count()) ++c.highlighted;
      c.DrawList();
    }
  }
  if (outcome == Outcome::kEsc) return false;
  // Enter with nothing highlighted takes the first listed drive.
  int chosen = c.highlighted > 0 ? c.highlighted : 1;
  root = std::string(1, c.drives[chosen - 1]) + ":\\";
  return true;
}

// Opens the box over the screen; false when DOS lists no drive at all.
bool OpenChooser(Chooser& c, int panel) {
  WaitMouseRelease();
  HideCursor();
  c.panel = panel & 1;
  c.drives = DriveList();
  if (c.drives.empty()) return false;
  const std::string& path = Panels[c.panel].path;
  size_t at = path.empty() ? std::string::npos : c.drives.find(UpperCase(path.substr(0, 1))[0]);
  c.highlighted = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  DialogBox(c.Left() + kBoxColumn, kBoxRow, kBoxWidth, c.Count() + 4, "Drive:", kLightGrey, kBlack);
  c.DrawList();
  return true;
}

}  // namespace

std::string DriveList() {
  std::string drives;
  for (int drive = 1; drive <= 26; ++drive) {
    int answer = dos::IoctlRemovable(drive);
    if (answer == 0 || answer == 1) drives += static_cast<char>('A' + drive - 1);
  }
  return drives;
}

void ChooseDrive(int panel) {
  Chooser c{};
  if (!OpenChooser(c, panel)) return;
  std::string root;
  if (RunChooser(c, root)) {
    // The calls below that name no panel work on the active one, so the chosen panel must become
    // active first.
    Cfg.ActivePanel = static_cast<uint8_t>(c.panel);
    DrawBothPanels();
    if (ChangeDirTo(root)) {
      ActivePanelRef().path = root;
      ResetCursor();
      ScanPanel();
      SortPanel();
      DrawInfoLines();
    }
  }
  DrawBothPanels();
  WaitMouseRelease();
}

void ChooseDriveForScan(int panel) {
  // Not ScratchScreen: the command whose scan lands here may hold its own copy there.
  static std::array<uint8_t, kScreenCopyBytes> under;
  MouseHide();
  SaveScreen(under.data());
  MouseShow();
  Chooser c{};
  std::string root;
  if (OpenChooser(c, panel) && RunChooser(c, root)) {
    if (ChangeDirTo(root)) {
      Panels[c.panel].path = root;
      // The waiting scan keeps a cursor that still fits the new listing, so the position from the
      // old drive is cleared here.
      Panels[c.panel].top = 0;
      Panels[c.panel].cursor = 0;
    }
  }
  MouseHide();
  RestoreScreen(under.data());
  MouseShow();
  WaitMouseRelease();
}

}  // namespace krilmain
