/*
 * Works out a month view by arithmetic alone, with no state kept between calls. WeekDay() finds
 * where day 1 falls and DaysInMonth() where the month ends. Rows() and DayCell() both build on
 * these two and must keep the same cell layout, or a day's position would no longer match its
 * text.
 */
#include "editor/month.h"

namespace month {

namespace {

constexpr const char* kNames[12] = {"January   ", "February  ", "March     ", "April     ",
                                    "May       ", "June      ", "July      ", "August    ",
                                    "September ", "October   ", "November  ", "December  "};
constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

int WeekDay(int day, int month, int year) {
  // January and February count as months 13 and 14 of the year before, which puts the leap day
  // last. 1 January 2000 gives 1 + 28 + 99 + 24 + 4 - 38 = 118, and 118 % 7 = 6, a Saturday.
  int m = month, y = year;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  int w = (day + (26 * m - 54) / 10 + y % 100 + (y % 100) / 4 + y / 400 - 2 * (y / 100)) % 7;
  // The century term can make the sum negative: 1 March 1900 gives -31, remainder -3, so weekday
  // 4.
  if (w < 0) w += 7;
  return w;
}

int DaysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  // The Gregorian rule: the weekday formula above is Gregorian, so the month lengths must be
  // too, or every century year not divisible by 400 would get a 29th of February.
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

const char* Name(int month) {
  return month >= 1 && month <= 12 ? kNames[month - 1] : "          ";
}

std::array<std::string, 8> Rows(int month, int year) {
  std::array<std::string, 8> rows;
  for (auto& r : rows) r.assign(20, ' ');
  rows[0].replace(0, 10, Name(month));
  std::string y = std::to_string(year);
  if (y.size() < 4) y.insert(0, 4 - y.size(), ' ');
  rows[0].replace(10, 4, y.substr(0, 4));
  rows[0][15] = 30;
  rows[0][18] = 31;
  rows[1] = "Su Mo Tu We Th Fr Sa";
  int days = DaysInMonth(month, year);
  // Starts at or below 1 so that day 1 lands under its weekday: for a Saturday n starts at -5 and
  // reaches 1 at k = 6.
  int n = 1 - WeekDay(1, month, year);
  for (int row = 2; row < 8; ++row) {
    for (int k = 0; k < 7; ++k, ++n) {
      if (n < 1 || n > days) continue;
      rows[row][3 * k] = n >= 10 ? static_cast<char>('0' + n / 10) : ' ';
      rows[row][3 * k + 1] = static_cast<char>('0' + n % 10);
    }
  }
  return rows;
}

bool DayCell(int day, int month, int year, int& row, int& column) {
  if (day < 1 || day > DaysInMonth(month, year)) return false;
  // The 31st of a month starting on Saturday has index 36, so row 7 and column 3.
  int index = day - 1 + WeekDay(1, month, year);
  row = 2 + index / 7;
  column = 3 * (index % 7);
  return true;
}

void Next(int& month, int& year) {
  if (month == 12) {
    // Returns before the month is touched, so December of the last year stays whole.
    if (year >= kMaxYear) return;
    month = 1;
    ++year;
  } else {
    ++month;
  }
}

void Previous(int& month, int& year) {
  if (month == 1) {
    if (year <= kMinYear) return;
    month = 12;
    --year;
  } else {
    --month;
  }
}

}  // namespace month
