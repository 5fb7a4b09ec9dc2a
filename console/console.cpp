/*
 * Text reaches the screen on two paths: console writes through crt, and single cells stored
 * straight into video memory. Both can set one pending flag, which Flush turns into a single host
 * notification when the program next waits, sleeps or polls. Cell addressing, panel sizes and the
 * mouse range rest on the geometry globals, so ComputeGeometry has to run after a mode change and
 * before drawing. Mouse calls stay inert until InitConsole has probed for a driver and MouseReset
 * has succeeded.
 */
#include "console/console.h"

#include <cstring>

#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/crt.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"
#include "state/config.h"

namespace krilmain {

int ScreenColumns = 80;
int ScreenRows = 25;
int PanelRows = 18;
int PanelPage = 54;

bool MouseDriverFound = false;
bool MousePresent = false;
int MouseButtonCount = 0;
bool MouseLeftHanded = false;

namespace {

// Kept apart from the console's own cursor and attribute: GotoXY and SetColours do not affect
// these.
int g_cellColumn = 1, g_cellRow = 1;
uint8_t g_cellAttr = 0x07;

uint16_t* Cells() {
  return reinterpret_cast<uint16_t*>(bios::VideoMemory());
}

// Direct writes land in video memory without the BIOS knowing; the host learns of them
// through the change counter. It is bumped when the program next waits for input or time,
// and only when a cell really changed, so a polling loop that redraws the same clock does
// not make the host render again and again.
bool g_dirty = false;

void Changed() {
  g_dirty = true;
}

void Flush() {
  if (!g_dirty) return;
  g_dirty = false;
  pc::NotifyChanged();
}

// Rows are checked against the largest page, not ScreenRows, so row 26 is accepted even in 25-line
// mode.
bool InScreen(int column, int row) {
  return column >= 1 && column <= ScreenColumns && row >= 1 && row <= pc::kMaxRows;
}

}  // namespace

uint8_t ColourAttr(int background, int foreground, bool translate) {
  // The tests compare whole values, so a blinking yellow (14 + 16 = 30) is not translated.
  if (translate && bios::Monochrome()) {
    if (background == kBlue) {
      background = kBlack;
    } else if (background == kGreen) {
      background = kBlack;
      foreground = kLightGrey;
    }
    if (foreground == kRed)
      foreground = kBlack;
    else if (foreground == kLightCyan)
      foreground = kLightGrey;
    else if (foreground == kYellow)
      foreground = kWhite;
  }
  // Blinking yellow on blue, (1, 30): 0x10 | 0x80 | 0x0E = 0x9E.
  int attr = (background & 7) << 4;
  if (foreground >= 16)
    attr |= 0x80 | (foreground & 0x0F);
  else
    attr |= foreground & 0x0F;
  return static_cast<uint8_t>(attr);
}

void SetColours(int background, int foreground) {
  crt::TextAttr = ColourAttr(background, foreground);
}

void ComputeGeometry() {
  ScreenColumns = bios::Columns();
  // In 50-line mode 8000 / 80 / 2 = 50 rows, which gives 43 panel rows and a panel page of 129.
  ScreenRows = ScreenBytes() / ScreenColumns / 2;
  PanelRows = ScreenRows - 7;
  PanelPage = 3 * PanelRows;
}

int ScreenBytes() {
  int columns = bios::Columns();
  if (crt::LastMode() & crt::kFont8x8) return columns * bios::Rows() * 2;
  // 25 rows of two-byte cells; the BIOS row count is used only with the 8x8 font.
  return columns * 50;
}

void InitConsole() {
  crt::Init();
  ComputeGeometry();
  g_cellColumn = 1;
  g_cellRow = 1;
  g_cellAttr = 0x07;
  MouseDriverFound = mouse::VectorPresent();
  MousePresent = false;
  MouseButtonCount = 0;
  MouseLeftHanded = false;
}

void GotoXY(int column, int row) {
  crt::GotoXY(column, row);
}
int WhereX() {
  return crt::WhereX();
}
int WhereY() {
  return crt::WhereY();
}
void Write(std::string_view text) {
  crt::Write(text);
  Changed();
}
void WriteLn(std::string_view text) {
  crt::WriteLn(text);
  Changed();
}
void ClrEol() {
  crt::ClrEol();
}
void ClrScr() {
  crt::ClrScr();
  Changed();
}
void Window(int column1, int row1, int column2, int row2) {
  crt::Window(column1, row1, column2, row2);
}
void Delay(int ms) {
  Flush();
  crt::Delay(ms);
}
void SetConsoleSnowCheck(bool on) {
  crt::CheckSnow = on;
}

void CellSetPos(int column, int row) {
  g_cellColumn = column;
  g_cellRow = row;
}

void CellSetColours(int background, int foreground) {
  // A foreground above 15 carries into the background bits: (1, 20) gives 36 = 0x24, red on green.
  g_cellAttr = static_cast<uint8_t>(foreground + 16 * background);
}

void CellPutChar(uint8_t ch) {
  WriteCell(g_cellColumn, g_cellRow, static_cast<uint16_t>(g_cellAttr << 8 | ch));
  // The position advances even when WriteCell dropped the cell, and the row is not limited here.
  if (++g_cellColumn > ScreenColumns) {
    g_cellColumn = 1;
    ++g_cellRow;
  }
}

uint16_t ReadCell(int column, int row) {
  if (!InScreen(column, row)) return 0;
  return Cells()[(row - 1) * ScreenColumns + column - 1];
}

void WriteCell(int column, int row, uint16_t cell) {
  // A write past the 80 x 50 page would land outside video memory.
  if (!InScreen(column, row)) return;
  uint16_t& old = Cells()[(row - 1) * ScreenColumns + column - 1];
  if (old == cell) return;
  old = cell;
  Changed();
}

void SaveScreen(uint8_t* buffer) {
  // Hidden during the copy so that a pointer drawn into the cells is not saved with them. The
  // buffer must hold kScreenCopyBytes.
  MouseHide();
  std::memcpy(buffer, bios::VideoMemory(), kScreenCopyBytes);
  MouseShow();
}

void RestoreScreen(const uint8_t* buffer) {
  MouseHide();
  std::memcpy(bios::VideoMemory(), buffer, kScreenCopyBytes);
  // Notifies at once instead of waiting for the next Flush, and without comparing cells.
  pc::NotifyChanged();
  MouseShow();
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
  bios::GetCursorShape(start, end);
}

void SetCursorShape(uint8_t start, uint8_t end) {
  bios::SetCursorShape(start, end);
}

void HideCursor() {
  uint8_t start, end;
  bios::GetCursorShape(start, end);
  // Bit 5 of the start line turns the cursor off. The old start line is not kept, so a caller that
  // wants it back reads it first.
  bios::SetCursorShape(0x20, end);
}

void ToggleLineMode() {
  int mode = crt::LastMode();
  if (mode > crt::kFont8x8)
    crt::TextMode(mode - crt::kFont8x8);
  else
    crt::TextMode(mode + crt::kFont8x8);
  // Must come before the mouse range, which is computed from ScreenRows.
  ComputeGeometry();
  SetScreenMouseRange();
  // The mode switch resets the console's snow check.
  SetConsoleSnowCheck(SnowCheck);
}

bool KeyPressed() {
  Flush();
  return crt::KeyPressed();
}

uint8_t ReadKey() {
  Flush();
  return static_cast<uint8_t>(crt::ReadKey());
}

void ReadKeyWithScan(uint8_t& ch, uint8_t& scan) {
  uint16_t key = 0;
  // Peeked first because ReadKey takes the key: 0x4400 (F10) gives scan 0x44 and character 0. With
  // nothing waiting, scan is 0 although ReadKey still waits for a key.
  scan = bios::KeyWaiting(&key) ? static_cast<uint8_t>(key >> 8) : 0;
  ch = ReadKey();
}

uint8_t ShiftState() {
  Flush();
  return bios::ShiftFlags();
}

bool MouseReset() {
  // Cleared first, so a failed reset leaves the other mouse calls switched off.
  MousePresent = false;
  if (!MouseDriverFound) return false;
  int buttons = 0;
  if (mouse::Reset(&buttons) == 0) return false;
  MousePresent = true;
  MouseButtonCount = buttons;
  return true;
}

void MouseShow() {
  if (MousePresent) mouse::Show();
}

void MouseHide() {
  if (MousePresent) mouse::Hide();
}

void MouseState(int& column, int& row, int& buttons) {
  if (!MousePresent) {
    column = 1;
    row = 1;
    buttons = 0;
    return;
  }
  Flush();
  int x = 0, y = 0;
  mouse::GetState(x, y, buttons);
  // The driver counts 8 units per cell: x = 639 gives 79 + 1 = column 80.
  column = x / 8 + 1;
  row = y / 8 + 1;
  // Swaps bits 0 and 1 and keeps the rest: left plus middle (5) becomes right plus middle (6).
  if (MouseLeftHanded) buttons = (buttons & ~3) | (buttons & 1) << 1 | (buttons & 2) >> 1;
}

void MouseMoveTo(int column, int row) {
  // Aims at the last unit of the cell: column 80 gives 639, which MouseState maps back to 80.
  if (MousePresent) mouse::SetPosition(8 * column - 1, 8 * row - 1);
}

void MouseRange(int minX, int maxX, int minY, int maxY) {
  if (!MousePresent) return;
  mouse::SetRangeX(minX, maxX);
  mouse::SetRangeY(minY, maxY);
}

void SetScreenMouseRange() {
  MouseRange(0, 639, 0, 8 * ScreenRows - 1);
}

bool MouseAnyButton() {
  int column, row, buttons;
  MouseState(column, row, buttons);
  return (buttons & 7) != 0;
}

void DrawClock() {
  if (SnowCheck) return;
  pc::DateTime now = pc::Now();
  char text[9];
  text[0] = now.hour < 10 ? ' ' : static_cast<char>('0' + now.hour / 10);
  text[1] = static_cast<char>('0' + now.hour % 10);
  text[2] = ':';
  text[3] = static_cast<char>('0' + now.minute / 10);
  text[4] = static_cast<char>('0' + now.minute % 10);
  text[5] = ':';
  text[6] = static_cast<char>('0' + now.second / 10);
  text[7] = static_cast<char>('0' + now.second % 10);
  uint8_t attr = bios::Monochrome() ? 0x70 : 0x71;
  // Written straight into video memory, without hiding the mouse cursor.
  for (int i = 0; i < 8; ++i) {
    uint16_t cell = static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i]));
    // Only differing cells are stored, so going from 9:05:07 to 9:05:08 writes one cell.
    if (Cells()[73 - 1 + i] != cell) {
      Cells()[73 - 1 + i] = cell;
      Changed();
    }
  }
}

}  // namespace krilmain
