// Windows on the desktop: the frame with title, close and zoom marks, moving and sizing
// by mouse and keys, zooming; scroll bars; and the desktop that tiles, cascades and steps
// through its windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/view.h"

namespace fw {

// Window flags.
enum : uint8_t { kWfMove = 0x01, kWfGrow = 0x02, kWfClose = 0x04, kWfZoom = 0x08 };
constexpr uint16_t kOfTileable = 0x0400;
constexpr int kWnNoNumber = 0;

class Window;

class Frame : public View {
 public:
  explicit Frame(const Rect& bounds);
  void Draw() override;
  void HandleEvent(Event& event) override;
};

class Window : public Group {
 public:
  Window(const Rect& bounds, std::string title, int number);
  ~Window() override;

  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  void SizeLimits(Point& min, Point& max) const override;
  virtual std::string Title(int maxWidth) const;
  // Closes and destroys the window when it agrees (Valid(kClose)).
  virtual void Close();
  void Zoom();
  // Moving or sizing: by mouse from `start` (a down event on the frame), or by keys.
  void DragByMouse(Event& start, bool grow);
  void DragByKeys();
  bool Active() const;

  std::string title;
  int number;
  uint8_t flags = kWfMove | kWfGrow | kWfClose | kWfZoom;
  int palette = 0;  // WindowPalette
  Rect zoomRect;
  Frame* frame = nullptr;
};

enum : uint8_t { kSbVertical = 0, kSbHorizontal = 1 };

class ScrollBar : public View {
 public:
  ScrollBar(const Rect& bounds);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  void SetParams(int64_t value, int64_t min, int64_t max, int64_t pageStep, int64_t arrowStep);
  void SetValue(int64_t value) { SetParams(value, min, max, pageStep, arrowStep); }

  int64_t value = 0, min = 0, max = 0, pageStep = 1, arrowStep = 1;
  bool horizontal = false;
  // Called when the user changes the value.
  View* target = nullptr;

 private:
  int Length() const { return horizontal ? size.x : size.y; }
  int ThumbPos() const;
};

// Broadcast to the scroll bar's target when the user moved it; info is the scroll bar.
constexpr int kCmScrollBarChanged = 53;

class Desktop : public Group {
 public:
  explicit Desktop(const Rect& bounds);
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  void Tile();
  void Cascade();
  // Windows the user sees and can pick, front first.
  std::vector<Window*> Windows() const;
  // Deferred destruction of closed windows: they may still be on the call stack.
  void Bury(std::unique_ptr<View> view);
  void ClearGraveyard() { graveyard_.clear(); }

 private:
  std::vector<std::unique_ptr<View>> graveyard_;
};

}  // namespace fw
