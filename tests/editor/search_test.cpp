// Find, search again and replace, with the dialogs' options and texts.
#include "tests/editor/editor_fixture.h"

namespace editor_test {
namespace {

// F7, the text to find, the check boxes by their hot letters, Enter.
void FindText(const std::string& text, const std::string& altLetters = "") {
  EditorTest::Key(kb::kF7);
  EditorTest::Type(text);
  for (char c : altLetters) EditorTest::Key(kb::AltCode(c));
  EditorTest::Key(kb::kEnter);
}

TEST_F(EditorTest, FindSelectsTheTextWithTheDialogsOptions) {
  struct Case {
    const char* text;
    const char* find;
    const char* options;  // Alt letters in the Find dialog
    const char* after;    // the found text typed over with "#"
  };
  const Case cases[] = {
      {"Alpha alpha", "alpha", "", "# alpha"},
      {"Alpha alpha", "alpha", "C", "Alpha #"},  // Alt+C: case sensitive, not the clipboard
      {"concat cat", "cat", "", "con# cat"},
      {"concat cat", "cat", "W", "concat #"},
      {"x_cat cat", "cat", "W", "x_cat #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / " + c.options);
    Fresh();
    Write("f.txt", std::string(c.text) + "\r\n");
    FindText(c.find, c.options);
    Type("#");
    Run({"E:\\F.TXT"});
    EXPECT_EQ(TextRow(1), c.after);
    EXPECT_FALSE(OnScreen(" Clipboard "));
  }
}

TEST_F(EditorTest, SearchAgainAndNotFound) {
  Write("f.txt", "ab ab ab\r\n");
  FindText("ab");
  Key(kb::kShiftF7);
  Type("#");
  Run({"E:\\F.TXT"});
  EXPECT_EQ(TextRow(1), "ab # ab");

  Fresh();
  FindText("zz");
  Run({"E:\\F.TXT"});
  EXPECT_TRUE(OnScreen("Search string not found."));
  EXPECT_TRUE(OnScreen(" Error "));
}

// Alt+S R opens Replace; the two texts; the check boxes by their Alt letters; Enter.
void ReplaceText(const std::string& find, const std::string& with, const std::string& alts) {
  EditorTest::Key(kb::AltCode('S'));
  EditorTest::Type("R");
  EditorTest::Type(find);
  EditorTest::Key(kb::kTab);
  EditorTest::Type(with);
  for (char c : alts) EditorTest::Key(kb::AltCode(c));
  EditorTest::Key(kb::kEnter);
}

TEST_F(EditorTest, ReplaceAsksForEachOccurrenceAwayFromTheText) {
  Write("f.txt", "x x x\r\n");
  ReplaceText("x", "y", "R");
  Run({"E:\\F.TXT"});
  EXPECT_TRUE(OnScreen("Replace this occurence?"));
  // The found text on the top line stays visible: the question sits lower down.
  EXPECT_EQ(TextRow(1), "x x x");
  int boxRow = 0;
  for (int r = 1; r <= 25; ++r)
    if (hl::RowText(r).find("Information") != std::string::npos) boxRow = r;
  EXPECT_GT(boxRow, 3);

  struct Case {
    const char* answers;
    const char* after;
  };
  const Case cases[] = {{"yny", "y x y"}, {"n\x1b", "x x x"}, {"yyy", "y y y"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Fresh();
    ReplaceText("x", "y", "R");
    Type(c.answers);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(TextRow(1), c.after);
    EXPECT_FALSE(OnScreen("Replace this occurence?"));
  }
}

TEST_F(EditorTest, ReplaceAllWithoutPromptAndOnce) {
  struct Case {
    const char* alts;
    const char* with;
    const char* after;
  };
  const Case cases[] = {
      {"RP", "yy", "yy yy yy"},  // all, prompt switched off
      {"P", "y", "y x x"},       // once
      {"RP", "xx", "xx xx xx"},  // a replacement holding the text does not loop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Fresh();
    Write("f.txt", "x x x\r\n");
    ReplaceText("x", c.with, c.alts);
    Run({"E:\\F.TXT"});
    EXPECT_EQ(TextRow(1), c.after);
  }
}

}  // namespace
}  // namespace editor_test
