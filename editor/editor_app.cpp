/*
 * Runs the text editor as a full-screen program that takes over the user's screen and gives it
 * back at the end. Start copies the text memory and cursor position before Init, then adds the
 * clock, the hidden clipboard window and the first document. Menus and the status line only turn
 * keys and choices into commands, which HandleEvent carries out once the base class has had its
 * turn. EditorMain moves the saved screen out of the application, lets the application be
 * destroyed, and only then restores the old text.
 */
#include "editor/editor_app.h"

#include <cstring>

#include "editor/calculator.h"
#include "editor/calendar.h"
#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/file_dialog.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/status_line.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"
#include "platform/pc/session.h"

namespace kriledit {

namespace {

using fw::MenuItem;
using fw::StatusItem;
namespace kb = fw::kb;
namespace cm = fw::cm;

// Text memory takes two bytes per cell, so this covers 4000 cells, enough for 80 columns by 50
// rows.
constexpr size_t kSavedScreenBytes = 8000;
constexpr uint16_t kEditorFlags = 0x0004;  // prompt on replace; no ".BAK" files

uint8_t* TextVideo() {
  // Mode 7 is the monochrome adapter, whose text memory is at B000h.
  uint16_t segment =
      *pc::At(pc::kBdaVideoMode) == 7 ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
  return pc::At(segment, 0);
}

}  // namespace

// --- MenuBarClock ---------------------------------------------------------------------

MenuBarClock::MenuBarClock(const fw::Rect& bounds) : fw::View(bounds) {
  // Both edges move with the right side of the owner, so the clock keeps its width and its
  // distance from the corner. It takes no events; EditorApp::Idle drives it.
  growMode = fw::kGfGrowLoX | fw::kGfGrowHiX;
  eventMask = 0;
  Update();
}

fw::Palette MenuBarClock::GetPalette() const {
  static constexpr char kPalette[] = "\x02";
  return fw::Palette(kPalette, 1);
}

void MenuBarClock::Update() {
  pc::DateTime now = pc::Now();
  // Idle calls come far more often than once a second, so the view is redrawn only when the shown
  // time changes.
  if (now.hour == hour_ && now.minute == minute_ && now.second == second_) return;
  hour_ = static_cast<uint16_t>(now.hour);
  minute_ = static_cast<uint16_t>(now.minute);
  second_ = static_cast<uint16_t>(now.second);
  DrawView();
}

void MenuBarClock::Draw() {
  char text[16];
  // The remainders keep each part within two digits, so the text is 8 characters long and fits the
  // buffer.
  std::snprintf(text, sizeof text, "%2u:%02u:%02u", hour_ % 100u, minute_ % 100u, second_ % 100u);
  uint8_t attr = GetColor(1);
  WriteChar(0, 0, ' ', attr, size.x);
  WriteStr(0, 0, text, attr);
}

// --- EditorApp ------------------------------------------------------------------------

EditorApp::EditorApp() = default;

// This runs before the base class destroys the windows, so the shared settings do not keep a
// pointer to the clipboard window's editor once it is gone.
EditorApp::~EditorApp() {
  fw::Editors().clipboard = nullptr;
}

// The key name shown in an item and the key code that triggers it are separate fields, so a
// changed shortcut needs both. Several keys, such as F2, F3 and F7, are bound again in
// InitStatusLine and have to stay in step.
std::unique_ptr<fw::MenuBar> EditorApp::InitMenuBar(const fw::Rect& bounds) {
  std::vector<MenuItem> menus = {
      {"~F~ile",
       "",
       0,
       0,
       {{"~N~ew", "", 0, kCmNew, {}},
        {"~O~pen...", "F3", kb::kF3, kCmOpen, {}},
        {"~S~ave", "F2", kb::kF2, cm::kSave, {}},
        {"Save ~a~s", "Shift+F2", kb::kShiftF2, cm::kSaveAs, {}},
        {"~C~hange dir...", "", 0, kCmChangeDir, {}},
        fw::Separator(),
        {"Calculator", "Ctrl+F6", kb::kCtrlF6, kCmCalculator, {}},
        {"Calendar", "", 0, kCmCalendar, {}},
        fw::Separator(),
        {"E~x~it", "", kb::kEsc, cm::kQuit, {}}}},
      {"~E~dit",
       "",
       0,
       0,
       {{"~U~ndo", "", kb::kAltBack, cm::kUndo, {}},
        fw::Separator(),
        {"Cu~t~", "Shift+Del", kb::kShiftDel, cm::kCut, {}},
        {"~C~opy", "Ctrl+Ins", kb::kCtrlIns, cm::kCopy, {}},
        {"~P~aste", "Shift+Ins", kb::kShiftIns, cm::kPaste, {}},
        {"C~l~ear", "Ctrl+Del", kb::kCtrlDel, cm::kClear, {}},
        fw::Separator(),
        {"Show ~c~lipboard", "Alt-C", kb::kAltC, kCmShowClipboard, {}}}},
      {"~S~earch",
       "",
       0,
       0,
       {{"~F~ind...", "F7", kb::kF7, cm::kFind, {}},
        {"~S~earch again", "Shift+F7", kb::kShiftF7, cm::kSearchAgain, {}},
        {"~R~eplace...", "", 0, cm::kReplace, {}}}},
      {"~W~indows",
       "",
       0,
       0,
       {{"~T~ile", "", 0, cm::kTile, {}},
        {"C~a~scade", "", 0, cm::kCascade, {}},
        fw::Separator(),
        {"~S~ize/Move", "Ctrl+F5", kb::kCtrlF5, cm::kResize, {}},
        {"~Z~oom", "F5", kb::kF5, cm::kZoom, {}},
        {"~N~ext", "F6", kb::kF6, cm::kNext, {}},
        {"~P~revious", "Shift+F6", kb::kShiftF6, cm::kPrev, {}},
        {"~C~lose", "Alt+F3", kb::kAltF3, cm::kClose, {}}}},
      {"~H~elp", "", 0, 0, {{"~A~bout...", "F1", kb::kF1, kCmAbout, {}}}},
  };
  return std::make_unique<fw::MenuBar>(bounds, std::move(menus));
}

// Items with an empty text show nothing but still bind their key: F10, Alt+X and Alt+C.
std::unique_ptr<fw::StatusLine> EditorApp::InitStatusLine(const fw::Rect& bounds) {
  std::vector<StatusItem> items = {
      {"", kb::kF10, cm::kMenu},
      {"~F2~ Save", kb::kF2, cm::kSave},
      {"", kb::kAltX, cm::kQuit},
      {"~F3~ Open", kb::kF3, kCmOpen},
      {"~Alt+F3~ Close", kb::kAltF3, cm::kClose},
      {"~F7~ Find", kb::kF7, cm::kFind},
      {"~Shift+F7~ Search again", kb::kShiftF7, cm::kSearchAgain},
      {"~Alt+F5~ Screen", kb::kAltF5, kCmUserScreen},
      {"", kb::kAltC, kCmShowClipboard},
  };
  return std::make_unique<fw::StatusLine>(bounds, std::move(items));
}

// Returns null when the window is not valid, in which case the unique_ptr deletes it, so a caller
// has to test the result before using it. On success the desktop owns the window and the returned
// pointer is only borrowed. Hiding comes before Add so that an invisible window does not flash up.
fw::EditWindow* EditorApp::OpenEditorWindow(const std::string& fileName, bool visible) {
  fw::EditWindow* result = nullptr;
  fw::Guarded([&] {
    // The whole name: a cut one would name another file, and saving would create it.
    auto window = std::make_unique<fw::EditWindow>(desktop->Extent(), fileName, fw::kWnNoNumber);
    if (!visible) window->Hide();
    if (!window->Valid(cm::kValid)) return;
    result = desktop->Add(std::move(window));
  });
  return result;
}

void EditorApp::Idle() {
  if (clock) clock->Update();
  fw::Program::Idle();
}

// column and row are 1-based while the BIOS counts from 0 and takes the row first. With a null
// screen the text stays as it is and only the cursor is set.
void RestoreScreen(const uint8_t* screen, int column, int row) {
  if (screen) std::memcpy(TextVideo(), screen, kSavedScreenBytes);
  bios::SetCursorPos(row - 1, column - 1);
  bios::SetCursorShape(6, 7);
  pc::NotifyChanged();
}

// ReadKey takes the key that ends the viewing, so it does not reach the editor as input. The old
// text has overwritten every view, hence the full redraw.
void EditorApp::ShowUserScreen() {
  mouse::Hide();
  RestoreScreen(savedScreen_.get(), savedColumn_, savedRow_);
  bios::ReadKey();
  RedrawAll();
  mouse::Show();
}

// Ownership of the copy moves to the caller and savedScreen_ is left null, so ShowUserScreen would
// have no text to show afterwards. EditorMain therefore calls this after Run.
void EditorApp::TakeUserScreen(std::unique_ptr<uint8_t[]>& screen, int& column, int& row) {
  screen = std::move(savedScreen_);
  column = savedColumn_;
  row = savedRow_;
}

void EditorApp::HandleEvent(fw::Event& event) {
  fw::Program::HandleEvent(event);
  // A command the base class has already handled and cleared no longer counts as one and stops
  // here.
  if (event.what != fw::kEvCommand) return;
  switch (event.command) {
    case kCmNew:
      OpenEditorWindow("", true);
      break;
    case kCmOpen: {
      auto d =
          std::make_unique<fw::FileDialog>("*.*", "Open file", "~N~ame", fw::kFdOpenButton, 100);
      fw::FileDialog* shown = desktop->Add(std::move(d));
      int result = ExecView(shown);
      // The name is copied while the dialog still exists, because Remove takes it off the desktop.
      // This is why the dialog is run by hand here and not through ExecDialog as the others are.
      std::string name = shown->FileName();
      desktop->Remove(shown);
      if (result != cm::kCancel) OpenEditorWindow(name, true);
      break;
    }
    case kCmChangeDir:
      ExecDialog(std::make_unique<fw::ChDirDialog>(0, 0));
      break;
    case kCmShowClipboard:
      // The pointer is null if the window could not be opened at the start. It begins hidden, so
      // it is shown before it is selected.
      if (clipboardWindow) {
        clipboardWindow->Show();
        clipboardWindow->Select();
      }
      break;
    case kCmCalculator:
      OpenCalculator(desktop);
      break;
    case kCmCalendar:
      OpenCalendar(desktop);
      break;
    case kCmAbout: {
      auto d = std::make_unique<fw::Dialog>(fw::Rect(0, 0, 40, 11), "About");
      d->options |= fw::kOfCentered;
      d->Add(std::make_unique<fw::StaticText>(
          fw::Rect(3, 2, 37, 6), "\x03KRILEDIT\n\x03Text editor of KRIL\n\x03Version 4.01"));
      d->Add(std::make_unique<fw::Button>(fw::Rect(15, 7, 25, 9), "O~K~", cm::kOK, fw::kBfDefault));
      ExecDialog(std::move(d));
      break;
    }
    case kCmUserScreen:
      ShowUserScreen();
      break;
    default:
      // Unknown commands return without being cleared, so the event stays available to the caller.
      return;
  }
  event.Clear();
}

void EditorApp::Start(int argc, char** argv) {
  // Exactly one argument is taken as a file name; with none, or with more than one, an empty
  // document opens.
  openAtStart_ = argc == 2;
  fw::Editors().flags = kEditorFlags;
  // Out of memory for the copy only means the old screen cannot be shown again.
  savedScreen_.reset(new (std::nothrow) uint8_t[kSavedScreenBytes]);
  if (savedScreen_) std::memcpy(savedScreen_.get(), TextVideo(), kSavedScreenBytes);
  int row = 0, column = 0;
  bios::GetCursorPos(row, column);
  // Stored 1-based; RestoreScreen takes the 1 off again.
  savedColumn_ = column + 1;
  savedRow_ = row + 1;

  Init();
  // Eight columns, just enough for hh:mm:ss: on an 80-column screen they are 71 to 78, counted
  // from 0.
  clock = Add(std::make_unique<MenuBarClock>(fw::Rect(size.x - 9, 0, size.x - 1, 1)));
  fw::Editors().dialog = fw::StdEditorDialog;
  // The clipboard is an ordinary editor in a hidden window. It is set up before any document
  // opens, and its undo is switched off.
  clipboardWindow = OpenEditorWindow("", false);
  if (clipboardWindow) {
    fw::Editors().clipboard = clipboardWindow->editor;
    clipboardWindow->editor->canUndo = false;
  }
  if (openAtStart_) {
    OpenEditorWindow(argv[1], true);
    openAtStart_ = false;
  } else {
    OpenEditorWindow("", true);
  }
}

int EditorMain(int argc, char** argv) {
  if (!pc::BeginConsoleProgram()) return 1;
  // The history and the editor settings are shared, not part of EditorApp, so they are reset
  // before Start fills in its own values.
  fw::history::ClearAll();
  fw::Editors() = fw::EditorSettings();
  // Declared outside the block so that the saved screen outlives the application.
  std::unique_ptr<uint8_t[]> screen;
  int column = 1, row = 1;
  {
    EditorApp app;
    app.Start(argc, argv);
    app.Run();
    app.TakeUserScreen(screen, column, row);
  }
  // The framework's application goes first; the user's screen comes back after it.
  RestoreScreen(screen.get(), column, row);
  return 0;
}

}  // namespace kriledit
