// The calendar window in KRILEDIT: its frame, the month view's rows on the screen cells,
// today's highlight, stepping by keys and by a mouse button held on the triangles.
#include "editor/month.h"
#include "tests/editor/tools_fixture.h"

namespace tools_test {
namespace {

hl::Options Date(int year, int month, int day, int hour = 9, int minute = 5, int second = 7) {
  hl::Options o;
  o.year = year, o.month = month, o.day = day;
  o.hour = hour, o.minute = minute, o.second = second;
  return o;
}

// The cells of the view that are not in the view's normal colour, as "row:column" texts.
std::vector<std::string> Highlighted() {
  uint8_t normal = hl::Attr(ToolsTest::kViewColumn, ToolsTest::kViewRow + 1);
  std::vector<std::string> out;
  for (int r = 0; r < 8; ++r)
    for (int x = 0; x < 20; ++x)
      if (hl::Attr(ToolsTest::kViewColumn + x, ToolsTest::kViewRow + r) != normal)
        out.push_back(std::to_string(r) + ":" + std::to_string(x));
  return out;
}

TEST_F(ToolsTest, CalendarWindowShowsTodaysMonth) {
  OpenCalendar();
  Run();
  // Moved and closed, never zoomed or resized: the close mark only.
  EXPECT_EQ(hl::RowText(3, 2, 22), "\xC9\xCD[\xFE]\xCD Calendar \xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(hl::RowText(12, 2, 22), "\xC8" + std::string(20, '\xCD') + "\xBC");
  // Cyan window colours: another background than the blue editor window's text behind.
  EXPECT_NE(hl::Attr(kViewColumn, kViewRow + 1) >> 4, hl::Attr(40, 15) >> 4);
  const char* rows[8] = {"December  2026 \x1E  \x1F ", "Su Mo Tu We Th Fr Sa",
                         "       1  2  3  4  5",       " 6  7  8  9 10 11 12",
                         "13 14 15 16 17 18 19",       "20 21 22 23 24 25 26",
                         "27 28 29 30 31      ",       "                    "};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(MonthRow(r), rows[r]) << "row " << r;
  EXPECT_EQ(Highlighted(), (std::vector<std::string>{"5:9", "5:10"}));
}

TEST_F(ToolsTest, MonthViewRowsOfTheEdgeMonths) {
  struct Case {
    hl::Options date;
    int row;
    const char* text;
    std::vector<std::string> today;
  } cases[] = {
      // Starts on a Sunday: the 1st in the first cell of the first week row.
      {Date(2026, 3, 1), 2, " 1  2  3  4  5  6  7", {"2:0", "2:1"}},
      // 31 days from a Saturday reach the last row.
      {Date(2026, 8, 31), 2, "                   1", {"7:3", "7:4"}},
      {Date(2026, 8, 31), 7, "30 31               ", {"7:3", "7:4"}},
      {Date(2024, 2, 29), 6, "25 26 27 28 29      ", {"6:12", "6:13"}},
      // 1900 is no leap year, though divisible by 4.
      {Date(1900, 2, 1), 6, "25 26 27 28         ", {"2:12", "2:13"}},
      {Date(2000, 2, 1), 6, "27 28 29            ", {"2:6", "2:7"}},
  };
  for (const Case& c : cases) {
    hl::Start(c.date);
    OpenCalendar();
    Run();
    SCOPED_TRACE(std::to_string(c.date.month) + "/" + std::to_string(c.date.year));
    EXPECT_EQ(MonthRow(c.row), c.text);
    EXPECT_EQ(Highlighted(), c.today);
  }
}

TEST_F(ToolsTest, KeysStepTheMonthAndTodayStaysWithItsMonth) {
  struct Case {
    hl::Options date;
    std::vector<uint16_t> keys;
    const char* title;
    bool today;
  } cases[] = {
      {Date(2026, 12, 23), {'+'}, "January   2027", false},
      {Date(2026, 12, 23), {kb::kDown}, "January   2027", false},
      {Date(2026, 12, 23), {'+', '-'}, "December  2026", true},
      {Date(2026, 1, 5), {kb::kUp}, "December  2025", false},
      {Date(2026, 1, 5), {'-', kb::kDown}, "January   2026", true},
      {Date(2026, 12, 23),
       {'-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-'},
       "December  2025",
       false},
      // Stepping stops at the last year that fits the four columns.
      {Date(9999, 12, 1), {'+', '+'}, "December  9999", true},
  };
  for (const Case& c : cases) {
    hl::Start(c.date);
    OpenCalendar();
    for (uint16_t k : c.keys) Key(k < 0x100 ? static_cast<uint16_t>(0x0D00 | k) : k);
    hl::Drain();
    Run();
    SCOPED_TRACE(c.title);
    EXPECT_EQ(MonthRow(0).substr(0, 14), c.title);
    EXPECT_EQ(Highlighted().empty(), !c.today);
  }
}

TEST_F(ToolsTest, ACalendarOpenPastMidnightKeepsTheDayItWasMadeOn) {
  hl::Start(Date(2026, 12, 23, 23, 59, 58));
  OpenCalendar();
  hl::Wait(3000);
  Key(0x0D2B);  // "+"
  Key(0x0C2D);  // "-"
  hl::Drain();
  Run();
  EXPECT_EQ(hl::RowText(1, 72, 8), " 0:00:01");
  EXPECT_EQ(Highlighted(), (std::vector<std::string>{"5:9", "5:10"}));
}

// Months from December 2026 to the one shown.
int StepsShown() {
  std::string title = ToolsTest::MonthRow(0);
  for (int y = 2020; y <= 2035; ++y)
    for (int m = 1; m <= 12; ++m)
      if (title.substr(0, 14) == std::string(month::Name(m)) + std::to_string(y))
        return (y - 2026) * 12 + m - 12;
  return 999;
}

TEST_F(ToolsTest, HoldingTheMouseOnATriangleStepsMonthAfterMonth) {
  // Up triangle at view column 15, down triangle at 18, both in the title row.
  const int up = kViewColumn + 15, down = kViewColumn + 18;
  struct Case {
    int column, holdMs, fewest, most;
  } cases[] = {
      {up, 0, 1, 1},  // a click is one step
      {down, 0, -1, -1},
      {up, 300, 1, 1},     // shorter than the repeat delay
      {up, 1000, 12, 15},  // then one step every 50 ms
      {down, 1000, -15, -13},
      {kViewColumn + 16, 1000, 0, 0},  // between the triangles nothing happens
  };
  for (const Case& c : cases) {
    hl::Start(Date(2026, 12, 23));
    OpenCalendar();
    hl::Mouse(c.column, kViewRow, 1);
    if (c.holdMs) hl::Wait(c.holdMs);
    hl::Mouse(c.column, kViewRow, 0);
    hl::Drain();
    Run();
    SCOPED_TRACE(std::to_string(c.column) + " held " + std::to_string(c.holdMs));
    int steps = StepsShown();
    EXPECT_GE(steps, c.fewest);
    EXPECT_LE(steps, c.most);
  }
}

TEST_F(ToolsTest, SeveralCalendarsEachKeepTheirMonth) {
  // The first calendar moved 30 columns right, a second opened in its old place.
  OpenCalendar();
  Key(kb::kCtrlF5);
  for (int i = 0; i < 30; ++i) Key(kb::kRight);
  Key(kb::kEnter);
  OpenCalendar();
  Key(0x0D2B);  // "+" in the second one
  // The first click on the calendar behind only selects it; the second steps it back.
  Click(kViewColumn + 30 + 18, kViewRow);
  Click(kViewColumn + 30 + 18, kViewRow);
  hl::Drain();
  Run();
  EXPECT_EQ(hl::RowText(kViewRow, kViewColumn + 30, 14), "November  2026");
  EXPECT_EQ(MonthRow(0).substr(0, 14), "January   2027");
}

}  // namespace
}  // namespace tools_test
