/*
 * Keeps the mouse driver's state in the PC memory, where the input side and the program both reach
 * it. Report stores raw positions and wakes sleepers; GetState applies the program's range when it
 * reads them.
 */
#include "platform/pc/mouse.h"

#include <algorithm>

#include "platform/pc/bios.h"
#include "platform/pc/internal.h"

namespace mouse {

namespace {

pc::MouseDriver& Driver() {
  return pc::Platform().mouse;
}

void Poll() {
  if (pc::detail::g_headless) pc::detail::g_headless->poll(pc::detail::Poll::kMouse);
}

}  // namespace

bool VectorPresent() {
  uint16_t offset = pc::detail::Read16(pc::kVectorMouse);
  uint16_t segment = pc::detail::Read16(pc::kVectorMouse + 2);
  if (offset == 0 && segment == 0) return false;
  // CEh is the IRET opcode: a handler that returns at once does nothing.
  return pc::Memory()[pc::Linear(segment, offset)] != 0xCE;
}

int Reset(int* buttons) {
  auto& d = Driver();
  if (!d.present) return 0;
  d.shown = -1;
  d.minX = 0;
  d.maxX = 639;
  d.minY = 0;
  // With 25 rows the range ends at pixel 199 and y starts at 100.
  d.maxY = 8 * bios::Rows() - 1;
  d.x = 320;
  d.y = (8 * bios::Rows()) / 2;
  if (buttons) *buttons = 3;
  pc::NotifyChanged();
  return 0xFFFF;
}

void Show() {
  auto& d = Driver();
  // Hide calls nest: two from 0 reach -2 and need two Show calls. Show stops at 0, so extra calls
  // do not build up.
  if (d.shown < 0) ++d.shown;
  pc::NotifyChanged();
}

void Hide() {
  --Driver().shown;
  pc::NotifyChanged();
}

bool CursorShown() {
  return Driver().present && Driver().shown >= 0;
}

void GetState(int& x, int& y, int& buttons) {
  Poll();
  auto& d = Driver();
  // std::clamp requires low <= high, so the upper bound is raised to the minimum if it lies below.
  x = std::clamp<int>(d.x, d.minX, std::max<int>(d.minX, d.maxX));
  y = std::clamp<int>(d.y, d.minY, std::max<int>(d.minY, d.maxY));
  buttons = static_cast<int>(d.buttons.load());
}

void SetPosition(int x, int y) {
  auto& d = Driver();
  d.x = std::clamp<int>(x, d.minX, std::max<int>(d.minX, d.maxX));
  d.y = std::clamp<int>(y, d.minY, std::max<int>(d.minY, d.maxY));
  pc::NotifyChanged();
}

void SetRangeX(int min, int max) {
  Driver().minX = std::min(min, max);
  Driver().maxX = std::max(min, max);
}

void SetRangeY(int min, int max) {
  Driver().minY = std::min(min, max);
  Driver().maxY = std::max(min, max);
}

void Report(int x, int y, int buttons) {
  auto& d = Driver();
  d.x = x;
  d.y = y;
  d.buttons = static_cast<uint32_t>(buttons);
  // The new state is stored before either signal, so a woken reader finds it.
  pc::NotifyKey();
  pc::NotifyChanged();
}

}  // namespace mouse
