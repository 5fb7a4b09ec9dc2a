/*
 * Shows the titles of a KRIL.MNU file as a modal menu and writes the chosen entry's commands to
 * TEMP.BAT. LoadUserMenu has to run first: it fills MenuFileName, MenuTitles and MenuCount, and
 * with a count of zero RunUserMenu returns as cancelled before drawing. Only titles are kept in
 * memory, so a choice makes WriteMenuBatch read the file again to find the commands.
 */
#include "usermenu/user_menu.h"

#include <algorithm>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/modal_input.h"
#include "panels/panel.h"
#include "state/config.h"
#include "state/error.h"
#include "usermenu/text_file.h"

namespace krilmain {

std::string MenuFileName;
int MenuCount = 0;
std::string MenuTitles[kMenuTitlesMax];

namespace {

int Selected = 0;

// The box geometry of the titles loaded.
struct MenuLayout {
  int width;  // W: the longest title shown, at least 16, plus 2
  int left;   // (74 - W) div 2
  int top;    // (21 - N) div 2
};

// With five titles of up to 16 characters W is 18, left 28 and top 8. The box then covers columns
// 29 to 52 and rows 9 to 17, centred on an 80 by 25 screen.
MenuLayout Layout() {
  size_t longest = 16;
  for (int i = 0; i < MenuCount; ++i) longest = std::max(longest, MenuTitles[i].size());
  int width = static_cast<int>(std::min<size_t>(longest, kMenuTitleShown)) + 2;
  return {width, (74 - width) / 2, (21 - MenuCount) / 2};
}

// Empty lines and lines starting with a space belong to the block of the title above. Loading and
// batch writing share this test, so they agree on where a block ends.
bool IsTitle(const std::string& line) {
  return !line.empty() && line[0] != ' ';
}

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void DrawEntry(const MenuLayout& layout, int index) {
  std::string text = MenuTitles[index].substr(0, kMenuTitleShown);
  // Padding to the full field gives every row a highlight of the same width.
  text.resize(layout.width - 2, ' ');
  MouseHide();
  if (index == Selected)
    SetColours(kBlack, kWhite);
  else
    SetColours(kCyan, kBlack);
  GotoXY(layout.left + 5, layout.top + 3 + index);
  Write(text);
  MouseShow();
}

void Select(const MenuLayout& layout, int index) {
  if (index == Selected) return;
  int old = Selected;
  // Changed before drawing, because DrawEntry picks the colours by comparing with Selected; the
  // old row would otherwise stay highlighted.
  Selected = index;
  DrawEntry(layout, old);
  DrawEntry(layout, Selected);
}

// Copies the selected entry's command block after "@ECHO OFF". The block is found by its
// title, so of two identical titles the first one's commands run.
void WriteMenuBatch() {
  SetError(ReadError, MenuFileName);
  TextReader menu;
  if (!OpenText(menu, MenuFileName)) return;
  dos::Handle batch = dos::kNoHandle;
  if (!CreateTempBatch(batch)) {
    CloseText(menu);
    return;
  }
  const std::string& title = MenuTitles[Selected];
  std::string line;
  bool inBlock = false;
  bool written = true;
  while (written && ReadTextLine(menu, line)) {
    if (!inBlock) {
      // Both sides come from ReadTextLine, so a title cut at kTextLineMax still matches.
      inBlock = line == title;
    } else if (IsTitle(line)) {
      break;
    } else {
      written = WriteBatchLine(batch, line);
    }
  }
  bool readFailed = menu.failed;
  bool menuClosed = CloseText(menu);
  // Tested first, so the WriteError set by CreateTempBatch stands.
  if (!written) {
    dos::Close(batch);
    return;
  }
  if (readFailed || !menuClosed) {
    dos::Close(batch);
    // CreateTempBatch replaced the earlier ReadError, so it is set again for a failure on the menu
    // side.
    SetError(ReadError, MenuFileName);
    return;
  }
  CloseTempBatch(batch);
}

void CloseMenu() {
  MouseHide();
  RestoreScreen(ScratchScreen);
  MouseShow();
  if (MousePresent) WaitMouseRelease(true);
}

}  // namespace

void LoadUserMenu() {
  ClearError();
  MenuCount = 0;
  MenuFileName.clear();
  Selected = 0;
  std::string local = ActivePanelRef().path + "KRIL.MNU";
  std::string home = HomeDir + "KRIL.MNU";
  // A menu in the active panel's directory wins over the one in HomeDir. With neither,
  // MenuFileName stays empty and no error is set.
  if (IsFile(local))
    MenuFileName = local;
  else if (IsFile(home))
    MenuFileName = home;
  else
    return;

  SetError(ReadError, MenuFileName);
  TextReader reader;
  if (!OpenText(reader, MenuFileName)) return;
  std::string line;
  // The count is tested before reading, so the array cannot overflow and titles past the limit are
  // ignored.
  while (MenuCount < kMenuTitlesMax && ReadTextLine(reader, line)) {
    if (IsTitle(line)) MenuTitles[MenuCount++] = line;
  }
  bool failed = reader.failed;
  if (!CloseText(reader) || failed) {
    // A failed read discards the titles already loaded, so a partial menu is never shown.
    MenuCount = 0;
    return;
  }
  ClearError();
}

UserMenuResult RunUserMenu() {
  if (MousePresent) WaitMouseRelease(true);
  if (MenuCount == 0) return kMenuCancelled;
  HideCursor();
  MouseHide();
  // CloseMenu restores from ScratchScreen, so nothing may overwrite it while the menu is open.
  SaveScreen(ScratchScreen);
  MouseShow();
  MenuLayout layout = Layout();
  Selected = 0;
  DialogBox(layout.left + 1, layout.top + 1, layout.width + 6, MenuCount + 4, "User Menu",
            kLightCyan, kWhite);
  for (int i = 0; i < MenuCount; ++i) DrawEntry(layout, i);

  int fieldFirst = layout.left + 5, fieldLast = layout.left + layout.width + 2;
  int boxFirst = layout.left + 1, boxLast = layout.left + layout.width + 6;
  int rowFirst = layout.top + 1, rowLast = layout.top + MenuCount + 4;
  for (;;) {
    ModalInput input = PollInput();
    int key = input.key, scan = input.scan;
    int column = input.column, row = input.row;
    // A click on a title selects it and acts as Enter, and one outside the box acts as Escape. A
    // click on the frame leaves the key as it was.
    if (input.LeftDown()) {
      int index = row - (layout.top + 3);
      if (index >= 0 && index < MenuCount && column >= fieldFirst && column <= fieldLast) {
        Select(layout, index);
        key = '\r';
      } else if (column < boxFirst || column > boxLast || row < rowFirst || row > rowLast) {
        key = 27;
      }
    }

    if (key >= 0x21 && key <= 0x7F) {
      for (int i = 0; i < MenuCount; ++i) {
        // The first title with this initial runs at once. IsTitle rules out empty titles, so index
        // 0 is valid.
        if (FoldAscii(MenuTitles[i][0]) == FoldAscii(static_cast<char>(key))) {
          Select(layout, i);
          key = '\r';
          break;
        }
      }
    }
    if (key == 27) {
      CloseMenu();
      return kMenuCancelled;
    }
    if (key == '\r') {
      // The result is kMenuChosen even when writing fails; the failure shows only in ErrorCode.
      WriteMenuBatch();
      CloseMenu();
      return kMenuChosen;
    }
    if (key == 0) {
      switch (scan) {
        case kScanF4:
          CloseMenu();
          return kMenuEdit;
        case kScanUp:
          if (Selected > 0) Select(layout, Selected - 1);
          break;
        case kScanDown:
          if (Selected < MenuCount - 1) Select(layout, Selected + 1);
          break;
        case kScanHome:
        case kScanPgUp:
          Select(layout, 0);
          break;
        case kScanEnd:
        case kScanPgDn:
          Select(layout, MenuCount - 1);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace krilmain
