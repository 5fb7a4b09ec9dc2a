// The renderer: a video memory fixture gives the expected escape output, a second frame
// with one changed cell writes only that cell, and the glyph and colour tables hold.
#include "platform/host/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/cp437.h"

namespace host {
namespace {

std::string Blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// One row, so the whole expected output can be written out.
Frame OneRow() {
  Frame f;
  f.rows = 1;
  for (int c = 0; c < 80; ++c) f.cells[c] = 0x0720;
  f.cells[0] = 0x1E00 | 'H';
  f.cells[1] = 0x1E00 | 'i';
  f.cells[2] = 0x0701;         // smiling face
  f.cells[3] = 0x8FC9;         // blinking bright white frame corner
  f.cells[79] = 0x4F00 | 'Z';  // the last column too
  f.cursorRow = 0;
  f.cursorColumn = 5;
  f.cursorVisible = true;
  f.cursorBlock = false;
  return f;
}

TEST(Renderer, FixtureRendersToTheExpectedOutput) {
  Renderer r(ColourMode::kAnsi16);
  std::string expected =
      "\x1b[?2026h\x1b[0m\x1b[2J\x1b[1;1H"
      "\x1b[0;93;44mHi"
      "\x1b[0;37;40m\xe2\x98\xba"
      "\x1b[0;97;40;5m\xe2\x95\x94"
      "\x1b[0;37;40m" +
      Blanks(75) +
      "\x1b[0;97;41mZ"
      "\x1b[1;6H\x1b[3 q\x1b[?25h\x1b[?2026l";
  EXPECT_EQ(r.Render(OneRow(), 80, 24), expected);
}

TEST(Renderer, OneChangedCellWritesOnlyThatCell) {
  Renderer r(ColourMode::kAnsi16);
  Frame f = OneRow();
  r.Render(f, 80, 24);
  EXPECT_EQ(r.Render(f, 80, 24), "") << "nothing changed, nothing written";
  f.cells[40] = 0x1700 | 'X';
  std::string out = r.Render(f, 80, 24);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[1;41H\x1b[0;37;44mX\x1b[1;6H\x1b[?2026l");
  f.cursorVisible = false;
  EXPECT_EQ(r.Render(f, 80, 24), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
}

TEST(Renderer, TrueColourUsesTheVgaPalette) {
  Renderer r(ColourMode::kTrueColour);
  EXPECT_EQ(r.Sgr(0x1E), "\x1b[0;38;2;255;255;85;48;2;0;0;170m");
  EXPECT_EQ(r.Sgr(0x06), "\x1b[0;38;2;170;85;0;48;2;0;0;0m") << "6 is brown";
  EXPECT_EQ(r.Sgr(0xF0), "\x1b[0;38;2;0;0;0;48;2;170;170;170;5m") << "bit 7 blinks";
  Renderer ansi(ColourMode::kAnsi16);
  EXPECT_EQ(ansi.Sgr(0x30), "\x1b[0;30;46m");
  EXPECT_EQ(ansi.Sgr(0x4F), "\x1b[0;97;41m");
}

TEST(Renderer, MouseCursorIsAnInvertedCellThatMoves) {
  Renderer r(ColourMode::kAnsi16);
  Frame f = OneRow();
  f.mouseRow = 0;
  f.mouseColumn = 10;
  r.Render(f, 80, 24);
  f.mouseColumn = 11;
  // The old cell goes back to 07h, the new one shows 70h (colours inverted).
  EXPECT_EQ(r.Render(f, 80, 24),
            "\x1b[?2026h\x1b[1;11H\x1b[0;37;40m \x1b[0;30;47m \x1b[1;6H\x1b[?2026l");
}

TEST(Renderer, SmallTerminalShowsANoticeUntilResized) {
  Renderer r(ColourMode::kAnsi16);
  Frame f;
  f.rows = 25;
  for (auto& c : f.cells) c = 0x0720;
  std::string notice = r.Render(f, 60, 20);
  EXPECT_NE(notice.find("KRIL needs a terminal of 80 x 25; this one is 60 x 20."),
            std::string::npos)
      << notice;
  EXPECT_EQ(r.Render(f, 60, 20), "") << "the notice is not written again";
  f.cells[0] = 0x0700 | 'A';  // the program goes on drawing meanwhile
  EXPECT_EQ(r.Render(f, 60, 20), "");
  std::string back = r.Render(f, 80, 25);
  EXPECT_EQ(back.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u) << "a full redraw follows";
  EXPECT_NE(back.find("\x1b[1;1H\x1b[0;37;40mA"), std::string::npos);
}

TEST(Cp437, GlyphTable) {
  struct Case {
    uint8_t ch;
    char32_t glyph;
  } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x0A, U'\u25D9'}, {0x1B, U'\u2190'},
               {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
               {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
               {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(pc::Cp437ToUnicode(c.ch), c.glyph) << int(c.ch);
  // Every code but 00h (a blank like 20h) comes back from its glyph.
  for (int ch = 1; ch < 256; ++ch)
    EXPECT_EQ(pc::UnicodeToCp437(pc::Cp437ToUnicode(static_cast<uint8_t>(ch))), ch) << ch;
  EXPECT_EQ(pc::UnicodeToCp437(U'\u4E2D'), -1);
}

}  // namespace
}  // namespace host
