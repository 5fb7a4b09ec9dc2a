/*
 * Runs the options dialog and the save prompt as modal loops over a saved copy of the screen.
 * OptionsDialog fills one Options record from the configuration file and the running Cfg, then
 * hands it to the groups for sort order, switches and text fields. Each group polls its own input
 * and returns a GroupResults code, from which the outer loop changes group, cancels or accepts.
 * Edits stay in the record until Accept writes the file and updates Cfg. ScratchScreen holds the
 * covered screen, so each way out has to restore it.
 */
#include "shell/options.h"

#include <string>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "dialogs/modal_input.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "shell/state_files.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

constexpr int kTextColumn = 11;
constexpr int kFieldColumn = 25, kFieldRow = 12, kFieldCells = 43, kFieldCount = 5;
constexpr int kRadioColumn = 15, kRadioRow = 6;
constexpr int kHiddenColumn = 34, kLeftHandColumn = 53, kBoxRow = 6;
constexpr int kButtonRow = 19, kOkColumn = 31, kCancelColumn = 46;
constexpr uint8_t kMarkAttr = 0x30;

// Zero and above end a group, while -1 keeps it running. FieldGroup returns EditFieldIn's exit
// codes directly as these results, so the two sets of numbers have to agree.
enum GroupResults : int { kAccept = 0, kCancel = 1, kNextGroup = 2, kPreviousGroup = 3 };

// The width counts both corners: " Sort by " has 9 characters, so width 19 gets 8 dashes. Text
// longer than width - 2 would make the unsigned count wrap to a huge number.
std::string Line(char left, std::string_view text, int width, char right) {
  std::string line(1, left);
  line += text;
  line.append(width - 2 - text.size(), '\xC4');
  line += right;
  return line;
}

// Drawn from column 11 and row 5 on, so these strings fix the mark and click positions: "( )"
// lands on columns 14 to 16, hence kRadioColumn 15. Moving a bracket means changing those
// constants and MouseShortcut's ranges.
const std::string kBoxTexts[] = {
    Line('\xDA', " Sort by ", 19, '\xBF') + " " + Line('\xDA', " Other ", 40, '\xBF'),
    "\xB3  ( ) name       \xB3 \xB3 [ ] Hidden files   [ ] Lft-Hnd Mouse \xB3",
    "\xB3  ( ) extension  \xB3 \xB3                                      \xB3",
    "\xB3  ( ) date&time  \xB3 \xB3                                      \xB3",
    "\xB3  ( ) size       \xB3 \xB3                                      \xB3",
    Line('\xC0', "", 19, '\xD9') + " " + Line('\xC0', "", 40, '\xD9'),
    Line('\xDA', " External programs & Startup directories ", 60, '\xBF'),
};
const char* const kFieldLabels[kFieldCount] = {
    "\xB3  Alt-F3   :", "\xB3  Alt-F4   :", "\xB3  Shift-F3 :", "\xB3  Left dir :",
    "\xB3  Rght dir :"};

// The dialog's working state: the record read from KRIL.CFG and what the user changed.
struct Options {
  // Kept whole, so that settings Accept does not touch go back into the file as they were read.
  Config file;
  int sortChoice = 0;
  bool hidden = false;
  bool leftHand = false;
  std::string fields[kFieldCount];
};

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

void Mark(int column, int row, char ch) {
  // The attribute is the high byte and the character the low one: 'X' gives 0x3058. The cast to
  // uint8_t keeps a character above 0x7F from sign-extending over the attribute.
  WriteCell(column, row, static_cast<uint16_t>(kMarkAttr << 8 | static_cast<uint8_t>(ch)));
}

void DrawMarks(const Options& o) {
  MouseHide();
  for (int choice = 0; choice < 4; ++choice)
    Mark(kRadioColumn, kRadioRow + choice, choice == o.sortChoice ? '\x07' : ' ');
  Mark(kHiddenColumn, kBoxRow, o.hidden ? 'X' : ' ');
  Mark(kLeftHandColumn, kBoxRow, o.leftHand ? 'X' : ' ');
  MouseShow();
}

// A field's text within its 43 cells: a longer program text is cut at the field's edge.
void DrawField(const Options& o, int field, bool current) {
  if (current)
    SetColours(kBlack, kLightCyan);
  else
    SetColours(kCyan, kBlack);
  std::string shown = o.fields[field].substr(0, kFieldCells);
  shown.append(kFieldCells - shown.size(), ' ');
  WriteAt(kFieldColumn, kFieldRow + field, shown);
}

void DrawDialog(const Options& o) {
  DialogBox(6, 3, 70, 19, "Options", kLightCyan, kBlack);
  MouseHide();
  for (int k = 0; k < 7; ++k) WriteAt(kTextColumn, 5 + k, kBoxTexts[k]);
  for (int k = 0; k < kFieldCount; ++k) {
    WriteAt(kTextColumn, kFieldRow + k, kFieldLabels[k]);
    WriteAt(70, kFieldRow + k, "\xB3");
  }
  WriteAt(kTextColumn, 17, Line('\xC0', "", 60, '\xD9'));
  SetColours(kLightCyan, kYellow);
  WriteAt(kOkColumn, kButtonRow, "[ Ok ]");
  SetColours(kLightCyan, kBlack);
  WriteAt(kCancelColumn, kButtonRow, "[ Cancel ]");
  for (int k = 0; k < kFieldCount; ++k) DrawField(o, k, false);
  MouseShow();
  DrawMarks(o);
}

// A key of the groups that end on Enter, Esc, Tab and Shift-Tab: -1 while none of those.
int EndingKey(int key, int scan) {
  if (key == 13) return kAccept;
  if (key == 27) return kCancel;
  if (key == 9) return kNextGroup;
  if (key == 0 && scan == kScanShiftTab) return kPreviousGroup;
  return -1;
}

// The mouse shortcuts of groups 1 and 2: the buttons, and a click on a choice that
// accepts the whole dialog at once.
int MouseShortcut(Options& o, const ModalInput& input) {
  if (!MousePresent) return -1;
  int column = input.column, row = input.row;
  // The screen saver compares the pointer with this stored position to detect movement.
  Cfg.MouseCol = static_cast<uint16_t>(column);
  Cfg.MouseRow = static_cast<uint16_t>(row);
  if (!input.LeftDown()) return -1;
  if (row == kButtonRow && column >= kOkColumn && column <= kOkColumn + 5) return kAccept;
  if (row == kButtonRow && column >= kCancelColumn && column <= kCancelColumn + 9) return kCancel;
  if (column >= 14 && column <= 16 && row >= kRadioRow && row <= kRadioRow + 3) {
    // A click on row 8 gives 8 - 6 = 2, the date&time line.
    o.sortChoice = row - kRadioRow;
    DrawMarks(o);
    return kAccept;
  }
  if (row == kBoxRow && column >= 33 && column <= 35) {
    o.hidden = !o.hidden;
    DrawMarks(o);
    return kAccept;
  }
  if (row == kBoxRow && column >= 52 && column <= 54) {
    o.leftHand = !o.leftHand;
    DrawMarks(o);
    return kAccept;
  }
  return -1;
}

// The cursor starts on the first line, not on the current choice, and moving it changes nothing
// until Space copies the row into sortChoice.
int SortGroup(Options& o) {
  int row = 0;
  int result = -1;
  while (result < 0) {
    SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
    GotoXY(kRadioColumn, kRadioRow + row);
    ModalInput input = PollInput();
    int key = input.key, scan = input.scan;
    result = MouseShortcut(o, input);
    if (result >= 0) break;
    result = EndingKey(key, scan);
    if (key == 0 && scan == kScanUp && row > 0) --row;
    if (key == 0 && scan == kScanDown && row < 3) ++row;
    if (key == ' ') {
      o.sortChoice = row;
      DrawMarks(o);
    }
  }
  // Waits for the button to come up, so that one press is not taken as a second click by whatever
  // polls next.
  WaitMouseRelease();
  return result;
}

int SwitchGroup(Options& o) {
  bool onHidden = true;
  int result = -1;
  while (result < 0) {
    SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
    GotoXY(onHidden ? kHiddenColumn : kLeftHandColumn, kBoxRow);
    ModalInput input = PollInput();
    int key = input.key, scan = input.scan;
    result = MouseShortcut(o, input);
    if (result >= 0) break;
    result = EndingKey(key, scan);
    if (key == 0 && scan == kScanLeft) onHidden = true;
    if (key == 0 && scan == kScanRight) onHidden = false;
    if (key == ' ') {
      (onHidden ? o.hidden : o.leftHand) ^= true;
      DrawMarks(o);
    }
  }
  WaitMouseRelease();
  return result;
}

int FieldGroup(Options& o) {
  int field = 0;
  for (;;) {
    MouseHide();
    for (int k = 0; k < kFieldCount; ++k) DrawField(o, k, false);
    DrawField(o, field, true);
    GotoXY(kFieldColumn, kFieldRow + field);
    MouseShow();
    int exit = EditFieldIn(o.fields[field], kFieldCells, kFieldCells);
    // The two directory fields get their closing backslash whatever key ended the edit: "C:\WORK"
    // becomes "C:\WORK\", and an empty field becomes "\".
    if (field >= 3 && (o.fields[field].empty() || o.fields[field].back() != '\\'))
      o.fields[field] += '\\';
    if (exit == kFieldUp) {
      if (field > 0) --field;
    } else if (exit == kFieldDown) {
      if (field < kFieldCount - 1) ++field;
    } else {
      return exit;
    }
  }
}

// Updates the file first, then the running Cfg, then the panels. A failed write is shown but does
// not stop the rest, so the new settings still hold for this run. The start directories go only
// into the file.
void Accept(Options& o) {
  Config& f = o.file;
  f.AltF3Program.Set(o.fields[0]);
  f.AltF4Program.Set(o.fields[1]);
  f.ShiftF3Program.Set(o.fields[2]);
  f.LeftHanded = o.leftHand;
  f.LeftDir.Set(o.fields[3]);
  f.RightDir.Set(o.fields[4]);
  // Measured against the running program: its panels are what must be listed again.
  bool hiddenChanged = (Cfg.ShowHidden != 0) != o.hidden;
  // The comparison above has to come before Cfg.ShowHidden is overwritten further down, or it
  // would never see a change.
  f.ShowHidden = o.hidden;
  f.SortMode = static_cast<uint8_t>(o.sortChoice);
  f.LeftCursorName.Set("..");
  f.RightCursorName.Set("..");
  WriteConfigFile(f, false);
  if (ErrorCode != 0) ErrorBox();

  Cfg.AltF3Program = f.AltF3Program;
  Cfg.ShiftF3Program = f.ShiftF3Program;
  Cfg.AltF4Program = f.AltF4Program;
  Cfg.LeftHanded = f.LeftHanded;
  Cfg.ShowHidden = f.ShowHidden;
  MouseHide();
  // The dialog is taken off before a panel is redrawn; restoring afterwards would put the old
  // listing back.
  RestoreScreen(ScratchScreen);
  MouseShow();

  if (!hiddenChanged) {
    SetSortMode(o.sortChoice);
    return;
  }
  int first = ActivePanelIndex();
  // The active panel comes first: index 1 gives the order 1, 0. The cursor goes to ".." because
  // its old entry may no longer be listed.
  for (int panel : {first, first ^ 1}) {
    ScanPanel(panel);
    SetSortMode(o.sortChoice);
    PlaceCursor(panel, "..");
    DrawPanelCells(panel);
  }
  DrawInfoLines();
}

}  // namespace

void OptionsDialog() {
  MouseHide();
  SaveScreen(ScratchScreen);
  Options o;
  // An unreadable KRIL.CFG is not reported here: the dialog starts from the running setup.
  o.file = Cfg;
  ReadConfigFile(o.file);
  ClearError();
  // The sort order comes from the running program, not from the file, unlike the values below. A
  // mode beyond kSortBySize has no line here and shows as extension.
  o.sortChoice = Cfg.SortMode <= kSortBySize ? int(Cfg.SortMode) : int(kSortByExtension);
  o.hidden = o.file.ShowHidden != 0;
  o.leftHand = o.file.LeftHanded != 0;
  o.fields[0] = o.file.AltF3Program.Str();
  o.fields[1] = o.file.AltF4Program.Str();
  o.fields[2] = o.file.ShiftF3Program.Str();
  o.fields[3] = o.file.LeftDir.Str();
  o.fields[4] = o.file.RightDir.Str();
  DrawDialog(o);
  MouseShow();

  int group = 1;
  int result = -1;
  // A turn looks at the fresh key and at the last group's result together. On the first turn
  // result is -1, so without an ending key group 1 is entered.
  for (;;) {
    ModalInput input = PollInput(Clock::kStill);
    int key = input.key, scan = input.scan;
    if (key == 13 || result == kAccept) {
      Accept(o);
      return;
    }
    if (key == 27 || result == kCancel) {
      MouseHide();
      RestoreScreen(ScratchScreen);
      MouseShow();
      return;
    }
    // Wraps round: 1 gives 2, 2 gives 3, and 3 % 3 + 1 gives 1.
    if (key == 9 || result == kNextGroup) group = group % 3 + 1;
    if ((key == 0 && scan == kScanShiftTab) || result == kPreviousGroup)
      group = group == 1 ? 3 : group - 1;
    if (group == 1) result = SortGroup(o);
    if (group == 2) result = SwitchGroup(o);
    if (group == 3) result = FieldGroup(o);
  }
}

bool SetupPrompt() {
  DialogBox(26, 9, 30, 6, "Setup", kLightGrey, kBlack);
  MouseHide();
  GotoXY(31, 11);
  Write("Save current setup?");
  const DialogButton buttons[] = {{30, "[  Save  ]"}, {42, "[ Cancel ]"}};
  bool save = true;
  auto drawButtons = [&] {
    MouseHide();
    DrawButtonRow(12, buttons, save ? 0 : 1);
    MouseShow();
  };
  drawButtons();
  bool answer = false;
  for (;;) {
    ModalInput input = PollInput();
    int key = input.key;
    int clicked = ClickedButton(input, 12, buttons);
    if (clicked == 0) {
      save = true;
      // A click is turned into the matching key, so the tests below serve both mouse and keyboard.
      key = 13;
    } else if (clicked == 1) {
      key = 27;
    }
    if (key == 27 || (key == 13 && !save)) break;
    if (key == 13) {
      answer = true;
      break;
    }
    if (key == 0) {
      save = !save;
      drawButtons();
    }
  }
  WaitMouseRelease(true);
  return answer;
}

void SaveCurrentSetup() {
  HideCursor();
  MouseHide();
  SaveScreen(ScratchScreen);
  MouseShow();
  if (SetupPrompt()) {
    WriteConfigFile(Cfg, true);
    // The error box appears while the screen copy is still held, so the restore below clears it
    // away together with the prompt.
    if (ErrorCode != 0) ErrorBox();
  }
  MouseHide();
  RestoreScreen(ScratchScreen);
  MouseShow();
}

}  // namespace krilmain
