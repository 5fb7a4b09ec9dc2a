// The palette layout of the framework. The application's palette holds attributes; every
// other palette maps its entries to entries of its owner's.
//
// Application palette:
//   1 desktop background
//   2-7 menus and status line: normal, disabled, hot letter, selected, selected disabled,
//       selected hot letter
//   8-15 blue windows, 16-23 cyan windows, 24-31 gray windows (8 entries each, below)
//   32-63 dialogs (32 entries, below)
//
// Window palette (8): 1 frame passive, 2 frame active, 3 frame marks, 4 scroll bar page,
//   5 scroll bar arrows, 6 normal text, 7 selected text, 8 reserved.
//
// Dialog palette (32): 1 frame passive, 2 frame active, 3 frame marks, 4 scroll bar page,
//   5 scroll bar arrows, 6 static text, 7 label, 8 label selected, 9 label hot letter,
//   10 button, 11 default button, 12 selected button, 13 disabled button, 14 button hot
//   letter, 15 button shadow, 16 cluster, 17 cluster selected, 18 cluster hot letter,
//   19 input line, 20 input line selected, 21 input line arrows, 22 history button,
//   23 history button sides, 24 history scroll bar page, 25 history scroll bar arrows,
//   26 list, 27 list focused, 28 list selected, 29 list divider, 30 information pane,
//   31 disabled cluster, 32 reserved.
#pragma once

#include "framework/view.h"

namespace fw {

enum WindowPalette { kWpBlue = 0, kWpCyan = 1, kWpGray = 2 };

constexpr int kAppWindowBase = 8;
constexpr int kAppDialogBase = 32;

// Palette of a view that draws menu or status entries straight from the application's.
Palette MenuPalette();
Palette WindowPaletteOf(int choice);
Palette DialogPalette();

}  // namespace fw
