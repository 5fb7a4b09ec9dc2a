/*
 * Turns the file manager's actions into one command line in the launcher's buffer and then leaves
 * the pass. SetCommandBufferAddress has to succeed before a request is stored, since reads and
 * writes use the address it keeps. RunDirect stores a line as it is, RunWhole moves an overlong
 * one into a batch file, and RunCommandLine also records and echoes it. None of these three
 * returns to its caller.
 */
#include "shell/requests.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console/console.h"
#include "dialogs/error_box.h"
#include "panels/history.h"
#include "panels/panel.h"
#include "platform/pc/pc.h"
#include "shell/pass.h"
#include "state/error.h"
#include "usermenu/associations.h"
#include "usermenu/memory_report.h"
#include "usermenu/text_file.h"

namespace krilmain {

namespace {

uint32_t CommandBufferLinear = 0;

bool ParseWord(std::string_view text, uint32_t& value) {
  // Five digits are enough for 65535, and the bound on value turns away 65536 to 99999. A sign, a
  // blank or a trailing character fails as well.
  if (text.empty() || text.size() > 5) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= 0xFFFF;
}

std::string Viewer() {
  return HomeDir + "KRILVIEW.EXE";
}
std::string Editor() {
  return HomeDir + "KRILEDIT.EXE";
}

}  // namespace

bool SetCommandBufferAddress(std::string_view segment, std::string_view offset) {
  uint32_t seg = 0, off = 0;
  if (!ParseWord(segment, seg) || !ParseWord(offset, off)) return false;
  uint32_t linear = pc::Linear(static_cast<uint16_t>(seg), static_cast<uint16_t>(off));
  if (!pc::InMemory(linear, 256)) return false;
  // Assigned last, so a refused address leaves the earlier one in place.
  CommandBufferLinear = linear;
  return true;
}

std::string RequestText() {
  const uint8_t* buffer = pc::At(CommandBufferLinear);
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

void StoreRequest(std::string_view text) {
  uint8_t* buffer = pc::At(CommandBufferLinear);
  // The length has to fit the first byte: a 300-character line is cut to 255 and, with that byte,
  // fills exactly the 256 bytes checked above.
  size_t length = std::min(text.size(), kRequestMax);
  buffer[0] = static_cast<uint8_t>(length);
  std::memcpy(buffer + 1, text.data(), length);
}

void RunDirect(std::string_view request) {
  StoreRequest(request);
  LeavePass();
}

// A request for the viewer or the editor longer than the command buffer (a file deep in a
// tree) goes whole through TEMP.BAT instead of being cut into the name of another file.
[[noreturn]] static void RunWhole(std::string_view request) {
  if (request.size() > kRequestMax) {
    dos::Handle batch;
    bool written = false;
    if (CreateTempBatch(batch)) {
      // The flag turns true only when both the line and the close succeed; a failed line still
      // gives the handle back.
      if (WriteBatchLine(batch, request))
        written = CloseTempBatch(batch);
      else
        dos::Close(batch);
    }
    if (written) {
      StoreRequest(TempBatchName());
    } else {
      // Nothing to run: the pass ends on a command that does nothing, and the panels
      // come back.
      ShowErrorOverScreen();
      StoreRequest("REM");
    }
  } else {
    StoreRequest(request);
  }
  LeavePass();
}

void RunCommandLine(std::string_view line) {
  StoreRequest(line);
  AddToHistory(line);
  PutUserCursor();
  MouseHide();
  RestoreScreen(UserScreen);
  if (WhereX() != 1) WriteLn();
  Write(">");
  WriteLn(line);
  // Saved again with the echo on it, because LeavePass restores UserScreen. The cursor is noted
  // afterwards, so it stands below the echoed line.
  SaveScreen(UserScreen);
  MouseShow();
  UserCursorColumn = WhereX();
  UserCursorRow = WhereY();
  LeavePass();
}

std::string CursorFullName() {
  const PanelEntry* entry = CursorEntry();
  // Without an entry only the path results. The name is joined on directly, so the path has to end
  // in a backslash.
  if (entry == nullptr) return ActivePanelRef().path;
  return ActivePanelRef().path + std::string(EntryName(*entry));
}

void ViewDocumentation() {
  RunDirect(Viewer() + " " + HomeDir + "KRIL.DOC");
}
void ViewNews() {
  RunDirect(Viewer() + " " + HomeDir + "KRIL.NEW");
}
void ViewCursorFile() {
  RunWhole(Viewer() + " " + CursorFullName());
}
void EditCursorFile() {
  RunWhole(Editor() + " " + CursorFullName());
}
void EditNewFile() {
  RunDirect(Editor());
}

void RunProgramOnCursor(const LString<80>& program) {
  RunDirect(program.Str() + " " + CursorFullName());
}

void CopyWithLcopy() {
  const PanelEntry* entry = CursorEntry();
  std::string line = "LCOPY.EXE " + CursorFullName() + " " + InactivePanelRef().path;
  if (entry != nullptr && IsDirectory(*entry)) line += " /R";
  ChangeDirTo(ActivePanelRef().path);
  RunCommandLine(line);
}

void EditUserMenu() {
  std::string local = ActivePanelRef().path + "KRIL.MNU";
  RunDirect(Editor() + " " + (FileExists(local) ? local : HomeDir + "KRIL.MNU"));
}

bool RunAssociation(std::string_view name) {
  // The first dot counts: "A.B.C" looks up "B.C".
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string command = FindAssociation(name.substr(dot + 1));
  if (!command.empty()) command = ExpandMacros(command);
  // An empty command with ErrorCode 0 just means there is nothing to run, and no box appears.
  if (command.empty()) {
    if (ErrorCode != 0) ShowErrorOverScreen();
    return false;
  }
  WriteAssociationBatch(command);
  if (ErrorCode != 0) {
    ShowErrorOverScreen();
    return false;
  }
  // RunDirect does not return, so a caller only ever sees false.
  RunDirect(HomeDir + "TEMP.BAT");
}

void MemoryReport() {
  WriteMemoryReportBatch();
  if (ErrorCode != 0) {
    ShowErrorOverScreen();
    return;
  }
  RunDirect(TempBatchName());
}

}  // namespace krilmain
