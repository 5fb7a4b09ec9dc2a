#include "fileops/rename.h"

#include <cctype>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "dialogs/modal_input.h"
#include "fileops/command_helpers.h"
#include "fileops/engines/copy_engine.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

// Clears read-only, hidden and system before a rename. Through a link this would change
// the file it points to, so a link is renamed as it is.
int ResetAttributes(const std::string& path) {
  if (IsLink(path)) return dos::kOk;
  return dos::SetAttr(path, dos::kArchive);
}

bool AllowedNameChar(unsigned char c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x29) || c == 0x2D || c == 0x2E ||
         (c >= 0x30 && c <= 0x39) || (c >= 0x40 && c <= 0x5A) || (c >= 0x5E && c <= 0x60) ||
         c == 0x7B || c == 0x7D || c == 0x7E;
}

}  // namespace

std::string CleanNewName(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  std::string name(text.substr(first, last - first + 1));
  for (unsigned char c : name)
    if (!AllowedNameChar(c)) return {};
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

void RenameFile() {
  Panel& panel = ActivePanelRef();
  const int index = ActivePanelIndex();
  PanelEntry* cursor = CursorEntry();
  if (!cursor) return;
  const std::string oldName(EntryName(*cursor));
  MouseHide();
  SaveScreen(ScratchScreen);
  DialogBox(25, 10, 32, 6, "Rename", kLightGrey, kBlack);
  WriteAt(29, 12, "Rename \"" + oldName + "\" to");
  MouseShow();

  std::string newName = oldName;
  bool replace = false;
  for (;;) {
    MouseHide();
    SetColours(kLightCyan, kBlack);
    std::string field = newName;
    field.resize(12, ' ');
    WriteAt(29, 13, field);
    GotoXY(29, 13);
    MouseShow();
    EditLine(newName, 12);
    newName = CleanNewName(newName);
    if (newName.empty() || newName == oldName) break;
    // DOS cuts each part to 8.3, so "OLD.TXTOLD" names OLD.TXT itself: nothing to rename,
    // and nothing to offer to overwrite.
    std::string full;
    if (dos::FullPath(panel.path + newName, full) == dos::kOk && full == panel.path + oldName) {
      newName = oldName;
      break;
    }
    if (!FileExists(panel.path + newName)) break;
    if (UpperCase(newName) == oldName) continue;
    MouseHide();
    SetColours(kLightGrey, kBlack);
    WriteAt(29, 13, "Overwrite ? (Y/N)");
    MouseShow();
    bool again = false;
    for (;;) {
      ModalInput input = PollInput(Clock::kStill);
      if (!input.HasKey() || input.Extended()) continue;
      int key = std::toupper(input.key);
      if (key == 27 || key == 'N') {
        MouseHide();
        WriteAt(29, 13, std::string(17, ' '));
        MouseShow();
        again = true;
        break;
      }
      if (key == 13 || key == 'Y') break;
    }
    if (again) continue;
    replace = true;
    break;
  }

  RestoreScreen(ScratchScreen);
  const std::string from = panel.path + oldName, to = panel.path + newName;
  if (!replace) {
    if (newName.empty() || FileExists(to)) return;
    ResetAttributes(from);
    if (dos::Rename(from, to) != dos::kOk) {
      SaveScreen(ScratchScreen);
      SetError(RenameError, from);
      ErrorBox();
      RestoreScreen(ScratchScreen);
      return;
    }
  } else {
    // One atomic rename replaces the other file: when it fails, both files stay where
    // they were. Two names of one file (a hard link) must not pass as a replacement.
    if (SameFile(from, to) || dos::ReplaceFile(from, to) != dos::kOk) {
      SaveScreen(ScratchScreen);
      SetError(RenameError, from);
      ErrorBox();
      RestoreScreen(ScratchScreen);
      return;
    }
    int j = FindEntry(newName);
    if (j < panel.count && EntryName(panel.entries[j]) == UpperCase(newName)) {
      panel.entries.erase(panel.entries.begin() + j);
      panel.count -= 1;
    }
  }

  int k = FindEntry(oldName);
  if (k < panel.count) SetEntryName(panel.entries[k], newName);
  SortPanel();
  PlaceCursor(newName);
  RememberedName(index).Set(newName);
  DrawCells();
  MirrorIfSamePath();
  DrawInfoLines();
}

}  // namespace krilmain
