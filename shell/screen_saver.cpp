#include "shell/screen_saver.h"

#include <cstring>
#include <random>

#include "console/console.h"
#include "platform/pc/clock.h"
#include "platform/pc/pc.h"
#include "state/config.h"

namespace krilmain {

namespace {

constexpr int kStars = 50;
constexpr int kStarTable = 10000;  // offset of the star positions in WorkBuffer
constexpr uint16_t kBlankCell = 0x0720;

// Used when the program's WorkBuffer has not been taken (a test calling the saver alone).
uint8_t g_fallbackBuffer[kStarTable + 2 * kStars + 2];

uint8_t* Buffer() {
  return WorkBuffer ? WorkBuffer : g_fallbackBuffer;
}

bool MouseMoved() {
  if (!MousePresent) return false;
  int column, row, buttons;
  MouseState(column, row, buttons);
  return column != Cfg.MouseCol || row != Cfg.MouseRow;
}

bool Wake() {
  return KeyPressed() || MouseMoved();
}

void CopyScreen(uint8_t* buffer, bool out) {
  int cells = ScreenBytes() / 2;
  for (int i = 0; i < cells; ++i) {
    int column = i % ScreenColumns + 1, row = i / ScreenColumns + 1;
    if (out) {
      uint16_t cell = ReadCell(column, row);
      buffer[2 * i] = static_cast<uint8_t>(cell);
      buffer[2 * i + 1] = static_cast<uint8_t>(cell >> 8);
    } else {
      WriteCell(column, row, static_cast<uint16_t>(buffer[2 * i + 1] << 8 | buffer[2 * i]));
    }
  }
}

// One step of the curtain: the left half moves one column left, the right half one column
// right, and blanks open up in the middle.
void CurtainStep() {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column < 40; ++column) WriteCell(column, row, ReadCell(column + 1, row));
    WriteCell(40, row, kBlankCell);
    for (int column = ScreenColumns; column > 41; --column)
      WriteCell(column, row, ReadCell(column - 1, row));
    WriteCell(41, row, kBlankCell);
  }
}

// Returns true when the saver must end (the mouse moved, or a key after the stars went).
bool Stars(std::minstd_rand& random) {
  uint8_t* table = Buffer() + kStarTable;
  std::uniform_int_distribution<int> columns(1, ScreenColumns);
  for (;;) {
    std::uniform_int_distribution<int> rows(1, ScreenRows);
    for (int i = 1; i <= kStars; ++i) {
      int column, row;
      // A character in the bottom-right cell would scroll the screen.
      do {
        column = columns(random);
        row = rows(random);
      } while (column == ScreenColumns && row == ScreenRows);
      table[2 * i - 1] = static_cast<uint8_t>(column);
      table[2 * i] = static_cast<uint8_t>(row);
      GotoXY(column, row);
      Write("*");
      Delay(50);
      if (KeyPressed()) break;
      if (MouseMoved()) return true;
    }
    for (int i = 1; i <= kStars; ++i) {
      int column = table[2 * i - 1], row = table[2 * i];
      if (column >= 1 && row >= 1 && !(column == ScreenColumns && row == ScreenRows)) {
        GotoXY(column, row);
        Write(" ");
      }
      Delay(50);
      if (KeyPressed()) break;
      if (MouseMoved()) return true;
    }
    if (KeyPressed()) return true;
  }
}

}  // namespace

void ScreenSaver() {
  // The curtain and the stars poll the keyboard between their steps: short idle calls.
  pc::IdleLimit animation(5);
  int cursorColumn = WhereX(), cursorRow = WhereY();
  HideCursor();
  uint8_t* buffer = Buffer();
  CopyScreen(buffer, true);
  // Stars not yet placed in this run have no position to erase.
  std::memset(buffer + kStarTable, 0, 2 * kStars + 2);

  bool woken = false;
  if (!SnowCheck) {
    for (int step = 0; step < 40 && !woken; ++step) {
      CurtainStep();
      woken = Wake();
    }
  }
  if (!woken) {
    SetColours(kBlack, kLightGrey);
    pc::DateTime now = pc::Now();
    std::minstd_rand random(static_cast<unsigned>(
        ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths + 1));
    Stars(random);
  }

  CopyScreen(buffer, false);
  GotoXY(cursorColumn, cursorRow);
  SetCursorShape(kNormalCursorStart, kNormalCursorEnd);
  Delay(333);
  while (KeyPressed()) ReadKey();
}

}  // namespace krilmain
