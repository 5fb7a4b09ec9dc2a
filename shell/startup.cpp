#include "shell/startup.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogs/error_box.h"
#include "fileops/commands.h"
#include "panels/drive_chooser.h"
#include "panels/history.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "panels/selection.h"
#include "platform/dos/dos.h"
#include "shell/main_loop.h"
#include "shell/pass.h"
#include "shell/requests.h"
#include "shell/state_files.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

// Fixed storage for the program's life; nothing is allocated per command.
uint8_t WorkStorage[kWorkBufferSize];
uint8_t UserScreenStorage[kScreenBufferSize];
uint8_t ScratchScreenStorage[kScreenBufferSize];

void ResetProgramState() {
  Cfg = Config{};
  HomeDir.clear();
  SnowCheck = GreyPalette = TickMarks = false;
  WorkBuffer = WorkStorage;
  UserScreen = UserScreenStorage;
  ScratchScreen = ScratchScreenStorage;
  UserCursorColumn = UserCursorRow = 1;
  HistoryIndex = -1;
  ClearError();
  ResetPanels();
  PanelDriveChooser = ChooseDriveForScan;
  ResetMainLoopState();
}

// The display switch is compared as a whole: "cm" sets nothing.
void TakeDisplaySwitch(std::string_view value) {
  if (value == "C" || value == "c") SnowCheck = true;
  if (value == "M" || value == "m") GreyPalette = true;
  if (value == "H" || value == "h") TickMarks = true;
  if (value == "Z" || value == "z") SnowCheck = GreyPalette = true;
  SetConsoleSnowCheck(SnowCheck);
}

// The user's screen back after an error box shown over it.
void ErrorOverUserScreen() {
  ErrorBox();
  RestoreScreen(UserScreen);
}

// A saved directory as the panel shows it, or empty when it cannot be entered. A state
// file edited by hand may hold "c:\work\..\src\": the panel gets the directory's full
// upper-case path, so its title, its parent and every request name it plainly.
std::string EnterableDirectory(const std::string& saved) {
  if (saved.empty() || !ChangeDirTo(saved)) return {};
  std::string full;
  if (dos::FullPath(saved, full) != dos::kOk || full.size() < 3) return {};
  if (full.back() != '\\') full += '\\';
  return full;
}

// The launcher's start directory (`kril DIR`): a DOS path after the display switch, or in
// its place when there is none. A switch is never longer than one character, so the two
// cannot be confused.
bool IsStartDirectory(std::string_view argument) {
  return argument.size() >= 3 && argument[1] == ':' && argument[2] == '\\';
}

// The current directory of the current drive, the panels' home when a saved directory
// is gone: "C:\" at a root, "C:\WORK\" below it.
std::string FallbackDirectory() {
  std::string dir;
  dos::GetCurDir(0, dir);
  std::string path = std::string(1, char('A' + dos::CurrentDrive())) + ":\\" + dir;
  if (path.size() > 3) path += '\\';
  // A command may have removed the current directory itself (the panel's own): then the
  // nearest directory above it that can still be entered.
  while (path.size() > 3 && EnterableDirectory(path).empty()) path = ParentPath(path);
  return path;
}

}  // namespace

bool StartUp(int argc, char** argv) {
  UserCursorColumn = WhereX();
  UserCursorRow = WhereY();
  uint8_t start = 0, end = 0;
  GetCursorShape(start, end);
  if (start != kNormalCursorStart || end != kNormalCursorEnd)
    SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  SetColours(kBlack, kLightGrey);

  // Started by hand, or with an address that is not inside the PC memory: nothing is
  // saved, read or written, and the launcher stops.
  if (argc < 4 || !SetCommandBufferAddress(argv[1], argv[2])) {
    WriteLn("Wrong execute!!!");
    throw PassEnded{1};
  }

  SaveScreen(UserScreen);
  if (MouseReset()) {
    SetScreenMouseRange();
    MouseMoveTo(1, 1);
  }
  std::string_view displaySwitch = argc > 4 ? argv[4] : "";
  std::string_view startDir = argc > 5 ? argv[5] : "";
  if (IsStartDirectory(displaySwitch)) {
    startDir = displaySwitch;
    displaySwitch = "";
  }
  TakeDisplaySwitch(displaySwitch);
  HomeDir = argv[3];
  ResetCommandLine();
  ErrorCode = 0;

  bool firstPass = RequestText() == "///0";
  if (firstPass) {
    ReadConfigFile(Cfg);
    Cfg.MouseCol = 1;
    Cfg.MouseRow = 1;
    if (ErrorCode != 0) {
      ErrorOverUserScreen();
      CreateDefaultConfig();
      if (ErrorCode != 0) {
        ErrorOverUserScreen();
        return false;
      }
    }
  } else {
    ReadStateFile(Cfg);
    if (ErrorCode != 0) {
      ErrorOverUserScreen();
      return false;
    }
  }

  HistoryIndex = Cfg.HistoryCount - 1;
  InstallComparator(Cfg.SortMode);

  // The start directory is for the first pass of a run only; it opens the active panel
  // there without changing the saved setup.
  std::string opened = firstPass && IsStartDirectory(startDir)
                           ? EnterableDirectory(std::string(startDir))
                           : std::string();
  // A directory deeper than the record's 80 characters comes back whole from the marks
  // file's head, when that begins with what the record holds.
  std::string whole[2];
  if (!firstPass) ReadSelectionPaths(whole[0], whole[1]);
  std::string fallback = FallbackDirectory();
  for (int panel = 0; panel < 2; ++panel) {
    bool here = panel == Cfg.ActivePanel && !opened.empty();
    const LString<80>& saved = panel == 0 ? Cfg.LeftDir : Cfg.RightDir;
    std::string path = saved.Str();
    if (saved.Length() == 80 && whole[panel].size() > 80 && whole[panel].starts_with(path))
      path = whole[panel];
    std::string enterable = here ? opened : EnterableDirectory(path);
    Panels[panel].path = enterable.empty() ? fallback : enterable;
    ScanPanel(panel);
    SortPanel(panel);
    PlaceCursor(panel, here ? std::string_view() : RememberedName(panel).View());
  }

  if (firstPass)
    WriteSelectionFile();
  else
    ReadSelectionFile();
  if (ErrorCode != 0) ErrorOverUserScreen();

  if (!Cfg.PanelsHidden) {
    for (int panel = 0; panel < 2; ++panel) {
      DrawFrame(panel);
      DrawPanelCells(panel);
    }
  }
  DrawCommandLine();
  if (!Cfg.PanelsHidden) {
    DrawInfoLines();
    if (MousePresent) {
      MouseMoveTo(Cfg.MouseCol, Cfg.MouseRow);
      MouseShow();
    }
  }
  NoteStartState();
  return true;
}

int FileManagerMain(int argc, char** argv) {
  ResetProgramState();
  try {
    InitConsole();
    OpenPrinterChannel();
    EditorUpperCase = true;
    if (!StartUp(argc, argv)) LeavePass();
    MainLoop();
  } catch (const PassEnded& end) {
    return end.exitCode;
  }
  return 0;
}

}  // namespace krilmain
