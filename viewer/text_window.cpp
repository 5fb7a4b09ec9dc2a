#include "viewer/text_window.h"

#include <algorithm>
#include <cstring>

namespace viewer {

uint8_t TextWindow[kWindowSize];
uint64_t WindowIndex = 0;
size_t WindowLength = 0;
uint64_t ReadPos = 0;

namespace {

dos::Handle g_handle = dos::kNoHandle;
bool g_loaded = false;

uint64_t WindowStart() {
  return WindowIndex * kWindowSize;
}

// Makes the window holding `pos` the loaded one. False when `pos` lies at or past the end
// of the file as far as that window's read says.
bool Available(uint64_t pos) {
  uint64_t index = pos / kWindowSize;
  if (!g_loaded || index != WindowIndex) LoadWindow(index);
  return pos - WindowStart() < WindowLength;
}

// The byte at `pos`, or -1 when there is none.
int ByteAt(uint64_t pos) {
  return Available(pos) ? TextWindow[pos - WindowStart()] : -1;
}

// Offset of the last LF in p[0, n), or -1. Eight bytes at a time: a line of several GiB
// (a sparse file's hole reads as one) is stepped over at memory speed.
ptrdiff_t LastLf(const uint8_t* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p + n - 8, 8);
    uint64_t x = word ^ (kOnes * '\n');
    if ((x - kOnes) & ~x & kHighs) break;
    n -= 8;
  }
  while (n > 0) {
    --n;
    if (p[n] == '\n') return static_cast<ptrdiff_t>(n);
  }
  return -1;
}

size_t TrailingCrs(const uint8_t* p, size_t n) {
  size_t count = 0;
  while (count < n && p[n - 1 - count] == '\r') ++count;
  return count;
}

// Appends p[0, n), or n zero bytes when p is null (a hole), up to kLineMax bytes.
void Append(Line& line, const uint8_t* p, uint64_t n) {
  size_t take = static_cast<size_t>(std::min<uint64_t>(n, kLineMax - line.length));
  if (p)
    std::memcpy(line.text + line.length, p, take);
  else
    std::memset(line.text + line.length, 0, take);
  line.length += static_cast<int>(take);
}

// Puts p[0, n) (zeros when p is null) in front of what the line holds, keeping only the
// first kLineMax bytes.
void Prepend(Line& line, const uint8_t* p, uint64_t n) {
  if (n >= static_cast<uint64_t>(kLineMax)) {
    if (p)
      std::memcpy(line.text, p, kLineMax);
    else
      std::memset(line.text, 0, kLineMax);
    line.length = kLineMax;
    return;
  }
  size_t count = static_cast<size_t>(n);
  size_t keep = std::min(static_cast<size_t>(line.length), kLineMax - count);
  std::memmove(line.text + count, line.text, keep);
  if (p)
    std::memcpy(line.text, p, count);
  else
    std::memset(line.text, 0, count);
  line.length = static_cast<int>(count + keep);
}

// True when the window holding `pos` is the one loaded.
bool Loaded(uint64_t pos) {
  return g_loaded && pos / kWindowSize == WindowIndex;
}

// The bytes of a hole from `pos` on, before the next stored data (0 when data is there).
// A hole reads as zero bytes, so it holds no line end and needs no reading: a sparse
// file's hole of many GiB costs a few system calls, and fills no memory with zeros.
uint64_t HoleFrom(uint64_t pos) {
  int64_t data = 0;
  if (dos::NextData(g_handle, static_cast<int64_t>(pos), data) != dos::kOk ||
      static_cast<uint64_t>(data) <= pos)
    return 0;
  return static_cast<uint64_t>(data) - pos;
}

// Where the hole that ends at `end` begins, or `end` when the window before it holds data.
// The smallest x with no data in [x, end) is found by halving, each step one seek.
uint64_t HoleStartBefore(uint64_t end) {
  if (end < kWindowSize) return end;
  uint64_t hi = end - kWindowSize;
  if (HoleFrom(hi) < kWindowSize) return end;
  uint64_t lo = 0;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (HoleFrom(mid) >= end - mid)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

void AttachText(dos::Handle handle) {
  g_handle = handle;
  g_loaded = false;
  WindowIndex = 0;
  WindowLength = 0;
  ReadPos = 0;
}

size_t LoadWindow(uint64_t index) {
  WindowIndex = index;
  WindowLength = 0;
  g_loaded = true;
  int64_t position = 0;
  if (dos::Seek(g_handle, static_cast<int64_t>(index * kWindowSize), dos::kFromStart, position) !=
      dos::kOk)
    return 0;
  // A read may return less than asked before the end of the file (a pipe-like file system,
  // a signal); only a read of nothing is the end.
  while (WindowLength < kWindowSize) {
    size_t done = 0;
    if (dos::Read(g_handle, TextWindow + WindowLength, kWindowSize - WindowLength, done) !=
            dos::kOk ||
        done == 0)
      break;
    WindowLength += done;
  }
  return WindowLength;
}

bool ReadLineForward(Line& line) {
  line.length = 0;
  uint64_t pos = ReadPos;
  uint64_t total = 0, crs = 0;
  for (;;) {
    if (pos % kWindowSize == 0 && !Loaded(pos)) {
      uint64_t hole = HoleFrom(pos);
      Append(line, nullptr, hole);
      if (hole) crs = 0;
      total += hole;
      pos += hole;
    }
    if (!Available(pos)) break;
    size_t offset = static_cast<size_t>(pos - WindowStart());
    const uint8_t* p = TextWindow + offset;
    size_t n = WindowLength - offset;
    const void* lf = std::memchr(p, '\n', n);
    size_t text = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) : n;
    Append(line, p, text);
    size_t run = TrailingCrs(p, text);
    crs = run == text ? crs + run : run;
    total += text;
    pos += text;
    if (lf) {
      ++pos;
      break;
    }
  }
  ReadPos = pos;
  uint64_t shown = total - crs;
  if (static_cast<uint64_t>(line.length) > shown) line.length = static_cast<int>(shown);
  line.text[line.length] = 0;
  return !Available(ReadPos);
}

bool ReadLineBackward(Line& line) {
  line.length = 0;
  uint64_t end = ReadPos;
  if (end > 0 && ByteAt(end - 1) == '\n') --end;
  while (end > 0 && ByteAt(end - 1) == '\r') --end;
  uint64_t start = end;
  // A byte that cannot be read (the file shrank under the viewer) stops the line there,
  // so every step back ends.
  while (start > 0) {
    if (start % kWindowSize == 0 && !Loaded(start - 1)) {
      uint64_t from = HoleStartBefore(start);
      Prepend(line, nullptr, start - from);
      start = from;
      if (start == 0) break;
    }
    if (!Available(start - 1)) break;
    size_t upto = static_cast<size_t>(start - WindowStart());
    ptrdiff_t lf = LastLf(TextWindow, upto);
    size_t from = static_cast<size_t>(lf + 1);
    Prepend(line, TextWindow + from, upto - from);
    start = WindowStart() + from;
    if (lf >= 0) break;
  }
  ReadPos = start;
  line.text[line.length] = 0;
  return start == 0;
}

}  // namespace viewer
