/*
 * Checks the calendar arithmetic directly, without a screen: weekdays, month lengths, the text
 * rows of a month, the cell of a day and stepping from month to month. Fixed dates cover the edge
 * cases, and a last test compares two centuries of rows with the output of the cal program.
 */
#include "editor/month.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

TEST(Month, WeekdayRule) {
  // Arguments run day, month, year, and the result counts from Sunday as 0, so Saturday is 6.
  EXPECT_EQ(month::WeekDay(21, 12, 2026), 1);  // a Monday
  EXPECT_EQ(month::WeekDay(1, 1, 2000), 6);
  EXPECT_EQ(month::WeekDay(29, 2, 2024), 4);
}

TEST(Month, RowsOfTheEdgeMonths) {
  // March 2026 starts on a Sunday: the 1st is the first cell of the first week row.
  auto march = month::Rows(3, 2026);
  EXPECT_EQ(march[0].substr(0, 14), "March     2026");
  EXPECT_EQ(march[0][15], 30);
  EXPECT_EQ(march[0][18], 31);
  EXPECT_EQ(march[2], " 1  2  3  4  5  6  7");
  // August 2026 starts on a Saturday and, with 31 days, reaches the last row.
  auto august = month::Rows(8, 2026);
  EXPECT_EQ(august[2], "                   1");
  EXPECT_EQ(august[7], "30 31               ");
  EXPECT_EQ(month::DaysInMonth(2, 2024), 29);
  EXPECT_EQ(month::DaysInMonth(2, 2000), 29);
  int row, column;
  // The 1st is in column 6 of the week, so the 31st is cell 6 + 30 = 36: week 5, weekday 1. Two
  // heading rows and three characters a day give row 7, column 3.
  ASSERT_TRUE(month::DayCell(31, 8, 2026, row, column));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(column, 3);
}

TEST(Month, SteppingWrapsYearsAndStopsAtTheEnds) {
  struct Case {
    int m, y;
    bool forward;
    int em, ey;
  } cases[] = {{12, 2026, true, 1, 2027},
               {1, 2026, false, 12, 2025},
               {12, 9999, true, 12, 9999},
               {1, 1, false, 1, 1},
               {6, 2026, true, 7, 2026}};
  for (const auto& c : cases) {
    int m = c.m, y = c.y;
    // Both calls change m and y in place; at either end of the range they must leave both as they
    // were.
    c.forward ? month::Next(m, y) : month::Previous(m, y);
    EXPECT_EQ(m, c.em);
    EXPECT_EQ(y, c.ey);
  }
}

// Every month from 1900 to 2100 against the system's own calendar program.
TEST(Month, AgreesWithCalFrom1900To2100) {
  std::unique_ptr<FILE, int (*)(FILE*)> cal(
      popen("for y in $(seq 1900 2100); do for m in $(seq 1 12); do cal $m $y; done; done "
            "2>/dev/null",
            "r"),
      pclose);
  ASSERT_TRUE(cal);
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, cal.get())) > 0) text.append(buffer, n);
  if (text.empty()) GTEST_SKIP() << "cal (package ncal) is not installed";
  std::istringstream lines(text);
  std::string line;
  int mismatches = 0;
  for (int y = 1900; y <= 2100; ++y) {
    for (int m = 1; m <= 12; ++m) {
      auto rows = month::Rows(m, y);
      std::getline(lines, line);  // the centred title
      for (int r = 1; r < 8; ++r) {
        ASSERT_TRUE(std::getline(lines, line)) << m << "/" << y;
        // Pads or cuts the line to the 20 cells of a view row, so trailing blanks do not count as
        // a difference.
        line.resize(20, ' ');
        // The count rises only on a difference, and just the first nine are printed in full.
        if (line != rows[r] && ++mismatches < 10)
          ADD_FAILURE() << m << "/" << y << " row " << r << ": cal \"" << line << "\" view \""
                        << rows[r] << "\"";
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
