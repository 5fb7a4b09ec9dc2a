/*
 * Runs the application's event loop and puts its views on the text screen. GetEvent turns queued
 * events, keys and mouse changes into one event at a time; ModalTurn gives it to the view that is
 * modal at the moment and offers unused keys to the menu bar and the status line. Repainting waits
 * until GetEvent finds no input: Redraw then paints into cells_ and copies the differences to
 * video memory. The constructor registers the object for TheProgram(), and Init must follow to
 * create the menu bar, desktop and status line.
 */
#include "framework/program.h"

#include <algorithm>

#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/palettes.h"
#include "framework/status_line.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"

namespace fw {

namespace {

Program* g_program = nullptr;

constexpr char kAppPalette[] =
    "\x71"                              // 1 desktop
    "\x70\x78\x74\x20\x28\x24"          // 2-7 menus
    "\x17\x1F\x1A\x31\x31\x1E\x71\x1E"  // 8-15 blue window
    "\x37\x3F\x3A\x13\x13\x3E\x21\x3E"  // 16-23 cyan window
    "\x70\x7F\x7A\x13\x13\x70\x7F\x7E"  // 24-31 gray window
    // 32-63 dialog
    "\x70\x7F\x7A\x13\x13\x70\x70\x7F\x7E\x20\x2B\x2F\x78\x2E\x70\x30"
    "\x3F\x3E\x1F\x2F\x1A\x20\x72\x31\x31\x30\x2F\x3E\x31\x13\x38\x00";

constexpr char kMenuPalette[] = "\x02\x03\x04\x05\x06\x07";

constexpr int kDoubleClickMs = 300;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatMs = 50;

// Gives palette bytes that map entries 1, 2, 3 and so on to a run of the owner's entries:
// Sequence(16, 8) holds 16 to 23, the cyan window block.
std::string Sequence(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(first + i));
  return s;
}

}  // namespace

Palette MenuPalette() {
  return Palette(kMenuPalette, sizeof kMenuPalette - 1);
}

// A choice outside 0 to 2 is pulled to the nearest palette.
Palette WindowPaletteOf(int choice) {
  static const std::string kPalettes[3] = {Sequence(kAppWindowBase, 8),
                                           Sequence(kAppWindowBase + 8, 8),
                                           Sequence(kAppWindowBase + 16, 8)};
  return kPalettes[std::clamp(choice, 0, 2)];
}

Palette DialogPalette() {
  static const std::string kPalette = Sequence(kAppDialogBase, 32);
  return kPalette;
}

Program* TheProgram() {
  return g_program;
}

Program::Program() : Group(Rect(0, 0, bios::Columns(), bios::Rows())) {
  g_program = this;
  mono_ = bios::Monochrome();
  cells_.assign(static_cast<size_t>(size.x) * size.y, 0x0720);
  state = kSfVisible | kSfSelected | kSfModal;
  mousePresent_ = mouse::VectorPresent() && mouse::Reset() != 0;
  // The mouse range is 8 units per cell, 0 to 639 for 80 columns; PollMouse divides by 8 to get
  // back to cells.
  if (mousePresent_) {
    mouse::SetRangeX(0, size.x * 8 - 1);
    mouse::SetRangeY(0, size.y * 8 - 1);
    mouse::Show();
  }
  bios::SetCursorShape(0x20, 0);
}

Program::~Program() {
  current = nullptr;
  if (mousePresent_) mouse::Hide();
  if (g_program == this) g_program = nullptr;
}

// The bars come first because the desktop gets the rows they leave: with 25 rows and both bars it
// covers rows 1 to 23. A factory may return null, and the desktop then takes that row too.
void Program::Init() {
  Rect r = Extent();
  if (auto bar = InitMenuBar(Rect(0, 0, r.b.x, 1))) menuBar = Add(std::move(bar));
  if (auto line = InitStatusLine(Rect(0, r.b.y - 1, r.b.x, r.b.y)))
    statusLine = Add(std::move(line));
  int top = menuBar ? 1 : 0, bottom = statusLine ? r.b.y - 1 : r.b.y;
  if (auto desk = InitDesktop(Rect(0, top, r.b.x, bottom))) desktop = Add(std::move(desk));
  if (desktop) SetCurrent(desktop);
}

std::unique_ptr<MenuBar> Program::InitMenuBar(const Rect& bounds) {
  return std::make_unique<MenuBar>(bounds, std::vector<MenuItem>{});
}

std::unique_ptr<StatusLine> Program::InitStatusLine(const Rect& bounds) {
  return std::make_unique<StatusLine>(bounds, std::vector<StatusItem>{});
}

std::unique_ptr<Desktop> Program::InitDesktop(const Rect& bounds) {
  return std::make_unique<Desktop>(bounds);
}

void Program::Idle() {}

void Program::OutOfMemory() {
  MessageBox("Not enough memory for this operation.", kMfError | kMfOKButton);
}

// The length is given explicitly because the last entry is itself a zero byte; the subtraction
// drops only the literal's own terminator.
Palette Program::GetPalette() const {
  return Palette(kAppPalette, sizeof kAppPalette - 1);
}

int Program::Execute() {
  Group* saved = modal_;
  modal_ = this;
  int result = Group::Execute();
  modal_ = saved;
  return result;
}

// The views get the event first, so a command is handled here only if none of them cleared it.
// Quitting also needs the consent of Valid; a refusal still uses up the event.
void Program::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.what == kEvCommand && event.command == cm::kMenu && menuBar) {
    event.Clear();
    menuBar->Run(0, false);
  } else if (event.what == kEvCommand && event.command == cm::kQuit) {
    if (Valid(cm::kQuit)) EndModal(cm::kQuit);
    event.Clear();
  }
}

void Program::PutEvent(const Event& event) {
  pending_.push_back(event);
}

// Compares the mouse with the state of the last call and reports at most one change, in the order
// press, release, move, repeat. With nothing to report event.what stays as it was. A release is
// reported only once all buttons are up, and it carries the buttons that were held before.
void Program::PollMouse(Event& event) {
  if (!mousePresent_) return;
  int x, y, buttons;
  mouse::GetState(x, y, buttons);
  Point at{std::clamp(x / 8, 0, size.x - 1), std::clamp(y / 8, 0, size.y - 1)};
  uint64_t now = pc::Millis();
  event.where = at;
  event.shift = bios::ShiftFlags();
  if ((buttons & ~mouseButtons_) != 0) {
    event.what = kEvMouseDown;
    event.buttons = buttons;
    event.doubleClick = at == lastDownAt_ && now - lastDown_ <= kDoubleClickMs;
    // Forgetting the time after a double click keeps a third click from counting as another:
    // presses in one cell at 1000, 1200 and 1400 ms give single, double, single.
    lastDown_ = event.doubleClick ? 0 : now;
    lastDownAt_ = at;
    nextAuto_ = now + kRepeatDelayMs;
  } else if (buttons == 0 && mouseButtons_ != 0) {
    event.what = kEvMouseUp;
    event.buttons = mouseButtons_;
  } else if (!(at == mouseAt_)) {
    event.what = kEvMouseMove;
    event.buttons = buttons;
  } else if (buttons != 0 && now >= nextAuto_) {
    event.what = kEvMouseAuto;
    event.buttons = buttons;
    nextAuto_ = now + kRepeatMs;
  }
  mouseAt_ = at;
  mouseButtons_ = buttons;
}

// Blocks until there is an event. Events from PutEvent come first, in the order they were posted,
// then keys, then the mouse.
void Program::GetEvent(Event& event) {
  event = Event();
  if (!pending_.empty()) {
    event = pending_.front();
    pending_.erase(pending_.begin());
    return;
  }
  for (;;) {
    uint16_t key;
    if (bios::KeyWaiting(&key)) {
      key = bios::ReadKey();
      event.what = kEvKeyDown;
      event.shift = bios::ShiftFlags();
      // The BIOS gives Shift+Ins and Shift+Del the plain keys' words.
      if ((event.shift & kShiftAny) && key == kb::kIns) key = kb::kShiftIns;
      if ((event.shift & kShiftAny) && key == kb::kDel) key = kb::kShiftDel;
      event.keyCode = key;
      return;
    }
    PollMouse(event);
    if (event.what) return;
    Idle();
    // Reached only when no key or mouse event is waiting, so a burst of input costs one repaint
    // instead of one for each event.
    if (dirty_) Redraw();
    // A held button repeats: the wait ends by the next repeat.
    pc::Idle(mouseButtons_ != 0 ? nextAuto_ : pc::kNoDeadline);
  }
}

// Handlers mark an event as used by changing event.what, either clearing it or turning a key into
// a command. That is why the type is tested again before each further receiver.
void Program::ModalTurn(Group* modal, Event& event) {
  GetEvent(event);
  if ((event.what & kEvMouse) && modal != this && !modal->MouseInView(event.where)) {
    // Outside a modal view only the status line answers the mouse.
    if (event.what == kEvMouseDown && statusLine && statusLine->MouseInView(event.where))
      Deliver(statusLine, event);
    else
      event.Clear();
  }
  try {
    // Over the desktop, the menu bar's F10 and Alt letters and the status line's keys come
    // before the focused view, so a view that takes every key (a calculator) cannot lock
    // them out; a modal dialog sees its keys first, so its own hot letters win.
    if (event.what == kEvKeyDown && modal == this) {
      if (menuBar) menuBar->HandleTopKey(event);
      if (event.what == kEvKeyDown && statusLine) statusLine->HandleKey(event);
    }
    if (event.what) Deliver(modal, event);
    if (event.what == kEvKeyDown) {
      if (modal == this && menuBar) menuBar->HandleKey(event);
      if (event.what == kEvKeyDown && statusLine) statusLine->HandleKey(event);
      // A key that has just become a message goes to the modal view once more, since that view saw
      // it only as a key.
      if (event.what & kEvMessage) Deliver(modal, event);
    }
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  event.Clear();
  // Done only on the program's own turns and after the event is finished with, not on the turns of
  // a modal view nested inside one.
  if (modal == this && desktop) desktop->ClearGraveyard();
}

// Runs a nested modal loop, so the previous modal view and the owner's current view are saved and
// put back afterwards. A view that is not a group cannot run and counts as cancelled.
int Program::ExecView(View* view) {
  Group* group = dynamic_cast<Group*>(view);
  if (!group) return cm::kCancel;
  Group* saved = modal_;
  View* savedCurrent = nullptr;
  modal_ = group;
  group->SetState(kSfModal, true);
  if (group->owner) {
    savedCurrent = group->owner->current;
    group->Select();
  }
  int result = group->Execute();
  group->SetState(kSfModal, false);
  modal_ = saved;
  if (group->owner && savedCurrent && savedCurrent != group) {
    // The run may have removed the view that was current before, so the saved pointer is only
    // compared with the children until it is found among them.
    bool stillThere = false;
    for (auto& c : group->owner->Children()) stillThere |= c.get() == savedCurrent;
    if (stillThere) group->owner->SetCurrent(savedCurrent);
  }
  return result;
}

// The host owns the dialog from Add to Remove, so d stays usable for the whole run. Without a
// desktop the program itself is the host.
int Program::ExecDialog(std::unique_ptr<Dialog> dialog) {
  Group* host = desktop ? static_cast<Group*>(desktop) : this;
  Dialog* d = host->Add(std::move(dialog));
  int result = ExecView(d);
  host->Remove(d);
  return result;
}

// Follows the chain of current views to the innermost one and shows the hardware cursor at its
// position. The cursor is hidden while a menu is open or when no view below the program is
// current.
void Program::UpdateCursor() {
  View* v = this;
  while (auto* g = dynamic_cast<Group*>(v)) {
    if (!g->current) break;
    v = g->current;
  }
  bool visible = v != this && v->GetState(kSfCursorVis) && !(menuBar && menuBar->OpenIndex() >= 0);
  Point at = v->MakeGlobal(v->cursor);
  // A cursor under another view or outside its owners would float in the wrong place.
  for (const View* u = v; visible && u; u = u->owner)
    if (!u->GlobalBounds().Contains(at)) visible = false;
  if (visible && v->owner) {
    // Siblings later in the list lie above u. The check is repeated for each owner, because a
    // window over the owner hides the cursor as well.
    for (const View* u = v; u->owner; u = u->owner) {
      const auto& kids = u->owner->Children();
      bool above = false;
      for (auto& k : kids) {
        if (k.get() == u) {
          above = true;
          continue;
        }
        if (above && k->GetState(kSfVisible) && k->MouseInView(at)) visible = false;
      }
    }
  }
  if (visible) {
    bios::SetCursorPos(at.y, at.x);
    if (v->GetState(kSfCursorIns))
      bios::SetCursorShape(0, 7);
    else
      bios::SetCursorShape(6, 7);
  } else {
    bios::SetCursorShape(0x20, 0);
  }
}

void Program::Redraw() {
  // Cleared before painting, so that an Invalidate made during the paint leads to another redraw.
  dirty_ = false;
  Paint(Extent());
  uint16_t* video = reinterpret_cast<uint16_t*>(bios::VideoMemory());
  size_t n = cells_.size();
  for (size_t i = 0; i < n; ++i)
    if (video[i] != cells_[i]) video[i] = cells_[i];
  UpdateCursor();
  pc::NotifyChanged();
}

void Program::RedrawAll() {
  uint16_t* video = reinterpret_cast<uint16_t*>(bios::VideoMemory());
  // Something else wrote the screen: make every cell differ so all are written again.
  for (size_t i = 0; i < cells_.size(); ++i) video[i] = static_cast<uint16_t>(~cells_[i]);
  Redraw();
}

}  // namespace fw
