// The viewer's view of its file: one 32768-byte window onto it and the two line readers
// that walk it forwards and backwards from `ReadPos`, without any index of lines.
//
// A line is the text between two LFs (or the start or the end of the file). The CRs
// just before its LF, or before the end of the file, belong to the line end: CR LF and
// CR CR LF end a line as LF alone does. A CR anywhere else is an ordinary byte and shows
// as its glyph. Both readers split the text by this one rule, so scrolling up brings back
// exactly the lines that scrolling down showed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos.h"

namespace viewer {

constexpr size_t kWindowSize = 32768;
constexpr int kLineMax = 320;

// One line as read: its first kLineMax bytes (room for 80 characters of UTF-8 text, the
// most a row shows), zero-terminated; longer lines are cut, never split. `length` counts
// the stored bytes, so a zero byte inside a line is kept.
struct Line {
  uint8_t text[kLineMax + 1];
  int length;
};

// Window k holds the file's bytes from 32768 * k on. Offsets are 64-bit, so files far
// beyond 4 GiB are read like any other.
extern uint8_t TextWindow[kWindowSize];
extern uint64_t WindowIndex;
extern size_t WindowLength;
// Offset of the next byte to read: the start of a line or the end of the file.
extern uint64_t ReadPos;

// Forget any window and set `ReadPos` to the start of the file open on `handle`.
void AttachText(dos::Handle handle);
// Seek to window `index` and read it; the bytes read are its length (0 past the end, and
// also after a read error, which the viewer does not report).
size_t LoadWindow(uint64_t index);

// Read the line at `ReadPos` and move `ReadPos` to the start of the next one (or the end
// of the file). True when the line is the file's last.
bool ReadLineForward(Line& line);
// Read the line that ends just before `ReadPos` and move `ReadPos` to its start. True when
// the line is the file's first. At the start of the file it gives an empty first line.
bool ReadLineBackward(Line& line);

}  // namespace viewer
