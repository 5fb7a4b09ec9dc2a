/*
 * Snapshots the emulated screen and turns the difference from the last picture into escape
 * sequences. CaptureFrame fills a Frame from BIOS state and video memory; Render compares it with
 * shown_, writes the changed cells and then remembers the frame. Since shown_ stands for what the
 * terminal displays, each returned string must reach the terminal whole and in order, or
 * Invalidate must be called before the next Render.
 */
#include "platform/host/renderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/pc/bios.h"
#include "platform/pc/cp437.h"
#include "platform/pc/mouse.h"

namespace host {

namespace {

struct Rgb {
  uint8_t r, g, b;
};
// The VGA text palette; 6 is brown, not dark yellow.
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// VGA colour order (blue first) to ANSI order (red first).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  // Holds the longest int, "-2147483648", and its NUL.
  char buf[12];
  int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<size_t>(len));
}

// CUP: cursor position, 1-based.
void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// The DOS mouse driver's default text cursor: screen mask 77FFh, cursor mask 7700h, so
// the colours are inverted and intensity and blink dropped.
uint16_t MouseCell(uint16_t cell) {
  // Yellow on blue, 1Eh, is masked to 16h and inverted to 61h. The XOR changes every colour bit,
  // so the result differs from the cell below it.
  uint8_t attr = static_cast<uint8_t>(((cell >> 8) & 0x77) ^ 0x77);
  return static_cast<uint16_t>(attr << 8 | (cell & 0xFF));
}

}  // namespace

void CaptureFrame(Frame& frame, bool withMouse) {
  frame.rows = std::clamp(bios::Rows(), 1, pc::kMaxTerminalRows);
  frame.columns = std::clamp(bios::Columns(), 1, pc::kMaxTerminalColumns);
  size_t count = static_cast<size_t>(frame.rows * frame.columns);
  // The buffer grows but does not shrink, so its size may exceed the picture; rows * columns says
  // how many cells count.
  if (frame.cells.size() < count) frame.cells.resize(count);
  const auto* video = reinterpret_cast<const uint16_t*>(bios::VideoMemory());
  std::copy(video, video + count, frame.cells.begin());
  int row, column;
  bios::GetCursorPos(row, column);
  uint8_t start, end;
  bios::GetCursorShape(start, end);
  frame.cursorRow = row;
  frame.cursorColumn = column;
  // Start line bit 5 (20h) switches the cursor off; so does a cursor off the screen.
  frame.cursorVisible = !(start & 0x20) && row < frame.rows && column < frame.columns;
  frame.cursorBlock = (end & 0x1F) >= (start & 0x1F) + 3;
  frame.mouseRow = frame.mouseColumn = -1;
  if (withMouse && mouse::CursorShown()) {
    const pc::MouseDriver& m = pc::Platform().mouse;
    // The driver counts 8 units to a cell in both directions: x = 79 is column 9.
    int mr = m.y / 8, mc = m.x / 8;
    if (mr >= 0 && mr < frame.rows && mc >= 0 && mc < frame.columns) {
      frame.mouseRow = mr;
      frame.mouseColumn = mc;
    }
  }
}

// Starts with a reset, so the sequence does not depend on the attribute before it. Bit 7 is blink,
// which leaves three bits for the background. In 16-colour mode 1Eh gives ESC[0;93;44m: 90 +
// kAnsi[6] and 40 + kAnsi[1].
std::string Renderer::Sgr(uint8_t attr) const {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string out = "\x1b[0";
  if (mode_ == ColourMode::kTrueColour) {
    // SGR 38;2 / 48;2: direct colour.
    for (int which = 0; which < 2; ++which) {
      const Rgb& c = kVga[which == 0 ? fg : bg];
      out += which == 0 ? ";38;2;" : ";48;2;";
      AppendNumber(out, c.r);
      out += ';';
      AppendNumber(out, c.g);
      out += ';';
      AppendNumber(out, c.b);
    }
  } else {
    // SGR 30-37 / 90-97 foreground, 40-47 background.
    out += ';';
    AppendNumber(out, (fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
    out += ';';
    AppendNumber(out, 40 + kAnsi[bg]);
  }
  if (attr & 0x80) out += ";5";  // SGR 5: blink
  out += 'm';
  return out;
}

std::string Renderer::Render(const Frame& frame, int terminalColumns, int terminalRows) {
  std::string out;
  if (terminalColumns < frame.columns || terminalRows < frame.rows) {
    // The notice is not repeated while the frame size stays the same. The terminal's own size is
    // not compared, so a new one takes effect here through Invalidate.
    if (notice_ && valid_ && shown_.rows == frame.rows && shown_.columns == frame.columns)
      return out;
    char text[160];
    std::snprintf(text, sizeof text, "KRIL needs a terminal of %d x %d; this one is %d x %d.",
                  frame.columns, frame.rows, terminalColumns, terminalRows);
    // SGR 0, ED 2 (erase display), CUP home, DECTCEM off.
    out = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
    std::string_view rest = text;
    int width = std::max(terminalColumns, 10);
    for (int row = 0; !rest.empty() && row < terminalRows; ++row) {
      MoveTo(out, row, 0);
      size_t take = std::min(rest.size(), static_cast<size_t>(width));
      if (take < rest.size()) {
        // Looks one character past the width, so a word that ends exactly at the edge stays whole:
        // at width 10 the first line is "KRIL needs". A word longer than the line is cut.
        size_t space = rest.substr(0, take + 1).rfind(' ');
        if (space != std::string_view::npos && space > 0) take = space;
      }
      out.append(rest.substr(0, take));
      rest.remove_prefix(take);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    // Makes the next frame that fits a full redraw, as the notice has replaced the picture.
    notice_ = true;
    valid_ = true;
    shown_.rows = frame.rows;
    shown_.columns = frame.columns;
    return out;
  }

  bool full = !valid_ || notice_ || shown_.rows != frame.rows || shown_.columns != frame.columns;
  size_t count = static_cast<size_t>(frame.rows * frame.columns);
  if (shown_.cells.size() < count) shown_.cells.resize(count);
  // BSU: synchronized update (DECSET 2026), so the terminal shows the frame at once.
  out = "\x1b[?2026h";
  // Length with nothing but the opening sequence; if it is unchanged after the loop, no cell was
  // drawn.
  size_t empty = out.size();
  if (full) out += "\x1b[0m\x1b[2J";  // SGR 0, ED 2
  // Where the terminal's cursor stands after the last glyph. Neighbouring changed cells thus need
  // no MoveTo, and the -1 values force a position and an attribute for the first one.
  int atRow = -1, atColumn = -1;
  int attr = -1;
  for (int row = 0; row < frame.rows; ++row) {
    for (int column = 0; column < frame.columns; ++column) {
      int i = row * frame.columns + column;
      uint16_t cell = frame.cells[i];
      if (row == frame.mouseRow && column == frame.mouseColumn) cell = MouseCell(cell);
      uint16_t old = shown_.cells[i];
      // shown_ holds cells without the mouse cursor, so it is applied to both sides before
      // comparing. When the mouse moves over unchanged text, the cell it left and the cell it
      // entered differ and are redrawn.
      if (row == shown_.mouseRow && column == shown_.mouseColumn) old = MouseCell(old);
      if (!full && cell == old) continue;
      if (row != atRow || column != atColumn) MoveTo(out, row, column);
      uint8_t a = static_cast<uint8_t>(cell >> 8);
      if (a != attr) {
        out += Sgr(a);
        attr = a;
      }
      pc::AppendGlyph(out, static_cast<uint8_t>(cell & 0xFF));
      atRow = row;
      // After the last column this equals frame.columns; the next row then gets its own MoveTo,
      // and nothing relies on the terminal wrapping.
      atColumn = column + 1;
    }
  }
  bool cursorChanged =
      full || frame.cursorRow != shown_.cursorRow || frame.cursorColumn != shown_.cursorColumn ||
      frame.cursorVisible != shown_.cursorVisible || frame.cursorBlock != shown_.cursorBlock;
  // Drops the opening sequence when there is nothing to bracket.
  if (out.size() == empty && !cursorChanged) return {};
  if (frame.cursorVisible) {
    // Sent even if the cursor itself did not change, because drawing cells has moved the
    // terminal's cursor.
    MoveTo(out, frame.cursorRow, frame.cursorColumn);
    if (full || !shown_.cursorVisible || frame.cursorBlock != shown_.cursorBlock)
      out += frame.cursorBlock ? "\x1b[1 q" : "\x1b[3 q";   // DECSCUSR blinking block/underline
    if (full || !shown_.cursorVisible) out += "\x1b[?25h";  // DECTCEM on
  } else if (full || shown_.cursorVisible) {
    out += "\x1b[?25l";  // DECTCEM off
  }
  out += "\x1b[?2026l";  // ESU
  shown_.rows = frame.rows;
  shown_.columns = frame.columns;
  // Copies just the cells in use, as either buffer may be longer.
  std::copy(frame.cells.begin(), frame.cells.begin() + static_cast<long>(count),
            shown_.cells.begin());
  shown_.cursorRow = frame.cursorRow;
  shown_.cursorColumn = frame.cursorColumn;
  shown_.cursorVisible = frame.cursorVisible;
  shown_.cursorBlock = frame.cursorBlock;
  shown_.mouseRow = frame.mouseRow;
  shown_.mouseColumn = frame.mouseColumn;
  valid_ = true;
  notice_ = false;
  return out;
}

}  // namespace host
