#include "framework/utf8_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace fw::utf8 {

namespace {

// The glyphs of the screen characters 00h-1Fh (00h shows as a blank) and 80h-FFh.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kHouse = 0x2302;  // 7Fh
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Entry = std::pair<char16_t, uint8_t>;

// Every glyph from 80h on with its screen character, sorted for a binary search.
const std::array<Entry, 160>& ByGlyph() {
  static const std::array<Entry, 160> table = [] {
    std::array<Entry, 160> t{};
    size_t n = 0;
    for (int i = 1; i < 32; ++i) t[n++] = {kLow[i], static_cast<uint8_t>(i)};
    t[n++] = {kHouse, 0x7F};
    for (int i = 0; i < 128; ++i) t[n++] = {kHigh[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
    return t;
  }();
  return table;
}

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
  char32_t c = p[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

uint8_t CellOf(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  if (c > 0xFFFF) return kNoGlyph;
  const auto& table = ByGlyph();
  auto it = std::lower_bound(table.begin(), table.end(), Entry{static_cast<char16_t>(c), 0});
  return it != table.end() && it->first == c ? it->second : kNoGlyph;
}

char32_t GlyphOf(uint8_t cell) {
  if (cell < 0x20) return kLow[cell];
  if (cell == 0x7F) return kHouse;
  return cell < 0x80 ? cell : kHigh[cell - 0x80];
}

std::string FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    Append(out, b < 0x80 ? b : kHigh[b - 0x80]);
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
