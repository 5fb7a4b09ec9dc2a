/*
 * Keeps a tree of rectangles on a text screen, paints it and routes events through it. A change
 * only invalidates the screen; painting then runs from a group to its children, back to front,
 * each narrowing the clip that WriteCell checks. Mouse events go to the front child under the
 * pointer, broadcasts to the children in turn, and other events through the current child. A
 * handler stops an event by clearing it, so the routing code tests event.what between deliveries.
 * The order of children_ serves as both depth and focus order.
 */
#include "framework/view.h"

#include <algorithm>
#include <cctype>

#include "framework/program.h"

namespace fw {

Rect Rect::Intersect(const Rect& r) const {
  Rect out(std::max(a.x, r.a.x), std::max(a.y, r.a.y), std::min(b.x, r.b.x), std::min(b.y, r.b.y));
  // Disjoint rectangles would give inverted corners, so every empty result becomes the zero
  // rectangle.
  if (out.Empty()) return Rect();
  return out;
}

namespace kb {
namespace {
// Indexed by scan code minus 10h; the zeros fill the codes between the letter rows. A is at index
// 14, hence scan code 1Eh.
constexpr char kLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
constexpr uint8_t kFirstScan = 0x10;
}  // namespace

uint16_t AltCode(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return 0;
  // The size less one leaves out the string's closing zero. For 'x' the index is 29, so the result
  // is 2D00h.
  for (size_t i = 0; i < sizeof kLetters - 1; ++i)
    if (kLetters[i] == letter) return static_cast<uint16_t>((kFirstScan + i) << 8);
  return 0;
}

char AltLetter(uint16_t keyCode) {
  // A nonzero low byte means the key gave a character, so it is no Alt word. Scan codes in the
  // gaps of the table also give 0.
  if ((keyCode & 0xFF) != 0) return 0;
  int scan = keyCode >> 8;
  if (scan < kFirstScan || scan >= kFirstScan + static_cast<int>(sizeof kLetters - 1)) return 0;
  return kLetters[scan - kFirstScan];
}
}  // namespace kb

uint8_t MonoAttr(uint8_t colour) {
  uint8_t bg = (colour >> 4) & 7, fg = colour & 0x0F;
  // Backgrounds other than black and blue turn into reverse video, so 70h stays 70h, while 1Fh
  // becomes bright 0Fh. The mask above drops the top bit of the attribute.
  if (bg != 0 && bg != 1) return (fg & 8) ? 0x7F : 0x70;
  return (fg & 8) || fg == 0x0E ? 0x0F : 0x07;
}

// Only the character after the first tilde counts: "E~x~it" gives 'X'. A tilde at the very end
// gives 0.
char HotKey(std::string_view text) {
  size_t p = text.find('~');
  if (p == std::string_view::npos || p + 1 >= text.size()) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[p + 1])));
}

std::string StripHot(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '~') out.push_back(c);
  return out;
}

// --- View ---------------------------------------------------------------------------

View::View(const Rect& bounds) : origin(bounds.a), size{bounds.Width(), bounds.Height()} {}

View::~View() = default;

void View::Draw() {
  for (int y = 0; y < size.y; ++y) WriteChar(0, y, ' ', GetColor(1), size.x);
}

void View::HandleEvent(Event& event) {
  // The click that selects a view is used up here unless kOfFirstClick lets it act as well.
  if (event.what == kEvMouseDown && !GetState(kSfSelected) && (options & kOfSelectable)) {
    Select();
    if (!(options & kOfFirstClick)) event.Clear();
  }
}

void View::SetState(uint16_t flag, bool enable) {
  uint16_t old = state;
  state = enable ? (state | flag) : (state & ~flag);
  if (old != state) DrawView();
}

// Takes the bounds as given; Locate is the way in that applies SizeLimits first.
void View::ChangeBounds(const Rect& bounds) {
  origin = bounds.a;
  size = {bounds.Width(), bounds.Height()};
  DrawView();
}

void View::SizeLimits(Point& min, Point& max) const {
  min = {0, 0};
  max = owner ? owner->size : Point{80, 50};
}

int View::Execute() {
  return cm::kCancel;
}

void View::EndModal(int command) {
  if (Group* top = TopGroup()) top->EndModal(command);
}

// Adds up the origins along the owner chain. A point at 1,1 in a view at 5,2 whose owner is at
// 10,3 gives 16,6.
Point View::MakeGlobal(Point local) const {
  for (const View* v = this; v; v = v->owner)
    local = {local.x + v->origin.x, local.y + v->origin.y};
  return local;
}

Point View::MakeLocal(Point global) const {
  Point zero = MakeGlobal({0, 0});
  return {global.x - zero.x, global.y - zero.y};
}

Rect View::GlobalBounds() const {
  Point a = MakeGlobal({0, 0});
  return Rect(a.x, a.y, a.x + size.x, a.y + size.y);
}

void View::Locate(const Rect& bounds) {
  Point min, max;
  SizeLimits(min, max);
  Rect r = bounds;
  // The top left corner stays and the far corner gives way. The inner max keeps the upper limit
  // from falling below the lower one, which std::clamp requires.
  r.b.x = r.a.x + std::clamp(r.Width(), min.x, std::max(min.x, max.x));
  r.b.y = r.a.y + std::clamp(r.Height(), min.y, std::max(min.y, max.y));
  if (!(r == Bounds())) ChangeBounds(r);
  DrawView();
}

void View::CalcBounds(Rect& bounds, Point delta) const {
  bounds = Bounds();
  // Setting only the high flag stretches the view, setting both moves it. With a delta of 5,
  // columns 2 to 10 become 2 to 15 or 7 to 15.
  if (growMode & kGfGrowLoX) bounds.a.x += delta.x;
  if (growMode & kGfGrowHiX) bounds.b.x += delta.x;
  if (growMode & kGfGrowLoY) bounds.a.y += delta.y;
  if (growMode & kGfGrowHiY) bounds.b.y += delta.y;
  Point min, max;
  SizeLimits(min, max);
  bounds.b.x = bounds.a.x + std::clamp(bounds.Width(), min.x, std::max(min.x, max.x));
  bounds.b.y = bounds.a.y + std::clamp(bounds.Height(), min.y, std::max(min.y, max.y));
}

void View::DrawView() {
  if (Program* p = TheProgram()) p->Invalidate();
}

uint8_t View::GetColor(int index) const {
  int color = index;
  for (const View* v = this; v; v = v->owner) {
    Palette p = v->GetPalette();
    // A view without a palette is transparent: the index goes on to its owner unchanged.
    if (p.empty()) continue;
    if (color < 1 || color > static_cast<int>(p.size())) return 0xCF;  // a palette fault shows
    // The cast keeps entries from 80h on positive where char is signed; otherwise the range check
    // at the next owner would reject them.
    color = static_cast<uint8_t>(p[color - 1]);
  }
  Program* program = TheProgram();
  if (program && program->Monochrome()) return MonoAttr(static_cast<uint8_t>(color));
  return static_cast<uint8_t>(color);
}

void View::WriteCell(int x, int y, uint16_t cell) {
  Program* p = TheProgram();
  if (!p) return;
  Point g = MakeGlobal({x, y});
  // clip_ is in global cells and holds what the last Paint set, so writing belongs inside Draw.
  if (!clip_.Contains(g)) return;
  *p->Cell(g.x, g.y) = cell;
}

void View::WriteChar(int x, int y, uint8_t ch, uint8_t attr, int count) {
  for (int i = 0; i < count; ++i) WriteCell(x + i, y, static_cast<uint16_t>(attr << 8 | ch));
}

void View::WriteStr(int x, int y, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    WriteCell(x + static_cast<int>(i), y,
              static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i])));
}

// Each tilde switches the attribute and takes no column, so "~O~K" draws two cells and returns 2.
int View::WriteHot(int x, int y, std::string_view text, uint8_t attr, uint8_t hotAttr) {
  int col = 0;
  bool hot = false;
  for (char c : text) {
    if (c == '~') {
      hot = !hot;
      continue;
    }
    WriteChar(x + col++, y, static_cast<uint8_t>(c), hot ? hotAttr : attr);
  }
  return col;
}

void View::Select() {
  if (!(options & kOfSelectable) || !owner) return;
  // Raising comes first, so the view is already in front when SetCurrent tells it about the focus.
  if (options & kOfTopSelect) owner->BringToFront(this);
  owner->SetCurrent(this);
}

bool View::MouseEvent(Event& event, uint16_t mask) {
  Program* p = TheProgram();
  do {
    // Events outside the mask are dropped while tracking. A button release ends the loop even when
    // the mask does not name it. A program must exist.
    p->GetEvent(event);
  } while (!(event.what & (mask | kEvMouseUp)));
  return event.what != kEvMouseUp;
}

Group* View::TopGroup() {
  Program* p = TheProgram();
  if (p && p->Modal()) return p->Modal();
  return p;
}

void View::PaintShadow(const Rect& clip) {
  Program* p = TheProgram();
  if (!p || !GetState(kSfVisible | kSfShadow)) return;
  Rect g = GlobalBounds();
  // A strip two columns wide on the right, one row down, and one row below, two columns in. For
  // 10,5 to 20,10 they are 20,6 to 22,11 and 12,10 to 20,11, which do not overlap.
  const Rect parts[2] = {Rect(g.b.x, g.a.y + 1, g.b.x + 2, g.b.y + 1),
                         Rect(g.a.x + 2, g.b.y, g.b.x, g.b.y + 1)};
  uint8_t attr = p->Monochrome() ? 0x07 : 0x08;
  for (const Rect& part : parts) {
    Rect r = part.Intersect(clip);
    for (int y = r.a.y; y < r.b.y; ++y)
      for (int x = r.a.x; x < r.b.x; ++x) {
        uint16_t* cell = p->Cell(x, y);
        *cell = static_cast<uint16_t>(attr << 8 | (*cell & 0xFF));
      }
  }
}

void View::Paint(const Rect& clip) {
  if (!GetState(kSfVisible)) return;
  // The clip must be set before Draw, since WriteCell tests against it.
  clip_ = GlobalBounds().Intersect(clip);
  if (clip_.Empty()) return;
  Draw();
}

// --- Group --------------------------------------------------------------------------

Group::Group(const Rect& bounds) : View(bounds) {
  // A group takes every kind of event, because its children can only get what it receives; their
  // own masks then filter.
  eventMask = 0xFFFF;
}

Group::~Group() {
  // Cleared first, so current never points at a child being destroyed.
  current = nullptr;
  while (!children_.empty()) children_.pop_back();
}

void Group::Draw() {
  if (fill) {
    uint8_t attr = GetColor(1);
    for (int y = 0; y < size.y; ++y) WriteChar(0, y, fillChar, attr, size.x);
  }
}

void Group::Paint(const Rect& clip) {
  if (!GetState(kSfVisible)) return;
  clip_ = GlobalBounds().Intersect(clip);
  if (clip_.Empty()) return;
  Draw();
  Rect mine = clip_;
  for (auto& child : children_) {
    child->Paint(mine);
    // Each shadow is painted right after its view, so it falls on what lies behind, and later
    // children cover it.
    child->PaintShadow(mine);
  }
  clip_ = mine;
}

View* Group::Insert(std::unique_ptr<View> view) {
  View* v = view.get();
  v->owner = this;
  // Both centring bits must be set. A view 40 wide in a group 80 wide goes to column 20; one
  // larger than the group is held at 0.
  if ((v->options & kOfCentered) == kOfCentered) {
    v->origin = {(size.x - v->size.x) / 2, (size.y - v->size.y) / 2};
    v->origin.x = std::max(0, v->origin.x);
    v->origin.y = std::max(0, v->origin.y);
  }
  children_.push_back(std::move(view));
  // A selectable, visible newcomer takes the focus, so of several inserted in a row the last one
  // ends up current.
  if ((v->options & kOfSelectable) && v->GetState(kSfVisible)) SetCurrent(v);
  DrawView();
  return v;
}

std::unique_ptr<View> Group::Remove(View* view) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == view; });
  if (it == children_.end()) return nullptr;
  // Ownership moves out before the erase, which would otherwise destroy the view. A caller that
  // ignores the result destroys it on return.
  std::unique_ptr<View> out = std::move(*it);
  children_.erase(it);
  if (current == view) {
    // With current already null, the SetCurrent below sends no kReleasedFocus to the view being
    // removed. The focus goes to the frontmost selectable, visible child, if there is one.
    current = nullptr;
    view->SetState(kSfSelected, false);
    for (auto c = children_.rbegin(); c != children_.rend(); ++c) {
      if (((*c)->options & kOfSelectable) && (*c)->GetState(kSfVisible)) {
        SetCurrent(c->get());
        break;
      }
    }
  }
  out->owner = nullptr;
  DrawView();
  return out;
}

void Group::SetCurrent(View* view) {
  if (current == view) return;
  if (current) {
    // The old view hears of the loss while it is still current and selected; the new one is told
    // once it is both. Null leaves the group without a current view.
    Message(current, kEvBroadcast, cm::kReleasedFocus, current);
    current->SetState(kSfSelected, false);
  }
  current = view;
  if (current) {
    current->SetState(kSfSelected, true);
    Message(current, kEvBroadcast, cm::kReceivedFocus, current);
  }
  DrawView();
}

void Group::SelectNext(bool forwards) {
  if (children_.empty()) return;
  // Focus order is insertion order (back to front), as dialogs are built top down.
  int n = static_cast<int>(children_.size());
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (children_[i].get() == current) at = i;
  for (int step = 1; step <= n; ++step) {
    // The second modulo keeps the index positive: with 4 children, one step back from 0 gives (-1
    // + 4) % 4 = 3. Step n comes back to the start, where SetCurrent does nothing if that view is
    // already current.
    int i = ((at + (forwards ? step : -step)) % n + n) % n;
    View* v = children_[i].get();
    if ((v->options & kOfSelectable) && v->GetState(kSfVisible)) {
      SetCurrent(v);
      return;
    }
  }
}

void Group::BringToFront(View* view) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == view; });
  // Only the owning pointers change places, so View pointers held elsewhere stay good. The move
  // also changes the order SelectNext follows.
  if (it == children_.end() || it + 1 == children_.end()) return;
  std::unique_ptr<View> v = std::move(*it);
  children_.erase(it);
  children_.push_back(std::move(v));
  DrawView();
}

void Group::SendToBack(View* view) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == view; });
  if (it == children_.end()) return;
  std::unique_ptr<View> v = std::move(*it);
  children_.erase(it);
  // Changes depth only; current stays as it was, even if this view is the current one.
  children_.insert(children_.begin(), std::move(v));
  DrawView();
}

View* Group::ChildAt(Point global) const {
  for (auto c = children_.rbegin(); c != children_.rend(); ++c)
    if ((*c)->GetState(kSfVisible) && (*c)->MouseInView(global)) return c->get();
  return nullptr;
}

void Deliver(View* view, Event& event) {
  if (view && (view->eventMask & event.what)) view->HandleEvent(event);
}

void Group::RouteFocused(Event& event) {
  // Snapshot: a handler may insert or remove views.
  std::vector<View*> views;
  for (auto& c : children_) views.push_back(c.get());
  for (View* v : views)
    if (event.what && (v->options & kOfPreProcess) && v != current) Deliver(v, event);
  // current is read again here, so if a pre-process view moved the focus, the new current view
  // gets the event.
  if (event.what && current) Deliver(current, event);
  for (View* v : views)
    if (event.what && (v->options & kOfPostProcess) && v != current) Deliver(v, event);
}

void Group::HandleEvent(Event& event) {
  // The group's own selection comes first; if that uses up the click, no child sees it.
  View::HandleEvent(event);
  if (!event.what) return;
  if (event.what & kEvMouse) {
    View* v = ChildAt(event.where);
    if (!v) return;
    // Select does nothing about the event itself, so the click is cleared here unless the child
    // wants its first click.
    if (event.what == kEvMouseDown && (v->options & kOfSelectable) && !v->GetState(kSfSelected)) {
      v->Select();
      if (!(v->options & kOfFirstClick)) {
        event.Clear();
        return;
      }
    }
    Deliver(v, event);
  } else if (event.what & kEvBroadcast) {
    std::vector<View*> views;
    for (auto& c : children_) views.push_back(c.get());
    for (View* v : views) {
      // A child that clears the broadcast has answered it, and those in front of it are not asked.
      if (!event.what) break;
      Deliver(v, event);
    }
  } else {
    RouteFocused(event);
  }
}

void Group::SetState(uint16_t flag, bool enable) {
  View::SetState(flag, enable);
  if (flag & kSfSelected && current) current->SetState(kSfSelected, true);
}

void Group::ChangeBounds(const Rect& bounds) {
  Point delta{bounds.Width() - size.x, bounds.Height() - size.y};
  origin = bounds.a;
  // The new size must be in place before the loop, since CalcBounds reads it through the default
  // SizeLimits. A plain move has a zero delta and skips the children, whose origins are relative.
  size = {bounds.Width(), bounds.Height()};
  if (delta.x || delta.y) {
    for (auto& c : children_) {
      Rect r;
      c->CalcBounds(r, delta);
      c->ChangeBounds(r);
    }
  }
  DrawView();
}

bool Group::Valid(int command) {
  std::vector<View*> views;
  for (auto& c : children_) views.push_back(c.get());
  // Works on a copy of the list and stops at the first refusal, so later children are not asked.
  for (View* v : views)
    if (!v->Valid(command)) return false;
  return true;
}

int Group::Execute() {
  Program* p = TheProgram();
  // Zero means still running, so a command of 0 cannot end the loop.
  endState = 0;
  Event event;
  while (endState == 0) p->ModalTurn(this, event);
  int result = endState;
  endState = 0;
  return result;
}

void Group::EndModal(int command) {
  // Only a group flagged kSfModal stores the command; others pass it on to the top group.
  if (GetState(kSfModal)) {
    endState = command;
  } else {
    View::EndModal(command);
  }
}

View* Message(View* receiver, uint16_t what, int command, void* info) {
  if (!receiver) return nullptr;
  Event e;
  e.what = what;
  e.command = command;
  e.info = info;
  Deliver(receiver, e);
  // info carries the reply as well: a handler that clears the event leaves its view there. If it
  // clears without changing info, the pointer sent comes back, so it must be a View pointer or
  // null.
  if (e.what == kEvNothing) return static_cast<View*>(e.info);
  return nullptr;
}

}  // namespace fw
