// Code page 437, the character set of the PC's text screen, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The Unicode glyph of a screen character, 00h-1Fh and 7Fh included (the PC shows a glyph
// for every code: 01h is a smiling face, 7Fh a house).
char32_t Cp437ToUnicode(uint8_t ch);
// Appends the UTF-8 form of the glyph of `ch` to `out`.
void AppendGlyph(std::string& out, uint8_t ch);
// The screen character that shows `c`, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t c);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace pc
