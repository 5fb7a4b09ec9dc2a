// Small pieces the file commands share: text at a position, the remembered cursor names,
// the other panel brought up to date, the error box over a saved copy of the screen.
#pragma once

#include <string>
#include <string_view>

#include "dialogs/dialog.h"
#include "fileops/engines/op_result.h"
#include "fileops/engines/progress.h"
#include "state/config.h"

namespace krilmain {

void WriteAt(int column, int row, std::string_view text);

// ConfirmDialog for a command on a panel's marked files. With nothing marked the cursor
// entry is marked for the question (its count then reads 1); a cancel takes that mark back
// again, and so a single mark set by hand on the cursor entry as well.
bool ConfirmOnMarks(int panel, const ConfirmLayout& layout);

// What the other panel shows after the active panel's listing changed in place: the same
// listing when both show one directory.
void MirrorIfSamePath();

// The other panel re-read, its cursor on its remembered name, its cells drawn.
void RereadOtherPanel();

// The panel that is not active.
int OtherPanelIndex();

// Saves the screen, shows ErrorBox when ErrorCode is set, restores the screen.
void ShowPendingError();

// The step of the commands' progress: DrawClock, then ShowProgress(done, total). Never
// asks to stop.
bool ShowStep(const OpProgress& progress, void* user);

// An engine's result made the error state (a stop asked by a step is no error); true when
// the engine succeeded.
bool TakeResult(const OpResult& result);

bool SamePanelPaths();
// Both panels on one drive letter and on one file system of it (their free space is one).
bool SamePanelDrives();

// True when the full path is a symbolic link on the host (walks and attribute changes
// leave what it points to alone).
bool IsLink(std::string_view path);

}  // namespace krilmain
