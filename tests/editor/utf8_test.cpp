// UTF-8 text: the encoding decided when a file opens, one cell per character, the cursor,
// deleting, selection and search stepping over whole characters, typed characters saved
// in the file's own encoding, and the clipboard between texts of both encodings.
#include <cstdio>

#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

constexpr char kEAcute = '\x82';  // the screen character (and key) of e acute

TEST_F(EditorTest, TheEncodingIsDecidedWhenTheFileOpens) {
  struct Case {
    const char* what;
    std::string before;  // empty: no such file
    std::string shown;   // row 1 as the screen shows it
    std::string after;   // after End, e acute typed, F2
    const char* column;  // the indicator after that
  };
  const Case cases[] = {
      {"all ASCII is UTF-8", "cafe\r\n", "cafe", "cafe\xC3\xA9\r\n", " 1:6 "},
      {"UTF-8", "caf\xC3\xA9\r\n", "caf\x82", "caf\xC3\xA9\xC3\xA9\r\n", " 1:6 "},
      {"characters with and without glyphs", "\xE2\x94\x80\xE2\x98\xBA\xE4\xB8\xAD\r\n",
       "\xC4\x01?", "\xE2\x94\x80\xE2\x98\xBA\xE4\xB8\xAD\xC3\xA9\r\n", " 1:5 "},
      {"code page 437", "caf\x82\r\n", "caf\x82", "caf\x82\x82\r\n", " 1:6 "},
      {"an overlong form is not UTF-8", "\xC0\xAFx\r\n", "\xC0\xAFx", "\xC0\xAFx\x82\r\n", " 1:5 "},
      {"a surrogate is not UTF-8", "\xED\xA0\x80\r\n", "\xED\xA0\x80", "\xED\xA0\x80\x82\r\n",
       " 1:5 "},
      {"a sequence cut by the end", "ok\xC3", "ok\xC3", "ok\xC3\x82", " 1:5 "},
      {"a new file is UTF-8", "", "", "\xC3\xA9", " 1:2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (!c.before.empty()) Write("f.txt", c.before);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(TextRow(1), c.shown);
    Fresh();
    if (!c.before.empty()) Write("f.txt", c.before);
    Key(kb::kEnd);
    Type(std::string(1, kEAcute));
    Key(kb::kF2);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(Read("f.txt"), c.after);
    EXPECT_TRUE(OnScreen(c.column)) << c.column;
    std::remove((dir_ + "/f.txt").c_str());
  }
}

TEST_F(EditorTest, TheCursorStepsOverWholeCharacters) {
  // "a", e acute (2 bytes), a CJK character (3 bytes, no glyph), "b"; then "xyz".
  const std::string kUtf8 =
      "a\xC3\xA9\xE4\xB8\xAD"
      "b\r\nxyz\r\n";
  const std::string kCp437 = "a\xC3\xA9\xFF\r\n";  // not UTF-8: every byte a character
  struct Case {
    const char* what;
    std::string before;
    std::vector<uint16_t> keys;
    std::string typed;
    std::string after;
  };
  const uint16_t kRight = kb::kRight, kLeft = kb::kLeft;
  const Case cases[] = {
      {"right",
       kUtf8,
       {kRight, kRight},
       "X",
       "a\xC3\xA9X\xE4\xB8\xAD"
       "b\r\nxyz\r\n"},
      {"left from the end",
       kUtf8,
       {kb::kEnd, kLeft, kLeft},
       "X",
       "a\xC3\xA9X\xE4\xB8\xAD"
       "b\r\nxyz\r\n"},
      {"backspace",
       kUtf8,
       {kb::kEnd, kLeft, kb::kBack},
       "",
       "a\xC3\xA9"
       "b\r\nxyz\r\n"},
      {"delete",
       kUtf8,
       {kRight, kb::kDel},
       "",
       "a\xE4\xB8\xAD"
       "b\r\nxyz\r\n"},
      {"overwrite",
       kUtf8,
       {kb::kIns, kRight},
       "o",
       "ao\xE4\xB8\xAD"
       "b\r\nxyz\r\n"},
      {"up keeps the column in characters",
       kUtf8,
       {kb::kDown, kb::kEnd, kb::kUp},
       "X",
       "a\xC3\xA9\xE4\xB8\xADXb\r\nxyz\r\n"},
      {"code page 437 steps bytes", kCp437, {kRight, kRight}, "X", "a\xC3X\xA9\xFF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Write("f.txt", c.before);
    for (uint16_t k : c.keys) Key(k);
    Type(c.typed);
    Key(kb::kF2);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(Read("f.txt"), c.after);
  }
}

TEST_F(EditorTest, SelectionAndMouseTakeWholeCharacters) {
  Write("f.txt",
        "a\xC3\xA9\xE4\xB8\xAD"
        "b\r\n");
  ShiftKey(kb::kRight, 2);  // "a" and e acute
  Type("Z");
  Click(4, 3);  // column 3: before "b"
  Type("X");
  Key(kb::kF2);
  Run({"E:\\F.TXT"});
  EXPECT_EQ(Read("f.txt"), "Z\xE4\xB8\xADXb\r\n");
  EXPECT_EQ(TextRow(1), "Z?Xb");
}

TEST_F(EditorTest, FindMatchesTheTypedCharactersInTheFilesEncoding) {
  struct Case {
    const char* what;
    std::string before, after;
  };
  const Case cases[] = {
      {"UTF-8", "the caf\xC3\xA9 cafe\r\n", "the # cafe\r\n"},
      {"code page 437", "the caf\x82 cafe\xFF\r\n", "the # cafe\xFF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Write("f.txt", c.before);
    Key(kb::kF7);
    Type(std::string("caf") + kEAcute);
    Key(kb::kEnter);
    Type("#");
    Key(kb::kF2);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(Read("f.txt"), c.after);
  }
}

TEST_F(EditorTest, TheClipboardCarriesCharactersBetweenEncodings) {
  struct Case {
    const char* what;
    std::string from, to, after;
  };
  const Case cases[] = {
      {"code page 437 into UTF-8", "caf\x82\xFF\r\n", "x\r\n", "xcaf\xC3\xA9\r\n"},
      {"UTF-8 into code page 437", "caf\xC3\xA9\r\n", "x\xFF\r\n",
       "x\xFF"
       "caf\x82\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Write("from.txt", c.from);
    Write("to.txt", c.to);
    ShiftKey(kb::kRight, 4);
    Key(kb::kCtrlIns);
    Key(kb::kF3);
    Type("to.txt\r");
    Key(kb::kEnd);
    Key(kb::kShiftIns);
    Key(kb::kF2);
    Run({"E:\\FROM.TXT"});
    EXPECT_EQ(Read("to.txt"), c.after);
    EXPECT_EQ(Read("from.txt"), c.from);
  }
}

}  // namespace
}  // namespace editor_test
