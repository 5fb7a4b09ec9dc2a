/*
 * Copies or moves the active panel's marked files to the other panel's directory.
 * CopyOrMoveFiles() confirms, then sends each file either to the parallel copies or through a
 * single copy or move, asking OverwritePrompt() where the name is taken. The first failure ends
 * the loop, the outstanding work is settled, and both panels are redrawn before the error is
 * shown. A mark is cleared only when its file is done, so files that failed, were skipped or were
 * not reached stay marked.
 */
#include "fileops/copy_files.h"

#include <cctype>
#include <memory>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/modal_input.h"
#include "fileops/command_helpers.h"
#include "fileops/engines/copy_engine.h"
#include "fileops/engines/move_batch.h"
#include "fileops/engines/parallel_copies.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

// Set by the answer All and kept from file to file. CopyOrMoveFiles() does not reset it, so
// ClearOverwriteAll() is left to its caller.
bool OverwriteAll = false;

void ClearOverwriteAll() {
  OverwriteAll = false;
}

namespace {

void CopyOrMoveFiles(bool move) {
  Panel& active = ActivePanelRef();
  Panel& other = InactivePanelRef();
  if (active.path == other.path) return;
  const int panel = ActivePanelIndex();

  HideCursor();
  SaveScreen(ScratchScreen);
  const DialogText lines[] = {{8, 12, other.path}};
  ConfirmLayout layout;
  layout.x = 4, layout.y = 9, layout.w = 74, layout.h = 7;
  layout.title = move ? "Move" : "Copy";
  layout.lines = lines;
  // Counted in a callback because ConfirmOnMarks() may still mark the cursor entry; a text built
  // here would then say 0 files.
  layout.writeText = [&] {
    WriteAt(8, 11,
            std::string(move ? "Move " : "Copy ") + std::to_string(SelectedCount(panel)) +
                " file(s) to");
  };
  layout.buttonRow = 13;
  layout.actionLabel = move ? "[ Move ]" : "[ Copy ]";
  layout.actionColumn = 30;
  layout.cancelColumn = 44;
  bool confirmed = ConfirmOnMarks(panel, layout);
  WaitMouseRelease();
  RestoreScreen(ScratchScreen);
  if (!confirmed) return;

  // Must be worked out before the loop, which clears the marks it depends on.
  const std::string next = move ? NextCursorName() : std::string();
  OpProgress progress{SelectedBytes(panel), 0, ShowStep};
  ProgressBox(move ? "Moving..." : "Copying...", 8);
  // Sources moved across file systems go once their copies are on disk, one sync for all.
  MoveBatch batch(other.path);
  // Copies of files the target panel has no entry for go several at once; the rest (a
  // file to overwrite, a big one, a move) one by one, once those before them are in.
  ParallelCopies copies(progress);
  // The index given to Add() comes back here, so a parallel copy loses its mark on completion and
  // not when it is queued.
  copies.OnCopied([&active](int i) { active.entries[i].selected = 0; });
  const auto from = std::make_shared<const std::string>(active.path);
  const auto to = std::make_shared<const std::string>(other.path);

  for (int i = 0; i < active.count; ++i) {
    PanelEntry& entry = active.entries[i];
    if (!entry.selected) continue;
    const std::string name(EntryName(entry));
    const std::string target = other.path + name;
    int found = FindInOtherPanel(name);
    if (!move && found < 0 && entry.size < static_cast<int64_t>(kCopyBlockBytes) &&
        other.freeBytes >= entry.size) {
      if (!TakeResult(copies.Add(from, name, entry.size, to, i))) break;
      continue;
    }
    // An earlier copy's failure surfaces here, before the user is asked about another file.
    if (!TakeResult(copies.Reap(true))) break;
    if (found < 0) {
      if (other.freeBytes < entry.size) {
        SetError(NoSpaceError, target);
        break;
      }
    } else {
      // The same file under another path text would be emptied by its own copy: refuse
      // it before asking about it.
      if (SameFile(active.path + name, target)) {
        SetError(WriteError, target);
        break;
      }
      if (!OverwritePrompt(name)) {
        // A skipped file counts as done, or the progress would never reach its total.
        progress.done += entry.size;
        ShowProgress(progress.done, progress.total);
        continue;
      }
      // The file being replaced counts as room: with 500 bytes free and an old target of 300, a
      // file of 700 goes ahead.
      if (entry.size > other.freeBytes + other.entries[found].size) {
        SetError(NoSpaceError, target);
        break;
      }
    }
    OpResult result =
        move ? MoveFile(active.path, other.path, name, entry.size, progress, &batch, found >= 0)
             : CopyFile(active.path, other.path, name, progress, found >= 0);
    if (!TakeResult(result)) break;
    entry.selected = 0;
  }
  if (ErrorCode == kNoError) TakeResult(copies.Finish());
  // After a failure the copies behind it are withdrawn: the copy ends where it failed.
  if (ErrorCode != kNoError) copies.Abandon();
  // Runs after a failure too, since files moved before it still have to be completed. Its own
  // error is taken only if there is none yet, so the first one is reported.
  OpResult finished = batch.Finish();
  if (ErrorCode == kNoError) TakeResult(finished);

  RestoreScreen(ScratchScreen);
  // Only a move changes the active directory's listing. After a failure the remembered name stays
  // as it was.
  if (move) {
    RereadPanel();
    if (ErrorCode == kNoError) RememberedName(panel).Set(next);
    PlaceCursor(RememberedName(panel).View());
  }
  DrawCells();
  RereadOtherPanel();
  DrawInfoLines();
  // Comes last because it reuses ScratchScreen: the copy it saves and restores then holds the
  // redrawn panels.
  ShowPendingError();
}

// The order fixes the choice numbers 0, 1 and 2, which the "YAN" lookup and the arrow keys rely
// on.
const DialogButton kOverwriteButtons[] = {{30, "[ Yes ]"}, {38, "[ All ]"}, {46, "[ No ]"}};

void DrawOverwriteButtons(int choice) {
  MouseHide();
  DrawButtonRow(14, kOverwriteButtons, choice);
  SetColours(kLightGrey, kBlack);
  MouseShow();
}

}  // namespace

void CopyFiles() {
  CopyOrMoveFiles(false);
}

void MoveFiles() {
  CopyOrMoveFiles(true);
}

// Returns true to overwrite. The loop ends only on Y, A, N, a clicked button or Enter, which takes
// the highlighted choice; other keys leave the question open.
bool OverwritePrompt(std::string_view name) {
  if (OverwriteAll) return true;
  MouseHide();
  SetColours(kLightGrey, kBlack);
  WriteAt(27, 12, std::string(name) + " already exists.");
  WriteAt(27, 13, "Overwrite ?");
  MouseShow();
  int choice = 0;  // Yes, All, No
  DrawOverwriteButtons(choice);
  for (;;) {
    ModalInput input = PollInput();
    int key = input.HasKey() ? std::toupper(input.key) : input.key;
    int clicked = ClickedButton(input, 14, kOverwriteButtons);
    if (clicked >= 0) {
      key = "YAN"[clicked];
      // A held button must not answer the next file's question as well.
      WaitMouseRelease();
    }
    if (key == 'Y' || key == 'A' || key == 'N') {
      choice = key == 'Y' ? 0 : key == 'A' ? 1 : 2;
      break;
    }
    if (key == 13) break;
    if (key == 0) {
      // The choice stops at either end and does not wrap round.
      if (input.scan == kScanRight && choice < 2) ++choice;
      if (input.scan == kScanLeft && choice > 0) --choice;
      DrawOverwriteButtons(choice);
    }
  }
  MouseHide();
  SetColours(kLightGrey, kBlack);
  // Blanks columns 27 to 54 of the question's three rows, leaving the rest of the progress box in
  // place. A 12-character name with " already exists." fills exactly these 28.
  for (int row = 12; row <= 14; ++row) WriteAt(27, row, std::string(28, ' '));
  MouseShow();
  if (choice == 1) OverwriteAll = true;
  return choice != 2;
}

// Picks the name the cursor should take once the marked files are gone. With B and C marked among
// A, B, C, D it is D, the entry after the last mark. With C and D marked it is B, the last
// unmarked one.
std::string NextCursorName() {
  const Panel& panel = ActivePanelRef();
  const int count = panel.count;
  if (count <= 0) return {};
  // Stays 0 when every entry is marked or none is.
  int index = 0;
  if (panel.entries[count - 1].selected) {
    for (int i = count - 1; i >= 0; --i) {
      if (!panel.entries[i].selected) {
        index = i;
        break;
      }
    }
  } else {
    for (int i = count - 1; i >= 0; --i) {
      if (panel.entries[i].selected) {
        // Within range, since the last entry is known to be unmarked here.
        index = i + 1;
        break;
      }
    }
  }
  return std::string(EntryName(panel.entries[index]));
}

}  // namespace krilmain
