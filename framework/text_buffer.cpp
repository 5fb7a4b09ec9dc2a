/*
 * Keeps a text in one array with a movable gap, so that edits near the same place are cheap. The
 * text is the bytes before gapStart_ followed by those from gapEnd_ on; positions taken by the
 * methods ignore the gap, and a position at or past gapStart_ lies gapEnd_ - gapStart_ bytes
 * further on in data_. Each edit moves the gap to its place and keeps lineFeeds_ up to date. The
 * storage of all buffers, gaps included, is added up in g_used and checked against one shared
 * limit.
 */
#include "framework/text_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "framework/utf8_text.h"

namespace fw {

namespace {
constexpr size_t kMinGap = 64 * 1024;

size_t CountLF(const char* p, size_t n) {
  size_t count = 0;
  const char* end = p + n;
  while (p < end) {
    const void* hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (!hit) break;
    ++count;
    p = static_cast<const char*>(hit) + 1;
  }
  return count;
}
size_t g_limit = SIZE_MAX;
size_t g_used = 0;

// Only checks; Adopt does the booking. Shrinking always passes, and the inner min stops the
// subtraction from wrapping when the limit was set below what is already in use: then any growth
// throws.
void Account(size_t oldBytes, size_t newBytes) {
  if (newBytes > oldBytes && newBytes - oldBytes > g_limit - std::min(g_limit, g_used))
    throw std::bad_alloc();
}
}  // namespace

void SetTextMemoryLimit(size_t bytes) {
  g_limit = bytes;
}
size_t TextMemoryLimit() {
  return g_limit;
}

TextBuffer::~TextBuffer() {
  g_used -= std::min(g_used, data_.size());
}

// The old size must be taken off before the swap. Afterwards the caller's vector holds the old
// storage and frees it.
void TextBuffer::Adopt(std::vector<char>& fresh) {
  g_used = g_used - std::min(g_used, data_.size()) + fresh.size();
  data_.swap(fresh);
}

void TextBuffer::Assign(std::string&& text) {
  lineFeeds_ = CountLF(text.data(), text.size());
  Account(data_.size(), text.size() + kMinGap);
  std::vector<char> fresh;
  // Room for the gap is reserved now, so the resize below does not copy the text again.
  fresh.reserve(text.size() + kMinGap);
  fresh.assign(text.begin(), text.end());
  std::string().swap(text);
  gapStart_ = fresh.size();
  fresh.resize(fresh.size() + kMinGap);
  gapEnd_ = fresh.size();
  Adopt(fresh);
}

// Gives the place where the caller writes up to size bytes, just behind a gap at the start.
// FinishLoad must follow with the number really written, because until then the whole area counts
// as text.
char* TextBuffer::PrepareLoad(size_t size) {
  Account(data_.size(), size + kMinGap);
  // The old text goes first, so the peak is one copy of the file.
  g_used -= std::min(g_used, data_.size());
  std::vector<char>().swap(data_);
  std::vector<char> fresh(size + kMinGap);
  Adopt(fresh);
  gapStart_ = 0;
  gapEnd_ = kMinGap;
  lineFeeds_ = 0;
  return data_.data() + kMinGap;
}

// With 1000 bytes prepared and 600 loaded, the text moves up by 400 and gapEnd_ goes from 65536 to
// 65936. The ranges can overlap, hence memmove.
void TextBuffer::FinishLoad(size_t count) {
  size_t room = data_.size() - gapEnd_;
  count = std::min(count, room);
  // The loaded bytes sit behind the gap; the unused tail joins the gap.
  std::memmove(data_.data() + gapEnd_ + (room - count), data_.data() + gapEnd_, count);
  gapEnd_ += room - count;
  lineFeeds_ = CountLineFeeds(0, Length());
}

// Copies only the bytes between the old and new gap positions, to the other side of the gap. The
// position must not exceed Length().
void TextBuffer::MoveGap(size_t pos) {
  size_t gap = gapEnd_ - gapStart_;
  if (pos == gapStart_) return;
  if (pos < gapStart_) {
    std::memmove(data_.data() + pos + gap, data_.data() + pos, gapStart_ - pos);
  } else if (pos > gapStart_) {
    std::memmove(data_.data() + gapStart_, data_.data() + gapEnd_, pos - gapStart_);
  }
  gapStart_ = pos;
  gapEnd_ = pos + gap;
}

void TextBuffer::Reserve(size_t extra) {
  if (gapEnd_ - gapStart_ >= extra) return;
  size_t tail = data_.size() - gapEnd_;
  // Growing by at least half the size keeps repeated inserts from copying the text each time. A
  // memory limit caps this spare room at a quarter of the limit: with 8 MB allowed, a 6 MB buffer
  // grows by 2 MB, not 3, unless extra needs more.
  size_t grow = std::max({extra, kMinGap, data_.size() / 2});
  if (g_limit != SIZE_MAX) grow = std::max(extra, std::min(grow, g_limit / 4));
  Account(data_.size(), data_.size() + grow);
  std::vector<char> fresh(data_.size() + grow);
  size_t newGapEnd = fresh.size() - tail;
  if (gapStart_) std::memcpy(fresh.data(), data_.data(), gapStart_);
  if (tail) std::memcpy(fresh.data() + newGapEnd, data_.data() + gapEnd_, tail);
  // The old storage is given up only once the copy is complete, so a failed allocation leaves the
  // text as it was.
  Adopt(fresh);
  gapEnd_ = newGapEnd;
}

// The text must not point into this buffer, since Reserve and MoveGap can move or free those
// bytes. The gap ends up right behind the new text, ready for the next typed character.
void TextBuffer::Insert(size_t pos, std::string_view text) {
  if (text.empty()) return;
  Reserve(text.size());
  MoveGap(pos);
  std::memcpy(data_.data() + gapStart_, text.data(), text.size());
  gapStart_ += text.size();
  lineFeeds_ += CountLF(text.data(), text.size());
}

void TextBuffer::Erase(size_t pos, size_t count) {
  count = std::min(count, Length() - pos);
  if (count == 0) return;
  // Counted while the bytes are still text; after the gap has swallowed them they are out of
  // reach.
  lineFeeds_ -= CountLineFeeds(pos, pos + count);
  MoveGap(pos);
  gapEnd_ += count;
}

std::string TextBuffer::Text(size_t pos, size_t count) const {
  count = std::min(count, Length() - std::min(pos, Length()));
  std::string out;
  out.reserve(count);
  size_t end = pos + count;
  if (pos < gapStart_) out.append(data_.data() + pos, std::min(end, gapStart_) - pos);
  if (end > gapStart_) {
    size_t from = std::max(pos, gapStart_);
    out.append(data_.data() + gapEnd_ + (from - gapStart_), end - from);
  }
  return out;
}

// Pushes the gap to the end so that the text is one piece. The view holds only until the next
// change to the buffer.
std::string_view TextBuffer::Contiguous() {
  MoveGap(Length());
  return {data_.data(), gapStart_};
}

size_t TextBuffer::CountLineFeeds(size_t from, size_t to) const {
  size_t count = 0;
  if (from < gapStart_) count += CountLF(data_.data() + from, std::min(to, gapStart_) - from);
  if (to > gapStart_) {
    size_t a = std::max(from, gapStart_);
    count += CountLF(data_.data() + gapEnd_ + (a - gapStart_), to - a);
  }
  return count;
}

size_t TextBuffer::FindLF(size_t from) const {
  size_t len = Length();
  if (from < gapStart_) {
    const void* hit = std::memchr(data_.data() + from, '\n', gapStart_ - from);
    if (hit) return static_cast<size_t>(static_cast<const char*>(hit) - data_.data());
    from = gapStart_;
  }
  if (from < len) {
    // Shifted by the gap's size, so that base can be indexed with text positions behind the gap.
    const char* base = data_.data() + gapEnd_ - gapStart_;
    const void* hit = std::memchr(base + from, '\n', len - from);
    if (hit) return static_cast<size_t>(static_cast<const char*>(hit) - base);
  }
  return len;
}

// Looks strictly before the given position and gives npos if there is no line feed.
size_t TextBuffer::FindLFBack(size_t before) const {
  // Raw scans of the two parts: a line of many megabytes is walked on every cursor move.
  if (before > gapStart_) {
    const char* base = data_.data() + (gapEnd_ - gapStart_);
    for (size_t i = before; i > gapStart_; --i)
      if (base[i - 1] == '\n') return i - 1;
    before = gapStart_;
  }
  for (size_t i = before; i > 0; --i)
    if (data_[i - 1] == '\n') return i - 1;
  return std::string::npos;
}

bool TextBuffer::IsLineEnd(size_t pos) const {
  size_t len = Length();
  if (pos >= len) return true;
  uint8_t c = At(pos);
  return c == '\n' || (c == '\r' && pos + 1 < len && At(pos + 1) == '\n');
}

size_t TextBuffer::LineStart(size_t pos) const {
  size_t lf = FindLFBack(std::min(pos, Length()));
  return lf == std::string::npos ? 0 : lf + 1;
}

// Stops before the CR of a CR LF pair: in "ab\r\n" the end is 2. If pos is already on the LF, the
// LF is given, so the result never falls before pos.
size_t TextBuffer::LineEnd(size_t pos) const {
  size_t lf = FindLF(pos);
  if (lf < Length() && lf > pos && At(lf - 1) == '\r') return lf - 1;
  return lf;
}

size_t TextBuffer::NextLine(size_t pos) const {
  size_t lf = FindLF(pos);
  return lf < Length() ? lf + 1 : Length();
}

size_t TextBuffer::PrevLine(size_t pos) const {
  size_t start = LineStart(pos);
  if (start == 0) return 0;
  return LineStart(start - 1);
}

size_t TextBuffer::MoveLines(size_t pos, long long count) const {
  pos = LineStart(pos);
  for (; count > 0 && pos < Length(); --count) {
    size_t next = NextLine(pos);
    // Without a final line feed the last line has no successor: in "a\nb" moving down stops at 2.
    // In "a\nb\n" the empty line at 4 can still be reached.
    if (next == Length() && (Length() == 0 || At(Length() - 1) != '\n')) break;
    pos = next;
  }
  for (; count < 0 && pos > 0; ++count) pos = PrevLine(pos);
  return pos;
}

size_t TextBuffer::CharLength(size_t pos) const {
  size_t len = Length();
  if (pos >= len) return 0;
  if (!utf8 || At(pos) < 0x80) return 1;
  uint8_t bytes[4];
  size_t n = std::min<size_t>(4, len - pos);
  for (size_t i = 0; i < n; ++i) bytes[i] = At(pos + i);
  // A malformed sequence counts as one byte, so stepping through the text always advances.
  return std::max<size_t>(1, utf8::SequenceLength(bytes, n));
}

size_t TextBuffer::NextChar(size_t pos) const {
  size_t len = Length();
  if (pos >= len) return len;
  if (At(pos) == '\r' && pos + 1 < len && At(pos + 1) == '\n') return pos + 2;
  return pos + CharLength(pos);
}

// Mirrors NextChar: a CR LF pair is one step, and bytes that form no valid UTF-8 sequence are
// stepped over singly.
size_t TextBuffer::PrevChar(size_t pos) const {
  if (pos == 0) return 0;
  if (pos >= 2 && At(pos - 1) == '\n' && At(pos - 2) == '\r') return pos - 2;
  if (utf8 && (At(pos - 1) & 0xC0) == 0x80) {
    // Back to the lead byte, if the sequence it begins ends exactly here.
    for (size_t back = 2; back <= 4 && back <= pos; ++back) {
      uint8_t b = At(pos - back);
      if ((b & 0xC0) == 0x80) continue;
      if (CharLength(pos - back) == back) return pos - back;
      break;
    }
  }
  return pos - 1;
}

}  // namespace fw
