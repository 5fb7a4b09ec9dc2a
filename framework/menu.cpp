/*
 * Draws the menu bar and its drop-down boxes and turns keys and mouse actions into commands. A
 * shortcut key is rewritten in place as a command event, without opening a menu. F10, Alt with a
 * title's letter or a mouse press enters a modal loop in Run, which reads events itself, keeps at
 * most one box open and posts the chosen command when it ends. The title positions used for
 * drawing, hit tests and box placement come from one method, so they agree.
 */
#include "framework/menu.h"

#include <algorithm>
#include <cctype>

#include "framework/palettes.h"
#include "framework/program.h"

namespace fw {

namespace {

// Measured without the hot key marks, which take no room on the screen.
int TextWidth(const std::string& text) {
  return static_cast<int>(StripHot(text).size());
}

// Menu palette entries.
enum { kNormal = 1, kDisabled, kHot, kSelected, kSelectedDisabled, kSelectedHot };

}  // namespace

// An empty text is what makes an item a separator; drawing, hit tests and stepping all test for
// it.
MenuItem Separator() {
  return MenuItem{};
}

MenuBar::MenuBar(const Rect& bounds, std::vector<MenuItem> menus)
    : View(bounds), menus_(std::move(menus)) {
  growMode = kGfGrowHiX;
  options |= kOfPreProcess;
  eventMask = kEvMouseDown;
}

MenuBar::~MenuBar() = default;

Palette MenuBar::GetPalette() const {
  return MenuPalette();
}

// Each title takes its text plus a blank on either side. With "File" and "Edit" first, the columns
// are 1 and 7.
int MenuBar::TitleColumn(int index) const {
  int x = 1;
  for (int i = 0; i < index; ++i) x += TextWidth(menus_[i].text) + 2;
  return x;
}

void MenuBar::Draw() {
  WriteChar(0, 0, ' ', GetColor(kNormal), size.x);
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    bool sel = i == open_;
    int x = TitleColumn(i);
    uint8_t attr = GetColor(sel ? kSelected : kNormal);
    WriteChar(x, 0, ' ', attr);
    int w = WriteHot(x + 1, 0, menus_[i].text, attr, GetColor(sel ? kSelectedHot : kHot));
    WriteChar(x + 1 + w, 0, ' ', attr);
  }
}

int MenuBar::MenuAt(Point global) const {
  if (!MouseInView(global)) return -1;
  Point p = MakeLocal(global);
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    int x = TitleColumn(i);
    // The blanks belong to the title, so there are no gaps: "File" covers columns 1 to 6 and
    // "Edit" starts at 7.
    if (p.x >= x && p.x < x + TextWidth(menus_[i].text) + 2) return i;
  }
  return -1;
}

void MenuBar::HandleEvent(Event& event) {
  if (event.what == kEvMouseDown) {
    int i = MenuAt(event.where);
    if (i >= 0) Run(i, true);
    event.Clear();
  }
}

// Keys that open a menu go first. If one did, the event has been cleared and the shortcut search
// is skipped. The first item with the key wins, and only items directly under a title are
// searched.
void MenuBar::HandleKey(Event& event) {
  HandleTopKey(event);
  if (event.what != kEvKeyDown) return;
  for (const MenuItem& m : menus_) {
    for (const MenuItem& item : m.items) {
      if (item.keyCode != 0 && item.keyCode == event.keyCode && item.command) {
        event.what = kEvCommand;
        event.command = item.command;
        event.info = nullptr;
        return;
      }
    }
  }
}

void MenuBar::HandleTopKey(Event& event) {
  if (event.what != kEvKeyDown) return;
  if (event.keyCode == kb::kF10) {
    event.Clear();
    Run(0, false);
    return;
  }
  if (char letter = kb::AltLetter(event.keyCode)) {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
      if (HotKey(menus_[i].text) == letter) {
        event.Clear();
        Run(i, false);
        return;
      }
    }
  }
}

// Returns the chosen command, or 0 if the menu was left without one. Here tracking means the
// button is held down, and byMouse that the press which opened the menu has not been released yet.
int MenuBar::Run(int index, bool byMouse) {
  Program* p = TheProgram();
  if (menus_.empty()) return 0;
  int chosen = 0;
  bool done = false, tracking = byMouse;
  MenuBox* box = nullptr;
  auto open = [&](int i) {
    // Wraps at both ends: with three menus, -1 becomes 2 and 3 becomes 0.
    i = (i + static_cast<int>(menus_.size())) % static_cast<int>(menus_.size());
    // The old box goes before the new one is made. A title without items leaves box null, which is
    // why the loop keeps testing it.
    if (box) p->Remove(box);
    box = nullptr;
    open_ = i;
    if (!menus_[i].items.empty()) {
      Point at = MakeGlobal({TitleColumn(i), 1});
      box = p->Add(
          std::make_unique<MenuBox>(MenuBox::BoundsFor(menus_[i], at.x).Moved(0, at.y), menus_[i]));
    }
    DrawView();
  };
  open(index);
  while (!done) {
    Event e;
    p->GetEvent(e);
    if (e.what == kEvKeyDown) {
      uint16_t k = e.keyCode;
      if (k == kb::kEsc || k == kb::kF10) {
        done = true;
      } else if (k == kb::kLeft) {
        open(open_ - 1);
      } else if (k == kb::kRight) {
        open(open_ + 1);
      } else if (box && (k == kb::kUp || k == kb::kDown)) {
        box->Step(k == kb::kUp ? -1 : 1);
      } else if (box && (k == kb::kHome || k == kb::kEnd)) {
        // Starts just outside the list, so that Step lands on the first or last item that is not a
        // separator.
        box->selected = k == kb::kHome ? -1 : static_cast<int>(box->menu.items.size());
        box->Step(k == kb::kHome ? 1 : -1);
      } else if (k == kb::kEnter) {
        // An item whose command is 0 closes the menu and posts nothing.
        if (box && box->selected >= 0) chosen = box->menu.items[box->selected].command;
        done = true;
      } else if (char letter = kb::AltLetter(k)) {
        for (int i = 0; i < static_cast<int>(menus_.size()); ++i)
          if (HotKey(menus_[i].text) == letter) open(i);
      } else if (box && e.CharCode() > ' ') {
        char c = static_cast<char>(std::toupper(e.CharCode()));
        const auto& items = box->menu.items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
          if (!items[i].text.empty() && HotKey(items[i].text) == c) {
            chosen = items[i].command;
            done = true;
            break;
          }
        }
      }
    } else if (e.what & kEvMouse) {
      int title = MenuAt(e.where);
      int item = box ? box->ItemAt(e.where) : -1;
      bool inBox = box && box->MouseInView(e.where);
      if (e.what == kEvMouseDown) {
        if (title >= 0) {
          // A press on the open title closes the menu, but not while the opening click is still
          // under way. After a click on "File" and its release both flags are false, so a second
          // press there ends the loop.
          if (title == open_ && !tracking && !byMouse) {
            done = true;
          } else {
            open(title);
          }
          tracking = true;
        } else if (inBox) {
          tracking = true;
          if (item >= 0) box->selected = item, box->DrawView();
        } else {
          done = true;
        }
      } else if (e.what == kEvMouseMove && tracking) {
        if (title >= 0 && title != open_) open(title);
        if (item >= 0 && item != box->selected) box->selected = item, box->DrawView();
      } else if (e.what == kEvMouseUp && tracking) {
        tracking = false;
        byMouse = false;
        // Release on an item chooses it, so press, drag and release works in one movement. Release
        // on a title, the frame or a separator leaves the menu open; anywhere else closes it.
        if (item >= 0) {
          chosen = box->menu.items[item].command;
          done = true;
        } else if (title < 0 && !inBox) {
          done = true;
        }
      }
    }
  }
  // The box and the highlight are taken down before the command is posted, so it is handled with
  // the menu gone.
  if (box) p->Remove(box);
  open_ = -1;
  DrawView();
  if (chosen) {
    Event c;
    c.what = kEvCommand;
    c.command = chosen;
    p->PutEvent(c);
  }
  return chosen;
}

// --- MenuBox ------------------------------------------------------------------------

MenuBox::MenuBox(const Rect& bounds, const MenuItem& m) : View(bounds), menu(m) {
  state |= kSfShadow;
  // From -1, one step forward selects the first item that is not a separator.
  selected = -1;
  Step(1);
}

Palette MenuBox::GetPalette() const {
  return MenuPalette();
}

// The 4 extra columns are the frame and a blank inside each edge, and key texts get a gap of 2. A
// longest text of 7 and key text of 5 give 7 + 7 + 4 = 18.
Rect MenuBox::BoundsFor(const MenuItem& menu, int column) {
  int text = 0, key = 0;
  for (const MenuItem& item : menu.items) {
    text = std::max(text, TextWidth(item.text));
    key = std::max(key, static_cast<int>(item.keyText.size()));
  }
  int width = text + (key ? key + 2 : 0) + 4;
  int height = static_cast<int>(menu.items.size()) + 2;
  int x = column - 1;
  if (Program* p = TheProgram()) x = std::min(x, p->size.x - width);
  // Done after the limit on the right, so a box wider than the screen starts at column 0, not at a
  // negative one.
  x = std::max(0, x);
  return Rect(x, 0, x + width, height);
}

void MenuBox::Draw() {
  uint8_t normal = GetColor(kNormal);
  WriteChar(0, 0, 0xDA, normal);
  WriteChar(1, 0, 0xC4, normal, size.x - 2);
  WriteChar(size.x - 1, 0, 0xBF, normal);
  for (int i = 0; i < static_cast<int>(menu.items.size()); ++i) {
    const MenuItem& item = menu.items[i];
    int y = i + 1;
    if (item.text.empty()) {
      WriteChar(0, y, 0xC3, normal);
      WriteChar(1, y, 0xC4, normal, size.x - 2);
      WriteChar(size.x - 1, y, 0xB4, normal);
      continue;
    }
    bool sel = i == selected;
    uint8_t attr = GetColor(sel ? kSelected : kNormal);
    WriteChar(0, y, 0xB3, normal);
    WriteChar(1, y, ' ', attr, size.x - 2);
    WriteHot(2, y, item.text, attr, GetColor(sel ? kSelectedHot : kHot));
    // Right-aligned with one blank before the frame: in a box 18 wide, a 5-character key text
    // takes columns 11 to 15.
    WriteStr(size.x - 2 - static_cast<int>(item.keyText.size()), y, item.keyText, attr);
    WriteChar(size.x - 1, y, 0xB3, normal);
  }
  int y = size.y - 1;
  WriteChar(0, y, 0xC0, normal);
  WriteChar(1, y, 0xC4, normal, size.x - 2);
  WriteChar(size.x - 1, y, 0xD9, normal);
}

// Item i is on row i + 1. The frame and separators give -1, so neither can be chosen by mouse.
int MenuBox::ItemAt(Point global) const {
  Point p = MakeLocal(global);
  if (p.x < 1 || p.x >= size.x - 1 || p.y < 1 || p.y >= size.y - 1) return -1;
  int i = p.y - 1;
  if (menu.items[i].text.empty()) return -1;
  return i;
}

// Moves by delta with wrap-around and passes over separators. The count of tries ends the loop
// even if the menu holds nothing else.
void MenuBox::Step(int delta) {
  int n = static_cast<int>(menu.items.size());
  if (n == 0) return;
  int i = selected;
  for (int tries = 0; tries < n; ++tries) {
    // The second modulo is for steps below 0, as % keeps the sign in C++: with 5 items, 0 - 1
    // gives -1, then 4.
    i = ((i + delta) % n + n) % n;
    if (!menu.items[i].text.empty()) break;
  }
  selected = i;
  DrawView();
}

}  // namespace fw
