// The application: the screen buffer, the event source over the BIOS keyboard and the
// mouse driver, the modal loop, and the menu bar, desktop and status line it holds.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/view.h"

namespace fw {

class MenuBar;
class StatusLine;
class Desktop;
class Dialog;

class Program : public Group {
 public:
  Program();
  ~Program() override;

  // Builds menu bar, desktop and status line through the virtual factories. Call once,
  // right after construction (a constructor cannot call the derived factories).
  void Init();
  // The event loop until quit; gives the command that ended it.
  int Run() { return Execute(); }

  virtual std::unique_ptr<MenuBar> InitMenuBar(const Rect& bounds);
  virtual std::unique_ptr<StatusLine> InitStatusLine(const Rect& bounds);
  virtual std::unique_ptr<Desktop> InitDesktop(const Rect& bounds);
  // Called whenever the program waits for input.
  virtual void Idle();
  // An allocation failed: shows "Not enough memory for this operation.".
  virtual void OutOfMemory();

  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  int Execute() override;

  // Events.
  void GetEvent(Event& event);
  void PutEvent(const Event& event);
  // Runs `view` modally (it must be inserted somewhere, usually the desktop).
  int ExecView(View* view);
  // Inserts the dialog into the desktop, runs it, removes it; gives the ending command.
  int ExecDialog(std::unique_ptr<Dialog> dialog);
  // One turn of the modal loop of `modal`: an event, given to it, the keys it left to
  // the menu bar and the status line.
  void ModalTurn(Group* modal, Event& event);
  Group* Modal() const { return modal_; }

  // Drawing.
  void Invalidate() { dirty_ = true; }
  void Redraw();     // paints into the buffer and writes the changed cells to video memory
  void RedrawAll();  // also rewrites cells nobody changed (after another screen was shown)
  uint16_t* Cell(int x, int y) { return &cells_[static_cast<size_t>(y) * size.x + x]; }
  bool Monochrome() const { return mono_; }

  MenuBar* menuBar = nullptr;
  StatusLine* statusLine = nullptr;
  Desktop* desktop = nullptr;

 protected:
  void UpdateCursor();

 private:
  void PollMouse(Event& event);
  std::vector<uint16_t> cells_;
  std::vector<Event> pending_;
  bool dirty_ = true;
  bool mono_ = false;
  Group* modal_ = nullptr;
  // Mouse tracking.
  Point mouseAt_{-1, -1};
  int mouseButtons_ = 0;
  uint64_t lastDown_ = 0, nextAuto_ = 0;
  Point lastDownAt_{-1, -1};
  bool mousePresent_ = false;
};

Program* TheProgram();

// Runs `f`; an allocation failure inside shows the out-of-memory message instead.
template <class F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    if (TheProgram()) TheProgram()->OutOfMemory();
    return false;
  }
}

}  // namespace fw
