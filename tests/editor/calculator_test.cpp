// The calculator: CalcKey on its own display, then the dialog in KRILEDIT with the mouse,
// the keyboard, Esc and several calculators at once.
#include "editor/calculator.h"

#include "tests/editor/tools_fixture.h"

namespace tools_test {
namespace {

// What the display shows, without the blanks around it.
std::string Shown(const kriledit::CalculatorDisplay& d) {
  std::string t = d.Text();
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  return a == std::string::npos ? "" : t.substr(a, b - a + 1);
}

TEST(CalcKey, SequencesShowTheirResults) {
  struct Case {
    std::string keys, shown;
  } cases[] = {
      {"", "0"},
      {"2+3=", "5"},
      {"1/3=", "0.3333333333"},
      {"2/3=", "0.6666666667"},
      {"10/4=", "2.5"},
      {"200+10%", "220"},
      {"200-10%", "180"},
      {"50*10%", "5"},
      {"50/10%", "500"},
      // Five integer digits and a repeating fraction: the point and nine decimals.
      // The format holds 33333.333333313465..., the nearest value with 40 significant bits.
      {"100000/3=", "33333.333333313"},
      {"2-5=", "-3"},
      {"6*7\r", "42"},
      {"2+3*4=", "20"},  // each operator computes the pending one
      {"2+*3=", "6"},    // an operator twice only changes the pending one
      {"2+3=4", "4"},    // a digit after a result starts a new number
      {"2+3==", "5"},
      {"1234567890123456", "123456789012345"},  // the 16th digit is dropped
      {"1..5", "1.5"},
      {"0.", "0."},
      {".", "0."},
      {"007", "7"},
      {"123\x08", "12"},
      {"123\x1b", "12"},  // Esc erases like Backspace
      {"5\x08", "0"},
      {"2+3=\x08", "0"},  // erasing after a result starts a new number
      {"12_\x08", "-1"},  // the sign stays
      {"5_", "-5"},
      {"5\xF1\xF1", "5"},
      {"2+3=_+1=", "-4"},
      {"12\x01\x7f", "12"},  // keys that mean nothing
      {"5*100000000000000=", "500000000000000"},
      {"10*100000000000000=", "Error"},  // 10^15 no longer fits
      {"1000000_*1000000000=", "Error"},
      {"5/0=", "Error"},
      {"5/0=7+.\x08_=%", "Error"},  // after an error only C acts
      {"5/0=c", "0"},
      {"5/0=C3+4=", "7"},
      {"7+C2=", "2"},  // C resets the pending operator too
  };
  for (const Case& c : cases) {
    kriledit::CalculatorDisplay d(fw::Rect(0, 0, 18, 1));
    for (char k : c.keys) d.CalcKey(static_cast<uint8_t>(k));
    d.CalcKey(0);  // a key without a character
    EXPECT_EQ(Shown(d), c.shown) << "keys \"" << c.keys << "\"";
  }
}

TEST(CalcKey, TheNumberEndsInTheSecondLastCellWithItsSignBefore) {
  struct Case {
    std::string keys, cells;
  } cases[] = {
      {"", "                0 "},
      {"42_", "              -42 "},
      {"123456789012345_", " -123456789012345 "},
      {"5/0=", "            Error "},
  };
  for (const Case& c : cases) {
    kriledit::CalculatorDisplay d(fw::Rect(0, 0, 18, 1));
    for (char k : c.keys) d.CalcKey(static_cast<uint8_t>(k));
    EXPECT_EQ(d.Text(), c.cells) << "keys \"" << c.keys << "\"";
  }
}

TEST_F(ToolsTest, CtrlF6OpensTheCalculatorWithItsTwentyButtons) {
  Key(kb::kCtrlF6);
  Run();
  EXPECT_EQ(hl::RowText(kCalcRow, kCalcColumn, 24).find(" Calculator "), 6u);
  EXPECT_EQ(Display(), "                0 ");
  const uint8_t titles[20] = {'C', 27,  '%', 241, '7', '8', '9', '/', '4', '5',
                              '6', '*', '1', '2', '3', '-', '0', '.', '=', '+'};
  for (int i = 0; i < 20; ++i) {
    int column, row;
    ButtonCell(i, column, row);
    EXPECT_EQ(hl::Char(column, row), titles[i]) << "button " << i;
    // The face is four cells, the shadow to its right and below.
    EXPECT_EQ(hl::Char(column + 3, row), 0xDC) << "button " << i;
    EXPECT_EQ(hl::Char(column, row + 1), 0xDF) << "button " << i;
  }
  // The display in a colour of its own, the same in all its cells.
  uint8_t display = hl::Attr(kCalcColumn + 3, kCalcRow + 2);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(hl::Attr(kCalcColumn + 3 + x, kCalcRow + 2), display);
  EXPECT_NE(display, hl::Attr(kCalcColumn + 2, kCalcRow + 2));
}

TEST_F(ToolsTest, ButtonsComputeWithTheMouse) {
  struct Case {
    std::vector<int> buttons;  // by index: 0 "C", 1 left arrow, 3 plus-minus, 12 "1" ...
    const char* display;
    std::string typedAfter = "";  // the keyboard focus stays on the display
  } cases[] = {
      {{12, 13, 19, 14, 18}, "               15 "},     // 1 2 + 3 =
      {{12, 13, 19, 14, 18, 3}, "              -15 "},  // and the plus-minus
      {{12, 13, 3, 1}, "               -1 "},           // 1 2, plus-minus, left arrow
      {{12, 13, 0}, "                0 "},
      {{4, 7, 9, 2}, "              140 "},  // 7 / 5 %: 7 / (5 / 100)
      {{12, 19}, "                3 ", "2="},
  };
  for (const Case& c : cases) {
    hl::Start();
    Key(kb::kCtrlF6);
    for (int i : c.buttons) Press(i);
    Type(c.typedAfter);
    hl::Drain();
    Run();
    EXPECT_EQ(Display(), c.display) << "first button " << c.buttons[0];
  }
}

TEST_F(ToolsTest, EscErasesADigitAndNeverClosesTheCalculator) {
  Key(kb::kCtrlF6);
  Type("123\x1b");
  hl::Drain();
  Run();
  EXPECT_EQ(Display(), "               12 ");

  // Esc on a single digit leaves 0 and the calculator open; the editor keeps running.
  hl::Start();
  Key(kb::kCtrlF6);
  Type("5\x1b\x1b\x1b");
  hl::Drain();
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Display(), "                0 ");
  EXPECT_TRUE(OnScreen(" Calculator "));

  // Closed with the window command, Esc in the editor window ends the editor.
  hl::Start();
  Key(kb::kCtrlF6);
  Type("5");
  Key(kb::kAltF3);
  Key(kb::kEsc);
  EXPECT_EQ(Run(), 0);
}

TEST_F(ToolsTest, KeysWithoutACharacterChangeNothing) {
  Key(kb::kCtrlF6);
  Type("42");
  Key(kb::kLeft);
  Key(kb::kHome);
  Key(0x4300);  // F9, bound to nothing
  Key(kb::kTab);
  hl::Drain();
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Display(), "               42 ");
  EXPECT_TRUE(OnScreen(" Calculator "));
}

TEST_F(ToolsTest, SeveralCalculatorsKeepTheirOwnState) {
  Key(kb::kCtrlF6);
  Type("7");
  Key(kb::kCtrlF6);
  Type("9*");
  hl::Drain();
  Run();
  EXPECT_EQ(Display(), "                9 ");

  // F6 brings the first one to the front, still showing its own number.
  hl::Start();
  Key(kb::kCtrlF6);
  Type("7");
  Key(kb::kCtrlF6);
  Type("9");
  Key(kb::kF6);
  Type("+1=");
  hl::Drain();
  Run();
  EXPECT_EQ(Display(), "                8 ");
}

TEST_F(ToolsTest, AClickOnACalculatorBehindPressesItsButtonAtOnce) {
  // The first calculator moved 30 columns to the right, a second one opened at the start.
  Key(kb::kCtrlF6);
  Type("1");
  Key(kb::kCtrlF5);
  for (int i = 0; i < 30; ++i) Key(kb::kRight);
  Key(kb::kEnter);
  Key(kb::kCtrlF6);
  Type("2");
  Press(9, 30);  // "5" of the first one
  hl::Drain();
  Run();
  EXPECT_EQ(Display(30), "               15 ");
  EXPECT_EQ(Display(), "                2 ");
}

}  // namespace
}  // namespace tools_test
