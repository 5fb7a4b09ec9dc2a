/*
 * Shows one month as text and steps it forwards or backwards by mouse or keyboard. month and year
 * select what is shown: NextMonth and PreviousMonth change them through the month helpers and
 * redraw, and Draw works out the rows afresh. The date read in the constructor serves both as the
 * first month shown and as the day to highlight.
 */
#include "editor/calendar.h"

#include <memory>

#include "editor/month.h"
#include "framework/desktop.h"
#include "framework/palettes.h"
#include "platform/pc/clock.h"

namespace kriledit {

namespace {

constexpr int kNormal = 6, kToday = 7;
constexpr int kUpTriangleColumn = 15, kDownTriangleColumn = 18;

}  // namespace

// --- MonthView ------------------------------------------------------------------------

MonthView::MonthView(const fw::Rect& bounds) : fw::View(bounds) {
  options |= fw::kOfSelectable;
  eventMask |= fw::kEvMouseAuto;
  pc::DateTime now = pc::Now();
  currentYear = year = now.year;
  currentMonth = month = now.month;
  currentDay = now.day;
}

void MonthView::Draw() {
  days = month::DaysInMonth(month, year);
  auto rows = month::Rows(month, year);
  uint8_t normal = GetColor(kNormal);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) WriteStr(0, r, rows[r], normal);
  int row, column;
  // DayCell sets row and column, and is asked only when today's month is on view. The day's two
  // characters are then written again over the normal text in the other colour.
  if (year == currentYear && month == currentMonth &&
      month::DayCell(currentDay, month, year, row, column))
    WriteStr(column, row, rows[row].substr(column, 2), GetColor(kToday));
}

void MonthView::NextMonth() {
  month::Next(month, year);
  DrawView();
}

void MonthView::PreviousMonth() {
  month::Previous(month, year);
  DrawView();
}

void MonthView::HandleEvent(fw::Event& event) {
  fw::View::HandleEvent(event);
  if (!GetState(fw::kSfSelected)) return;
  if (event.what & (fw::kEvMouseDown | fw::kEvMouseAuto)) {
    // Every repeat while the button is held on a triangle is one more step.
    fw::Event e = event;
    // The loop works on a copy, so the original event is still there to be cleared at the end. In
    // a do-while, continue jumps to the condition: a pointer that strays off the triangles skips a
    // step but does not end the loop.
    do {
      if (!MouseInView(e.where)) continue;
      fw::Point p = MakeLocal(e.where);
      if (p.y != 0) continue;
      if (p.x == kUpTriangleColumn)
        NextMonth();
      else if (p.x == kDownTriangleColumn)
        PreviousMonth();
    } while (MouseEvent(e, fw::kEvMouseAuto));
    ClearEvent(event);
  } else if (event.what == fw::kEvKeyDown) {
    uint8_t ch = event.CharCode();
    if (ch == '+' || event.keyCode == fw::kb::kDown)
      NextMonth();
    else if (ch == '-' || event.keyCode == fw::kb::kUp)
      PreviousMonth();
    // Keys stay unconsumed, so the window's own keys keep working.
    DrawView();
  }
}

// --- CalendarWindow -------------------------------------------------------------------

CalendarWindow::CalendarWindow() : fw::Window(fw::Rect(1, 1, 23, 11), "Calendar", fw::kWnNoNumber) {
  flags = fw::kWfMove | fw::kWfClose;
  growMode = 0;
  palette = fw::kWpCyan;
  // The window is 22 by 10; one cell less on each side for the frame leaves the view 20 by 8.
  view = Add(std::make_unique<MonthView>(Extent().Grown(-1, -1)));
}

void OpenCalendar(fw::Desktop* desktop) {
  if (desktop) desktop->Add(std::make_unique<CalendarWindow>());
}

}  // namespace kriledit
