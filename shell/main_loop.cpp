#include "shell/main_loop.h"

#include <span>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "dialogs/modal_input.h"
#include "fileops/commands.h"
#include "panels/drive_chooser.h"
#include "panels/history.h"
#include "panels/history_dialog.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "panels/panel_draw.h"
#include "panels/quick_search.h"
#include "panels/selection.h"
#include "platform/pc/clock.h"
#include "shell/command_line.h"
#include "shell/idle_counter.h"
#include "shell/options.h"
#include "shell/requests.h"
#include "shell/screen_saver.h"
#include "state/config.h"
#include "state/error.h"
#include "usermenu/user_menu.h"

namespace krilmain {

namespace {

constexpr uint8_t kNoKey = 0xFF;
bool HiddenAtStart = false;
int RowsWhenHidden = 25;
int LastMouseColumn = -1;
int LastMouseRow = -1;
constexpr uint64_t kDiskCheckMs = 1000;
uint64_t LastDiskCheck = 0;  // pc::Millis() of the last look at the panels' directories

bool PanelsShown() {
  return Cfg.PanelsHidden == 0;
}
bool PanelHasEntries() {
  return ActivePanelRef().count > 0;
}
const PanelEntry* Cursor() {
  return CursorEntry();
}
bool CursorOnFile() {
  return Cursor() != nullptr && !IsDirectory(*Cursor());
}
bool CursorOnSubdirectory() {
  return Cursor() != nullptr && IsDirectory(*Cursor()) && !IsParentEntry(*Cursor());
}
bool AnyMarked() {
  return SelectedCount(ActivePanelIndex()) > 0;
}

// --- Enter ----------------------------------------------------------------------------------

bool IsProgramName(std::string_view name) {
  for (std::string_view type : {".BAT", ".COM", ".EXE"})
    if (name.find(type) != std::string_view::npos) return true;
  return false;
}

void Enter() {
  if (CommandLine.empty() && PanelsShown() && PanelHasEntries() && IsDirectory(*Cursor())) {
    EnterDirectory();
    return;
  }
  if (!CommandLine.empty()) {
    ChangeDirTo(ActivePanelRef().path);
    RunCommandLine(CommandLine);
  }
  if (PanelsShown() && PanelHasEntries() && CursorOnFile()) {
    CommandLine = EntryName(*Cursor());
    LinePos = static_cast<int>(CommandLine.size()) + 1;
    if (IsProgramName(CommandLine)) RunCommandLine(CommandLine);
    RunAssociation(CommandLine);
    ResetCommandLine();
    DrawCommandLine();
  }
}

// --- Screens --------------------------------------------------------------------------------

// Shift-Tab: the user's screen while a Shift key is held; keys typed meanwhile are dropped.
void PeekUserScreen() {
  SaveScreen(ScratchScreen);
  RestoreScreen(UserScreen);
  while (ShiftState() & (kLeftShift | kRightShift)) PollInput(Clock::kStill);
  RestoreScreen(ScratchScreen);
}

void ShowHistoryList() {
  SaveScreen(ScratchScreen);
  bool chosen = ShowHistory();
  RestoreScreen(ScratchScreen);
  if (chosen && HistoryIndex >= 0 && HistoryIndex < Cfg.HistoryCount) {
    CommandLine = Cfg.History[HistoryIndex].Str();
    LinePos = static_cast<int>(CommandLine.size()) + 1;
    RunCommandLine(CommandLine);
  }
  WaitAltReleased(Clock::kStill);
}

void UserMenuCommand() {
  LoadUserMenu();
  if (ErrorCode != 0) {
    ShowErrorOverScreen();
    return;
  }
  UserMenuResult result = RunUserMenu();
  if (ErrorCode != 0) {
    ShowErrorOverScreen();
    return;
  }
  if (result == kMenuEdit) EditUserMenu();
  if (result == kMenuChosen) RunDirect(HomeDir + "TEMP.BAT");
}

// --- Mouse ----------------------------------------------------------------------------------

// Key bar columns of row H - 1 and the extended key each stands for.
struct KeyBarField {
  int first, last;
  uint8_t scan;
};
constexpr KeyBarField kKeyBarFields[] = {
    {2, 7, kScanF2},     {9, 14, kScanAltF8}, {16, 21, kScanF3},     {23, 28, kScanF4},
    {30, 35, kScanF5},   {37, 41, kScanF6},   {43, 46, kScanF7},     {48, 52, kScanF8},
    {54, 59, kScanAltC}, {61, 65, kScanAltY}, {67, 72, kScanCtrlF9}, {74, 79, kScanF10},
};

bool InNameCell(int column) {
  int inPanel = (column - 1) % 40 + 1;
  return inPanel != 1 && inPanel != 14 && inPanel != 27 && inPanel != 40;
}

// Moves the active panel's cursor to the named entry of its window.
void CursorToShownEntry(std::string_view name) {
  Panel& panel = ActivePanelRef();
  for (int cell = 0; cell < PanelPage && panel.top + cell < panel.count; ++cell) {
    if (EntryName(panel.entries[panel.top + cell]) == name) {
      panel.cursor = cell;
      return;
    }
  }
}

void SwitchPanel() {
  DrawCells();
  Cfg.ActivePanel ^= 1;
  DrawInfoLines();
}

void ClickOnEntry(int column, int row) {
  int panel = 0;
  std::string name;
  int under = column > 40 ? 1 : 0;
  if (!EntryAt(column, row, panel, name)) {
    if (under != ActivePanelIndex()) SwitchPanel();
  } else if (panel != ActivePanelIndex()) {
    DrawCells();
    Cfg.ActivePanel = static_cast<uint8_t>(panel);
    CursorToShownEntry(name);
  } else if (Cursor() != nullptr && EntryName(*Cursor()) == name) {
    Enter();
  } else {
    CursorToShownEntry(name);
  }
  DrawCells();
  DrawInfoLines();
  WaitMouseRelease();
  RememberCursorName();
}

void RightClickOnEntry(int panel, std::string_view name, int row) {
  Cfg.ActivePanel = static_cast<uint8_t>(panel);
  CursorToShownEntry(name);
  PanelEntry* entry = CursorEntry();
  if (entry != nullptr && !IsDirectory(*entry)) entry->selected = entry->selected ? 0 : 1;
  DrawCells();
  DrawInfoLines();
  // Held and moved to another row, the next turn flips the entry there: one per row.
  WaitWhile(
      [row] {
        int column = 0, nowRow = 0, buttons = 0;
        MouseState(column, nowRow, buttons);
        return buttons != 0 && nowRow == row;
      },
      Clock::kStill);
  RememberCursorName();
}

// True when a mouse action was complete; the turn then ends at once.
bool HandleMouse(const ModalInput& input) {
  int column = input.column, row = input.row, buttons = input.buttons;
  if (column != LastMouseColumn || row != LastMouseRow) {
    if (LastMouseColumn != -1) ResetIdle();
    LastMouseColumn = column;
    LastMouseRow = row;
  }
  Cfg.MouseCol = static_cast<uint16_t>(column);
  Cfg.MouseRow = static_cast<uint16_t>(row);
  bool left = buttons & kLeftButton;
  bool right = buttons & kRightButton;
  int under = column > 40 ? 1 : 0;
  int h = ScreenRows;

  if (left && row == 1) {
    ChooseDrive(under);
    DrawInfoLines();
    return true;
  }
  if (left && row == h - 3) {
    Cfg.ActivePanel = static_cast<uint8_t>(under);
    InvertSelection();
    WaitMouseRelease();
    return true;
  }
  if (left && row == h - 1) {
    for (const KeyBarField& field : kKeyBarFields) {
      if (column >= field.first && column <= field.last) {
        // One click is one key: the command does not repeat while the button is held.
        WaitMouseRelease();
        DispatchExtended(field.scan);
        break;
      }
    }
    return true;
  }
  if (left && row == h - 5) {
    if (column >= 6 && column <= 10) PanelPageUp(0);
    if (column >= 31 && column <= 35) PanelPageDown(0);
    if (column >= 46 && column <= 50) PanelPageUp(1);
    if (column >= 71 && column <= 75) PanelPageDown(1);
    WaitMouseRelease();
    RememberCursorName();
    return true;
  }
  int panel = 0;
  std::string name;
  if (right && EntryAt(column, row, panel, name)) {
    RightClickOnEntry(panel, name, row);
    return true;
  }
  if (left && row >= 2 && row <= h - 6 && InNameCell(column)) {
    ClickOnEntry(column, row);
    return true;
  }
  return false;
}

// --- Keyboard -------------------------------------------------------------------------------

// One row of a key table: the key, the condition under which it acts, and the action. A key
// may have several rows; the first whose condition holds acts, and a key whose conditions
// all fail does nothing, as the interpreter's table of built-ins names each command once.
struct KeyCommand {
  uint8_t key;  // the character, or the scan code of an extended key
  bool (*when)();
  void (*action)();
};

// Runs the key's first row whose condition holds; false when the table does not know the
// key at all.
bool RunKey(std::span<const KeyCommand> table, uint8_t key) {
  bool known = false;
  for (const KeyCommand& row : table) {
    if (row.key != key) continue;
    known = true;
    if (row.when()) {
      row.action();
      break;
    }
  }
  return known;
}

bool Always() {
  return true;
}
bool Entries() {
  return PanelsShown() && PanelHasEntries();
}
bool HasHistory() {
  return Cfg.HistoryCount > 0;
}
bool OnFile() {
  return Entries() && CursorOnFile();
}
bool OnSubdirectory() {
  return Entries() && CursorOnSubdirectory();
}
bool MarkedOrOnFile() {
  return Entries() && (AnyMarked() || CursorOnFile());
}
bool Marked() {
  return Entries() && AnyMarked();
}
bool ParentListed() {
  return PanelsShown() && PanelHasEntries() && IsParentEntry(ActivePanelRef().entries[0]);
}

// The control keys by their character.
constexpr KeyCommand kControlKeys[] = {
    {kKeyBackspace, Always, EraseBeforeLineCursor},
    {kKeyEsc, Always, ClearCommandLine},
    {kKeyTab, PanelsShown,
     [] {
       SwitchPanel();
       ResetIdle();
     }},
    {kKeyCtrlE, HasHistory, [] { ShowRecalled(RecallOlder()); }},
    {kKeyCtrlX, HasHistory, [] { ShowRecalled(RecallNewer()); }},
    {kKeyCtrlBackslash, PanelsShown,
     [] {
       GoToRoot();
       ResetIdle();
     }},
    {kKeyCtrlR, PanelsShown,
     [] {
       GoToRoot();
       ResetIdle();
     }},
    {kKeyCtrlEnter, Entries, InsertCursorName},
    {kKeyCtrlO, Always, TogglePanels},
    {kKeyEnter, Always, Enter},
};

// The keypad's grey keys work the panels. By scan code, each with its character. The same
// characters of the main block do too while the command line is empty and the panel has
// entries to work on (keyboards without a keypad); otherwise they type.
struct KeypadKey {
  char ch;
  KeyCommand command;
};
constexpr KeypadKey kKeypadKeys[] = {
    {'*', {kScanPadStar, PanelsShown, InvertSelection}},
    {'+', {kScanPadPlus, Entries, SelectByMask}},
    {'-', {kScanPadMinus, Entries, DeselectByMask}},
};

void HandleKey(uint8_t key, uint8_t scan) {
  if (key == 0) {
    DispatchExtended(scan);
    return;
  }
  if (RunKey(kControlKeys, key)) return;
  bool asGreyKey = CommandLine.empty() && Entries();
  for (const KeypadKey& pad : kKeypadKeys) {
    if (key != static_cast<uint8_t>(pad.ch) || (scan != pad.command.key && !asGreyKey)) continue;
    if (pad.command.when()) pad.command.action();
    ResetIdle();
    return;
  }
  TypeCharacter(key);
}

// While the panels are shown and idle, each panel whose directory changed on disk is read
// again; checked at most once a second (the idle call wakes once a second for the clock
// anyway), so an unchanged directory costs one look at its stamp.
void FollowTheDisk() {
  uint64_t now = pc::Millis();
  if (LastDiskCheck != 0 && now - LastDiskCheck < kDiskCheckMs) return;
  LastDiskCheck = now;
  FollowDisk(0);
  FollowDisk(1);
}

void EndOfTurn() {
  TakeBackLineAside();
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  GotoXY(LinePos + 1, ScreenRows);
  CountIdleSecond();
  if (IdleSeconds >= kScreenSaverIdleSeconds) {
    MouseHide();
    ScreenSaver();
    MouseShow();
    IdleSeconds = 0;
  }
}

}  // namespace

void ResetMainLoopState() {
  ResetCommandLineState();
  ResetIdleCounter();
  HiddenAtStart = false;
  RowsWhenHidden = 25;
  LastMouseColumn = LastMouseRow = -1;
  LastDiskCheck = 0;
}

void NoteStartState() {
  HiddenAtStart = Cfg.PanelsHidden != 0;
  RowsWhenHidden = ScreenRows;
  ResetIdle();
}

void DrawPanelScreen() {
  DrawFrame(0);
  DrawFrame(1);
  int active = ActivePanelIndex();
  for (int panel : {active, 1 - active}) {
    PlaceCursor(panel, RememberedName(panel).View());
    DrawPanelCells(panel);
  }
  DrawInfoLines();
}

void TogglePanels() {
  if (PanelsShown()) {
    MouseHide();
    SaveScreen(ScratchScreen);
    RestoreScreen(UserScreen);
    Cfg.PanelsHidden = 1;
    DrawCommandLine();
    RowsWhenHidden = ScreenRows;
    return;
  }
  if (HiddenAtStart) {
    HiddenAtStart = false;
    DrawPanelScreen();
  } else if (RowsWhenHidden == ScreenRows) {
    RestoreScreen(ScratchScreen);
  } else {
    DrawPanelScreen();
  }
  Cfg.PanelsHidden = 0;
  DrawCommandLine();
  RowsWhenHidden = ScreenRows;
  MouseShow();
}

void ToggleLines() {
  // With the panels off the mouse cursor is already hidden; hiding it again would leave
  // it hidden for good once the panels come back.
  bool shown = PanelsShown();
  if (shown) MouseHide();
  ToggleLineMode();
  RestoreScreen(UserScreen);
  if (shown) {
    DrawPanelScreen();
    DrawCommandLine();
    WaitAltReleased(Clock::kKeep);
    MouseShow();
  } else {
    PlaceCursor(RememberedName(ActivePanelIndex()).View());
    DrawCommandLine();
  }
}

namespace {

// The extended keys by their scan code (the key bar's clicks come here too).
constexpr KeyCommand kExtendedKeys[] = {
    {kScanShiftTab, PanelsShown, PeekUserScreen},
    {kScanDel, Always, EraseAtLineCursor},
    {kScanCtrlLeft, Always, LineCursorLeft},
    {kScanCtrlRight, Always, LineCursorRight},
    {kScanCtrlHome, Always, LineCursorHome},
    {kScanCtrlEnd, Always, LineCursorEnd},
    {kScanIns, PanelsShown, ToggleAndDown},
    {kScanDown, PanelsShown, CursorDown},
    {kScanUp, PanelsShown, CursorUp},
    // With the panels off the arrows, Home and End move the command line's cursor.
    {kScanRight, PanelsShown, CursorRight},
    {kScanRight, Always, LineCursorRight},
    {kScanLeft, PanelsShown, CursorLeft},
    {kScanLeft, Always, LineCursorLeft},
    {kScanHome, PanelsShown, CursorHome},
    {kScanHome, Always, LineCursorHome},
    {kScanEnd, PanelsShown, CursorEnd},
    {kScanEnd, Always, LineCursorEnd},
    {kScanF1, Always, ViewDocumentation},
    {kScanShiftF1, Always, ViewNews},
    {kScanF2, PanelsShown, UserMenuCommand},
    {kScanF3, OnFile, ViewCursorFile},
    {kScanF3, OnSubdirectory, DirectoryView},
    {kScanF4, OnFile, EditCursorFile},
    {kScanF5, MarkedOrOnFile, CopyFiles},
    {kScanF5, OnSubdirectory, CopyDirectory},
    {kScanShiftF5, Entries, CopyWithLcopy},
    {kScanF6, Marked, MoveFiles},
    {kScanF6, OnFile, RenameFile},
    {kScanF6, OnSubdirectory, MoveDirectory},
    {kScanF7, PanelsShown, MakeDirectory},
    {kScanF8, MarkedOrOnFile, DeleteFiles},
    {kScanF8, OnSubdirectory, DeleteDirectory},
    {kScanF10, Always, [] { RunDirect("EXIT"); }},
    {kScanAltF1, PanelsShown, [] { ChooseDrive(0); }},
    {kScanAltF2, PanelsShown, [] { ChooseDrive(1); }},
    {kScanAltF8, PanelsShown, ShowHistoryList},
    {kScanShiftF4, Always, EditNewFile},
    {kScanShiftF9, Always, SaveCurrentSetup},
    {kScanAltY, Always, MemoryReport},
    {kScanAltC, PanelsShown,
     [] {
       CompareDirectories();
       WaitAltReleased(Clock::kStill);
       WaitMouseRelease();
     }},
    {kScanAltF3, OnFile, [] { RunProgramOnCursor(Cfg.AltF3Program); }},
    {kScanAltF4, OnFile, [] { RunProgramOnCursor(Cfg.AltF4Program); }},
    {kScanShiftF3, OnFile, [] { RunProgramOnCursor(Cfg.ShiftF3Program); }},
    {kScanCtrlF9, OnFile, PrintFile},
    {kScanCtrlF3, PanelsShown, [] { SetSortMode(kSortByName); }},
    {kScanCtrlF4, PanelsShown, [] { SetSortMode(kSortByExtension); }},
    {kScanCtrlF5, PanelsShown, [] { SetSortMode(kSortByDate); }},
    {kScanCtrlF6, PanelsShown, [] { SetSortMode(kSortBySize); }},
    {kScanAltO, PanelsShown, OptionsDialog},
    {kScanAltF9, Always, ToggleLines},
    {kScanShiftF10, Always, ToggleLines},
    // Ctrl-PgDn and Ctrl-PgUp enter a directory as Enter does, the typed line kept aside.
    {kScanCtrlPgDn, OnSubdirectory,
     [] {
       SetLineAside();
       Enter();
     }},
    {kScanCtrlPgUp, ParentListed,
     [] {
       PlaceCursor("..");
       SetLineAside();
       Enter();
     }},
};

}  // namespace

void DispatchExtended(uint8_t scan) {
  RunKey(kExtendedKeys, scan);
  ResetIdle();
  if (PanelsShown()) DrawInfoLines();
}

void LoopTurn() {
  ErrorCode = 0;
  ForgetLineAside();
  ClearOverwriteAll();
  ModalInput input = PollInput();
  uint8_t key = kNoKey, scan = input.scan;
  if (input.HasKey()) {
    key = static_cast<uint8_t>(input.key);
    NoteKeyTime();
  }
  if (MousePresent && PanelsShown() && HandleMouse(input)) return;
  if (key == kNoKey && PanelsShown() && (ShiftState() & kAltKey)) {
    // Alt pressed and released alone starts the quick search; Alt with a key is that key.
    while ((ShiftState() & kAltKey) && !KeyPressed()) {
    }
    if (!(ShiftState() & kAltKey) && !KeyPressed()) {
      QuickSearch();
      RememberCursorName();
    }
  } else if (key != kNoKey) {
    HandleKey(key, scan);
    // Whatever the key did, the information lines show the panels as they are now.
    if (PanelsShown()) DrawInfoLines();
  } else if (PanelsShown()) {
    FollowTheDisk();
  }
  EndOfTurn();
}

void MainLoop() {
  for (;;) LoopTurn();
}

}  // namespace krilmain
