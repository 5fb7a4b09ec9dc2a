/*
 * Draws the key hints and turns clicks and bound keys into commands. A click posts its command
 * through the program's event queue, while HandleKey rewrites the key event in place for the
 * caller to deliver.
 */
#include "framework/status_line.h"

#include "framework/palettes.h"
#include "framework/program.h"

namespace fw {

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusItem> items)
    : View(bounds), items_(std::move(items)) {
  growMode = kGfGrowLoY | kGfGrowHiX | kGfGrowHiY;
  eventMask = kEvMouseDown;
}

Palette StatusLine::GetPalette() const {
  return MenuPalette();
}

void StatusLine::Draw() {
  uint8_t normal = GetColor(1), hot = GetColor(3);
  WriteChar(0, 0, ' ', normal, size.x);
  int x = 1;
  for (const StatusItem& item : items_) {
    if (item.text.empty()) continue;
    x += WriteHot(x, 0, item.text, normal, hot) + 2;
  }
}

// Must step through the columns just as Draw does: texts 7 and 4 cells wide cover columns 1 to 7
// and 10 to 13, and the gaps between them give -1.
int StatusLine::ItemAt(Point global) const {
  if (!MouseInView(global)) return -1;
  Point p = MakeLocal(global);
  int x = 1;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (items_[i].text.empty()) continue;
    int w = static_cast<int>(StripHot(items_[i].text).size());
    if (p.x >= x && p.x < x + w) return i;
    x += w + 2;
  }
  return -1;
}

void StatusLine::HandleEvent(Event& event) {
  if (event.what != kEvMouseDown) return;
  int i = ItemAt(event.where);
  event.Clear();
  if (i < 0) return;
  // The command goes out when the button is let go over the same entry.
  Event e;
  // Runs until the button is released; e then holds the place of the release.
  while (MouseEvent(e, kEvMouseMove)) {
  }
  if (ItemAt(e.where) != i) return;
  Event c;
  c.what = kEvCommand;
  c.command = items_[i].command;
  TheProgram()->PutEvent(c);
}

// Hidden entries match too, and the first match wins. An unbound key is left unchanged for the
// next receiver.
void StatusLine::HandleKey(Event& event) {
  if (event.what != kEvKeyDown) return;
  for (const StatusItem& item : items_) {
    if (item.keyCode == event.keyCode) {
      event.what = kEvCommand;
      event.command = item.command;
      event.info = nullptr;
      return;
    }
  }
}

}  // namespace fw
