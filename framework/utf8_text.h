// UTF-8 text on the PC's screen, whose character set is code page 437: telling whether a
// text is UTF-8, stepping over its characters, the one screen cell each character shows
// as, and the conversions between the two encodings of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw::utf8 {

// The cell a character without a glyph in code page 437 shows as.
constexpr uint8_t kNoGlyph = '?';

// The length (1 to 4) of the well-formed UTF-8 sequence at p[0, n), or 0 when the bytes
// there do not begin one (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut by the end). An ASCII byte is a sequence of 1.
size_t SequenceLength(const uint8_t* p, size_t n);
// True when the whole text is well-formed UTF-8 (an empty or all-ASCII text is).
bool IsValid(std::string_view text);
// The code point of the well-formed sequence of `length` bytes at p.
char32_t Decode(const uint8_t* p, size_t length);

// The screen character showing code point c: ASCII as itself, the glyphs of code page 437
// (the graphics of 01h-1Fh and 7Fh included) as their codes, kNoGlyph for the rest.
uint8_t CellOf(char32_t c);
// The code point a screen character shows (01h is a smiling face, 82h is e acute).
char32_t GlyphOf(uint8_t cell);
// A text in code page 437 as UTF-8: control bytes (TAB, CR, LF ...) and ASCII unchanged,
// every byte from 80h on as the UTF-8 form of its glyph.
std::string FromCp437(std::string_view text);
// A UTF-8 text in code page 437: each character as its cell; bytes that are not part of a
// well-formed sequence stay as they are.
std::string ToCp437(std::string_view text);

}  // namespace fw::utf8
