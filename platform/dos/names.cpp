// DOS names over host names: the characters of 8.3 names, case mapping in code page 437,
// the stable aliases of host names that are not 8.3 names, and DOS wildcard matching.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"
#include "platform/pc/cp437.h"

namespace dos::detail {
namespace {

// Lower and upper case pairs of code page 437 beyond ASCII.
constexpr uint8_t kCasePairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                     {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

// Base letters of U+00C0..U+00FF for the cleaned part of an alias ('.' drops the character).
constexpr char kLatin1Base[] = "AAAAAAACEEEEIIIIDNOOOOO.OUUUUY.SAAAAAAACEEEEIIIIDNOOOOO.OUUUUY.Y";

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Next code point of UTF-8 text; invalid bytes come back as 0xFFFFFFFF, one at a time.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  uint8_t c = s[i++];
  if (c < 0x80) return c;
  int more = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
  if (c >= 0xF8) more = -1;
  if (more < 0 || i + more > s.size()) return 0xFFFFFFFF;
  uint32_t cp = c & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    uint8_t d = s[i + k];
    if ((d & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = cp << 6 | (d & 0x3F);
  }
  i += more;
  return cp;
}

// The first `most` characters of a host name an alias may show: upper-case listing
// characters, Latin letters without their accents, nothing else.
std::string Clean(std::string_view s, size_t most) {
  std::string out;
  for (size_t i = 0; i < s.size() && out.size() < most;) {
    uint32_t cp = NextCodePoint(s, i);
    char c = 0;
    if (cp < 0x80) {
      c = char(UpperChar(uint8_t(cp)));
      if (c == '.' || !IsShortNameChar(uint8_t(c))) c = 0;
    } else if (cp >= 0xC0 && cp <= 0xFF && kLatin1Base[cp - 0xC0] != '.') {
      c = kLatin1Base[cp - 0xC0];
    }
    if (c) out += c;
  }
  return out;
}

uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// FCB form of a name or pattern: 8 + 3 characters padded with blanks, "*" filling its field
// with "?". "." and ".." stay as they are.
void ToFcb(std::string_view s, char out[11]) {
  std::memset(out, ' ', 11);
  if (s == "." || s == "..") {
    std::memcpy(out, s.data(), s.size());
    return;
  }
  size_t i = 0;
  for (int field = 0; field < 2; ++field) {
    int start = field ? 8 : 0, width = field ? 3 : 8;
    for (int k = 0; i < s.size() && s[i] != '.';) {
      if (s[i] == '*') {
        for (; k < width; ++k) out[start + k] = '?';
        ++i;
      } else {
        if (k < width) out[start + k++] = s[i];
        ++i;
      }
    }
    if (i < s.size()) ++i;  // the dot
  }
}

}  // namespace

uint8_t UpperChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x80)
    for (auto& p : kCasePairs)
      if (p[0] == c) return p[1];
  return c;
}

uint8_t LowerChar(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x80)
    for (auto& p : kCasePairs)
      if (p[1] == c) return p[0];
  return c;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(UpperChar(uint8_t(c)));
  return out;
}

bool IsShortNameChar(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool IsDeviceStem(std::string_view stem) {
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CLOCK$")
    return true;
  return stem.size() == 4 && (stem.substr(0, 3) == "COM" || stem.substr(0, 3) == "LPT") &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool IsShortName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : stem)
    if (!IsShortNameChar(uint8_t(c))) return false;
  for (char c : ext)
    if (!IsShortNameChar(uint8_t(c))) return false;
  return !IsDeviceStem(stem);
}

bool NormalizePart(std::string_view part, bool wildcards, std::string& out) {
  out.clear();
  size_t dot = part.find('.');
  std::string_view stem = part.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : part.substr(dot + 1);
  if (stem.empty() || ext.find('.') != std::string_view::npos) return false;
  auto ok = [&](uint8_t c) {
    return IsShortNameChar(UpperChar(c)) || c >= 0x80 || (wildcards && (c == '*' || c == '?'));
  };
  for (char c : stem)
    if (!ok(uint8_t(c))) return false;
  for (char c : ext)
    if (!ok(uint8_t(c))) return false;
  // DOS cuts the stem to 8 and the extension to 3 characters.
  out = Upper(stem.substr(0, 8));
  if (!ext.empty()) {
    out += '.';
    out += Upper(ext.substr(0, 3));
  }
  return true;
}

std::string DisplayText(std::string_view hostName) {
  // Code page 437 by Unicode, built once from the table of its upper half.
  static const auto* const kByCodePoint = [] {
    auto* map = new std::unordered_map<uint32_t, uint8_t>;
    for (int i = 0; i < 128; ++i) (*map)[pc::Cp437ToUnicode(uint8_t(0x80 + i))] = uint8_t(0x80 + i);
    return map;
  }();
  std::string out;
  out.reserve(hostName.size());
  for (size_t i = 0; i < hostName.size();) {
    uint32_t cp = NextCodePoint(hostName, i);
    if (cp >= 0x20 && cp < 0x7F) {
      out += char(cp);
      continue;
    }
    auto it = cp == 0xFFFFFFFF ? kByCodePoint->end() : kByCodePoint->find(cp);
    out += it == kByCodePoint->end() ? kNoGlyph : char(it->second);
  }
  return out;
}

std::string HostNameForNew(std::string_view dosName) {
  std::string out;
  for (char ch : dosName) {
    uint8_t c = LowerChar(uint8_t(ch));
    AppendUtf8(out, c < 0x80 ? c : pc::Cp437ToUnicode(c));
  }
  return out;
}

AliasBase MakeAliasBase(std::string_view hostName) {
  size_t lead = hostName.find_first_not_of('.');
  if (lead == std::string_view::npos) lead = hostName.size();
  std::string_view body = hostName.substr(lead);
  size_t dot = body.rfind('.');
  std::string_view stemPart = body.substr(0, dot);
  std::string_view extPart = dot == std::string_view::npos ? "" : body.substr(dot + 1);
  // Only the first cleaned characters are used: two of the stem (the extension's when the
  // stem has fewer) and three of the extension.
  std::string stem = Clean(stemPart, 2), ext = Clean(extPart, 3);
  std::string two = stem;
  for (size_t i = 0; two.size() < 2 && i < ext.size(); ++i) two += ext[i];
  while (two.size() < 2) two += '_';
  uint32_t h = Fnv1a(hostName);
  unsigned folded = (h >> 16 ^ h) & 0xFFFF;
  static const char kHex[] = "0123456789ABCDEF";
  AliasBase base;
  base.stem = two;
  for (int shift = 12; shift >= 0; shift -= 4) base.stem += kHex[folded >> shift & 0xF];
  base.ext = std::move(ext);
  return base;
}

std::string AliasName(const AliasBase& base, int number, bool exeView) {
  char digits[12];
  int count = 0;
  for (unsigned v = unsigned(number); count == 0 || v; v /= 10)
    digits[count++] = char('0' + v % 10);
  char tail[16];
  int tailLen = 0;
  tail[tailLen++] = '~';
  while (count) tail[tailLen++] = digits[--count];
  size_t stemLen = std::min(base.stem.size(), size_t(8 - tailLen));
  std::string name;
  name.reserve(12);
  name.append(base.stem, 0, stemLen);
  name.append(tail, size_t(tailLen));
  if (!base.ext.empty()) {
    name += '.';
    name += base.ext;
  } else if (exeView) {
    name += ".EXE";
  }
  return name;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool WildMatch(std::string_view pattern, std::string_view name) {
  char p[11], n[11];
  ToFcb(pattern, p);
  ToFcb(name, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace dos::detail

namespace dos {

std::string HostText(std::string_view cp437) {
  std::string out;
  for (char ch : cp437) {
    uint8_t c = uint8_t(ch);
    detail::AppendUtf8(out, c < 0x80 ? c : pc::Cp437ToUnicode(c));
  }
  return out;
}

}  // namespace dos
