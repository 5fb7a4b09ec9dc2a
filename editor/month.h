// The calendar's month arithmetic: weekdays, month lengths and the six week rows of a
// month view, independent of any drawing.
#pragma once

#include <array>
#include <string>

namespace month {

constexpr int kMinYear = 1, kMaxYear = 9999;

// 0 = Sunday .. 6 = Saturday.
int WeekDay(int day, int month, int year);
int DaysInMonth(int month, int year);
// "January   " .. "December  ": each name padded to 10 characters.
const char* Name(int month);

// The month view's eight rows of 20 characters: the title with the year and the two
// stepping triangles, the weekday names, then six week rows.
std::array<std::string, 8> Rows(int month, int year);
// Row (2..7) and column (0..18) of a day's cell in Rows(); false for days outside the month.
bool DayCell(int day, int month, int year, int& row, int& column);

// One month forward or back; stays put at the ends of the years 1 to 9999.
void Next(int& month, int& year);
void Previous(int& month, int& year);

}  // namespace month
