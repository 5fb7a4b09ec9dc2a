#include "fileops/tree_commands.h"

#include <string>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "dialogs/modal_input.h"
#include "fileops/command_helpers.h"
#include "fileops/engines/tree_engine.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

std::string CursorName() {
  PanelEntry* entry = CursorEntry();
  return entry ? std::string(EntryName(*entry)) : std::string();
}

bool Confirm(int x, int w, std::string_view title, const DialogText* lines, size_t lineCount,
             int buttonRow, std::string_view action, int actionColumn, int cancelColumn) {
  ConfirmLayout layout;
  layout.x = x, layout.y = 9, layout.w = w, layout.h = buttonRow == 13 ? 7 : 6;
  layout.title = std::string(title);
  layout.lines = std::span<const DialogText>(lines, lineCount);
  layout.buttonRow = buttonRow;
  layout.actionLabel = std::string(action);
  layout.actionColumn = actionColumn;
  layout.cancelColumn = cancelColumn;
  return ConfirmDialog(layout);
}

void ShowErrorNow(int16_t code, const std::string& name) {
  MouseHide();
  SaveScreen(ScratchScreen);
  SetError(code, name);
  ErrorBox();
  RestoreScreen(ScratchScreen);
  MouseShow();
}

// Steps shared by the tree copy and the tree move up to the progress box. False when the
// command ends here: the target exists, the user cancelled, or the target lies inside
// the tree itself.
bool PrepareTreeCopy(bool move, const std::string& name, const std::string& from,
                     const std::string& to, TreeCounts& counts) {
  const Panel& other = InactivePanelRef();
  CountTree(from, counts);
  dos::SearchRec rec;
  bool taken = dos::FindFirst(to, 0x37, rec) == dos::kOk;
  dos::FindClose(rec);
  if (taken) return false;
  // Copying a tree into itself would never end and a move would erase what it copied:
  // refused before anything is written.
  if (InsideTree(other.path, from)) {
    ShowErrorNow(MakeDirError, to);
    return false;
  }
  HideCursor();
  SaveScreen(ScratchScreen);
  const DialogText lines[] = {
      {8, 11, std::string(move ? "Move directory " : "Copy directory ") + name + " to"},
      {8, 12, other.path}};
  bool confirmed =
      Confirm(4, 74, move ? "Move" : "Copy", lines, 2, 13, move ? "[ Move ]" : "[ Copy ]", 30, 44);
  WaitMouseRelease();
  RestoreScreen(ScratchScreen);
  if (!confirmed) return false;
  ProgressBox(move ? "Moveing..." : "Copying...", 5);
  return true;
}

}  // namespace

void DirectoryView() {
  if (MousePresent) {
    MouseHide();
    WaitMouseRelease();
  }
  TreeCounts counts;
  HideCursor();
  SaveScreen(ScratchScreen);
  DialogBox(25, 8, 30, 10, "Directory View", kLightGrey, kBlack);
  WriteAt(35, 12, "Counting...");
  CountTree(ActivePanelRef().path + CursorName(), counts);
  WriteAt(29, 11, "Subdirs  :  " + SizeText(static_cast<int64_t>(counts.dirs), 11));
  WriteAt(29, 12, "Files    :  " + SizeText(static_cast<int64_t>(counts.files), 11));
  std::string size = SizeText(counts.bytes, 11);
  if (!size.empty() && size.back() == 'K') size.erase(0, 1);
  WriteAt(29, 13, "Size     :  " + size);
  SetColours(kLightCyan, kBlack);
  WriteAt(37, 15, "[ Ok ]");
  SetColours(kLightGrey, kBlack);
  if (MousePresent) MouseShow();
  for (;;) {
    ModalInput input = PollInput();
    if (input.LeftDown() || input.key == 13 || input.key == 27) break;
  }
  WaitMouseRelease();
  RestoreScreen(ScratchScreen);
}

void CopyDirectory() {
  Panel& active = ActivePanelRef();
  Panel& other = InactivePanelRef();
  const std::string name = CursorName();
  const std::string from = active.path + name, to = other.path + name;
  TreeCounts counts;
  if (!PrepareTreeCopy(false, name, from, to, counts)) return;

  OpProgress progress{counts.bytes, 0, ShowStep};
  if (dos::MkDir(to) != dos::kOk)
    SetError(MakeDirError, to);
  else
    TakeResult(CopyTree(from, to, progress));

  RestoreScreen(ScratchScreen);
  DrawCells();
  RereadOtherPanel();
  if (SamePanelDrives()) active.freeBytes = other.freeBytes;
  DrawInfoLines();
  ShowPendingError();
}

void MoveDirectory() {
  Panel& active = ActivePanelRef();
  Panel& other = InactivePanelRef();
  const std::string name = CursorName();
  const std::string from = active.path + name, to = other.path + name;
  TreeCounts counts;
  if (!PrepareTreeCopy(true, name, from, to, counts)) return;

  OpProgress progress{counts.bytes, 0, ShowStep};
  // The directory to move must not be the current one of its drive.
  ChangeDirTo(active.path);
  const bool link = IsLink(from);
  // Within one file system the whole tree changes its place in one rename, with the
  // same files, stamps and attributes a copy would give. A link to a directory is
  // replaced by a copy of what it shows, so that a relative link cannot change meaning.
  if (!link && dos::Rename(from, to) == dos::kOk) {
    progress.done = progress.total;
    ShowStep(progress, nullptr);
  } else if (dos::MkDir(to) != dos::kOk) {
    SetError(MakeDirError, to);
  } else {
    if (link) {
      // The link goes once the copy of what it shows is on disk.
      OpResult copied = CopyTree(from, to, progress);
      if (TakeResult(copied) && dos::SyncFileSystem(to) != dos::kOk) SetError(WriteError, to);
      if (ErrorCode == kNoError && dos::Erase(from) != dos::kOk) SetError(DeleteError, from);
    } else if (TakeResult(MoveTree(from, to, progress)) && dos::RmDir(from) != dos::kOk) {
      SetError(DeleteError, from);
    }
  }

  RestoreScreen(ScratchScreen);
  RereadPanel();
  DrawCells();
  RereadOtherPanel();
  if (SamePanelDrives()) other.freeBytes = active.freeBytes;
  DrawInfoLines();
  ShowPendingError();
}

void DeleteDirectory() {
  Panel& active = ActivePanelRef();
  Panel& other = InactivePanelRef();
  const std::string name = CursorName();
  const std::string tree = active.path + name;
  MouseHide();
  SaveScreen(ScratchScreen);
  HideCursor();
  const DialogText lines[] = {{26, 11, "Delete directory " + name + " ?"}};
  bool confirmed = Confirm(22, 39, "Delete", lines, 1, 12, "[ Delete ]", 26, 47);
  WaitMouseRelease(true);
  RestoreScreen(ScratchScreen);
  if (confirmed) {
    ProgressBox("Deleting...", 5);
    if (!ChangeDirTo(active.path)) {
      SetError(DeleteError, tree);
      RestoreScreen(ScratchScreen);
      ErrorBox();
      RestoreScreen(ScratchScreen);
      MouseShow();
      return;
    }
    if (IsLink(tree)) {
      // A link to a directory goes as a link; what it points to stays.
      if (dos::Erase(tree) != dos::kOk) SetError(DeleteError, tree);
    } else {
      TreeCounts counts;
      CountTree(tree, counts);
      OpProgress progress{counts.bytes, 0, ShowStep};
      if (TakeResult(DeleteTree(tree, progress)) && dos::RmDir(tree) != dos::kOk)
        SetError(DeleteError, tree);
    }

    RereadPanel();
    RestoreScreen(ScratchScreen);
    DrawCells();
    if (SamePanelDrives()) other.freeBytes = active.freeBytes;
    if (SamePanelPaths()) {
      MirrorPanel();
      PlaceCursor(OtherPanelIndex(), "..");
      DrawPanelCells(OtherPanelIndex());
    }
    if (other.path == tree + "\\") {
      other.path = active.path;
      DrawFrame(1 - ActivePanelIndex());
      MirrorPanel();
      DrawPanelCells(OtherPanelIndex());
    }
    DrawInfoLines();
  }
  ShowPendingError();
  // The pointer hidden at the start comes back (the dialogs hide and show their own).
  MouseShow();
}

}  // namespace krilmain
