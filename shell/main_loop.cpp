#include "shell/main_loop.h"

#include <string_view>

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
#include "shell/options.h"
#include "shell/requests.h"
#include "shell/screen_saver.h"
#include "state/config.h"
#include "state/error.h"
#include "usermenu/user_menu.h"

std::string CommandLine;
int LinePos = 1;
int IdleSeconds = 0;

namespace {

int LastSecond = -1;
bool HiddenAtStart = false;
int RowsWhenHidden = 25;
std::string SavedLine;
int SavedLinePos = 1;
bool RestoreLine = false;
int LastMouseColumn = -1;
int LastMouseRow = -1;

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

void ResetIdle() {
  IdleSeconds = 0;
  LastSecond = pc::Now().second;
}

const LString<80>& CursorNameOf(int panel) {
  return panel == 0 ? Cfg.LeftCursorName : Cfg.RightCursorName;
}

// --- Command line editing -------------------------------------------------------------------

void InsertText(std::string_view text) {
  if (LinePos == 1 && !CommandLine.empty())
    CommandLine.insert(0, text);
  else if (LinePos > static_cast<int>(CommandLine.size()))
    CommandLine += text;
  else
    CommandLine.insert(LinePos - 1, text);
}

// Ctrl-Enter: the name under the cursor and a space, or for ".." the panel's directory
// without its backslash, into the command line.
void InsertCursorName() {
  const PanelEntry* entry = Cursor();
  if (entry == nullptr) return;
  if (!IsParentEntry(*entry)) {
    std::string_view name = EntryName(*entry);
    if (CommandLine.size() + 1 + name.size() >= 79) return;
    InsertText(std::string(name) + " ");
    LinePos += static_cast<int>(name.size()) + 1;
  } else {
    const std::string& dir = ActivePanelRef().path;
    if (dir.size() + CommandLine.size() >= 80) return;
    InsertText(std::string_view(dir).substr(0, dir.size() - 1));
    LinePos += static_cast<int>(dir.size()) - 1;
  }
  DrawCommandLine();
}

void SetLineAside() {
  SavedLine = CommandLine;
  SavedLinePos = LinePos;
  CommandLine.clear();
  RestoreLine = true;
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
    {2, 7, 0x3C},   {9, 14, 0x6F},  {16, 21, 0x3D}, {23, 28, 0x3E}, {30, 35, 0x3F}, {37, 41, 0x40},
    {43, 46, 0x41}, {48, 52, 0x42}, {54, 59, 0x2E}, {61, 65, 0x15}, {67, 72, 0x66}, {74, 79, 0x44},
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

void HandleKey(uint8_t key, uint8_t scan) {
  int length = static_cast<int>(CommandLine.size());
  switch (key) {
    case 0x08:
      if (LinePos > 1) {
        CommandLine.erase(LinePos - 2, 1);
        --LinePos;
        DrawCommandLine();
      }
      return;
    case 0x1B:
      ResetCommandLine();
      DrawCommandLine();
      return;
    case 0x09:
      if (PanelsShown()) {
        SwitchPanel();
        ResetIdle();
      }
      return;
    case 0x05:
      if (Cfg.HistoryCount > 0) {
        CommandLine = RecallOlder();
        LinePos = static_cast<int>(CommandLine.size()) + 1;
        DrawCommandLine();
      }
      return;
    case 0x18:
      if (Cfg.HistoryCount > 0) {
        CommandLine = RecallNewer();
        LinePos = static_cast<int>(CommandLine.size()) + 1;
        DrawCommandLine();
      }
      return;
    case 0x1C:
    case 0x12:
      if (PanelsShown()) {
        GoToRoot();
        ResetIdle();
      }
      return;
    case 0x0A:
      if (PanelsShown() && PanelHasEntries()) InsertCursorName();
      return;
    case 0x0F:
      TogglePanels();
      return;
    case 0x0D:
      Enter();
      return;
    case 0x00:
      DispatchExtended(scan);
      return;
    default:
      break;
  }
  // The keypad's grey keys work the panels; the same characters of the main block type.
  if (key == '*' && scan == 0x37) {
    if (PanelsShown()) InvertSelection();
    ResetIdle();
    return;
  }
  if (key == '+' && scan == 0x4E) {
    if (PanelsShown() && PanelHasEntries()) SelectByMask();
    ResetIdle();
    return;
  }
  if (key == '-' && scan == 0x4A) {
    if (PanelsShown() && PanelHasEntries()) DeselectByMask();
    ResetIdle();
    return;
  }
  if (key >= 0x20 && key <= 0xFE && length < static_cast<int>(kCommandLineMax)) {
    CommandLine.insert(CommandLine.begin() + (LinePos - 1), static_cast<char>(key));
    ++LinePos;
    DrawCommandLine();
  }
}

void EndOfTurn() {
  if (RestoreLine) {
    CommandLine = SavedLine;
    LinePos = SavedLinePos;
  }
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  GotoXY(LinePos + 1, ScreenRows);
  int second = pc::Now().second;
  if (second != LastSecond) {
    LastSecond = second;
    ++IdleSeconds;
  }
  if (IdleSeconds >= kScreenSaverIdleSeconds) {
    MouseHide();
    ScreenSaver();
    MouseShow();
    IdleSeconds = 0;
  }
}

}  // namespace

void ResetMainLoopState() {
  ResetCommandLine();
  IdleSeconds = 0;
  LastSecond = -1;
  HiddenAtStart = false;
  RowsWhenHidden = 25;
  SavedLine.clear();
  SavedLinePos = 1;
  RestoreLine = false;
  LastMouseColumn = LastMouseRow = -1;
}

void ResetCommandLine() {
  CommandLine.clear();
  LinePos = 1;
}

void NoteStartState() {
  HiddenAtStart = Cfg.PanelsHidden != 0;
  RowsWhenHidden = ScreenRows;
  ResetIdle();
}

void DrawCommandLine() {
  MouseHide();
  SetColours(kBlack, kLightGrey);
  GotoXY(1, ScreenRows);
  Write(">");
  Write(CommandLine);
  ClrEol();
  MouseShow();
  ResetIdle();
}

void DrawPanelScreen() {
  DrawFrame(0);
  DrawFrame(1);
  int active = ActivePanelIndex();
  for (int panel : {active, 1 - active}) {
    Cfg.ActivePanel = static_cast<uint8_t>(panel);
    PlaceCursor(CursorNameOf(panel).View());
    DrawCells();
  }
  Cfg.ActivePanel = static_cast<uint8_t>(active);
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
    PlaceCursor(CursorNameOf(ActivePanelIndex()).View());
    DrawCommandLine();
  }
}

void DispatchExtended(uint8_t scan) {
  bool shown = PanelsShown();
  bool entries = shown && PanelHasEntries();
  int length = static_cast<int>(CommandLine.size());
  switch (scan) {
    case 0x0F:
      if (shown) PeekUserScreen();
      break;
    case 0x53:
      if (length > 0 && LinePos <= length) {
        CommandLine.erase(LinePos - 1, 1);
        DrawCommandLine();
      }
      break;
    case 0x73:
      if (LinePos > 1) --LinePos;
      break;
    case 0x74:
      if (LinePos <= length) ++LinePos;
      break;
    case 0x77:
      LinePos = 1;
      break;
    case 0x75:
      LinePos = length + 1;
      break;
    case 0x52:
      if (shown) ToggleAndDown();
      break;
    case 0x50:
      if (shown) CursorDown();
      break;
    case 0x48:
      if (shown) CursorUp();
      break;
    case 0x4D:
      if (shown)
        CursorRight();
      else if (LinePos <= length)
        ++LinePos;
      break;
    case 0x4B:
      if (shown)
        CursorLeft();
      else if (LinePos > 1)
        --LinePos;
      break;
    case 0x47:
      if (shown)
        CursorHome();
      else
        LinePos = 1;
      break;
    case 0x4F:
      if (shown)
        CursorEnd();
      else
        LinePos = length + 1;
      break;
    case 0x3B:
      ViewDocumentation();
      break;
    case 0x54:
      ViewNews();
      break;
    case 0x3C:
      if (shown) UserMenuCommand();
      break;
    case 0x3D:
      if (entries && CursorOnFile()) ViewCursorFile();
      if (entries && CursorOnSubdirectory()) DirectoryView();
      break;
    case 0x3E:
      if (entries && CursorOnFile()) EditCursorFile();
      break;
    case 0x3F:
      if (entries && (AnyMarked() || CursorOnFile()))
        CopyFiles();
      else if (entries && CursorOnSubdirectory())
        CopyDirectory();
      break;
    case 0x58:
      if (entries) CopyWithLcopy();
      break;
    case 0x40:
      if (entries && AnyMarked())
        MoveFiles();
      else if (entries && CursorOnFile())
        RenameFile();
      else if (entries && CursorOnSubdirectory())
        MoveDirectory();
      break;
    case 0x41:
      if (shown) MakeDirectory();
      break;
    case 0x42:
      if (entries && (AnyMarked() || CursorOnFile()))
        DeleteFiles();
      else if (entries && CursorOnSubdirectory())
        DeleteDirectory();
      break;
    case 0x44:
      RunDirect("EXIT");
      break;
    case 0x68:
      if (shown) ChooseDrive(0);
      break;
    case 0x69:
      if (shown) ChooseDrive(1);
      break;
    case 0x6F:
      if (shown) ShowHistoryList();
      break;
    case 0x57:
      EditNewFile();
      break;
    case 0x5C:
      SaveCurrentSetup();
      break;
    case 0x15:
      MemoryReport();
      break;
    case 0x2E:
      if (shown) {
        CompareDirectories();
        WaitAltReleased(Clock::kStill);
        WaitMouseRelease();
      }
      break;
    case 0x6A:
      if (entries && CursorOnFile()) RunProgramOnCursor(Cfg.AltF3Program);
      break;
    case 0x6B:
      if (entries && CursorOnFile()) RunProgramOnCursor(Cfg.AltF4Program);
      break;
    case 0x56:
      if (entries && CursorOnFile()) RunProgramOnCursor(Cfg.ShiftF3Program);
      break;
    case 0x66:
      if (shown && CursorOnFile()) PrintFile();
      break;
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
      if (shown) SetSortMode(scan - 0x60);
      break;
    case 0x18:
      if (shown) OptionsDialog();
      break;
    case 0x70:
    case 0x5D:
      ToggleLines();
      break;
    case 0x76:
      if (shown && CursorOnSubdirectory()) {
        SetLineAside();
        Enter();
      }
      break;
    case 0x84:
      if (shown && PanelHasEntries() && IsParentEntry(ActivePanelRef().entries[0])) {
        PlaceCursor("..");
        SetLineAside();
        Enter();
      }
      break;
    default:
      break;
  }
  ResetIdle();
  if (PanelsShown()) DrawInfoLines();
}

void LoopTurn() {
  ErrorCode = 0;
  RestoreLine = false;
  ClearOverwriteAll();
  ModalInput input = PollInput();
  uint8_t key = 0xFF, scan = input.scan;
  if (input.HasKey()) {
    key = static_cast<uint8_t>(input.key);
    LastSecond = pc::Now().second;
  }
  if (MousePresent && PanelsShown() && HandleMouse(input)) return;
  if (key == 0xFF && PanelsShown() && (ShiftState() & kAltKey)) {
    // Alt pressed and released alone starts the quick search; Alt with a key is that key.
    while ((ShiftState() & kAltKey) && !KeyPressed()) {
    }
    if (!(ShiftState() & kAltKey) && !KeyPressed()) {
      QuickSearch();
      RememberCursorName();
    }
  } else if (key != 0xFF) {
    HandleKey(key, scan);
  }
  EndOfTurn();
}

void MainLoop() {
  for (;;) LoopTurn();
}
