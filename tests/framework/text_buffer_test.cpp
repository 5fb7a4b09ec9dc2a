// The gap buffer under the editor: line navigation with LF and CR LF line ends, line-feed
// counts through inserts and erases around the gap, loading in place.
#include "framework/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextBufferTest, LinesAndCharacters) {
  // "ab\r\ncd\nef\rgh\r\n": a CR LF line, an LF line, a lone CR inside a line, a CR LF end.
  fw::TextBuffer b;
  b.Assign(std::string("ab\r\ncd\nef\rgh\r\n"));
  struct Case {
    size_t pos, start, end, next, prevChar, nextChar;
  };
  const Case cases[] = {
      {0, 0, 2, 4, 0, 1},    {2, 0, 2, 4, 1, 4},      {4, 4, 6, 7, 2, 5},       {6, 4, 6, 7, 5, 7},
      {9, 7, 12, 14, 8, 10}, {12, 7, 12, 14, 11, 14}, {14, 14, 14, 14, 12, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(b.LineStart(c.pos), c.start);
    EXPECT_EQ(b.LineEnd(c.pos), c.end);
    EXPECT_EQ(b.NextLine(c.pos), c.next);
    EXPECT_EQ(b.PrevChar(c.pos), c.prevChar);
    EXPECT_EQ(b.NextChar(c.pos), c.nextChar);
  }
  EXPECT_EQ(b.LineFeeds(), 3u);
  EXPECT_EQ(b.MoveLines(0, 2), 7u);
  EXPECT_EQ(b.MoveLines(0, 10), 14u);  // the empty line after the last LF
  EXPECT_EQ(b.MoveLines(9, -1), 4u);
}

// In UTF-8 text a character's sequence is one step, wherever the gap stands; a byte that
// begins no sequence is one step of its own. In code page 437 text every byte is a step.
TEST(TextBufferTest, Utf8CharactersAreOneStep) {
  // "a", e acute, a CJK character, a stray continuation byte, CR LF, "b".
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\x82\r\nb";
  struct Case {
    size_t pos, next, prev, length;
  };
  const Case utf8[] = {
      {0, 1, 0, 1}, {1, 3, 0, 2}, {3, 6, 1, 3}, {6, 7, 3, 1}, {7, 9, 6, 1}, {9, 10, 7, 1},
  };
  for (size_t gap : {size_t{0}, size_t{2}, size_t{4}, text.size()}) {
    SCOPED_TRACE(gap);
    fw::TextBuffer b;
    b.Assign(std::string(text));
    b.Insert(gap, "");
    b.Insert(gap, "x");  // moves the gap inside a character's bytes
    b.Erase(gap, 1);
    b.utf8 = true;
    for (const Case& c : utf8) {
      SCOPED_TRACE(c.pos);
      EXPECT_EQ(b.NextChar(c.pos), c.next);
      EXPECT_EQ(b.PrevChar(c.pos), c.prev);
      EXPECT_EQ(b.PrevChar(c.next), c.pos);
      EXPECT_EQ(b.CharLength(c.pos), c.length);
    }
    b.utf8 = false;
    EXPECT_EQ(b.NextChar(1), 2u);
    EXPECT_EQ(b.PrevChar(6), 5u);
  }
}

TEST(TextBufferTest, EditsAroundTheGapKeepTextAndCounts) {
  fw::TextBuffer b;
  b.Assign(std::string("one\ntwo\nthree\n"));
  b.Insert(4, "new\n");  // the gap moves to the middle
  b.Insert(0, "x");
  b.Erase(9, 4);  // "two\n"
  EXPECT_EQ(b.Text(0, b.Length()), "xone\nnew\nthree\n");
  EXPECT_EQ(b.LineFeeds(), 3u);
  EXPECT_EQ(b.CountLineFeeds(0, 5), 1u);
  EXPECT_EQ(std::string(b.Part1()) + std::string(b.Part2()), b.Text(0, b.Length()));
  EXPECT_EQ(b.Contiguous(), "xone\nnew\nthree\n");
  // Growing past the gap keeps everything.
  std::string big(200000, 'z');
  b.Insert(5, big);
  EXPECT_EQ(b.Length(), 15u + big.size());
  EXPECT_EQ(b.Text(0, 6), "xone\nz");
  EXPECT_EQ(b.Text(5 + big.size(), 10), "new\nthree\n");
}

TEST(TextBufferTest, LoadInPlaceWithAShortRead) {
  fw::TextBuffer b;
  b.Assign(std::string("old text"));
  char* dest = b.PrepareLoad(10);
  std::memcpy(dest, "ab\ncd", 5);
  b.FinishLoad(5);  // the file was shorter than its size said
  EXPECT_EQ(b.Text(0, b.Length()), "ab\ncd");
  EXPECT_EQ(b.LineFeeds(), 1u);
  b.Insert(0, "!");
  EXPECT_EQ(b.Text(0, b.Length()), "!ab\ncd");
}

TEST(TextBufferTest, MemoryGuardRefusesGrowth) {
  fw::SetTextMemoryLimit(100000);
  fw::TextBuffer b;
  EXPECT_THROW(b.Assign(std::string(200000, 'a')), std::bad_alloc);
  b.Assign(std::string("small"));
  EXPECT_THROW(b.Insert(0, std::string(150000, 'b')), std::bad_alloc);
  EXPECT_EQ(b.Text(0, b.Length()), "small");
  fw::SetTextMemoryLimit(SIZE_MAX);
}

}  // namespace
