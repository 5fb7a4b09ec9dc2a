// UTF-8 on a code page 437 screen: which bytes make a character, the cell each character
// shows as, and the conversions between the two encodings.
#include "framework/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace u8 = fw::utf8;

TEST(Utf8TextTest, WellFormedSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t length;  // of the sequence at the start; 0: none
  };
  const Case cases[] = {
      {"ASCII", "a", 1},
      {"two bytes", "\xC3\xA9", 2},
      {"three bytes", "\xE2\x94\x80", 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4},
      {"past the last code point", "\xF4\x90\x80\x80", 0},
      {"a lone continuation byte", "\x82", 0},
      {"an overlong slash", "\xC0\xAF", 0},
      {"an overlong three-byte form", "\xE0\x80\xAF", 0},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"cut by the end", "\xE2\x94", 0},
      {"a lead byte before ASCII",
       "\xC3"
       "A",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(u8::SequenceLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.length);
    // A text is UTF-8 exactly when its every sequence is, also behind a run of ASCII.
    EXPECT_EQ(u8::IsValid("0123456789" + c.bytes), c.length == c.bytes.size());
  }
  EXPECT_TRUE(u8::IsValid(""));
}

TEST(Utf8TextTest, EveryScreenCharacterComesBackFromItsGlyph) {
  for (int cell = 1; cell < 256; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(u8::CellOf(u8::GlyphOf(static_cast<uint8_t>(cell))), cell);
  }
  EXPECT_EQ(u8::GlyphOf(0x82), U'\u00E9');
  EXPECT_EQ(u8::GlyphOf(0x01), U'\u263A');
  EXPECT_EQ(u8::CellOf(U'\u4E2D'), u8::kNoGlyph);
  EXPECT_EQ(u8::CellOf(U'\U0001F600'), u8::kNoGlyph);
  EXPECT_EQ(u8::CellOf(U'\t'), '\t');
}

TEST(Utf8TextTest, ConversionsKeepTheCharacters) {
  EXPECT_EQ(u8::FromCp437("caf\x82\r\n\t\x01"), "caf\xC3\xA9\r\n\t\x01");
  EXPECT_EQ(u8::ToCp437("caf\xC3\xA9\r\n\xE4\xB8\xAD"), "caf\x82\r\n?");
  // Bytes that are no character stay as they are.
  EXPECT_EQ(u8::ToCp437("a\xFF\xC3"), "a\xFF\xC3");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(u8::ToCp437(u8::FromCp437(all)), all);
}

}  // namespace
