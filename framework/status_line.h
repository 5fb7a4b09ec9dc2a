// The status line: key hints on the bottom row. Every key is bound to its command; entries
// without text are bound but not shown.
#pragma once

#include <string>
#include <vector>

#include "framework/view.h"

namespace fw {

struct StatusItem {
  std::string text;  // with ~hot~ marks; empty: hidden
  uint16_t keyCode = 0;
  int command = 0;
};

class StatusLine : public View {
 public:
  StatusLine(const Rect& bounds, std::vector<StatusItem> items);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  // Turns a bound key into its command event.
  void HandleKey(Event& event);
  const std::vector<StatusItem>& Items() const { return items_; }

 private:
  int ItemAt(Point global) const;
  std::vector<StatusItem> items_;
};

}  // namespace fw
