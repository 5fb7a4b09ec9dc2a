/*
 * Draws framed boxes, button rows and a progress bar directly onto the text screen, and runs the
 * loop that asks a two-way question. No window object is kept: each routine sets the current
 * colours and writes cells, so whatever is drawn later covers what was there. ConfirmDialog joins
 * the pieces: DialogBox and the texts first, then a loop in which PollInput feeds ClickedButton
 * and DrawButtonRow shows the choice. ShowProgress writes to fixed cells, so ProgressBox has to
 * come before it.
 */
#include "dialogs/dialog.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "dialogs/modal_input.h"

namespace krilmain {

namespace {

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

// The bar starts at column 30 because ProgressBox writes "0% " from column 27, which takes up
// columns 27 to 29.
constexpr int kBarColumn = 30, kBarRow = 11, kBarCells = 20;

}  // namespace

void DialogBox(int x, int y, int w, int h, std::string_view title, int background, int foreground) {
  MouseHide();
  SetColours(background, foreground);
  // A negative width would convert to a huge string size, hence the lower bound of 0 here and for
  // the other strings.
  std::string blank(std::max(w, 0), ' ');
  for (int row = y; row < y + h; ++row) WriteAt(x, row, blank);

  std::string line(std::max(w - 6, 0), '\xCD');
  WriteAt(x + 2, y + 1, "\xC9" + line + "\xBB");
  WriteAt(x + 2, y + h - 2, "\xC8" + line + "\xBC");
  for (int row = y + 2; row <= y + h - 3; ++row) {
    WriteAt(x + 2, row, "\xBA");
    WriteAt(x + w - 3, row, "\xBA");
  }
  // A title wider than the box starts at the box's left edge instead of wrapping around.
  int titleColumn = std::max(x + (w - static_cast<int>(title.size())) / 2 - 1, x);
  // The - 1 makes room for the leading space: with x 23, w 36 and an 8-character title the text
  // starts at 23 + 14 - 1 = 36, so the title fills columns 37 to 44, the middle of 23 to 58.
  WriteAt(titleColumn, y + 1, " " + std::string(title) + " ");

  SetColours(kBlack, kBlack);
  for (int row = y + 1; row <= y + h; ++row) WriteAt(x + w, row, "\xDB\xDB");
  WriteAt(x + 2, y + h, std::string(std::max(w - 1, 0), '\xDB'));

  SetColours(background, foreground);
  MouseShow();
}

std::string CentreText(std::string_view text, int width) {
  std::string result(text);
  while (static_cast<int>(result.size()) < width - 1) result = " " + result + " ";
  if (static_cast<int>(result.size()) < width) result += ' ';
  return result;
}

void DrawButton(int column, int row, std::string_view label, bool highlighted) {
  if (highlighted)
    SetColours(kLightCyan, kBlack);
  else
    SetColours(kLightGrey, kBlack);
  WriteAt(column, row, label);
}

bool ButtonHit(int column, int row, std::string_view label, int mouseColumn, int mouseRow,
               int mouseButtons) {
  return (mouseButtons & kLeftButton) && mouseRow == row && mouseColumn >= column &&
         mouseColumn <= column + static_cast<int>(label.size()) - 1;
}

void DrawButtonRow(int row, std::span<const DialogButton> buttons, int highlighted) {
  for (size_t i = 0; i < buttons.size(); ++i)
    DrawButton(buttons[i].column, row, buttons[i].label, static_cast<int>(i) == highlighted);
}

int ClickedButton(const ModalInput& input, int row, std::span<const DialogButton> buttons) {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (ButtonHit(buttons[i].column, row, buttons[i].label, input.column, input.row, input.buttons))
      return static_cast<int>(i);
  return -1;
}

void WaitMouseRelease(bool clock) {
  if (!MousePresent) return;
  WaitWhile(MouseAnyButton, clock ? Clock::kKeep : Clock::kStill);
}

bool ConfirmDialog(const ConfirmLayout& layout) {
  MouseHide();
  DialogBox(layout.x, layout.y, layout.w, layout.h, layout.title, kLightGrey, kBlack);
  SetColours(kLightGrey, kBlack);
  for (const DialogText& line : layout.lines) WriteAt(line.column, line.row, line.text);
  if (layout.writeText) {
    layout.writeText();
    SetColours(kLightGrey, kBlack);
  }
  const DialogButton buttons[] = {{layout.actionColumn, layout.actionLabel},
                                  {layout.cancelColumn, "[ Cancel ]"}};
  bool actionChosen = true;
  auto drawButtons = [&] {
    DrawButtonRow(layout.buttonRow, buttons, actionChosen ? 0 : 1);
    SetColours(kLightGrey, kBlack);
  };
  drawButtons();
  MouseShow();

  for (;;) {
    ModalInput input = PollInput();
    int key = input.key;
    int clicked = ClickedButton(input, layout.buttonRow, buttons);
    // Clicks are turned into Enter or Esc so that one pair of tests ends the dialog. The action
    // click must also set actionChosen, since Enter with Cancel highlighted returns false.
    if (clicked == 0) {
      actionChosen = true;
      key = 13;
    } else if (clicked == 1) {
      key = 27;
    }
    if (key == 27 || (key == 13 && !actionChosen)) return false;
    if (key == 13) return true;
    // Any extended key, not just the arrows, moves the highlight; no key at all is -1 and changes
    // nothing.
    if (key == 0) {
      actionChosen = !actionChosen;
      MouseHide();
      drawButtons();
      MouseShow();
    }
  }
}

void ProgressBox(std::string_view title, int height) {
  DialogBox(23, 9, 36, height, title, kLightGrey, kBlack);
  MouseHide();
  WriteAt(27, kBarRow, "0% " + std::string(kBarCells, '\xB0') + " 100%");
  MouseShow();
}

int ProgressCells(int64_t done, int64_t total) {
  if (total == 0) return 0;
  // 1 of 3 gives 6.67, so 7 cells. The clamp holds a done beyond total at 20 and a negative one at
  // 0.
  double cells = std::round(static_cast<double>(done) / static_cast<double>(total) * kBarCells);
  return static_cast<int>(std::clamp(cells, 0.0, static_cast<double>(kBarCells)));
}

void ShowProgress(int64_t done, int64_t total) {
  int cells = ProgressCells(done, total);
  if (cells == 0) return;
  MouseHide();
  SetColours(kLightGrey, kBlack);
  WriteAt(kBarColumn, kBarRow, std::string(cells, '\xDB'));
  MouseShow();
}

}  // namespace krilmain
