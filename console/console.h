// The file manager's console layer: colour pairs with the monochrome translation, text
// output through the console library, direct cell access, whole-screen copies, the cursor
// shape, the 25 <-> 43/50 line switch, keys with scan codes and the shift state, the mouse
// in 1-based text cells, and the clock field. Every other folder of KRILMAIN draws and
// reads through here. Columns and rows are 1-based everywhere.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/keys.h"

namespace krilmain {

// --- Colours -------------------------------------------------------------------------------

enum TextColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kLightGrey = 7,
  kLightCyan = 11,
  kYellow = 14,
  kWhite = 15,
};

// The attribute a (background, foreground) pair gives: background modulo 8 in bits 4-6, a
// foreground of 16 or more sets the blink bit and keeps its low four bits. With
// `translate` the monochrome translation is applied first when the adapter is monochrome.
uint8_t ColourAttr(int background, int foreground, bool translate = true);

// Monochrome translation, then the console's current attribute.
void SetColours(int background, int foreground);

// --- Geometry ------------------------------------------------------------------------------

extern int ScreenColumns;  // the BIOS column count (80)
extern int ScreenRows;     // 25, 43 or 50
extern int PanelRows;      // ScreenRows - 7: cells of one panel column
extern int PanelPage;      // 3 * PanelRows: cells of one panel

// Recompute the geometry from the BIOS data area and the current text mode.
void ComputeGeometry();
// Bytes of the visible screen: 80 x rows x 2 in a 43/50-line mode, else 80 x 25 x 2.
int ScreenBytes();

// --- Program entry -------------------------------------------------------------------------

// Console and mouse initialisation at program entry: the console library, the geometry,
// the direct-write state, the mouse driver probe (a driver may be there; MouseReset
// decides whether it is used) and the left-handed swap switched off.
void InitConsole();

// --- Console output (current attribute, console window, cursor) -------------------------

void GotoXY(int column, int row);
int WhereX();
int WhereY();
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void ClrEol();
void ClrScr();
void Window(int column1, int row1, int column2, int row2);
void Delay(int ms);
// The console's snow check, set from SnowCheck at start-up and after a line-mode switch.
void SetConsoleSnowCheck(bool on);

// --- Direct cell access (the caller hides the mouse cursor) ------------------------------

void CellSetPos(int column, int row);
// attribute = foreground + 16 * background, without translation or masking.
void CellSetColours(int background, int foreground);
// Writes at the direct-write position and advances one cell, wrapping to column 1 of the
// next row after the last column.
void CellPutChar(uint8_t ch);
// Character in the low byte, attribute in the high byte.
uint16_t ReadCell(int column, int row);
void WriteCell(int column, int row, uint16_t cell);

// --- Whole screen --------------------------------------------------------------------------

constexpr int kScreenCopyBytes = 8000;  // one 80 x 50 screen, whatever the mode
void SaveScreen(uint8_t* buffer);
void RestoreScreen(const uint8_t* buffer);

// --- Cursor shape --------------------------------------------------------------------------

constexpr uint8_t kNormalCursorStart = 6;  // the shape the program works with
constexpr uint8_t kNormalCursorEnd = 7;
void GetCursorShape(uint8_t& start, uint8_t& end);
void SetCursorShape(uint8_t start, uint8_t end);
void HideCursor();  // start line 20h

// --- Text mode -----------------------------------------------------------------------------

// 25 <-> 43/50 lines; recomputes the geometry, sets the mouse range and the snow check from
// SnowCheck again. Redrawing is the caller's.
void ToggleLineMode();

// --- Keyboard ------------------------------------------------------------------------------

enum ShiftBits : uint8_t {
  kRightShift = pc::keys::kRightShift,
  kLeftShift = pc::keys::kLeftShift,
  kCtrlKey = pc::keys::kCtrl,
  kAltKey = pc::keys::kAlt,
};

// Both give DOS its idle call first, so a polling loop costs no CPU.
bool KeyPressed();
// 0 for an extended key; the next ReadKey returns its scan code.
uint8_t ReadKey();
// The character and the BIOS scan code of the key (peeked before the key is taken).
void ReadKeyWithScan(uint8_t& ch, uint8_t& scan);
// The BIOS keyboard flag byte at 0040:0017.
uint8_t ShiftState();

// Characters of the control keys the program reacts to (the first byte ReadKey gives).
enum KeyChars : uint8_t {
  kKeyCtrlE = 0x05,
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyCtrlEnter = 0x0A,
  kKeyEnter = 0x0D,
  kKeyCtrlO = 0x0F,
  kKeyCtrlR = 0x12,
  kKeyCtrlX = 0x18,
  kKeyEsc = 0x1B,
  kKeyCtrlBackslash = 0x1C,
};

// Scan codes of the keys the program reacts to: of the extended keys (ReadKey gives 0
// first) and of the keypad's grey keys, told apart from the main block's by scan code.
enum ScanCodes : uint8_t {
  kScanShiftTab = pc::keys::scan::kTab,
  kScanAltO = pc::keys::scan::kO,
  kScanAltY = pc::keys::scan::kY,
  kScanEnter = pc::keys::scan::kEnter,
  kScanAltC = pc::keys::scan::kC,
  kScanPadStar = pc::keys::scan::kPadStar,
  kScanF1 = pc::keys::scan::kF1,
  kScanF2 = pc::keys::scan::kF2,
  kScanF3 = pc::keys::scan::kF3,
  kScanF4 = pc::keys::scan::kF4,
  kScanF5 = pc::keys::scan::kF5,
  kScanF6 = pc::keys::scan::kF6,
  kScanF7 = pc::keys::scan::kF7,
  kScanF8 = pc::keys::scan::kF8,
  kScanF10 = pc::keys::scan::kF10,
  kScanHome = pc::keys::scan::kHome,
  kScanUp = pc::keys::scan::kUp,
  kScanPgUp = pc::keys::scan::kPgUp,
  kScanPadMinus = pc::keys::scan::kPadMinus,
  kScanLeft = pc::keys::scan::kLeft,
  kScanRight = pc::keys::scan::kRight,
  kScanPadPlus = pc::keys::scan::kPadPlus,
  kScanEnd = pc::keys::scan::kEnd,
  kScanDown = pc::keys::scan::kDown,
  kScanPgDn = pc::keys::scan::kPgDn,
  kScanIns = pc::keys::scan::kIns,
  kScanDel = pc::keys::scan::kDel,
  kScanShiftF1 = pc::keys::scan::kShiftF1,
  kScanShiftF3 = pc::keys::scan::kShiftF1 + 2,
  kScanShiftF4 = pc::keys::scan::kShiftF1 + 3,
  kScanShiftF5 = pc::keys::scan::kShiftF1 + 4,
  kScanShiftF9 = pc::keys::scan::kShiftF1 + 8,
  kScanShiftF10 = pc::keys::scan::kShiftF1 + 9,
  kScanCtrlF3 = pc::keys::scan::kCtrlF1 + 2,
  kScanCtrlF4 = pc::keys::scan::kCtrlF1 + 3,
  kScanCtrlF5 = pc::keys::scan::kCtrlF1 + 4,
  kScanCtrlF6 = pc::keys::scan::kCtrlF1 + 5,
  kScanCtrlF9 = pc::keys::scan::kCtrlF1 + 8,
  kScanAltF1 = pc::keys::scan::kAltF1,
  kScanAltF2 = pc::keys::scan::kAltF1 + 1,
  kScanAltF3 = pc::keys::scan::kAltF1 + 2,
  kScanAltF4 = pc::keys::scan::kAltF1 + 3,
  kScanAltF8 = pc::keys::scan::kAltF1 + 7,
  kScanAltF9 = pc::keys::scan::kAltF1 + 8,
  kScanCtrlLeft = pc::keys::scan::kCtrlLeft,
  kScanCtrlRight = pc::keys::scan::kCtrlRight,
  kScanCtrlEnd = pc::keys::scan::kCtrlEnd,
  kScanCtrlPgDn = pc::keys::scan::kCtrlPgDn,
  kScanCtrlHome = pc::keys::scan::kCtrlHome,
  kScanCtrlPgUp = pc::keys::scan::kCtrlPgUp,
};

// --- Mouse (interrupt 33h; without a driver every call does nothing) ----------------------

extern bool MouseDriverFound;  // the vector test at program entry
extern bool MousePresent;      // the reset answered: a mouse is used
extern int MouseButtonCount;
extern bool MouseLeftHanded;  // swaps the left and right buttons in MouseState

enum MouseButtons : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

bool MouseReset();
void MouseShow();
void MouseHide();
void MouseState(int& column, int& row, int& buttons);
void MouseMoveTo(int column, int row);
void MouseRange(int minX, int maxX, int minY, int maxY);
// The program's range: 0..639 across, 0..8 * ScreenRows - 1 down.
void SetScreenMouseRange();
bool MouseAnyButton();

// --- Clock field ---------------------------------------------------------------------------

// " 9:05:07" at row 1, columns 73-80, 0x71 (0x70 monochrome); nothing while SnowCheck is on.
void DrawClock();

}  // namespace krilmain
