/*
 * Gives the file commands their shared steps around the engines: asking about the marked files,
 * reporting progress, and bringing panels and screen up to date afterwards. TakeResult() moves an
 * engine's failure into the error state, which ShowPendingError() later displays, so a command can
 * finish its redrawing in between.
 */
#include "fileops/command_helpers.h"

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "fileops/engines/progress.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/error.h"

namespace krilmain {

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

// After a yes the mark stays, so a command can walk the selected entries without a special case
// for the file under the cursor.
bool ConfirmOnMarks(int panel, const ConfirmLayout& layout) {
  PanelEntry* cursor = CursorEntry(Panels[panel & 1]);
  if (SelectedCount(panel) == 0 && cursor != nullptr) cursor->selected = 1;
  if (ConfirmDialog(layout)) return true;
  if (SelectedCount(panel) == 1 && cursor != nullptr && cursor->selected) cursor->selected = 0;
  return false;
}

int OtherPanelIndex() {
  return ActivePanelIndex() ^ 1;
}

void RereadOtherPanel() {
  int other = OtherPanelIndex();
  RereadPanel(other);
  // The cursor is found again by name, since an index may point to another file after the re-read.
  PlaceCursor(other, RememberedName(other).View());
  DrawPanelCells(other);
}

void ShowPendingError() {
  MouseHide();
  // This overwrites ScratchScreen, so a caller keeping its own copy there must restore it first.
  SaveScreen(ScratchScreen);
  if (ErrorCode != kNoError) ErrorBox();
  RestoreScreen(ScratchScreen);
  MouseShow();
}

void MirrorIfSamePath() {
  if (!SamePanelPaths()) return;
  MirrorPanel();
  DrawPanelCells(OtherPanelIndex());
}

bool SamePanelPaths() {
  // Compares text only: two spellings of one directory count as different.
  return Panels[0].path == Panels[1].path;
}

bool SamePanelDrives() {
  // One letter may hold several file systems (mounts): the free space of one panel is the
  // other's only when both directories lie on the same one.
  return !Panels[0].path.empty() && !Panels[1].path.empty() &&
         Panels[0].path[0] == Panels[1].path[0] && Panels[0].stamp.device == Panels[1].stamp.device;
}

bool IsLink(std::string_view path) {
  dos::SearchRec rec;
  // A path that cannot be found counts as no link.
  bool link = dos::FindFirst(path, 0x37, rec) == dos::kOk && rec.link;
  dos::FindClose(rec);
  return link;
}

bool ShowStep(const OpProgress& progress, void*) {
  DrawClock();
  ShowProgress(progress.done, progress.total);
  return true;
}

// The engines' codes are the error state's.
static_assert(int{kOpNoSpace} == int{NoSpaceError} && int{kOpRead} == int{ReadError} &&
              int{kOpWrite} == int{WriteError} && int{kOpDelete} == int{DeleteError} &&
              int{kOpRename} == int{RenameError} && int{kOpMakeDir} == int{MakeDirError});

bool TakeResult(const OpResult& result) {
  if (result.ok()) return true;
  // A stop leaves ErrorCode alone although the result is false, so callers must not take false for
  // a recorded error.
  if (result.code != kOpStopped) SetError(result.code, result.name);
  return false;
}

}  // namespace krilmain
