/*
 * Runs the line editor on a headless console with scripted keys and checks the text, the cursor
 * and the colours it leaves behind. Each test places the cursor, which becomes the origin of the
 * field, queues its keys and then calls the editor, which reads them until one ends the input.
 * EditLine empties the text on Esc, while EditField keeps it and reports the ending key as a
 * number. Tests with several cases call SetUp again before each one, so that screen and key queue
 * start afresh.
 */
#include "panels/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "tests/console/headless_fixture.h"

using namespace krilmain;

namespace {

class LineEditorTest : public HeadlessTest {};

// An ascii of 0 marks an extended key, which only its scan code tells apart: Tab and Shift-Tab
// share scan 0x0F and differ in ascii.
struct K {
  uint8_t ascii, scan;
};
constexpr K kEnter{13, 0x1C}, kEsc{27, 0x01}, kTab{9, 0x0F}, kBack{8, 0x0E};
constexpr K kHome{0, 0x47}, kEnd{0, 0x4F}, kLeft{0, 0x4B}, kRight{0, 0x4D}, kIns{0, 0x52},
    kDel{0, 0x53}, kShiftTab{0, 0x0F}, kUp{0, 0x48}, kDown{0, 0x50};

void Script(const std::vector<K>& keys) {
  for (K k : keys) headless::Key(k.ascii, k.scan);
}
// All characters get the same scan code, so these tests expect the editor to go by the ascii
// value. The unsigned loop variable keeps characters above 127 positive.
std::vector<K> Typed(const std::string& text) {
  std::vector<K> keys;
  for (unsigned char ch : text) keys.push_back({ch, 0x10});
  return keys;
}
std::vector<K> operator+(std::vector<K> a, const std::vector<K>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditCase {
  const char* what;
  std::string text;
  int maximum;
  std::vector<K> keys;  // EditLine: ends with Enter or Esc
  std::string result;
  int cursorColumn;  // after the last key, origin at column 10
};

TEST_F(LineEditorTest, EditLineKeys) {
  // The cursor column is 10 plus the characters before the cursor. A full field of 12 leaves it at
  // 22, and overwriting two characters from Home leaves it at 12. Esc returns an empty text but
  // does not move the cursor: "ABC" was on the screen, so it stays at 13.
  const EditCase cases[] = {
      {"letters arrive upper case", "", 12, Typed("abc") + std::vector<K>{kEnter}, "ABC", 13},
      {"full field ignores insert", "ABCDEFGHIJKL", 12, Typed("x") + std::vector<K>{kEnter},
       "ABCDEFGHIJKL", 22},
      {"overwrite inside a full field", "ABCDEFGHIJKL", 12,
       std::vector<K>{kHome, kIns} + Typed("xy") + std::vector<K>{kEnter}, "XYCDEFGHIJKL", 12},
      {"overwrite after the end adds nothing", "AB", 12,
       std::vector<K>{kIns} + Typed("c") + std::vector<K>{kEnter}, "AB", 12},
      {"insert before the cursor", "AC", 12,
       std::vector<K>{kLeft} + Typed("b") + std::vector<K>{kEnter}, "ABC", 12},
      {"home and end", "AB", 12,
       std::vector<K>{kHome} + Typed("x") + std::vector<K>{kEnd} + Typed("y") +
           std::vector<K>{kEnter},
       "XABY", 14},
      {"backspace at position 1", "AB", 12, {kHome, kBack, kEnter}, "AB", 10},
      {"backspace inside", "ABCD", 12, {kLeft, kBack, kEnter}, "ABD", 12},
      {"delete after the last character", "AB", 12, {kDel, kEnter}, "AB", 12},
      {"delete inside keeps the position", "ABCD", 12, {kHome, kRight, kDel, kEnter}, "ACD", 11},
      {"right stops after the text", "AB", 12, {kRight, kRight, kEnter}, "AB", 12},
      {"left stops at the start", "AB", 12, {kHome, kLeft, kEnter}, "AB", 10},
      {"tab and control characters do nothing",
       "AB",
       12,
       {kTab, {1, 0x1E}, {0x1A, 0x2C}, kEnter},
       "AB",
       12},
      {"unnamed extended keys do nothing",
       "AB",
       12,
       {{0, 0x73}, {0, 0x6B}, {0, 0x3B}, kUp, kDown, kShiftTab, kEnter},
       "AB",
       12},
      {"characters above 127 pass",
       "",
       12,
       {{0x82, 0}, {'1', 0x02}, kEnter},
       "\x82"
       "1",
       12},
      {"esc empties the text", "AB", 12, Typed("c") + std::vector<K>{kEsc}, "", 13},
  };
  for (const EditCase& c : cases) {
    SetUp();
    SetColours(kLightCyan, kBlack);
    GotoXY(10, 5);
    Script(c.keys);
    std::string text = c.text;
    EditLine(text, c.maximum);
    EXPECT_EQ(text, c.result) << c.what;
    int column, row;
    headless::Cursor(column, row);
    EXPECT_EQ(column, c.cursorColumn) << c.what;
    EXPECT_EQ(row, 5) << c.what;
  }
}

TEST_F(LineEditorTest, RedrawBlanksTheFreedColumnsUpToTheFieldWidth) {
  SetColours(kLightCyan, kBlack);
  GotoXY(10, 5);
  Script({kBack, kBack, kEnter});
  std::string text = "ABCD";
  EditLine(text, 6);
  // Seven columns are read for a field of six: "AB", the four blanks up to column 15, and column
  // 16, which the editor must not touch.
  EXPECT_EQ(headless::RowText(5, 10, 7), "AB    \x20");
  for (int column = 10; column <= 15; ++column) EXPECT_EQ(headless::Attr(column, 5), 0x30);
  EXPECT_EQ(headless::Attr(16, 5), 0x07) << "nothing beyond the field";
}

TEST_F(LineEditorTest, EditFieldExitCodesKeepTheText) {
  // The codes tell a caller with several fields which key ended this one. The typed "c" is kept in
  // every case, even with Esc.
  struct {
    K key;
    int code;
  } cases[] = {{kEnter, 0}, {kEsc, 1}, {kTab, 2}, {kShiftTab, 3}, {kUp, 4}, {kDown, 5}};
  for (auto& c : cases) {
    SetUp();
    GotoXY(20, 8);
    Script(Typed("c") + std::vector<K>{c.key});
    headless::Drain(5);
    std::string text = "AB";
    EXPECT_EQ(EditField(text, 43), c.code);
    EXPECT_EQ(text, "ABC") << c.code;
  }
}

TEST_F(LineEditorTest, CursorShapeShowsOverwriteAndComesBack) {
  SetCursorShape(2, 7);
  GotoXY(10, 5);
  // No Enter follows, so the script runs out while EditLine is still waiting. The exception leaves
  // the cursor shape as it was during the editing, where it can be checked.
  Script({kIns});
  headless::Drain(2);  // the idle calls of reading the key; the next poll ends the script
  std::string text = "AB";
  EXPECT_THROW(EditLine(text, 12), headless::ScriptEnded);
  uint8_t start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, 0) << "overwrite shows a block";
  EXPECT_EQ(end, 7);

  // The first half broke off in the middle of an edit, so the second starts from a new console.
  // Here Enter ends the edit normally and the shape set before, 2 to 7, must be back.
  SetUp();
  SetCursorShape(2, 7);
  GotoXY(10, 5);
  Script({kIns, kEnter});
  text = "AB";
  EditLine(text, 12);
  GetCursorShape(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 7);
}

TEST_F(LineEditorTest, WithoutTheCaseModeLettersStayAsTyped) {
  // With the switch on, EditLineKeys turns "abc" into "ABC"; here the capital and the small letter
  // must both come through unchanged.
  EditorUpperCase = false;
  GotoXY(1, 1);
  Script(Typed("aB") + std::vector<K>{kEnter});
  std::string text;
  EditLine(text, 12);
  EXPECT_EQ(text, "aB");
}

}  // namespace
