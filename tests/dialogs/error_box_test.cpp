/*
 * Checks the error messages and the box that shows them. SetError stores a code and a name;
 * ErrorBox draws the message for that code, rewrites ErrorName to the width it shows and waits for
 * a key or click, so the closing input is queued before the call.
 */
#include "dialogs/error_box.h"

#include <gtest/gtest.h>

#include "dialogs/dialog.h"
#include "platform/pc/bios.h"
#include "state/error.h"
#include "tests/console/headless_fixture.h"

using namespace krilmain;

namespace {

class ErrorBoxTest : public HeadlessTest {};

TEST_F(ErrorBoxTest, MessagesKeepTheirSpacesAndTypos) {
  const char* texts[] = {" Not enough space to write ", "  Can't read the  ",
                         "  Can't write the  ",         "  Can't delete the  ",
                         "  Cant' rename the  ",        "  Can't make the  "};
  // Codes run from -1 down to -6 and map to index -code - 1, so -6 reads texts[5]; 0 and -7 fall
  // outside and give an empty text.
  for (int code = -1; code >= -6; --code) EXPECT_EQ(ErrorText(code), texts[-code - 1]);
  EXPECT_EQ(ErrorText(0), "");
  EXPECT_EQ(ErrorText(-7), "");
}

TEST_F(ErrorBoxTest, TheBoxCentresTheNameUnderTheMessage) {
  SetError(ReadError, "ABCDEFGH");
  headless::Key(13, 0x1C);
  headless::Drain(5);
  ErrorBox();
  // The message is 18 characters wide, so the 8-letter name gets 5 spaces on each side, in
  // ErrorName itself.
  EXPECT_EQ(ErrorName, "     ABCDEFGH     ");
  EXPECT_EQ(ErrorCode, ReadError) << "the box does not clear the error";
  // The box is the text plus 8 columns: 18 + 8 makes 26, columns 27 to 52, with the frame two
  // columns in.
  struct {
    int column, row;
    uint8_t ch, attr;
  } cells[] = {
      {27, 9, ' ', 0x4F},   {52, 17, ' ', 0x4F},  {29, 10, 0xC9, 0x4F}, {50, 10, 0xBB, 0x4F},
      {29, 16, 0xC8, 0x4F}, {50, 16, 0xBC, 0x4F}, {53, 10, 0xDB, 0x00}, {54, 18, 0xDB, 0x00},
      {29, 18, 0xDB, 0x00}, {26, 9, ' ', 0x07},   {55, 10, ' ', 0x07},  {37, 15, '[', 0x30},
      {42, 15, ']', 0x30},  {36, 15, ' ', 0x4F},
  };
  for (auto& c : cells) {
    EXPECT_EQ(headless::Char(c.column, c.row), c.ch) << c.column << "," << c.row;
    EXPECT_EQ(headless::Attr(c.column, c.row), c.attr) << c.column << "," << c.row;
  }
  EXPECT_EQ(headless::RowText(10, 35, 9), "\xCD Error \xCD");
  EXPECT_EQ(headless::RowText(12, 31, 18), "  Can't read the  ");
  EXPECT_EQ(headless::RowText(13, 31, 18), "     ABCDEFGH     ");
  EXPECT_EQ(headless::RowText(15, 37, 6), "[ Ok ]");
  uint8_t start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST_F(ErrorBoxTest, WaitsForEnterEscOrAClickAnywhere) {
  // The pair {0, 0x1C} has the scan code of Enter but character 0, so it must not close the box.
  struct {
    const char* what;
    bool click;
    std::vector<std::pair<uint8_t, uint8_t>> keys;
  } cases[] = {
      {"esc", false, {{27, 1}}},
      {"other keys are ignored", false, {{'y', 0x15}, {0, 0x1C}, {' ', 0x39}, {13, 0x1C}}},
      {"a click far from the button", true, {}},
  };
  for (auto& c : cases) {
    SetUp();
    SetError(WriteError, "C:\\KRIL\\KRIL.TMP");
    for (auto [a, s] : c.keys) headless::Key(a, s);
    if (c.click) {
      headless::Wait(100);  // past the wait for released buttons at the start
      headless::Mouse(2, 24, 1);
      headless::Mouse(2, 24, 0);
    }
    headless::Drain(5);
    ErrorBox();
    EXPECT_EQ(headless::RowText(12, 30, 19), "  Can't write the  ") << c.what;
    EXPECT_FALSE(bios::KeyWaiting()) << c.what;
  }
}

TEST_F(ErrorBoxTest, AnEmptyNameIsALineOfSpacesAndALongNameFitsTheScreen) {
  SetError(DeleteError, "");
  headless::Key(13, 0x1C);
  headless::Drain(5);
  ErrorBox();
  // The delete message is 20 characters wide, so an empty name becomes 20 spaces.
  EXPECT_EQ(ErrorName, std::string(20, ' '));

  SetUp();
  // These 132 characters are cut to 70, with dots between the start and the file name; 70 + 8
  // gives a box 78 wide, and two shadow columns fill the 80.
  std::string name = "C:\\" + std::string(120, 'D') + "\\FILE.TXT";
  SetError(NoSpaceError, name);
  headless::Key(13, 0x1C);
  headless::Drain(5);
  ErrorBox();
  EXPECT_EQ(ErrorName.size(), 70u);
  EXPECT_EQ(ErrorName.substr(0, 5), "C:\\DD");
  EXPECT_EQ(ErrorName.substr(62), "FILE.TXT");
  EXPECT_NE(ErrorName.find("..."), std::string::npos);
  EXPECT_EQ(headless::Char(3, 10), 0xC9) << "box from column 1";
  EXPECT_EQ(headless::Char(80, 10), 0xDB) << "shadow in the last column";
  EXPECT_EQ(headless::RowText(13, 5, 70), ErrorName);
}

}  // namespace
