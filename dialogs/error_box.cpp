#include "dialogs/error_box.h"

#include <string>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/modal_input.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

constexpr std::string_view kErrorTexts[] = {
    " Not enough space to write ", "  Can't read the  ",   "  Can't write the  ",
    "  Can't delete the  ",        "  Cant' rename the  ", "  Can't make the  ",
};

// The widest name that keeps the box (name + 8 columns) and its two-column shadow on the
// 80-column screen, starting at column 1.
constexpr size_t kMaxShownName = 70;

}  // namespace

std::string_view ErrorText(int code) {
  if (code >= 0 || code < -6) return {};
  return kErrorTexts[-code - 1];
}

void ErrorBox() {
  WaitMouseRelease();
  MouseHide();
  HideCursor();
  std::string_view message = ErrorText(ErrorCode);
  // A long path keeps its drive and its file name: the middle gives way to "...".
  if (ErrorName.size() > kMaxShownName) {
    size_t head = (kMaxShownName - 3) / 2, tail = kMaxShownName - 3 - head;
    ErrorName = ErrorName.substr(0, head) + "..." + ErrorName.substr(ErrorName.size() - tail);
  }
  ErrorName = CentreText(ErrorName, static_cast<int>(message.size()));
  int length = static_cast<int>(ErrorName.size());
  int x = (80 - (length + 8)) / 2;
  DialogBox(x, 9, length + 8, 9, "Error", kRed, kWhite);
  GotoXY(x + 4, 12);
  Write(message);
  GotoXY(x + 4, 13);
  Write(ErrorName);
  DrawButton(37, 15, "[ Ok ]", true);
  SetColours(kRed, kWhite);
  MouseShow();

  for (;;) {
    ModalInput input = PollInput();
    if (input.LeftDown()) break;
    if (input.key == 13 || input.key == 27) break;
  }
  WaitMouseRelease();
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
}

void ShowErrorOverScreen() {
  MouseHide();
  SaveScreen(ScratchScreen);
  ErrorBox();
  RestoreScreen(ScratchScreen);
  MouseShow();
}

}  // namespace krilmain
