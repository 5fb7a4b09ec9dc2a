/*
 * Asks for a name in a small box, trims it, creates that directory under the active panel's path,
 * then rereads and redraws the panel. An empty name or a failed creation returns before the
 * reread, so the listing stays as it was.
 */
#include "fileops/make_directory.h"

#include <string>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "fileops/command_helpers.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

void MakeDirectory() {
  Panel& panel = ActivePanelRef();
  MouseHide();
  SaveScreen(ScratchScreen);
  DialogBox(26, 10, 28, 6, "Make Directory", kLightGrey, kBlack);
  MouseHide();
  WriteAt(30, 12, "Create the directory");
  SetColours(kLightCyan, kBlack);
  WriteAt(30, 13, std::string(12, ' '));
  GotoXY(30, 13);
  MouseShow();
  std::string name;
  EditLine(name, 12);
  // Restored before the name is checked, so the early returns below leave no box behind.
  RestoreScreen(ScratchScreen);
  if (MousePresent) MouseShow();
  HideCursor();

  if (!name.empty() && name[0] == '.') name.clear();
  size_t dot = name.find('.');
  // Without a dot eight characters stay; with one, three after the first dot: "A.TEXT" has its dot
  // at 1 and is resized to 5, "A.TEX".
  if (dot == std::string::npos && name.size() > 8) name.resize(8);
  if (dot != std::string::npos && name.size() - dot - 1 > 3) name.resize(dot + 4);
  size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string()
                                    : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty()) return;

  ChangeDirTo(panel.path);
  // By its full path: a failed change of directory (or a path cut to 79 characters for
  // it) must not put the new directory somewhere else.
  const std::string path = panel.path + name;
  if (dos::MkDir(path) != dos::kOk) {
    SaveScreen(ScratchScreen);
    SetError(MakeDirError, path);
    ErrorBox();
    RestoreScreen(ScratchScreen);
    return;
  }
  // The reread comes first, so that the list holds the new name when the cursor is placed on it.
  RereadPanel();
  PlaceCursor(name);
  DrawCells();
  MirrorIfSamePath();
  DrawInfoLines();
}

}  // namespace krilmain
