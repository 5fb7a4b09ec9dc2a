/*
 * Builds a modal dialog from a text and flag bits, runs it through the program and gives back the
 * command that ended it. MessageBox works out a centred 40 by 9 rectangle in screen cells and
 * leaves the rest to MessageBoxRect.
 */
#include "framework/message_box.h"

#include <algorithm>

#include "framework/dialog.h"
#include "framework/program.h"

namespace fw {

int MessageBoxRect(const Rect& bounds, const std::string& text, uint16_t flags) {
  static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirm"};
  Program* p = TheProgram();
  // The dialog becomes a child of the desktop, so its corner must be in the desktop's own
  // coordinates.
  Point a = p->desktop->MakeLocal(bounds.a);
  Rect r(a.x, a.y, a.x + bounds.Width(), a.y + bounds.Height());
  auto d = std::make_unique<Dialog>(r, kTitles[flags & 3]);
  d->Add(std::make_unique<StaticText>(Rect(3, 2, r.Width() - 2, r.Height() - 3), "\x03" + text));
  struct B {
    uint16_t flag;
    const char* title;
    int command;
  };
  static const B kButtons[] = {{kMfYesButton, "~Y~es", cm::kYes},
                               {kMfNoButton, "~N~o", cm::kNo},
                               {kMfOKButton, "O~K~", cm::kOK},
                               {kMfCancelButton, "Cancel", cm::kCancel}};
  int count = 0;
  for (const B& b : kButtons) count += (flags & b.flag) ? 1 : 0;
  // Buttons are 10 wide with 2 between them: three take 3 * 10 + 2 * 2 = 34, so in a 40-wide box
  // they start at columns 3, 15 and 27.
  int width = count * 10 + (count - 1) * 2;
  int x = (r.Width() - width) / 2, y = r.Height() - 3;
  bool first = true;
  Button* firstButton = nullptr;
  // Table order sets the order on screen, and the first button present becomes the default.
  for (const B& b : kButtons) {
    if (!(flags & b.flag)) continue;
    auto* button = d->Add(std::make_unique<Button>(Rect(x, y, x + 10, y + 2), b.title, b.command,
                                                   first ? kBfDefault : kBfNormal));
    if (first) firstButton = button;
    first = false;
    x += 12;
  }
  if (firstButton) firstButton->Select();
  return p->ExecDialog(std::move(d));
}

int MessageBox(const std::string& text, uint16_t flags) {
  Program* p = TheProgram();
  Rect desk = p->desktop->GlobalBounds();
  int w = 40, h = 9;
  int x = desk.a.x + (desk.Width() - w) / 2, y = desk.a.y + (desk.Height() - h) / 2;
  return MessageBoxRect(Rect(x, y, x + w, y + h), text, flags);
}

}  // namespace fw
