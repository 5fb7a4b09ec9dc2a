/*
 * Writes text straight into video memory through a window and hands out BIOS keys one byte at a
 * time. Callers use 1-based positions relative to the window, while the bounds are kept 0-based
 * and absolute. The cursor lives with the BIOS, so each operation fetches it afresh. An extended
 * key spans two ReadKey calls, with its second half kept in between.
 */
#include "platform/pc/crt.h"

#include <algorithm>

#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/internal.h"

namespace crt {

uint8_t TextAttr = 0x07;
bool CheckSnow = false;

namespace {

// The window, in 0-based absolute screen coordinates.
int g_left = 0, g_top = 0, g_right = 79, g_bottom = 24;
int g_pendingScan = -1;  // scan code of an extended key whose 0 was already returned

void FullWindow() {
  g_left = 0;
  g_top = 0;
  g_right = pc::kColumns - 1;
  g_bottom = bios::Rows() - 1;
}

// There is no bounds check here: callers must pass a cell on the screen. The attribute goes in the
// high byte, so 07h with 'A' stores 0741h.
void PutCell(int row, int column, uint8_t ch) {
  reinterpret_cast<uint16_t*>(bios::VideoMemory())[row * pc::kColumns + column] =
      static_cast<uint16_t>(TextAttr << 8 | ch);
}

}  // namespace

void Init() {
  FullWindow();
  TextAttr = 0x07;
  g_pendingScan = -1;
}

void TextMode(int mode) {
  int base = mode & 0xFF;
  bios::SetVideoMode(base == kMono ? kMono : kCO80);
  if (mode & kFont8x8) bios::LoadFont8x8();
  FullWindow();
}

int LastMode() {
  return static_cast<int>(pc::Platform().modeNumber.load());
}
int ScreenRows() {
  return bios::Rows();
}

// Bounds that do not fit leave the old window and cursor as they were. Window(1, 1, 80, 25) stores
// 0, 0, 79, 24.
void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > pc::kColumns || y2 > bios::Rows()) return;
  g_left = x1 - 1;
  g_top = y1 - 1;
  g_right = x2 - 1;
  g_bottom = y2 - 1;
  GotoXY(1, 1);
}

void GotoXY(int x, int y) {
  int column = g_left + x - 1, row = g_top + y - 1;
  if (x < 1 || y < 1 || column > g_right || row > g_bottom) return;
  bios::SetCursorPos(row, column);
}

int WhereX() {
  int row, column;
  bios::GetCursorPos(row, column);
  return column - g_left + 1;
}

int WhereY() {
  int row, column;
  bios::GetCursorPos(row, column);
  return row - g_top + 1;
}

void Write(std::string_view text) {
  int row, column;
  bios::GetCursorPos(row, column);
  // The cursor may lie outside the window; clamping it first keeps the writes below inside.
  row = std::clamp(row, g_top, g_bottom);
  column = std::clamp(column, g_left, g_right);
  for (unsigned char ch : text) {
    switch (ch) {
      case 7:
        break;
      case 8:
        if (column > g_left) --column;
        break;
      case 10:
        ++row;
        break;
      case 13:
        column = g_left;
        break;
      default:
        PutCell(row, column, ch);
        if (++column > g_right) {
          column = g_left;
          ++row;
        }
    }
    // Tested after each character, so filling the window's last cell scrolls at once, without
    // waiting for more text.
    if (row > g_bottom) {
      bios::ScrollUp(1, TextAttr, g_top, g_left, g_bottom, g_right);
      row = g_bottom;
    }
  }
  bios::SetCursorPos(row, column);
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrEol() {
  int row, column;
  bios::GetCursorPos(row, column);
  for (int c = column; c <= g_right; ++c) PutCell(row, c, ' ');
  // Cells written directly signal nothing by themselves, so the change is announced here.
  pc::NotifyChanged();
}

void ClrScr() {
  for (int r = g_top; r <= g_bottom; ++r)
    for (int c = g_left; c <= g_right; ++c) PutCell(r, c, ' ');
  bios::SetCursorPos(g_top, g_left);
}

void Delay(int ms) {
  pc::Delay(ms);
}

// The scan code of an extended key is already waiting: no idle call before it, so a
// program never sleeps (or, headless, ends its script) between the two halves of a key.
bool KeyPressed() {
  if (g_pendingScan >= 0) return true;
  pc::Idle();
  return bios::KeyWaiting();
}

char ReadKey() {
  if (g_pendingScan < 0) pc::Idle();
  if (g_pendingScan >= 0) {
    char scan = static_cast<char>(g_pendingScan);
    g_pendingScan = -1;
    return scan;
  }
  uint16_t key = bios::ReadKey();
  uint8_t ascii = key & 0xFF;
  // F1 arrives as 3B00h: this call returns 0 and the next returns 3Bh. E0h counts as a prefix only
  // with a nonzero scan code; otherwise it is an ordinary character.
  if (ascii == 0 || (ascii == 0xE0 && (key >> 8) != 0)) {
    g_pendingScan = key >> 8;
    return 0;
  }
  return static_cast<char>(ascii);
}

}  // namespace crt
