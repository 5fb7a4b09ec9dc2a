/*
 * Keeps a text screen as character and attribute words in the PC memory, with its mode, size and
 * cursor in the BIOS data area. Nothing is drawn here: services that change something call
 * pc::NotifyChanged. The cursor position may lie off the screen, so the services that write or
 * read at the cursor check or clamp it themselves. WriteTeletype is built on ScrollUp and
 * SetCursorPos and leaves the notifying to them.
 */
#include <algorithm>

#include "platform/pc/bios.h"
#include "platform/pc/internal.h"

namespace bios {

using pc::detail::Read16;
using pc::detail::Write16;

namespace {

// Does no range check; callers clamp first. A row is pc::kColumns wide whatever Columns() says.
uint16_t* Cell(int row, int column) {
  return reinterpret_cast<uint16_t*>(VideoMemory()) + row * pc::kColumns + column;
}

void Fill(int row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) *Cell(row, c) = uint16_t(attr) << 8 | ' ';
}

// Cuts a window to the current mode: rows 0 to 99 become 0 to 24 on a 25-row screen.
void ClampWindow(int& top, int& left, int& bottom, int& right) {
  top = std::clamp(top, 0, Rows() - 1);
  bottom = std::clamp(bottom, 0, Rows() - 1);
  left = std::clamp(left, 0, pc::kColumns - 1);
  right = std::clamp(right, 0, pc::kColumns - 1);
}

}  // namespace

uint16_t Equipment() {
  return Read16(pc::kBdaEquipment);
}
bool Monochrome() {
  // Either bit alone still means colour.
  return (Equipment() & 0x30) == 0x30;
}
uint16_t VideoSegment() {
  return Monochrome() ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
}
uint8_t* VideoMemory() {
  return pc::At(VideoSegment(), 0);
}
uint8_t VideoMode() {
  return pc::Memory()[pc::kBdaVideoMode];
}
int Rows() {
  return pc::Memory()[pc::kBdaRowsMinus1] + 1;
}
int Columns() {
  return Read16(pc::kBdaColumns);
}

void SetVideoMode(uint8_t mode) {
  uint8_t* mem = pc::Memory();
  mem[pc::kBdaVideoMode] = mode;
  Write16(pc::kBdaColumns, pc::kColumns);
  pc::Platform().terminalMode = 0;
  mem[pc::kBdaRowsMinus1] = 24;
  Write16(pc::kBdaCharHeight, 16);
  Write16(pc::kBdaPageSize, 4096);
  pc::Platform().modeNumber = mode;
  // Clears all kMaxRows rows, not just the 25 shown. The memory cleared follows the equipment
  // word, not `mode`.
  for (int i = 0; i < pc::kColumns * pc::kMaxRows; ++i)
    reinterpret_cast<uint16_t*>(VideoMemory())[i] = 0x0720;
  SetCursorPos(0, 0);
  SetCursorShape(6, 7);
  pc::NotifyChanged();
}

void LoadFont8x8() {
  uint8_t* mem = pc::Memory();
  int rows = static_cast<int>(pc::Platform().adapterRows.load());
  // Read before the row byte changes, so that only the added rows are blanked below: from 25 to 50
  // rows, rows 25 to 49 are filled and the text above stays.
  int old = Rows();
  mem[pc::kBdaRowsMinus1] = static_cast<uint8_t>(rows - 1);
  Write16(pc::kBdaCharHeight, 8);
  Write16(pc::kBdaPageSize, static_cast<uint16_t>(rows * pc::kColumns * 2));
  pc::Platform().modeNumber = (pc::Platform().modeNumber & 0xFF) | 0x100;
  for (int r = old; r < rows; ++r) Fill(r, 0, pc::kColumns - 1, 0x07);
  pc::NotifyChanged();
}

void SetCursorPos(int row, int column) {
  // Each coordinate must fit one byte of the position word (row 3, column 10 is 030Ah). The limit
  // is the byte, not the screen.
  row = std::clamp(row, 0, 255);
  column = std::clamp(column, 0, 255);
  auto pos = static_cast<uint16_t>(row << 8 | column);
  if (Read16(pc::kBdaCursorPos) == pos) return;  // programs set it every turn: no redraw
  Write16(pc::kBdaCursorPos, pos);
  pc::NotifyChanged();
}

void GetCursorPos(int& row, int& column) {
  uint16_t pos = Read16(pc::kBdaCursorPos);
  row = pos >> 8;
  column = pos & 0xFF;
}

void SetCursorShape(uint8_t start, uint8_t end) {
  auto shape = static_cast<uint16_t>(start << 8 | end);
  // An unchanged shape causes no notification, as with the position.
  if (Read16(pc::kBdaCursorShape) == shape) return;
  Write16(pc::kBdaCursorShape, shape);
  pc::NotifyChanged();
}

void GetCursorShape(uint8_t& start, uint8_t& end) {
  uint16_t shape = Read16(pc::kBdaCursorShape);
  start = shape >> 8;
  end = shape & 0xFF;
}

void ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  ClampWindow(top, left, bottom, right);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // Compared with the clamped height, so a scroll by the whole window or more simply clears it.
  if (lines <= 0 || lines >= height) lines = height;
  // Copies from the top down, so each row is read before it is overwritten. Scrolling rows 0 to 24
  // by 1 moves rows 1 to 24 up and leaves row 24 to be filled.
  for (int r = top; r + lines <= bottom; ++r)
    std::copy(Cell(r + lines, left), Cell(r + lines, right) + 1, Cell(r, left));
  for (int r = bottom - lines + 1; r <= bottom; ++r) Fill(r, left, right, attr);
  pc::NotifyChanged();
}

void ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  ClampWindow(top, left, bottom, right);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  // Runs from the bottom up for the same reason: the target lies below the source.
  for (int r = bottom; r - lines >= top; --r)
    std::copy(Cell(r - lines, left), Cell(r - lines, right) + 1, Cell(r, left));
  for (int r = top; r < top + lines; ++r) Fill(r, left, right, attr);
  pc::NotifyChanged();
}

void WriteCharAttr(uint8_t ch, uint8_t attr, int count) {
  int row, column;
  GetCursorPos(row, column);
  int total = Rows() * pc::kColumns;
  // Counts cells across row ends: five copies from row 0, column 78 end at row 1, column 2. It
  // stops at the last cell of the screen without scrolling.
  for (int i = row * pc::kColumns + column; count > 0 && i < total; ++i, --count)
    reinterpret_cast<uint16_t*>(VideoMemory())[i] = uint16_t(attr) << 8 | ch;
  pc::NotifyChanged();
}

uint16_t ReadCharAttr() {
  int row, column;
  GetCursorPos(row, column);
  // A cursor off the screen reads as a blank with attribute 07h.
  if (row >= Rows() || column >= pc::kColumns) return 0x0720;
  return *Cell(row, column);
}

void WriteTeletype(uint8_t ch) {
  int row, column;
  GetCursorPos(row, column);
  switch (ch) {
    case 7:
      return;
    case 8:
      if (column > 0) --column;
      break;
    case 10:
      ++row;
      break;
    case 13:
      column = 0;
      break;
    default: {
      // An off-screen cursor writes to the nearest cell on the screen.
      uint16_t* cell = Cell(std::min(row, Rows() - 1), std::min(column, pc::kColumns - 1));
      *cell = static_cast<uint16_t>((*cell & 0xFF00) | ch);
      // Wraps as soon as the last column is written, not at the next character.
      if (++column >= pc::kColumns) {
        column = 0;
        ++row;
      }
    }
  }
  if (row >= Rows()) {
    // The new bottom row takes the attribute of the old one's first cell, so it must be read
    // before the scroll.
    uint8_t attr = static_cast<uint8_t>(*Cell(Rows() - 1, 0) >> 8);
    ScrollUp(1, attr, 0, 0, Rows() - 1, pc::kColumns - 1);
    row = Rows() - 1;
  }
  SetCursorPos(row, column);
}

}  // namespace bios
