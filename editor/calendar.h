// The month calendar of the editor (command 103): a small window showing one month, today
// highlighted, stepped by keys or by holding the mouse on the two triangles of its title row.
#pragma once

#include "framework/window.h"

namespace fw {
class Desktop;
}

namespace kriledit {

class MonthView : public fw::View {
 public:
  explicit MonthView(const fw::Rect& bounds);
  void Draw() override;
  void HandleEvent(fw::Event& event) override;

  void NextMonth();
  void PreviousMonth();

  int year = 0, month = 0;
  int days = 0;
  // Today when the view was made; a calendar left open past midnight keeps that day.
  int currentYear = 0, currentMonth = 0, currentDay = 0;
};

class CalendarWindow : public fw::Window {
 public:
  CalendarWindow();
  MonthView* view = nullptr;
};

// Creates a new calendar window and inserts it into the desktop.
void OpenCalendar(fw::Desktop* desktop);

}  // namespace kriledit
