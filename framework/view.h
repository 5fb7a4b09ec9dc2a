// Views and groups: the rectangles of the windowed framework, how they draw through the
// palette chain into the screen buffer and how events travel between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keys.h"

namespace fw {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  Point a, b;  // a inclusive, b exclusive
  Rect() = default;
  Rect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  bool Contains(Point p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  Rect Intersect(const Rect& r) const;
  Rect Moved(int dx, int dy) const { return Rect(a.x + dx, a.y + dy, b.x + dx, b.y + dy); }
  Rect Grown(int dx, int dy) const { return Rect(a.x - dx, a.y - dy, b.x + dx, b.y + dy); }
  bool operator==(const Rect&) const = default;
};

// --- Events ---------------------------------------------------------------------------

enum EventWhat : uint16_t {
  kEvNothing = 0,
  kEvMouseDown = 0x0001,
  kEvMouseUp = 0x0002,
  kEvMouseMove = 0x0004,
  kEvMouseAuto = 0x0008,  // repeated while a button is held still
  kEvKeyDown = 0x0010,
  kEvCommand = 0x0100,
  kEvBroadcast = 0x0200,
  kEvMouse = 0x000F,
  kEvKeyboard = 0x0010,
  kEvMessage = 0xFF00,
};

// Shift-state bits of the BIOS data area.
enum : uint8_t {
  kShiftRight = pc::keys::kRightShift,
  kShiftLeft = pc::keys::kLeftShift,
  kShiftAny = pc::keys::kShiftAny,
  kCtrl = pc::keys::kCtrl,
  kAlt = pc::keys::kAlt
};

struct Event {
  uint16_t what = kEvNothing;
  // Keyboard: BIOS word (scan << 8 | character) and the shift state when it was read.
  uint16_t keyCode = 0;
  uint8_t shift = 0;
  // Mouse: global cell, buttons (bit 0 left), double click.
  Point where;
  int buttons = 0;
  bool doubleClick = false;
  // Commands and broadcasts.
  int command = 0;
  void* info = nullptr;

  uint8_t CharCode() const { return keyCode & 0xFF; }
  uint8_t ScanCode() const { return keyCode >> 8; }
  void Clear() { what = kEvNothing; }
};

// Key words the framework names (BIOS codes; Shift+Ins and Shift+Del are folded into
// codes of their own because the BIOS gives them the plain key's word).
namespace kb {
using pc::keys::kDown, pc::keys::kEnd, pc::keys::kEnter, pc::keys::kEsc, pc::keys::kHome,
    pc::keys::kIns, pc::keys::kDel, pc::keys::kLeft, pc::keys::kPgDn, pc::keys::kPgUp,
    pc::keys::kRight, pc::keys::kShiftTab, pc::keys::kTab, pc::keys::kUp;
constexpr uint16_t kBack = pc::keys::kBackspace,
                   kAltBack = pc::keys::Word(pc::keys::scan::kBackspace),
                   kCtrlBack = pc::keys::Word(pc::keys::scan::kBackspace, 0x7F);
constexpr uint16_t kCtrlIns = pc::keys::Word(pc::keys::scan::kCtrlIns),
                   kCtrlDel = pc::keys::Word(pc::keys::scan::kCtrlDel);
constexpr uint16_t kShiftIns = 0x0500, kShiftDel = 0x0700;
constexpr uint16_t kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlHome = 0x7700, kCtrlEnd = 0x7500,
                   kCtrlPgUp = 0x8400, kCtrlPgDn = 0x7600;
constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF5 = 0x3F00, kF6 = 0x4000,
                   kF7 = 0x4100, kF10 = 0x4400;
constexpr uint16_t kShiftF2 = 0x5500, kShiftF6 = 0x5900, kShiftF7 = 0x5A00;
constexpr uint16_t kCtrlF5 = 0x6200, kCtrlF6 = 0x6300;
constexpr uint16_t kAltF3 = 0x6A00, kAltF5 = 0x6C00, kAltX = 0x2D00, kAltC = 0x2E00;
// The Alt word of a letter (0 for anything else).
uint16_t AltCode(char letter);
// The letter of an Alt word, or 0.
char AltLetter(uint16_t keyCode);
}  // namespace kb

// Commands of the framework (the application's own start at 100).
namespace cm {
constexpr int kValid = 0, kQuit = 1, kError = 2, kMenu = 3, kClose = 4, kZoom = 5, kResize = 6,
              kNext = 7, kPrev = 8, kOK = 10, kCancel = 11, kYes = 12, kNo = 13, kDefault = 14;
constexpr int kCut = 20, kCopy = 21, kPaste = 22, kUndo = 23, kClear = 24, kTile = 25,
              kCascade = 26;
constexpr int kSave = 32, kSaveAs = 33;
constexpr int kFind = 82, kReplace = 83, kSearchAgain = 84;
// Broadcasts.
constexpr int kReceivedFocus = 50, kReleasedFocus = 51, kCommandSetChanged = 52,
              kSelectWindowNum = 55, kRecordHistory = 60, kFileFocused = 61,
              kFileDoubleClicked = 62, kListItemSelected = 63, kSelectClipboard = 64;
}  // namespace cm

// --- Views ----------------------------------------------------------------------------

// State bits.
enum : uint16_t {
  kSfVisible = 0x0001,
  kSfCursorVis = 0x0002,
  kSfCursorIns = 0x0004,  // block cursor
  kSfSelected = 0x0020,
  kSfDragging = 0x0080,
  kSfModal = 0x0200,
  kSfShadow = 0x0400,  // a shadow to the right and below, over what lies behind
};

// Option bits.
enum : uint16_t {
  kOfSelectable = 0x0001,
  kOfTopSelect = 0x0002,
  kOfFirstClick = 0x0010,   // a click that selects the view also acts on it
  kOfPreProcess = 0x0020,   // sees focused events before the focused view
  kOfPostProcess = 0x0040,  // sees focused events the focused view left
  kOfCentered = 0x0300,
};

// How a view follows a change of its owner's size.
enum : uint8_t {
  kGfGrowLoX = 0x01,
  kGfGrowLoY = 0x02,
  kGfGrowHiX = 0x04,
  kGfGrowHiY = 0x08,
  kGfGrowAll = 0x0F,
};

class Group;
class Program;

// A palette: entry i (1-based) of a view names entry palette[i-1] of its owner's palette.
// The application's palette holds attributes.
using Palette = std::string_view;

class View {
 public:
  explicit View(const Rect& bounds);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  virtual void Draw();
  virtual void HandleEvent(Event& event);
  virtual Palette GetPalette() const { return {}; }
  virtual bool Valid(int command) { return (void)command, true; }
  virtual void SetState(uint16_t flag, bool enable);
  virtual void ChangeBounds(const Rect& bounds);
  virtual void SizeLimits(Point& min, Point& max) const;
  // Run as a modal view until EndModal; gives the command that ended it.
  virtual int Execute();
  virtual void EndModal(int command);

  // Geometry (origin relative to the owner).
  Rect Bounds() const { return Rect(origin.x, origin.y, origin.x + size.x, origin.y + size.y); }
  Rect Extent() const { return Rect(0, 0, size.x, size.y); }
  Point MakeGlobal(Point local) const;
  Point MakeLocal(Point global) const;
  Rect GlobalBounds() const;
  bool MouseInView(Point global) const { return GlobalBounds().Contains(global); }
  void Locate(const Rect& bounds);
  void MoveTo(int x, int y) { Locate(Rect(x, y, x + size.x, y + size.y)); }
  void CalcBounds(Rect& bounds, Point delta) const;

  // Drawing: marks the screen for a repaint; the program paints before it waits again.
  void DrawView();
  uint8_t GetColor(int index) const;  // attribute of palette entry `index` (1-based)
  void WriteChar(int x, int y, uint8_t ch, uint8_t attr, int count = 1);
  void WriteStr(int x, int y, std::string_view text, uint8_t attr);
  // Text with ~hot~ letters in the second attribute; gives the drawn width.
  int WriteHot(int x, int y, std::string_view text, uint8_t attr, uint8_t hotAttr);
  void WriteCell(int x, int y, uint16_t cell);

  // Cursor (local coordinates), shown when the view is focused and kSfCursorVis is set.
  void SetCursor(int x, int y) { cursor = {x, y}; }
  void ShowCursor() { SetState(kSfCursorVis, true); }
  void HideCursor() { SetState(kSfCursorVis, false); }

  void Show() { SetState(kSfVisible, true); }
  void Hide() { SetState(kSfVisible, false); }
  bool GetState(uint16_t flag) const { return (state & flag) == flag; }
  void Select();
  void Focus() { Select(); }
  void ClearEvent(Event& event) { event.Clear(); }
  // Waits for the next mouse event of `mask` (tracking while a button is held); false
  // when the button was released.
  bool MouseEvent(Event& event, uint16_t mask);
  Group* TopGroup();

  // Paint this view (and its children) clipped to `clip` (global).
  virtual void Paint(const Rect& clip);
  // Darkens the cells of this view's shadow inside `clip`.
  void PaintShadow(const Rect& clip);

  Group* owner = nullptr;
  Point origin, size, cursor;
  uint16_t state = kSfVisible;
  uint16_t options = 0;
  uint16_t eventMask = kEvMouseDown | kEvKeyDown | kEvCommand;
  uint8_t growMode = 0;
  int helpCtx = 0;

 protected:
  Rect clip_;  // global, while painting
};

class Group : public View {
 public:
  explicit Group(const Rect& bounds);
  ~Group() override;

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool enable) override;
  void ChangeBounds(const Rect& bounds) override;
  bool Valid(int command) override;
  int Execute() override;
  void EndModal(int command) override;
  void Paint(const Rect& clip) override;

  // Insert in front of every other view; the group owns it from now on.
  View* Insert(std::unique_ptr<View> view);
  template <class T>
  T* Add(std::unique_ptr<T> view) {
    return static_cast<T*>(Insert(std::move(view)));
  }
  // Takes the view out; the caller gets ownership back.
  std::unique_ptr<View> Remove(View* view);
  void Destroy(View* view) { Remove(view); }
  void SetCurrent(View* view);
  void SelectNext(bool forwards);
  void BringToFront(View* view);
  void SendToBack(View* view);
  View* First() const { return children_.empty() ? nullptr : children_.back().get(); }
  const std::vector<std::unique_ptr<View>>& Children() const { return children_; }  // back first
  // Passes a focused event through pre-process views, the current view and post-process views.
  void RouteFocused(Event& event);
  // Finds the child at a global point, front first.
  View* ChildAt(Point global) const;

  View* current = nullptr;
  int endState = 0;
  uint8_t fillChar = ' ';  // painted before the children where no child covers
  bool fill = false;

 private:
  std::vector<std::unique_ptr<View>> children_;
};

// Gives `event` to `view` when its event mask takes it.
void Deliver(View* view, Event& event);
// Sends a broadcast to `receiver`; gives the view that cleared it (answered), or null.
View* Message(View* receiver, uint16_t what, int command, void* info);

// Attribute for monochrome adapters: what the colour attribute looks like on them.
uint8_t MonoAttr(uint8_t colour);
// The hot letter (upper case) of a text with ~x~ marks, or 0.
char HotKey(std::string_view text);
// The text without its tildes.
std::string StripHot(std::string_view text);

}  // namespace fw
