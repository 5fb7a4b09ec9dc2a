// Turns the PC's text screen into terminal output: the cells that changed since the last
// frame, CP437 glyphs as UTF-8, attributes as VGA colours, the text cursor and the mouse
// cursor, in one string per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

namespace host {

enum class ColourMode { kAnsi16, kTrueColour };

// One picture of the emulated screen, as the BIOS data area and video memory give it.
struct Frame {
  int rows = 25, columns = pc::kColumns;
  // attr << 8 | character, `columns` to a row
  std::vector<uint16_t> cells = std::vector<uint16_t>(pc::kMaxRows * pc::kColumns);
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
  bool cursorBlock = false;
  int mouseRow = -1, mouseColumn = -1;  // the mouse cursor's cell when shown
};

// Reads the frame from the PC memory of this process. withMouse: draw the mouse cursor
// when the driver has it shown.
void CaptureFrame(Frame& frame, bool withMouse);

class Renderer {
 public:
  explicit Renderer(ColourMode mode) : mode_(mode) {}
  // The next frame redraws every cell (after start, resize or a foreign write).
  void Invalidate() { valid_ = false; }
  // The terminal output that brings the terminal from the last frame to `frame`; empty
  // when nothing changed. A terminal smaller than the screen gets a notice instead.
  std::string Render(const Frame& frame, int terminalColumns, int terminalRows);

  // The SGR sequence of an attribute (exposed for tests).
  std::string Sgr(uint8_t attr) const;

 private:
  ColourMode mode_;
  bool valid_ = false;
  bool notice_ = false;
  Frame shown_;
};

}  // namespace host
