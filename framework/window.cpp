/*
 * Draws and drives overlapping text windows. A press on the frame reaches Frame::HandleEvent,
 * which drags or zooms its Window directly but posts closing as a command. Window::HandleEvent
 * takes such commands after the window's children have had their turn, and a closed window passes
 * into the Desktop's graveyard. Desktop arranges and cycles windows using the front-first list
 * from Windows(). ScrollBar stands apart: it keeps a clamped value and broadcasts each user change
 * to its target, or to its owner if none is set.
 */
#include "framework/window.h"

#include <algorithm>
#include <cmath>

#include "framework/palettes.h"
#include "framework/program.h"

namespace fw {

// --- Frame ----------------------------------------------------------------------------

Frame::Frame(const Rect& bounds) : View(bounds) {
  growMode = kGfGrowHiX | kGfGrowHiY;
  eventMask = kEvMouseDown;
}

void Frame::Draw() {
  // The cast is unchecked, so a Frame may only be a direct child of a Window.
  auto* w = static_cast<Window*>(owner);
  bool active = w->Active();
  bool dragging = w->GetState(kSfDragging);
  uint8_t attr = GetColor(active ? 2 : 1), marks = GetColor(3);
  if (dragging) attr = marks;
  // Both tables hold top left, horizontal, top right, vertical, bottom left and bottom right, in
  // the order c is indexed below.
  const uint8_t* c = active && !dragging
                         ? reinterpret_cast<const uint8_t*>("\xC9\xCD\xBB\xBA\xC8\xBC")
                         : reinterpret_cast<const uint8_t*>("\xDA\xC4\xBF\xB3\xC0\xD9");
  int r = size.x - 1, b = size.y - 1;
  WriteChar(0, 0, c[0], attr);
  WriteChar(1, 0, c[1], attr, size.x - 2);
  WriteChar(r, 0, c[2], attr);
  for (int y = 1; y < b; ++y) {
    WriteChar(0, y, c[3], attr);
    WriteChar(r, y, c[3], attr);
  }
  WriteChar(0, b, c[4], attr);
  WriteChar(1, b, c[1], attr, size.x - 2);
  WriteChar(r, b, c[5], attr);
  // Columns left for the title with its two blanks; a one-digit number takes four more. A numbered
  // window 30 wide has room 16, so a title of 14 fills columns 7 to 22 and the digit sits at 23.
  int room = size.x - 10;
  if (w->number > 0 && w->number < 10) room -= 4;
  std::string title = w->Title(std::max(0, room - 2));
  if (!title.empty() && room > 2) {
    // Title() may ignore the width it is given, as Window's own does, so the cut is made here too.
    if (static_cast<int>(title.size()) > room - 2) title.resize(room - 2);
    std::string text = " " + title + " ";
    int x = (size.x - static_cast<int>(text.size())) / 2;
    WriteStr(x, 0, text, attr);
  }
  if (w->number > 0 && w->number < 10)
    WriteChar(size.x - 7, 0, static_cast<uint8_t>('0' + w->number), attr);
  // Marks go on last because they overwrite border cells. While dragging, or when inactive, the
  // border stays plain.
  if (active && !dragging) {
    if (w->flags & kWfClose) {
      WriteChar(2, 0, '[', attr);
      WriteChar(3, 0, 0xFE, marks);
      WriteChar(4, 0, ']', attr);
    }
    if (w->flags & kWfZoom) {
      bool zoomed = w->owner && w->size == w->owner->size;
      WriteChar(size.x - 5, 0, '[', attr);
      WriteChar(size.x - 4, 0, zoomed ? 0x12 : 0x18, marks);
      WriteChar(size.x - 3, 0, ']', attr);
    }
    if (w->flags & kWfGrow) {
      WriteChar(r - 1, b, 0xC4, marks);
      WriteChar(r, b, 0xD9, marks);
    }
  }
}

void Frame::HandleEvent(Event& event) {
  if (event.what != kEvMouseDown) return;
  auto* w = static_cast<Window*>(owner);
  Point p = MakeLocal(event.where);
  // Follows the mouse until MouseEvent returns false, then tells whether it is still on the three
  // cells of the mark starting at x0. Sliding off the mark thus cancels the click.
  auto trackMark = [&](int x0) {
    Event e = event;
    while (MouseEvent(e, kEvMouseMove)) {
    }
    Point q = MakeLocal(e.where);
    return q.y == 0 && q.x >= x0 && q.x < x0 + 3;
  };
  if (p.y == 0) {
    // These columns must match where Draw puts the close mark.
    if ((w->flags & kWfClose) && p.x >= 2 && p.x <= 4) {
      event.Clear();
      if (trackMark(2)) {
        Event c;
        c.what = kEvCommand;
        c.command = cm::kClose;
        // Naming the window keeps the command from closing another one, since Window::HandleEvent
        // compares info with itself.
        c.info = w;
        TheProgram()->PutEvent(c);
      }
      return;
    }
    if ((w->flags & kWfZoom) && ((p.x >= size.x - 5 && p.x <= size.x - 3) || event.doubleClick)) {
      event.Clear();
      if (event.doubleClick || trackMark(size.x - 5)) w->Zoom();
      return;
    }
    if (w->flags & kWfMove) w->DragByMouse(event, false);
  } else if ((w->flags & kWfGrow) && p.y == size.y - 1 && p.x >= size.x - 2) {
    w->DragByMouse(event, true);
  }
  // Presses that hit nothing active are used up as well, so a mouse down handled here never passes
  // on.
  event.Clear();
}

// --- Window ---------------------------------------------------------------------------

Window::Window(const Rect& bounds, std::string t, int n)
    : Group(bounds), title(std::move(t)), number(n) {
  options |= kOfSelectable | kOfTopSelect;
  growMode = kGfGrowAll;
  // Gives Zoom a rectangle to return to even if the window starts at full size.
  zoomRect = Bounds();
  fill = true;  // the interior in the window's background where no view covers it
  // The group owns the frame; the member is only a pointer to it.
  frame = Add(std::make_unique<Frame>(Extent()));
}

Window::~Window() = default;

Palette Window::GetPalette() const {
  return WindowPaletteOf(palette);
}

void Window::SizeLimits(Point& min, Point& max) const {
  min = {16, 6};
  max = owner ? owner->size : Point{80, 50};
}

std::string Window::Title(int) const {
  return title;
}

bool Window::Active() const {
  return owner && owner->current == this;
}

// Ownership moves from the owner to the graveyard, where the window lives until ClearGraveyard. A
// window that refuses, or has no owner, stays as it is.
void Window::Close() {
  if (!Valid(cm::kClose)) return;
  Group* o = owner;
  if (!o) return;
  std::unique_ptr<View> self = o->Remove(this);
  if (Program* p = TheProgram(); p && p->desktop) p->desktop->Bury(std::move(self));
}

// Toggles on size alone: any size other than the maximum is remembered and enlarged. A 40 by 10
// window at (5, 3) fills an 80 by 23 desktop, and the next call puts it back at (5, 3).
void Window::Zoom() {
  if (!owner) return;
  Point min, max;
  SizeLimits(min, max);
  if (!(size == max)) {
    zoomRect = Bounds();
    Locate(Rect(0, 0, max.x, max.y));
  } else {
    Locate(zoomRect);
  }
}

// Runs its own mouse loop and returns when MouseEvent gives false. The window must have an owner,
// whose coordinates place it.
void Window::DragByMouse(Event& start, bool grow) {
  Point min, max;
  SizeLimits(min, max);
  // The grabbed cell in window coordinates; subtracting it from the mouse position keeps that cell
  // under the mouse during a move.
  Point at = MakeLocal(start.where);
  SetState(kSfDragging, true);
  Event e;
  while (MouseEvent(e, kEvMouseMove)) {
    Point m = owner->MakeLocal(e.where);
    if (grow) {
      Locate(Rect(origin.x, origin.y, m.x + (size.x - at.x), m.y + (size.y - at.y)));
    } else {
      // Two columns stay inside the owner on either side: a window 20 wide on an 80 column desktop
      // may start from -18 to 78. The row limits keep the top border, the handle for moving,
      // within reach.
      int x = std::clamp(m.x - at.x, -size.x + 2, owner->size.x - 2);
      int y = std::clamp(m.y - at.y, 0, owner->size.y - 1);
      Locate(Rect(x, y, x + size.x, y + size.y));
    }
  }
  SetState(kSfDragging, false);
}

// Keeps control until Enter accepts the new bounds or Esc restores the saved ones. Other kinds of
// events read meanwhile are dropped.
void Window::DragByKeys() {
  Rect saved = Bounds();
  SetState(kSfDragging, true);
  Program* p = TheProgram();
  for (;;) {
    Event e;
    p->GetEvent(e);
    if (e.what != kEvKeyDown) continue;
    // If the window cannot grow, a shifted arrow moves it like a plain one.
    bool grow = (e.shift & kShiftAny) && (flags & kWfGrow);
    Rect r = Bounds();
    int dx = 0, dy = 0;
    switch (e.keyCode) {
      case kb::kLeft:
        dx = -1;
        break;
      case kb::kRight:
        dx = 1;
        break;
      case kb::kUp:
        dy = -1;
        break;
      case kb::kDown:
        dy = 1;
        break;
      case kb::kEnter:
        SetState(kSfDragging, false);
        return;
      case kb::kEsc:
        Locate(saved);
        SetState(kSfDragging, false);
        return;
      default:
        // Leaves the switch for the next event, so an unknown key changes nothing.
        continue;
    }
    if (grow) {
      Locate(Rect(r.a.x, r.a.y, r.b.x + dx, r.b.y + dy));
    } else if (flags & kWfMove) {
      int x = std::clamp(r.a.x + dx, -size.x + 2, owner->size.x - 2);
      int y = std::clamp(r.a.y + dy, 0, owner->size.y - 1);
      Locate(Rect(x, y, x + size.x, y + size.y));
    }
  }
}

void Window::HandleEvent(Event& event) {
  // Children go first; a command or Tab they clear no longer matches the tests below.
  Group::HandleEvent(event);
  if (event.what == kEvCommand) {
    // A command without info is for whichever window receives it; otherwise only the named window
    // reacts.
    bool mine = event.info == nullptr || event.info == this;
    switch (event.command) {
      case cm::kClose:
        if (mine && (flags & kWfClose)) {
          // Cleared before the action, here and below, so the command is already spent when Close,
          // Zoom or the key loop runs.
          event.Clear();
          Close();
        }
        break;
      case cm::kZoom:
        if (mine && (flags & kWfZoom)) {
          event.Clear();
          Zoom();
        }
        break;
      case cm::kResize:
        if (mine && (flags & (kWfMove | kWfGrow))) {
          event.Clear();
          DragByKeys();
        }
        break;
      default:
        break;
    }
  } else if (event.what == kEvKeyDown) {
    if (event.keyCode == kb::kTab || event.keyCode == kb::kShiftTab) {
      SelectNext(event.keyCode == kb::kTab);
      event.Clear();
    }
  }
}

// --- ScrollBar ------------------------------------------------------------------------

ScrollBar::ScrollBar(const Rect& bounds) : View(bounds) {
  // Orientation comes from the shape alone: one row high means horizontal, even for a single cell.
  horizontal = bounds.Height() == 1;
  growMode =
      horizontal ? (kGfGrowLoY | kGfGrowHiX | kGfGrowHiY) : (kGfGrowLoX | kGfGrowHiX | kGfGrowHiY);
  eventMask = kEvMouseDown;
}

Palette ScrollBar::GetPalette() const {
  static constexpr char kPalette[] = "\x04\x05\x05";
  return Palette(kPalette, 3);
}

void ScrollBar::SetParams(int64_t v, int64_t lo, int64_t hi, int64_t page, int64_t arrow) {
  // An inverted range collapses to lo, because std::clamp needs ordered bounds.
  if (hi < lo) hi = lo;
  v = std::clamp(v, lo, hi);
  // Redraws only on a real change. Nothing is broadcast from here, so a target may call this while
  // handling the bar's message.
  if (v == value && lo == min && hi == max && page == pageStep && arrow == arrowStep) return;
  value = v, min = lo, max = hi, pageStep = page, arrowStep = arrow;
  DrawView();
}

// Maps the value to cells 1 to len - 2, between the arrows. For length 13 and range 0 to 100,
// value 50 gives 1 + 50 * 10 / 100 = 6, and 100 gives 11. An empty range or a bar too short to
// slide gives 1.
int ScrollBar::ThumbPos() const {
  int room = Length() - 3;
  if (room <= 0 || max <= min) return 1;
  return 1 + static_cast<int>((value - min) * room / (max - min));
}

void ScrollBar::Draw() {
  uint8_t page = GetColor(1), arrows = GetColor(2);
  int len = Length(), thumb = ThumbPos();
  for (int i = 0; i < len; ++i) {
    uint8_t ch = 0xB1, attr = page;
    // Arrows are tested before the thumb, so they win when a very short bar puts both in one cell.
    if (i == 0) {
      ch = horizontal ? 0x11 : 0x1E;
      attr = arrows;
    } else if (i == len - 1) {
      ch = horizontal ? 0x10 : 0x1F;
      attr = arrows;
    } else if (i == thumb) {
      ch = 0xFE;
      attr = arrows;
    }
    if (horizontal)
      WriteChar(i, 0, ch, attr);
    else
      WriteChar(0, i, ch, attr);
  }
}

void ScrollBar::HandleEvent(Event& event) {
  if (event.what != kEvMouseDown) return;
  auto posOf = [&](const Event& e) {
    Point p = MakeLocal(e.where);
    return horizontal ? p.x : p.y;
  };
  auto notify = [&] { Message(target ? target : owner, kEvBroadcast, kCmScrollBarChanged, this); };
  int part = posOf(event);
  int len = Length();
  if (part == ThumbPos() && len > 3) {
    Event e;
    while (MouseEvent(e, kEvMouseMove)) {
      int room = len - 3;
      int at = std::clamp(posOf(e) - 1, 0, room);
      // The inverse of ThumbPos: with length 13 and range 0 to 100, cell 6 makes at 5 and the
      // value 50.
      SetValue(min + (max - min) * at / std::max(1, room));
      notify();
    }
  } else {
    Event e = event;
    // The first step happens at once on the press, later ones on each auto event.
    do {
      int at = posOf(e);
      int64_t step = at <= 0         ? -arrowStep
                     : at >= len - 1 ? arrowStep
                                     : (at < ThumbPos() ? -pageStep : pageStep);
      // Repeating pauses while the mouse is off the cell first pressed and resumes when it
      // returns.
      if (at == part) {
        SetValue(value + step);
        notify();
      }
    } while (MouseEvent(e, kEvMouseAuto));
  }
  event.Clear();
}

// --- Desktop --------------------------------------------------------------------------

Desktop::Desktop(const Rect& bounds) : Group(bounds) {
  growMode = kGfGrowHiX | kGfGrowHiY;
  fill = true;
  fillChar = 0xB0;
}

Palette Desktop::GetPalette() const {
  return {};
}

void Desktop::Bury(std::unique_ptr<View> view) {
  // Null is ignored, so the graveyard holds only real views.
  if (view) graveyard_.push_back(std::move(view));
}

std::vector<Window*> Desktop::Windows() const {
  std::vector<Window*> out;
  const auto& kids = Children();
  // Children are kept back to front, hence the reverse walk.
  for (auto c = kids.rbegin(); c != kids.rend(); ++c) {
    auto* w = dynamic_cast<Window*>(c->get());
    if (w && w->GetState(kSfVisible) && (w->options & kOfSelectable)) out.push_back(w);
  }
  return out;
}

void Desktop::Tile() {
  std::vector<Window*> ws;
  for (Window* w : Windows())
    if (w->options & kOfTileable) ws.push_back(w);
  int n = static_cast<int>(ws.size());
  if (n == 0) return;
  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  cols = std::max(1, cols);
  std::reverse(ws.begin(), ws.end());  // back first, so the front window ends top left
  int k = 0;
  for (int c = 0; c < cols; ++c) {
    // The remainder goes to the rightmost columns: five windows make three columns of 1, 2 and 2.
    int inCol = n / cols + (c >= cols - n % cols ? 1 : 0);
    // Neighbours compute their shared edge with the same formula, so rounding leaves no gap: 80
    // columns in three split at 26 and 53.
    int x0 = size.x * c / cols, x1 = size.x * (c + 1) / cols;
    for (int r = 0; r < inCol && k < n; ++r, ++k) {
      int y0 = size.y * r / inCol, y1 = size.y * (r + 1) / inCol;
      ws[n - 1 - k]->Locate(Rect(x0, y0, x1, y1));
    }
  }
}

void Desktop::Cascade() {
  std::vector<Window*> ws;
  for (Window* w : Windows())
    if (w->options & kOfTileable) ws.push_back(w);
  int n = static_cast<int>(ws.size());
  for (int i = 0; i < n; ++i) {
    int off = n - 1 - i;  // ws is front first; the front window is offset the most
    // All reach the lower right corner and differ only at the top left; three windows get offsets
    // 2, 1 and 0 from front to back.
    ws[i]->Locate(Rect(off, off, size.x, size.y));
  }
}

void Desktop::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.what != kEvCommand) return;
  std::vector<Window*> ws = Windows();
  switch (event.command) {
    case cm::kNext:
      if (ws.size() > 1) {
        SendToBack(ws.front());
        // The list was taken before the reordering, so index 1 is still the window that was
        // second. Order A, B, C becomes B, C, A, and kPrev then picks A again.
        ws[1]->Select();
      }
      event.Clear();
      break;
    case cm::kPrev:
      if (ws.size() > 1) ws.back()->Select();
      event.Clear();
      break;
    case cm::kTile:
      Tile();
      event.Clear();
      break;
    case cm::kCascade:
      Cascade();
      event.Clear();
      break;
    default:
      break;
  }
}

}  // namespace fw
