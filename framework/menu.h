// The menu bar and its drop-down boxes, and the status line of key hints.
#pragma once

#include <string>
#include <vector>

#include "framework/view.h"

namespace fw {

// A menu entry: a title with its ~hot~ letter, the key text shown at the right, the key
// that chooses it from anywhere and its command. An empty title is a separator line; a
// title with sub-items is a drop-down menu of the bar.
struct MenuItem {
  std::string text;
  std::string keyText;
  uint16_t keyCode = 0;
  int command = 0;
  std::vector<MenuItem> items;
};

MenuItem Separator();

class MenuBox;

class MenuBar : public View {
 public:
  MenuBar(const Rect& bounds, std::vector<MenuItem> menus);
  ~MenuBar() override;

  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  // F10 and Alt with a menu's hot letter, before the focused view sees them.
  void HandleTopKey(Event& event);
  // Keys nobody else took: an item's key (also F10 and the Alt letters).
  void HandleKey(Event& event);
  // Opens menu `index` and lets the user choose; posts the chosen command. Gives it, or 0.
  int Run(int index, bool byMouse);

  const std::vector<MenuItem>& Menus() const { return menus_; }
  int TitleColumn(int index) const;
  int OpenIndex() const { return open_; }

 private:
  int MenuAt(Point global) const;
  std::vector<MenuItem> menus_;
  int open_ = -1;  // highlighted title while the menus run
};

class MenuBox : public View {
 public:
  MenuBox(const Rect& bounds, const MenuItem& menu);
  void Draw() override;
  Palette GetPalette() const override;
  static Rect BoundsFor(const MenuItem& menu, int column);
  int ItemAt(Point global) const;  // -1 outside the items
  void Step(int delta);            // next or previous item, skipping separators

  const MenuItem& menu;
  int selected = 0;
};

}  // namespace fw
