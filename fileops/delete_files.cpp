#include "fileops/delete_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "fileops/command_helpers.h"
#include "fileops/copy_files.h"
#include "fileops/engines/copy_engine.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

void DeleteFiles() {
  Panel& panel = ActivePanelRef();
  const int index = ActivePanelIndex();
  HideCursor();
  SaveScreen(ScratchScreen);
  ConfirmLayout layout;
  layout.x = 26, layout.y = 9, layout.w = 30, layout.h = 6;
  layout.title = "Delete";
  layout.writeText = [&] {
    char count[16];
    std::snprintf(count, sizeof count, "%3d", SelectedCount(index));
    WriteAt(31, 11, std::string("Delete ") + count + " file(s) ?");
  };
  layout.buttonRow = 12;
  layout.actionLabel = "[ Delete ]";
  layout.actionColumn = 30;
  layout.cancelColumn = 42;
  bool confirmed = ConfirmOnMarks(index, layout);
  WaitMouseRelease();
  RestoreScreen(ScratchScreen);
  if (!confirmed) return;

  ProgressBox("Deleting...", 5);
  const std::string next = NextCursorName();
  int64_t total = SelectedBytes(index), done = 0;
  {
    // The directory is held while its files go (its listing is read afresh once, after),
    // and plain files go several at once, as in a tree delete: the first that cannot go
    // still ends the delete, with every marked file after it left.
    dos::DirHold hold;
    dos::HoldDir(panel.path, hold);
    dos::FileEraser eraser;
    std::vector<std::string> queued;
    auto eraseQueued = [&] {
      if (queued.empty()) return true;
      std::vector<bool> erased;
      size_t failedAt = 0;
      const bool ok = eraser.Run(erased, failedAt) == dos::kOk;
      if (!ok) SetError(DeleteError, queued[failedAt]);
      queued.clear();
      return ok;
    };
    bool failed = false;
    for (int i = 0; i < panel.count && !failed; ++i) {
      const PanelEntry& entry = panel.entries[i];
      if (!entry.selected) continue;
      DrawClock();
      done += entry.size;
      ShowProgress(done, total);
      const std::string path = panel.path + std::string(EntryName(entry));
      // The entry as it is now, not as the panel last listed it.
      dos::SearchRec rec;
      bool found = dos::FindFirst(path, 0x37, rec) == dos::kOk;
      // The bar has moved past the queued files before they go.
      const bool together = found && !rec.link && eraser.Add(rec);
      dos::FindClose(rec);  // a queued entry's search stays with the eraser
      if (together) {
        queued.push_back(path);
        if (queued.size() == dos::FileEraser::kTogether) failed = !eraseQueued();
        continue;
      }
      // One that goes alone waits for those before it.
      if (!eraseQueued()) {
        failed = true;
      } else if (!found) {
        SetError(DeleteError, path);
        failed = true;
      } else {
        failed = !TakeResult(EraseEntry(path, rec.attr, rec.link));
      }
    }
    if (!failed) eraseQueued();
  }

  RestoreScreen(ScratchScreen);
  RereadPanel();
  if (ErrorCode == kNoError) RememberedName(index).Set(next);
  PlaceCursor(RememberedName(index).View());
  DrawCells();
  if (SamePanelPaths()) {
    MirrorPanel();
    PlaceCursor(OtherPanelIndex(), "..");
    DrawPanelCells(OtherPanelIndex());
  }
  if (SamePanelDrives()) InactivePanelRef().freeBytes = panel.freeBytes;
  DrawInfoLines();
  ShowPendingError();
}

}  // namespace krilmain
