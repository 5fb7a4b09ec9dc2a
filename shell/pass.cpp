/*
 * Saves the state and the selection, hands the user's screen and cursor back, and unwinds to the
 * entry function by exception, so locals on the way are destroyed.
 */
#include "shell/pass.h"

#include "console/console.h"
#include "dialogs/error_box.h"
#include "panels/panel.h"
#include "panels/selection.h"
#include "shell/state_files.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

int UserCursorColumn = 1;
int UserCursorRow = 1;

void PutUserCursor() {
  SetColours(kBlack, kLightGrey);
  if (ScreenRows > 25 || UserCursorRow <= 25)
    GotoXY(UserCursorColumn, UserCursorRow);
  else
    GotoXY(1, 25);
}

void LeavePass() {
  MouseHide();
  WriteStateFile(Cfg);
  // A failed write is only reported: the pass goes on to its end with exit code 0.
  if (ErrorCode != 0) {
    MouseShow();
    ErrorBox();
    MouseHide();
    RestoreScreen(UserScreen);
  }
  WriteSelectionFile();
  if (ErrorCode != 0) {
    MouseShow();
    ErrorBox();
    MouseHide();
    RestoreScreen(UserScreen);
  }
  ChangeDirTo(ActivePanelRef().path);
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  PutUserCursor();
  RestoreScreen(UserScreen);
  throw PassEnded{0};
}

}  // namespace krilmain
