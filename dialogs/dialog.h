// The pop-ups of the file manager: the framed box with its title and shadow, button rows,
// the two-button confirmation, and the progress box with its 20-cell bar. Positions are
// 1-based columns and rows of the top 25 rows, whatever the screen height.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace krilmain {

// The outer rectangle is columns x .. x + w - 1, rows y .. y + h - 1; the frame lies one
// row and two columns inside it, the shadow to the right and below. Leaves the colours set
// to (background, foreground). The usable inside is columns x + 3 .. x + w - 4 and rows
// y + 2 .. y + h - 3.
void DialogBox(int x, int y, int w, int h, std::string_view title, int background, int foreground);

// The text padded with spaces on both sides until it is at least `width` long (an odd
// remainder goes after it).
std::string CentreText(std::string_view text, int width);

// A bracketed label at its column on the button row: 11, 0 when highlighted, else 7, 0.
void DrawButton(int column, int row, std::string_view label, bool highlighted);
// True when the primary mouse button is down over the label (both ends included).
bool ButtonHit(int column, int row, std::string_view label, int mouseColumn, int mouseRow,
               int mouseButtons);
struct ModalInput;

// One button of a button row: its column and its bracketed label.
struct DialogButton {
  int column = 0;
  std::string_view label;
};
// Every button of a row, the one at `highlighted` (an index; -1 for none) highlighted.
void DrawButtonRow(int row, std::span<const DialogButton> buttons, int highlighted);
// The index of the button under this turn's left click; -1 for none.
int ClickedButton(const ModalInput& input, int row, std::span<const DialogButton> buttons);

// Busy wait until every mouse button is up (nothing without a mouse); with `clock` the
// clock keeps running meanwhile.
void WaitMouseRelease(bool clock = false);

// One line of text inside a dialog, written in the box colours.
struct DialogText {
  int column = 0;
  int row = 0;
  std::string text;
};

// Where the confirmation's box, texts and two buttons stand, and what they say.
struct ConfirmLayout {
  int x = 0, y = 0, w = 0, h = 0;
  std::string title;
  std::span<const DialogText> lines;
  // Called after the lines are written, for texts computed as the box opens (the count of
  // marked files); may be empty.
  std::function<void()> writeText;
  int buttonRow = 0;
  std::string actionLabel;  // "[ Copy ]"
  int actionColumn = 0;
  int cancelColumn = 0;  // of "[ Cancel ]"
};

// The modal two-button confirmation: true when the action button was chosen. The caller
// restores the screen and waits for the mouse buttons to be released.
bool ConfirmDialog(const ConfirmLayout& layout);

// The progress box at 23, 9, 36 wide, `height` high, colours 7, 0, with the bar "0% ",
// twenty empty cells (columns 30-49 of row 11) and " 100%".
void ProgressBox(std::string_view title, int height);
// Fills done / total x 20 cells of the bar (rounded, at most 20); cells are only added.
void ShowProgress(int64_t done, int64_t total);
int ProgressCells(int64_t done, int64_t total);

}  // namespace krilmain
