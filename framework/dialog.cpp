/*
 * Runs modal dialogs and draws and drives the controls placed in them: buttons, static text,
 * labels, check boxes, input lines with a history, and scrolling lists. An event goes through the
 * window's views first; what they leave uncleared is turned by the dialog into a cancel command
 * (Esc) or a broadcast that the default button answers (Enter). A button sends its command as a
 * new event, which ends the modal run if the dialog finds it valid. On OK or Yes a broadcast goes
 * out first, and the history views then store the text of their input lines. The history lists are
 * shared across the program by id and outlive the dialogs.
 */
#include "framework/dialog.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "framework/palettes.h"
#include "framework/program.h"

namespace fw {

namespace {

// Alt with the hot letter matches in either mode. The bare letter needs plainToo and no Alt; it is
// raised to upper case before the comparison, so "o" and "O" both match a hot key 'O'.
bool HotMatches(const std::string& text, const Event& event, bool plainToo) {
  char hot = HotKey(text);
  if (!hot) return false;
  if (kb::AltLetter(event.keyCode) == hot) return true;
  if (plainToo && event.CharCode() != 0 &&
      std::toupper(event.CharCode()) == static_cast<unsigned char>(hot) && !(event.shift & kAlt))
    return true;
  return false;
}

// Plain hot letters act unless the user is typing into an input line.
bool TypingFocus(const View* view) {
  const Group* g = view->owner;
  return g && g->current && dynamic_cast<const InputLine*>(g->current);
}

Palette Entries(const char* p, size_t n) {
  return Palette(p, n);
}

}  // namespace

// --- Dialog ---------------------------------------------------------------------------

Dialog::Dialog(const Rect& bounds, std::string t) : Window(bounds, std::move(t), kWnNoNumber) {
  // Set after the Window constructor has run, so these values replace whatever it chose.
  flags = kWfMove | kWfClose;
  growMode = 0;
  palette = kWpGray;
  state |= kSfShadow;
}

Palette Dialog::GetPalette() const {
  return DialogPalette();
}

// Cancel is accepted before Group::Valid is consulted, so a dialog with unacceptable contents can
// still be left.
bool Dialog::Valid(int command) {
  if (command == cm::kCancel) return true;
  return Group::Valid(command);
}

// A modal dialog only ends its run here. The code that started it still needs the object
// afterwards, as History::Open does when it reads the choice and then removes the dialog itself.
void Dialog::Close() {
  if (GetState(kSfModal)) {
    EndModal(cm::kCancel);
  } else {
    Window::Close();
  }
}

void Dialog::HandleEvent(Event& event) {
  // The views come first: a key they clear no longer matches below. That is how Enter in a focused
  // list picks an item instead of pressing the default button.
  Window::HandleEvent(event);
  if (event.what == kEvKeyDown) {
    if (event.keyCode == kb::kEsc) {
      event.what = kEvCommand;
      event.command = cm::kCancel;
      event.info = nullptr;
      // The command made from Esc is offered to the views once more. It can't reach the kEvCommand
      // branch below in this same call, so an unclaimed one ends the modal run right here. In a
      // dialog that isn't modal it is just cleared.
      Window::HandleEvent(event);
      if (event.what) {
        event.Clear();
        if (GetState(kSfModal)) EndModal(cm::kCancel);
      }
    } else if (event.keyCode == kb::kEnter) {
      event.what = kEvBroadcast;
      event.command = cm::kDefault;
      event.info = nullptr;
      // A button with kBfDefault answers this broadcast by pressing itself. Enter counts as used
      // even when no button does.
      Group::HandleEvent(event);
      event.Clear();
    }
  } else if (event.what == kEvCommand) {
    switch (event.command) {
      case cm::kOK:
      case cm::kCancel:
      case cm::kYes:
      case cm::kNo:
        // Outside a modal run these commands stay uncleared, for others to handle.
        if (GetState(kSfModal)) {
          // The command is kept in c because the event is cleared before Valid and EndModal need
          // it.
          int c = event.command;
          event.Clear();
          if (Valid(c)) {
            // Sent while the dialog is still running, so that the History views can read their
            // input lines. Cancel and No leave the history as it was.
            if (c == cm::kOK || c == cm::kYes)
              Message(this, kEvBroadcast, cm::kRecordHistory, nullptr);
            EndModal(c);
          }
        }
        break;
      default:
        break;
    }
  }
}

// --- Button ---------------------------------------------------------------------------

Button::Button(const Rect& bounds, std::string t, int c, uint8_t f)
    : View(bounds), title(std::move(t)), command(c), flags(f) {
  options |= kOfSelectable | kOfFirstClick | kOfPostProcess;
  // Without broadcasts in the mask the default button would never hear the cm::kDefault that
  // Dialog sends on Enter.
  eventMask |= kEvBroadcast;
}

void Button::Draw() {
  bool focused = GetState(kSfSelected) && (options & kOfSelectable);
  // A pressed or focused look wins over the default one, so the default button changes colour when
  // it gets the focus.
  int entry = down_ ? 12 : focused ? 12 : (flags & kBfDefault) ? 11 : 10;
  uint8_t attr = GetColor(entry), hot = GetColor(14), shadow = GetColor(15);
  int face = size.x - 1;
  WriteChar(0, 0, ' ', attr, face);
  int w = static_cast<int>(StripHot(title).size());
  // Centred on the face, which is one column narrower than the view. With a width of 10 and a
  // two-character title, x = (9 - 2) / 2 = 3; a pressed button draws it at 4 and blanks its
  // shadow, which makes it appear to sink.
  int x = std::max(0, (face - w) / 2);
  if (down_) ++x;
  WriteHot(x, 0, title, attr, hot);
  if (size.y > 1) {
    WriteChar(size.x - 1, 0, down_ ? ' ' : 0xDC, shadow);
    WriteChar(1, 1, down_ ? ' ' : 0xDF, shadow, size.x - 1);
    WriteChar(0, 1, ' ', shadow);
  }
}

// A broadcast goes straight to the owner. A command is put to the program as an event of its own,
// so it isn't handled inside the button's own event call.
void Button::Press() {
  if (flags & kBfBroadcast) {
    Message(owner, kEvBroadcast, command, this);
  } else {
    Event e;
    e.what = kEvCommand;
    e.command = command;
    e.info = this;
    TheProgram()->PutEvent(e);
  }
}

void Button::HandleEvent(Event& event) {
  if (event.what == kEvMouseDown) {
    Rect face = GlobalBounds();
    // The shadow doesn't take clicks. For a 10 by 2 button at (5, 3) the right edge moves from 15
    // to 14 and the bottom edge from 5 to 4, which leaves row 3 alone.
    face.b.x -= 1;
    face.b.y = face.a.y + 1;
    if (!face.Contains(event.where)) return;
    event.Clear();
    down_ = true;
    DrawView();
    Event e;
    bool inside = true;
    // Follows the mouse until MouseEvent returns false. The button pops up when the pointer leaves
    // the face and sinks again when it returns, with a redraw only on a crossing.
    while (MouseEvent(e, kEvMouseMove)) {
      bool now = face.Contains(e.where);
      if (now != inside) {
        inside = now;
        down_ = now;
        DrawView();
      }
    }
    down_ = false;
    DrawView();
    // The last position decides, so dragging off the face before letting go cancels the press.
    if (face.Contains(e.where)) Press();
  } else if (event.what == kEvKeyDown) {
    bool focused = owner && owner->current == this;
    // Space needs the focus. The hot letter works from elsewhere in the dialog, but while an input
    // line is current it needs Alt, or typing would press buttons.
    if ((focused && event.CharCode() == ' ') || HotMatches(title, event, !TypingFocus(this))) {
      event.Clear();
      Press();
    }
  } else if (event.what == kEvBroadcast && event.command == cm::kDefault && (flags & kBfDefault)) {
    event.Clear();
    Press();
  }
}

// --- StaticText, Label --------------------------------------------------------------

StaticText::StaticText(const Rect& bounds, std::string t) : View(bounds), text(std::move(t)) {
  eventMask = 0;
}

Palette StaticText::GetPalette() const {
  return Entries("\x06", 1);
}

void StaticText::Draw() {
  uint8_t attr = GetColor(1);
  std::vector<std::string> lines;
  std::string word, line;
  // A leading \x03 asks for centred lines and isn't drawn itself.
  bool center = !text.empty() && text[0] == '\x03';
  std::string body = center ? text.substr(1) : text;
  // Words wrap at the view's width; "\n" breaks a line.
  size_t i = 0;
  // The test is <= so that text ending in "\n" gives one more, empty line, and empty text gives
  // one empty line.
  while (i <= body.size()) {
    size_t nl = body.find('\n', i);
    std::string para = body.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
    std::string cur;
    size_t p = 0;
    while (p < para.size()) {
      size_t sp = para.find(' ', p);
      std::string w = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
      // At width 10, "hello big world" breaks after "hello big": that is 9 characters, and adding
      // "world" would make 15. A word wider than the view gets a line of its own and isn't split.
      if (!cur.empty() && static_cast<int>(cur.size() + 1 + w.size()) > size.x) {
        lines.push_back(cur);
        cur.clear();
      }
      cur += (cur.empty() ? "" : " ") + w;
      if (sp == std::string::npos) break;
      p = sp + 1;
    }
    lines.push_back(cur);
    if (nl == std::string::npos) break;
    i = nl + 1;
  }
  for (int y = 0; y < size.y; ++y) {
    WriteChar(0, y, ' ', attr, size.x);
    if (y < static_cast<int>(lines.size())) {
      int x = center ? std::max(0, (size.x - static_cast<int>(lines[y].size())) / 2) : 0;
      WriteStr(x, y, lines[y], attr);
    }
  }
}

Label::Label(const Rect& bounds, std::string t, View* l)
    : View(bounds), text(std::move(t)), link(l) {
  options |= kOfPostProcess;
  eventMask = kEvMouseDown | kEvKeyDown;
}

Palette Label::GetPalette() const {
  return Entries("\x07\x08\x09\x09", 4);
}

void Label::Draw() {
  bool lit = link && link->GetState(kSfSelected);
  uint8_t attr = GetColor(lit ? 2 : 1);
  WriteChar(0, 0, ' ', attr, size.x);
  WriteHot(1, 0, text, attr, GetColor(3));
}

// Gives the focus to the linked view on a click or on Alt with the hot letter. The bare letter is
// never accepted. A label without a link ignores events.
void Label::HandleEvent(Event& event) {
  if (!link) return;
  if (event.what == kEvMouseDown) {
    link->Select();
    event.Clear();
  } else if (event.what == kEvKeyDown && HotMatches(text, event, false)) {
    link->Select();
    event.Clear();
  }
}

// --- CheckBoxes -----------------------------------------------------------------------

CheckBoxes::CheckBoxes(const Rect& bounds, std::vector<std::string> i)
    : View(bounds), items(std::move(i)) {
  options |= kOfSelectable | kOfFirstClick | kOfPostProcess;
}

Palette CheckBoxes::GetPalette() const {
  return Entries("\x10\x11\x12\x12\x1F", 5);
}

void CheckBoxes::Draw() {
  bool focused = GetState(kSfSelected);
  uint8_t normal = GetColor(1), selected = GetColor(2), hot = GetColor(3);
  for (int y = 0; y < size.y; ++y) {
    WriteChar(0, y, ' ', normal, size.x);
    if (y >= static_cast<int>(items.size())) continue;
    uint8_t attr = focused && y == sel ? selected : normal;
    WriteStr(1, y, Mark(y) ? "[X]" : "[ ]", attr);
    WriteHot(5, y, items[y], attr, hot);
  }
  // Column 2 lies between the brackets drawn from column 1, so the cursor sits on the mark of the
  // current item.
  SetCursor(2, sel);
  ShowCursor();
}

// Bit n of value belongs to item n, so pressing item 3 flips the mask 8. Indexes outside the list
// are ignored.
void CheckBoxes::Press(int item) {
  if (item < 0 || item >= static_cast<int>(items.size())) return;
  value ^= 1u << item;
  DrawView();
}

void CheckBoxes::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what == kEvMouseDown) {
    int y = MakeLocal(event.where).y;
    if (y >= 0 && y < static_cast<int>(items.size())) {
      sel = y;
      Press(y);
    }
    event.Clear();
  } else if (event.what == kEvKeyDown) {
    bool focused = owner && owner->current == this;
    if (focused) {
      if (event.keyCode == kb::kUp || event.keyCode == kb::kDown) {
        int n = static_cast<int>(items.size());
        // Adding n - 1 steps back without going negative: with three items, Up from item 0 gives
        // (0 + 2) % 3 = 2, and Down from 2 gives 0.
        sel = (sel + (event.keyCode == kb::kUp ? n - 1 : 1)) % n;
        DrawView();
        event.Clear();
        return;
      }
      if (event.CharCode() == ' ') {
        Press(sel);
        event.Clear();
        return;
      }
    }
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      // Alt with an item's letter works from anywhere the event gets here; the bare letter needs
      // these boxes to have the focus. A match moves the focus and toggles the item in one go.
      if (HotMatches(items[i], event, !TypingFocus(this) && focused)) {
        Select();
        sel = i;
        Press(i);
        event.Clear();
        return;
      }
    }
  }
}

// --- InputLine ------------------------------------------------------------------------

InputLine::InputLine(const Rect& bounds, int max) : View(bounds), maxLen(max) {
  options |= kOfSelectable | kOfFirstClick;
  state |= kSfCursorVis;
}

Palette InputLine::GetPalette() const {
  return Entries("\x13\x13\x14\x15", 4);
}

// Text beyond maxLen is cut off. The new text ends up wholly selected, so the first character
// typed replaces it.
void InputLine::SetData(std::string text) {
  if (static_cast<int>(text.size()) > maxLen) text.resize(maxLen);
  data = std::move(text);
  curPos = static_cast<int>(data.size());
  firstPos = 0;
  SelectAll(true);
  AdjustFirst();
}

void InputLine::SelectAll(bool enable) {
  selStart = 0;
  selEnd = enable ? static_cast<int>(data.size()) : 0;
  curPos = static_cast<int>(data.size());
  AdjustFirst();
  DrawView();
}

// Gaining the focus selects the whole text and losing it drops the selection; in both cases the
// caret goes to the end. The test is for the exact flag, not for a bit among several.
void InputLine::SetState(uint16_t flag, bool enable) {
  View::SetState(flag, enable);
  if (flag == kSfSelected) SelectAll(enable);
}

// Scrolls just far enough to keep the caret in view; call it after any change of curPos. With
// size.x 12 there is room for 10 characters, so a caret at 15 moves firstPos from 0 to 5.
void InputLine::AdjustFirst() {
  int room = size.x - 2;
  if (curPos < firstPos) firstPos = curPos;
  if (curPos - firstPos > room) firstPos = curPos - room;
  firstPos = std::max(0, firstPos);
}

void InputLine::Draw() {
  bool focused = GetState(kSfSelected);
  uint8_t attr = GetColor(focused ? 2 : 1), selAttr = GetColor(3), arrow = GetColor(4);
  WriteChar(0, 0, ' ', attr, size.x);
  // The first and last columns are kept free for the arrows that show text hidden on either side.
  for (int i = 0; i + 1 < size.x - 1; ++i) {
    int at = firstPos + i;
    if (at >= static_cast<int>(data.size())) break;
    bool sel = focused && at >= selStart && at < selEnd;
    WriteChar(1 + i, 0, static_cast<uint8_t>(data[at]), sel ? selAttr : attr);
  }
  if (firstPos > 0) WriteChar(0, 0, 0x11, arrow);
  if (static_cast<int>(data.size()) - firstPos > size.x - 2) WriteChar(size.x - 1, 0, 0x10, arrow);
  SetCursor(curPos - firstPos + 1, 0);
}

// The selection is half open: 2 to 5 in "abcdefg" removes "cde" and leaves the caret at 2. Without
// a selection the text and caret stay as they are.
void InputLine::DeleteSelection() {
  if (selStart < selEnd) {
    data.erase(selStart, selEnd - selStart);
    curPos = selStart;
  }
  selStart = selEnd = 0;
}

void InputLine::Insert(uint8_t ch) {
  // Done before the length test, so typing over a selection works in a full line too.
  DeleteSelection();
  if (static_cast<int>(data.size()) >= maxLen) return;
  data.insert(data.begin() + curPos, static_cast<char>(ch));
  ++curPos;
}

void InputLine::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (!event.what) return;
  if (event.what == kEvMouseDown) {
    Point p = MakeLocal(event.where);
    // Text starts at column 1, hence the - 1. A click past the end puts the caret after the last
    // character.
    curPos = std::clamp(firstPos + p.x - 1, 0, static_cast<int>(data.size()));
    selStart = selEnd = 0;
    if (event.doubleClick) SelectAll(true);
    AdjustFirst();
    DrawView();
    event.Clear();
    return;
  }
  if (event.what != kEvKeyDown || !GetState(kSfSelected)) return;
  int len = static_cast<int>(data.size());
  switch (event.keyCode) {
    case kb::kLeft:
      curPos = std::max(0, curPos - 1);
      selStart = selEnd = 0;
      break;
    case kb::kRight:
      curPos = std::min(len, curPos + 1);
      selStart = selEnd = 0;
      break;
    case kb::kHome:
      curPos = 0;
      selStart = selEnd = 0;
      break;
    case kb::kEnd:
      curPos = len;
      selStart = selEnd = 0;
      break;
    case kb::kBack:
      if (selStart < selEnd) {
        DeleteSelection();
      } else if (curPos > 0) {
        data.erase(--curPos, 1);
      }
      break;
    case kb::kDel:
      if (selStart < selEnd) {
        DeleteSelection();
      } else if (curPos < len) {
        data.erase(curPos, 1);
      }
      break;
    default:
      if (event.CharCode() >= ' ' && event.keyCode != kb::kEnter && event.keyCode != kb::kEsc &&
          event.CharCode() != 0x7F) {
        Insert(event.CharCode());
        break;
      }
      // Left uncleared, so that the dialog can still act on keys such as Enter and Esc.
      return;
  }
  AdjustFirst();
  DrawView();
  event.Clear();
}

// --- History --------------------------------------------------------------------------

namespace history {
namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::map<int, std::vector<std::string>>& Lists() {
  static std::map<int, std::vector<std::string>> lists;
  return lists;
}
constexpr size_t kMaxEntries = 20;
}  // namespace

// Keeps a list without duplicates, newest last: adding "a" to a, b, c gives b, c, a. Past 20
// entries the oldest is dropped; empty text isn't stored.
void Add(int id, const std::string& text) {
  if (text.empty()) return;
  auto& list = Lists()[id];
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  list.push_back(text);
  if (list.size() > kMaxEntries) list.erase(list.begin());
}

// An unknown id gets an empty list. The reference follows later calls of Add and is no longer
// valid after ClearAll.
const std::vector<std::string>& List(int id) {
  return Lists()[id];
}

void ClearAll() {
  Lists().clear();
}
}  // namespace history

History::History(const Rect& bounds, InputLine* l, int id) : View(bounds), link(l), historyId(id) {
  options |= kOfPostProcess;
  eventMask = kEvMouseDown | kEvKeyDown | kEvBroadcast;
}

Palette History::GetPalette() const {
  return Entries("\x16\x17", 2);
}

void History::Draw() {
  WriteChar(0, 0, 0xDE, GetColor(2));
  WriteChar(1, 0, 0x19, GetColor(1));
  WriteChar(2, 0, 0xDD, GetColor(2));
}

namespace {

class HistoryList : public StringList {
 public:
  using StringList::StringList;
  // Replaces the broadcast of ListViewer: Enter or a double click notes the item and ends the
  // modal run.
  void SelectItem(int item) override {
    chosen = item;
    EndModal(cm::kOK);
  }
  // Stays -1 when the list is left without a choice.
  int chosen = -1;
};

}  // namespace

void History::Open() {
  const auto& list = history::List(historyId);
  Program* p = TheProgram();
  // One column left of the input line and one row below it, so that the dialog's frame surrounds
  // the line's width. The point is then converted because the dialog is placed in desktop
  // coordinates.
  Point at = link->MakeGlobal({-1, 1});
  Point deskAt = p->desktop->MakeLocal(at);
  int width = link->size.x + 3;
  // Two rows go to the frame, so one to seven entries show at a time: 2 entries give a height of
  // 4, 20 entries give 9.
  int height = std::clamp(static_cast<int>(list.size()) + 2, 3, 9);
  // Near the bottom of the desktop the list opens above the line instead of below it.
  if (deskAt.y + height > p->desktop->size.y) deskAt.y = std::max(0, deskAt.y - height - 1);
  deskAt.x = std::clamp(deskAt.x, 0, std::max(0, p->desktop->size.x - width));
  auto dialog =
      std::make_unique<Dialog>(Rect(deskAt.x, deskAt.y, deskAt.x + width, deskAt.y + height), "");
  // Reversed, so the newest entry is on top. The chosen index refers to this copy, not to the
  // stored list.
  std::vector<std::string> items(list.rbegin(), list.rend());
  auto* sb = dialog->Add(std::make_unique<ScrollBar>(Rect(width - 1, 1, width, height - 1)));
  auto* lv =
      dialog->Add(std::make_unique<HistoryList>(Rect(1, 1, width - 1, height - 1), sb, items));
  lv->Select();
  Dialog* d = p->desktop->Add(std::move(dialog));
  int result = p->ExecView(d);
  // The list view belongs to the dialog, so its choice is read before the dialog is removed.
  int chosen = lv->chosen;
  p->desktop->Remove(d);
  if (result == cm::kOK && chosen >= 0 && chosen < static_cast<int>(items.size())) {
    link->SetData(items[chosen]);
    link->Select();
  }
}

void History::HandleEvent(Event& event) {
  if (event.what == kEvMouseDown) {
    event.Clear();
    link->Select();
    Open();
  } else if (event.what == kEvKeyDown && event.keyCode == kb::kDown && owner &&
             owner->current == link) {
    event.Clear();
    Open();
  } else if (event.what == kEvBroadcast && event.command == cm::kRecordHistory) {
    // The event isn't cleared, so other History views in the dialog get to store their lines as
    // well.
    history::Add(historyId, link->data);
  }
}

// --- ListViewer -----------------------------------------------------------------------

ListViewer::ListViewer(const Rect& bounds, ScrollBar* sb) : View(bounds), scrollBar(sb) {
  options |= kOfSelectable | kOfFirstClick;
  eventMask |= kEvBroadcast;
  if (scrollBar) scrollBar->target = this;
}

Palette ListViewer::GetPalette() const {
  return Entries("\x1A\x1B\x1C\x1D", 4);
}

// Call this when the number of items changes. The focus and the top row are pulled back into the
// new range, and an empty list has both at 0. The scroll bar, which may be null, tracks the
// focused item and not the top row.
void ListViewer::SetRange(int count) {
  range = count;
  focused = std::clamp(focused, 0, std::max(0, range - 1));
  top = std::clamp(top, 0, std::max(0, range - 1));
  if (scrollBar) scrollBar->SetParams(focused, 0, std::max(0, range - 1), size.y - 1, 1);
  DrawView();
}

void ListViewer::Draw() {
  bool active = GetState(kSfSelected);
  uint8_t normal = GetColor(1), focus = GetColor(active ? 2 : 3);
  for (int y = 0; y < size.y; ++y) {
    int item = top + y;
    // The range test keeps an empty list, where focused is 0, from showing a highlighted row.
    uint8_t attr = item == focused && item < range ? focus : normal;
    WriteChar(0, y, ' ', attr, size.x);
    if (item < range) WriteStr(1, y, GetText(item, size.x - 1), attr);
  }
  SetCursor(0, focused - top);
}

// Accepts any number and clamps it, so callers can pass focused - page or range - 1 unchecked. The
// view scrolls as little as needed: with 5 rows and top 0, item 7 sets top to 3.
void ListViewer::FocusItem(int item) {
  focused = std::clamp(item, 0, std::max(0, range - 1));
  if (focused < top) top = focused;
  if (focused >= top + size.y) top = focused - size.y + 1;
  if (scrollBar) scrollBar->SetValue(focused);
  DrawView();
}

void ListViewer::SelectItem(int item) {
  // The item number isn't sent; a receiver finds it in focused, which HandleEvent has set by then.
  Message(owner, kEvBroadcast, cm::kListItemSelected, this);
  (void)item;
}

void ListViewer::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what == kEvMouseDown) {
    int item = top + MakeLocal(event.where).y;
    if (item < range) {
      FocusItem(item);
      if (event.doubleClick) SelectItem(item);
    }
    event.Clear();
  } else if (event.what == kEvKeyDown && GetState(kSfSelected)) {
    // One row less than the view, so a line of the old page stays visible; at least 1, so a
    // one-row list still moves.
    int page = std::max(1, size.y - 1);
    switch (event.keyCode) {
      case kb::kUp:
        FocusItem(focused - 1);
        break;
      case kb::kDown:
        FocusItem(focused + 1);
        break;
      case kb::kPgUp:
        FocusItem(focused - page);
        break;
      case kb::kPgDn:
        FocusItem(focused + page);
        break;
      case kb::kHome:
      case kb::kCtrlPgUp:
        FocusItem(0);
        break;
      case kb::kEnd:
      case kb::kCtrlPgDn:
        FocusItem(range - 1);
        break;
      case kb::kEnter:
        if (range > 0) SelectItem(focused);
        break;
      default:
        // Uncleared keys go on to the dialog, which is how Esc closes a history list.
        return;
    }
    event.Clear();
  } else if (event.what == kEvBroadcast && event.command == kCmScrollBarChanged &&
             event.info == scrollBar) {
    // The bar's value is an item number, so moving the bar moves the focus. The info test above
    // keeps out other bars.
    FocusItem(static_cast<int>(scrollBar->value));
    event.Clear();
  }
}

// The item must exist in items; Draw checks it against range alone, so range must not exceed the
// number of strings.
std::string StringList::GetText(int item, int width) const {
  std::string s = items[item];
  if (static_cast<int>(s.size()) > width) s.resize(width);
  return s;
}

}  // namespace fw
