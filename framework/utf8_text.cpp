/*
 * Walks UTF-8 one sequence at a time and maps characters to and from code page 437. SequenceLength
 * is the gate: IsValid and ToCp437 advance by its result, and Decode relies on a length it has
 * accepted. CellOf searches a reverse glyph table, built on first use from the same lookup that
 * FromCp437 uses.
 */
#include "framework/utf8_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/pc/cp437.h"

namespace fw::utf8 {

namespace {

// The PC's glyph of a screen character; all of them lie in the basic plane.
char16_t Glyph16(int cell) {
  return static_cast<char16_t>(pc::Cp437ToUnicode(static_cast<uint8_t>(cell)));
}

using Entry = std::pair<char16_t, uint8_t>;

// Every glyph from 80h on with its screen character, sorted for a binary search.
const std::array<Entry, 160>& ByGlyph() {
  // The loops give 31 + 1 + 128 = 160 entries, filling the array exactly. Change them and the size
  // together: unused zero entries would sit unsorted at the end and mislead the binary search.
  static const std::array<Entry, 160> table = [] {
    std::array<Entry, 160> t{};
    size_t n = 0;
    for (int i = 1; i < 32; ++i) t[n++] = {Glyph16(i), static_cast<uint8_t>(i)};
    t[n++] = {Glyph16(0x7F), 0x7F};
    for (int i = 0x80; i < 0x100; ++i) t[n++] = {Glyph16(i), static_cast<uint8_t>(i)};
    std::sort(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
    return t;
  }();
  return table;
}

// Expects a code point up to U+10FFFF. U+00E9 gives C3 A9: E9h >> 6 is 3, and its low six bits are
// 29h.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool Continuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

size_t SequenceLength(const uint8_t* p, size_t n) {
  if (n == 0) return 0;
  uint8_t b = p[0];
  if (b < 0x80) return 1;
  size_t length;
  uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0h and C1h are left out, as they could only begin overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, so p[1] is read only when it exists.
  if (n < length || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!Continuation(p[i])) return 0;
  return length;
}

bool IsValid(std::string_view text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t n = text.size();
  while (n > 0) {
    // ASCII runs eight bytes at a time: a large file is mostly ASCII.
    while (n >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // The mask tests the top bit of all eight bytes at once, whatever the byte order. On a hit
      // one sequence is taken below, then whole words are tried again.
      if (word & 0x8080808080808080ull) break;
      p += 8;
      n -= 8;
    }
    if (n == 0) break;
    size_t length = SequenceLength(p, n);
    if (length == 0) return false;
    p += length;
    n -= length;
  }
  return true;
}

char32_t Decode(const uint8_t* p, size_t length) {
  static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The lead byte's mask is picked by length. E2 82 AC gives 2, then 82h, then 20ACh.
  char32_t c = p[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

uint8_t CellOf(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  // Without this test the cast below would fold U+1263A onto U+263A.
  if (c > 0xFFFF) return kNoGlyph;
  const auto& table = ByGlyph();
  // Cell 0 sorts before any real cell, so the search lands on the glyph's first entry.
  auto it = std::lower_bound(table.begin(), table.end(), Entry{static_cast<char16_t>(c), 0});
  return it != table.end() && it->first == c ? it->second : kNoGlyph;
}

char32_t GlyphOf(uint8_t cell) {
  if (cell == 0) return 0;
  if (cell < 0x20 || cell >= 0x7F) return Glyph16(cell);
  return cell;
}

std::string FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    // Bytes below 80h bypass the glyph lookup, so a TAB stays a TAB instead of becoming its
    // picture.
    Append(out, b < 0x80 ? b : Glyph16(b));
  }
  return out;
}

std::string ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t n = text.size();
  while (n > 0) {
    size_t length = SequenceLength(p, n);
    if (length == 0) {
      out.push_back(static_cast<char>(*p));
      length = 1;
    } else {
      out.push_back(static_cast<char>(CellOf(Decode(p, length))));
    }
    p += length;
    n -= length;
  }
  return out;
}

}  // namespace fw::utf8
